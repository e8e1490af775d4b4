// The Welcome and Settings windows' states for the screenshot command.
#include <QNetworkAccessManager>

#include "Shots.h"
#include "platform/sim/SimBundleInfo.h"
#include "ui/settings/SettingsModel.h"
#include "ui/welcome/WelcomeModel.h"

namespace lk {

namespace {

// What a window's model needs beside the rig's system; kept by the rig's engine, which goes
// after the window.
struct Extras : QObject {
    SimBundleInfo info;
    QNetworkAccessManager network;
};

// The model takes the store's own permission object, so the answer set by the state's `before`
// function decides which text and buttons appear. The engine is its parent, which keeps it alive
// as long as the view is bound to it.
QQuickWindow* welcome(ViewRig& rig) {
    auto* model =
        new WelcomeModel(*rig.store().permission(), rig.system().loginItem(), &rig.engine());
    return rig.load(QStringLiteral("welcome/WelcomeWindow.qml"),
                    {{QStringLiteral("model"), QVariant::fromValue(model)}});
}

// Builds the window from the given bundle entries alone. They are set before the model is created,
// so the model finds them from the start, and a key left out of `info` is simply not set.
QQuickWindow* settings(ViewRig& rig, const QVariantMap& info) {
    auto* extras = new Extras;
    extras->setParent(&rig.engine());
    for (auto it = info.cbegin(); it != info.cend(); ++it) {
        extras->info.set(it.key(), it.value());
    }
    SceneFixture& s = rig.system();
    auto* model = new SettingsModel(s.defaults(),
                                    {s.defaults(), s.loginItem(), extras->info, s.workspace(),
                                     s.catalog(), extras->network, s.clock()},
                                    extras);
    return rig.load(QStringLiteral("settings/SettingsWindow.qml"),
                    {{QStringLiteral("model"), QVariant::fromValue(model)}});
}

// The returned function runs much later, when main() builds the rig for that state, so it holds
// its own copy of the number. As the states below use it, 0 is allowed, 1 refused and 2 undecided.
std::function<void(SceneFixture&)> answer(std::intptr_t preflight) {
    return [preflight](SceneFixture& s) { s.privacy().setPreflightResult(preflight); };
}

// Writes the page to open into the defaults before the model reads them. `raw` is captured by copy
// because the argument is gone by the time main() calls the function.
std::function<void(SceneFixture&)> pane(const QString& raw) {
    return [raw](SceneFixture& s) {
        s.defaults().setValue(QStringLiteral("settingsPane"), raw);
        s.catalog().addEntry(QStringLiteral("/System/Applications"),
                             QStringLiteral("gnome-sound-panel.app"));
    };
}

// The update feed points at the local machine, so even a check that did run would not leave it.
const QVariantMap release{
    {"CFBundleShortVersionString", "1.4.2"},
    {"CFBundleVersion", "87"},
    {"LKWebsiteURL", "https://larkspindle.app/"},
    {"LKPrivacyURL", "https://larkspindle.app/privacy"},
    {"LKFeedbackURL", "https://larkspindle.app/feedback"},
    {"LKUpdateFeedURL", "http://127.0.0.1:9/feed.json"},
    {"NSHumanReadableCopyright", "© 2026 The Larkspindle authors"},
};

}  // namespace

static const Shots::Add settingsShots{
    {QStringLiteral("welcome-undecided"), answer(2), welcome},
    {QStringLiteral("welcome-allowed"), answer(0), welcome},
    {QStringLiteral("welcome-refused"), answer(1), welcome},
    {QStringLiteral("settings-general"), pane(QStringLiteral("general")),
     [](ViewRig& rig) {
         QVariantMap info = release;
         // No automatic check in a picture: it would ask the network.
         rig.system().defaults().setValue(QStringLiteral("checkUpdatesAutomatically"), false);
         return settings(rig, info);
     }},
    {QStringLiteral("settings-general-unconfigured"), pane(QStringLiteral("general")),
     [](ViewRig& rig) {
         return settings(rig, {{"CFBundleShortVersionString", "0.1.0"}});
     }},
    {QStringLiteral("settings-about-links"), pane(QStringLiteral("about")),
     [](ViewRig& rig) { return settings(rig, release); }},
    {QStringLiteral("settings-about-plain"), pane(QStringLiteral("about")),
     [](ViewRig& rig) { return settings(rig, {}); }},
};

}  // namespace lk
