#include "SourceRowState.h"

#include <cmath>

namespace lk {

// Following the store only moves the slider: writing the published value back would turn a
// scene's level into an override of the user's, on just the rows that happen to be shown.
void SourceRowState::setSourceVolume(double volume) {
    const bool first = !shown_;
    shown_ = true;
    if (sourceVolume_ != volume) {
        sourceVolume_ = volume;
        emit sourceVolumeChanged();
    }
    if ((first || std::abs(volume - volume_) > followThreshold) && volume_ != volume) {
        volume_ = volume;
        emit volumeChanged();
    }
}

void SourceRowState::setVolume(double volume) {
    if (volume_ == volume) {
        return;
    }
    volume_ = volume;
    emit volumeChanged();
    applyVolume();
}

void SourceRowState::endDrag() {
    applyVolume();
}

void SourceRowState::applyVolume() {
    if (!store_ || sourceId_.isEmpty()) {
        return;
    }
    store_->apply(Setting{store_->effective(sourceId_).muted, volume_}, sourceId_);
}

void SourceRowState::toggleMute() {
    if (!store_ || sourceId_.isEmpty()) {
        return;
    }
    const Setting e = store_->effective(sourceId_);
    store_->apply(Setting{!e.muted, e.volume}, sourceId_);
}

QString SourceRowState::percent(double volume) {
    return tr("%1%").arg(std::lround(volume * 100.0));
}

}  // namespace lk
