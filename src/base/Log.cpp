/*
 * Gives the declared logging categories their single definitions, with a threshold that keeps
 * debug and info messages quiet until a logging rule enables them, so code that logs needs only
 * the declarations.
 */
#include "base/Log.h"

Q_LOGGING_CATEGORY(lkAudio, "lk.audio", QtWarningMsg)
Q_LOGGING_CATEGORY(lkPipeWire, "lk.pipewire", QtWarningMsg)
Q_LOGGING_CATEGORY(lkStore, "lk.store", QtWarningMsg)
Q_LOGGING_CATEGORY(lkScenes, "lk.scenes", QtWarningMsg)
Q_LOGGING_CATEGORY(lkObs, "lk.obs", QtWarningMsg)
Q_LOGGING_CATEGORY(lkDesktop, "lk.desktop", QtWarningMsg)
Q_LOGGING_CATEGORY(lkDefaults, "lk.defaults", QtWarningMsg)
Q_LOGGING_CATEGORY(lkKeys, "lk.keys", QtWarningMsg)
Q_LOGGING_CATEGORY(lkSecrets, "lk.secrets", QtWarningMsg)
Q_LOGGING_CATEGORY(lkApp, "lk.app", QtWarningMsg)
Q_LOGGING_CATEGORY(lkUi, "lk.ui", QtWarningMsg)
Q_LOGGING_CATEGORY(lkUpdate, "lk.update", QtWarningMsg)
