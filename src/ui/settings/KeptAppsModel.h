// The "Keep playing" rows of the scene editor: each kept application's id, name and volume
// with its whole percentage. A moved slider changes one row's volume roles only, so the
// slider keeps its place.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <functional>

#include "scenes/SoundScene.h"

namespace lk {

class KeptAppsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the scene editor")
public:
    enum Role { appIdRole = Qt::UserRole + 1, nameRole, volumeRole, percentRole };
    Q_ENUM(Role)

    // `name` gives an application's display name.
    explicit KeptAppsModel(std::function<QString(const QString&)> name, QObject* parent = nullptr);

    void setKeep(const QList<KeptApp>& keep);

    // 0.505 → "51%", 0.004 → "0%": halves away from zero.
    static QString percent(double volume);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    std::function<QString(const QString&)> name_;
    QList<KeptApp> keep_;
};

}  // namespace lk
