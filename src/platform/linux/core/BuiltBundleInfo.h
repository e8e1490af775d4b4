// The information dictionary of this build, filled from CMake: the project version, the build
// number and the addresses and notice given at configure time. A value the build left empty is
// left out, as a bundle without that key would be.
#pragma once

#include "platform/BundleInfo.h"

namespace lk {

class BuiltBundleInfo final : public BundleInfo {
public:
    BuiltBundleInfo();
    QVariantMap dictionary() const override { return values_; }

private:
    QVariantMap values_;
};

}  // namespace lk
