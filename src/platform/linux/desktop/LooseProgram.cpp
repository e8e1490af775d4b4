/*
 * Decides whether a process counts as a program of its own and, if so, under which id, name and
 * path. `of` walks an ordered rule table over the facts it is handed; a system row ends the search
 * with nothing, while the last row lets the process through. It then picks the one file that
 * stands for the program and passes it to `at`, which checks that file on disk and derives the id
 * from its name. Nothing is remembered between calls, so the same facts can give another answer
 * once the file is gone.
 */
#include "platform/linux/desktop/LooseProgram.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <array>

#include "platform/linux/desktop/CanonicalAppIds.h"
#include "platform/linux/desktop/WrapperScript.h"

namespace lk {

namespace {

// Sound servers and the session's own plumbing: their streams are the system's.
constexpr std::array<QStringView, 22> kSystemNames = {
    u"pipewire",
    u"pipewire-pulse",
    u"wireplumber",
    u"pipewire-media-session",
    u"pulseaudio",
    u"jackd",
    u"jackdbus",
    u"systemd",
    u"Xorg",
    u"Xwayland",
    u"gdm",
    u"gdm-session-worker",
    u"sddm",
    u"sddm-greeter",
    u"lightdm",
    u"lightdm-gtk-greeter",
    u"at-spi-bus-launcher",
    u"at-spi2-registryd",
    u"dbus-daemon",
    u"gnome-session-binary",
    u"xdg-desktop-portal",
    u"bluetoothd",
};

// Folders of helpers and daemons that the system starts, never the user.
constexpr std::array<QStringView, 4> kSystemFolders = {
    u"/usr/libexec/",
    u"/usr/lib/systemd/",
    u"/lib/systemd/",
    u"/usr/local/libexec/",
};

// The table: the first row that holds decides.
enum class Kind { system, application };
struct Rule {
    const char* what;
    std::function<bool(const LooseProgram::Facts&, const LooseProgram::SystemSoundTest&)> holds;
    Kind kind;
};

// The last row holds for everything, so a row added after it is never reached and the walk in `of`
// always finds a decision.
const std::array<Rule, 5>& rules() {
    static const std::array<Rule, 5> table{{
        {"a sound server or the session's plumbing",
         [](const LooseProgram::Facts& f, const LooseProgram::SystemSoundTest&) {
             // The file name is compared as well because the kernel cuts short names to 15
             // characters: "gnome-session-binary" can match only through its path.
             const QString file = f.executable.section(u'/', -1);
             return std::any_of(kSystemNames.begin(), kSystemNames.end(),
                                [&](QStringView n) { return n == f.name || n == file; });
         },
         Kind::system},
        {"a helper the system starts from its own folders",
         [](const LooseProgram::Facts& f, const LooseProgram::SystemSoundTest&) {
             return std::any_of(
                 kSystemFolders.begin(), kSystemFolders.end(),
                 [&](QStringView folder) { return f.executable.startsWith(folder); });
         },
         Kind::system},
        {"a system service",
         [](const LooseProgram::Facts& f, const LooseProgram::SystemSoundTest&) {
             return f.cgroup.startsWith(u"/system.slice/") || f.cgroup.startsWith(u"/init.scope");
         },
         Kind::system},
        {"a program of the named groups of system sounds (shells, notifiers, speech)",
         [](const LooseProgram::Facts& f, const LooseProgram::SystemSoundTest& systemSound) {
             // An empty test must be skipped, since calling an empty std::function throws.
             return systemSound &&
                    (systemSound(f.name) || systemSound(f.executable.section(u'/', -1)));
         },
         Kind::system},
        {"anything else the user started", [](const auto&, const auto&) { return true; },
         Kind::application},
    }};
    return table;
}

// "Obsidian-1.4.16.AppImage" → "Obsidian", "FreeTube_0.19.1_amd64.AppImage" → "FreeTube":
// versions and architectures come off the end, so every release has the same name.
QString appImageName(const QString& file) {
    static const QRegularExpression suffix(QStringLiteral("\\.appimage$"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tail(
        QStringLiteral("[-_. ](v?\\d[\\w.+~]*|x86_64|x86-64|amd64|x64|aarch64|arm64|armhf|"
                       "armv7l|i386|i686|linux)$"),
        QRegularExpression::CaseInsensitiveOption);
    QString name = file;
    name.remove(suffix);
    // Each pass cuts one ending, so "App-x86_64-linux" becomes "App-x86_64" and then "App". A
    // match at position 0 stops the loop, which keeps a file called "-1.0.AppImage" from losing
    // its whole name.
    for (QRegularExpressionMatch m = tail.match(name); m.hasMatch() && m.capturedStart() > 0;
         m = tail.match(name)) {
        name.truncate(m.capturedStart());
    }
    return name;
}

}  // namespace

std::optional<LooseProgram> LooseProgram::at(const QString& location) {
    const QFileInfo info(location);
    if (!location.startsWith(u'/') || !info.isFile()) {
        return std::nullopt;
    }
    const QString file = info.fileName();
    QString name;
    if (file.endsWith(QStringLiteral(".AppImage"), Qt::CaseInsensitive)) {
        name = appImageName(file);
    } else {
        // A script's name without its language's suffix ("game.py" → "game"); an interpreter
        // reads a script that need not be executable, anything else must be.
        name = file;
        bool script = false;
        for (const char* ext : {".py", ".sh", ".pl", ".rb", ".js", ".jar"}) {
            // The length check leaves a file named just ".py" its name; the suffix must match in
            // lower case, and only one is removed.
            if (name.size() > int(qstrlen(ext)) && name.endsWith(QLatin1String(ext))) {
                name.chop(int(qstrlen(ext)));
                script = true;
                break;
            }
        }
        if (!script && !info.isExecutable()) {
            return std::nullopt;
        }
    }
    // Reached by a file called only ".AppImage", for example.
    if (name.isEmpty()) {
        return std::nullopt;
    }
    // A key never passes for a group of system sounds.
    QString id = CanonicalAppIds::canonical(name);
    // An unchanged result counts as no match, so the lower-case spelling is tried next. If that is
    // unchanged too, the id keeps the file's own capitals.
    if (id == name) {
        id = CanonicalAppIds::canonical(name.toLower());
        if (id == name.toLower()) {
            id = name;
        }
    }
    // Done after the lookup so it covers canonical ids too: "a:b" becomes "a_b", while the name
    // and location keep the colon.
    id.replace(u':', u'_');
    return LooseProgram{id, name, location};
}

std::optional<LooseProgram> LooseProgram::of(const Facts& facts,
                                             const SystemSoundTest& systemSound) {
    for (const Rule& rule : rules()) {
        if (!rule.holds(facts, systemSound)) {
            continue;
        }
        if (rule.kind == Kind::system) {
            return std::nullopt;
        }
        break;
    }
    // A running AppImage executes from a temporary mount point, so the image file itself is the
    // lasting path.
    if (!facts.appImage.isEmpty()) {
        return at(facts.appImage);
    }
    // Keyed by its interpreter, every script would be the same program. If the script's file fails
    // the checks in `at`, the answer is nothing, not the interpreter.
    if (!facts.scriptArgument.isEmpty() && WrapperScript::isSharedRuntime(facts.executable)) {
        return at(facts.scriptArgument);
    }
    return at(facts.executable);
}

}  // namespace lk
