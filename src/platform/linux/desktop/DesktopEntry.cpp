/*
 * Turns the text of a desktop entry into a DesktopEntry and its Exec line into arguments, and
 * escapes text for writing such lines. Reading goes from read through parse, which undoes the
 * value escapes, to execArguments, which undoes the quoting in the stored exec; execProgram picks
 * the program out of that result. Exec therefore carries two layers of escaping, and a writer
 * applies them in the opposite order: quoteExecArgument on each argument, then escapeValue on the
 * joined line.
 */
#include "platform/linux/desktop/DesktopEntry.h"

#include <QFile>
#include <QFileInfo>
#include <array>

namespace lk {

namespace {

// Larger files are no desktop entries; reading them whole would only cost time.
constexpr qint64 kMaxEntrySize = 1024 * 1024;

// Both characters of an escape are consumed together, so an escaped backslash followed by "s"
// stays a backslash and an "s" and does not become a space. An unknown escape keeps its backslash,
// because in Exec it may belong to the quoting that execArguments undoes later. A lone backslash
// at the end is kept too.
QString unescapeValue(const QString& raw) {
    QString out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw[i];
        if (c != u'\\' || i + 1 >= raw.size()) {
            out.append(c);
            continue;
        }
        const QChar next = raw[++i];
        switch (next.unicode()) {
            case 's':
                out.append(u' ');
                break;
            case 'n':
                out.append(u'\n');
                break;
            case 't':
                out.append(u'\t');
                break;
            case 'r':
                out.append(u'\r');
                break;
            case '\\':
                out.append(u'\\');
                break;
            default:
                out.append(u'\\');
                out.append(next);
        }
    }
    return out;
}

// The locale keys to try, best first: lang_COUNTRY@MODIFIER, lang_COUNTRY, lang@MODIFIER, lang.
QStringList localeCandidates(const QString& locale) {
    // The parts are cut from the right: "de_AT.UTF-8@euro" loses "euro", then "UTF-8", then "AT",
    // which leaves "de". The result is de_AT@euro, de_AT, de@euro, de.
    QString rest = locale;
    QString modifier;
    if (const qsizetype at = rest.indexOf(u'@'); at >= 0) {
        modifier = rest.mid(at + 1);
        rest.truncate(at);
    }
    if (const qsizetype dot = rest.indexOf(u'.'); dot >= 0) {
        rest.truncate(dot);  // the encoding plays no part
    }
    QString country;
    if (const qsizetype us = rest.indexOf(u'_'); us >= 0) {
        country = rest.mid(us + 1);
        rest.truncate(us);
    }
    const QString& lang = rest;
    QStringList out;
    // "C.UTF-8" has already been cut to "C" here. With no candidates, parse falls back to the
    // plain Name.
    if (lang.isEmpty() || lang == u"C" || lang == u"POSIX") {
        return out;
    }
    if (!country.isEmpty() && !modifier.isEmpty()) {
        out << lang + u'_' + country + u'@' + modifier;
    }
    if (!country.isEmpty()) {
        out << lang + u'_' + country;
    }
    if (!modifier.isEmpty()) {
        out << lang + u'@' + modifier;
    }
    out << lang;
    return out;
}

}  // namespace

std::optional<DesktopEntry> DesktopEntry::read(const QString& path, const QString& locale) {
    // A pipe or device under an entry's name would block the reader.
    if (!QFileInfo(path).isFile()) {
        return std::nullopt;
    }
    QFile file(path);
    // The read below is bounded as well, so a file that grows after this check still cannot be
    // read past the limit.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxEntrySize) {
        return std::nullopt;
    }
    return parse(file.read(kMaxEntrySize), locale);
}

std::optional<DesktopEntry> DesktopEntry::parse(const QByteArray& text, const QString& locale) {
    QByteArrayList candidates;
    for (const QString& c : localeCandidates(locale)) {
        candidates << c.toUtf8();
    }
    DesktopEntry entry;
    bool inGroup = false;
    bool valid = false;                      // the first group is [Desktop Entry]
    // Starting one past the last candidate means "none found yet". A translation is taken only
    // when its rank is lower than this, so the order of the Name lines in the file does not
    // matter, and of two lines for the same locale the first stays.
    qsizetype bestName = candidates.size();  // index of the best localized Name found so far
    QString plainName;

    qsizetype pos = 0;
    while (pos < text.size()) {
        qsizetype end = text.indexOf('\n', pos);
        if (end < 0) {
            end = text.size();
        }
        const QByteArrayView rawLine(text.constData() + pos, end - pos);
        pos = end + 1;
        const QByteArrayView line = rawLine.trimmed();
        if (line.isEmpty() || line.front() == '#') {
            continue;
        }
        if (line.front() == '[') {
            // Only the first group matters, and it must be [Desktop Entry].
            if (valid) {
                break;
            }
            valid = inGroup = line == "[Desktop Entry]";
            if (!valid) {
                break;
            }
            continue;
        }
        if (!inGroup) {
            continue;
        }
        // Only the first "=" splits the line, so "Exec=env A=1 foo" keeps "env A=1 foo" whole.
        // Lines with no "=" or nothing before it are skipped.
        const qsizetype eq = line.indexOf('=');
        if (eq <= 0) {
            continue;
        }
        const QByteArrayView key = line.first(eq).trimmed();
        // Most lines are translations we skip, so values are decoded only when kept.
        const QByteArrayView raw = line.sliced(eq + 1).trimmed();
        auto value = [raw] { return unescapeValue(QString::fromUtf8(raw)); };

        if (key.startsWith("Name[") && key.endsWith("]")) {
            // The 6 is "Name[" plus "]": "Name[de]" has 8 characters, so 2 are taken from position
            // 5.
            const QByteArrayView lang = key.sliced(5, key.size() - 6);
            for (qsizetype rank = 0; rank < bestName; ++rank) {
                if (lang == candidates[rank]) {
                    bestName = rank;
                    entry.name = value();
                    break;
                }
            }
        } else if (key == "Name") {
            plainName = value();
        } else if (key == "Type") {
            entry.type = value();
        } else if (key == "Icon") {
            entry.icon = value();
        } else if (key == "Exec") {
            entry.exec = value();
        } else if (key == "TryExec") {
            entry.tryExec = value();
        } else if (key == "Categories") {
            entry.categories = value().split(u';', Qt::SkipEmptyParts);
        } else if (key == "X-Flatpak") {
            entry.flatpakId = value();
        } else if (key == "Hidden") {
            // Only the exact lower-case word counts; any other value leaves the flag false.
            // Autostart below is reversed: it is disabled only by an explicit "false".
            entry.hidden = raw == "true";
        } else if (key == "NoDisplay") {
            entry.noDisplay = raw == "true";
        } else if (key == "X-GNOME-Autostart-enabled") {
            entry.autostartDisabled = raw == "false";
        }
    }
    // Only the group header is checked. A returned entry may still have an empty name, type or
    // exec.
    if (!valid) {
        return std::nullopt;
    }
    if (bestName == candidates.size()) {
        entry.name = plainName;
    }
    return entry;
}

QStringList DesktopEntry::execArguments() const {
    QStringList args;
    QString current;
    bool inQuotes = false;
    // Tells an empty quoted argument from no argument: `foo "" %U` gives "foo" and an empty
    // string, while the dropped %U adds nothing. Repeated blanks add nothing either.
    bool hasArg = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (inQuotes) {
            if (c == u'\\' && i + 1 < exec.size()) {
                current.append(exec[++i]);
            } else if (c == u'"') {
                inQuotes = false;
            } else {
                current.append(c);
            }
            continue;
        }
        // A quote does not end the argument around it, so `a"b c"d` is the single argument "ab
        // cd". If the closing quote is missing, the rest of the line becomes part of the last
        // argument.
        if (c == u'"') {
            inQuotes = true;
            hasArg = true;
        } else if (c == u' ' || c == u'\t') {
            if (hasArg) {
                args << current;
                current.clear();
                hasArg = false;
            }
        } else if (c == u'%' && i + 1 < exec.size()) {
            // %% is a literal percent; every other field code expands to files or names we
            // never pass, so it is dropped.
            if (exec[i + 1] == u'%') {
                current.append(u'%');
                hasArg = true;
            }
            ++i;
        } else {
            current.append(c);
            hasArg = true;
        }
    }
    if (hasArg) {
        args << current;
    }
    return args;
}

std::optional<QString> DesktopEntry::execProgram() const {
    const QStringList args = execArguments();
    qsizetype i = 0;
    // Steps over an env wrapper, its options and its assignments: "env A=1 /usr/bin/foo %U" gives
    // "/usr/bin/foo". Without env the first argument is taken even if it contains "=". The program
    // is returned as written, so it may be a bare name without a folder.
    if (i < args.size() && (args[i] == u"env" || args[i].endsWith(u"/env"))) {
        ++i;
        while (i < args.size() && (args[i].startsWith(u'-') || args[i].contains(u'='))) {
            ++i;
        }
    }
    if (i >= args.size() || args[i].isEmpty()) {
        return std::nullopt;
    }
    return args[i];
}

QString DesktopEntry::environmentLocale() {
    // The first variable that is not empty wins; one that is set but empty is passed over.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty()) {
            return value;
        }
    }
    return QStringLiteral("C");
}

// A line break has to be escaped because parse ends a value at the newline. Spaces are written as
// they are.
QString DesktopEntry::escapeValue(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
            case '\\':
                out += QStringLiteral("\\\\");
                break;
            case '\n':
                out += QStringLiteral("\\n");
                break;
            case '\t':
                out += QStringLiteral("\\t");
                break;
            case '\r':
                out += QStringLiteral("\\r");
                break;
            default:
                out += c;
        }
    }
    return out;
}

QString DesktopEntry::quoteExecArgument(const QString& argument) {
    // Reserved characters force quoting; inside quotes ", `, $ and \ take a backslash.
    static constexpr QStringView kReserved = u" \t\n\"'\\><~|&;$*?#()`";
    // An empty argument needs the quotes, or it would vanish when the line is split again.
    bool needsQuotes = argument.isEmpty();
    for (const QChar c : argument) {
        if (kReserved.contains(c)) {
            needsQuotes = true;
        }
    }
    QString out;
    for (const QChar c : argument) {
        if (c == u'%') {
            out += QStringLiteral("%%");
        } else if (needsQuotes && (c == u'"' || c == u'`' || c == u'$' || c == u'\\')) {
            // This backslash belongs to the quoting layer only. For a$b the result is "a\$b" with
            // its quotes, and escapeValue then doubles the backslash for the file.
            out += u'\\';
            out += c;
        } else {
            out += c;
        }
    }
    return needsQuotes ? u'"' + out + u'"' : out;
}

}  // namespace lk
