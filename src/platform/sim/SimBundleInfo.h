// A simulated information dictionary: whatever the test puts in it, of any value type.
#pragma once

#include <QVariantMap>

#include "platform/BundleInfo.h"

namespace lk {

class SimBundleInfo final : public BundleInfo {
public:
    SimBundleInfo() = default;
    explicit SimBundleInfo(QVariantMap values) : values_(std::move(values)) {}

    void set(const QString& key, const QVariant& value) { values_.insert(key, value); }
    void remove(const QString& key) { values_.remove(key); }
    QVariantMap dictionary() const override { return values_; }

private:
    QVariantMap values_;
};

}  // namespace lk
