/*
 * Turns the store's sound sources into list rows and tells the view only what differs. A new
 * store, tab or query, or a store signal about apps or system sounds, leads to update(), which
 * filters the tab's list by name, passes it to applyRows() and then refreshes the texts. The
 * unchangeable ids are held apart from the rows and take their own path through
 * updateUnchangeable(). data() answers from both, so each must be current before a signal makes
 * the view read it.
 */
#include "SourceListModel.h"

#include <QUrl>
#include <utility>

#include "SearchText.h"
#include "base/Assign.h"

namespace lk {

SourceListModel::SourceListModel(QObject* parent) : QAbstractListModel(parent) {
    // Gives the texts a value before there is a store: with no rows and no query they are "OPEN
    // APPS · 0" and "Nothing is making sound."
    updateTexts();
}

void SourceListModel::setStore(AudioStore* store) {
    if (store_ == store) {
        return;
    }
    // Without this an old store that is still alive would go on triggering updates here.
    disconnect(appsConnection_);
    disconnect(systemConnection_);
    disconnect(unchangeableConnection_);
    store_ = store;
    if (store_) {
        appsConnection_ = connect(store_, &AudioStore::appsChanged, this, &SourceListModel::update);
        systemConnection_ =
            connect(store_, &AudioStore::systemChanged, this, &SourceListModel::update);
        unchangeableConnection_ = connect(store_, &AudioStore::unchangeableIDsChanged, this,
                                          &SourceListModel::updateUnchangeable);
    }
    emit storeChanged();
    // Filled before update(), because a view may ask for IsUnchangeableRole as soon as a row is
    // inserted.
    unchangeable_ = store_ ? store_->unchangeableIDs() : QStringList();
    update();
}

void SourceListModel::setTab(Tab tab) {
    if (assign(tab_, tab)) {
        emit tabChanged();
        update();
    }
}

void SourceListModel::setQuery(const QString& query) {
    if (assign(query_, query)) {
        emit queryChanged();
        update();
    }
}

QString SourceListModel::iconSource(const QString& id) {
    return QStringLiteral("image://appicon/") + QString::fromLatin1(QUrl::toPercentEncoding(id));
}

void SourceListModel::update() {
    QList<SoundSource> wanted;
    if (store_) {
        const QList<SoundSource> base =
            tab_ == Tab::System ? store_->system() : store_->runningApps();
        const SearchText search(query_);
        for (const SoundSource& source : base) {
            if (search.matches(source.name)) {
                wanted.append(source);
            }
        }
    }
    // Moves and value changes leave the count alone, so countChanged is sent on a real difference
    // only. The texts are refreshed either way, since they also depend on the tab and query, and
    // last, since they read the new count.
    const int before = count();
    applyRows(std::move(wanted));
    if (count() != before) {
        emit countChanged();
    }
    updateTexts();
}

// Brings rows_ to `wanted` row by row: drop what went, then for each wanted position keep,
// move up or insert, and report changed values of a kept row as that row's changed roles.
void SourceListModel::applyRows(QList<SoundSource> wanted) {
    QSet<QString> wantedIDs;
    for (const SoundSource& s : wanted) {
        wantedIDs.insert(s.id);
    }
    // Runs from the end so that a removal does not shift the rows still to be checked.
    for (int i = int(rows_.size()) - 1; i >= 0; --i) {
        if (!wantedIDs.contains(rows_.at(i).id)) {
            beginRemoveRows({}, i, i);
            rows_.removeAt(i);
            endRemoveRows();
        }
    }
    // Rows before i are already in place, so the search starts at i and a move only ever goes up.
    // With rows A, B, C and wanted C, A, D: B was dropped above, C moves from 1 to 0, A stays at
    // 1, and D is inserted at 2. This relies on ids being unique in the list.
    for (int i = 0; i < int(wanted.size()); ++i) {
        const SoundSource& next = wanted.at(i);
        int at = -1;
        for (int j = i; j < int(rows_.size()); ++j) {
            if (rows_.at(j).id == next.id) {
                at = j;
                break;
            }
        }
        if (at < 0) {
            beginInsertRows({}, i, i);
            rows_.insert(i, next);
            endInsertRows();
            continue;
        }
        if (at != i) {
            beginMoveRows({}, at, at, {}, i);
            rows_.move(at, i);
            endMoveRows();
        }
        SoundSource& row = rows_[i];
        QList<int> roles;
        if (row.name != next.name) {
            roles << NameRole;
        }
        if (row.isPlaying != next.isPlaying) {
            roles << IsPlayingRole;
        }
        if (row.isMuted != next.isMuted) {
            roles << IsMutedRole;
        }
        if (row.volume != next.volume) {
            roles << VolumeRole;
        }
        // Stored before dataChanged, since the view may read the row back during the signal.
        row = next;
        if (!roles.isEmpty()) {
            const QModelIndex changed = index(i);
            emit dataChanged(changed, changed, roles);
        }
    }
}

void SourceListModel::updateUnchangeable() {
    QStringList next = store_ ? store_->unchangeableIDs() : QStringList();
    // The new ids go in first, so data() already answers with them when a row is signalled. Rows
    // whose membership did not flip stay silent.
    const QStringList before = std::exchange(unchangeable_, std::move(next));
    for (int i = 0; i < int(rows_.size()); ++i) {
        const QString& id = rows_.at(i).id;
        if (before.contains(id) != unchangeable_.contains(id)) {
            emit dataChanged(index(i), index(i), {IsUnchangeableRole});
        }
    }
}

void SourceListModel::updateTexts() {
    QString caption;
    if (!SearchText::trimmed(query_).isEmpty()) {
        caption = tr("RESULTS · %1").arg(count());
    } else if (tab_ == Tab::System) {
        caption = tr("SYSTEM SOUNDS");
    } else {
        // Reached with a blank query, when the apps list is unfiltered; without a store the number
        // is 0.
        caption = tr("OPEN APPS · %1").arg(store_ ? store_->runningApps().size() : 0);
    }
    QString empty;
    if (count() == 0) {
        if (query_.isEmpty()) {
            empty = tr("Nothing is making sound.");
        } else if (tab_ == Tab::System) {
            empty = tr("No sounds match “%1”").arg(query_);
        } else {
            empty = tr("No apps match “%1”").arg(query_);
        }
    }
    assign(this, caption_, std::move(caption), &SourceListModel::captionChanged);
    assign(this, emptyText_, std::move(empty), &SourceListModel::emptyTextChanged);
}

int SourceListModel::rowCount(const QModelIndex& parent) const {
    // A flat list: rows have no children, so a valid parent gets 0.
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant SourceListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const SoundSource& row = rows_.at(index.row());
    switch (role) {
        case IdRole:
            return row.id;
        case NameRole:
        case Qt::DisplayRole:
            return row.name;
        case IsPlayingRole:
            return row.isPlaying;
        case IsMutedRole:
            return row.isMuted;
        case VolumeRole:
            return row.volume;
        case IconRole:
            return iconSource(row.id);
        case IsUnchangeableRole:
            return unchangeable_.contains(row.id);
        default:
            return {};
    }
}

QHash<int, QByteArray> SourceListModel::roleNames() const {
    return {{IdRole, "id"},
            {NameRole, "name"},
            {IsPlayingRole, "isPlaying"},
            {IsMutedRole, "isMuted"},
            {VolumeRole, "volume"},
            {IconRole, "icon"},
            {IsUnchangeableRole, "isUnchangeable"}};
}

}  // namespace lk
