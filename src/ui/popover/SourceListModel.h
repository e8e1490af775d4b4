// The popover's list: the store's running apps or its system groups (by tab), filtered by the
// search query, keyed by source id. The store republishing its rows becomes moves, inserts,
// removes and one-role changes — never a reset — so a row being dragged keeps its state.
// Also gives the caption above the list and the text shown when it is empty.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QList>
#include <QPointer>

#include "store/AudioStore.h"
#include "store/SoundSource.h"

namespace lk {

class SourceListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(lk::AudioStore* store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(Tab tab READ tab WRITE setTab NOTIFY tabChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(QString caption READ caption NOTIFY captionChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY emptyTextChanged)
public:
    enum class Tab { Apps, System };
    Q_ENUM(Tab)
    enum Role {
        IdRole = Qt::UserRole + 1,
        NameRole,
        IsPlayingRole,
        IsMutedRole,
        VolumeRole,
        IconRole,
        // The store cannot change the source's sound (its streams are pinned to a device).
        IsUnchangeableRole
    };
    Q_ENUM(Role)

    explicit SourceListModel(QObject* parent = nullptr);

    AudioStore* store() const { return store_; }
    void setStore(AudioStore* store);
    Tab tab() const { return tab_; }
    void setTab(Tab tab);
    QString query() const { return query_; }
    void setQuery(const QString& query);
    int count() const { return int(rows_.size()); }
    QString caption() const { return caption_; }
    QString emptyText() const { return emptyText_; }
    const QList<SoundSource>& rows() const { return rows_; }

    // The image URL of a source's icon (served by the app icon provider).
    static QString iconSource(const QString& id);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void storeChanged();
    void tabChanged();
    void queryChanged();
    void countChanged();
    void captionChanged();
    void emptyTextChanged();

private:
    void update();
    void applyRows(QList<SoundSource> wanted);
    void updateTexts();
    void updateUnchangeable();

    QPointer<AudioStore> store_;
    Tab tab_ = Tab::Apps;
    QString query_;
    QList<SoundSource> rows_;
    QString caption_;
    QString emptyText_;
    QMetaObject::Connection appsConnection_;
    QMetaObject::Connection systemConnection_;
    QMetaObject::Connection unchangeableConnection_;
    QStringList unchangeable_;
};

}  // namespace lk
