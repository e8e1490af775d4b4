// A weekly schedule of a scene: the weekdays it starts on and a range of minutes of the
// local day. Weekdays are numbered 1 Sunday … 7 Saturday.
#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <set>

namespace lk {

struct SceneSchedule {
    bool isOn = false;
    std::set<int> days;
    int start = 0;  // minute of the day, inclusive
    int end = 0;    // minute of the day, exclusive; before `start` means the next morning

    // Monday to Friday, 9:00 to 17:00, not yet on.
    static SceneSchedule workdays();

    // Our weekday number of Qt's day of the week (1 Monday … 7 Sunday).
    static int weekdayFromQt(int qtDay);

    // Minute `minute` of the day of `now` (in `now`'s zone); a wall-clock time that does not
    // exist that day is the next one that does; `now` itself when there is none.
    static QDateTime moment(int minute, const QDateTime& now);
    // The locale's short time text of `moment(minute, now)`.
    static QString time(int minute, const QLocale& locale, const QDateTime& now);
    // One line such as "Weekdays, 9:00 AM–5:00 PM"; the week starts at the locale's first day.
    QString summary(const QLocale& locale, const QDateTime& now) const;
    // Whether the schedule is in force at `weekday` (1–7) and `minute` (0–1439).
    bool covers(int weekday, int minute) const;

    bool operator==(const SceneSchedule&) const = default;
};

}  // namespace lk
