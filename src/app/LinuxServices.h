// The platform the program runs on: the Linux implementation of each service, made once at
// start-up and handed down as one Platform bundle.
#pragma once

#include <memory>

#include "platform/BundleInfo.h"
#include "platform/Platform.h"

namespace lk {

class LinuxServices {
public:
    LinuxServices();
    ~LinuxServices();
    LinuxServices(const LinuxServices&) = delete;
    LinuxServices& operator=(const LinuxServices&) = delete;

    const Platform& platform() const { return *platform_; }
    // The information dictionary this build was given.
    const BundleInfo& info() const { return *info_; }

private:
    std::unique_ptr<AudioHardware> audio_;
    std::unique_ptr<ProcessInfo> process_;
    std::unique_ptr<AppCatalog> catalog_;
    std::unique_ptr<Workspace> workspace_;
    std::unique_ptr<Defaults> defaults_;
    std::unique_ptr<Clock> clock_;
    std::unique_ptr<PrivacyService> privacy_;
    std::unique_ptr<SecretStore> secrets_;
    std::unique_ptr<HotKeyService> hotKeys_;
    std::unique_ptr<LoginItem> loginItem_;
    std::unique_ptr<FocusWatcher> focus_;
    std::unique_ptr<Platform> platform_;
    std::unique_ptr<BundleInfo> info_;
};

}  // namespace lk
