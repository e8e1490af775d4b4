// The rows of the Scenes pane's list: one per scene in the controller's order, with the
// symbol tile and the subtitle ("On", the shortcut, "Automatic" or "Schedule", else
// "Manual"). Follows the controller; a changed row is told as that row's change.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QPointer>

#include "control/SceneController.h"
#include "scenes/SoundScene.h"

namespace lk {

class SceneListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(lk::SceneController* scenes READ scenes WRITE setScenes NOTIFY scenesChanged)
public:
    enum Role {
        sceneIdRole = Qt::UserRole + 1,
        nameRole,
        subtitleRole,
        iconNameRole,
        tileColorRole
    };
    Q_ENUM(Role)

    explicit SceneListModel(QObject* parent = nullptr);

    SceneController* scenes() const { return scenes_; }
    void setScenes(SceneController* scenes);

    // "On · Ctrl+Alt+2 · Automatic", or "Manual" when none of the parts applies.
    static QString subtitle(const SoundScene& scene, bool isActive);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void scenesChanged();

private:
    struct Row {
        SoundScene scene;
        bool isActive = false;
        bool operator==(const Row&) const = default;
    };
    void reload();

    QPointer<SceneController> scenes_;
    QList<Row> rows_;
};

}  // namespace lk
