// The schedule editor's behaviour: the day buttons in the locale's week order, the start and
// end as hours and minutes of today, and the one message line by the first rule that
// applies. Every edit is handed to `onEdit`; the editor shows what it is given.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QDateTime>
#include <QLocale>
#include <QObject>
#include <QVariantList>
#include <functional>

#include "scenes/SceneSchedule.h"

namespace lk {

class ScheduleEditorModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the scene editor")
    // One entry per weekday in week order: day (1 Sunday … 7 Saturday), label (very short
    // name), accessibleName (full name), selected.
    Q_PROPERTY(QVariantList days READ days NOTIFY scheduleChanged)
    Q_PROPERTY(int startHour READ startHour NOTIFY scheduleChanged)
    Q_PROPERTY(int startMinute READ startMinute NOTIFY scheduleChanged)
    Q_PROPERTY(int endHour READ endHour NOTIFY scheduleChanged)
    Q_PROPERTY(int endMinute READ endMinute NOTIFY scheduleChanged)
    Q_PROPERTY(QString message READ message NOTIFY scheduleChanged)
    // The message is a warning (orange) rather than a note (secondary colour).
    Q_PROPERTY(bool messageIsWarning READ messageIsWarning NOTIFY scheduleChanged)
public:
    using Now = std::function<QDateTime()>;

    ScheduleEditorModel(QLocale locale, Now now, QObject* parent = nullptr);

    const SceneSchedule& schedule() const { return schedule_; }
    void setSchedule(const SceneSchedule& schedule);
    std::function<void(const SceneSchedule&)> onEdit;

    // The weekday numbers starting at the locale's first day of the week.
    QList<int> weekdays() const;
    QVariantList days() const;
    int startHour() const { return shown(schedule_.start).hour(); }
    int startMinute() const { return shown(schedule_.start).minute(); }
    int endHour() const { return shown(schedule_.end).hour(); }
    int endMinute() const { return shown(schedule_.end).minute(); }
    QString message() const;
    bool messageIsWarning() const;

    Q_INVOKABLE void toggleDay(int day);
    Q_INVOKABLE void setStart(int hour, int minute);
    Q_INVOKABLE void setEnd(int hour, int minute);

signals:
    void scheduleChanged();

private:
    // The time a minute of the day shows as today.
    QTime shown(int minute) const;
    void edit(const SceneSchedule& changed);

    QLocale locale_;
    Now now_;
    SceneSchedule schedule_;
};

}  // namespace lk
