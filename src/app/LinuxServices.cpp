#include "app/LinuxServices.h"

#include <unistd.h>

#include <QDBusConnection>

#include "platform/linux/core/JsonDefaults.h"
#include "platform/linux/core/LinuxPrivacyService.h"
#include "platform/linux/core/SystemClock.h"
#include "platform/linux/desktop/LinuxAppCatalog.h"
#include "platform/linux/desktop/LinuxLoginItem.h"
#include "platform/linux/desktop/LinuxProcessInfo.h"
#include "platform/linux/desktop/LinuxWorkspace.h"
#include "platform/linux/pipewire/PipeWireAudioHardware.h"
#include "platform/linux/secrets/KeychainSecretStore.h"
#include "platform/linux/x11/XcbHotKeyService.h"

namespace lk {

LinuxServices::LinuxServices() {
    audio_ = std::make_unique<PipeWireAudioHardware>(static_cast<std::int32_t>(getpid()));
    auto process = std::make_unique<LinuxProcessInfo>();
    auto catalog = std::make_unique<LinuxAppCatalog>(LinuxAppCatalog::Environment::current());
    LinuxWorkspace::Options options;
    options.sleepBus = QDBusConnection::systemBus();
    workspace_ = std::make_unique<LinuxWorkspace>(*catalog, *process, options);
    process_ = std::move(process);
    catalog_ = std::move(catalog);
    loginItem_ = std::make_unique<LinuxLoginItem>(LinuxLoginItem::Options::current());
    hotKeys_ = std::make_unique<XcbHotKeyService>();
    secrets_ = std::make_unique<KeychainSecretStore>();
    privacy_ = std::make_unique<LinuxPrivacyService>();
    defaults_ = std::make_unique<JsonDefaults>();
    clock_ = std::make_unique<SystemClock>();
    platform_ =
        std::make_unique<Platform>(Platform{*audio_, *process_, *workspace_, *catalog_, *defaults_,
                                            *clock_, *privacy_, *secrets_, *hotKeys_, *loginItem_});
}

LinuxServices::~LinuxServices() = default;

}  // namespace lk
