/*
 * Shows the kept applications as rows and updates them in place while their ids and order stay the
 * same, falling back to a reset otherwise.
 */
#include "ui/settings/KeptAppsModel.h"

#include <cmath>

namespace lk {

KeptAppsModel::KeptAppsModel(std::function<QString(const QString&)> name, QObject* parent)
    : QAbstractListModel(parent), name_(std::move(name)) {}

void KeptAppsModel::setKeep(const QList<KeptApp>& keep) {
    const bool sameIds =
        keep.size() == keep_.size() &&
        std::equal(keep.cbegin(), keep.cend(), keep_.cbegin(),
                   [](const KeptApp& a, const KeptApp& b) { return a.id == b.id; });
    if (!sameIds) {
        beginResetModel();
        keep_ = keep;
        endResetModel();
        return;
    }
    for (qsizetype i = 0; i < keep.size(); ++i) {
        if (keep[i] != keep_[i]) {
            // Stored before the signal, so the view reads the new volume.
            keep_[i] = keep[i];
            emit dataChanged(index(int(i)), index(int(i)), {volumeRole, percentRole});
        }
    }
}

QString KeptAppsModel::percent(double volume) {
    return QString::number(std::lround(volume * 100)) + u'%';
}

int KeptAppsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(keep_.size());
}

QVariant KeptAppsModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const KeptApp& app = keep_[index.row()];
    switch (role) {
        case appIdRole:
            return app.id;
        case Qt::DisplayRole:
        case nameRole:
            // The name is looked up on each read and not cached; without a lookup function the id
            // stands in.
            return name_ ? name_(app.id) : app.id;
        case volumeRole:
            return app.volume;
        case percentRole:
            return percent(app.volume);
        default:
            return {};
    }
}

QHash<int, QByteArray> KeptAppsModel::roleNames() const {
    return {
        {appIdRole, "appId"}, {nameRole, "name"}, {volumeRole, "volume"}, {percentRole, "percent"}};
}

}  // namespace lk
