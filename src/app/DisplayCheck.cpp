/*
 * Picks the Qt platform the program would use from its arguments and environment, then checks the
 * display variable that platform needs; an empty variable counts as unset.
 */
#include "app/DisplayCheck.h"

namespace lk {

std::optional<QString> DisplayCheck::problem(const QProcessEnvironment& environment,
                                             const QStringList& arguments) {
    QString platform = environment.value(QStringLiteral("QT_QPA_PLATFORM"));
    const qsizetype flag = arguments.indexOf(QStringLiteral("-platform"));
    // Overrides QT_QPA_PLATFORM; a trailing -platform without a value is ignored.
    if (flag >= 0 && flag + 1 < arguments.size()) {
        platform = arguments.at(flag + 1);
    }
    // Keeps the first name without its options: "wayland-egl;xcb" becomes "wayland-egl", which
    // needs WAYLAND_DISPLAY.
    platform = platform.section(u':', 0, 0).section(u';', 0, 0);
    const bool x11 = !environment.value(QStringLiteral("DISPLAY")).isEmpty();
    const bool wayland = !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty();
    // With no platform named, either display is enough.
    const bool missing = platform.isEmpty()                ? !x11 && !wayland
                         : platform == u"xcb"              ? !x11
                         : platform.startsWith(u"wayland") ? !wayland
                                                           : false;
    if (!missing) {
        return std::nullopt;
    }
    return QStringLiteral(
        "larkspindle: no display to show its window on (DISPLAY and WAYLAND_DISPLAY are not "
        "set); run it from a desktop session, or try the console demo with `make demo`.");
}

}  // namespace lk
