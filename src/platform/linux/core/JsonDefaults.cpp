/*
 * Keeps the defaults in a map in memory and in one JSON file that is read at construction and
 * rewritten whole on a change. setValue() and remove() both end in change(), which reads the file
 * again, applies one key and replaces the file in a single commit. encode() wraps a value in an
 * object whose only key names its type, and decode() undoes that; decodeAny() also takes plain
 * JSON typed by hand. A file that cannot be used in full is renamed or copied under a new name
 * before it is replaced.
 */
#include "platform/linux/core/JsonDefaults.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QStandardPaths>
#include <array>
#include <cmath>

#include "base/Log.h"

namespace lk {

namespace {

const QString fileName = QStringLiteral("defaults.json");
const QString formatKey = QStringLiteral("format");
const QString valuesKey = QStringLiteral("values");
// load() accepts only this number, so after raising it files with the old number count as
// unreadable unless load() learns to convert them.
constexpr int formatVersion = 1;

// The integer 5 becomes {"int": "5"}, the text hi becomes {"string": "hi"}.
QJsonObject tagged(const char* type, const QJsonValue& payload) {
    return QJsonObject{{QString::fromLatin1(type), payload}};
}

// Must list the tags encode() writes and decode() compares. With a tag missing here, decodeAny()
// would return its wrapper object as an ordinary map.
constexpr std::array<QStringView, 7> kTypeTags = {u"string", u"bool",  u"int",       u"double",
                                                  u"data",   u"array", u"dictionary"};

// Looks at the shape only, not at the payload: {"int": 5} counts as typed and is then refused by
// decode(), which wants text there, while {"volume": 5} is a plain map.
bool isTyped(const QJsonValue& value) {
    if (!value.isObject() || value.toObject().size() != 1) {
        return false;
    }
    const QString key = value.toObject().begin().key();
    return std::find(kTypeTags.begin(), kTypeTags.end(), QStringView(key)) != kTypeTags.end();
}

// Doubles hold every integer up to 2^53 exactly.
constexpr double kExactIntegers = 9007199254740992.0;

}  // namespace

JsonDefaults::JsonDefaults(const QString& directory)
    : directory_(directory), path_(QDir(directory).filePath(fileName)) {
    // A partial load needs no action yet: the readable values are used, and the file loses nothing
    // until change() writes, which copies it first.
    if (load(values_) == Load::unreadable) {
        values_.clear();
        setAside(false);
    }
}

QString JsonDefaults::defaultDirectory() {
    // Honours $XDG_CONFIG_HOME and falls back to ~/.config.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/larkspindle");
}

// Absent for a type with no stored form. One such item inside a list or map refuses the whole
// container, so nothing is stored with gaps.
std::optional<QJsonValue> JsonDefaults::encode(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::QString:
            return tagged("string", value.toString());
        case QMetaType::Bool:
            return tagged("bool", value.toBool());
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            // As text: JSON numbers lose integers beyond 2^53.
            return tagged("int", QString::number(value.toLongLong()));
        case QMetaType::ULongLong:
            // 9223372036854775807 still fits the signed form that decode() reads; one more would
            // wrap to a negative number.
            if (value.toULongLong() > quint64(std::numeric_limits<qint64>::max())) {
                return std::nullopt;
            }
            return tagged("int", QString::number(value.toLongLong()));
        case QMetaType::Double:
        case QMetaType::Float: {
            const double d = value.toDouble();
            if (!std::isfinite(d)) {
                // JSON has no infinity or NaN.
                return tagged("double", std::isnan(d) ? QStringLiteral("nan")
                                        : d > 0       ? QStringLiteral("inf")
                                                      : QStringLiteral("-inf"));
            }
            return tagged("double", d);
        }
        case QMetaType::QByteArray:
            return tagged("data", QString::fromLatin1(value.toByteArray().toBase64()));
        case QMetaType::QStringList:
        case QMetaType::QVariantList: {
            QJsonArray array;
            // A QStringList is stored as a list of tagged strings, so it reads back as a
            // QVariantList.
            for (const QVariant& item : value.toList()) {
                std::optional<QJsonValue> encoded = encode(item);
                if (!encoded) {
                    return std::nullopt;
                }
                array.append(*encoded);
            }
            return tagged("array", array);
        }
        case QMetaType::QVariantMap:
        case QMetaType::QVariantHash: {
            QJsonObject object;
            const QVariantMap map = value.toMap();
            for (auto it = map.begin(); it != map.end(); ++it) {
                std::optional<QJsonValue> encoded = encode(*it);
                if (!encoded) {
                    return std::nullopt;
                }
                object.insert(it.key(), *encoded);
            }
            return tagged("dictionary", object);
        }
        default:
            return std::nullopt;
    }
}

// The strict inverse of encode(): the payload must have the JSON type that belongs to its tag,
// otherwise the result is absent. Types are narrowed on the way: whatever integer type went in
// comes out as qint64, and a float comes out as double.
std::optional<QVariant> JsonDefaults::decode(const QJsonValue& value) {
    if (!value.isObject() || value.toObject().size() != 1) {
        return std::nullopt;
    }
    const QJsonObject object = value.toObject();
    const QString type = object.begin().key();
    const QJsonValue payload = object.begin().value();
    if (type == u"string" && payload.isString()) {
        return QVariant(payload.toString());
    }
    if (type == u"bool" && payload.isBool()) {
        return QVariant(payload.toBool());
    }
    if (type == u"int" && payload.isString()) {
        bool ok = false;
        const qint64 n = payload.toString().toLongLong(&ok);
        // Text that is not a whole number, or is outside the 64-bit range, is refused instead of
        // reading as 0.
        return ok ? std::optional<QVariant>(QVariant(n)) : std::nullopt;
    }
    if (type == u"double") {
        // The tag keeps a whole-valued double a double: {"double": 3} gives 3.0, where a plain 3
        // would become an integer in decodeAny().
        if (payload.isDouble()) {
            return QVariant(payload.toDouble());
        }
        const QString text = payload.toString();
        if (text == u"nan") {
            return QVariant(std::numeric_limits<double>::quiet_NaN());
        }
        if (text == u"inf" || text == u"-inf") {
            const double inf = std::numeric_limits<double>::infinity();
            return QVariant(text == u"inf" ? inf : -inf);
        }
        return std::nullopt;
    }
    if (type == u"data" && payload.isString()) {
        // Without the abort option, stray characters would be skipped and damaged data would pass
        // as different bytes.
        const auto result = QByteArray::fromBase64Encoding(payload.toString().toLatin1(),
                                                           QByteArray::AbortOnBase64DecodingErrors);
        return result ? std::optional<QVariant>(QVariant(*result)) : std::nullopt;
    }
    if (type == u"array" && payload.isArray()) {
        QVariantList list;
        for (const QJsonValue& item : payload.toArray()) {
            // Items must be tagged too: {"array": [{"int": "1"}]} reads, {"array": [1]} is
            // refused. Only untagged containers may mix both forms.
            std::optional<QVariant> decoded = decode(item);
            if (!decoded) {
                return std::nullopt;
            }
            list.append(*decoded);
        }
        return QVariant(list);
    }
    if (type == u"dictionary" && payload.isObject()) {
        QVariantMap map;
        const QJsonObject members = payload.toObject();
        for (auto it = members.begin(); it != members.end(); ++it) {
            std::optional<QVariant> decoded = decode(it.value());
            if (!decoded) {
                return std::nullopt;
            }
            map.insert(it.key(), *decoded);
        }
        return QVariant(map);
    }
    return std::nullopt;
}

// Tagged values go to decode(), and a wrong payload is not tried again as plain JSON. Untagged
// values take the type JSON suggests.
std::optional<QVariant> JsonDefaults::decodeAny(const QJsonValue& value) {
    if (isTyped(value)) {
        return decode(value);
    }
    switch (value.type()) {
        case QJsonValue::String:
            return QVariant(value.toString());
        case QJsonValue::Bool:
            return QVariant(value.toBool());
        case QJsonValue::Double: {
            const double d = value.toDouble();
            // 7 and 7.0 both give the integer 7, and 7.5 stays a double. The bound keeps the cast
            // within qint64 and leaves larger numbers, which may already be rounded, as doubles.
            if (std::trunc(d) == d && std::abs(d) <= kExactIntegers) {
                return QVariant(qint64(d));
            }
            return QVariant(d);
        }
        case QJsonValue::Array: {
            QVariantList list;
            for (const QJsonValue& item : value.toArray()) {
                std::optional<QVariant> decoded = decodeAny(item);
                if (!decoded) {
                    return std::nullopt;
                }
                list.append(*decoded);
            }
            return QVariant(list);
        }
        case QJsonValue::Object: {
            QVariantMap map;
            const QJsonObject members = value.toObject();
            for (auto it = members.begin(); it != members.end(); ++it) {
                std::optional<QVariant> decoded = decodeAny(it.value());
                if (!decoded) {
                    return std::nullopt;
                }
                map.insert(it.key(), *decoded);
            }
            return QVariant(map);
        }
        // Null ends up here. At the top level it costs just its own key, but inside a list or
        // object it refuses the whole container.
        default:
            return std::nullopt;
    }
}

// Writes to `into` only for loaded and partial. For missing and unreadable it stays untouched, and
// the caller decides what to do with the values it has.
JsonDefaults::Load JsonDefaults::load(QVariantMap& into) const {
    QFile file(path_);
    const QFileInfo info(path_);
    // exists() follows links and is false for a dangling one, so the link test is needed to tell
    // that case from no file at all.
    if (!info.exists() && !info.isSymLink()) {
        return Load::missing;
    }
    if (!info.isFile()) {
        // A folder, a pipe or a dangling link where the file belongs: never read it (a pipe
        // would block start-up); move it aside like any other file we cannot use.
        return Load::unreadable;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        // Present but unreadable now (permissions): keep it where it is and start empty.
        return Load::missing;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return Load::unreadable;
    }
    const QJsonObject root = document.object();
    // The program's own form, or one a person wrote from scratch: the keys at the top.
    QJsonObject stored = root;
    // Either sign marks the program's own form: a format key, or an object under "values". A file
    // such as {"volume": 3} has neither and is read as bare keys.
    if (root.contains(formatKey) || root.value(valuesKey).isObject()) {
        const QJsonValue format = root.value(formatKey);
        // The format may be left out, but if present it must be the number 1: a 2 fails, and so
        // does the text "1", which toInt() turns into -1.
        if ((!format.isUndefined() && format.toInt(-1) != formatVersion) ||
            !root.value(valuesKey).isObject()) {
            return Load::unreadable;  // a newer program's file, or no defaults file at all
        }
        stored = root.value(valuesKey).toObject();
    }
    QVariantMap values;
    bool partial = false;
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        if (std::optional<QVariant> decoded = decodeAny(it.value())) {
            values.insert(it.key(), *decoded);
        } else {
            partial = true;
        }
    }
    into = std::move(values);
    return partial ? Load::partial : Load::loaded;
}

// With keepInPlace the file is copied and stays; otherwise it is renamed and its path becomes
// free. setAside_ changes only on success.
void JsonDefaults::setAside(bool keepInPlace) {
    const QString stamp =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QString target = path_ + QStringLiteral(".unreadable-") + stamp;
    // The stamp counts whole seconds, so a second file set aside within the same second gets the
    // ending -2, the next -3. The link test also finds dangling links, which exists() misses.
    for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n) {
        target = path_ + QStringLiteral(".unreadable-") + stamp + u'-' + QString::number(n);
    }
    // Neither rename() nor copy() replaces an existing file.
    const bool done = keepInPlace ? QFile::copy(path_, target) : QFile::rename(path_, target);
    if (done) {
        setAside_ = target;
        qCWarning(lkDefaults).noquote() << (keepInPlace ? "Some values of" : "Could not read")
                                        << path_ << "- kept it as" << target;
    } else {
        qCWarning(lkDefaults).noquote() << "Could not set aside" << path_ << "as" << target;
    }
}

// Applies one change, then writes the complete map; an absent `value` removes the key. Memory is
// updated before the write, so the change counts for this run even when saving fails.
void JsonDefaults::change(const QString& key, const std::optional<QJsonValue>& value) {
    // Start from what the file holds now, so a write of another instance survives.
    QVariantMap current;
    switch (load(current)) {
        case Load::loaded:
            values_ = current;
            break;
        case Load::partial:
            // This write drops what could not be read: keep the file as it was first.
            setAside(true);
            values_ = current;
            break;
        // `current` was not filled, so values_ stays and the new file is written from memory.
        case Load::unreadable:
            setAside(false);
            break;
        // Here too memory is the source: a file deleted while the program runs comes back with all
        // the values held.
        case Load::missing:
            break;
    }
    if (value) {
        // The dereference relies on `value` coming from encode(), whose results decode() accepts.
        // Storing the decoded form gives readers the same types now as after a restart, for
        // example qint64 for an int.
        values_.insert(key, *decode(*value));
    } else {
        values_.remove(key);
    }

    QJsonObject stored;
    for (auto it = values_.begin(); it != values_.end(); ++it) {
        if (std::optional<QJsonValue> encoded = encode(*it)) {
            stored.insert(it.key(), *encoded);
        }
    }
    const QJsonObject root{{formatKey, formatVersion}, {valuesKey, stored}};
    QSaveFile file(path_);
    // Returning before commit() discards the temporary file, so the existing defaults file is not
    // touched.
    if (!QDir().mkpath(directory_) || !file.open(QIODevice::WriteOnly)) {
        warnWrite(file.errorString());
        return;
    }
    // The result needs no check here, because QSaveFile remembers a write error and commit() then
    // fails.
    file.write(QJsonDocument(root).toJson(QJsonDocument::Indented));
    // A failed commit leaves the previous file whole; the value stays in memory.
    if (!file.commit()) {
        warnWrite(file.errorString());
        return;
    }
    // Forgetting the error lets the same one be logged again if saving breaks later.
    writeError_.reset();
}

// Logs an error only when it differs from the last one, so a full disk does not add a line for
// each change.
void JsonDefaults::warnWrite(const QString& error) {
    if (writeError_ != error) {
        writeError_ = error;
        qCWarning(lkDefaults).noquote() << "Could not save" << path_ << "-" << error;
    }
}

void JsonDefaults::setValue(const QString& key, const QVariant& value) {
    // An invalid QVariant is how an absent key reads, so storing one means removing the key.
    if (!value.isValid()) {
        remove(key);
        return;
    }
    // A value without a stored form is ignored: the key keeps its previous value and the file is
    // not written.
    if (std::optional<QJsonValue> encoded = encode(value)) {
        change(key, encoded);
    }
}

void JsonDefaults::remove(const QString& key) {
    change(key, std::nullopt);
}

}  // namespace lk
