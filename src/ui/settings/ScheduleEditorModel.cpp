/*
 * Holds one schedule and changes it a step at a time. The toggles and time setters build a changed
 * copy and pass it to edit, which shows it and then calls onEdit; setSchedule is the way in for
 * the owner and does not report back.
 */
#include "ui/settings/ScheduleEditorModel.h"

#include <QVariantMap>

namespace lk {

ScheduleEditorModel::ScheduleEditorModel(QLocale locale, Now now, QObject* parent)
    : QObject(parent), locale_(std::move(locale)), now_(std::move(now)) {}

void ScheduleEditorModel::setSchedule(const SceneSchedule& schedule) {
    if (schedule != schedule_) {
        schedule_ = schedule;
        emit scheduleChanged();
    }
}

QList<int> ScheduleEditorModel::weekdays() const {
    const int first = SceneSchedule::weekdayFromQt(locale_.firstDayOfWeek());
    QList<int> order;
    for (int i = 0; i < 7; ++i) {
        // Wraps within 1 to 7: with Monday first, `first` is 2 and the order is 2, 3, 4, 5, 6, 7,
        // 1.
        order << (first + i - 1) % 7 + 1;
    }
    return order;
}

QVariantList ScheduleEditorModel::days() const {
    QVariantList buttons;
    for (const int day : weekdays()) {
        // Our 1 Sunday … 7 Saturday as Qt's 1 Monday … 7 Sunday.
        const int qtDay = (day + 5) % 7 + 1;
        buttons.append(QVariantMap{{"day", day},
                                   {"label", locale_.dayName(qtDay, QLocale::NarrowFormat)},
                                   {"accessibleName", locale_.dayName(qtDay, QLocale::LongFormat)},
                                   {"selected", schedule_.days.contains(day)}});
    }
    return buttons;
}

QString ScheduleEditorModel::message() const {
    if (schedule_.days.empty()) {
        return QStringLiteral("Choose at least one day.");
    }
    // Equality is tested before the overnight case and is a warning; 22:00 to 07:00 is 1320 to 420
    // and gets the note below.
    if (schedule_.start == schedule_.end) {
        return QStringLiteral("Choose an end time different from the start.");
    }
    if (schedule_.end < schedule_.start) {
        return QStringLiteral("Ends the next morning.");
    }
    return {};
}

// Must name the same conditions as the first two messages, or a text gets the wrong colour.
bool ScheduleEditorModel::messageIsWarning() const {
    return schedule_.days.empty() || schedule_.start == schedule_.end;
}

QTime ScheduleEditorModel::shown(int minute) const {
    const QDateTime now = now_ ? now_() : QDateTime::currentDateTime();
    return SceneSchedule::moment(minute, now).time();
}

void ScheduleEditorModel::toggleDay(int day) {
    SceneSchedule changed = schedule_;
    // erase gives 0 for a day not in the set, which is then added if it is 1 to 7. A day 9 changes
    // nothing and edit drops it.
    if (!changed.days.erase(day) && day >= 1 && day <= 7) {
        changed.days.insert(day);
    }
    edit(changed);
}

void ScheduleEditorModel::setStart(int hour, int minute) {
    SceneSchedule changed = schedule_;
    // Minutes since midnight, with each part clamped: 7:30 is 450, and 25:70 becomes 23:59, or
    // 1439.
    changed.start = qBound(0, hour, 23) * 60 + qBound(0, minute, 59);
    edit(changed);
}

void ScheduleEditorModel::setEnd(int hour, int minute) {
    SceneSchedule changed = schedule_;
    changed.end = qBound(0, hour, 23) * 60 + qBound(0, minute, 59);
    edit(changed);
}

void ScheduleEditorModel::edit(const SceneSchedule& changed) {
    if (changed == schedule_) {
        return;
    }
    // Set before onEdit, so when the owner hands the same schedule back, setSchedule finds it
    // equal and stays silent.
    setSchedule(changed);
    if (onEdit) {
        onEdit(changed);
    }
}

}  // namespace lk
