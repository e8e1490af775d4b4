// One row's behaviour: the slider's volume (1.0 until the row is shown, then the source's),
// following the store only when it moves by more than 0.001, every move of the user's handed
// to the store at once with the mute in force, the last value once more when a drag ends, and
// the mute button flipping only the mute.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>

#include "store/AudioStore.h"

namespace lk {

class SourceRowState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(lk::AudioStore* store MEMBER store_ NOTIFY storeChanged)
    Q_PROPERTY(QString sourceId MEMBER sourceId_ NOTIFY sourceIdChanged)
    // The volume the store publishes for the source; the slider follows it, nothing is applied.
    Q_PROPERTY(
        double sourceVolume READ sourceVolume WRITE setSourceVolume NOTIFY sourceVolumeChanged)
    // The slider's value; a write is the user's move, applied to the store.
    Q_PROPERTY(double volume READ volume WRITE setVolume NOTIFY volumeChanged)
    Q_PROPERTY(QString percentText READ percentText NOTIFY volumeChanged)
public:
    // Follows the store by more than this, so rounding in the store never moves a held slider.
    static constexpr double followThreshold = 0.001;

    using QObject::QObject;

    double sourceVolume() const { return sourceVolume_; }
    void setSourceVolume(double volume);
    double volume() const { return volume_; }
    void setVolume(double volume);
    QString percentText() const { return percent(volume_); }

    // The slider reports that a drag ended.
    Q_INVOKABLE void endDrag();
    Q_INVOKABLE void toggleMute();

    // volume × 100, rounded half away from zero, with a percent sign: 0.125 → "13%".
    static QString percent(double volume);

signals:
    void storeChanged();
    void sourceIdChanged();
    void sourceVolumeChanged();
    void volumeChanged();

private:
    void applyVolume();

    QPointer<AudioStore> store_;
    QString sourceId_;
    double sourceVolume_ = 1.0;
    bool shown_ = false;
    double volume_ = 1.0;
};

}  // namespace lk
