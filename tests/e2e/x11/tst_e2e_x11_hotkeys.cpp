// Global hot keys on a real X server: presses typed by xdotool reach the action on the main
// thread; a combination another X client holds is refused without harming the others.
#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <memory>

#include "platform/linux/x11/XcbHotKeyService.h"
#include "scenes/HotKeyCenter.h"

using namespace lk;

namespace {

// Two modifier bits in one: 0x40000 goes with ctrl and 0x80000 with alt, as the rows of
// everyKindOfKeyIsGrabbed pair them, so 0x40000 | 0x80000 = 0xC0000 is typed as ctrl+alt.
constexpr quint64 controlOption = 0xC0000;

// Blocks until xdotool has exited. A failed QCOMPARE here marks the test as failed but returns
// only from this helper, so the calling test runs on.
void type(const QString& keys) {
    QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), keys}), 0);
}

// Presses the keys, then gives the X server and our event loop time to deliver.
void typeAndSettle(const QString& keys) {
    type(keys);
    // Runs the event loop while it waits, so a stray press has had its chance to arrive before a
    // test checks that nothing ran.
    QTest::qWait(200);
}

// Another X client on its own connection, holding one grab.
class OtherClient {
public:
    OtherClient() {
        connection_ = xcb_connect(nullptr, nullptr);
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    }
    // Closing the connection makes the X server drop this client's grabs, so the key is free again
    // for the next test.
    ~OtherClient() { xcb_disconnect(connection_); }

    // The checked request waits for the server's answer: no error means the grab is held, while a
    // combination that another client already holds gives an error. The mask is matched exactly,
    // lock keys included.
    bool grab(std::uint16_t mask, xcb_keycode_t keycode) {
        auto cookie = xcb_grab_key_checked(connection_, 1, root_, mask, keycode,
                                           XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        xcb_generic_error_t* error = xcb_request_check(connection_, cookie);
        std::free(error);
        return error == nullptr;
    }
    // Key presses that reached this client so far.
    int presses() {
        int count = 0;
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            // The top bit only marks events sent by another client, so it is masked off before the
            // type is compared. Releases are read and not counted. Reading empties the queue, so a
            // second call counts only newer presses.
            count += (event->response_type & 0x7F) == XCB_KEY_PRESS;
            std::free(event);
        }
        return count;
    }
    // The lowest keycode that carries the digit in any column, or 0 if there is none. A digit's
    // keysym equals its character code, so '3' is looked up as 0x33.
    xcb_keycode_t keycode(char digit) {
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        auto reply = xcb_get_keyboard_mapping_reply(
            connection_,
            xcb_get_keyboard_mapping(connection_, setup->min_keycode,
                                     setup->max_keycode - setup->min_keycode + 1),
            nullptr);
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
        xcb_keycode_t found = 0;
        for (int code = setup->min_keycode; code <= setup->max_keycode && !found; ++code) {
            for (int i = 0; i < reply->keysyms_per_keycode; ++i) {
                // The table is flat, one row per keycode. With min_keycode 8 and 7 keysyms per
                // keycode, column 0 of code 12 is at (12 - 8) * 7 + 0 = 28.
                if (syms[(code - setup->min_keycode) * reply->keysyms_per_keycode + i] ==
                    static_cast<xcb_keysym_t>(digit)) {
                    found = static_cast<xcb_keycode_t>(code);
                    break;
                }
            }
        }
        // The keysyms point into the reply, so it is freed only after the search.
        std::free(reply);
        return found;
    }

private:
    xcb_connection_t* connection_;
    xcb_window_t root_;
};

}  // namespace

class TestX11HotKeys : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY2(qEnvironmentVariableIsSet("DISPLAY"), "run under tools/xvfb-session.sh");
    }

    // A new service and center for each test: no grab carries over, and ids start afresh, which
    // the nextID check relies on.
    void init() {
        service_ = std::make_unique<XcbHotKeyService>();
        QVERIFY(service_->isAvailable());
        center_ = std::make_unique<HotKeyCenter>();
        center_->setService(service_.get());
    }

    void cleanup() {
        // The center holds a plain pointer to the service, so it goes first.
        center_.reset();
        service_.reset();
    }

    void pressRunsTheActionOnceOnTheMainThread() {
        int runs = 0;
        QThread* thread = nullptr;
        center_->registerHotKey({19, controlOption, QStringLiteral("2")}, [&] {
            ++runs;
            thread = QThread::currentThread();
        });
        typeAndSettle(QStringLiteral("ctrl+alt+2"));
        QTRY_COMPARE(runs, 1);
        QCOMPARE(thread, QCoreApplication::instance()->thread());

        // Other modifiers, or the bare key, are not the shortcut.
        typeAndSettle(QStringLiteral("ctrl+2"));
        typeAndSettle(QStringLiteral("ctrl+alt+shift+2"));
        typeAndSettle(QStringLiteral("2"));
        // Also catches a late second run of the first press, which QTRY_COMPARE above would miss
        // because it stops at the first match.
        QCOMPARE(runs, 1);
    }

    void lockKeysDoNotMatter_data() {
        QTest::addColumn<QString>("lock");
        QTest::newRow("caps lock on") << QStringLiteral("Caps_Lock");
        QTest::newRow("num lock on") << QStringLiteral("Num_Lock");
    }
    void lockKeysDoNotMatter() {
        QFETCH(QString, lock);
        int runs = 0;
        center_->registerHotKey({19, controlOption, QStringLiteral("2")}, [&] { ++runs; });
        type(lock);
        typeAndSettle(QStringLiteral("ctrl+alt+2"));
        // Done before the check, because a failed check leaves the test at once and the lock would
        // stay on for the tests after it.
        type(lock);  // back off
        QTRY_COMPARE(runs, 1);
    }

    void everyKindOfKeyIsGrabbed_data() {
        QTest::addColumn<quint32>("keyCode");
        QTest::addColumn<quint64>("modifiers");
        QTest::addColumn<QString>("typed");
        QTest::newRow("letter with command") << 40u << quint64{0x100000} << "super+k";
        QTest::newRow("function key") << 0x7Au << quint64{0x40000} << "ctrl+F1";
        QTest::newRow("arrow with shift") << 0x7Eu << quint64{0x60000} << "ctrl+shift+Up";
        QTest::newRow("punctuation") << 0x2Cu << controlOption << "ctrl+alt+slash";
        QTest::newRow("space") << 0x31u << controlOption << "ctrl+alt+space";
        QTest::newRow("escape") << 0x35u << quint64{0x80000} << "alt+Escape";
    }
    void everyKindOfKeyIsGrabbed() {
        QFETCH(quint32, keyCode);
        QFETCH(quint64, modifiers);
        QFETCH(QString, typed);
        int runs = 0;
        // The label is empty here: the grab has to come from the key code and modifiers alone.
        center_->registerHotKey({keyCode, modifiers, QString()}, [&] { ++runs; });
        typeAndSettle(typed);
        QTRY_COMPARE(runs, 1);
    }

    void comboHeldByAnotherClientIsRefused() {
        OtherClient other;
        const xcb_keycode_t three = other.keycode('3');
        // To the X server keycode 0 in a grab means any key.
        QVERIFY(three != 0);
        // Must come before the center registers the same combination, since the first client to
        // grab it keeps it.
        QVERIFY(other.grab(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1, three));

        int twos = 0;
        int threes = 0;
        center_->registerHotKey({19, controlOption, QStringLiteral("2")}, [&] { ++twos; });
        center_->registerHotKey({20, controlOption, QStringLiteral("3")}, [&] { ++threes; });
        center_->registerHotKey({18, controlOption, QStringLiteral("1")}, [] {});
        // Three registrations take ids 1, 2 and 3, so the next is 4.
        QCOMPARE(center_->nextID(), 4u);  // the refused one used its id

        // The refused combination is typed first, so once the 2 has counted, a wrongly delivered 3
        // would have shown up too.
        typeAndSettle(QStringLiteral("ctrl+alt+3"));
        typeAndSettle(QStringLiteral("ctrl+alt+2"));
        QTRY_COMPARE(twos, 1);
        QCOMPARE(threes, 0);
        // The other client kept its key.
        QCOMPARE(other.presses(), 1);
    }

    void sameComboTwiceOnlyTheFirstWorks() {
        int first = 0;
        int second = 0;
        center_->registerHotKey({19, controlOption, QStringLiteral("2")}, [&] { ++first; });
        // X refuses a grab only when a different client holds it; a client may repeat its own, so
        // the server's refusal cannot be what settles this case.
        center_->registerHotKey({19, controlOption, QStringLiteral("2")}, [&] { ++second; });
        typeAndSettle(QStringLiteral("ctrl+alt+2"));
        QTRY_COMPARE(first, 1);
        QCOMPARE(second, 0);
    }

    void unregisteredKeyIsReleasedForOthers() {
        int runs = 0;
        center_->registerHotKey({19, controlOption, QStringLiteral("2")}, [&] { ++runs; });
        center_->unregisterAll();
        typeAndSettle(QStringLiteral("ctrl+alt+2"));
        QCOMPARE(runs, 0);

        OtherClient other;
        // Succeeds only if the server no longer holds our grab on this combination.
        QVERIFY(other.grab(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1, other.keycode('2')));
    }

    void noDisplayRefusesCleanly() {
        const QByteArray display = qgetenv("DISPLAY");
        qunsetenv("DISPLAY");
        XcbHotKeyService headless;
        // Put back before the first check, since a failed one returns early and later tests and
        // xdotool need the display.
        qputenv("DISPLAY", display);
        QVERIFY(!headless.isAvailable());
        const HotKeyRegistration result = headless.registerHotKey(19, 0x1800, {0x4C4B4850, 1});
        QCOMPARE(result.status, HotKeyService::unavailableStatus);
        QVERIFY(!result.ref);
        headless.unregisterHotKey(1);  // harmless
    }

private:
    // Declared before the center, so that it is also destroyed after it if cleanup has not run.
    std::unique_ptr<XcbHotKeyService> service_;
    std::unique_ptr<HotKeyCenter> center_;
};

QTEST_GUILESS_MAIN(TestX11HotKeys)
#include "tst_e2e_x11_hotkeys.moc"
