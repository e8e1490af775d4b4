/*
 * Keeps a private copy of the controller's scenes, each paired with whether it is the active one,
 * and serves the view from that copy. Both a changed scene list and a changed active scene lead to
 * reload, which compares fresh rows with the held ones and tells the view as little as it can. The
 * texts and colours are worked out in data when asked for, not stored.
 */
#include "ui/settings/SceneListModel.h"

#include <QColor>

#include "control/SceneController.h"

namespace lk {

SceneListModel::SceneListModel(QObject* parent) : QAbstractListModel(parent) {}

void SceneListModel::setScenes(SceneController* scenes) {
    if (scenes == scenes_) {
        return;
    }
    if (scenes_) {
        // Drops both connections at once; otherwise the previous controller would go on triggering
        // reloads.
        disconnect(scenes_, nullptr, this, nullptr);
    }
    scenes_ = scenes;
    if (scenes_) {
        connect(scenes_, &SceneController::scenesChanged, this, &SceneListModel::reload);
        connect(scenes_, &SceneController::activeIDChanged, this, &SceneListModel::reload);
    }
    reload();
    emit scenesChanged();
}

QString SceneListModel::subtitle(const SoundScene& scene, bool isActive) {
    QStringList parts;
    if (isActive) {
        parts << QStringLiteral("On");
    }
    if (scene.shortcut) {
        parts << scene.shortcut->display();
    }
    // A trigger hides the schedule: a scene with both shows "Automatic" without "Schedule".
    if (scene.trigger != SceneTrigger::none) {
        parts << QStringLiteral("Automatic");
    } else if (scene.schedule && scene.schedule->isOn) {
        parts << QStringLiteral("Schedule");
    }
    return parts.isEmpty() ? QStringLiteral("Manual") : parts.join(QStringLiteral(" · "));
}

void SceneListModel::reload() {
    QList<Row> rows;
    if (scenes_) {
        const QString active = scenes_->activeIDText();
        for (const SoundScene& scene : scenes_->scenes()) {
            // With nothing active the id text is empty, and the check keeps that from matching a
            // scene.
            rows.append({scene, !active.isEmpty() && scene.id == active});
        }
    }
    // Same ids in the same order mean the rows can be updated in place, which lets the view keep
    // its delegates and scroll position. Added, removed or moved scenes need a reset.
    const bool sameIds =
        rows.size() == rows_.size() &&
        std::equal(rows.cbegin(), rows.cend(), rows_.cbegin(),
                   [](const Row& a, const Row& b) { return a.scene.id == b.scene.id; });
    if (!sameIds) {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
        return;
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // isActive is part of the comparison: when the active scene goes from the first to the
        // third, rows 0 and 2 are told as changed.
        if (rows[i] != rows_[i]) {
            rows_[i] = rows[i];
            emit dataChanged(index(int(i)), index(int(i)));
        }
    }
}

int SceneListModel::rowCount(const QModelIndex& parent) const {
    // A flat list: rows have no children, so a valid parent has none.
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant SceneListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const Row& row = rows_[index.row()];
    switch (role) {
        case sceneIdRole:
            return row.scene.id;
        case Qt::DisplayRole:
        case nameRole:
            return row.scene.name;
        case subtitleRole:
            return subtitle(row.scene, row.isActive);
        case iconNameRole:
            return iconName(row.scene.symbol);
        case tileColorRole: {
            const SymbolColor c = color(row.scene.symbol);
            return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue));
        }
        default:
            return {};
    }
}

QHash<int, QByteArray> SceneListModel::roleNames() const {
    return {{sceneIdRole, "sceneId"},
            {nameRole, "name"},
            {subtitleRole, "subtitle"},
            {iconNameRole, "iconName"},
            {tileColorRole, "tileColor"}};
}

}  // namespace lk
