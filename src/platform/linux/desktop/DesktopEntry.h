// One parsed desktop entry file (the [Desktop Entry] group of the freedesktop format): the
// keys the catalog, the workspace and the login item read, with the localized name resolved.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace lk {

struct DesktopEntry {
    QString type;
    QString name;  // localized for the locale asked for; the plain Name when none matches
    QString icon;
    QString exec;
    QString tryExec;
    QString flatpakId;  // X-Flatpak, set on entries flatpak exports
    QStringList categories;
    bool hidden = false;
    bool noDisplay = false;
    bool autostartDisabled = false;  // X-GNOME-Autostart-enabled=false
    bool operator==(const DesktopEntry&) const = default;

    // An application the menus show.
    bool isShownApplication() const { return type == u"Application" && !hidden && !noDisplay; }
    // The Exec line split into arguments, quoting undone and field codes dropped.
    QStringList execArguments() const;
    // The program Exec starts, past `env VAR=…` and flatpak's wrapper; absent when Exec is empty.
    std::optional<QString> execProgram() const;

    // `locale` as in LC_MESSAGES ("de_DE.UTF-8", "sr_RS@latin"); absent for an unreadable file or
    // one without a [Desktop Entry] group.
    static std::optional<DesktopEntry> read(const QString& path, const QString& locale);
    static std::optional<DesktopEntry> parse(const QByteArray& text, const QString& locale);
    // The messages locale of the environment (LC_ALL, LC_MESSAGES, LANG).
    static QString environmentLocale();
    // `text` as a value of a string key: backslashes, newlines and tabs escaped.
    static QString escapeValue(const QString& text);
    // `argument` as one Exec argument, quoted when it must be (before escapeValue).
    static QString quoteExecArgument(const QString& argument);
};

}  // namespace lk
