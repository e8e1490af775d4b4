/*
 * Ties the list, the selection and the editor together. Changes of the selection and of the
 * controller's scenes both end in updateDetail, which decides which scene is shown and replaces
 * the editor only when that id differs.
 */
#include "ui/settings/ScenesPaneModel.h"

#include "base/Assign.h"

namespace lk {

ScenesPaneModel::ScenesPaneModel(const SceneEditorModel::Services& services, QObject* parent)
    : QObject(parent), services_(services), scenes_(services.scenes) {
    // Connected before updateDetail, so on scenesChanged the list rows are renewed before the
    // editor.
    rows_.setScenes(&scenes_);
    connect(&scenes_, &SceneController::scenesChanged, this, &ScenesPaneModel::updateDetail);
    updateDetail();
}

void ScenesPaneModel::setSelection(const QString& id) {
    lk::assign(this, selection_, id, &ScenesPaneModel::selectionChanged);
    updateDetail();
}

// Without a selection the first scene is already shown; selecting it also makes canDelete true.
void ScenesPaneModel::appear() {
    if (selection_.isEmpty() && !scenes_.scenes().isEmpty()) {
        setSelection(scenes_.scenes().first().id);
    }
}

void ScenesPaneModel::addScene() {
    setSelection(scenes_.addScene().id);
}

void ScenesPaneModel::deleteSelected() {
    if (selection_.isEmpty()) {
        return;
    }
    const QList<SoundScene>& before = scenes_.scenes();
    const auto found = std::find_if(before.cbegin(), before.cend(),
                                    [&](const SoundScene& s) { return s.id == selection_; });
    // Taken before the removal, while the scene can still be found. With A, B, C, deleting B gives
    // 1, which is then C; deleting C gives 2, past the end, so the last one, B, is selected.
    const qsizetype position = found == before.cend() ? 0 : found - before.cbegin();
    scenes_.remove(selection_);
    const QList<SoundScene>& after = scenes_.scenes();
    if (position < after.size()) {
        setSelection(after[position].id);
    } else {
        setSelection(after.isEmpty() ? QString() : after.last().id);
    }
}

void ScenesPaneModel::updateDetail() {
    QString id = selection_;
    if (id.isEmpty() && !scenes_.scenes().isEmpty()) {
        id = scenes_.scenes().first().id;
    }
    const std::optional<SoundScene> shown = scenes_.scene(id);
    // A selection that names no scene shows none; the first scene stands in just for an empty
    // selection.
    if (!shown) {
        id.clear();
    }
    // Edits of the shown scene stop here, so the editor and its open picker survive them.
    if (id == detailID_) {
        return;
    }
    detailID_ = id;
    // The old editor stops recording at once; it goes, with its picker and sheet, once the
    // view has let go of it.
    std::unique_ptr<SceneEditorModel> old = std::move(editor_);
    if (old) {
        old->recorder()->stop();
    }
    if (shown) {
        editor_ = std::make_unique<SceneEditorModel>(services_, *shown);
    }
    emit detailIDChanged();
    if (old) {
        old.release()->deleteLater();
    }
}

}  // namespace lk
