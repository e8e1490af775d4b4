/*
 * Turns a symbol name into a picture in two separate steps. A view first gets an image URL holding
 * the name and colour; when that URL is loaded, the image provider asks for the icon by name, and
 * the lookup tries the theme's names in table order before the built-in drawing. The colour plays
 * no part in choosing the icon.
 */
#include "Symbols.h"

#include <QFile>
#include <QHash>

namespace lk {

namespace {

// Symbolic names first: they are single-colour and take our tint.
const QHash<QString, QStringList>& table() {
    // Built on the first call and shared by all later ones. Two symbols may list the same theme
    // names, as gearshape and gearshape.fill do; they then look alike under a theme that has one
    // of them and differ only in the drawing they fall back to.
    static const QHash<QString, QStringList> names{
        {QStringLiteral("speaker.slash.fill"),
         {QStringLiteral("audio-volume-muted-symbolic"), QStringLiteral("audio-volume-muted")}},
        {QStringLiteral("speaker.wave.2.fill"),
         {QStringLiteral("audio-volume-high-symbolic"), QStringLiteral("audio-volume-high")}},
        {QStringLiteral("waveform"),
         {QStringLiteral("audio-x-generic-symbolic"), QStringLiteral("audio-x-generic")}},
        {QStringLiteral("magnifyingglass"),
         {QStringLiteral("edit-find-symbolic"), QStringLiteral("system-search-symbolic")}},
        {QStringLiteral("xmark.circle.fill"),
         {QStringLiteral("edit-clear-symbolic"), QStringLiteral("window-close-symbolic")}},
        {QStringLiteral("gearshape"),
         {QStringLiteral("emblem-system-symbolic"), QStringLiteral("preferences-system-symbolic")}},
        {QStringLiteral("gearshape.fill"),
         {QStringLiteral("emblem-system-symbolic"), QStringLiteral("preferences-system-symbolic")}},
        {QStringLiteral("phone.fill"),
         {QStringLiteral("call-start-symbolic"), QStringLiteral("phone-symbolic")}},
        {QStringLiteral("moon.fill"),
         {QStringLiteral("weather-clear-night-symbolic"), QStringLiteral("night-light-symbolic")}},
        {QStringLiteral("dot.radiowaves.left.and.right"),
         {QStringLiteral("network-wireless-signal-excellent-symbolic"),
          QStringLiteral("media-record-symbolic")}},
        {QStringLiteral("star.fill"),
         {QStringLiteral("starred-symbolic"), QStringLiteral("emblem-favorite-symbolic")}},
        {QStringLiteral("headphones"),
         {QStringLiteral("audio-headphones-symbolic"), QStringLiteral("audio-headphones")}},
        {QStringLiteral("book.fill"),
         {QStringLiteral("accessories-dictionary-symbolic"),
          QStringLiteral("x-office-document-symbolic")}},
        {QStringLiteral("gamecontroller.fill"),
         {QStringLiteral("input-gaming-symbolic"), QStringLiteral("applications-games-symbolic")}},
        {QStringLiteral("bell.badge.fill"),
         {QStringLiteral("preferences-system-notifications-symbolic"),
          QStringLiteral("notification-symbolic")}},
        {QStringLiteral("text.bubble.fill"),
         {QStringLiteral("preferences-desktop-accessibility-symbolic"),
          QStringLiteral("user-available-symbolic")}},
        // The Welcome and Settings windows.
        {QStringLiteral("power"),
         {QStringLiteral("system-shutdown-symbolic"), QStringLiteral("system-shutdown")}},
        {QStringLiteral("checkmark.circle.fill"),
         {QStringLiteral("emblem-ok-symbolic"), QStringLiteral("object-select-symbolic")}},
        {QStringLiteral("wifi"),
         {QStringLiteral("network-wireless-symbolic"),
          QStringLiteral("network-wireless-signal-excellent-symbolic")}},
        {QStringLiteral("battery.75percent"),
         {QStringLiteral("battery-level-80-symbolic"), QStringLiteral("battery-good-symbolic")}},
        {QStringLiteral("slider.horizontal.3"),
         {QStringLiteral("configure-symbolic"), QStringLiteral("preferences-other-symbolic")}},
        {QStringLiteral("info.circle"),
         {QStringLiteral("help-about-symbolic"), QStringLiteral("dialog-information-symbolic")}},
        {QStringLiteral("app.dashed"),
         {QStringLiteral("application-x-executable"),
          QStringLiteral("application-x-executable-symbolic")}},
    };
    return names;
}

}  // namespace

QUrl Symbols::url(const QString& name, const QColor& color) {
    return QUrl(QStringLiteral("image://%1/%2/%3")
                    .arg(QLatin1String(providerID), name, color.name(QColor::HexArgb).mid(1)));
}

// A lookup with value() leaves the table untouched and gives an empty list for a name it lacks.
QStringList Symbols::themeNames(const QString& name) {
    return table().value(name);
}

// Only builds the path, so the file need not exist; the caller checks that.
QString Symbols::fallbackPath(const QString& name) {
    return QStringLiteral(":/symbols/") + name + QStringLiteral(".svg");
}

// For gearshape this tries emblem-system-symbolic, then preferences-system-symbolic, then
// ":/symbols/gearshape.svg". A name outside the table skips the loop and can still be found as a
// drawing, so a new symbol needs a table entry only to follow the theme.
QIcon Symbols::icon(const QString& name) {
    for (const QString& themed : themeNames(name)) {
        if (QIcon::hasThemeIcon(themed)) {
            return QIcon::fromTheme(themed);
        }
    }
    const QString path = fallbackPath(name);
    // The check makes a missing drawing a null icon, from which the provider draws a transparent
    // picture.
    return QFile::exists(path) ? QIcon(path) : QIcon();
}

}  // namespace lk
