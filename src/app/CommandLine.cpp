/*
 * Turns the words of a command line into an action and a reply of exit status, output and error
 * text. parse() sorts the words into a launch, help, version, a verb or a refusal, and
 * answerAlone() settles those that need no running instance. The rest travels unparsed through
 * SingleInstance, from runClient() for commands and handOver() for launches. The receiving side
 * parses the words again in run() and acts on the store or the scene controller through the
 * delegate. Names are looked up there, against the rows and scenes of that moment.
 */
#include "app/CommandLine.h"

#include <QCommandLineParser>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QThread>
#include <cmath>
#include <cstdio>

#include "app/AppDelegate.h"
#include "control/SceneController.h"
#include "platform/linux/core/BuiltBundleInfo.h"
#include "store/AudioStore.h"
#include "ui/SearchText.h"

namespace lk {

namespace {

using Reply = SingleInstance::Reply;

const QString kProgram = QStringLiteral("larkspindle");

// The commands are listed by hand, apart from kVerbs: a verb added there needs its line here too.
const QString kHelp = QStringLiteral(
    "Usage: larkspindle [URL...]\n"
    "       larkspindle COMMAND [ARGUMENTS]\n"
    "\n"
    "Larkspindle gives every application its own mute switch and volume, from the system\n"
    "tray. Without a command it starts, or hands the scene URLs it is given to the running\n"
    "Larkspindle (larkspindle://scene/NAME-OR-ID[/on|/off|/toggle]?key=LINK-KEY).\n"
    "\n"
    "Commands, carried out by the running Larkspindle:\n"
    "  list [--json]                      the rows of the popover: name, id, playing, volume\n"
    "  mute APP, unmute APP, toggle APP   mute or unmute an app or a group of system sounds\n"
    "  volume APP PERCENT                 set its volume, from 0 to 100\n"
    "  scene NAME-OR-ID [on|off|toggle]   turn a scene on or off (toggle when not given)\n"
    "  unmute-all                         what \"Unmute all\" in the popover does\n"
    "\n"
    "APP is an id as \"list\" shows it, or a name, or part of one, as the popover's search\n"
    "finds it; the same holds for a scene's name.\n"
    "\n"
    "Options:\n"
    "  -h, --help       show this help\n"
    "  -v, --version    show the version\n"
    "\n"
    "Exit status: 0 done; 1 an unknown or ambiguous name, bad input, or a URL the running\n"
    "Larkspindle cannot use; 2 Larkspindle is not running.\n");

const QString kNotRunning = QStringLiteral(
    "larkspindle: Larkspindle is not running. Start it from the applications menu, or run "
    "\"larkspindle &\", then try again.\n");

// What a command line asks for, as far as the words alone tell.
struct Command {
    // launch is the default because a command line without words is one.
    enum class Kind { launch, help, version, verb, invalid };
    Kind kind = Kind::launch;
    QString verb;
    QStringList operands;  // of the verb; the URLs of a launch
    bool json = false;
    QString error;  // for `invalid`
};

// The operand counts leave out the verb itself; parse() checks them before it looks at the
// operands' contents.
struct Verb {
    const char* name;
    int minOperands;
    int maxOperands;
    const char* usage;
};

// parse() accepts just these names. runVerb() compares the same spellings and sends what it does
// not recognise to setSource(), whose last branch sets a volume, so a new verb needs its own
// branch there as well.
constexpr Verb kVerbs[] = {
    {"list", 0, 0, "list [--json]"},        {"mute", 1, 1, "mute APP"},
    {"unmute", 1, 1, "unmute APP"},         {"toggle", 1, 1, "toggle APP"},
    {"volume", 2, 2, "volume APP PERCENT"}, {"scene", 1, 2, "scene NAME-OR-ID [on|off|toggle]"},
    {"unmute-all", 0, 0, "unmute-all"},
};

// The spelling must match exactly, case included: "Mute" gives null, which parse() reports as an
// unknown command.
const Verb* findVerb(const QString& name) {
    for (const Verb& verb : kVerbs) {
        if (name == QLatin1String(verb.name)) {
            return &verb;
        }
    }
    return nullptr;
}

Command command(Command::Kind kind, const QStringList& operands = {}) {
    Command made;
    made.kind = kind;
    made.operands = operands;
    return made;
}

Command invalid(const QString& error) {
    Command made = command(Command::Kind::invalid);
    made.error = error;
    return made;
}

// Typographic quotes, as the program's own texts quote; a long text is cut short.
QString quoted(const QString& text) {
    constexpr qsizetype shown = 60;
    return QStringLiteral("“") + (text.size() > shown ? text.left(shown) + u'…' : text) +
           QStringLiteral("”");
}

// A volume in percent: a plain decimal number from 0 to 100, a percent sign allowed.
std::optional<double> percent(const QString& text) {
    // At most ten digits on either side of the point. "12.5%" and " 40 " match; ".5", "1e2" and "5
    // %" do not.
    static const QRegularExpression number(
        QStringLiteral(R"(^\s*([+-]?\d{1,10}(\.\d{1,10})?)%?\s*$)"));
    const QRegularExpressionMatch found = number.match(text);
    if (!found.hasMatch()) {
        return std::nullopt;
    }
    const double value = found.captured(1).toDouble();
    // A sign passes the pattern, so "-5" and "101" both get this far and are turned away here.
    if (!(value >= 0 && value <= 100)) {
        return std::nullopt;
    }
    return value;
}

// What is wrong with a verb's operands, if anything.
std::optional<QString> operandError(const QString& verb, const QStringList& operands) {
    // Having no operands is no error here, since parse() has already compared their number with
    // the verb's limits. That check must stay first: the volume test below reads operands[1]
    // without looking at the size.
    if (operands.isEmpty() || verb == QLatin1String("list")) {
        return std::nullopt;
    }
    // A name with nothing left after trimming is refused here, so resolve() is not asked to search
    // for a blank.
    if (SearchText::trimmed(operands.first()).isEmpty()) {
        return verb == QLatin1String("scene")
                   ? QStringLiteral("the scene is empty; give its name or id")
                   : QStringLiteral("APP is empty; give an id or a name (see larkspindle list)");
    }
    if (verb == QLatin1String("volume") && !percent(operands[1])) {
        return QStringLiteral("PERCENT must be a number from 0 to 100, not %1")
            .arg(quoted(operands[1]));
    }
    // The action is optional for a scene, hence the size test before operands[1].
    if (verb == QLatin1String("scene") && operands.size() > 1 &&
        !QStringList{"on", "off", "toggle"}.contains(operands[1])) {
        return QStringLiteral("a scene is turned on, off or toggle, not %1")
            .arg(quoted(operands[1]));
    }
    return std::nullopt;
}

Command parse(const QStringList& arguments) {
    QCommandLineParser parser;
    // Qt's own options are written with one dash: -platform must be read as one long option, not
    // as the letters p, l, a and so on.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // After the verb every word is its operand, so `volume APP -5` reads -5 as a value.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    const QCommandLineOption help(QStringList{"h", "help"});
    const QCommandLineOption version(QStringList{"v", "version"});
    const QCommandLineOption json(QStringLiteral("json"));
    parser.addOptions({help, version, json});
    // Options Qt's own start-up reads (a session manager's -session, -platform, …): a launch
    // passes them on.
    for (const char* name : {"platform", "platformpluginpath", "platformtheme", "plugin", "display",
                             "session", "style", "stylesheet", "qwindowgeometry", "qwindowtitle",
                             "qwindowicon", "qmljsdebugger"}) {
        // The value name makes the parser take the next word along. Without it, in "-platform
        // offscreen" the word offscreen would be left over and read as the command.
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    // These take no value, so a word after one of them is still the verb or a URL.
    for (const char* name : {"reverse", "nograb", "dograb", "sync"}) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    // The parser skips the first entry as the program's name, which arguments() has left out, so
    // it is put back here. Without it the first real word would be lost.
    if (!parser.parse(QStringList{kProgram} + arguments)) {
        return invalid(parser.errorText());
    }
    // Help wins over version, and both win over the words that follow: "--help nonsense" still
    // prints the help.
    if (parser.isSet(help)) {
        return command(Command::Kind::help);
    }
    if (parser.isSet(version)) {
        return command(Command::Kind::version);
    }
    QStringList words = parser.positionalArguments();
    // A colon in the first word alone tells a launch from a verb, so "mute a:b" is still a verb.
    // Whether the URL is usable is left to the controller.
    if (words.isEmpty() || words.first().contains(u':')) {
        // A launch: every word a URL for the controller.
        for (const QString& word : words) {
            if (!word.contains(u':')) {
                return invalid(
                    QStringLiteral("%1 is neither a command nor a URL").arg(quoted(word)));
            }
        }
        if (parser.isSet(json)) {
            return invalid(QStringLiteral("--json goes with the command list"));
        }
        return command(Command::Kind::launch, words);
    }
    const Verb* verb = findVerb(words.first());
    if (!verb) {
        return invalid(QStringLiteral("unknown command %1").arg(quoted(words.first())));
    }
    Command given = command(Command::Kind::verb);
    given.verb = words.takeFirst();
    given.json = parser.isSet(json);
    // Words after the verb are positional, so in "list --json" the option arrives as an operand,
    // while in "--json list" the parser has set it already. Both forms must end with json set and
    // no operands, or the count check below would refuse the first.
    if (given.verb == QLatin1String("list") && words == QStringList{QStringLiteral("--json")}) {
        given.json = true;
        words.clear();
    } else if (given.json && given.verb != QLatin1String("list")) {
        return invalid(QStringLiteral("--json goes with the command list"));
    }
    // Must come before operandError(), which relies on the counts.
    if (words.size() < verb->minOperands || words.size() > verb->maxOperands) {
        return invalid(QStringLiteral("usage: larkspindle %1").arg(QLatin1String(verb->usage)));
    }
    if (const auto error = operandError(given.verb, words)) {
        return invalid(*error);
    }
    given.operands = words;
    return given;
}

// --- Names given on the command line ---

struct Candidate {
    QString id;
    QString name;
};

// With id set, the name was found. Without it, an empty matching means nothing was found and a
// filled one means the query was ambiguous; notFound() words its error by that difference.
struct Match {
    std::optional<QString> id;
    QList<Candidate> matching;  // when ambiguous: every name the query finds
};

// An id exactly; else the one name the popover's search finds, or among several the one that
// is the query itself, so "Firefox" is not lost beside "Firefox Nightly".
Match resolve(const QList<Candidate>& candidates, const QString& query) {
    // Ids are tried over the whole list before any name, so an id wins even if it is also part of
    // another candidate's name.
    for (const Candidate& candidate : candidates) {
        if (candidate.id == query) {
            return {candidate.id, {}};
        }
    }
    const QLocale locale;
    const SearchText search(query, locale);
    QList<Candidate> matching;
    for (const Candidate& candidate : candidates) {
        if (search.matches(candidate.name)) {
            matching << candidate;
        }
    }
    if (matching.size() == 1) {
        return {matching.first().id, {}};
    }
    // The query is trimmed and folded like the names, so the comparison below treats both sides
    // alike.
    const QString wanted = SearchText::folded(SearchText::trimmed(query), locale);
    std::optional<QString> exact;
    for (const Candidate& candidate : matching) {
        if (SearchText::folded(candidate.name, locale) == wanted) {
            // Two names that fold to the same text cannot be told apart by name. The whole list of
            // matches goes back, so the user can choose by id.
            if (exact) {
                return {std::nullopt, matching};
            }
            exact = candidate.id;
        }
    }
    // With no exact name, matching goes back as it is: empty when the search found nothing,
    // otherwise the several names it found.
    return {exact, exact ? QList<Candidate>() : matching};
}

QString candidateLines(const QList<Candidate>& candidates) {
    QString lines;
    for (const Candidate& candidate : candidates) {
        // One arg() call fills both places at once, so a "%2" inside a name is printed as it
        // stands instead of being replaced.
        lines += QStringLiteral("  %1  (%2)\n").arg(candidate.name, candidate.id);
    }
    return lines;
}

// Adds the prefix and the final newline itself, so callers pass a message without either.
Reply failure(const QString& message) {
    return {CommandLine::failed, {}, QStringLiteral("larkspindle: ") + message + u'\n'};
}

// The error for a name that finds no single candidate; lists what could be meant.
// `what` and `several` name one and many of the candidates.
Reply notFound(const QString& what, const QString& several, const QString& query,
               const Match& match, const QList<Candidate>& all) {
    // candidateLines() ends with a newline and failure() adds another; chopped(1) takes the first
    // away, so no blank line follows the list.
    if (!match.matching.isEmpty()) {
        return failure(QStringLiteral("%1 matches several %2; give one of their ids:\n%3")
                           .arg(quoted(query), several, candidateLines(match.matching))
                           .chopped(1));
    }
    // Tested ahead of the last case, which would otherwise announce a list and print none.
    if (all.isEmpty()) {
        return failure(QStringLiteral("no %1 matches %2, and there are no %3 now")
                           .arg(what, quoted(query), several));
    }
    return failure(QStringLiteral("no %1 matches %2; there are:\n%3")
                       .arg(what, quoted(query), candidateLines(all))
                       .chopped(1));
}

// The row's state text as the popover shows it.
QString stateText(const SoundSource& source) {
    // Mute hides the volume: a source muted at 0.5 reads "Muted", not "50%".
    if (source.isMuted) {
        return QStringLiteral("Muted");
    }
    // Rounds to the nearest whole percent, halves upwards: 0.125 becomes 12.5 and shows as 13%.
    return QString::number(static_cast<int>(std::round(source.volume * 100))) + u'%';
}

// The URL without its query, which holds the link key.
QString redacted(const QString& url) {
    const qsizetype query = url.indexOf(u'?');
    return query < 0 ? url : url.left(query + 1) + u'…';
}

// An empty list gives an empty text, so a launch whose URLs were all used prints nothing.
QString unusableUrls(const QStringList& urls) {
    QString lines;
    for (const QString& url : urls) {
        // The link key stays out of what is printed: standard error may end in a log.
        lines += QStringLiteral(
                     "larkspindle: Larkspindle could not use %1: it is not a scene "
                     "URL, names no scene, or its key is wrong or missing\n")
                     .arg(quoted(redacted(url)));
    }
    return lines;
}

// The version the build wrote into the information dictionary.
QString version() {
    return BuiltBundleInfo().string(BundleInfo::shortVersionKey).value_or(QStringLiteral("?"));
}

// The answer to --help, --version and a command line the parser refuses: the same from the
// process that is given it and from the instance.
std::optional<Reply> answerAlone(const Command& command) {
    // Launches and verbs yield no reply here, which tells the caller that they need the running
    // instance. There is no default branch, so compilers that check enum switches can point out a
    // new kind.
    switch (command.kind) {
        case Command::Kind::help:
            return Reply{0, kHelp, {}};
        case Command::Kind::version:
            return Reply{0, QStringLiteral("larkspindle %1\n").arg(version()), {}};
        case Command::Kind::invalid:
            return failure(command.error + QStringLiteral(" (see larkspindle --help)"));
        case Command::Kind::launch:
        case Command::Kind::verb:
            break;
    }
    return std::nullopt;
}

}  // namespace

// --- The process given the command line ---

QStringList CommandLine::arguments(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        // Decoded from the locale's encoding, the one print() encodes its output to.
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    return arguments;
}

// Help, version and refused words count as not a launch; runClient() answers those without an
// instance.
bool CommandLine::isLaunch(const QStringList& arguments) {
    return parse(arguments).kind == Command::Kind::launch;
}

int CommandLine::print(const Reply& reply) {
    std::fputs(reply.out.toLocal8Bit().constData(), stdout);
    // Flushed before the error text is written, so that the two keep their order when both streams
    // go to the same place.
    std::fflush(stdout);
    std::fputs(reply.err.toLocal8Bit().constData(), stderr);
    return reply.status;
}

int CommandLine::runClient(const QStringList& arguments, const QString& socketPath) {
    if (const auto alone = answerAlone(parse(arguments))) {
        return print(*alone);
    }
    // This object only sends and never calls listen(), so a command does not become the running
    // instance itself.
    const SingleInstance instance(socketPath.isEmpty() ? SingleInstance::defaultPath()
                                                       : socketPath);
    // An instance that holds the lock but does not listen yet is starting: wait for it.
    for (int attempt = 0; attempt < 30; ++attempt) {
        if (const auto reply = instance.send(arguments)) {
            return print(*reply);
        }
        // Nobody holds the lock, so waiting longer would not bring an answer. With the lock held,
        // the loop makes 30 tries 100 ms apart, about three seconds of waiting, and then reports
        // "not running" as well.
        if (!instance.anotherHoldsLock()) {
            break;
        }
        QThread::msleep(100);
    }
    return print({notRunning, {}, kNotRunning});
}

// No value means this process carries on as the program; a value is the exit status of a launch
// that has been handed over or has failed.
std::optional<int> CommandLine::handOver(SingleInstance& instance, const QStringList& arguments) {
    // Two launches at once: the loser waits for the winner to listen, then hands over.
    for (int attempt = 0;; ++attempt) {
        // Asked anew in each round: if the other instance goes away while this one waits, this
        // process can take its place.
        if (instance.listen() != SingleInstance::Role::anotherInstance) {
            // Without a private folder the program still runs; later launches run on their own.
            return std::nullopt;
        }
        if (const auto reply = instance.send(arguments)) {
            return print(*reply);
        }
        // Attempts count from 0, so the failure comes after the 31st unanswered try and 30 pauses,
        // about three seconds of waiting.
        if (attempt == 30) {
            return print(failure(QStringLiteral("the running Larkspindle does not answer")));
        }
        QThread::msleep(100);
    }
}

// --- The running instance ---

Reply CommandLine::run(const QStringList& arguments) {
    // The words arrive as they were typed, so they are checked again here and nothing below sees
    // an unparsed operand.
    const Command command = parse(arguments);
    if (const auto alone = answerAlone(command)) {
        return *alone;
    }
    // A bare launch has no operands, and relaunched() then asks for the program to be shown. One
    // refused URL makes the status a failure even if the others took effect.
    if (command.kind == Command::Kind::launch) {
        const QStringList unused = delegate_.relaunched(command.operands);
        return {unused.isEmpty() ? 0 : failed, {}, unusableUrls(unused)};
    }
    return runVerb(command.verb, command.operands, command.json);
}

// For the process that becomes the instance. It uses open(), not relaunched(), so a bare start
// asks for no reopening. Refused URLs are printed, but the status is dropped because the program
// goes on running.
void CommandLine::startWith(const QStringList& arguments) {
    const Command command = parse(arguments);
    if (command.kind == Command::Kind::launch) {
        print({0, {}, unusableUrls(delegate_.open(command.operands))});
    }
}

Reply CommandLine::runVerb(const QString& verb, const QStringList& operands, bool json) {
    if (verb == QLatin1String("list")) {
        return list(json);
    }
    if (verb == QLatin1String("scene")) {
        return setScene(operands);
    }
    if (verb == QLatin1String("unmute-all")) {
        return unmuteAll();
    }
    // What is left of kVerbs: mute, unmute, toggle and volume.
    return setSource(verb, operands);
}

Reply CommandLine::list(bool json) const {
    const AudioStore& store = delegate_.audio();
    const QList<SoundSource> apps = store.runningApps();
    // Decided before the test for no rows, so a script gets an empty array and not the sentence
    // meant for people. The volume is the stored fraction, 0.5 where the table shows 50%, and is
    // given for muted rows too.
    if (json) {
        QJsonArray rows;
        const auto add = [&rows](const QList<SoundSource>& sources, const char* kind) {
            for (const SoundSource& source : sources) {
                rows.append(QJsonObject{{"id", source.id},
                                        {"name", source.name},
                                        {"kind", QLatin1String(kind)},
                                        {"playing", source.isPlaying},
                                        {"muted", source.isMuted},
                                        {"volume", source.volume}});
            }
        };
        add(apps, "app");
        add(store.system(), "system");
        return {0, QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Indented)), {}};
    }
    const QList<SoundSource> rows = apps + store.system();
    if (rows.isEmpty()) {
        return {0, QStringLiteral("Nothing is making sound.\n"), {}};
    }
    // The starting widths are the lengths of the headings NAME and ID, so short rows cannot make a
    // column narrower than its heading.
    qsizetype nameWidth = 4;
    qsizetype idWidth = 2;
    for (const SoundSource& source : rows) {
        nameWidth = std::max(nameWidth, source.name.size());
        idWidth = std::max(idWidth, source.id.size());
    }
    const auto line = [&](const QString& name, const QString& id, const QString& playing,
                          const QString& state) {
        // A negative width pads on the right, which aligns the text left; 7 is the length of
        // PLAYING.
        return QStringLiteral("%1  %2  %3  %4\n")
            .arg(name, -int(nameWidth))
            .arg(id, -int(idWidth))
            .arg(playing, -7)
            .arg(state);
    };
    QString text = line(QStringLiteral("NAME"), QStringLiteral("ID"), QStringLiteral("PLAYING"),
                        QStringLiteral("VOLUME"));
    for (const SoundSource& source : rows) {
        text += line(source.name, source.id,
                     source.isPlaying ? QStringLiteral("yes") : QStringLiteral("no"),
                     stateText(source));
    }
    return {0, text, {}};
}

Reply CommandLine::setSource(const QString& verb, const QStringList& operands) {
    const QString& query = operands.first();
    AudioStore& store = delegate_.audio();
    QList<Candidate> candidates;
    // Only the current rows are candidates, so an app without a row is not found even by its exact
    // id.
    for (const SoundSource& source : store.runningApps() + store.system()) {
        candidates << Candidate{source.id, source.name};
    }
    const Match match = resolve(candidates, query);
    if (!match.id) {
        return notFound(QStringLiteral("app or system sound"),
                        QStringLiteral("apps or system sounds"), query, match, candidates);
    }
    const QString& id = *match.id;
    // As the row does: the mute button flips only the mute, the slider only the volume.
    const Setting now = store.effective(id);
    // Starts from the setting in force, because apply() is given mute and volume together. A
    // volume set on a muted app thus leaves it muted, and the reply then reads "Muted".
    Setting wanted = now;
    if (verb == QLatin1String("mute")) {
        wanted.muted = true;
    } else if (verb == QLatin1String("unmute")) {
        wanted.muted = false;
    } else if (verb == QLatin1String("toggle")) {
        wanted.muted = !now.muted;
    } else {
        // The parser has already accepted this operand, so percent() has a value: "40%" becomes
        // 0.4.
        wanted.volume = *percent(operands[1]) / 100;
    }
    store.apply(wanted, id);
    // Read back from the store, so the reply tells what is in force and not what was asked for.
    const Setting after = store.effective(id);
    return {0,
            QStringLiteral("%1: %2\n")
                .arg(store.name(id),
                     stateText(SoundSource{id, {}, {}, false, false, after.muted, after.volume})),
            {}};
}

Reply CommandLine::setScene(const QStringList& operands) {
    // The parser has checked the name is not empty and the action is one of the three.
    const QString& query = operands.first();
    const QString action = operands.size() > 1 ? operands[1] : QStringLiteral("toggle");
    SceneController& scenes = delegate_.scenes();
    QList<Candidate> candidates;
    for (const SoundScene& scene : scenes.scenes()) {
        candidates << Candidate{scene.id, scene.name};
    }
    const Match match = resolve(candidates, query);
    if (!match.id) {
        return notFound(QStringLiteral("scene"), QStringLiteral("scenes"), query, match,
                        candidates);
    }
    // As the scene buttons do: a toggle by hand.
    const bool active = scenes.activeID() == match.id;
    // The controller is asked for a toggle, so "on" and "off" must do nothing when the scene is
    // already there. "on" with an inactive scene compares true with false and toggles; "on" with
    // an active one compares true with true and does not; "off" is the reverse.
    if (action == QLatin1String("toggle") || (action == QLatin1String("on")) != active) {
        scenes.toggle(*match.id);
    }
    // Asked again after the toggle, so the reply gives the state reached, not the one requested.
    const bool on = scenes.activeID() == match.id;
    return {
        0,
        QStringLiteral("%1 is %2\n")
            .arg(scenes.scene(*match.id)->name, on ? QStringLiteral("on") : QStringLiteral("off")),
        {}};
}

Reply CommandLine::unmuteAll() {
    // As the popover's button: the store drops what mutes, then the controller follows it.
    delegate_.audio().unmuteAll();
    delegate_.scenes().syncWithAudio();
    // Success is silent: nothing is printed and the status is 0.
    return {0, {}, {}};
}

}  // namespace lk
