// The Scenes pane's own state: the selected scene, adding (selects the new scene) and
// deleting (selects the next scene, else the previous one, else none), and the editor of
// the scene shown, made anew (from the controller's stored value) when another one is.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <memory>

#include "control/SceneController.h"
#include "ui/settings/SceneEditorModel.h"
#include "ui/settings/SceneListModel.h"

namespace lk {

class ScenesPaneModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made with the program's models")
    Q_PROPERTY(lk::SceneListModel* rows READ rows CONSTANT)
    // The selected scene's id; empty when none.
    Q_PROPERTY(QString selection READ selection WRITE setSelection NOTIFY selectionChanged)
    // The scene the editor shows (the selection, else the first scene); empty for "No Scenes".
    Q_PROPERTY(QString detailID READ detailID NOTIFY detailIDChanged)
    Q_PROPERTY(bool canDelete READ canDelete NOTIFY selectionChanged)
    // The editor of `detailID`; null with "No Scenes".
    Q_PROPERTY(lk::SceneEditorModel* editor READ editor NOTIFY detailIDChanged)
public:
    explicit ScenesPaneModel(const SceneEditorModel::Services& services, QObject* parent = nullptr);

    SceneListModel* rows() { return &rows_; }
    SceneEditorModel* editor() const { return editor_.get(); }
    QString selection() const { return selection_; }
    void setSelection(const QString& id);
    QString detailID() const { return detailID_; }
    bool canDelete() const { return !selection_.isEmpty(); }

    // The pane appears: with nothing selected, the first scene is.
    Q_INVOKABLE void appear();
    Q_INVOKABLE void addScene();
    Q_INVOKABLE void deleteSelected();

signals:
    void selectionChanged();
    void detailIDChanged();

private:
    void updateDetail();

    SceneEditorModel::Services services_;
    SceneController& scenes_;
    SceneListModel rows_;
    std::unique_ptr<SceneEditorModel> editor_;
    QString selection_;
    QString detailID_;
};

}  // namespace lk
