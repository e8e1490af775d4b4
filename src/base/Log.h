// One logging category per room, so `QT_LOGGING_RULES="lk.pipewire.debug=true"` picks one out.
// Warnings are on by default; debug lines only when a rule turns them on. No secret (a link key,
// a password) ever goes into a log line.
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lkAudio)
Q_DECLARE_LOGGING_CATEGORY(lkPipeWire)
Q_DECLARE_LOGGING_CATEGORY(lkStore)
Q_DECLARE_LOGGING_CATEGORY(lkScenes)
Q_DECLARE_LOGGING_CATEGORY(lkObs)
Q_DECLARE_LOGGING_CATEGORY(lkDesktop)
Q_DECLARE_LOGGING_CATEGORY(lkDefaults)
Q_DECLARE_LOGGING_CATEGORY(lkKeys)
Q_DECLARE_LOGGING_CATEGORY(lkSecrets)
Q_DECLARE_LOGGING_CATEGORY(lkApp)
Q_DECLARE_LOGGING_CATEGORY(lkUi)
Q_DECLARE_LOGGING_CATEGORY(lkUpdate)
