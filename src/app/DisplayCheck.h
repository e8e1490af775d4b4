// Before any window exists: can the program reach a display at all? Qt aborts with a long
// message when it cannot; the program says so in one line and points to the console demo.
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <optional>

namespace lk {

struct DisplayCheck {
    // The one line to print when there is no display for the platform the program would use;
    // none when there is one (or a platform that needs none, such as offscreen).
    static std::optional<QString> problem(const QProcessEnvironment& environment,
                                          const QStringList& arguments);
};

}  // namespace lk
