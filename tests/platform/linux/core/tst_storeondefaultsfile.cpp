// The store over the real defaults file: a damaged file never stops the program from
// starting, and the choices made then are kept.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "audio/AudioPermission.h"
#include "platform/linux/core/JsonDefaults.h"
#include "platform/sim/ManualClock.h"
#include "platform/sim/SimAppCatalog.h"
#include "platform/sim/SimAudioHardware.h"
#include "platform/sim/SimPrivacyService.h"
#include "platform/sim/SimProcessInfo.h"
#include "platform/sim/SimWorkspace.h"
#include "store/AudioStore.h"

namespace lk {

// Plays two runs of the program over one folder. The first store starts on a damaged file and
// saves a choice; the second, built on a new JsonDefaults, has to find it again.
class TestStoreOnDefaultsFile : public QObject {
    Q_OBJECT
private slots:
    void damagedFileStartsEmptyAndKeepsNewChoices_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("torn") << QByteArray(
            "{\"format\": 1, \"values\": {\"muted\": {\"array\": [");
        QTest::newRow("garbage") << QByteArray("\xff\xfe not json");
    }
    void damagedFileStartsEmptyAndKeepsNewChoices() {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        {
            // The block closes the file, so its bytes are written out before JsonDefaults looks at
            // them.
            QFile file(dir.filePath("defaults.json"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        // These outlive both stores, so the two runs see the same simulated machine.
        SimAudioHardware audio;
        SimProcessInfo process;
        SimWorkspace workspace;
        SimAppCatalog catalog;
        ManualClock clock;
        SimPrivacyService privacy;
        AudioPermission::Shared shared(privacy);
        catalog.addEntry("/Applications", "Player.app", "org.example.Player");
        {
            JsonDefaults defaults(dir.path());
            // The damaged file is already out of the way before the store exists, so the store
            // just finds no values.
            QVERIFY(defaults.setAside());
            AudioStore store({audio, process, workspace, catalog, defaults, clock, shared});
            QVERIFY(store.muted().isEmpty());
            QCOMPARE(store.apps().size(), 1);
            store.apply({true, 0.4}, "org.example.Player");
        }
        JsonDefaults defaults(dir.path());
        // Nothing is set aside this time: the file left by the first run is readable, and the pair
        // true and 0.4 comes back from it.
        QVERIFY(!defaults.setAside());
        AudioStore store({audio, process, workspace, catalog, defaults, clock, shared});
        QCOMPARE(store.effective("org.example.Player"), (Setting{true, 0.4}));
    }
};

}  // namespace lk

QTEST_MAIN(lk::TestStoreOnDefaultsFile)
#include "tst_storeondefaultsfile.moc"
