// The behaviour behind the Welcome and Settings windows that their view tests do not show: the
// login switch's register-then-reread calls, pane and automatic-check writes, the order in
// which sound settings are preferred, and the About pane's version line.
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

using namespace lk;

namespace {

// A login item that records what it was asked, and refuses what the test says.
class RecordingLoginItem final : public LoginItem {
public:
    // A refusal leaves the status as it was, so a caller that reads it again finds the old state.
    // Each direction can be refused by itself, which lets the correcting call succeed after the
    // first one failed.
    bool refuseRegister = false;
    bool refuseUnregister = false;
    LoginItemStatus current = LoginItemStatus::notRegistered;
    QStringList calls;

    LoginItemStatus status() const override { return current; }
    std::optional<QString> registerItem() override {
        // Noted before the refusal is looked at, so the list holds attempts and not just
        // successes, in the order they were made.
        calls << QStringLiteral("register");
        if (refuseRegister) {
            return QStringLiteral("refused");
        }
        current = LoginItemStatus::enabled;
        // An empty optional means success; a text is the reason for the failure.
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
    // The order must match the fields of GeneralPaneModel::Services. The tests read these same
    // objects after using a model, and each declares its Services first so that they outlive it.
    GeneralPaneModel::Services bundle() {
        return {defaults, loginItem, info, workspace, catalog, network, clock};
    }
};

}  // namespace

class TestWindowModels : public QObject {
    Q_OBJECT

private slots:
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
        // set(true) asks to register and is refused, so the reread status turns the switch off
        // again. That turn is itself a change and asks to unregister, which gives the second call.
        QTest::newRow("refused registration turns it back off, then unregisters")
            << false << true << false << true << false << QStringList{"register", "unregister"};
        // The mirror image: the item is still enabled after the refusal, so the switch goes back
        // on and registers once more.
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
        // The switch must start from the item's status, and without asking it for anything: a call
        // made here would show up in the list compared below.
        QCOMPARE(toggle.isOn(), startsOn);
        QSignalSpy changed(&toggle, &LoginSwitch::onChanged);
        toggle.set(wanted);
        QCOMPARE(toggle.isOn(), endsOn);
        QCOMPARE(item.calls, calls);
        // A refused change ends where it started and must give no signal at all, so the way there
        // and back stays hidden from listeners. A change that holds gives exactly one.
        QCOMPARE(changed.count(), endsOn != startsOn ? 1 : 0);
    }

    void paneSwitchIsStored() {
        Services s;
        SettingsModel model(s.defaults, s.bundle());
        QSignalSpy changed(&model, &SettingsModel::paneChanged);
        model.setPaneIndex(2);
        // The pane is stored by name and not by index, so a stored choice does not depend on the
        // order of the panes.
        QCOMPARE(s.defaults.value(SettingsModel::paneKey), QVariant(QStringLiteral("about")));
        model.setPane(QStringLiteral("scenes"));
        QCOMPARE(s.defaults.value(SettingsModel::paneKey), QVariant(QStringLiteral("scenes")));
        // This call and the next two must neither write nor signal: the pane already shown, a name
        // in the wrong case and an index past the last pane. That leaves the two changes above as
        // the only ones counted.
        model.setPane(QStringLiteral("scenes"));
        model.setPane(QStringLiteral("Scenes"));
        model.setPaneIndex(3);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(s.defaults.writes().size(), 2);
        QCOMPARE(model.title(), QStringLiteral("Larkspindle - Settings"));
    }

    void autoUpdatesIsStored() {
        Services s;
        GeneralPaneModel pane(s.bundle());
        QSignalSpy changed(&pane, &GeneralPaneModel::autoUpdatesChanged);
        pane.setAutoUpdates(true);
        // The setting is on when nothing is stored, so turning it on is no change and the defaults
        // stay untouched.
        QVERIFY(s.defaults.writes().isEmpty());
        pane.setAutoUpdates(false);
        QCOMPARE(s.defaults.value(GeneralPaneModel::autoUpdatesKey), QVariant(false));
        QCOMPARE(changed.count(), 1);
    }

    void soundSettings_data() {
        QTest::addColumn<QStringList>("installed");  // folder/entry
        QTest::addColumn<QString>("opens");          // empty: none, the row is hidden
        QTest::newRow("KDE's audio page") << QStringList{"/System/Applications/kcm_pulseaudio.app"}
                                          << "/System/Applications/kcm_pulseaudio.app";
        // The mixer is listed first and still loses, so the choice follows an order of preference
        // and not the order of the catalog.
        QTest::newRow("a desktop's panel before a mixer")
            << QStringList{"/Applications/pavucontrol.app",
                           "/System/Applications/gnome-sound-panel.app"}
            << "/System/Applications/gnome-sound-panel.app";
        // Both names have sound in them, so a search for part of a name would wrongly accept them.
        QTest::newRow("unrelated apps are no sound settings")
            << QStringList{"/Applications/gnome-sound-recorder.app", "/Applications/Sound.app"}
            << "";
    }
    void soundSettings() {
        QFETCH(QStringList, installed);
        QFETCH(QString, opens);
        Services s;
        for (const QString& path : installed) {
            // Splits at the last slash: /Applications/pavucontrol.app becomes the folder
            // /Applications and the entry pavucontrol.app. The catalog is filled before the pane
            // is made, so the pane may look at any time.
            const qsizetype slash = path.lastIndexOf(u'/');
            s.catalog.addEntry(path.left(slash), path.mid(slash + 1));
        }
        GeneralPaneModel pane(s.bundle());
        QCOMPARE(pane.canOpenSoundSettings(), !opens.isEmpty());
        // Called even when there is nothing to open; it must then do nothing, which the empty list
        // below confirms.
        pane.openSoundSettings();
        QCOMPARE(s.workspace.openedApplications(),
                 opens.isEmpty() ? QStringList{} : QStringList{opens});
    }

    // The links and the notice are the About view test's; here the version line.
    void versionLine_data() {
        QTest::addColumn<QVariantMap>("info");
        QTest::addColumn<QString>("version");
        QTest::newRow("both") << QVariantMap{{"CFBundleShortVersionString", "1.2"},
                                             {"CFBundleVersion", "34"}}
                              << "Version 1.2 (34)";
        QTest::newRow("no build number")
            << QVariantMap{{"CFBundleShortVersionString", "1.2"}} << "Version 1.2 ()";
        // A missing version leaves an empty place between its two spaces, and a missing build
        // number leaves empty brackets.
        QTest::newRow("empty dictionary") << QVariantMap{} << "Version  ()";
        // QVariant would readily turn both of these into the texts 12 and 34. The expected line is
        // empty, so only real strings may count.
        QTest::newRow("values of other types")
            << QVariantMap{{"CFBundleShortVersionString", 12},
                           {"CFBundleVersion", QStringList{"34"}}}
            << "Version  ()";
    }
    void versionLine() {
        QFETCH(QVariantMap, info);
        QFETCH(QString, version);
        SimBundleInfo bundle(info);
        SimWorkspace workspace;
        QCOMPARE(AboutPaneModel(bundle, workspace).versionLine(), version);
    }
};

// The models are tested without any window, so a core application is enough and no display is
// needed.
QTEST_GUILESS_MAIN(TestWindowModels)
#include "tst_windowmodels.moc"
