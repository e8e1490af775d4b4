// The popover on the real store and controller: tabs, badges, search, caption, empty text,
// scene chips, the permission note, and what the header's and footer's buttons do.
#include <QSignalSpy>
#include <QTest>

#include "ViewRig.h"

namespace lk {

namespace {
// A missing item turns into a visible marker, so a comparison fails with a readable message where
// a null pointer would crash the test.
QString text(QQuickItem* item) {
    return item ? item->property("text").toString() : QString("<missing>");
}
// Returns the ids from top to bottom as seen on screen. The order in which findAll() meets the
// rows need not be their visual order, hence the sort by y.
QStringList rowIDs(ViewRig& rig) {
    QList<QQuickItem*> rows = rig.findAll("sourceRow");
    std::sort(rows.begin(), rows.end(),
              [](QQuickItem* a, QQuickItem* b) { return a->y() < b->y(); });
    QStringList ids;
    for (QQuickItem* row : rows) {
        ids << row->property("sourceId").toString();
    }
    return ids;
}
// Returns void because QVERIFY leaves its function with a plain return on failure.
void loadPopover(ViewRig& rig) {
    QVERIFY(rig.load("popover/PopoverWindow.qml"));
}
}  // namespace

// Each test builds its own rig, so no state passes from one to the next. What must be there when
// the store and controller start goes into the rig's `before` function; later changes go through
// the store or controller, followed by refresh() before the items are read.
class TestPopoverView : public QObject {
    Q_OBJECT
private slots:
    void unmuteAllClearsMutesAndTheScene() {
        ViewRig rig;
        const AudioObjectID player = rig.addApp("org.example.Player", "Player", 700, true);
        loadPopover(rig);
        auto* button = rig.find("unmuteAll");
        QVERIFY(button);
        // The app plays but nothing is muted and no scene is on, so there is nothing for the
        // button to undo.
        QCOMPARE(button->isEnabled(), false);

        rig.store().apply(Setting{true, 1.0}, "org.example.Player");
        rig.refresh();
        QCOMPARE(button->isEnabled(), true);
        // heard() gives the level that comes out for the process, so this checks the audio itself
        // and not only the setting: 0 while muted, 1 again after the button.
        QCOMPARE(rig.heard(player), 0.0f);
        rig.click(button);
        rig.refresh();
        QCOMPARE(rig.heard(player), 1.0f);
        QCOMPARE(button->isEnabled(), false);

        // With a scene in force, the controller learns that the store dropped it.
        rig.scenes().toggle("focus");
        rig.refresh();
        QCOMPARE(button->isEnabled(), true);
        rig.click(button);
        rig.refresh();
        // The store and the controller are asked separately, because each has its own view of
        // which scene is on and the two must agree after the button.
        QCOMPARE(rig.scenes().activeIDText(), QString());
        QVERIFY(!rig.store().activeScene());
    }

    // Each row gives the tab, the typed text and what the popover must then show. In the last
    // column a null string means that the empty text is hidden, so QString() and "" are not
    // interchangeable here.
    void search_data() {
        QTest::addColumn<bool>("systemTab");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("empty");  // null when the empty text is hidden
        QTest::newRow("nothing typed")
            << false << "" << QStringList{"org.example.Cafe", "org.example.Player"}
            << "OPEN APPS · 2" << QString();
        // Neither the accent nor the case counts: "cafe" finds "Café Radio". As soon as a search
        // is on, the caption changes from open apps to results.
        QTest::newRow("cafe finds Café")
            << false << "cafe" << QStringList{"org.example.Cafe"} << "RESULTS · 1" << QString();
        QTest::newRow("upper case finds mixed case")
            << false << "PLAY" << QStringList{"org.example.Player"} << "RESULTS · 1" << QString();
        // Three spaces leave the list and its caption as they were, yet the clear button still
        // appears, since the field is not empty.
        QTest::newRow("spaces only filter nothing")
            << false << "   " << QStringList{"org.example.Cafe", "org.example.Player"}
            << "OPEN APPS · 2" << QString();
        // The leading space stays in the quoted query, so the message repeats exactly what was
        // typed.
        QTest::newRow("no match, query as typed")
            << false << " zed" << QStringList{} << "RESULTS · 0"
            << "No apps match “ zed”";
        // Unlike the caption for apps, this one carries no count until a search is on.
        QTest::newRow("system tab caption")
            << true << "" << QStringList{"system:Notifications"} << "SYSTEM SOUNDS" << QString();
        QTest::newRow("searching the system tab counts matches")
            << true << "noti" << QStringList{"system:Notifications"} << "RESULTS · 1" << QString();
        QTest::newRow("no match on the system tab")
            << true << "zed" << QStringList{} << "RESULTS · 0"
            << "No sounds match “zed”";
    }
    void search() {
        QFETCH(bool, systemTab);
        QFETCH(QString, typed);
        QFETCH(QStringList, rows);
        QFETCH(QString, caption);
        QFETCH(QString, empty);
        ViewRig rig;
        rig.addApp("org.example.Cafe", "Café Radio", 701, true);
        rig.addApp("org.example.Player", "Player", 702, false);
        rig.addSystemProcess(801, "dunst", true);
        loadPopover(rig);
        // The tab is switched before typing, so the query is entered with the system sounds
        // showing.
        if (systemTab) {
            rig.click(rig.find("systemTab"));
        }
        QQuickItem* clear = rig.find("clearSearch");
        QVERIFY(!clear->isVisible());
        if (!typed.isEmpty()) {
            rig.click(rig.find("searchField"));
            rig.type(typed);
            QVERIFY(clear->isVisible());
        }
        QCOMPARE(rowIDs(rig), rows);
        QCOMPARE(text(rig.find("caption")), caption);
        // Visibility is checked in both directions; the wording is compared only when the text
        // should be seen.
        QCOMPARE(rig.find("emptyText")->isVisible(), !empty.isNull());
        if (!empty.isNull()) {
            QCOMPARE(text(rig.find("emptyText")), empty);
        }
        if (!typed.isEmpty()) {
            // Clearing must both empty the field and hide the button that did it.
            rig.click(clear);
            QCOMPARE(text(rig.find("searchField")), QString());
            QVERIFY(!clear->isVisible());
            QCOMPARE(ViewRig::accessibleName(clear), QString("Clear search"));
        }
    }

    void clearButtonFollowsEveryCharacter() {
        ViewRig rig;
        loadPopover(rig);
        QQuickItem* clear = rig.find("clearSearch");
        rig.click(rig.find("searchField"));
        rig.type("a");
        QVERIFY(clear->isVisible());
        // Deleting the last character by key must hide the button just as pressing it does, so
        // visibility follows the field's content and not the way it changed.
        rig.key(Qt::Key_Backspace);
        QVERIFY(!clear->isVisible());
    }

    void noRunningApps() {
        ViewRig rig;
        loadPopover(rig);
        // With no apps the caption still counts, showing 0, and the empty text differs from the
        // one for a search without a match.
        QCOMPARE(text(rig.find("caption")), QString("OPEN APPS · 0"));
        QVERIFY(rig.find("emptyText")->isVisible());
        QCOMPARE(text(rig.find("emptyText")), QString("Nothing is making sound."));
    }

    void tabsAndBadges() {
        ViewRig rig;
        rig.addApp("org.example.Player", "Player", 702, true);
        rig.addSystemProcess(801, "dunst", true);
        loadPopover(rig);
        QQuickItem* apps = rig.find("appsTab");
        QQuickItem* system = rig.find("systemTab");
        // Both badges have the same object name, so each is looked up inside its own tab.
        QQuickItem* appsBadge = ViewRig::child(apps, "badge");
        QQuickItem* systemBadge = ViewRig::child(system, "badge");
        QVERIFY(!appsBadge->isVisible());
        QVERIFY(!systemBadge->isVisible());
        QVERIFY(ViewRig::accessibleState(apps).selected);
        QVERIFY(!ViewRig::accessibleState(system).selected);

        rig.store().apply(Setting{true, 1.0}, "org.example.Player");
        rig.refresh();
        QVERIFY(appsBadge->isVisible());
        // One muted app gives the count 1 on the apps tab only; the system tab's badge stays
        // hidden, so the counts are kept apart.
        QCOMPARE(text(ViewRig::child(appsBadge, "badgeCount")), QString("1"));
        QCOMPARE(ViewRig::accessibleName(appsBadge), QString("1 muted"));
        QVERIFY(!systemBadge->isVisible());

        rig.click(system);
        QVERIFY(ViewRig::accessibleState(system).selected);
        QVERIFY(!ViewRig::accessibleState(apps).selected);
        QCOMPARE(rowIDs(rig), QStringList{"system:Notifications"});
        // A tab is pressed anywhere on it, not only on its title.
        QTest::mouseClick(rig.window(), Qt::LeftButton, Qt::NoModifier,
                          apps->mapToScene(QPointF(4, apps->height() - 3)).toPoint());
        // The click above is sent straight to the window and not through the rig, so the view has
        // to be settled by hand. Its point is 4 pixels from the tab's left edge and 3 above its
        // bottom, well away from the title.
        rig.settle();
        QVERIFY(ViewRig::accessibleState(apps).selected);
    }

    void chipsAndNoteAbsentByDefault() {
        ViewRig rig([](SceneFixture& system) {
            // The scenes still exist but none is to be shown in the menu bar, and that alone must
            // hide the chips. They are written to the defaults before the controller exists, so it
            // starts with this list.
            QList<SoundScene> hidden = SoundScene::defaults();
            for (SoundScene& scene : hidden) {
                scene.showInMenuBar = false;
            }
            system.defaults().setValue(SceneController::scenesKey, *SceneCoding::encode(hidden));
        });
        loadPopover(rig);
        QVERIFY(!rig.find("sceneChips")->isVisible());
        QVERIFY(!rig.find("permissionNote")->isVisible());
    }

    void threeChipsThenTheSecondPressed() {
        ViewRig rig;
        loadPopover(rig);
        QVERIFY(rig.find("sceneChips")->isVisible());
        QList<QQuickItem*> chips = rig.findAll("sceneChip");
        QCOMPARE(chips.size(), 3);
        // The names differ in length, but the three chips share the width equally.
        QCOMPARE(chips.at(0)->width(), chips.at(1)->width());
        QCOMPARE(chips.at(1)->width(), chips.at(2)->width());
        // The expected colours come from the singleton that the views in this engine use, so the
        // test holds under a light or a dark palette without fixed values.
        auto* colors =
            rig.engine().singletonInstance<QObject*>(qmlTypeId("Larkspindle", 1, 0, "Colors"));
        // Reduces the background's colour to 8 bits a channel. Comparing QColor objects directly
        // would also compare their colour model and finer component values.
        const auto fill = [](QQuickItem* chip) {
            return chip->property("background")
                .value<QQuickItem*>()
                ->property("color")
                .value<QColor>()
                .rgba();
        };
        const QRgb quaternary = colors->property("quaternaryFill").value<QColor>().rgba();
        const QRgb accent = colors->property("accent").value<QColor>().rgba();
        for (QQuickItem* chip : chips) {
            QCOMPARE(fill(chip), quaternary);
            QCOMPARE(ViewRig::accessibleDescription(chip), QString("Turns the scene on"));
            QVERIFY(!ViewRig::accessibleState(chip).selected);
        }
        rig.click(chips.at(1));
        QCOMPARE(rig.scenes().activeIDText(), QString("focus"));
        // The selected state changes at once with the scene, while the fill is still moving. No
        // wait may be put before the next check, or the animation could already be over.
        QVERIFY(ViewRig::accessibleState(chips.at(1)).selected);
        // The colour moves along the spring, then lands on the accent.
        QVERIFY(chips.at(1)->property("shown").toDouble() < 1.0);
        // Retries until the animation has ended. The neighbours are compared after that, so they
        // are known to have kept their fill throughout the change.
        QTRY_COMPARE(fill(chips.at(1)), accent);
        QCOMPARE(fill(chips.at(0)), quaternary);
        QCOMPARE(fill(chips.at(2)), quaternary);
        QVERIFY(ViewRig::accessibleState(chips.at(1)).selected);
        QCOMPARE(ViewRig::accessibleDescription(chips.at(1)), QString("Turns the scene off"));
        QCOMPARE(ViewRig::child(chips.at(1), "sceneChipName")->property("color").value<QColor>(),
                 QColor(Qt::white));
        // Pressing the active chip turns its scene off and leaves no scene active.
        rig.click(chips.at(1));
        QCOMPARE(rig.scenes().activeIDText(), QString());
    }

    void chipToolTip_data() {
        QTest::addColumn<bool>("withShortcut");
        QTest::addColumn<QString>("tip");
        QTest::newRow("without a shortcut") << false << "Quiet";
        // The shortcut part is built with display(), so this row checks how the tip is put
        // together, not how a key combination is written.
        QTest::newRow("with a shortcut")
            << true
            << "Quiet (" + KeyCombo{18, KeyCombo::control | KeyCombo::option, "1"}.display() + ")";
    }
    void chipToolTip() {
        QFETCH(bool, withShortcut);
        QFETCH(QString, tip);
        // Capturing by reference is fine here, since the function is called while the rig is being
        // built and the fetched values are still in scope.
        ViewRig rig([&](SceneFixture& system) {
            SoundScene scene;
            scene.id = "quiet";
            scene.name = "Quiet";
            if (withShortcut) {
                scene.shortcut = KeyCombo{18, KeyCombo::control | KeyCombo::option, "1"};
            }
            // The list written here replaces the default scenes, so there is exactly one chip to
            // look at.
            system.defaults().setValue(SceneController::scenesKey,
                                       *SceneCoding::encode(QList<SoundScene>{scene}));
        });
        loadPopover(rig);
        QList<QQuickItem*> chips = rig.findAll("sceneChip");
        QCOMPARE(chips.size(), 1);
        QCOMPARE(chips.at(0)->property("toolTip").toString(), tip);
    }

    void longSceneNameStaysOnOneLine() {
        ViewRig rig([](SceneFixture& system) {
            QList<SoundScene> scenes = SoundScene::defaults();
            // Only the first scene gets the long name, so the third chip shows whether it pushes
            // the others out of their equal share.
            scenes[0].name = QString(200, u'M');
            system.defaults().setValue(SceneController::scenesKey, *SceneCoding::encode(scenes));
        });
        loadPopover(rig);
        QList<QQuickItem*> chips = rig.findAll("sceneChip");
        QCOMPARE(chips.size(), 3);
        QCOMPARE(chips.at(0)->width(), chips.at(2)->width());
        QQuickItem* name = ViewRig::child(chips.at(0), "sceneChipName");
        QVERIFY(name->property("truncated").toBool());
        // The right end of the name, in the chip's own coordinates, must not lie past the chip's
        // edge. This catches a name that is cut short but still drawn too wide.
        QVERIFY(name->mapToItem(chips.at(0), QPointF(name->width(), 0)).x() <=
                chips.at(0)->width());
    }

    void permissionNoteButtons() {
        ViewRig rig([](SceneFixture& system) { system.privacy().setPreflightResult(2); });
        rig.addApp("org.example.Player", "Player", 700, true);
        loadPopover(rig);
        // An undecided permission is not enough to show the note: the app plays, but nothing is
        // muted yet. The mute that follows brings it up.
        QVERIFY(!rig.find("permissionNote")->isVisible());
        rig.store().apply(Setting{true, 1.0}, "org.example.Player");
        rig.refresh();
        QQuickItem* note = rig.find("permissionNote");
        QVERIFY(note->isVisible());
        QCOMPARE(text(rig.find("permissionText")), AudioStore::permissionMessage);
        QQuickItem* button = rig.find("permissionButton");
        QCOMPARE(text(button), QString("Allow Audio Access…"));

        // The user refuses in the prompt.
        rig.system().privacy().setResultAfterRequest(1);
        rig.click(button);
        QCOMPARE(rig.system().privacy().requestCalls(), 1);
        rig.system().privacy().completeRequests();
        // The refusal reaches the view by way of the event loop, so the label is polled. The text
        // changes although the button itself ends up hidden.
        QTRY_COMPARE(text(button), QString("Open Privacy Settings…"));
        // This build names no page on giving access: nothing to press.
        QVERIFY(!button->isVisible());
        // The text wraps inside the note; the note is as wide as the content.
        QQuickItem* message = rig.find("permissionText");
        // Two lines or more show that the message really wraps and does not run on past the note's
        // edge.
        QVERIFY(message->property("lineCount").toInt() >= 2);
        QCOMPARE(note->width(), rig.find("search")->width());
    }

    // The counterpart to the refusal above: here the permission has an address to open, so the
    // same button is visible. With a preflight result of 1 the access counts as refused from the
    // start, and no prompt is needed to get the label.
    void refusedNoteOpensTheAccessPage() {
        const QString page = QStringLiteral("https://example.org/flatpak-audio-access");
        ViewRig rig([](SceneFixture& system) { system.privacy().setPreflightResult(1); });
        rig.store().permission()->setSettingsAddress(page);
        rig.addApp("org.example.Player", "Player", 700, true);
        loadPopover(rig);
        rig.store().apply(Setting{true, 1.0}, "org.example.Player");
        rig.refresh();
        QQuickItem* button = rig.find("permissionButton");
        QVERIFY(button->isVisible());
        QCOMPARE(text(button), QString("Open Privacy Settings…"));
        rig.click(button);
        // The simulated workspace records the address, so the test can compare it without a
        // browser opening. Exactly one entry is expected.
        QCOMPARE(rig.system().workspace().openedUrls(), QList<QUrl>{QUrl(page)});
    }

    void footer() {
        ViewRig rig;
        loadPopover(rig);
        // The signals are declared in the window's QML, so there is no C++ member to point to and
        // they are named as strings. Both spies are set up before the clicks they count.
        QSignalSpy settings(rig.window(), SIGNAL(settingsRequested()));
        QSignalSpy quit(rig.window(), SIGNAL(quitRequested()));
        QQuickItem* gear = rig.find("settingsButton");
        QCOMPARE(ViewRig::accessibleName(gear), QString("Settings"));
        rig.click(gear);
        QCOMPARE(settings.size(), 1);
        rig.click(rig.find("quitButton"));
        QCOMPARE(quit.size(), 1);
    }

    // Rows never overlap, long and right-to-left names stay inside their row, many rows scroll.
    void badInput() {
        ViewRig rig;
        rig.addApp("org.example.long", QString(1000, u'W'), 901, true);
        rig.addApp("org.example.hebrew", QString::fromUtf8("נגן מוזיקה"), 902, true);
        rig.addApp("org.example.emoji", QString::fromUtf8("🎧 Party 🎉🔊"), 903, true);
        // These 200 apps and the three above make the 203 that the caption must show at the end.
        // Their process ids start at 1000, clear of 901 to 903.
        for (int i = 0; i < 200; ++i) {
            rig.addApp(QString("org.example.app%1").arg(i), QString("App %1").arg(i), 1000 + i);
        }
        loadPopover(rig);
        auto* list = rig.find("sourceList");
        // Content taller than the list's own height is what makes it scroll.
        QVERIFY(list->property("contentHeight").toDouble() > list->height());
        QList<QQuickItem*> rows = rig.findAll("sourceRow");
        // Without a row the loops below would pass without checking anything.
        QVERIFY(!rows.isEmpty());
        std::sort(rows.begin(), rows.end(),
                  [](QQuickItem* a, QQuickItem* b) { return a->y() < b->y(); });
        for (int i = 1; i < rows.size(); ++i) {
            // Rows are in order of y by now, so comparing each with the one before covers the
            // whole list: a row at y = 0 that is 40 high lets the next start at 40 or lower down.
            QVERIFY(rows.at(i)->y() >= rows.at(i - 1)->y() + rows.at(i - 1)->height());
        }
        for (QQuickItem* row : rows) {
            QQuickItem* name = ViewRig::child(row, "rowName");
            QQuickItem* state = ViewRig::child(row, "rowState");
            // Both edges are mapped into the row's coordinates, because the two items may have
            // different parents. The name has to end before the state begins, and a failure prints
            // the row's id.
            const double nameEnd = name->mapToItem(row, QPointF(name->width(), 0)).x();
            const double stateStart = state->mapToItem(row, QPointF(0, 0)).x();
            QVERIFY2(nameEnd <= stateStart, qPrintable(row->property("sourceId").toString()));
        }
        const auto longRow = std::find_if(rows.begin(), rows.end(), [](QQuickItem* row) {
            return row->property("sourceId").toString() == "org.example.long";
        });
        // Checked before the iterator is dereferenced: a list may create items only for the rows
        // near its visible part, so the long one has to be among them.
        QVERIFY(longRow != rows.end());
        QQuickItem* longName = ViewRig::child(*longRow, "rowName");
        // The name must be shortened and still take one line; wrapping would also fit the width
        // but make the row taller.
        QVERIFY(longName->property("truncated").toBool());
        QCOMPARE(longName->property("lineCount").toInt(), 1);
        // The count comes from all the apps, not from the rows that happen to exist as items.
        QCOMPARE(text(rig.find("caption")), QString("OPEN APPS · 203"));
    }
};

}  // namespace lk

// The test class with its Q_OBJECT macro is declared in this source file and not in a header, so
// the generated moc code is included right after it.
QTEST_MAIN(lk::TestPopoverView)
#include "tst_popoverview.moc"
