// User defaults in memory, with a count of writes so tests can tell what the program stored.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "platform/Defaults.h"

namespace lk {

class SimDefaults final : public Defaults {
public:
    QVariant value(const QString& key) const override { return values_.value(key); }
    void setValue(const QString& key, const QVariant& value) override {
        values_.insert(key, value);
        writes_.append(key);
    }
    void remove(const QString& key) override {
        values_.remove(key);
        writes_.append(key);
    }

    bool contains(const QString& key) const { return values_.contains(key); }
    // Every key written or removed, in order.
    const QStringList& writes() const { return writes_; }
    void clearWrites() { writes_.clear(); }

private:
    QMap<QString, QVariant> values_;
    QStringList writes_;
};

}  // namespace lk
