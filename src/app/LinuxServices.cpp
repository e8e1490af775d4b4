/*
 * Builds the Linux services in the constructor and gathers them into one Platform. The process
 * information and the app catalog come first, because the workspace is built from them; the audio
 * hardware then gets two resolvers that ask the workspace side which app a process belongs to. The
 * rest are made on their own, and the bundle comes last.
 */
#include "app/LinuxServices.h"

#include <unistd.h>

#include <QDBusConnection>

#include "platform/linux/core/BuiltBundleInfo.h"
#include "platform/linux/core/JsonDefaults.h"
#include "platform/linux/core/LinuxPrivacyService.h"
#include "platform/linux/core/SystemClock.h"
#include "platform/linux/desktop/CanonicalAppIds.h"
#include "platform/linux/desktop/LinuxAppCatalog.h"
#include "platform/linux/desktop/LinuxLoginItem.h"
#include "platform/linux/desktop/LinuxProcessInfo.h"
#include "platform/linux/desktop/LinuxWorkspace.h"
#include "platform/linux/focus/LinuxFocusWatcher.h"
#include "platform/linux/pipewire/PipeWireAudioHardware.h"
#include "platform/linux/secrets/KeychainSecretStore.h"
#include "platform/linux/x11/XcbHotKeyService.h"
#include "store/SystemSoundName.h"

namespace lk {

LinuxServices::LinuxServices() {
    auto process = std::make_unique<LinuxProcessInfo>();
    auto catalog = std::make_unique<LinuxAppCatalog>(LinuxAppCatalog::Environment::current());
    LinuxWorkspace::Options options;
    options.sleepBus = QDBusConnection::systemBus();
    // A name is a system sound unless SystemSoundName puts it in the last of its groups.
    options.isSystemSound = [](const QString& name) {
        return SystemSoundName::name(std::nullopt, name) != SystemSoundName::groups().last().name;
    };
    auto workspace = std::make_unique<LinuxWorkspace>(*catalog, *process, options);

    auto audio = std::make_unique<PipeWireAudioHardware>(static_cast<std::int32_t>(getpid()));
    // Audio clients name themselves loosely; the app a process belongs to on the desktop is
    // what the installed rows are keyed by, so it comes first. The same rule answers on the
    // PipeWire thread for a stream whose process the desktop has not scanned yet.
    const auto attribute = [](std::optional<QString> app, const std::optional<QString>& reported) {
        // The desktop's answer is used as it is; only a reported name goes through canonical().
        // With neither, the stream has no app.
        if (app) {
            return app;
        }
        return reported ? std::optional(CanonicalAppIds::canonical(*reported)) : std::nullopt;
    };
    // The raw pointer outlives the move into workspace_ below, since moving a unique_ptr leaves
    // its object where it is.
    audio->setBundleResolver([desktop = workspace.get(), attribute](
                                 std::int32_t pid, const std::optional<QString>& reported) {
        return attribute(desktop->applicationOf(pid), reported);
    });
    // Asks the resolver object instead of the workspace, because this one is called on the
    // PipeWire thread.
    audio->setStreamResolver([resolver = workspace->resolver(), attribute](
                                 std::int32_t pid, const std::optional<QString>& reported) {
        return attribute(resolver->applicationOf(pid), reported);
    });
    audio_ = std::move(audio);
    workspace_ = std::move(workspace);
    process_ = std::move(process);
    catalog_ = std::move(catalog);
    loginItem_ = std::make_unique<LinuxLoginItem>(LinuxLoginItem::Options::current());
    hotKeys_ = std::make_unique<XcbHotKeyService>();
    secrets_ = std::make_unique<KeychainSecretStore>();
    privacy_ = std::make_unique<LinuxPrivacyService>();
    defaults_ = std::make_unique<JsonDefaults>();
    clock_ = std::make_unique<SystemClock>();
    focus_ = std::make_unique<LinuxFocusWatcher>();
    info_ = std::make_unique<BuiltBundleInfo>();
    // Dereferences the members, so each service listed must be set by now.
    platform_ = std::make_unique<Platform>(Platform{*audio_, *process_, *workspace_, *catalog_,
                                                    *defaults_, *clock_, *privacy_, *secrets_,
                                                    *hotKeys_, *loginItem_, *focus_});
}

// Members go in reverse order of declaration: platform_ before the services it was made from, and
// workspace_ before catalog_ and process_.
LinuxServices::~LinuxServices() = default;

}  // namespace lk
