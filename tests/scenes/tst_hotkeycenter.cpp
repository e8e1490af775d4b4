// HotKeyCenter over the simulated hot-key service: ids, modifier bits, pausing, refusals.
#include <QSignalSpy>
#include <QTest>

#include "platform/sim/SimHotKeyService.h"
#include "scenes/HotKeyCenter.h"

using namespace lk;

namespace {

// Tests HotKeyCenter over a simulated service that grabs keys and reports presses. Registering
// turns a shortcut's modifier flags into the service's own bits, gives it the next id and asks for
// the grab; a press comes back as an id, which the centre uses to find the action. An id is spent
// even when the grab is refused, and it is not handed out again. Pausing gives the grabs back but
// remembers the shortcuts, while unregisterAll() forgets them.
constexpr quint64 controlOption = 0xC0000;
// The same two modifiers as the flags above, in the service's encoding: 0x40000 becomes control
// 0x1000 and 0x80000 becomes option 0x800, together 0x1800.
constexpr std::uint32_t controlOptionBits = HotKeyModifier::control | HotKeyModifier::option;

// The text plays no part in matching, since a press names only a key code and modifier bits; some
// tests leave it empty.
KeyCombo digit(std::uint32_t keyCode, const char* key) {
    return {keyCode, controlOption, QString::fromLatin1(key)};
}

}  // namespace

class TestHotKeyCenter : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before every test method and data row, so ids start at 1 and no key is
    // grabbed.
    void init() {
        // From the second run on, this destroys the old service while the old centre still exists,
        // so the centre has to survive losing its service first.
        service_ = std::make_unique<SimHotKeyService>();
        center_ = std::make_unique<HotKeyCenter>();
        center_->setService(service_.get());
    }

    void modifierFlagsBecomeHotKeyBits_data() {
        QTest::addColumn<quint64>("flags");
        QTest::addColumn<quint32>("bits");
        QTest::newRow("control option") << controlOption << controlOptionBits;
        // 0x1E0000 is 0x100000 + 0x80000 + 0x40000 + 0x20000; they become 0x100 + 0x800 + 0x1000 +
        // 0x200, which is 0x1B00.
        QTest::newRow("all four") << quint64{0x1E0000} << quint32{0x1B00};
        QTest::newRow("command only") << quint64{0x100000} << quint32{0x100};
        QTest::newRow("shift only") << quint64{0x20000} << quint32{0x200};
        // Only 0x40000 has a counterpart among the hot-key bits, so 0x1000 is all that remains.
        QTest::newRow("caps lock and function bits dropped")
            << quint64{0x10000 | 0x800000 | 0x40000} << quint32{0x1000};
    }
    void modifierFlagsBecomeHotKeyBits() {
        QFETCH(quint64, flags);
        QFETCH(quint32, bits);
        center_->registerHotKey({19, flags, QStringLiteral("2")}, [] {});
        QCOMPARE(service_->grabs().size(), 1);
        const auto grab = service_->grabs().first();
        QCOMPARE(grab.keyCode, 19u);
        QCOMPARE(grab.modifiers, bits);
        // The first id is 1, so 0 belongs to no shortcut.
        QCOMPARE(grab.id, (HotKeyID{HotKeyCenter::signature, 1}));
    }

    void signatureIsLKHP() {
        const char text[] = {'L', 'K', 'H', 'P'};
        std::uint32_t code = 0;
        for (char c : text) {
            // Moves the earlier letters up a byte each time, so L ends in the top byte: 0x4C,
            // 0x4B, 0x48, 0x50 give 0x4C4B4850.
            code = (code << 8) | static_cast<unsigned char>(c);
        }
        QCOMPARE(HotKeyCenter::signature, code);
    }

    void pressRunsTheMatchingAction() {
        QStringList toggled;
        center_->registerHotKey(digit(18, "1"), [&] { toggled << "call"; });
        center_->registerHotKey(digit(19, "2"), [&] { toggled << "focus"; });
        center_->registerHotKey(digit(20, "3"), [&] { toggled << "stream"; });
        // Key 19 was registered second, so the press carries id 2 and must run only the second
        // action.
        service_->press(19, controlOptionBits);
        QCOMPARE(toggled, QStringList{"focus"});
        service_->press(19, HotKeyModifier::control);  // not the shortcut
        QCOMPARE(toggled, QStringList{"focus"});
    }

    void idsContinueAfterUnregisterAll() {
        int runs = 0;
        for (std::uint32_t code : {18u, 19u, 20u}) {
            center_->registerHotKey(digit(code, ""), [&] { ++runs; });
        }
        QCOMPARE(center_->nextID(), 4u);
        center_->unregisterAll();
        QCOMPARE(service_->grabs().size(), 0);
        // Each grab is given back to the service one by one, not merely forgotten by the centre.
        QCOMPARE(service_->unregisterCalls(), 3);
        service_->press(18, controlOptionBits);
        QCOMPARE(runs, 0);

        for (std::uint32_t code : {18u, 19u, 20u}) {
            center_->registerHotKey(digit(code, ""), [&] { ++runs; });
        }
        QList<std::uint32_t> ids;
        for (const auto& grab : service_->grabs()) {
            ids << grab.id.id;
        }
        // Counting goes on from 4, so a late press carrying an old id cannot run an action
        // registered afterwards.
        QCOMPARE(ids, (QList<std::uint32_t>{4, 5, 6}));
        service_->press(18, controlOptionBits);
        QCOMPARE(runs, 1);
    }

    void pressWhilePausedIsDropped() {
        int runs = 0;
        center_->registerHotKey(digit(18, "1"), [&] { ++runs; });
        QSignalSpy paused(center_.get(), &HotKeyCenter::isPausedChanged);
        center_->setPaused(true);
        // The state does not change, so this second call must not emit the signal again.
        center_->setPaused(true);
        QCOMPARE(paused.size(), 1);
        service_->press(18, controlOptionBits);
        QCOMPARE(runs, 0);
        center_->setPaused(false);
        QCOMPARE(paused.size(), 2);
        service_->press(18, controlOptionBits);
        QCOMPARE(runs, 1);
    }

    // Recording needs the keys themselves: pausing gives every grab back to the system.
    void pauseReleasesTheKeysAndResumeTakesThemAgain() {
        QStringList toggled;
        center_->registerHotKey(digit(18, "1"), [&] { toggled << "call"; });
        center_->registerHotKey(digit(19, "2"), [&] { toggled << "focus"; });
        const auto before = service_->grabs();
        QCOMPARE(before.size(), 2);

        center_->setPaused(true);
        QCOMPARE(service_->grabs().size(), 0);
        QCOMPARE(service_->unregisterCalls(), 2);
        // Registered while paused (the scenes were stored meanwhile): taken when resumed.
        center_->registerHotKey(digit(20, "3"), [&] { toggled << "stream"; });
        QCOMPARE(service_->grabs().size(), 0);
        // Someone else took a key while we had let it go.
        service_->takeByOtherApplication(19, controlOptionBits);

        center_->setPaused(false);
        QList<std::uint32_t> ids;
        for (const auto& grab : service_->grabs()) {
            ids << grab.id.id;
        }
        QCOMPARE(ids, (QList<std::uint32_t>{1, 3}));  // same ids; the refused one is gone
        // Resuming asks for the grabs again under the ids the shortcuts already had, so the
        // counter does not move.
        QCOMPARE(center_->nextID(), 4u);
        service_->press(18, controlOptionBits);
        service_->press(20, controlOptionBits);
        QCOMPARE(toggled, (QStringList{"call", "stream"}));

        // Clearing while paused has to drop the remembered shortcuts too, or resuming would grab
        // them again.
        center_->setPaused(true);
        center_->unregisterAll();
        center_->setPaused(false);
        QCOMPARE(service_->grabs().size(), 0);
    }

    void sameShortcutTwiceOnlyTheSuccessfulOneFires() {
        QStringList toggled;
        center_->registerHotKey(digit(18, "1"), [&] { toggled << "first"; });
        center_->registerHotKey(digit(18, "1"), [&] { toggled << "second"; });
        // The service refuses a second grab of the same key and modifiers, so the first action
        // stays the only one tied to it.
        QCOMPARE(service_->grabs().size(), 1);
        QCOMPARE(center_->nextID(), 3u);  // the refused one still used its id
        service_->press(18, controlOptionBits);
        QCOMPARE(toggled, QStringList{"first"});
    }

    void refusedShortcutLeavesTheOthersWorking() {
        service_->takeByOtherApplication(19, controlOptionBits);
        QStringList toggled;
        center_->registerHotKey(digit(18, "1"), [&] { toggled << "call"; });
        center_->registerHotKey(digit(19, "2"), [&] { toggled << "focus"; });
        center_->registerHotKey(digit(20, "3"), [&] { toggled << "stream"; });
        // The other application holds this key, so the press must run nothing here; the shortcut
        // registered after the refusal still works.
        service_->press(19, controlOptionBits);
        service_->press(20, controlOptionBits);
        QCOMPARE(toggled, QStringList{"stream"});
    }

    void pressOfAnUnknownIdDoesNothing() {
        int runs = 0;
        center_->registerHotKey(digit(18, "1"), [&] { ++runs; });
        // Emits the signal directly, past the service's grabs, to bring the centre ids it has no
        // action for: 0 is never given out and 99 has not been reached.
        emit service_->pressed({HotKeyCenter::signature, 0});
        emit service_->pressed({HotKeyCenter::signature, 99});
        QCOMPARE(runs, 0);
    }

    void actionMayReRegisterEverything() {
        int runs = 0;
        std::function<void()> action;
        // Declared first and assigned afterwards so that the lambda can name the function it is
        // stored in.
        action = [&] {
            ++runs;
            // Removes the registration whose action is running at this moment. The centre has to
            // keep the callable alive until it returns, because the next line still uses what it
            // captured.
            center_->unregisterAll();
            center_->registerHotKey(digit(18, "1"), action);
        };
        center_->registerHotKey(digit(18, "1"), action);
        service_->press(18, controlOptionBits);
        service_->press(18, controlOptionBits);
        QCOMPARE(runs, 2);
        // Each run swaps the old grab for a new one, so the second press reaches the action under
        // a new id and no grabs pile up.
        QCOMPARE(service_->grabs().size(), 1);
    }

    void noServiceRefusesSilently() {
        HotKeyCenter alone;
        alone.registerHotKey(digit(18, "1"), [] {});
        // The id is spent although there was no service to ask, the same as after a refusal.
        QCOMPARE(alone.nextID(), 2u);
        alone.unregisterAll();
    }

    void serviceGoneBeforeTheCenter() {
        center_->registerHotKey(digit(18, "1"), [] {});
        service_.reset();
        center_->unregisterAll();  // must not reach the destroyed service
        // With its service gone the centre behaves as one that never had any: registering does
        // nothing harmful.
        center_->registerHotKey(digit(18, "1"), [] {});
    }

private:
    // Declared before center_, so it is destroyed after it when the test object goes.
    std::unique_ptr<SimHotKeyService> service_;
    std::unique_ptr<HotKeyCenter> center_;
};

QTEST_GUILESS_MAIN(TestHotKeyCenter)
#include "tst_hotkeycenter.moc"
