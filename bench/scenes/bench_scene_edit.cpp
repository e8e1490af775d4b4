// One move of a kept app's volume slider in the scene editor, from the editor's setter to the
// scene stored: the controller's update, the whole list encoded and written to the real
// defaults file (JsonDefaults, an atomic replace), the shortcuts registered again and the
// store told. Measured with the 3 built-in scenes and with 50 scenes; the counters give the
// file writes one 50-move drag causes and the bytes each write puts on disk.
//
//   build/release/bin/bench-scene-edit
#include <benchmark/benchmark.h>

#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include "SceneFixture.h"
#include "platform/linux/core/JsonDefaults.h"
#include "ui/settings/ScenesPaneModel.h"

using namespace lk;

namespace {

// The real file underneath, with a count of the writes of the scene list.
class CountingDefaults : public Defaults {
public:
    explicit CountingDefaults(const QString& folder) : file_(folder) {}
    QVariant value(const QString& key) const override { return file_.value(key); }
    void setValue(const QString& key, const QVariant& value) override {
        writes_ += key == SceneController::scenesKey;
        file_.setValue(key, value);
    }
    void remove(const QString& key) override { file_.remove(key); }
    int writes() const { return writes_; }

private:
    JsonDefaults file_;
    int writes_ = 0;
};

// Scenes like the built-in ones: three kept apps, a shortcut, a schedule.
QList<SoundScene> manyScenes(int count) {
    QList<SoundScene> scenes = SoundScene::defaults();
    for (int i = int(scenes.size()); i < count; ++i) {
        SoundScene scene = SoundScene::defaults()[i % 3];
        scene.id = QStringLiteral("scene-%1").arg(i);
        scene.name = QStringLiteral("Scene %1").arg(i);
        scene.shortcut.reset();
        scene.schedule = SceneSchedule::workdays();
        scenes.append(scene);
    }
    return scenes;
}

void sliderMove(benchmark::State& state) {
    QTemporaryDir folder;
    CountingDefaults defaults(folder.path());
    defaults.setValue(SceneController::scenesKey,
                      *SceneCoding::encode(manyScenes(int(state.range(0)))));
    SceneFixture f(QDateTime(QDate(2026, 1, 5), QTime(8, 0)), {}, nullptr, nullptr, &defaults);
    ScenesPaneModel pane({f.controller(), f.store(), f.hotKeyCenter(), f.secrets(), f.focus(),
                          f.clock(), QLocale(QLocale::English, QLocale::UnitedStates)});
    pane.appear();
    SceneEditorModel& editor = *pane.editor();
    const int before = defaults.writes();
    std::int64_t moves = 0;
    for (auto _ : state) {
        // A drag's moves: 50 distinct positions between 0.2 and 0.7.
        editor.setVolume(0, 0.2 + 0.01 * double(moves % 50));
        ++moves;
    }
    const QString file = folder.path() + QStringLiteral("/defaults.json");
    state.counters["writes per 50-move drag"] =
        benchmark::Counter(50.0 * double(defaults.writes() - before) / double(moves));
    state.counters["bytes per write"] = benchmark::Counter(double(QFileInfo(file).size()));
}

}  // namespace

BENCHMARK(sliderMove)->Arg(3)->Arg(50)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
