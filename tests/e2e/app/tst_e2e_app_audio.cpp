// The program's store on the real Linux platform: an installed app that plays through PipeWire
// gets its row, and muting or lowering the row is heard on the speakers.
#include <QDir>
#include <QFile>
#include <QTest>

#include "AudioRig.h"
#include "StoreProgram.h"
#include "store/AudioStore.h"

using namespace lk;

namespace {

const QString kAppId = QStringLiteral("lk-tone-player");

const SoundSource* row(const AudioStore& store, const QString& id) {
    for (const SoundSource& source : store.apps()) {
        if (source.id == id) {
            return &source;
        }
    }
    return nullptr;
}

}  // namespace

class TestAppAudio : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // The session script gives us private XDG folders; the entry makes paplay an app.
        const QString folder = qEnvironmentVariable("XDG_DATA_HOME") + "/applications";
        QVERIFY(QDir().mkpath(folder));
        QFile entry(folder + "/" + kAppId + ".desktop");
        QVERIFY(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nType=Application\nName=Tone Player\nExec=paplay %f\n");
    }

    void playingAppIsItsOwnRowAndMutesForReal() {
        test::AudioRig rig;
        rig.record();
        rig.play(rig.tone());
        QTRY_VERIFY_WITH_TIMEOUT(rig.levelAhead(0, 100) > 0.3, 5000);

        test::StoreProgram program;
        AudioStore& store = program.store;

        // Attributed by the desktop, not left among the system sounds.
        QTRY_VERIFY_WITH_TIMEOUT(row(store, kAppId) && row(store, kAppId)->isPlaying, 8000);
        QVERIFY(store.system().isEmpty());

        store.apply(Setting{true, 1.0}, kAppId);
        const double muted = rig.waitLevel([](double l) { return l >= 0 && l < 1e-4; });
        QVERIFY2(muted >= 0 && muted < 1e-4, qPrintable(QString::number(muted)));
        QVERIFY(row(store, kAppId)->isMuted);

        store.apply(Setting{false, 0.25}, kAppId);
        const double lowered = rig.waitLevel(
            [](double l) { return std::abs(l - test::AudioRig::kFullRms * 0.25) < 0.01; });
        QCOMPARE_LT(std::abs(lowered - test::AudioRig::kFullRms * 0.25), 0.01);

        store.apply(Setting{false, 1.0}, kAppId);
        const double full =
            rig.waitLevel([](double l) { return std::abs(l - test::AudioRig::kFullRms) < 0.01; });
        QCOMPARE_LT(std::abs(full - test::AudioRig::kFullRms), 0.01);
        store.stopAll();
    }
};

QTEST_GUILESS_MAIN(TestAppAudio)
#include "tst_e2e_app_audio.moc"
