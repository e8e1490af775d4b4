#include "app/LinuxServices.h"

#include <unistd.h>

#include <QStringList>
#include <cstdio>

#include "platform/sim/ManualClock.h"
#include "platform/sim/SimAppCatalog.h"
#include "platform/sim/SimAudioHardware.h"
#include "platform/sim/SimDefaults.h"
#include "platform/sim/SimHotKeyService.h"
#include "platform/sim/SimLoginItem.h"
#include "platform/sim/SimPrivacyService.h"
#include "platform/sim/SimProcessInfo.h"
#include "platform/sim/SimSecretStore.h"
#include "platform/sim/SimWorkspace.h"

#if LK_HAVE_LINUX_PIPEWIRE
#include "platform/linux/pipewire/PipeWireAudioHardware.h"
#endif
#if LK_HAVE_LINUX_DESKTOP
#include "platform/linux/desktop/LinuxAppCatalog.h"
#include "platform/linux/desktop/LinuxLoginItem.h"
#include "platform/linux/desktop/LinuxProcessInfo.h"
#include "platform/linux/desktop/LinuxWorkspace.h"
#endif
#if LK_HAVE_LINUX_X11
#include "platform/linux/x11/XcbHotKeyService.h"
#endif
#if LK_HAVE_LINUX_SECRETS
#include "platform/linux/secrets/KeychainSecretStore.h"
#endif

namespace lk {

LinuxServices::LinuxServices() {
    QStringList simulated;
#if LK_HAVE_LINUX_PIPEWIRE
    audio_ = std::make_unique<PipeWireAudioHardware>(static_cast<std::int32_t>(getpid()));
#else
    audio_ = std::make_unique<SimAudioHardware>();
    simulated << QStringLiteral("audio");
#endif
#if LK_HAVE_LINUX_DESKTOP
    auto process = std::make_unique<LinuxProcessInfo>();
    auto catalog = std::make_unique<LinuxAppCatalog>(LinuxAppCatalog::Environment::current());
    LinuxWorkspace::Options options;
    options.sleepBus = QDBusConnection::systemBus();
    workspace_ = std::make_unique<LinuxWorkspace>(*catalog, *process, options);
    process_ = std::move(process);
    catalog_ = std::move(catalog);
    loginItem_ = std::make_unique<LinuxLoginItem>(LinuxLoginItem::Options::current());
#else
    process_ = std::make_unique<SimProcessInfo>(static_cast<std::int32_t>(getpid()));
    catalog_ = std::make_unique<SimAppCatalog>();
    workspace_ = std::make_unique<SimWorkspace>();
    loginItem_ = std::make_unique<SimLoginItem>();
    simulated << QStringLiteral("desktop");
#endif
#if LK_HAVE_LINUX_X11
    hotKeys_ = std::make_unique<XcbHotKeyService>();
#else
    hotKeys_ = std::make_unique<SimHotKeyService>();
    simulated << QStringLiteral("shortcuts");
#endif
#if LK_HAVE_LINUX_SECRETS
    secrets_ = std::make_unique<KeychainSecretStore>();
#else
    secrets_ = std::make_unique<SimSecretStore>();
    simulated << QStringLiteral("secrets");
#endif
    // Linux has no audio-capture privacy library: the handle stays absent, as on a system
    // without one, so the permission reads "unknown".
    auto privacy = std::make_unique<SimPrivacyService>();
    privacy->setLoadable(false);
    privacy_ = std::move(privacy);
    // Not yet built for Linux: the user-defaults file and the timers of the clock.
    defaults_ = std::make_unique<SimDefaults>();
    clock_ = std::make_unique<ManualClock>(QDateTime::currentDateTime());
    simulated << QStringLiteral("defaults") << QStringLiteral("clock");
    if (!simulated.isEmpty()) {
        std::fprintf(stderr, "larkspindle: simulated services (no Linux build yet): %s\n",
                     qPrintable(simulated.join(QStringLiteral(", "))));
    }
    platform_ =
        std::make_unique<Platform>(Platform{*audio_, *process_, *workspace_, *catalog_, *defaults_,
                                            *clock_, *privacy_, *secrets_, *hotKeys_, *loginItem_});
}

LinuxServices::~LinuxServices() = default;

}  // namespace lk
