// What the registry keeps of the properties PipeWire hands out for nodes, clients and ports.
#include <QtTest>

#include "platform/linux/pipewire/PwRegistry.h"

using namespace lk;

namespace {

// Feeds hand-made property lists to PwRegistry's static readers and checks which Node, Client and
// Port fields come out. Props holds the item array and the spa_dict that points into it, in the
// form PipeWire hands properties out. The dict holds raw pointers only: the strings must outlive
// the Props, and the dict must be built again whenever items grows. Client checks go one step
// further, since hostPid() chooses between two pids and forgetServerPid() compares a client with
// the map of known ones.
struct Props {
    std::vector<spa_dict_item> items;
    spa_dict dict{};
    Props(std::initializer_list<std::pair<const char*, const char*>> entries) {
        for (const auto& [k, v] : entries) {
            items.push_back(SPA_DICT_ITEM_INIT(k, v));
        }
        // Built after the loop, not before it: push_back may move the array, which would leave the
        // dict pointing at freed memory.
        dict = SPA_DICT_INIT(items.data(), std::uint32_t(items.size()));
    }
};

}  // namespace

class TestPwProps : public QObject {
    Q_OBJECT

private slots:
    void pulseStreamNode() {
        // Every value arrives as text, so the reader has to parse the numbers and booleans itself.
        Props props{{"object.serial", "48"},
                    {"client.id", "41"},
                    {"node.name", "paplay"},
                    {"media.class", "Stream/Output/Audio"},
                    {"application.process.id", "9774"},
                    {"node.dont-reconnect", "true"},
                    {"audio.channels", "2"}};
        PipeWireGraph::Node node;
        PwRegistry::readNodeProps(node, &props.dict);
        QCOMPARE(node.serial, 48u);
        QCOMPARE(node.clientId, std::optional<std::uint32_t>(41));
        QCOMPARE(node.name, QStringLiteral("paplay"));
        QCOMPARE(node.mediaClass, QStringLiteral("Stream/Output/Audio"));
        QCOMPARE(node.pid, std::optional<std::int32_t>(9774));
        QVERIFY(node.dontReconnect);
        // stream.capture.sink is not in the list, and a missing flag reads as false.
        QVERIFY(!node.captureSink);
        QCOMPARE(node.channels, 2);
    }

    void malformedNumbersAreAbsent_data() {
        QTest::addColumn<QByteArray>("pid");
        QTest::addColumn<std::optional<std::int32_t>>("expected");
        QTest::newRow("plain") << QByteArray("123") << std::optional<std::int32_t>(123);
        // The whole text has to be a number: "123abc" gives no pid, not 123.
        QTest::newRow("trailing text") << QByteArray("123abc") << std::optional<std::int32_t>();
        QTest::newRow("empty") << QByteArray("") << std::optional<std::int32_t>();
        QTest::newRow("words") << QByteArray("none") << std::optional<std::int32_t>();
    }
    void malformedNumbersAreAbsent() {
        QFETCH(QByteArray, pid);
        QFETCH(std::optional<std::int32_t>, expected);
        // The dict borrows the pointer from pid, which lives until the end of the method.
        Props props{{"application.process.id", pid.constData()}};
        PipeWireGraph::Client client;
        PwRegistry::readClientProps(client, &props.dict);
        QCOMPARE(client.pid, expected);
    }

    void flatpakClient() {
        // The two application ids differ on purpose: each must land in its own field, and neither
        // may stand in for the other.
        Props props{{"application.process.id", "77"},
                    {"application.id", "spotify"},
                    {"pipewire.access.portal.app_id", "com.spotify.Client"}};
        PipeWireGraph::Client client;
        PwRegistry::readClientProps(client, &props.dict);
        QCOMPARE(client.portalAppId, QStringLiteral("com.spotify.Client"));
        QCOMPARE(client.applicationId, QStringLiteral("spotify"));
    }

    // As pw-dump shows them in a session: the server side runs as pipewire and wireplumber;
    // pulse clients name their own binary.
    void serverSideClients_data() {
        QTest::addColumn<QByteArray>("binary");
        QTest::addColumn<QByteArray>("api");
        QTest::addColumn<bool>("serverSide");
        // The first two rows are the server side, known by their binary names. The last two also
        // have an empty client.api, which shows that a missing api alone does not make a client
        // part of the server.
        QTest::newRow("pipewire-pulse's own client")
            << QByteArray("pipewire") << QByteArray() << true;
        QTest::newRow("WirePlumber") << QByteArray("wireplumber") << QByteArray() << true;
        QTest::newRow("a pulse client")
            << QByteArray("pacat") << QByteArray("pipewire-pulse") << false;
        QTest::newRow("a native client") << QByteArray("pw-cat") << QByteArray() << false;
        QTest::newRow("pw-loopback") << QByteArray("pw-loopback") << QByteArray() << false;
    }
    void serverSideClients() {
        QFETCH(QByteArray, binary);
        QFETCH(QByteArray, api);
        QFETCH(bool, serverSide);
        // Two pids that disagree: 2 is what the client says of itself, as a sandboxed process
        // would, and 18203 is what the server saw on the connection.
        Props props{{"application.process.id", "2"},
                    {"pipewire.sec.pid", "18203"},
                    {"application.process.binary", binary.constData()},
                    {"client.api", api.constData()}};
        PipeWireGraph::Client client;
        PwRegistry::readClientProps(client, &props.dict);
        QCOMPARE(client.serverSide, serverSide);
        QCOMPARE(client.pid, std::optional<std::int32_t>(2));
        QCOMPARE(client.secPid, std::optional<std::int32_t>(18203));
        // Without a client.api the connection is the client's own, so the pid seen on it wins:
        // 18203. A client that came through pipewire-pulse has that server's pid on its
        // connection, so only the pid it reports, 2, can be its own.
        QCOMPARE(client.hostPid(), std::optional<std::int32_t>(api.isEmpty() ? 18203 : 2));
    }

    // A pulse client caught between connecting and naming itself shows pipewire-pulse's own
    // pid (2270 here) on its connection: it is no process yet, and never the sound server.
    void clientsWithTheServersPid_data() {
        QTest::addColumn<QByteArray>("binary");
        QTest::addColumn<QByteArray>("api");
        QTest::addColumn<QByteArray>("pid");
        QTest::addColumn<std::optional<std::int32_t>>("hostPid");
        // With no api, hostPid() would fall back on the connection's pid, 2270. That is the
        // server's pid, so forgetServerPid() has to leave nothing.
        QTest::newRow("its global, before its first info")
            << QByteArray() << QByteArray() << QByteArray() << std::optional<std::int32_t>();
        // Here the api is known, so hostPid() would take the reported pid. That is still 2270, so
        // it has to be dropped as well.
        QTest::newRow("connected, not named yet")
            << QByteArray("pipewire") << QByteArray("pipewire-pulse") << QByteArray("2270")
            << std::optional<std::int32_t>();
        // 4711 is not the server's pid, so it stays, although the connection still shows 2270.
        QTest::newRow("named") << QByteArray("paplay") << QByteArray("pipewire-pulse")
                               << QByteArray("4711") << std::optional<std::int32_t>(4711);
    }
    void clientsWithTheServersPid() {
        QFETCH(QByteArray, binary);
        QFETCH(QByteArray, api);
        QFETCH(QByteArray, pid);
        QFETCH(std::optional<std::int32_t>, hostPid);
        std::map<std::uint32_t, PipeWireGraph::Client> clients;
        // The server's own entry: its binary is pipewire and it has no client.api, which is what
        // tells it from the "connected, not named yet" row with the same pid and binary.
        Props server{{"application.process.id", "2270"},
                     {"pipewire.sec.pid", "2270"},
                     {"application.process.binary", "pipewire"}};
        // Indexing the map creates the entry in place. It must be filled in before
        // forgetServerPid() runs, which has only this map to learn the server's pid from.
        PwRegistry::readClientProps(clients[34], &server.dict);
        Props props{{"application.process.id", pid.constData()},
                    {"pipewire.sec.pid", "2270"},
                    {"application.process.binary", binary.constData()},
                    {"client.api", api.constData()}};
        PipeWireGraph::Client client;
        PwRegistry::readClientProps(client, &props.dict);
        PwRegistry::forgetServerPid(client, clients);
        QCOMPARE(client.hostPid(), hostPid);
        // The server's own client keeps its pid.
        PwRegistry::forgetServerPid(clients[34], clients);
        QCOMPARE(clients[34].hostPid(), std::optional<std::int32_t>(2270));
    }

    void loopbackEndsAreVirtual() {
        Props props{{"media.class", "Stream/Output/Audio"},
                    {"node.link-group", "loopback-18235-18"},
                    {"node.virtual", "true"}};
        // The media class is that of an ordinary playback stream; only the link group and the
        // virtual flag tell a loopback end from a player.
        PipeWireGraph::Node node;
        PwRegistry::readNodeProps(node, &props.dict);
        QCOMPARE(node.linkGroup, QStringLiteral("loopback-18235-18"));
        QVERIFY(node.isVirtual);
    }

    void sinkChannelsFromPositionAndMonitorRecorder() {
        Props sink{{"media.class", "Audio/Sink"},
                   {"audio.position", "[ FL FR FC ]"},
                   {"audio.rate", "44100"}};
        PipeWireGraph::Node node;
        PwRegistry::readNodeProps(node, &sink.dict);
        // There is no audio.channels here, so the count comes from the position list: FL, FR and
        // FC make 3.
        QCOMPARE(node.channels, 3);
        // This flag is written "1" where the other tests write "true"; both spellings have to read
        // as true.
        Props recorder{{"media.class", "Stream/Input/Audio"}, {"stream.capture.sink", "1"}};
        PipeWireGraph::Node rec;
        PwRegistry::readNodeProps(rec, &recorder.dict);
        QVERIFY(rec.captureSink);
    }

    void port_data() {
        QTest::addColumn<QByteArray>("direction");
        QTest::addColumn<QByteArray>("dsp");
        QTest::addColumn<QByteArray>("control");
        QTest::addColumn<bool>("output");
        QTest::addColumn<bool>("audio");
        QTest::newRow("playback") << QByteArray("in") << QByteArray("32 bit float mono audio")
                                  << QByteArray() << false << true;
        QTest::newRow("monitor") << QByteArray("out") << QByteArray("32 bit float mono audio")
                                 << QByteArray() << true << true;
        // A port that names no format counts as audio. Only another format, as in the midi row, or
        // the control flag rules it out.
        QTest::newRow("no format")
            << QByteArray("in") << QByteArray() << QByteArray() << false << true;
        QTest::newRow("midi") << QByteArray("out") << QByteArray("8 bit raw midi") << QByteArray()
                              << true << false;
        QTest::newRow("control") << QByteArray("in") << QByteArray() << QByteArray("true") << false
                                 << false;
    }
    void port() {
        QFETCH(QByteArray, direction);
        QFETCH(QByteArray, dsp);
        QFETCH(QByteArray, control);
        QFETCH(bool, output);
        QFETCH(bool, audio);
        Props props{{"node.id", "42"},
                    {"port.id", "3"},
                    {"port.direction", direction.constData()},
                    {"audio.channel", "FR"}};
        // Optional keys are added only when the row has a value, so the reader meets a missing key
        // and not an empty string.
        if (!dsp.isEmpty()) {
            props.items.push_back(SPA_DICT_ITEM_INIT("format.dsp", dsp.constData()));
        }
        if (!control.isEmpty()) {
            props.items.push_back(SPA_DICT_ITEM_INIT("port.control", control.constData()));
        }
        // The dict made by the constructor still describes the first four items, perhaps at an old
        // address. Without this line an added format.dsp or port.control would go unseen.
        props.dict = SPA_DICT_INIT(props.items.data(), std::uint32_t(props.items.size()));
        PipeWireGraph::Port port;
        QVERIFY(PwRegistry::readPortProps(port, &props.dict));
        QCOMPARE(port.node, 42u);
        QCOMPARE(port.index, 3u);
        QCOMPARE(port.channel, QStringLiteral("FR"));
        QCOMPARE(port.output, output);
        QCOMPARE(port.audio, audio);
    }

    void portWithoutANodeIsIgnored() {
        // Without node.id the port cannot be tied to a node, so the reader returns false and the
        // caller is to drop the port.
        Props props{{"port.id", "0"}, {"port.direction", "in"}};
        PipeWireGraph::Port port;
        QVERIFY(!PwRegistry::readPortProps(port, &props.dict));
    }
};

QTEST_GUILESS_MAIN(TestPwProps)
#include "tst_pwprops.moc"
