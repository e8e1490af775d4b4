// What the registry keeps of the properties PipeWire hands out for nodes and clients.
#include <QtTest>

#include "platform/linux/pipewire/PwRegistry.h"

using namespace lk;

namespace {

struct Props {
    std::vector<spa_dict_item> items;
    spa_dict dict{};
    Props(std::initializer_list<std::pair<const char*, const char*>> entries) {
        for (const auto& [k, v] : entries) {
            items.push_back(SPA_DICT_ITEM_INIT(k, v));
        }
        dict = SPA_DICT_INIT(items.data(), std::uint32_t(items.size()));
    }
};

}  // namespace

class TestPwProps : public QObject {
    Q_OBJECT

private slots:
    void pulseStreamNode() {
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
        QVERIFY(!node.captureSink);
        QCOMPARE(node.channels, 2);
    }

    void malformedNumbersAreAbsent_data() {
        QTest::addColumn<QByteArray>("pid");
        QTest::addColumn<std::optional<std::int32_t>>("expected");
        QTest::newRow("plain") << QByteArray("123") << std::optional<std::int32_t>(123);
        QTest::newRow("trailing text") << QByteArray("123abc") << std::optional<std::int32_t>();
        QTest::newRow("empty") << QByteArray("") << std::optional<std::int32_t>();
        QTest::newRow("words") << QByteArray("none") << std::optional<std::int32_t>();
    }
    void malformedNumbersAreAbsent() {
        QFETCH(QByteArray, pid);
        QFETCH(std::optional<std::int32_t>, expected);
        Props props{{"application.process.id", pid.constData()}};
        PipeWireGraph::Client client;
        PwRegistry::readClientProps(client, &props.dict);
        QCOMPARE(client.pid, expected);
    }

    void flatpakClient() {
        Props props{{"application.process.id", "77"},
                    {"application.id", "spotify"},
                    {"pipewire.access.portal.app_id", "com.spotify.Client"}};
        PipeWireGraph::Client client;
        PwRegistry::readClientProps(client, &props.dict);
        QCOMPARE(client.portalAppId, QStringLiteral("com.spotify.Client"));
        QCOMPARE(client.applicationId, QStringLiteral("spotify"));
    }

    void sinkChannelsFromPositionAndMonitorRecorder() {
        Props sink{{"media.class", "Audio/Sink"},
                   {"audio.position", "[ FL FR FC ]"},
                   {"audio.rate", "44100"}};
        PipeWireGraph::Node node;
        PwRegistry::readNodeProps(node, &sink.dict);
        QCOMPARE(node.channels, 3);
        QCOMPARE(node.rate, 44100);
        Props recorder{{"media.class", "Stream/Input/Audio"}, {"stream.capture.sink", "1"}};
        PipeWireGraph::Node rec;
        PwRegistry::readNodeProps(rec, &recorder.dict);
        QVERIFY(rec.captureSink);
    }
};

QTEST_GUILESS_MAIN(TestPwProps)
#include "tst_pwprops.moc"
