// User defaults as one typed JSON file, by default $XDG_CONFIG_HOME/larkspindle/defaults.json.
// Every value the program writes carries its type ({"int": "42"}, {"double": 0.5},
// {"string": "1"}, {"data": "<base64>"}, …) so a number stays a number, an integer an integer
// and a string that looks like a number a string. Plain JSON values as a person writes them
// (4456, "text", [..], {..}) are read too. Every change is written at once and atomically, on
// top of what the file holds then, so two instances in a row never lose each other's writes.
// A value that cannot be read is left out on its own; before a write would drop it for good,
// the file is copied aside as it was. A file that is no defaults file at all is renamed aside.
// Nothing set aside is ever overwritten.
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
    // Where the file was last set aside (moved whole, or copied before a value it held that
    // could not be read was dropped), if it was.
    const std::optional<QString>& setAside() const { return setAside_; }

    QVariant value(const QString& key) const override { return values_.value(key); }
    // Values of another type than the seam's (string, number, bool, array, dictionary,
    // data) are not stored; an invalid value removes the key.
    void setValue(const QString& key, const QVariant& value) override;
    void remove(const QString& key) override;

    // The typed form of one value, and back; absent for what has no typed form.
    static std::optional<QJsonValue> encode(const QVariant& value);
    static std::optional<QVariant> decode(const QJsonValue& value);
    // A value in the typed form or as plain JSON (a whole number is an integer); absent for
    // null, or a typed value that does not decode, anywhere inside it.
    static std::optional<QVariant> decodeAny(const QJsonValue& value);

private:
    // `partial`: read, but some values could not be and were left out.
    enum class Load { missing, loaded, partial, unreadable };
    Load load(QVariantMap& into) const;
    // Moves the file aside, or copies it when `keepInPlace`.
    void setAside(bool keepInPlace);
    void change(const QString& key, const std::optional<QJsonValue>& value);
    // Once per distinct failure, so a full disk does not repeat on every change.
    void warnWrite(const QString& error);

    QString directory_;
    QString path_;
    QVariantMap values_;
    std::optional<QString> setAside_;
    std::optional<QString> writeError_;
};

}  // namespace lk
