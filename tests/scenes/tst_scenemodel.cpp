// Pure operations of the scene values: kept volumes, symbols, shortcut text, schedules.
#include <QTest>
#include <QTimeZone>

#include "scenes/SoundScene.h"

using namespace lk;

// The day sets pass through test data columns, which needs their type known to Qt's meta-type
// system.
Q_DECLARE_METATYPE(std::set<int>)

namespace {

QDateTime noonOn(QDate date) {
    // Noon in UTC lies far from midnight and from any clock change, so the formatted times in
    // summary() depend on the minutes and the locale alone.
    return QDateTime(date, QTime(12, 0), QTimeZone("UTC"));
}

}  // namespace

// Throughout these tests weekdays run from 1 for Sunday to 7 for Saturday, and times are minutes
// after midnight: 540 is 9:00 and 1020 is 17:00. QLocale and QDate number their days differently,
// with Monday as 1, so values can't be passed across unchanged.
class TestSceneModel : public QObject {
    Q_OBJECT

private slots:
    void keptVolumeIsExact() {
        const QList<SoundScene> scenes = SoundScene::defaults();
        QCOMPARE(scenes[1].keptVolume("com.apple.Music"), std::optional(0.6));
        QCOMPARE(scenes[0].keptVolume("com.apple.Music"), std::nullopt);
        // Identifiers match by exact case, so "com.apple.music" is a different app from
        // "com.apple.Music".
        QCOMPARE(scenes[1].keptVolume("com.apple.music"), std::nullopt);
        SoundScene twice;
        twice.keep = {{"a", 0.3}, {"a", 0.9}};
        // With the same app kept twice, the first entry wins: 0.3, not 0.9 and no mix of the two.
        QCOMPARE(twice.keptVolume("a"), std::optional(0.3));
    }

    void rawValuesRoundTrip() {
        // The loops run over the case lists, so a case added to one of them is checked here
        // without a new line.
        for (SceneSymbol symbol : sceneSymbolCases) {
            QCOMPARE(fromString<SceneSymbol>(toString(symbol)), std::optional(symbol));
        }
        for (SceneTrigger trigger : sceneTriggerCases) {
            QCOMPARE(fromString<SceneTrigger>(toString(trigger)), std::optional(trigger));
        }
        for (OthersRule rule : othersRuleCases) {
            QCOMPARE(fromString<OthersRule>(toString(rule)), std::optional(rule));
        }
        // A spelling that belongs to no case gives nothing back, not a default case. The decoder's
        // refusal of unknown names needs that distinction.
        QCOMPARE(fromString<SceneTrigger>(u"Call"), std::nullopt);
        QCOMPARE(iconName(SceneSymbol::stream), QString("dot.radiowaves.left.and.right"));
        QCOMPARE(color(SceneSymbol::headphones), (SymbolColor{0.0, 0.48, 1.0}));
    }

    void display_data() {
        QTest::addColumn<quint64>("modifiers");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        // 0x1E0000 is the sum of 0x100000 (Super), 0x80000 (Alt), 0x40000 (Ctrl) and 0x20000
        // (Shift). The text order is fixed and doesn't follow the size of the bits, as Ctrl comes
        // before Alt.
        QTest::newRow("all four in fixed order") << quint64(0x1E0000) << "K"
                                                 << "Super+Ctrl+Alt+Shift+K";
        QTest::newRow("no modifiers") << quint64(0) << "K"
                                      << "K";
        QTest::newRow("built-in control option") << quint64(0xC0000) << "1"
                                                 << "Ctrl+Alt+1";
        QTest::newRow("command shift") << quint64(0x120000) << "K"
                                       << "Super+Shift+K";
        // 0x100 is none of the four modifier bits, so it adds nothing to the text and must not
        // spoil the match for Shift.
        QTest::newRow("other bits ignored") << quint64(0x100 | 0x20000) << "A"
                                            << "Shift+A";
        // A space or a carriage return would be invisible in the text, so both are replaced by a
        // name.
        QTest::newRow("space is named") << quint64(0x40000) << " "
                                        << "Ctrl+Space";
        QTest::newRow("return is named") << quint64(0x80000) << "\r"
                                         << "Alt+Return";
    }
    void display() {
        QFETCH(quint64, modifiers);
        QFETCH(QString, key);
        QFETCH(QString, text);
        // The key code is 0 in all rows: the text comes from the stored key string, not from the
        // code. The outer parentheses keep the macro from splitting the braces at their commas.
        QCOMPARE((KeyCombo{0, modifiers, key}.display()), text);
    }

    void summary_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<std::set<int>>("days");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<QString>("text");
        QTest::newRow("weekdays") << "en_US" << std::set<int>{2, 3, 4, 5, 6} << 540 << 1020
                                  << "Weekdays, 9:00 AM–5:00 PM";
        // An end before the start is legal and means the next morning: 1320 is 22:00 and 360 is
        // 6:00. The label still names the starting days.
        QTest::newRow("weekends overnight")
            << "en_US" << std::set<int>{1, 7} << 1320 << 360 << "Weekends, 10:00 PM–6:00 AM";
        QTest::newRow("every day") << "en_US" << std::set<int>{1, 2, 3, 4, 5, 6, 7} << 0 << 30
                                   << "Every day, 12:00 AM–12:30 AM";
        QTest::newRow("listed days")
            << "en_US" << std::set<int>{2, 4, 6} << 540 << 1020 << "Mon, Wed, Fri, 9:00 AM–5:00 PM";
        QTest::newRow("Sunday first")
            << "en_US" << std::set<int>{1, 2} << 540 << 1020 << "Sun, Mon, 9:00 AM–5:00 PM";
        // The set is the same {1, 2} as in the row above. The locale's first day of the week
        // decides the order, so Sunday moves from the front to the back.
        QTest::newRow("Monday first")
            << "en_GB" << std::set<int>{1, 2} << 540 << 1020 << "Mon, Sun, 09:00–17:00";
        // The locale shapes the clock times but not the words: "Weekdays" stays English while 1335
        // becomes 22:15.
        QTest::newRow("German time")
            << "de_DE" << std::set<int>{2, 3, 4, 5, 6} << 540 << 1335 << "Weekdays, 09:00–22:15";
    }
    void summary() {
        QFETCH(QString, locale);
        QFETCH(std::set<int>, days);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(QString, text);
        const SceneSchedule schedule{true, days, start, end};
        const QString line = schedule.summary(QLocale(locale), noonOn(QDate(2026, 3, 2)));
        // ICU may put a narrow no-break space before AM/PM; compare the words.
        QCOMPARE(QString(line).replace(QChar(0x202F), ' '), text);
    }

    void timeSkipsDaylightSavingGap() {
        // 2:30 does not exist in Berlin on 29 March 2026; the next existing time is 3:00.
        const QDateTime now(QDate(2026, 3, 29), QTime(12, 0), QTimeZone("Europe/Berlin"));
        // 150 minutes is 2:30 on the clock, which falls into the gap and moves to 3:00.
        QCOMPARE(SceneSchedule::time(150, QLocale("de_DE"), now), QString("03:00"));
        // The minutes name a clock time and are not added to midnight as elapsed time. 180 minutes
        // after midnight on this day the clock already shows 4:00, but the answer has to be 03:00.
        QCOMPARE(SceneSchedule::time(180, QLocale("de_DE"), now), QString("03:00"));
        QCOMPARE(SceneSchedule::time(120 + 59, QLocale("de_DE"), now), QString("03:00"));
        // 119 is 1:59, the last minute before the gap, and stays where it is.
        QCOMPARE(SceneSchedule::time(119, QLocale("de_DE"), now), QString("01:59"));
    }

    void covers_data() {
        QTest::addColumn<std::set<int>>("days");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("weekday");
        QTest::addColumn<int>("minute");
        QTest::addColumn<bool>("covered");
        const std::set<int> friday{6};
        // An overnight schedule belongs to the day it starts on. Friday from 22:00 until 6:00
        // covers Friday evening and the early hours of Saturday, so a minute before the end has to
        // be looked up under the previous day.
        QTest::newRow("overnight, start day evening") << friday << 1320 << 360 << 6 << 1320 << true;
        QTest::newRow("overnight, start day last minute")
            << friday << 1320 << 360 << 6 << 1439 << true;
        QTest::newRow("overnight, next morning") << friday << 1320 << 360 << 7 << 0 << true;
        QTest::newRow("overnight, next morning before end")
            << friday << 1320 << 360 << 7 << 359 << true;
        QTest::newRow("overnight, end exclusive") << friday << 1320 << 360 << 7 << 360 << false;
        // 5:00 on Friday is part of the night that began on Thursday, and Thursday is not in the
        // set.
        QTest::newRow("overnight, start day morning") << friday << 1320 << 360 << 6 << 300 << false;
        QTest::newRow("overnight, next day evening") << friday << 1320 << 360 << 7 << 1320 << false;
        QTest::newRow("overnight from Sunday into Monday")
            << std::set<int>{1} << 1320 << 360 << 2 << 180 << true;
        // The day before weekday 1 is 7, not 0. Without the wrap, the night from Saturday into
        // Sunday would be lost.
        QTest::newRow("overnight from Saturday into Sunday")
            << std::set<int>{7} << 1320 << 360 << 1 << 180 << true;
        const std::set<int> weekdays{2, 3, 4, 5, 6};
        QTest::newRow("same day, start inclusive") << weekdays << 540 << 1020 << 2 << 540 << true;
        QTest::newRow("same day, end exclusive") << weekdays << 540 << 1020 << 2 << 1020 << false;
        QTest::newRow("same day, before start") << weekdays << 540 << 1020 << 2 << 539 << false;
        QTest::newRow("same day, other weekday") << weekdays << 540 << 1020 << 1 << 600 << false;
        // Equal times mean an empty span, not a full day, so even the starting minute is outside.
        QTest::newRow("start equals end") << weekdays << 540 << 540 << 2 << 540 << false;
        QTest::newRow("no days") << std::set<int>{} << 540 << 1020 << 2 << 600 << false;
    }
    void covers() {
        QFETCH(std::set<int>, days);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(int, weekday);
        QFETCH(int, minute);
        QFETCH(bool, covered);
        QCOMPARE((SceneSchedule{true, days, start, end}.covers(weekday, minute)), covered);
        // The same row with the schedule switched off must cover nothing, whatever its days and
        // times say.
        QVERIFY(!(SceneSchedule{false, days, start, end}.covers(weekday, minute)));
    }

    void workdaysIsOffMondayToFriday() {
        // The preset arrives switched off, so taking it over doesn't start a scene by itself.
        QCOMPARE(SceneSchedule::workdays(), (SceneSchedule{false, {2, 3, 4, 5, 6}, 540, 1020}));
    }
};

QTEST_GUILESS_MAIN(TestSceneModel)
#include "tst_scenemodel.moc"
