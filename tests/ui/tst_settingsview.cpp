// The Settings window on the real models and the simulated platform: the pane it opens on and
// stores, its title, the General pane's switches, update rows and sound settings row, and the
// About pane's lines from any information dictionary.
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QTest>

#include "../update/LocalHttpServer.h"
#include "ViewRig.h"
#include "platform/sim/SimBundleInfo.h"
#include "ui/settings/SettingsModel.h"

namespace lk {

// Every test builds its own Rig, so stored values and windows do not carry over. Starting values
// go in first, through the constructor's function or rig.info; then load() makes the model and the
// window, and the test clicks items and compares what they show with what the simulated system
// recorded.
class TestSettingsView : public QObject {
    Q_OBJECT

    struct Rig {
        // Declared before the model and the view, this outlives both, as does the network manager
        // below.
        SimBundleInfo info;
        QNetworkAccessManager network;
        // Made after the view's system, gone after its window.
        std::unique_ptr<SettingsModel> model;
        // Members are destroyed in reverse order of declaration, so being last is what takes the
        // window down before the model. Moved above the model, the view would outlive the object
        // its QML was given.
        ViewRig view;

        // The function receives the simulated system, and the tests use it to store defaults, make
        // the login item fail or add catalogue entries. The model does not exist yet at this
        // point; load() makes it.
        explicit Rig(const std::function<void(SceneFixture&)>& before = {}) : view(before) {}
        // Call it once per rig: a second call would replace the model and destroy the one the
        // first window was given. The tests fill info before calling it.
        QQuickWindow* load() {
            SceneFixture& s = view.system();
            model = std::make_unique<SettingsModel>(
                s.defaults(),
                GeneralPaneModel::Services{s.defaults(), s.loginItem(), info, s.workspace(),
                                           s.catalog(), network, s.clock()});
            return view.load(QStringLiteral("settings/SettingsWindow.qml"),
                             {{QStringLiteral("model"), QVariant::fromValue(model.get())}});
        }
        QQuickItem* item(const char* name) { return view.find(name); }
        QString text(const char* name) { return ViewRig::read(item(name), "text").toString(); }
        // In Qt Quick isVisible() is false as soon as an ancestor is hidden, so an item in a
        // hidden pane counts as not shown. A name that is not found gives false too, so a false
        // result does not prove that the item exists.
        bool shown(const char* name) { return item(name) && item(name)->isVisible(); }
        // The link labels, which a Repeater makes: found through the item tree.
        QList<QQuickItem*> linkItems() {
            QList<QQuickItem*> found;
            // A Repeater puts its items into its own parent, beside itself, so they are children
            // of the row. The Repeater is a child as well, which is why the loop filters by object
            // name. Without a row the list is empty.
            QQuickItem* row = item("linkRow");
            for (QQuickItem* child : row ? row->childItems() : QList<QQuickItem*>{}) {
                if (child->objectName() == u"link") {
                    found << child;
                }
            }
            return found;
        }
        // The labels keep the order of the row's children, and aboutPane() compares that order
        // too.
        QStringList links() {
            QStringList labels;
            for (QQuickItem* link : linkItems()) {
                labels << ViewRig::read(link, "text").toString();
            }
            return labels;
        }
    };

private slots:
    // The feed in these tests is a server on this machine; a proxy set up for the user must not
    // get between it and the requests.
    void initTestCase() { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); }

    void opensOnTheStoredPane_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("pane");
        // An invalid QVariant stands for "no value": the test then skips setValue, so the key
        // stays absent.
        QTest::newRow("nothing stored") << QVariant() << "generalPane";
        QTest::newRow("scenes") << QVariant(QStringLiteral("scenes")) << "scenesPane";
        QTest::newRow("about") << QVariant(QStringLiteral("about")) << "aboutPane";
        // The stored value is the lower-case raw value, not the label on the tab. "Scenes" is
        // therefore unknown and falls back to the General pane, like the other unknown values
        // below.
        QTest::newRow("the tab title Scenes")
            << QVariant(QStringLiteral("Scenes")) << "generalPane";
        QTest::newRow("another string") << QVariant(QStringLiteral("editor")) << "generalPane";
        QTest::newRow("not a string") << QVariant(1) << "generalPane";
    }
    void opensOnTheStoredPane() {
        QFETCH(QVariant, stored);
        QFETCH(QString, pane);
        Rig rig([stored](SceneFixture& s) {
            if (stored.isValid()) {
                s.defaults().setValue(SettingsModel::paneKey, stored);
            }
        });
        QVERIFY(rig.load());
        // All three panes are checked, so a second pane left visible fails the test as surely as a
        // missing one.
        for (const char* name : {"generalPane", "scenesPane", "aboutPane"}) {
            QCOMPARE(rig.shown(name), pane == QLatin1String(name));
        }
        QCOMPARE(rig.view.window()->title(), QStringLiteral("Larkspindle - Settings"));
        // Opening writes nothing; only choosing a tab does.
        QCOMPARE(rig.view.system().defaults().value(SettingsModel::paneKey), stored);
    }

    // Each tab click stores its raw value; the title stays, also 0.2 s later.
    void switchingTabs() {
        Rig rig;
        QVERIFY(rig.load());
        QCOMPARE(ViewRig::accessibleName(rig.item("tab-general")), QStringLiteral("General"));
        QCOMPARE(ViewRig::accessibleName(rig.item("tab-scenes")), QStringLiteral("Scenes"));
        QCOMPARE(ViewRig::accessibleName(rig.item("tab-about")), QStringLiteral("About"));
        // The window opens on the General pane, so starting with About makes the first click a
        // real change, and General comes last to test the way back.
        for (const QString& pane :
             {QStringLiteral("about"), QStringLiteral("scenes"), QStringLiteral("general")}) {
            // One raw value gives all the names: "about" is clicked as tab-about, stored as
            // "about" and shown as aboutPane. Renaming any of them breaks this link.
            rig.view.click(rig.view.find(QStringLiteral("tab-") + pane));
            QCOMPARE(rig.view.system().defaults().value(SettingsModel::paneKey), QVariant(pane));
            QVERIFY(rig.shown(qPrintable(pane + QStringLiteral("Pane"))));
            QTest::qWait(200);
            QCOMPARE(rig.view.window()->title(), QStringLiteral("Larkspindle - Settings"));
        }
        // The window takes the size of the pane it shows.
        rig.view.click(rig.item("tab-scenes"));
        QCOMPARE(rig.view.window()->width(), 780);
        rig.view.click(rig.item("tab-about"));
        QCOMPARE(rig.view.window()->width(), 520);
    }

    // A pane of another width keeps the tabs where they were on the screen (under the
    // pointer that clicked one); at the screen's edge the window stays on the screen.
    void panesOfAnotherWidthKeepTheTabsInPlace_data() {
        // This is the distance from the screen's left edge to the window. A window centred on its
        // tabs moves its left edge by 130 when it goes between widths 520 and 780: 140 leaves room
        // for that, 2 does not.
        QTest::addColumn<int>("left");
        QTest::addColumn<bool>("tabsStay");
        QTest::newRow("room on both sides") << 140 << true;
        // (2: the offscreen platform keeps a window's frame on the screen.)
        QTest::newRow("at the screen's left edge") << 2 << false;
    }
    void panesOfAnotherWidthKeepTheTabsInPlace() {
        QFETCH(int, left);
        QFETCH(bool, tabsStay);
        Rig rig;
        QQuickWindow* window = rig.load();
        QVERIFY(window);
        const QRect area = window->screen()->geometry();
        window->setPosition(area.x() + left, area.y() + 40);
        // The platform may apply a new position later, so the test waits for it before measuring
        // where the tabs are.
        QTRY_COMPARE(window->x(), area.x() + left);
        QQuickItem* tabs = rig.item("settingsTabs");
        // The point goes from the item to the window and then to the screen, because the window
        // itself may move. As a lambda it is measured again on each try of QTRY_COMPARE.
        const auto tabsCentre = [&] {
            return window->mapToGlobal(tabs->mapToScene(QPointF(tabs->width() / 2, 0))).x();
        };
        const double before = tabsCentre();

        rig.view.click(rig.item("tab-scenes"));
        QTRY_COMPARE(window->width(), 780);
        // QRect::right() is the last column inside, x + width - 1, on both sides of the
        // comparison, so a window that exactly touches the right edge still passes.
        QVERIFY(window->x() >= area.left() && window->geometry().right() <= area.right());
        QCOMPARE(window->y(), area.y() + 40);
        // At the edge, staying on the screen wins over keeping the tabs in place, so their
        // position is not compared there.
        if (tabsStay) {
            QTRY_COMPARE(tabsCentre(), before);
        }
        // Narrower again, the tabs stay too.
        const double wide = tabsCentre();
        // The reference is the position after the first change. In the edge case the tabs may
        // already have shifted, and narrowing must keep them where they are now, not where they
        // began.
        rig.view.click(rig.item("tab-about"));
        QTRY_COMPARE(window->width(), 520);
        QTRY_COMPARE(tabsCentre(), wide);
        if (tabsStay) {
            // With room on both sides, widening and narrowing cancel out, so the window is back at
            // its starting position.
            QCOMPARE(window->x(), area.x() + left);
        }
    }

    void noFeed_data() {
        QTest::addColumn<QVariant>("feed");
        // A missing address and an empty one must look the same in the pane: both controls
        // disabled and one explanation.
        QTest::newRow("missing") << QVariant();
        QTest::newRow("empty") << QVariant(QString());
    }
    void noFeed() {
        QFETCH(QVariant, feed);
        Rig rig;
        if (feed.isValid()) {
            rig.info.set(BundleInfo::updateFeedKey, feed);
        }
        QVERIFY(rig.load());
        QVERIFY(!rig.item("checkForUpdates")->isEnabled());
        QVERIFY(!rig.item("autoUpdates")->isEnabled());
        QCOMPARE(rig.text("updateRowSubtitle"),
                 QStringLiteral("Updates aren’t set up in this build."));
    }

    // The automatic check asks the feed each time the pane appears, only while it is on; the
    // button is disabled while a check runs.
    void automaticCheck_data() {
        QTest::addColumn<QVariant>("stored");
        // The expected number of requests for one appearance of the pane, 1 or 0. The test also
        // uses it as the sign that the automatic check is on.
        QTest::addColumn<int>("requests");
        QTest::newRow("on by default") << QVariant() << 1;
        QTest::newRow("off") << QVariant(false) << 0;
    }
    void automaticCheck() {
        QFETCH(QVariant, stored);
        QFETCH(int, requests);
        test::LocalHttpServer server;
        QVERIFY(server.listen());
        // The server keeps the request open until answer() is called, which gives the test time to
        // see "Checking…" and the disabled button.
        server.hold = true;
        Rig rig([stored](SceneFixture& s) {
            if (stored.isValid()) {
                s.defaults().setValue(QStringLiteral("checkUpdatesAutomatically"), stored);
            }
        });
        rig.info.set(BundleInfo::updateFeedKey, server.url());
        rig.info.set(BundleInfo::shortVersionKey, QStringLiteral("1.0"));
        QVERIFY(rig.load());
        QCOMPARE(ViewRig::read(rig.item("autoUpdates"), "checked").toBool(), requests > 0);
        // A fixed wait, because QTRY_COMPARE would accept 0 requests at once and miss one that
        // arrives a moment later.
        QTest::qWait(100);
        QCOMPARE(server.requests().size(), requests);
        QCOMPARE(rig.item("checkForUpdates")->isEnabled(), requests == 0);
        QCOMPARE(rig.text("updateRowSubtitle"),
                 requests ? QStringLiteral("Checking…") : QStringLiteral("Not checked yet."));
        if (requests) {
            // This answers the first request. 0.0.1 is older than the running 1.0, so the result
            // is "up to date" and not an offer.
            server.answer(0, {200, "{\"version\":\"0.0.1\",\"url\":\"https://example.org/\"}"});
            QTRY_COMPARE(rig.text("updateRowSubtitle"),
                         QStringLiteral("Larkspindle is up to date."));
            QVERIFY(rig.item("checkForUpdates")->isEnabled());
        }
        // Coming back to the pane checks again when on.
        rig.view.click(rig.item("tab-about"));
        rig.view.click(rig.item("tab-general"));
        QTest::qWait(100);
        // Two appearances make 2 * 1 = 2 requests when on and 2 * 0 = 0 when off. The second
        // request is still held; here its arrival is what counts.
        QCOMPARE(server.requests().size(), 2 * requests);
    }

    void buttonChecks() {
        test::LocalHttpServer server;
        QVERIFY(server.listen());
        server.response = {200, "{\"version\":\"9.0\",\"url\":\"https://example.org/get\"}"};
        Rig rig([](SceneFixture& s) {
            // With the automatic check off, opening the pane sends nothing, so the result below
            // comes from the button.
            s.defaults().setValue(QStringLiteral("checkUpdatesAutomatically"), false);
        });
        rig.info.set(BundleInfo::updateFeedKey, server.url());
        rig.info.set(BundleInfo::shortVersionKey, QStringLiteral("1.0"));
        QVERIFY(rig.load());
        rig.view.click(rig.item("checkForUpdates"));
        QTRY_COMPARE(rig.text("updateRowSubtitle"), QStringLiteral("Version 9.0 is available."));
        // The address opened is the one from the feed's answer, and it is opened once: the whole
        // list is compared.
        QCOMPARE(rig.view.system().workspace().openedUrls(),
                 QList<QUrl>{QUrl(QStringLiteral("https://example.org/get"))});
        // Turning the automatic check on is stored.
        rig.view.click(rig.item("autoUpdates"));
        QCOMPARE(rig.view.system().defaults().value(QStringLiteral("checkUpdatesAutomatically")),
                 QVariant(true));
    }

    void launchAtLogin_data() {
        QTest::addColumn<bool>("failing");
        QTest::addColumn<bool>("endsOn");
        QTest::newRow("registration works") << false << true;
        QTest::newRow("registration fails") << true << false;
    }
    void launchAtLogin() {
        QFETCH(bool, failing);
        QFETCH(bool, endsOn);
        // The failure is set before the window loads, so the click is the first attempt to
        // register.
        Rig rig([failing](SceneFixture& s) { s.loginItem().setFailing(failing); });
        QVERIFY(rig.load());
        QQuickItem* toggle = rig.item("launchAtLogin");
        rig.view.click(toggle);
        // The switch has to show the outcome, not the click: when registration fails, it is off
        // again and agrees with the login item's status.
        QCOMPARE(ViewRig::read(toggle, "checked").toBool(), endsOn);
        QCOMPARE(rig.view.system().loginItem().status() == LoginItemStatus::enabled, endsOn);
    }

    // The permission row opens the desktop's sound settings, and is hidden where none is.
    void soundSettings_data() {
        QTest::addColumn<QString>("installed");
        QTest::newRow("none installed") << "";
        QTest::newRow("GNOME's sound panel") << "gnome-sound-panel.app";
        QTest::newRow("Volume Control") << "pavucontrol.app";
    }
    void soundSettings() {
        QFETCH(QString, installed);
        Rig rig([installed](SceneFixture& s) {
            if (!installed.isEmpty()) {
                // The entry is in the catalogue before the view loads. The folder and the bundle
                // name together make the path expected below, such as
                // /System/Applications/pavucontrol.app.
                s.catalog().addEntry(QStringLiteral("/System/Applications"), installed);
            }
        });
        QVERIFY(rig.load());
        QCOMPARE(rig.shown("openSoundSettings"), !installed.isEmpty());
        if (!installed.isEmpty()) {
            rig.view.click(rig.item("openSoundSettings"));
            QCOMPARE(rig.view.system().workspace().openedApplications(),
                     QStringList{QStringLiteral("/System/Applications/") + installed});
        }
    }

    void aboutPane_data() {
        QTest::addColumn<QVariantMap>("info");
        QTest::addColumn<QStringList>("links");
        QTest::addColumn<QString>("notice");
        const QVariantMap all{{"LKWebsiteURL", "https://larkspindle.app/"},
                              {"LKPrivacyURL", "https://larkspindle.app/privacy"},
                              {"LKFeedbackURL", "https://larkspindle.app/feedback"},
                              {"NSHumanReadableCopyright", "© 2026 The Larkspindle authors"}};
        QTest::newRow("all three and the notice")
            << all << QStringList{"Website", "Privacy Policy", "Send Feedback"}
            << "© 2026 The Larkspindle authors";
        QVariantMap emptyPrivacy = all;
        // An empty address counts as none: its link goes, and the other two keep their order.
        emptyPrivacy["LKPrivacyURL"] = QString();
        QTest::newRow("privacy address empty")
            << emptyPrivacy << QStringList{"Website", "Send Feedback"}
            << "© 2026 The Larkspindle authors";
        QVariantMap invalid = all;
        // The space inside the host makes the address invalid, so no link is made for it.
        invalid["LKWebsiteURL"] = "https://exa mple.org/";
        // The address itself is fine, but it sits in a list and not in a string, so this link is
        // left out too.
        invalid["LKFeedbackURL"] = QVariantList{"https://larkspindle.app/feedback"};
        invalid["NSHumanReadableCopyright"] = QString();
        QTest::newRow("an address that does not parse, one of another type, empty notice")
            << invalid << QStringList{"Privacy Policy"} << "";
        QTest::newRow("nothing at all") << QVariantMap{} << QStringList{} << "";
    }
    void aboutPane() {
        QFETCH(QVariantMap, info);
        QFETCH(QStringList, links);
        QFETCH(QString, notice);
        Rig rig([](SceneFixture& s) {
            s.defaults().setValue(SettingsModel::paneKey, QStringLiteral("about"));
        });
        for (auto it = info.cbegin(); it != info.cend(); ++it) {
            rig.info.set(it.key(), it.value());
        }
        QVERIFY(rig.load());
        QCOMPARE(rig.links(), links);
        // Without links the whole row is hidden, not just empty, and the notice below follows the
        // same rule.
        QCOMPARE(rig.shown("linkRow"), !links.isEmpty());
        QCOMPARE(rig.shown("notice"), !notice.isEmpty());
        QCOMPARE(rig.text("notice"), notice);
        // No row sets a version or build number, so both places stay empty: "Version ", nothing,
        // then " ()", which leaves two spaces.
        QCOMPARE(rig.text("versionLine"), QStringLiteral("Version  ()"));
        QCOMPARE(rig.text("aboutSentence"),
                 QStringLiteral("Mute or turn down any app on your computer, one at a time, "
                                "right from the tray."));
    }

    void aboutLinkOpensItsAddress() {
        Rig rig([](SceneFixture& s) {
            s.defaults().setValue(SettingsModel::paneKey, QStringLiteral("about"));
        });
        rig.info.set(BundleInfo::privacyKey, QStringLiteral("https://larkspindle.app/privacy"));
        rig.info.set(BundleInfo::shortVersionKey, QStringLiteral("1.4"));
        rig.info.set(BundleInfo::buildVersionKey, QStringLiteral("87"));
        QVERIFY(rig.load());
        QCOMPARE(rig.text("versionLine"), QStringLiteral("Version 1.4 (87)"));
        // Of the three addresses this test sets just the privacy one, so one link is made and
        // first() is the right one.
        QCOMPARE(rig.linkItems().size(), 1);
        QCOMPARE(ViewRig::accessibleName(rig.linkItems().first()),
                 QStringLiteral("Privacy Policy"));
        rig.view.click(rig.linkItems().first());
        QCOMPARE(rig.view.system().workspace().openedUrls(),
                 QList<QUrl>{QUrl(QStringLiteral("https://larkspindle.app/privacy"))});
    }
};

}  // namespace lk

// These tests open real windows, so unlike plain logic tests they need an application object and
// its event loop.
QTEST_MAIN(lk::TestSettingsView)
#include "tst_settingsview.moc"
