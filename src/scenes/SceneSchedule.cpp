/*
 * Turns a weekly scene schedule into display text and answers whether it is in force, working
 * throughout in minutes of the local day and weekdays counted from Sunday.
 */
#include "scenes/SceneSchedule.h"

#include <QStringList>
#include <QTimeZone>

namespace lk {

namespace {

Qt::DayOfWeek qtFromWeekday(int weekday) {
    // The inverse of weekdayFromQt: Sunday 1 gives 6 % 7 + 1 = 7, Monday 2 gives 7 % 7 + 1 = 1.
    return static_cast<Qt::DayOfWeek>((weekday + 5) % 7 + 1);
}

}  // namespace

SceneSchedule SceneSchedule::workdays() {
    return {false, {2, 3, 4, 5, 6}, 540, 1020};
}

int SceneSchedule::weekdayFromQt(int qtDay) {
    return qtDay % 7 + 1;
}

QDateTime SceneSchedule::moment(int minute, const QDateTime& now) {
    if (minute >= 0 && minute < 24 * 60) {
        const QTimeZone zone = now.timeZone();
        const QDate today = now.date();
        // A wall-clock time in a daylight-saving gap does not exist: take the next one that does.
        for (int m = minute; m < 24 * 60; ++m) {
            const QTime wanted(m / 60, m % 60);
            const QDateTime candidate(today, wanted, zone);
            // Qt may answer a time inside a gap with a shifted one, so the time is compared too:
            // 2:30 in a gap from 2:00 to 3:00 ends at 3:00.
            if (candidate.isValid() && candidate.date() == today && candidate.time() == wanted) {
                return candidate;
            }
        }
    }
    return now;
}

QString SceneSchedule::time(int minute, const QLocale& locale, const QDateTime& now) {
    return locale.toString(moment(minute, now).time(), QLocale::ShortFormat);
}

QString SceneSchedule::summary(const QLocale& locale, const QDateTime& now) const {
    QString dayPart;
    if (days == std::set<int>{1, 2, 3, 4, 5, 6, 7}) {
        dayPart = QStringLiteral("Every day");
    } else if (days == std::set<int>{2, 3, 4, 5, 6}) {
        dayPart = QStringLiteral("Weekdays");
    } else if (days == std::set<int>{1, 7}) {
        dayPart = QStringLiteral("Weekends");
    } else {
        const int firstWeekday = weekdayFromQt(locale.firstDayOfWeek());
        QStringList names;
        for (int i = 0; i < 7; ++i) {
            // With a week starting on Monday (2), the last step i = 6 gives 7 % 7 + 1 = 1, Sunday.
            const int weekday = (firstWeekday - 1 + i) % 7 + 1;
            if (days.contains(weekday)) {
                names << locale.dayName(qtFromWeekday(weekday), QLocale::ShortFormat);
            }
        }
        dayPart = names.join(QStringLiteral(", "));
    }
    return dayPart + QStringLiteral(", ") + time(start, locale, now) + QChar(0x2013) +
           time(end, locale, now);
}

bool SceneSchedule::covers(int weekday, int minute) const {
    if (!isOn || days.empty() || start == end) {
        return false;
    }
    if (start < end) {
        return days.contains(weekday) && start <= minute && minute < end;
    }
    // The range crosses midnight, and its morning part belongs to the day before. With Friday (6)
    // chosen and 1320 to 420, Saturday at minute 60 is covered because 6 is in the set and 60 <
    // 420.
    const int previous = weekday == 1 ? 7 : weekday - 1;
    return (days.contains(weekday) && minute >= start) || (days.contains(previous) && minute < end);
}

}  // namespace lk
