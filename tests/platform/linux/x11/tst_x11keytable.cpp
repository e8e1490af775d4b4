// The stored macOS key codes and modifier bits map to the X keysyms and masks of the same
// keys on a US layout.
#include <X11/keysym.h>

#include <QTest>

#include "platform/HotKeyService.h"
#include "platform/linux/x11/X11KeyTable.h"

using namespace lk;

// Checks X11KeyTable in both directions, from key code to keysym and back, and the translation of
// stored modifier bits into an X modifier mask. A key outside the table gives an empty optional
// and not 0, because code 0 is a real key, the letter A. The mask depends on a ModifierMasks
// value, since the desktop decides which Mod bit Alt sits on.
class TestX11KeyTable : public QObject {
    Q_OBJECT

private slots:
    void keysym_data() {
        QTest::addColumn<quint32>("keyCode");
        QTest::addColumn<quint32>("keysym");
        QTest::newRow("letter A is code 0") << 0x00u << quint32{XK_a};
        QTest::newRow("letter B skips the ISO key") << 0x0Bu << quint32{XK_b};
        QTest::newRow("digit 1") << 18u << quint32{XK_1};
        // Code 0x16 is 6 and 0x17 is 5, so digits cannot be worked out by counting up from the
        // code of 1.
        QTest::newRow("digits 5 and 6 are swapped") << 0x17u << quint32{XK_5};
        QTest::newRow("digit 0") << 0x1Du << quint32{XK_0};
        QTest::newRow("F1") << 0x7Au << quint32{XK_F1};
        QTest::newRow("F4 is not next to F3") << 0x76u << quint32{XK_F4};
        QTest::newRow("F12") << 0x6Fu << quint32{XK_F12};
        QTest::newRow("left arrow") << 0x7Bu << quint32{XK_Left};
        QTest::newRow("up arrow") << 0x7Eu << quint32{XK_Up};
        QTest::newRow("space") << 0x31u << quint32{XK_space};
        QTest::newRow("return") << 0x24u << quint32{XK_Return};
        QTest::newRow("escape") << 0x35u << quint32{XK_Escape};
        QTest::newRow("grave") << 0x32u << quint32{XK_grave};
        QTest::newRow("quote") << 0x27u << quint32{XK_apostrophe};
        QTest::newRow("right bracket") << 0x1Eu << quint32{XK_bracketright};
    }
    void keysym() {
        QFETCH(quint32, keyCode);
        QFETCH(quint32, keysym);
        QCOMPARE(X11KeyTable::keysym(keyCode), std::optional<std::uint32_t>(keysym));
    }

    // Every key of the table comes back to its own code.
    void macKeyCodeIsTheInverse() {
        int known = 0;
        // Goes through codes 0 to 127 and skips the holes. Two codes that shared one keysym would
        // fail here, since macKeyCode can return only one of them; keys that look alike therefore
        // need keysyms of their own.
        for (std::uint32_t code = 0; code < 0x80; ++code) {
            if (const auto sym = X11KeyTable::keysym(code)) {
                QCOMPARE(X11KeyTable::macKeyCode(*sym), std::optional<std::uint32_t>(code));
                ++known;
            }
        }
        // Keeps the loop from passing on a table that is empty or mostly holes.
        QVERIFY(known > 90);
        // keysym() gives lower-case letters, as for XK_a above, but the way back has to accept the
        // upper-case keysym as well.
        QCOMPARE(X11KeyTable::macKeyCode(XK_K), std::optional<std::uint32_t>(0x28));
        // A modifier pressed alone is not a key of the table, just as the command key has no
        // keysym in the rows below.
        QCOMPARE(X11KeyTable::macKeyCode(XK_Shift_L), std::nullopt);
    }

    void unknownKeysHaveNoKeysym_data() {
        QTest::addColumn<quint32>("keyCode");
        QTest::newRow("ISO section key") << 0x0Au;
        QTest::newRow("command key itself") << 0x37u;
        // A code far past the end must be refused by a bounds check and not used as an index.
        QTest::newRow("beyond the table") << 0x1000u;
    }
    void unknownKeysHaveNoKeysym() {
        QFETCH(quint32, keyCode);
        QCOMPARE(X11KeyTable::keysym(keyCode), std::nullopt);
    }

    void mask_data() {
        QTest::addColumn<quint32>("modifiers");
        QTest::addColumn<quint32>("mask");
        QTest::newRow("none") << 0u << 0u;
        // 0x1800 is control 0x1000 plus option 0x800; they become ControlMask 0x04 plus Mod1 0x08,
        // which is 0x0C.
        QTest::newRow("control and option") << 0x1800u << 0x0Cu;
        QTest::newRow("shift") << 0x200u << 0x01u;
        QTest::newRow("command is Super on Mod4") << 0x100u << 0x40u;
        // 0x1000 + 0x800 + 0x200 + 0x100 gives 0x04 + 0x08 + 0x01 + 0x40, which is 0x4D.
        QTest::newRow("all four") << 0x1B00u << 0x4Du;
    }
    void mask() {
        QFETCH(quint32, modifiers);
        QFETCH(quint32, mask);
        // The empty braces take the default masks, with Alt on Mod1 and Super on Mod4.
        QCOMPARE(quint32{X11KeyTable::mask(modifiers, {})}, mask);
    }

    void altMovedByTheDesktop() {
        X11KeyTable::ModifierMasks masks;
        // Only Alt moves, so option has to give 0x80 in place of the default 0x08.
        masks.alt = 0x80;  // Mod5
        QCOMPARE(X11KeyTable::mask(HotKeyModifier::option, masks), std::uint16_t{0x80});
    }
};

QTEST_GUILESS_MAIN(TestX11KeyTable)
#include "tst_x11keytable.moc"
