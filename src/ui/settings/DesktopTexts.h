// The texts of the Welcome and Settings windows that say where the program lives and who
// guards the sound of other apps, in this desktop's terms: the tray, PipeWire, a Flatpak's
// permission. Every such text is here, so they stay together and in one tone.
#pragma once

#include <QString>

namespace lk::texts {

inline const QString welcomeLead = QStringLiteral(
    "Mute the app, not the computer. Every app gets its own mute and volume, one click from the "
    "tray.");
inline const QString accessRefused = QStringLiteral(
    "Turn on PipeWire access for Larkspindle\u2019s Flatpak, for example in Flatseal.");
inline const QString accessExplained = QStringLiteral(
    "PipeWire decides whether one app can change another app\u2019s sound. Audio stays on this "
    "computer and is never recorded.");
inline const QString whereItLives =
    QStringLiteral("Larkspindle lives in the system tray, near the clock.");
inline const QString aboutSentence = QStringLiteral(
    "Mute or turn down any app on your computer, one at a time, right from the tray.");

}  // namespace lk::texts
