/*
 * Names the system sound group of a process by looking for known keywords in its bundle identifier
 * and short name. Both the text and the keywords are split by the same word rule, so punctuation
 * and case do not matter, and a keyword matches only as whole consecutive words. Groups are tried
 * in table order and the first match decides; the last group takes whatever is left.
 */
#include "store/SystemSoundName.h"

#include <vector>

#include "audio/ProcessLookup.h"

namespace lk {

namespace {

// Lower-case words: runs of letters and digits, everything else separates.
QStringList words(const QString& text) {
    // Digits stay attached to letters, so kded5 is one word, while sd_pico becomes sd and pico.
    QStringList out;
    QString current;
    for (const QChar c : text) {
        if (c.isLetterOrNumber()) {
            current.append(c.toLower());
        } else if (!current.isEmpty()) {
            out.append(current);
            current.clear();
        }
    }
    if (!current.isEmpty()) {
        out.append(current);
    }
    return out;
}

// True when run occurs in text as neighbouring words in the same order: org.gnome.Shell contains
// the run of gnome-shell, but swaync does not contain sway. A run longer than text never matches.
// An empty run always does, so each keyword needs at least one letter or digit.
bool containsRun(const QStringList& text, const QStringList& run) {
    for (qsizetype start = 0; start + run.size() <= text.size(); ++start) {
        bool all = true;
        for (qsizetype i = 0; i < run.size() && all; ++i) {
            all = text[start + i] == run[i];
        }
        if (all) {
            return true;
        }
    }
    return false;
}

}  // namespace

// The order is the priority between groups. The keywordless entry must stay last, because name()
// and symbol() fall back to last().
const QList<SystemSoundName::Group>& SystemSoundName::groups() {
    static const QList<Group> table{
        // Phone stacks of Linux phones.
        {QStringLiteral("Calls & FaceTime"),
         {"gnome-calls", "callaudiod", "plasma-dialer", "ofonod"},
         QStringLiteral("phone.fill")},
        {QStringLiteral("Notifications"),
         {"dunst", "mako", "xfce4-notifyd", "swaync", "notification-daemon",
          "mate-notification-daemon", "lxqt-notificationd", "notify-osd", "fnott",
          "deadd-notification-center"},
         QStringLiteral("bell.badge.fill")},
        // Voice assistants and dictation tools.
        {QStringLiteral("Siri & Dictation"),
         {"nerd-dictation", "numen", "mycroft", "ovos"},
         QStringLiteral("waveform")},
        {QStringLiteral("Spoken Content"),
         {"speech-dispatcher", "espeak", "sd_generic", "sd_pico", "sd_festival", "sd_rhvoice",
          "sd_dummy", "orca", "piper", "festival", "flite", "spd-say", "rhvoice"},
         QStringLiteral("text.bubble.fill")},
        // Desktop shells, window managers, panels and the players they play event sounds with.
        {QStringLiteral("Alerts & UI Sounds"),
         {"gnome-shell",    "plasmashell",
          "kwin",           "canberra",
          "xfce4-panel",    "xfwm4",
          "xfsettingsd",    "gsd-media-keys",
          "gsd-sound",      "gnome-settings-daemon",
          "csd-media-keys", "msd-media-keys",
          "cinnamon",       "mutter",
          "muffin",         "marco",
          "mate-panel",     "budgie-wm",
          "budgie-panel",   "lxqt-panel",
          "lxpanel",        "kded5",
          "kded6",          "kaccess",
          "ksmserver",      "xfce4-volumed",
          "sway",           "hyprland",
          "wayfire",        "labwc"},
         QStringLiteral("speaker.wave.2.fill")},
        {QStringLiteral("Other system audio"), {}, QStringLiteral("gearshape.fill")},
    };
    return table;
}

QString SystemSoundName::name(const AudioProcess& process, ProcessInfo& processInfo) {
    return name(process.bundleID, ProcessLookup::name(processInfo, process.pid));
}

// Takes the short name ready-made, so a caller that has already looked it up, such as
// InstalledIndex::key, need not do so twice. With both values absent there are no words and the
// last group is returned.
QString SystemSoundName::name(const std::optional<QString>& bundleID,
                              const std::optional<QString>& shortName) {
    QStringList text;
    if (bundleID) {
        text << words(*bundleID);
    }
    if (shortName) {
        text << words(*shortName);
    }
    // The table's keywords as runs of words, split once: the store asks at every refresh.
    static const std::vector<std::vector<QStringList>> runs = [] {
        std::vector<std::vector<QStringList>> out;
        for (const Group& group : groups()) {
            // A group without keywords still gets its empty list, which keeps the positions in
            // runs equal to those in groups().
            out.emplace_back();
            for (const QString& keyword : group.keywords) {
                out.back().push_back(words(keyword));
            }
        }
        return out;
    }();
    for (std::size_t g = 0; g < runs.size(); ++g) {
        for (const QStringList& run : runs[g]) {
            if (containsRun(text, run)) {
                return groups()[qsizetype(g)].name;
            }
        }
    }
    return groups().last().name;
}

// Expects the bare group name as name() returns it; a key still carrying the "system:" prefix
// matches no group and gets the last group's symbol.
QString SystemSoundName::symbol(const QString& groupName) {
    for (const Group& group : groups()) {
        if (group.name == groupName) {
            return group.symbol;
        }
    }
    return groups().last().symbol;
}

}  // namespace lk
