// The mute and volume in force for, or chosen for, one source.
#pragma once

namespace lk {

struct Setting {
    bool muted = false;
    double volume = 1.0;  // 0 to 1
    bool operator==(const Setting&) const = default;

    // What the tap plays the source at: silence when muted, else the volume.
    float gain() const { return muted ? 0.0f : float(volume); }
};

}  // namespace lk
