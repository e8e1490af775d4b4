/*
 * Mirrors the controller's tray scenes as list rows. Both controller signals lead to update(),
 * which compares the fresh list with the kept one and either resets the model or reports single
 * rows. Presses go to the controller, and the rows change only when its signals come back.
 */
#include "SceneChipModel.h"

#include <utility>

namespace lk {

SceneChipModel::SceneChipModel(QObject* parent) : QAbstractListModel(parent) {}

void SceneChipModel::setScenes(SceneController* scenes) {
    if (scenes_ == scenes) {
        return;
    }
    // The old controller must stop driving update() before the new one is connected.
    disconnect(listConnection_);
    disconnect(activeConnection_);
    scenes_ = scenes;
    if (scenes_) {
        listConnection_ =
            connect(scenes_, &SceneController::scenesChanged, this, &SceneChipModel::update);
        activeConnection_ =
            connect(scenes_, &SceneController::activeIDChanged, this, &SceneChipModel::update);
    }
    emit scenesChanged();
    // Runs for a null controller too, which empties the rows.
    update();
}

QString SceneChipModel::toolTip(const SoundScene& scene) {
    if (!scene.shortcut) {
        return scene.name;
    }
    return tr("%1 (%2)").arg(scene.name, scene.shortcut->display());
}

void SceneChipModel::toggle(const QString& id) {
    if (scenes_) {
        scenes_->toggle(id);
    }
}

// The same scenes in the same order only change in place, so a press animates its colour
// instead of rebuilding the row.
void SceneChipModel::update() {
    QList<SoundScene> next = scenes_ ? scenes_->menuBarScenes() : QList<SoundScene>();
    const QString active = scenes_ ? scenes_->activeIDText() : QString();
    // The size test comes first because std::equal reads as many of the kept rows as there are new
    // ones.
    const bool sameIDs =
        next.size() == rows_.size() &&
        std::equal(next.begin(), next.end(), rows_.begin(),
                   [](const SoundScene& a, const SoundScene& b) { return a.id == b.id; });
    // An added, removed or moved scene lands here. Going from A, B to B, A resets the rows but
    // leaves the count signal out.
    if (!sameIDs) {
        const int before = count();
        beginResetModel();
        // Rows and active id change together inside the reset, so a view never reads new rows with
        // the old active id.
        rows_ = std::move(next);
        activeID_ = active;
        endResetModel();
        if (count() != before) {
            emit countChanged();
        }
        return;
    }
    // The new id is stored before any dataChanged, since views read the active role in answer to
    // it. When A gives way to B among A, B and C, only rows A and B are reported.
    const QString wasActiveID = std::exchange(activeID_, active);
    for (int i = 0; i < int(rows_.size()); ++i) {
        const bool wasActive = rows_.at(i).id == wasActiveID;
        const bool isActive = next.at(i).id == active;
        // Compared before the overwrite below, which would make both sides equal.
        const bool changed = !(rows_.at(i) == next.at(i));
        rows_[i] = next.at(i);
        if (changed || wasActive != isActive) {
            emit dataChanged(index(i), index(i));
        }
    }
}

int SceneChipModel::rowCount(const QModelIndex& parent) const {
    // A flat list: rows have no children.
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant SceneChipModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const SoundScene& scene = rows_.at(index.row());
    switch (role) {
        case IdRole:
            return scene.id;
        case NameRole:
        case Qt::DisplayRole:
            return scene.name;
        case SymbolRole:
            return iconName(scene.symbol);
        case ToolTipRole:
            return toolTip(scene);
        case ActiveRole:
            return scene.id == activeID_;
        default:
            return {};
    }
}

QHash<int, QByteArray> SceneChipModel::roleNames() const {
    return {{IdRole, "id"},
            {NameRole, "name"},
            {SymbolRole, "symbol"},
            {ToolTipRole, "toolTip"},
            {ActiveRole, "active"}};
}

}  // namespace lk
