// The user-defaults seam: typed values under string keys. Values are QString, double or
// qint64 (numbers; integers stay integers), bool, QVariantList (array), QVariantMap
// (dictionary) and QByteArray (data). An absent key reads as an invalid QVariant.
#pragma once

#include <QString>
#include <QVariant>

namespace lk {

class Defaults {
public:
    virtual ~Defaults() = default;
    virtual QVariant value(const QString& key) const = 0;
    virtual void setValue(const QString& key, const QVariant& value) = 0;
    virtual void remove(const QString& key) = 0;
};

}  // namespace lk
