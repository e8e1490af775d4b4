// The command line against a running instance on the simulated platform: a child process runs
// the program's client side (parse, send over the private socket, print, exit status) and this
// process is the instance, whose store and controller the verbs drive.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <memory>

#include "ChildRun.h"
#include "SceneFixture.h"
#include "app/AppDelegate.h"
#include "app/CommandLine.h"
#include "app/SingleInstance.h"

using namespace lk;
using test::ChildRun;

namespace {

const QString firefox = QStringLiteral("org.mozilla.firefox");
const QString nightly = QStringLiteral("org.mozilla.nightly");
const QString radio = QStringLiteral("fr.cafe.radio");
// Shared by two processes: firstLaunch() stores it in the child's simulated secrets, and the test
// in the parent puts it in the links.
const char* const firstLaunchKey = "0123456789abcdef0123456789abcdef";
const QString notifications = QStringLiteral("system:Notifications");

// What the verbs may change; a refused command leaves all of it as it was.
struct Choices {
    QSet<QString> muted;
    QHash<QString, double> volumes;
    QHash<QString, Setting> overrides;
    std::optional<QString> scene;
    // Compares all four members, so a field added here joins the "nothing changed" check by
    // itself.
    bool operator==(const Choices&) const = default;
};

}  // namespace

// Each test gets a new instance from init(), sends it commands through larkspindle(), which starts
// this binary again as the client, and then looks both at what the child printed and at the store
// and scenes in this process. The socket path ties the two sides together. The first-launch test
// is the exception: there the child itself is the instance, and its output is all the test can
// see.
class TestAppCommandLine : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<SceneFixture> system_;
    std::unique_ptr<HotKeyCenter> hotKeys_;
    std::unique_ptr<AppDelegate> delegate_;
    std::unique_ptr<CommandLine> commands_;
    std::unique_ptr<SingleInstance> instance_;

    // Lies in the test's own temporary folder, so neither a real running instance nor another test
    // run can answer on it.
    QString path() const { return dir_->path() + "/run/larkspindle.socket"; }
    AudioStore& store() { return delegate_->audio(); }

    ChildRun larkspindle(const QStringList& arguments) {
        // main() takes the first two arguments off again: {"mute", "Firefox"} travels as --client,
        // the path, mute, Firefox. A child that hangs or crashes comes back with status -1, which
        // matches no expected status.
        return test::runChild(QStringList{"--client", path()} + arguments);
    }
    Choices choices() {
        // The members are values, so the snapshot stays as it was when the store changes later.
        return {store().muted(), store().volumes(), store().sceneOverrides(),
                delegate_->scenes().activeID()};
    }

private slots:
    // Qt Test calls this before every test function and every data row, so no row sees what an
    // earlier one changed.
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        system_ = std::make_unique<SceneFixture>(
            QDateTime(QDate(2026, 1, 5), QTime(8, 0)), [](SceneFixture& f) {
                f.catalog().addEntry("/Applications", "Firefox.app", firefox);
                f.catalog().addEntry("/Applications", "Firefox Nightly.app", nightly);
                f.catalog().addEntry("/Applications", "Café Radio.app", radio);
                // The last argument says whether the process is playing: 101 and 103 are, so radio
                // and Firefox come before Nightly in the list.
                f.audio().addProcess(101, firefox, true);
                f.audio().addProcess(102, nightly, false);
                f.audio().addProcess(103, radio, true);
                // dunst has no catalog entry and shows up under no id of its own; the list's
                // fourth row is the system sound for notifications.
                f.audio().addProcess(104, QStringLiteral("dunst"), false);
            });
        hotKeys_ = std::make_unique<HotKeyCenter>();
        hotKeys_->setService(&system_->hotKeys());
        delegate_ = std::make_unique<AppDelegate>(system_->platform(), *hotKeys_);
        commands_ = std::make_unique<CommandLine>(*delegate_);
        instance_ = std::make_unique<SingleInstance>(path());
        // If this fails, Qt Test skips the test function, so no command is sent to a socket nobody
        // serves.
        QCOMPARE(instance_->listen(), SingleInstance::Role::instance);
        // The call arrives while runChild() turns this process's event loop; a plain blocking wait
        // for the child would leave it without an answer.
        instance_->setHandler(
            [this](const QStringList& arguments) { return commands_->run(arguments); });
    }
    void cleanup() {
        // The socket goes first, so no command can reach a controller that is being taken down.
        // The controller then goes before the hot keys and the platform it was built on.
        instance_.reset();
        delegate_.reset();
        hotKeys_.reset();
        system_.reset();
    }

    void listShowsThePopoversRows() {
        const ChildRun json = larkspindle({"list", "--json"});
        QCOMPARE(json.status, 0);
        // Output that isn't JSON gives an empty array, and the comparison of ids below then fails
        // before any row is indexed.
        const QJsonArray rows = QJsonDocument::fromJson(json.out.toUtf8()).array();
        QStringList ids;
        for (const QJsonValue& row : rows) {
            ids << row["id"].toString();
        }
        // Playing first, as the popover orders them; then the system sounds.
        QCOMPARE(ids, (QStringList{radio, firefox, nightly, notifications}));
        // Compares the whole object, so an extra key fails as much as a missing one. The volume is
        // a fraction here, not a percentage.
        QCOMPARE(rows[0].toObject(), (QJsonObject{{"id", radio},
                                                  {"name", "Café Radio"},
                                                  {"kind", "app"},
                                                  {"playing", true},
                                                  {"muted", false},
                                                  {"volume", 1.0}}));
        QCOMPARE(rows[3]["kind"].toString(), "system");

        // A Setting is the mute, then the volume. Nightly gets both a mute and 0.5 to show that
        // the text prints "Muted" in place of 50%.
        store().apply(Setting{true, 0.5}, nightly);
        store().apply(Setting{false, 0.125}, firefox);
        const ChildRun text = larkspindle({"list"});
        QCOMPARE(text.status, 0);
        const QStringList lines = text.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 5);
        QVERIFY2(lines[0].startsWith("NAME"), qPrintable(lines[0]));
        // The two spaces after the name tell this row from "Firefox Nightly". The stored 0.125 is
        // 12.5% and prints rounded up, as 13%.
        QVERIFY(lines[2].startsWith("Firefox  ") && lines[2].endsWith("yes      13%"));
        QVERIFY(lines[3].startsWith("Firefox Nightly") && lines[3].endsWith("no       Muted"));
    }

    void verbsChangeTheRowTheNameFinds_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("id");
        QTest::addColumn<Setting>("effective");
        QTest::addColumn<QString>("printed");
        QTest::newRow("mute by id") << QStringList{"mute", nightly} << nightly << Setting{true, 1}
                                    << "Firefox Nightly: Muted\n";
        // "firefox" also begins "Firefox Nightly", yet it is no ambiguity, since it equals one
        // name in full apart from case. Compare "fire" among the refused commands, which fits both
        // names only in part.
        QTest::newRow("the whole name beats a longer one")
            << QStringList{"volume", "firefox", "25"} << firefox << Setting{false, 0.25}
            << "Firefox: 25%\n";
        // The spaces and the tab around the name are dropped as well. Toggling a row that isn't
        // muted mutes it.
        QTest::newRow("part of a name, accents ignored")
            << QStringList{"toggle", "  cafe\t"} << radio << Setting{true, 1}
            << "Café Radio: Muted\n";
        // Only the printed text is rounded: the store must hold 0.125, not 0.13.
        QTest::newRow("a percent sign and decimals")
            << QStringList{"volume", "nightly", "12.5%"} << nightly << Setting{false, 0.125}
            << "Firefox Nightly: 13%\n";
        QTest::newRow("a system sound") << QStringList{"mute", "notif"} << notifications
                                        << Setting{true, 1} << "Notifications: Muted\n";
        // Asking for the state a row already has is no error; the command reports the state and
        // exits with 0.
        QTest::newRow("unmute of an unmuted row")
            << QStringList{"unmute", firefox} << firefox << Setting{false, 1} << "Firefox: 100%\n";
        // The mute flag stays false, so the row prints "0%" and not "Muted".
        QTest::newRow("volume 0 is not mute") << QStringList{"volume", "radio", "0"} << radio
                                              << Setting{false, 0} << "Café Radio: 0%\n";
    }
    void verbsChangeTheRowTheNameFinds() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, id);
        QFETCH(Setting, effective);
        QFETCH(QString, printed);
        const ChildRun run = larkspindle(arguments);
        // QCOMPARE leaves the test at the first mismatch, so a refused command shows its message
        // here rather than just a wrong status.
        QCOMPARE(run.err, QString());
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, printed);
        QCOMPARE(store().effective(id), effective);
        // Stored as the popover's change would be, and heard through a tap.
        QCOMPARE(system_->defaults().value("muted").toStringList().contains(id), effective.muted);
        int others = 0;
        for (const QString& key : {firefox, nightly, radio, notifications}) {
            // Adds 1 for each other row that has left the default setting, so a verb that hits a
            // second row gives at least 1.
            others += key != id && store().effective(key) != Setting{};
        }
        QCOMPARE(others, 0);
    }

    void volumeKeepsTheMuteAndToggleFlipsOnlyIt() {
        QCOMPARE(larkspindle({"mute", "Firefox"}).status, 0);
        QCOMPARE(larkspindle({"volume", "Firefox", "40"}).status, 0);
        // The new volume is stored under the mute without lifting it; the toggle below then lifts
        // the mute and leaves 0.4 alone.
        QCOMPARE(store().effective(firefox), (Setting{true, 0.4}));
        QCOMPARE(larkspindle({"toggle", "Firefox"}).status, 0);
        QCOMPARE(store().effective(firefox), (Setting{false, 0.4}));
    }

    void refusedCommandsChangeNothing_data() {
        QTest::addColumn<QStringList>("arguments");
        // A fragment that standard error must contain, not the whole text.
        QTest::addColumn<QString>("message");
        QTest::newRow("empty name") << QStringList{"mute", ""} << "APP is empty";
        QTest::newRow("only spaces") << QStringList{"toggle", "  \t"} << "APP is empty";
        // The closing quote is left out of the fragment because the name is cut short in the
        // message; the size check in the test relies on this row.
        QTest::newRow("10,000 characters")
            << QStringList{"mute", QString(10000, 'x')} << "no app or system sound matches “xxx";
        QTest::newRow("volume 150") << QStringList{"volume", "Firefox", "150"}
                                    << "PERCENT must be a number from 0 to 100, not “150”";
        // The leading dash must not turn the number into an option: the message has to quote it as
        // a bad PERCENT.
        QTest::newRow("volume -5") << QStringList{"volume", "Firefox", "-5"} << "not “-5”";
        QTest::newRow("volume abc") << QStringList{"volume", "Firefox", "abc"} << "not “abc”";
        // Every ordered comparison with NaN is false, so a test for "below 0 or above 100" alone
        // would let it through.
        QTest::newRow("volume NaN") << QStringList{"volume", "Firefox", "NaN"} << "not “NaN”";
        QTest::newRow("volume inf") << QStringList{"volume", "Firefox", "inf"} << "not “inf”";
        // An empty operand is present but no number, so it gets the PERCENT message; a missing one
        // gets the usage line further down.
        QTest::newRow("volume empty") << QStringList{"volume", "Firefox", ""} << "not “”";
        // The fragment stops after the first row, which is radio, the same row that leads the list
        // command's output.
        QTest::newRow("unknown app lists the rows")
            << QStringList{"mute", "Spotify"}
            << "no app or system sound matches “Spotify”; there "
               "are:\n  Café Radio  (fr.cafe.radio)\n";
        QTest::newRow("ambiguous app lists the candidates")
            << QStringList{"mute", "fire"}
            << "“fire” matches several apps or system sounds; give one of their ids:\n"
               "  Firefox  (org.mozilla.firefox)\n  Firefox Nightly  (org.mozilla.nightly)\n";
        QTest::newRow("unknown scene")
            << QStringList{"scene", "Party"}
            << "no scene matches “Party”; there are:\n  In a call  (call)";
        QTest::newRow("scene action")
            << QStringList{"scene", "focus", "maybe"} << "on, off or toggle, not “maybe”";
        QTest::newRow("missing operand")
            << QStringList{"volume", "Firefox"} << "usage: larkspindle volume APP PERCENT";
        QTest::newRow("unknown verb")
            << QStringList{"mutes", "Firefox"} << "unknown command “mutes”";
        // The list command takes --json, but mute answers it with its usage line instead of
        // ignoring it.
        QTest::newRow("json elsewhere")
            << QStringList{"mute", "--json", "Firefox"} << "usage: larkspindle mute APP";
    }
    void refusedCommandsChangeNothing() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        // Gives the store something to lose: a refused command that reset the volumes would go
        // unnoticed if they were all at their defaults.
        store().apply(Setting{false, 0.6}, radio);
        const Choices before = choices();
        const ChildRun run = larkspindle(arguments);
        QCOMPARE(run.status, CommandLine::failed);
        QCOMPARE(run.out, QString());
        QVERIFY2(run.err.startsWith("larkspindle: ") && run.err.contains(message),
                 qPrintable(run.err));
        // Applies to every row, though the name of 10,000 characters is the one that would break
        // it if echoed whole.
        QVERIFY2(run.err.size() < 1000, "a long name is cut short");
        QVERIFY(choices() == before);
    }

    void sceneVerbsActAsTheSceneButtons() {
        QCOMPARE(larkspindle({"scene", "focus", "on"}).out, "Focus is on\n");
        QCOMPARE(delegate_->scenes().activeIDText(), "focus");
        // A second "on" succeeds and leaves the scene on; it must not act as a toggle.
        QCOMPARE(larkspindle({"scene", "focus", "on"}).status, 0);
        QCOMPARE(delegate_->scenes().activeIDText(), "focus");
        // Switching off a scene that isn't the active one succeeds but leaves focus in force.
        QCOMPARE(larkspindle({"scene", "In a call", "off"}).out, "In a call is off\n");
        QCOMPARE(delegate_->scenes().activeIDText(), "focus");
        // Without an action the scene is toggled, here from off to on. It takes the place of
        // focus, as one scene at most is active.
        QCOMPARE(larkspindle({"scene", "in a CALL"}).out, "In a call is on\n");
        QCOMPARE(store().activeScene()->id, "call");
        QCOMPARE(larkspindle({"scene", "call", "off"}).status, 0);
        // Ending the call scene leaves none active; focus, which it replaced, does not come back.
        QCOMPARE(delegate_->scenes().activeID(), std::nullopt);
        QVERIFY(!store().activeScene());
    }

    void unmuteAllEndsTheSceneAndTheMutes() {
        QCOMPARE(larkspindle({"mute", "Firefox"}).status, 0);
        QCOMPARE(larkspindle({"scene", "focus", "on"}).status, 0);
        // Both a mute and a scene are in force at this point, so the single command below has to
        // clear the two together.
        QVERIFY(store().canUnmuteAll());
        QCOMPARE(larkspindle({"unmute-all"}).status, 0);
        QVERIFY(store().muted().isEmpty());
        QCOMPARE(delegate_->scenes().activeID(), std::nullopt);
        QVERIFY(!store().canUnmuteAll());
    }

    void launchUrlsTheInstanceCannotUseExitOne_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("status");
        // KEY is a placeholder: the real key belongs to the instance that init() builds, so the
        // test fills it in.
        QTest::newRow("scene on") << "larkspindle://scene/focus/on?key=KEY" << 0;
        // URL schemes don't depend on case, so this link has to work like the one above.
        QTest::newRow("scheme in capitals") << "LARKSPINDLE://scene/focus/on?key=KEY" << 0;
        QTest::newRow("wrong key") << "larkspindle://scene/focus/on?key=nope" << 1;
        QTest::newRow("no key") << "larkspindle://scene/focus/on" << 1;
        QTest::newRow("unknown scene") << "larkspindle://scene/party/on?key=KEY" << 1;
        QTest::newRow("not our scheme") << "https://example.com/scene/focus/on?key=KEY" << 1;
    }
    void launchUrlsTheInstanceCannotUseExitOne() {
        QFETCH(QString, url);
        QFETCH(int, status);
        // Takes what follows "key=" in a link the instance makes itself, which relies on the key
        // being the link's last part.
        const QString key =
            delegate_->scenes().link(SoundScene::defaults().first(), "on").split("key=")[1];
        // The replacement is case-sensitive, so the parameter name "key" survives; rows without
        // the placeholder are sent as they are.
        const ChildRun run = larkspindle({url.replace("KEY", key)});
        QCOMPARE(run.status, status);
        // A refused link must leave no scene active, which reads as an empty text.
        QCOMPARE(delegate_->scenes().activeIDText(), status == 0 ? "focus" : "");
        if (status != 0) {
            QVERIFY2(run.err.startsWith("larkspindle: Larkspindle could not use “"),
                     qPrintable(run.err));
            // The key is not printed: standard error may end in a log.
            QVERIFY(!run.err.contains(key));
        }
    }

    // The instance's own launch keeps running; what it could not use is told on standard error.
    void firstLaunchTellsUnusableUrls() {
        const QString good = QStringLiteral("larkspindle://scene/focus/on?key=") + firstLaunchKey;
        const QString unknown =
            QStringLiteral("larkspindle://scene/party/on?key=") + firstLaunchKey;
        // The unusable link comes first, so "focus" in the output proves that the launch went on
        // to the next one.
        const ChildRun run = test::runChild({"--first", unknown, good});
        // Unlike a client's launch, which exits with 1 for such a link, the instance's own launch
        // still ends with 0.
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, "focus\n");
        // Last on standard error, after whatever the controller logged: the launch's own report.
        QVERIFY2(run.err.endsWith("larkspindle: Larkspindle could not use "
                                  "“larkspindle://scene/party/on?…”: it is not a scene URL, "
                                  "names no scene, or its key is wrong or missing\n"),
                 qPrintable(run.err));
        // Exactly one report: the good link must not draw one.
        QCOMPARE(run.err.count("could not use"), 1);
        QVERIFY(!run.err.contains(firstLaunchKey));
    }

    void helpAndVersionNeedNoInstance() {
        // Closes the socket, so the child has to answer from its own code alone.
        instance_.reset();
        const ChildRun help = larkspindle({"--help"});
        QCOMPARE(help.status, 0);
        QVERIFY(help.out.startsWith("Usage: larkspindle [URL...]\n"));
        QVERIFY(help.out.contains("volume APP PERCENT"));
        const ChildRun version = larkspindle({"-v"});
        QCOMPARE(version.status, 0);
        // LK_VERSION is a string literal joined to its neighbours at compile time; parent and
        // child are the same binary, so they agree on it.
        QCOMPARE(version.out, "larkspindle " LK_VERSION "\n");
        const ChildRun unknown = larkspindle({"--loud"});
        QCOMPARE(unknown.status, CommandLine::failed);
        QCOMPARE(unknown.err, "larkspindle: Unknown option 'loud'. (see larkspindle --help)\n");
    }

    void withoutInstanceAVerbExitsTwo() {
        instance_.reset();
        const ChildRun run = larkspindle({"mute", "Firefox"});
        // A status of its own, so a script can tell "not running" from a refused command.
        QCOMPARE(run.status, CommandLine::notRunning);
        QVERIFY2(run.err.contains("Larkspindle is not running. Start it"), qPrintable(run.err));
        // The store still lives in this process, but with the socket gone the child has no way to
        // it.
        QVERIFY(store().muted().isEmpty());
    }
};

// The first launch, given URLs: the process becomes the instance on the simulated platform
// and prints the scene in force once they are handled.
int firstLaunch(const QStringList& arguments) {
    SceneFixture system(QDateTime(QDate(2026, 1, 5), QTime(8, 0)), [](SceneFixture& f) {
        // Written while the fixture is being set up, before the controller exists, so the
        // controller starts with the key that the test's links carry.
        Keychain(f.secrets()).write(firstLaunchKey, Keychain::linkKeyAccount);
    });
    // The locals are destroyed in reverse order, controller first and platform last, as cleanup()
    // does by hand.
    HotKeyCenter hotKeys;
    hotKeys.setService(&system.hotKeys());
    AppDelegate delegate(system.platform(), hotKeys);
    CommandLine(delegate).startWith(arguments);
    // The text is a temporary that lives until the call ends, so the pointer from qPrintable must
    // be used within this statement.
    std::fputs(qPrintable(delegate.scenes().activeIDText() + '\n'), stdout);
    return 0;
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The child modes are told apart before Qt Test sees the arguments, as it would take them for
    // its own. With the path but no verb, mid(3) is simply empty.
    if (args.size() >= 3 && args[1] == "--client") {
        return CommandLine::runClient(args.mid(3), args[2]);
    }
    if (args.size() >= 2 && args[1] == "--first") {
        return firstLaunch(args.mid(2));
    }
    TestAppCommandLine test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_app_commandline.moc"
