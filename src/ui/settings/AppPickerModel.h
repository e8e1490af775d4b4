// The application picker's list: the installed applications in the locale's order, without
// those the scene keeps, narrowed by the query (trimmed of spaces and tabs, ignoring case and
// accents).
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QLocale>
#include <QSet>

#include "store/SoundSource.h"

namespace lk {

class AppPickerModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the scene editor")
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
public:
    enum Role { appIdRole = Qt::UserRole + 1, nameRole };
    Q_ENUM(Role)

    AppPickerModel(QList<SoundSource> installed, QSet<QString> excluded, const QLocale& locale,
                   QObject* parent = nullptr);

    QString query() const { return query_; }
    void setQuery(const QString& query);
    // The ids listed now, in order.
    QStringList results() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void queryChanged();

private:
    void filter();

    QLocale locale_;
    QList<SoundSource> offered_;  // sorted, excluded ones dropped
    QList<SoundSource> shown_;
    QString query_;
};

}  // namespace lk
