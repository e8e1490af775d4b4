// User defaults as one typed JSON file, by default $XDG_CONFIG_HOME/larkspindle/defaults.json.
// Every value carries its type ({"int": "42"}, {"double": 0.5}, {"string": "1"},
// {"data": "<base64>"}, …) so a number stays a number, an integer an integer and a string
// that looks like a number a string. Every change is written at once and atomically, on top
// of what the file holds then, so two instances in a row never lose each other's writes. A
// file that cannot be read back is renamed aside, never overwritten, and reading starts empty.
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <optional>

#include "platform/Defaults.h"

namespace lk {

class JsonDefaults final : public Defaults {
public:
    // The folder holding defaults.json; created on the first write.
    explicit JsonDefaults(const QString& directory = defaultDirectory());

    static QString defaultDirectory();
    QString filePath() const { return path_; }
    // Where an unreadable file was moved at start-up, if one was.
    const std::optional<QString>& setAside() const { return setAside_; }

    QVariant value(const QString& key) const override { return values_.value(key); }
    // Values of another type than the seam's (string, number, bool, array, dictionary,
    // data) are not stored; an invalid value removes the key.
    void setValue(const QString& key, const QVariant& value) override;
    void remove(const QString& key) override;

    // The typed form of one value, and back; absent for what has no typed form.
    static std::optional<QJsonValue> encode(const QVariant& value);
    static std::optional<QVariant> decode(const QJsonValue& value);

private:
    enum class Load { missing, loaded, unreadable };
    Load load(QVariantMap& into) const;
    void setAsideUnreadable();
    void change(const QString& key, const std::optional<QJsonValue>& value);

    QString directory_;
    QString path_;
    QVariantMap values_;
    std::optional<QString> setAside_;
};

}  // namespace lk
