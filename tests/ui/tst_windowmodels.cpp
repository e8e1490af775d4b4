// The behaviour behind the Welcome and Settings windows on the simulated platform: the welcome
// decision, the login switch's register-then-reread rule, the stored pane, the automatic update
// check, the desktop's sound settings and the About pane's lines.
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>

#include "platform/sim/ManualClock.h"
#include "platform/sim/SimAppCatalog.h"
#include "platform/sim/SimBundleInfo.h"
#include "platform/sim/SimDefaults.h"
#include "platform/sim/SimLoginItem.h"
#include "platform/sim/SimWorkspace.h"
#include "ui/settings/AboutPaneModel.h"
#include "ui/settings/GeneralPaneModel.h"
#include "ui/settings/LoginSwitch.h"
#include "ui/settings/SettingsModel.h"
#include "ui/settings/SoundSettings.h"
#include "ui/welcome/WelcomeModel.h"

using namespace lk;
using Status = AudioPermission::Status;

namespace {

// A login item that records what it was asked, and refuses what the test says.
class RecordingLoginItem final : public LoginItem {
public:
    bool refuseRegister = false;
    bool refuseUnregister = false;
    LoginItemStatus current = LoginItemStatus::notRegistered;
    QStringList calls;

    LoginItemStatus status() const override { return current; }
    std::optional<QString> registerItem() override {
        calls << QStringLiteral("register");
        if (refuseRegister) {
            return QStringLiteral("refused");
        }
        current = LoginItemStatus::enabled;
        return std::nullopt;
    }
    std::optional<QString> unregisterItem() override {
        calls << QStringLiteral("unregister");
        if (refuseUnregister) {
            return QStringLiteral("refused");
        }
        current = LoginItemStatus::notRegistered;
        return std::nullopt;
    }
};

struct Services {
    SimDefaults defaults;
    SimLoginItem loginItem;
    SimBundleInfo info;
    SimWorkspace workspace;
    SimAppCatalog catalog;
    QNetworkAccessManager network;
    ManualClock clock;
    GeneralPaneModel::Services bundle() {
        return {defaults, loginItem, info, workspace, catalog, network, clock};
    }
};

}  // namespace

Q_DECLARE_METATYPE(lk::AudioPermission::Status)

class TestWindowModels : public QObject {
    Q_OBJECT

private slots:
    void welcomeDecision_data() {
        QTest::addColumn<QVariant>("shown");
        QTest::addColumn<Status>("status");
        QTest::addColumn<bool>("needed");
        QTest::newRow("first launch") << QVariant() << Status::granted << true;
        QTest::newRow("finished and allowed") << QVariant(true) << Status::granted << false;
        QTest::newRow("finished and refused") << QVariant(true) << Status::denied << false;
        QTest::newRow("finished but undecided") << QVariant(true) << Status::notDetermined << true;
        QTest::newRow("closed, not finished") << QVariant(false) << Status::granted << true;
        QTest::newRow("a stored value of another type")
            << QVariant(QStringLiteral("true")) << Status::granted << true;
    }
    void welcomeDecision() {
        QFETCH(QVariant, shown);
        QFETCH(Status, status);
        QFETCH(bool, needed);
        SimDefaults defaults;
        if (shown.isValid()) {
            defaults.setValue(WelcomeModel::shownKey, shown);
        }
        QCOMPARE(WelcomeModel::isNeeded(defaults, status), needed);
    }

    void loginSwitch_data() {
        QTest::addColumn<bool>("startsOn");
        QTest::addColumn<bool>("refuseRegister");
        QTest::addColumn<bool>("refuseUnregister");
        QTest::addColumn<bool>("wanted");
        QTest::addColumn<bool>("endsOn");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("on") << false << false << false << true << true << QStringList{"register"};
        QTest::newRow("off") << true << false << false << false << false
                             << QStringList{"unregister"};
        QTest::newRow("refused registration turns it back off, then unregisters")
            << false << true << false << true << false << QStringList{"register", "unregister"};
        QTest::newRow("refused unregistration turns it back on, then registers")
            << true << false << true << false << true << QStringList{"unregister", "register"};
        QTest::newRow("same value asks nothing")
            << true << false << false << true << true << QStringList{};
    }
    void loginSwitch() {
        QFETCH(bool, startsOn);
        QFETCH(bool, refuseRegister);
        QFETCH(bool, refuseUnregister);
        QFETCH(bool, wanted);
        QFETCH(bool, endsOn);
        QFETCH(QStringList, calls);
        RecordingLoginItem item;
        item.current = startsOn ? LoginItemStatus::enabled : LoginItemStatus::notRegistered;
        item.refuseRegister = refuseRegister;
        item.refuseUnregister = refuseUnregister;
        LoginSwitch toggle(item);
        QCOMPARE(toggle.isOn(), startsOn);
        QSignalSpy changed(&toggle, &LoginSwitch::onChanged);
        toggle.set(wanted);
        QCOMPARE(toggle.isOn(), endsOn);
        QCOMPARE(item.calls, calls);
        QCOMPARE(changed.count(), endsOn != startsOn ? 1 : 0);
    }

    void storedPane_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("pane");
        QTest::newRow("missing") << QVariant() << "general";
        QTest::newRow("scenes") << QVariant(QStringLiteral("scenes")) << "scenes";
        QTest::newRow("about") << QVariant(QStringLiteral("about")) << "about";
        QTest::newRow("tab title with its capital")
            << QVariant(QStringLiteral("Scenes")) << "general";
        QTest::newRow("another string") << QVariant(QStringLiteral("editor")) << "general";
        QTest::newRow("not a string") << QVariant(2) << "general";
    }
    void storedPane() {
        QFETCH(QVariant, stored);
        QFETCH(QString, pane);
        Services s;
        if (stored.isValid()) {
            s.defaults.setValue(SettingsModel::paneKey, stored);
        }
        s.defaults.clearWrites();
        SettingsModel model(s.defaults, s.bundle());
        QCOMPARE(model.pane(), pane);
        QCOMPARE(model.paneIndex(), SettingsModel::panes().indexOf(pane));
        QVERIFY(s.defaults.writes().isEmpty());
    }

    void paneSwitchIsStored() {
        Services s;
        SettingsModel model(s.defaults, s.bundle());
        QSignalSpy changed(&model, &SettingsModel::paneChanged);
        model.setPaneIndex(2);
        QCOMPARE(s.defaults.value(SettingsModel::paneKey), QVariant(QStringLiteral("about")));
        model.setPane(QStringLiteral("scenes"));
        QCOMPARE(s.defaults.value(SettingsModel::paneKey), QVariant(QStringLiteral("scenes")));
        model.setPane(QStringLiteral("scenes"));
        model.setPane(QStringLiteral("Scenes"));
        model.setPaneIndex(3);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(s.defaults.writes().size(), 2);
        QCOMPARE(model.title(), QStringLiteral("Larkspindle - Settings"));
    }

    // The automatic check runs at each appearance, only when on and set up; a request would
    // show as "Checking…" (the fetch to a port nobody listens on is still running).
    void automaticCheck_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("configured");
        QTest::addColumn<bool>("checks");
        QTest::newRow("default is on") << QVariant() << true << true;
        QTest::newRow("on") << QVariant(true) << true << true;
        QTest::newRow("off") << QVariant(false) << true << false;
        QTest::newRow("no feed") << QVariant() << false << false;
    }
    void automaticCheck() {
        QFETCH(QVariant, stored);
        QFETCH(bool, configured);
        QFETCH(bool, checks);
        Services s;
        if (configured) {
            s.info.set(BundleInfo::updateFeedKey, QStringLiteral("http://127.0.0.1:9/feed"));
        }
        if (stored.isValid()) {
            s.defaults.setValue(GeneralPaneModel::autoUpdatesKey, stored);
        }
        GeneralPaneModel pane(s.bundle());
        QCOMPARE(pane.autoUpdates(), !stored.isValid() || stored.toBool());
        pane.appeared();
        QCOMPARE(pane.updates()->isChecking(), checks);
    }

    void autoUpdatesIsStored() {
        Services s;
        GeneralPaneModel pane(s.bundle());
        QSignalSpy changed(&pane, &GeneralPaneModel::autoUpdatesChanged);
        pane.setAutoUpdates(true);
        QVERIFY(s.defaults.writes().isEmpty());
        pane.setAutoUpdates(false);
        QCOMPARE(s.defaults.value(GeneralPaneModel::autoUpdatesKey), QVariant(false));
        QCOMPARE(changed.count(), 1);
    }

    void soundSettings_data() {
        QTest::addColumn<QStringList>("installed");  // folder/entry
        QTest::addColumn<QString>("opens");          // empty: none, the row is hidden
        QTest::newRow("none installed") << QStringList{} << "";
        QTest::newRow("GNOME's sound panel") << QStringList{"/Applications/gnome-sound-panel.app"}
                                             << "/Applications/gnome-sound-panel.app";
        QTest::newRow("KDE's audio page") << QStringList{"/System/Applications/kcm_pulseaudio.app"}
                                          << "/System/Applications/kcm_pulseaudio.app";
        QTest::newRow("a desktop's panel before a mixer")
            << QStringList{"/Applications/pavucontrol.app",
                           "/System/Applications/gnome-sound-panel.app"}
            << "/System/Applications/gnome-sound-panel.app";
        QTest::newRow("unrelated apps are no sound settings")
            << QStringList{"/Applications/gnome-sound-recorder.app", "/Applications/Sound.app"}
            << "";
    }
    void soundSettings() {
        QFETCH(QStringList, installed);
        QFETCH(QString, opens);
        Services s;
        for (const QString& path : installed) {
            const qsizetype slash = path.lastIndexOf(u'/');
            s.catalog.addEntry(path.left(slash), path.mid(slash + 1));
        }
        GeneralPaneModel pane(s.bundle());
        QCOMPARE(pane.canOpenSoundSettings(), !opens.isEmpty());
        pane.openSoundSettings();
        QCOMPARE(s.workspace.openedApplications(),
                 opens.isEmpty() ? QStringList{} : QStringList{opens});
    }

    void aboutLines_data() {
        QTest::addColumn<QVariantMap>("info");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QStringList>("links");
        QTest::addColumn<QString>("notice");
        const QVariantMap all{{"CFBundleShortVersionString", "1.2"},
                              {"CFBundleVersion", "34"},
                              {"LKWebsiteURL", "https://larkspindle.app/"},
                              {"LKPrivacyURL", "https://larkspindle.app/privacy"},
                              {"LKFeedbackURL", "mailto:hello@larkspindle.app"},
                              {"NSHumanReadableCopyright", "© 2026 Larkspindle"}};
        QTest::newRow("everything")
            << all << "Version 1.2 (34)"
            << QStringList{"Website", "Privacy Policy", "Send Feedback"} << "© 2026 Larkspindle";
        QTest::newRow("empty dictionary") << QVariantMap{} << "Version  ()" << QStringList{} << "";
        QVariantMap emptyPrivacy = all;
        emptyPrivacy["LKPrivacyURL"] = QString();
        QTest::newRow("privacy address empty")
            << emptyPrivacy << "Version 1.2 (34)" << QStringList{"Website", "Send Feedback"}
            << "© 2026 Larkspindle";
        QVariantMap malformed{{"CFBundleShortVersionString", 12},
                              {"CFBundleVersion", QStringList{"34"}},
                              {"LKWebsiteURL", "https://exa mple.org/"},
                              {"LKPrivacyURL", 5},
                              {"LKFeedbackURL", "https://larkspindle.app/feedback"},
                              {"NSHumanReadableCopyright", QString()}};
        QTest::newRow("values of other types and an address that does not parse")
            << malformed << "Version  ()" << QStringList{"Send Feedback"} << "";
    }
    void aboutLines() {
        QFETCH(QVariantMap, info);
        QFETCH(QString, version);
        QFETCH(QStringList, links);
        QFETCH(QString, notice);
        SimBundleInfo bundle(info);
        SimWorkspace workspace;
        AboutPaneModel about(bundle, workspace);
        QCOMPARE(about.versionLine(), version);
        QStringList labels;
        for (const QVariant& link : about.links()) {
            labels << link.toMap().value("label").toString();
        }
        QCOMPARE(labels, links);
        QCOMPARE(about.notice(), notice);
    }
};

QTEST_GUILESS_MAIN(TestWindowModels)
#include "tst_windowmodels.moc"
