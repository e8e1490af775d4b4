// A row of the popover on the real store: its looks by state, the percentage, and what the
// slider and the mute button really do to the simulated audio (the tap's gain).
#include <QSignalSpy>
#include <QTest>

#include "ViewRig.h"
#include "ui/popover/SourceRowState.h"

namespace lk {

namespace {
// The source id that every test with a row works on. Store settings, rows and the simulated app
// are all keyed by it, so addApp, apply and rowOf must be given the same string.
const QString player = QStringLiteral("org.example.Player");

// Walks all items named sourceRow and compares their sourceId, so it does not depend on the order
// of the rows. It returns null when no row has the id. The tests mostly look the row up again
// after a refresh instead of keeping the pointer, and so do not rely on a delegate outliving a
// model update.
QQuickItem* rowOf(ViewRig& rig, const QString& id) {
    for (QQuickItem* row : rig.findAll("sourceRow")) {
        if (row->property("sourceId").toString() == id) {
            return row;
        }
    }
    return nullptr;
}
QQuickItem* child(QQuickItem* parent, const char* name) {
    return ViewRig::child(parent, QString::fromLatin1(name));
}
// The point of a slider at `position` (0 to 1), in window coordinates.
QPoint sliderPoint(QQuickItem* slider, double position) {
    // The centre of the handle travels from half its width to the slider's width less that half,
    // not from edge to edge. With a slider 200 wide and a handle of 20, position 0.5 gives 10 +
    // 0.5 * 180 = 100 and position 1 gives 190. Without a handle the position is a plain fraction
    // of the width.
    auto* handle = slider->property("handle").value<QQuickItem*>();
    const double w = handle ? handle->width() : 0;
    const double x = w / 2 + position * (slider->width() - w);
    // toPoint rounds to whole pixels, so a drag lands near the asked position and not exactly on
    // it. The drag tests therefore compare the volume with a tolerance of 0.02.
    return slider->mapToScene(QPointF(x, slider->height() / 2)).toPoint();
}
}  // namespace

class TestSourceRow : public QObject {
    Q_OBJECT
private slots:
    void percent_data() {
        QTest::addColumn<double>("volume");
        QTest::addColumn<QString>("text");
        // 0.125 is exact in binary, so 12.5 is a true tie: rounding half to even would give 12%,
        // and the row expects 13%.
        QTest::newRow("half away from zero, not to even") << 0.125 << "13%";
        QTest::newRow("0.004 is 0%") << 0.004 << "0%";
        // The pair around the tie near zero: 0.4 of a percent rounds down to 0%, while half a
        // percent already shows as 1%.
        QTest::newRow("0.005 is 1%") << 0.005 << "1%";
        QTest::newRow("full") << 1.0 << "100%";
        QTest::newRow("silence") << 0.0 << "0%";
        QTest::newRow("0.4") << 0.4 << "40%";
    }
    void percent() {
        QFETCH(double, volume);
        QFETCH(QString, text);
        QCOMPARE(SourceRowState::percent(volume), text);
    }

    void showsTheStoreVolume_data() {
        QTest::addColumn<double>("volume");
        QTest::addColumn<QString>("text");
        QTest::newRow("0.125") << 0.125 << "13%";
        QTest::newRow("0.004") << 0.004 << "0%";
    }
    void showsTheStoreVolume() {
        QFETCH(double, volume);
        QFETCH(QString, text);
        ViewRig rig;
        rig.addApp(player, "Player", 700, true);
        // Applied before the view is loaded, so the row has to take its first values from the
        // store and cannot lean on a later change signal.
        rig.store().apply(Setting{false, volume}, player);
        QVERIFY(rig.load("popover/PopoverWindow.qml"));
        QQuickItem* row = rowOf(rig, player);
        QCOMPARE(child(row, "rowState")->property("text").toString(), text);
        // The slider carries the exact volume while only the text is rounded. A slider fed from
        // the percentage would read 0.13 here instead of 0.125.
        QCOMPARE(child(row, "volumeSlider")->property("value").toDouble(), volume);
    }

    void looksByState_data() {
        QTest::addColumn<bool>("muted");
        QTest::addColumn<bool>("playing");
        // The row where the two states compete: the mute wins, so the indicator is hidden and
        // still although the app is playing.
        QTest::newRow("muted and playing") << true << true;
        QTest::newRow("playing") << false << true;
        QTest::newRow("quiet") << false << false;
    }
    void looksByState() {
        QFETCH(bool, muted);
        QFETCH(bool, playing);
        ViewRig rig;
        rig.addApp(player, "Player", 700, playing);
        rig.store().apply(Setting{muted, 0.75}, player);
        QVERIFY(rig.load("popover/PopoverWindow.qml"));
        QQuickItem* row = rowOf(rig, player);
        QVERIFY(row);
        // isVisible also takes the item's ancestors and the window into account, so this holds
        // only when the whole row is really on show.
        QCOMPARE(child(row, "playingIndicator")->isVisible(), playing && !muted);
        QCOMPARE(child(row, "playingIndicator")->property("animating").toBool(), playing && !muted);
        QCOMPARE(child(row, "rowState")->property("text").toString(),
                 muted ? QString("Muted") : QString("75%"));
        QCOMPARE(child(row, "rowIcon")->opacity(), muted ? 0.55 : 1.0);
        QCOMPARE(child(row, "volumeSlider")->opacity(), muted ? 0.5 : 1.0);
        // A muted slider is only dimmed. It has to stay enabled, because a disabled item gets no
        // mouse input and mutedSliderMovesWithoutUnmuting drags it.
        QVERIFY(child(row, "volumeSlider")->isEnabled());
        // The expected colour comes from the Colors singleton in the same engine, so the test
        // checks which role the name uses and survives a change of the palette itself. Comparing
        // rgba() leaves out differences in how a QColor stores its components.
        auto* colors =
            rig.engine().singletonInstance<QObject*>(qmlTypeId("Larkspindle", 1, 0, "Colors"));
        QVERIFY(colors);
        QCOMPARE(child(row, "rowName")->property("color").value<QColor>().rgba(),
                 colors->property(muted ? "secondary" : "text").value<QColor>().rgba());
        // The button is named after what a press will do, not after the present state, so a muted
        // row reads Unmute.
        QCOMPARE(ViewRig::accessibleName(child(row, "muteButton")),
                 muted ? QString("Unmute Player") : QString("Mute Player"));
        QCOMPARE(ViewRig::accessibleName(child(row, "volumeSlider")), QString("Player volume"));
        if (playing && !muted) {
            QCOMPARE(ViewRig::accessibleName(child(row, "playingIndicator")), QString("Playing"));
        }
    }

    // A closed popover animates nothing.
    void indicatorStopsWhileTheWindowIsHidden() {
        ViewRig rig;
        rig.addApp(player, "Player", 700, true);
        QVERIFY(rig.load("popover/PopoverWindow.qml"));
        // The same item is kept through hide and show: it has to stop and start again without
        // being rebuilt. No settle comes between the calls and the checks, so the property must
        // follow the window's visibility at once.
        QQuickItem* indicator = child(rowOf(rig, player), "playingIndicator");
        QVERIFY(indicator->property("animating").toBool());
        rig.window()->hide();
        QVERIFY(!indicator->property("animating").toBool());
        rig.window()->show();
        QVERIFY(indicator->property("animating").toBool());
    }

    void muteButtonFlipsOnlyTheMute() {
        ViewRig rig;
        const AudioObjectID process = rig.addApp(player, "Player", 700, true);
        rig.store().apply(Setting{false, 0.5}, player);
        rig.refresh();
        QVERIFY(rig.load("popover/PopoverWindow.qml"));
        rig.click(child(rowOf(rig, player), "muteButton"));
        rig.refresh();
        // The extra parentheses keep the macro from taking the comma inside the braces as the
        // border between two arguments. The stored volume must still be 0.5 while the app is
        // silent, as that is what the second click brings back.
        QCOMPARE(rig.store().effective(player), (Setting{true, 0.5}));
        QCOMPARE(rig.heard(process), 0.0f);
        QCOMPARE(ViewRig::accessibleName(child(rowOf(rig, player), "muteButton")),
                 QString("Unmute Player"));
        rig.click(child(rowOf(rig, player), "muteButton"));
        rig.refresh();
        QCOMPARE(rig.store().effective(player), (Setting{false, 0.5}));
        QCOMPARE(rig.heard(process), 0.5f);
    }

    // Every position of a drag reaches the store at once, the last one once more at the end.
    void dragAppliesEveryStepAndTheLastAgain() {
        ViewRig rig;
        const AudioObjectID process = rig.addApp(player, "Player", 700, true);
        QVERIFY(rig.load("popover/PopoverWindow.qml"));
        QQuickItem* slider = child(rowOf(rig, player), "volumeSlider");
        // Collects the player's stored volume at each volumesChanged. The fallback of -1 would
        // mark a signal sent while the store holds no volume for the player, and the check against
        // 0.4 would then fail if it came last.
        QList<double> applied;
        QObject::connect(&rig.store(), &AudioStore::volumesChanged, &rig.store(),
                         [&] { applied << rig.store().volumes().value(player, -1); });
        QTest::mousePress(rig.window(), Qt::LeftButton, Qt::NoModifier, sliderPoint(slider, 1.0));
        // Twelve steps of 0.05 lead from 1.0 to 1.0 - 0.6 = 0.4, the same point as the release. Qt
        // Quick may merge moves that arrive together, so the rig settles after each one before the
        // next is sent.
        for (int step = 1; step <= 12; ++step) {
            QTest::mouseMove(rig.window(), sliderPoint(slider, 1.0 - 0.05 * step));
            rig.settle();
        }
        QTest::mouseRelease(rig.window(), Qt::LeftButton, Qt::NoModifier, sliderPoint(slider, 0.4));
        rig.refresh();
        QVERIFY2(applied.size() >= 12, qPrintable(QString::number(applied.size())));
        // The loop leaves out the last entry, which repeats the one before it and would fail the
        // strict comparison. With 13 entries it checks that entries 0 to 11 keep falling, and the
        // line after it that entry 12 equals entry 11.
        for (int i = 1; i < applied.size() - 1; ++i) {
            QVERIFY(applied.at(i) < applied.at(i - 1));
        }
        QCOMPARE(applied.last(), applied.at(applied.size() - 2));
        QVERIFY(std::abs(applied.last() - 0.4) < 0.02);
        // Ties the end of the drag to the sound itself: the gain heard must match the last stored
        // volume, up to float precision.
        QVERIFY(std::abs(rig.heard(process) - float(applied.last())) < 1e-4f);
    }

    void mutedSliderMovesWithoutUnmuting() {
        ViewRig rig;
        const AudioObjectID process = rig.addApp(player, "Player", 700, true);
        rig.store().apply(Setting{true, 1.0}, player);
        rig.refresh();
        QVERIFY(rig.load("popover/PopoverWindow.qml"));
        QQuickItem* slider = child(rowOf(rig, player), "volumeSlider");
        QTest::mousePress(rig.window(), Qt::LeftButton, Qt::NoModifier, sliderPoint(slider, 1.0));
        QTest::mouseMove(rig.window(), sliderPoint(slider, 0.75));
        QTest::mouseMove(rig.window(), sliderPoint(slider, 0.5));
        QTest::mouseRelease(rig.window(), Qt::LeftButton, Qt::NoModifier, sliderPoint(slider, 0.5));
        rig.refresh();
        // The effective setting takes the new volume and keeps the mute, so the gain stays at zero
        // however far the slider moves.
        const Setting e = rig.store().effective(player);
        QVERIFY(e.muted);
        QVERIFY(std::abs(e.volume - 0.5) < 0.02);
        QCOMPARE(rig.heard(process), 0.0f);
    }

    // Rows that show a scene's levels write nothing back: the scene stays the scene, so a later
    // edit of it still reaches every row, shown or not.
    void followingTheStoreWritesNothingBack() {
        ViewRig rig;
        const AudioObjectID process = rig.addApp(player, "Player", 700, true);
        rig.store().apply(Setting{false, 0.8}, player);
        SoundScene scene = ViewRig::lowering();
        rig.store().activate(scene);
        rig.refresh();
        QVERIFY(rig.load("popover/PopoverWindow.qml"));
        // The slider shows the scene's 0.2 while volumes() still holds the player's own 0.8. A
        // slider that wrote its value back when the store set it would leave an override in the
        // scene or replace the 0.8, which the next two checks would catch.
        QCOMPARE(child(rowOf(rig, player), "volumeSlider")->property("value").toDouble(), 0.2);
        QVERIFY(rig.store().sceneOverrides().isEmpty());
        QCOMPARE(rig.store().volumes().value(player), 0.8);
        // The player is reached here through the scene's rule for the other apps. An override left
        // by the row would stand in the way of this edit.
        scene.others = OthersRule::muted;
        rig.store().updateActiveScene(scene);
        rig.refresh();
        QCOMPARE(child(rowOf(rig, player), "rowState")->property("text").toString(),
                 QString("Muted"));
        QCOMPARE(rig.heard(process), 0.0f);
    }

    // A source whose streams are pinned to a device says so instead of a level it cannot have.
    void pinnedSourceSaysItCannotChange() {
        ViewRig rig;
        rig.addApp(player, "Player", 700, true);
        QVERIFY(rig.load("popover/PopoverWindow.qml"));
        // Set after the load and before the click, so that the start brought on by the mute is the
        // one that fails.
        rig.system().audio().fail(SimAudioHardware::Op::start, audio::kStreamUnmovableError);
        rig.click(child(rowOf(rig, player), "muteButton"));
        rig.refresh();
        QQuickItem* state = child(rowOf(rig, player), "rowState");
        QCOMPARE(state->property("text").toString(), QString("Can’t change"));
        QVERIFY(ViewRig::accessibleDescription(state).contains("can’t take effect"));
        // This failure is not one of permission, so the note about permission must not appear
        // beside it.
        QVERIFY(!rig.find("permissionNote")->isVisible());
        // Once the tap runs, the row shows its state again.
        rig.system().audio().clearFailures();
        // The simulated clock jumps instead of the test waiting. Clearing the failure is followed
        // by this step and a refresh, after which the mute clicked earlier is expected to be in
        // force without another click.
        rig.system().clock().advance(std::chrono::seconds(16));
        rig.refresh();
        QCOMPARE(child(rowOf(rig, player), "rowState")->property("text").toString(),
                 QString("Muted"));
    }

    // The store publishing a value within 0.001 of the slider's leaves the slider alone.
    void followsTheStoreBeyondAThousandth_data() {
        QTest::addColumn<double>("published");
        QTest::addColumn<double>("slider");
        // The slider starts at 0.4. A published 0.4005 is 0.0005 away and leaves it there, while
        // 0.402 is 0.002 away and moves it to exactly the published value.
        QTest::newRow("0.0005 away stays") << 0.4005 << 0.4;
        QTest::newRow("0.002 away moves") << 0.402 << 0.402;
    }
    void followsTheStoreBeyondAThousandth() {
        QFETCH(double, published);
        QFETCH(double, slider);
        ViewRig rig;
        rig.addApp(player, "Player", 700, true);
        rig.store().apply(Setting{false, 0.4}, player);
        QVERIFY(rig.load("popover/PopoverWindow.qml"));
        rig.store().apply(Setting{false, published}, player);
        rig.refresh();
        QCOMPARE(child(rowOf(rig, player), "volumeSlider")->property("value").toDouble(), slider);
    }
};

}  // namespace lk

// The views need an application object with GUI support, which this macro creates before it runs
// the slots.
QTEST_MAIN(lk::TestSourceRow)
#include "tst_sourcerow.moc"
