// The popover on the real store and controller: header, footer and what their buttons do.
#include <QSignalSpy>
#include <QTest>

#include "ViewRig.h"

namespace lk {

class TestPopoverView : public QObject {
    Q_OBJECT
private slots:
    void unmuteAllFollowsTheStore() {
        ViewRig rig;
        const AudioObjectID player = rig.addApp("org.example.Player", "Player", 700, true);
        QVERIFY(rig.load("popover/PopoverWindow.qml"));
        auto* button = rig.find("unmuteAll");
        QVERIFY(button);
        QCOMPARE(button->isEnabled(), false);

        rig.store().apply(Setting{true, 1.0}, "org.example.Player");
        rig.refresh();
        QCOMPARE(button->isEnabled(), true);
        QCOMPARE(rig.heard(player), 0.0f);

        rig.click(button);
        rig.refresh();
        QCOMPARE(rig.heard(player), 1.0f);
        QCOMPARE(button->isEnabled(), false);
    }
};

}  // namespace lk

QTEST_MAIN(lk::TestPopoverView)
#include "tst_popoverview.moc"
