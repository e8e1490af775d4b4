// The scene buttons under the popover's header: the controller's scenes shown in the tray
// popover, in its order, each with its picture, tooltip and whether it is the one in force.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QPointer>

#include "control/SceneController.h"

namespace lk {

class SceneChipModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(lk::SceneController* scenes READ scenes WRITE setScenes NOTIFY scenesChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { IdRole = Qt::UserRole + 1, NameRole, SymbolRole, ToolTipRole, ActiveRole };

    explicit SceneChipModel(QObject* parent = nullptr);

    SceneController* scenes() const { return scenes_; }
    void setScenes(SceneController* scenes);
    int count() const { return int(rows_.size()); }

    // "Name", or "Name (shortcut)" when the scene has one.
    static QString toolTip(const SoundScene& scene);

    Q_INVOKABLE void toggle(const QString& id);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void scenesChanged();
    void countChanged();

private:
    void update();

    QPointer<SceneController> scenes_;
    QList<SoundScene> rows_;
    QString activeID_;
    QMetaObject::Connection listConnection_;
    QMetaObject::Connection activeConnection_;
};

}  // namespace lk
