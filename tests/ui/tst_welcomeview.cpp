// The Welcome window on the real permission tracker and the simulated platform: the access
// row and the bottom button follow the permission live, Return presses the bottom button in
// every state, the login switch shows what the login item ended at, and the window keeps its
// width whatever the texts.
#include <QSignalSpy>
#include <QTest>

#include "ViewRig.h"
#include "ui/welcome/WelcomeModel.h"

// Lets the optional travel through the test's data columns. The macro specialises a Qt template,
// so it has to stand outside every namespace.
Q_DECLARE_METATYPE(std::optional<std::intptr_t>)

namespace lk {

namespace {

// The preflight answers of the simulated privacy service.
constexpr std::intptr_t granted = 0;
constexpr std::intptr_t refused = 1;
// Not the same as having no answer: this is a reply from the service, while an empty optional in
// the tests takes the preflight away altogether.
constexpr std::intptr_t undecided = 2;

// The build's page on giving the program audio access.
const QString helpPage = QStringLiteral("https://example.org/readme#audio-access-in-a-flatpak");

}  // namespace

class TestWelcomeView : public QObject {
    Q_OBJECT

    struct Rig {
        // Made after the view's system, gone after its window.
        std::unique_ptr<WelcomeModel> model;
        // Members are destroyed in reverse order, so the view goes first and its window lets go of
        // the model while that still exists. Swapping the two would leave the QML bound to a dead
        // object during teardown.
        ViewRig view;

        // The simulated platform is set up in the callback given to the view, before the body
        // below makes the model, so the model's first look already finds the wanted state. With no
        // answer given, the preflight itself is switched off, which is the unknown state.
        explicit Rig(std::optional<std::intptr_t> answer, bool failingLogin = false,
                     bool registered = false)
            : view([answer, failingLogin, registered](SceneFixture& s) {
                  if (answer) {
                      s.privacy().setPreflightResult(*answer);
                  } else {
                      s.privacy().setHasPreflight(false);
                  }
                  s.loginItem().setFailing(failingLogin);
                  if (registered) {
                      s.loginItem().setStatus(LoginItemStatus::enabled);
                  }
              }) {
            // The address comes before the model is made. The test without an address keeps to
            // that order as well and builds the model anew after clearing it.
            view.store().permission()->setSettingsAddress(helpPage);
            model = std::make_unique<WelcomeModel>(*view.store().permission(),
                                                   view.system().loginItem());
        }
        QQuickWindow* load() {
            // The window gets a bare pointer as an initial property while the rig keeps the
            // ownership, so the model must not be replaced once this has run.
            return view.load(QStringLiteral("welcome/WelcomeWindow.qml"),
                             {{QStringLiteral("model"), QVariant::fromValue(model.get())}});
        }
        QString text(const char* name) { return ViewRig::read(view.find(name), "text").toString(); }
        // An item that does not exist counts as hidden, so a control may be either invisible or
        // never created. The price is that a misspelt name also reads as hidden.
        bool shown(const char* name) {
            QQuickItem* item = view.find(name);
            return item && item->isVisible();
        }
    };

private slots:
    void accessRow_data() {
        QTest::addColumn<std::optional<std::intptr_t>>("answer");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("accessText");
        QTest::addColumn<QString>("button");
        const QString explained = QStringLiteral(
            "PipeWire decides whether one app can change another app’s sound. Audio stays on "
            "this computer and is never recorded.");
        // Undecided and unknown look alike to the user: both offer Allow and Later. Only a refusal
        // changes the explanation, and only a granted permission changes the button to Get
        // Started.
        QTest::newRow("undecided")
            << std::optional<std::intptr_t>(undecided) << "allowButton" << explained << "Later";
        QTest::newRow("unknown") << std::optional<std::intptr_t>() << "allowButton" << explained
                                 << "Later";
        QTest::newRow("refused")
            << std::optional<std::intptr_t>(refused) << "openSettingsButton"
            << QStringLiteral(
                   "Turn on PipeWire access for Larkspindle’s Flatpak, for example in Flatseal.")
            << "Later";
        QTest::newRow("allowed") << std::optional<std::intptr_t>(granted) << "allowedLabel"
                                 << explained << "Get Started";
    }
    void accessRow() {
        QFETCH(std::optional<std::intptr_t>, answer);
        QFETCH(QString, control);
        QFETCH(QString, accessText);
        QFETCH(QString, button);
        Rig rig(answer);
        QVERIFY(rig.load());
        // The three controls exclude one another. Checking all of them in each row also catches
        // one that stays visible beside the right one.
        for (const char* name : {"allowButton", "openSettingsButton", "allowedLabel"}) {
            QCOMPARE(rig.shown(name), control == QLatin1String(name));
        }
        QCOMPARE(rig.text("accessText"), accessText);
        QCOMPARE(rig.text("doneButton"), button);
        QCOMPARE(rig.text("welcomeTitle"), QStringLiteral("Welcome to Larkspindle"));
        QCOMPARE(rig.text("welcomeLead"),
                 QStringLiteral("Mute the app, not the computer. Every app gets its own mute and "
                                "volume, one click from the tray."));
        QCOMPARE(rig.text("whereItLives"),
                 QStringLiteral("Larkspindle lives in the system tray, near the clock."));
    }

    // The user answers the prompt: the row and the button follow without reopening.
    void followsThePermissionLive() {
        Rig rig(undecided);
        QVERIFY(rig.load());
        rig.view.click(rig.view.find("allowButton"));
        // The click starts the request but does not finish it: the simulated prompt stays open
        // until completeRequests, so the answer has to be set before that call.
        QCOMPARE(rig.view.system().privacy().requestCalls(), 1);
        rig.view.system().privacy().setResultAfterRequest(granted);
        QCOMPARE(rig.view.system().privacy().completeRequests(), 1);
        // The answer may need a turn of the event loop to reach the window, so this one is waited
        // for. The two checks after it can then be made directly.
        QTRY_VERIFY(rig.shown("allowedLabel"));
        QVERIFY(!rig.shown("allowButton"));
        QCOMPARE(rig.text("doneButton"), QStringLiteral("Get Started"));
        // Refused later in the system's settings, seen when the program is active again.
        rig.view.system().privacy().setPreflightResult(refused);
        rig.view.system().workspace().becomeActive();
        rig.view.settle();
        QVERIFY(rig.shown("openSettingsButton"));
        QCOMPARE(rig.text("doneButton"), QStringLiteral("Later"));
    }

    void openSettingsWhenRefused() {
        Rig rig(refused);
        QVERIFY(rig.load());
        rig.view.click(rig.view.find("openSettingsButton"));
        // After a refusal the button must lead to the help page and not ask again, so no request
        // may have been counted. The list comparison also demands that the page is opened exactly
        // once.
        QCOMPARE(rig.view.system().privacy().requestCalls(), 0);
        QCOMPARE(rig.view.system().workspace().openedUrls(), QList<QUrl>{QUrl(helpPage)});
    }

    void noOpenSettingsWithoutSomewhereToGo() {
        Rig rig(refused);
        rig.view.store().permission()->setSettingsAddress(std::nullopt);
        // Done before load, as the window would otherwise keep the pointer to the model that is
        // destroyed here.
        rig.model = std::make_unique<WelcomeModel>(*rig.view.store().permission(),
                                                   rig.view.system().loginItem());
        QVERIFY(rig.load());
        QVERIFY(!rig.shown("openSettingsButton"));
        // With nowhere to send the user, only the button goes; the explanation stays.
        QVERIFY(rig.shown("accessText"));
    }

    void returnPressesTheButton_data() {
        QTest::addColumn<std::optional<std::intptr_t>>("answer");
        QTest::addColumn<Qt::Key>("key");
        QTest::newRow("undecided") << std::optional<std::intptr_t>(undecided) << Qt::Key_Return;
        QTest::newRow("unknown") << std::optional<std::intptr_t>() << Qt::Key_Return;
        QTest::newRow("refused") << std::optional<std::intptr_t>(refused) << Qt::Key_Return;
        QTest::newRow("allowed") << std::optional<std::intptr_t>(granted) << Qt::Key_Return;
        // The keypad sends a key code of its own, so it needs its own row.
        QTest::newRow("keypad Enter") << std::optional<std::intptr_t>(granted) << Qt::Key_Enter;
    }
    void returnPressesTheButton() {
        QFETCH(std::optional<std::intptr_t>, answer);
        QFETCH(Qt::Key, key);
        Rig rig(answer);
        QVERIFY(rig.load());
        QSignalSpy done(rig.model.get(), &WelcomeModel::done);
        // No control is clicked first, so the key must work with the focus the window opens with.
        rig.view.key(key);
        QCOMPARE(done.count(), 1);
        // The signal only reports the press and does not disable the button, so a click afterwards
        // counts as a second one.
        rig.view.click(rig.view.find("doneButton"));
        QCOMPARE(done.count(), 2);
    }

    void loginSwitch_data() {
        QTest::addColumn<bool>("failing");
        QTest::addColumn<bool>("endsOn");
        QTest::newRow("registration works") << false << true;
        // The switch is clicked on, but the item refuses, so it has to end where it began.
        QTest::newRow("registration fails") << true << false;
    }
    void loginSwitch() {
        QFETCH(bool, failing);
        QFETCH(bool, endsOn);
        Rig rig(granted, failing);
        QVERIFY(rig.load());
        QQuickItem* toggle = rig.view.find("loginSwitch");
        QCOMPARE(ViewRig::read(toggle, "checked").toBool(), false);
        QCOMPARE(ViewRig::accessibleName(toggle), QStringLiteral("Open at login"));
        rig.view.click(toggle);
        // A QML switch flips its own checked state on a click. Reading it afterwards shows whether
        // the model's result was put back over that flip, and the next line that the login item
        // agrees.
        QCOMPARE(ViewRig::read(toggle, "checked").toBool(), endsOn);
        QCOMPARE(rig.view.system().loginItem().status() == LoginItemStatus::enabled, endsOn);
    }

    void startsFromTheLoginItem() {
        // The third argument enables the login item before the model exists, so the switch must be
        // right without any click or change signal.
        Rig rig(granted, false, true);
        QVERIFY(rig.load());
        QCOMPARE(ViewRig::read(rig.view.find("loginSwitch"), "checked").toBool(), true);
    }

    // 500 wide in every state; the texts wrap inside it and the height follows them.
    void fixedWidth_data() {
        QTest::addColumn<std::intptr_t>("answer");
        QTest::newRow("undecided") << undecided;
        QTest::newRow("refused") << refused;
        QTest::newRow("allowed") << granted;
    }
    void fixedWidth() {
        QFETCH(std::intptr_t, answer);
        Rig rig(answer);
        QQuickWindow* window = rig.load();
        QVERIFY(window);
        // The height follows the wrapped texts, so the layout has to come to rest before the sizes
        // are read.
        rig.view.settle();
        QCOMPARE(window->width(), 500);
        // Equal minimum and maximum sizes are what keep the user from resizing the window. The
        // height is only compared with itself, as its value depends on the texts and fonts.
        QCOMPARE(window->minimumWidth(), 500);
        QCOMPARE(window->maximumWidth(), 500);
        QCOMPARE(window->minimumHeight(), window->maximumHeight());
        QVERIFY(!(window->flags() & Qt::WindowMinimizeButtonHint));
        QQuickItem* lead = rig.view.find("welcomeLead");
        QVERIFY(lead->width() <= 340);
        // At least two lines prove that the text really wraps within its 340 and is not cut off or
        // spread over the window's width.
        QVERIFY(ViewRig::read(lead, "lineCount").toInt() >= 2);
        // Mapped to the scene because the button's own x and y are relative to its parent, not to
        // the window.
        const QRectF button =
            rig.view.find("doneButton")
                ->mapRectToScene(QRectF(0, 0, rig.view.find("doneButton")->width(),
                                        rig.view.find("doneButton")->height()));
        // The button must end at least 28 before the right edge, at 472 or less, and 22 above the
        // bottom. The half pixel allows for fractional positions in the layout.
        QVERIFY(button.right() <= 500 - 28 + 0.5);
        QVERIFY(button.bottom() <= window->height() - 22 + 0.5);
    }
};

}  // namespace lk

QTEST_MAIN(lk::TestWelcomeView)
#include "tst_welcomeview.moc"
