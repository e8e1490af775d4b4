// The graph questions behind the process list, the default device and routing, on
// hand-made graphs.
#include <QtTest>

#include "platform/linux/pipewire/ObjectIdTable.h"
#include "platform/linux/pipewire/PipeWireGraph.h"
#include "platform/linux/pipewire/TapRouting.h"

using namespace lk;
using Node = PipeWireGraph::Node;
using Client = PipeWireGraph::Client;

namespace {

// Speakers and microphone are ids that baseGraph() fills. 50 is absent from it, so a test must add
// that node itself, or may use it as a node the graph doesn't know.
constexpr std::uint32_t kSpeakers = 30, kMic = 31, kMonitorRecorder = 50;

// The node's id isn't set here because it is the key in g.nodes, while the serial is a separate
// number. Fields not named here, such as the client id, pid and link group, keep their defaults
// until a test sets them.
Node makeNode(std::uint64_t serial, const QString& name, const QString& cls, const QString& state) {
    Node n;
    n.serial = serial;
    n.name = name;
    n.mediaClass = cls;
    n.state = state;
    return n;
}

// An empty optional stands for a client that reported no pid, which is not the same input as a
// reported 0.
Client makeClient(std::optional<std::int32_t> pid) {
    Client c;
    c.pid = pid;
    return c;
}

// speakers (sink), microphone (source), and clients 40.. with one stream node each.
PipeWireGraph baseGraph() {
    // Both devices have a serial equal to their id, so a lookup of 30 or 31 can't tell the two
    // apart. Tests that must do so add a node where they differ, such as 32 with serial 132.
    PipeWireGraph g;
    g.nodes[kSpeakers] = makeNode(30, "speakers", "Audio/Sink", "running");
    g.nodes[kMic] = makeNode(31, "microphone", "Audio/Source/Virtual", "running");
    // Metadata is keyed by subject and key together. Subject 0 is used here for a global setting,
    // while per-stream entries in later tests use the stream's node id.
    g.metadata[{0u, "default.audio.sink"}] = {"Spa:String:JSON", "{\"name\":\"speakers\"}"};
    return g;
}

// Both the client and the node are replaced whole, so flags like secPid, linkGroup or captureSink
// must be set after this call or they are lost. The serial is the node id plus 100 (node 60 gets
// 160). No link is made, so a recorder added here is not yet connected to anything.
void addStream(PipeWireGraph& g, std::uint32_t node, std::uint32_t client, std::int32_t pid,
               const QString& cls, const QString& state) {
    g.clients[client] = makeClient(pid);
    g.nodes[node] = makeNode(node + 100, "app", cls, state);
    // This id is the tie between a stream and its client, through which pidOf() finds the client's
    // pid.
    g.nodes[node].clientId = client;
}

}  // namespace

// Qt Test runs each slot by itself and, where a slot has a twin ending in _data, once for each row
// of that table. Every test builds its own graph by value, so nothing carries over between rows
// and no PipeWire server is needed.
class TestPipeWireGraph : public QObject {
    Q_OBJECT

private slots:
    // Output follows from the state alone, but input needs both a running state and a link from a
    // real source. The rows change one of these at a time to show that neither is enough for a
    // recorder.
    void processFlags_data() {
        QTest::addColumn<QString>("cls");
        QTest::addColumn<QString>("state");
        QTest::addColumn<std::uint32_t>("linkedFrom");  // 0: no link
        QTest::addColumn<bool>("output");
        QTest::addColumn<bool>("input");
        QTest::newRow("running playback is output") << "Stream/Output/Audio"
                                                    << "running" << 0u << true << false;
        QTest::newRow("corked playback is neither") << "Stream/Output/Audio"
                                                    << "suspended" << 0u << false << false;
        QTest::newRow("recording the microphone is input") << "Stream/Input/Audio"
                                                           << "running" << kMic << false << true;
        // The link starts at a sink, so the stream records what is being played and not what a
        // microphone hears.
        QTest::newRow("recording a sink's monitor is not input")
            << "Stream/Input/Audio"
            << "running" << kSpeakers << false << false;
        QTest::newRow("idle recorder is not input") << "Stream/Input/Audio"
                                                    << "idle" << kMic << false << false;
        QTest::newRow("running recorder with no link yet is not input")
            << "Stream/Input/Audio"
            << "running" << 0u << false << false;
    }
    void processFlags() {
        QFETCH(QString, cls);
        QFETCH(QString, state);
        QFETCH(std::uint32_t, linkedFrom);
        QFETCH(bool, output);
        QFETCH(bool, input);
        PipeWireGraph g = baseGraph();
        addStream(g, 60, 40, 1234, cls, state);
        // A link is written as {from node, to node}, so the recorder is the second entry. With 0
        // no link is added, which is the case of a recorder that has just started.
        if (linkedFrom) {
            g.links[70] = {linkedFrom, 60};
        }
        const auto list = g.processes();
        // The process is listed even when both flags are false, so a corked player stays in the
        // list. The two devices add no entry of their own, as they have no client.
        QCOMPARE(list.size(), std::size_t(1));
        QCOMPARE(list[0].pid, 1234);
        QCOMPARE(list[0].runningOutput, output);
        QCOMPARE(list[0].runningInput, input);
    }

    void captureSinkFlagMarksAMonitorRecorder() {
        PipeWireGraph g = baseGraph();
        addStream(g, kMonitorRecorder, 40, 77, "Stream/Input/Audio", "running");
        // The link below comes from the microphone, which would normally count as input. Only this
        // flag can therefore turn the result to false.
        g.nodes[kMonitorRecorder].captureSink = true;
        g.links[70] = {kMic, kMonitorRecorder};
        QVERIFY(!g.processes()[0].runningInput);
    }

    void oneProcessPerPidAcrossClientsAndStreams() {
        PipeWireGraph g = baseGraph();
        // Pid 500 has two clients with one stream each, the first suspended and the second
        // running. They must merge into one entry whose output flag is true if either stream runs,
        // whichever comes first.
        addStream(g, 60, 40, 500, "Stream/Output/Audio", "suspended");
        addStream(g, 61, 41, 500, "Stream/Output/Audio", "running");
        addStream(g, 62, 42, 600, "Stream/Output/Audio", "running");
        g.clients[43] = makeClient(700);  // a client without streams is not listed
        const auto list = g.processes();
        QCOMPARE(list.size(), std::size_t(2));
        QCOMPARE(list[0].pid, 500);
        QVERIFY(list[0].runningOutput);
        QCOMPARE(list[1].pid, 600);
        // Known pids come from the clients and not from the streams, so 700 appears here though
        // processes() leaves it out. Pid 500 appears once despite its two clients.
        QCOMPARE(g.knownPids(), (std::vector<std::int32_t>{500, 600, 700}));
    }

    // Plumbing the server, the session manager or a filter owns is nobody's process.
    void onlyAppStreamsMakeProcesses_data() {
        QTest::addColumn<QString>("linkGroup");
        QTest::addColumn<bool>("isVirtual");
        QTest::addColumn<bool>("serverSide");
        QTest::addColumn<bool>("listed");
        QTest::newRow("a player's stream") << "" << false << false << true;
        QTest::newRow("pw-loopback's playback end")
            << "loopback-18235-18" << true << false << false;
        // The virtual flag is off here and the link group is empty in the next row, so each mark
        // is shown to be enough by itself.
        QTest::newRow("filter-chain output (link group only)")
            << "filter-chain-9-17" << false << false << false;
        QTest::newRow("virtual device end") << "" << true << false << false;
        QTest::newRow("a pulse module's stream (pipewire-pulse's own client)")
            << "" << false << true << false;
    }
    void onlyAppStreamsMakeProcesses() {
        QFETCH(QString, linkGroup);
        QFETCH(bool, isVirtual);
        QFETCH(bool, serverSide);
        QFETCH(bool, listed);
        // Each row runs for playback and for recording, because the marks must exclude a stream in
        // either direction.
        for (const QString cls : {"Stream/Output/Audio", "Stream/Input/Audio"}) {
            PipeWireGraph g = baseGraph();
            addStream(g, 60, 40, 900, cls, "running");
            g.nodes[60].linkGroup = linkGroup;
            g.nodes[60].isVirtual = isVirtual;
            g.clients[40].serverSide = serverSide;
            // The recorder gets a live microphone link, so a marked one is left out even while it
            // really records.
            if (cls.contains("Input")) {
                g.links[70] = {kMic, 60};
            }
            QCOMPARE(g.isAppStream(g.nodes[60]), listed);
            QCOMPARE(g.processes().size(), std::size_t(listed ? 1 : 0));
            // Never routed to a tap, per-source or global.
            const TapRouting::Tap perSource{80, {900}, false, {}, {}};
            // The exclusive flag turns the pid set into a list of those left out. With an empty
            // set this tap wants every stream it may have, which makes it the strictest check that
            // a marked stream stays put.
            const TapRouting::Tap global{81, {}, true, {}, {}};
            // The 1 is passed as our own pid. No stream here has it, so a stream can't be refused
            // merely for being ours, and the expected result depends on the marks alone.
            const bool routed =
                !TapRouting::wanted(g, {perSource}, 1, "larkspindle.tap.").empty() ||
                !TapRouting::wanted(g, {global}, 1, "larkspindle.tap.").empty();
            // Being listed as a process is not enough to be routed: recording streams are listed
            // but never moved to a tap.
            QCOMPARE(routed, listed && cls.contains("Output"));
        }
    }

    // A sandboxed client reports the pid it has inside its namespace; the server saw the host
    // pid connect. Two sandboxes both report pid 2.
    void sandboxedClientsAreTheirHostPids_data() {
        QTest::addColumn<QString>("api");
        QTest::addColumn<int>("reported");
        QTest::addColumn<int>("secPid");
        QTest::addColumn<int>("expected");
        QTest::newRow("native client on the host") << "" << 4000 << 4000 << 4000;
        QTest::newRow("native client in a pid namespace") << "" << 2 << 4000 << 4000;
        // For a pulse client the connection seen by the server belongs to pipewire-pulse (18203
        // here), so the reported pid 4000 has to win. For the native rows it is the other way
        // round, and 2 gives way to 4000.
        QTest::newRow("pulse client: the connection is pipewire-pulse's")
            << "pipewire-pulse" << 4000 << 18203 << 4000;
    }
    void sandboxedClientsAreTheirHostPids() {
        QFETCH(QString, api);
        QFETCH(int, reported);
        QFETCH(int, secPid);
        QFETCH(int, expected);
        PipeWireGraph g = baseGraph();
        addStream(g, 60, 40, reported, "Stream/Output/Audio", "running");
        // Set after addStream(), which would otherwise replace the client and drop it.
        g.clients[40].secPid = secPid;
        g.clients[40].api = api;
        g.clients[40].portalAppId = "org.example.Player";
        QCOMPARE(g.processes().at(0).pid, expected);
        // The app id must be found under the same pid that processes() hands out. If the two
        // disagreed, a caller could not look up a process it had just been given.
        QCOMPARE(g.bundleIdOf(expected), std::optional<QString>("org.example.Player"));
        // The whole list is compared, so the pid from inside the sandbox must not turn up as an
        // extra entry beside the host pid.
        QCOMPARE(g.knownPids(), std::vector<std::int32_t>{expected});
    }

    void twoSandboxesNeverCollide() {
        PipeWireGraph g = baseGraph();
        addStream(g, 60, 40, 2, "Stream/Output/Audio", "running");
        addStream(g, 61, 41, 2, "Stream/Output/Audio", "running");
        // Grouped by the reported pid, both streams would fall into one process for pid 2. The two
        // connection pids keep them apart as 5001 and 5002.
        g.clients[40].secPid = 5001;
        g.clients[41].secPid = 5002;
        const auto list = g.processes();
        QCOMPARE(list.size(), std::size_t(2));
        QCOMPARE(list[0].pid, 5001);
        QCOMPARE(list[1].pid, 5002);
    }

    // The client's pid is asked first and the node's own second. Zero and negative values count as
    // absent, so no process is ever made for them.
    void pidFallsBackToTheNodeAndNeverIsZero_data() {
        QTest::addColumn<std::optional<std::int32_t>>("clientPid");
        QTest::addColumn<std::optional<std::int32_t>>("nodePid");
        QTest::addColumn<std::optional<std::int32_t>>("expected");
        QTest::newRow("client pid wins")
            << std::optional(10) << std::optional(20) << std::optional(10);
        QTest::newRow("node pid when the client has none")
            << std::optional<std::int32_t>() << std::optional(20) << std::optional(20);
        QTest::newRow("zero is no pid")
            << std::optional(0) << std::optional(0) << std::optional<std::int32_t>();
        QTest::newRow("negative is no pid")
            << std::optional(-1) << std::optional<std::int32_t>() << std::optional<std::int32_t>();
    }
    void pidFallsBackToTheNodeAndNeverIsZero() {
        QFETCH(std::optional<std::int32_t>, clientPid);
        QFETCH(std::optional<std::int32_t>, nodePid);
        QFETCH(std::optional<std::int32_t>, expected);
        PipeWireGraph g = baseGraph();
        // The stream is put together by hand because addStream() takes a plain number and can't
        // express a client without a pid.
        g.clients[40] = makeClient(clientPid);
        g.nodes[60] = makeNode(160, "app", "Stream/Output/Audio", "running");
        g.nodes[60].clientId = 40;
        g.nodes[60].pid = nodePid;
        QCOMPARE(g.pidOf(g.nodes[60]), expected);
        // A stream whose pid can't be found makes no process at all, instead of one with a made-up
        // pid.
        QCOMPARE(g.processes().size(), std::size_t(expected ? 1 : 0));
    }

    void bundleId_data() {
        QTest::addColumn<QString>("portal");
        QTest::addColumn<QString>("clientAppId");
        QTest::addColumn<QString>("nodeAppId");
        QTest::addColumn<std::optional<QString>>("expected");
        // All three sources are asked in order: the portal's id, the client's application id, then
        // the stream's. Here the first two are both set and differ, which shows that the portal's
        // id wins.
        QTest::newRow("flatpak app id wins") << "com.spotify.Client"
                                             << "spotify"
                                             << "" << std::optional<QString>("com.spotify.Client");
        QTest::newRow("application.id of the client")
            << ""
            << "org.gnome.Rhythmbox3"
            << "" << std::optional<QString>("org.gnome.Rhythmbox3");
        QTest::newRow("application.id of a stream")
            << ""
            << ""
            << "firefox" << std::optional<QString>("firefox");
        // Empty strings must come out as no value, not as an empty id, so that a caller need only
        // test the optional.
        QTest::newRow("none is absent") << ""
                                        << ""
                                        << "" << std::optional<QString>();
    }
    void bundleId() {
        QFETCH(QString, portal);
        QFETCH(QString, clientAppId);
        QFETCH(QString, nodeAppId);
        QFETCH(std::optional<QString>, expected);
        PipeWireGraph g = baseGraph();
        addStream(g, 60, 40, 99, "Stream/Output/Audio", "running");
        g.clients[40].portalAppId = portal;
        g.clients[40].applicationId = clientAppId;
        g.nodes[60].applicationId = nodeAppId;
        QCOMPARE(g.bundleIdOf(99), expected);
    }

    void defaultSink_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<std::optional<QString>>("expected");
        QTest::newRow("json name")
            << "{\"name\":\"speakers\"}" << std::optional<QString>("speakers");
        // A bare name is refused and not taken as the sink's name, since the value has to be a
        // JSON object with a name in it.
        QTest::newRow("not json") << "speakers" << std::optional<QString>();
        QTest::newRow("empty name") << "{\"name\":\"\"}" << std::optional<QString>();
    }
    void defaultSink() {
        QFETCH(QString, value);
        QFETCH(std::optional<QString>, expected);
        PipeWireGraph g = baseGraph();
        // Only the value changes and the declared type stays JSON, so the bad rows are refused for
        // their content.
        g.metadata[{0u, "default.audio.sink"}].value = value;
        QCOMPARE(g.defaultSinkName(), expected);
    }

    // The count must not depend on how the list is written, with spaces or with commas. An empty
    // list gives 0, so a caller must be ready for a node with no channels.
    void channelsFromPosition_data() {
        QTest::addColumn<QString>("position");
        QTest::addColumn<int>("channels");
        QTest::newRow("stereo") << "[ FL FR ]" << 2;
        QTest::newRow("commas") << "[FL,FR,FC,LFE,RL,RR]" << 6;
        QTest::newRow("mono") << "[ MONO ]" << 1;
        QTest::newRow("empty") << "[ ]" << 0;
    }
    void channelsFromPosition() {
        QFETCH(QString, position);
        QFETCH(int, channels);
        QCOMPARE(PipeWireGraph::channelsFromPosition(position), channels);
    }

    // The filter links a sink's playback ports in the node's own order, whatever order the
    // globals came in.
    // Only a stream made in its app's own process counts, not a pulse client's (made in
    // pipewire-pulse) nor one linked elsewhere.
    void nativeStreamIntoANode_data() {
        QTest::addColumn<QString>("api");
        QTest::addColumn<bool>("linkedThere");
        QTest::addColumn<bool>("native");
        QTest::newRow("pulse client") << "pipewire-pulse" << true << false;
        QTest::newRow("native client") << "" << true << true;
        QTest::newRow("native client, linked elsewhere") << "" << false << false;
    }
    void nativeStreamIntoANode() {
        QFETCH(QString, api);
        QFETCH(bool, linkedThere);
        QFETCH(bool, native);
        // The watched sink is node 60 in this test, and the stream, which is 60 in most others, is
        // node 70.
        constexpr std::uint32_t kCatch = 60;
        PipeWireGraph g = baseGraph();
        g.nodes[kCatch] = makeNode(60, "catch", "Audio/Sink", "running");
        addStream(g, 70, 40, 1234, "Stream/Output/Audio", "running");
        g.clients[40].api = api;
        // The stream is linked in every row, to the speakers if not to the watched sink. The third
        // row is therefore false because of where the link goes, not because there is none.
        g.links[80] = PipeWireGraph::Link{70, linkedThere ? kCatch : kSpeakers};
        QCOMPARE(g.hasNativeStreamInto(kCatch), native);
    }

    void audioPortsInTheNodesOrder() {
        using Port = PipeWireGraph::Port;
        PipeWireGraph g = baseGraph();
        // The fields are the node, whether it is an output port, its place in the node, its
        // channel and whether it carries audio. The ids are shuffled against the places on
        // purpose.
        g.ports[93] = Port{kSpeakers, false, 1, "FR", true};
        g.ports[90] = Port{kSpeakers, true, 1, "FR", true};  // monitor
        g.ports[91] = Port{kSpeakers, false, 0, "FL", true};
        g.ports[92] = Port{kSpeakers, true, 0, "FL", true};  // monitor
        g.ports[94] = Port{kSpeakers, false, 2, "", false};  // control
        g.ports[95] = Port{kMic, false, 0, "MONO", true};
        // Port 94 is dropped because it carries no audio and 95 because it belongs to the
        // microphone.
        QCOMPARE(g.audioPorts(kSpeakers, false), (std::vector<std::uint32_t>{91, 93}));
        // This is the case that proves the order. Sorted by id the monitor ports would be 90, 92,
        // but by place in the node they are 92 (place 0) and then 90 (place 1).
        QCOMPARE(g.audioPorts(kSpeakers, true), (std::vector<std::uint32_t>{92, 90}));
        // A node that isn't in the graph gives an empty list, not a failure.
        QVERIFY(g.audioPorts(kMonitorRecorder, false).empty());
    }

    void danglingTargets_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("dangling");
        QTest::newRow("serial of a gone tap") << "target.object"
                                              << "999" << true;
        // 30 is the serial of the speakers, which are in the graph, so the entry still leads
        // somewhere and must stay.
        QTest::newRow("serial of a live sink") << "target.object"
                                               << "30" << false;
        QTest::newRow("node id of a gone node") << "target.node"
                                                << "998" << true;
        // -1 is not the id of a missing node but the way to say "use the default", so it must not
        // be cleared.
        QTest::newRow("follow the default stays") << "target.node"
                                                  << "-1" << false;
        // A name that matches nothing is kept, as the device may only be unplugged. A missing name
        // is dangling only when it starts with our own tap prefix, as two rows below.
        QTest::newRow("the user's sink by name may come back") << "target.object"
                                                               << "bluetooth-headset" << false;
        QTest::newRow("our gone tap by name") << "target.object"
                                              << "larkspindle.tap.3" << true;
        QTest::newRow("other keys are not routing") << "volume"
                                                    << "999" << false;
    }
    void danglingTargets() {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(bool, dangling);
        PipeWireGraph g = baseGraph();
        addStream(g, 60, 40, 99, "Stream/Output/Audio", "running");
        // The entry belongs to stream 60, which is alive, so it is the value and not the subject
        // that decides the result.
        g.metadata[{60u, key}] = {"Spa:Id", value};
        const auto found = g.danglingTargets("larkspindle.tap.");
        QCOMPARE(!found.empty(), dangling);
    }

    void routing_data() {
        QTest::addColumn<bool>("exclusive");
        QTest::addColumn<QList<int>>("pids");  // per-source: taken; exclusive: left out
        QTest::addColumn<QList<int>>("routed");
        // Streams: 60 pid 100, 61 pid 200, 62 pid 300 (ours), 63 pid 400 (a filter)
        QTest::newRow("per-source takes its pid") << false << QList<int>{100} << QList<int>{60};
        // Pid 300 owns both 62 and 65. Only 62 may be taken: 65 carries the tap prefix in its
        // name, and feeding a tap its own output would make a loop.
        QTest::newRow("per-source may take ours, never a tap's own output")
            << false << QList<int>{300} << QList<int>{62};
        // 60 is excluded by pid, 62 and 65 are ours, 63 has a link group and 64 records, so only
        // 61 is left.
        QTest::newRow("global takes all but the excluded, ours and filters")
            << true << QList<int>{100} << QList<int>{61};
    }
    void routing() {
        QFETCH(bool, exclusive);
        QFETCH(QList<int>, pids);
        QFETCH(QList<int>, routed);
        PipeWireGraph g = baseGraph();
        addStream(g, 60, 40, 100, "Stream/Output/Audio", "running");
        addStream(g, 61, 41, 200, "Stream/Output/Audio", "running");
        addStream(g, 62, 42, 300, "Stream/Output/Audio", "running");
        addStream(g, 63, 43, 400, "Stream/Output/Audio", "running");
        g.nodes[63].linkGroup = "loopback-1";
        addStream(g, 64, 44, 200, "Stream/Input/Audio", "running");   // capture never moves
        addStream(g, 65, 45, 300, "Stream/Output/Audio", "running");  // a tap's own output
        // addStream() names every stream "app", so the tap's name has to be put in afterwards.
        g.nodes[65].name = "larkspindle.tap.0.playback";
        TapRouting::Tap tap{
            80, std::set<std::int32_t>(pids.begin(), pids.end()), exclusive, {}, {}};
        // 300 is passed as our own pid. It keeps our streams out of an exclusive tap, but doesn't
        // stop a per-source tap that asks for that pid by number.
        const auto wanted = TapRouting::wanted(g, {tap}, 300, "larkspindle.tap.");
        QList<int> got;
        for (const auto& [node, sink] : wanted) {
            QCOMPARE(sink, 80u);
            got.append(int(node));
        }
        QCOMPARE(got, routed);
    }

    // Where a stream belongs when a tap lets it go: headphones 32 (serial 132) beside the
    // default speakers, and a tap sink of ours, 33.
    void homeSink_data() {
        // The rows set up to three hints against each other: the user's routing entry, the target
        // the stream was made with, and the sink it is linked to now. They count in that order,
        // and a hint that leads nowhere or to one of our sinks is passed over.
        QTest::addColumn<QString>("madeFor");  // the stream's own target.object
        QTest::addColumn<QString>("userKey");  // a routing entry of the user's
        QTest::addColumn<QString>("userValue");
        QTest::addColumn<int>("linkedTo");  // 0: not linked
        QTest::addColumn<int>("home");      // 0: follows the default
        // The stream is linked to the speakers, but as they are the default the answer is 0.
        // Naming them would pin the stream there when the default changes later.
        QTest::newRow("follows the default") << ""
                                             << ""
                                             << "" << int(kSpeakers) << 0;
        QTest::newRow("made for a sink by name") << "headphones"
                                                 << ""
                                                 << "" << 0 << 32;
        QTest::newRow("made for a sink by serial") << "132"
                                                   << ""
                                                   << "" << 0 << 32;
        QTest::newRow("moved by the user, by serial") << ""
                                                      << "target.object"
                                                      << "132" << int(kSpeakers) << 32;
        QTest::newRow("moved by the user, by node id") << ""
                                                       << "target.node"
                                                       << "32" << 0 << 32;
        QTest::newRow("the user's move wins over its own target") << "headphones"
                                                                  << "target.object"
                                                                  << "30" << 0 << int(kSpeakers);
        // A link to a sink other than the default counts as a choice, even with no target and no
        // entry by the user.
        QTest::newRow("put there by the session manager") << ""
                                                          << ""
                                                          << "" << 32 << 32;
        // Both the target and the link lead to our tap sink 33. Sending a stream back there would
        // defeat letting it go, so it follows the default.
        QTest::newRow("never one of our sinks") << "larkspindle.tap.0"
                                                << ""
                                                << "" << 33 << 0;
        QTest::newRow("a target that is gone follows the default") << "199"
                                                                   << ""
                                                                   << "" << 0 << 0;
    }
    void homeSink() {
        QFETCH(QString, madeFor);
        QFETCH(QString, userKey);
        QFETCH(QString, userValue);
        QFETCH(int, linkedTo);
        QFETCH(int, home);
        PipeWireGraph g = baseGraph();
        // Id 32 and serial 132 differ on purpose: target.object holds a serial or a name and
        // target.node holds an id, and mixing them up would miss this sink.
        g.nodes[32] = makeNode(132, "headphones", "Audio/Sink", "running");
        g.nodes[33] = makeNode(133, "larkspindle.tap.0", "Audio/Sink", "running");
        addStream(g, 60, 40, 100, "Stream/Output/Audio", "running");
        g.nodes[60].target = madeFor;
        if (linkedTo != 0) {
            g.links[70] = {60, std::uint32_t(linkedTo)};
        }
        // Left empty when the user made no entry, which is how homeSink() is told to go on to the
        // other hints.
        std::optional<std::pair<QString, PipeWireGraph::MetadataValue>> user;
        if (!userKey.isEmpty()) {
            user.emplace(userKey, PipeWireGraph::MetadataValue{"Spa:Id", userValue});
        }
        const auto got = TapRouting::homeSink(g, 60, user, kSpeakers, "larkspindle.tap.");
        // No node here has id 0, so 0 can stand for "no home of its own".
        QCOMPARE(got.value_or(0), std::uint32_t(home));
    }

    void streamsGoToTheLegOfTheirHomeSink() {
        PipeWireGraph g = baseGraph();
        addStream(g, 60, 40, 100, "Stream/Output/Audio", "running");
        addStream(g, 61, 41, 100, "Stream/Output/Audio", "running");
        addStream(g, 62, 42, 100, "Stream/Output/Audio", "running");
        // Leg 80 plays into the speakers, 81 into the headphones (32).
        const TapRouting::Tap tap{80, {100}, false, {}, {{kSpeakers, 80}, {32, 81}}};
        const auto wanted =
            TapRouting::wanted(g, {tap}, 1, "larkspindle.tap.", {},
                               [](std::uint32_t stream) -> std::optional<std::uint32_t> {
                                   // The home of 60 is sink 32, whose leg is 81. Stream 61 has no
                                   // home of its own and 62 has one without a leg, and both fall
                                   // back to the main sink 80 so that neither is left out of the
                                   // tap.
                                   if (stream == 60) {
                                       return 32;
                                   }
                                   if (stream == 62) {
                                       return 34;  // a sink the tap has no leg for
                                   }
                                   return std::nullopt;
                               });
        QCOMPARE(wanted.at(60), 81u);
        QCOMPARE(wanted.at(61), 80u);
        QCOMPARE(wanted.at(62), 80u);
    }

    // Which tap input each of a stream's ports feeds: a stream links its own ports straight to
    // its tap, so a port fed to the wrong channel or to none is heard on one side only.
    void streamPortsFeedTheirChannel_data() {
        QTest::addColumn<QStringList>("channels");  // the stream's ports, in the node's order
        QTest::addColumn<QList<int>>("inputs");     // the input each feeds, in the same order
        QTest::newRow("stereo") << QStringList{"FL", "FR"} << QList<int>{0, 1};
        // One port feeds both inputs, so the result has more entries than the stream has ports.
        QTest::newRow("mono into both") << QStringList{"MONO"} << QList<int>{0, 1};
        QTest::newRow("by name, not by place") << QStringList{"FR", "FL"} << QList<int>{1, 0};
        // Names that aren't left or right fall back to the port's place, and the third port comes
        // round to input 0 instead of being left silent.
        QTest::newRow("unnamed, by place")
            << QStringList{"AUX0", "AUX1", "AUX2"} << QList<int>{0, 1, 0};
        QTest::newRow("no ports") << QStringList{} << QList<int>{};
    }
    void streamPortsFeedTheirChannel() {
        QFETCH(QStringList, channels);
        QFETCH(QList<int>, inputs);
        PipeWireGraph g = baseGraph();
        addStream(g, 60, 40, 100, "Stream/Output/Audio", "running");
        for (int i = 0; i < channels.size(); ++i) {
            // Globals in reverse, to show the node's own order counts.
            g.ports[std::uint32_t(99 - i)] =
                PipeWireGraph::Port{60, true, std::uint32_t(i), channels[i], true};
        }
        // If this port counted, it would add an input to every row, including the one that expects
        // none.
        g.ports[120] = PipeWireGraph::Port{60, true, 9, "", false};  // control
        QList<int> got;
        std::uint32_t last = 0;
        for (const auto& [port, input] : TapRouting::inputsOf(g, 60)) {
            // The port is checked only when it changes, because a mono port comes twice. For MONO
            // the pairs are (99, 0) and (99, 1): the first is compared with 99 - 0, and the second
            // must be skipped, as 99 - 1 would be wrong for it.
            if (port != last) {
                QCOMPARE(port, std::uint32_t(99 - got.size()));
            }
            last = port;
            got.push_back(int(input));
        }
        QCOMPARE(got, inputs);
    }

    void perSourceTapWinsOverTheGlobalOne() {
        PipeWireGraph g = baseGraph();
        addStream(g, 60, 40, 100, "Stream/Output/Audio", "running");
        addStream(g, 61, 41, 200, "Stream/Output/Audio", "running");
        // Pid 100 is left out of the global tap and taken by the other, so stream 60 goes to 81.
        // Pid 200 is in neither set and goes to the global tap's 80.
        const TapRouting::Tap global{80, {100}, true, {}, {}};
        const TapRouting::Tap kept{81, {100}, false, {}, {}};
        const auto wanted = TapRouting::wanted(g, {global, kept}, 1, "larkspindle.tap.");
        QCOMPARE(wanted.at(60), 81u);
        QCOMPARE(wanted.at(61), 80u);
    }

    // Newcomers: streams of processes nobody has placed by pid yet go by their app. Taps:
    // 80 per-source of pid 100 (app "muted"), 81 global leaving out pid 500 (app "kept").
    void newcomersGoByTheirApp_data() {
        QTest::addColumn<int>("pid");
        QTest::addColumn<QString>("app");  // what the resolver says; empty for nothing
        QTest::addColumn<int>("sink");     // 0: left where it plays
        QTest::newRow("a new process of the muted app, to its tap") << 101 << "muted" << 80;
        // Neither tap holds pid 501, but its app is on the global tap's list of those left out, so
        // it stays where it plays.
        QTest::newRow("a new process of the kept app, left out of the global one")
            << 501 << "kept" << 0;
        QTest::newRow("a new process of another app, to the global one") << 601 << "other" << 81;
        QTest::newRow("an app not decided, to the global one as before") << 701 << "" << 81;
        QTest::newRow("placed by pid, the app is not asked") << 100 << "kept" << 80;
        // The app alone would send this stream to 80. Being ours is checked against pid 300 and
        // wins over what the app says.
        QTest::newRow("ours never") << 300 << "muted" << 0;
    }
    void newcomersGoByTheirApp() {
        QFETCH(int, pid);
        QFETCH(QString, app);
        QFETCH(int, sink);
        PipeWireGraph g = baseGraph();
        addStream(g, 60, 40, pid, "Stream/Output/Audio", "running");
        // The set of apps works like the set of pids and follows the same flag: taken by a
        // per-source tap, left out by an exclusive one.
        const TapRouting::Tap muted{80, {100}, false, {"muted"}, {}};
        const TapRouting::Tap global{81, {500}, true, {"kept"}, {}};
        int asked = 0;
        const auto wanted = TapRouting::wanted(
            g, {muted, global}, 300, "larkspindle.tap.",
            [&](std::int32_t of) -> std::optional<QString> {
                ++asked;
                if (of == 100) {
                    return std::nullopt;  // placed by pid: the hardware answers nothing
                }
                return app.isEmpty() ? std::nullopt : std::optional(app);
            });
        QCOMPARE(wanted.count(60) ? int(wanted.at(60)) : 0, sink);
        // With one stream and two taps, a second question would mean the app is looked up again
        // for each tap. One answer has to serve them all.
        QVERIFY(asked <= 1);
        // Without a resolver only pids count.
        const auto byPid = TapRouting::wanted(g, {muted, global}, 300, "larkspindle.tap.");
        // Without the app, 101 goes to the global 81 and not to 80, and 501 goes there too instead
        // of being left out. Only the pids 100 and 300 keep the result they had above.
        const int plain = pid == 100 ? 80 : pid == 300 || pid == 500 ? 0 : 81;
        QCOMPARE(byPid.count(60) ? int(byPid.at(60)) : 0, plain);
    }

    void objectIdsAreStableAndNeverReused() {
        ObjectIdTable ids;
        const auto a = ids.idFor("pid:10");
        const auto b = ids.idFor("sink:speakers");
        // 0 and the system object's id are already spoken for, so the table must never hand them
        // out.
        QVERIFY(a != 0 && a != kAudioObjectSystemObject && b != a);
        QCOMPARE(ids.idFor("pid:10"), a);
        QCOMPARE(ids.keyOf(b), std::optional<QString>("sink:speakers"));
        // The test says which keys to keep, so this drops the pid and leaves the sink with its id.
        ids.retainIf([](const QString& key) { return !key.startsWith("pid:"); });
        // find() only looks, while idFor() makes an id when there is none. Using idFor() here
        // would bring the dropped key back.
        QVERIFY(!ids.find("pid:10"));
        QVERIFY(!ids.keyOf(a));
        const auto again = ids.idFor("pid:10");  // the same pid, a new process
        // An id held from before must not come to mean the new process, so a key that returns gets
        // a fresh number. The check below shows the same after remove().
        QVERIFY(again != a && again != b);
        ids.remove("sink:speakers");
        QVERIFY(ids.idFor("sink:speakers") != b);
    }
};

// No GUI is needed, so this runs without a display. The .moc file is included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestPipeWireGraph)
#include "tst_pipewiregraph.moc"
