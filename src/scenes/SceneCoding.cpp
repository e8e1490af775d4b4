/*
 * Turns the scene list into compact JSON and back. Decoding works down from the array to each
 * scene and on to its kept apps, shortcut and schedule; every helper answers with an empty
 * optional on a fault, and its caller passes that up until the whole list is refused. Encoding
 * builds the same member names, so a name changed on one side must change on the other. Reading
 * stored settings wraps the decoder and puts the built-in scenes in place of a refused or empty
 * list.
 */
#include "scenes/SceneCoding.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <cmath>
#include <limits>

namespace lk {

namespace {

// A JSON number with an integral value in [low, high]; 18.0 counts as 18.
std::optional<double> integral(const QJsonValue& value, double low, double high) {
    if (!value.isDouble()) {
        return std::nullopt;
    }
    const double number = value.toDouble();
    // The truncation test refuses 18.5, since 18 differs from it. The range test matters to the
    // callers' casts: converting a double that the integer type cannot hold is undefined
    // behaviour.
    if (!std::isfinite(number) || std::trunc(number) != number || number < low || number > high) {
        return std::nullopt;
    }
    return number;
}

// Both int limits are exact as doubles, so 2147483647 passes, 2147483648 is refused and the cast
// below stays in range.
std::optional<int> intValue(const QJsonValue& value) {
    const auto number =
        integral(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    if (!number) {
        return std::nullopt;
    }
    return static_cast<int>(*number);
}

// A missing member reads as an undefined value, which fails the number test, so absent and wrongly
// typed members give the same empty answer. The string and bool helpers behave alike.
std::optional<int> intMember(const QJsonObject& object, const QString& name) {
    return intValue(object.value(name));
}

std::optional<QString> stringMember(const QJsonObject& object, const QString& name) {
    const QJsonValue value = object.value(name);
    if (!value.isString()) {
        return std::nullopt;
    }
    return value.toString();
}

std::optional<bool> boolMember(const QJsonObject& object, const QString& name) {
    const QJsonValue value = object.value(name);
    if (!value.isBool()) {
        return std::nullopt;
    }
    return value.toBool();
}

template <typename Enum>
std::optional<Enum> enumMember(const QJsonObject& object, const QString& name) {
    const auto raw = stringMember(object, name);
    if (!raw) {
        return std::nullopt;
    }
    return fromString<Enum>(*raw);
}

// Absent and null both mean "none"; the outer optional is the decoding result.
bool isNone(const QJsonObject& object, const QString& name) {
    const QJsonValue value = object.value(name);
    return value.isUndefined() || value.isNull();
}

std::optional<KeyCombo> decodeShortcut(const QJsonValue& value) {
    if (!value.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = value.toObject();
    const QJsonValue keyCode = object.value(QStringLiteral("keyCode"));
    const QJsonValue modifiers = object.value(QStringLiteral("modifiers"));
    const auto key = stringMember(object, QStringLiteral("key"));
    const auto code = integral(keyCode, 0, std::numeric_limits<std::uint32_t>::max());
    // Integers above 2^63 arrive as doubles; the largest double below 2^64 is the bound.
    const auto flags = integral(modifiers, 0, 18446744073709549568.0);
    if (!code || !flags || !key) {
        return std::nullopt;
    }
    std::uint64_t bits = 0;
    // The integer form comes first because a double is exact only up to 2^53: 9007199254740993
    // would turn into 9007199254740992. Negative numbers were refused above, so -1 here can only
    // mean that the value does not fit a signed 64-bit integer. 2^63 is such a value and takes the
    // double branch.
    if (modifiers.toInteger(-1) >= 0) {
        bits = static_cast<std::uint64_t>(modifiers.toInteger());
    } else {
        bits = static_cast<std::uint64_t>(*flags);
    }
    return KeyCombo{static_cast<std::uint32_t>(*code), bits, *key};
}

std::optional<SceneSchedule> decodeSchedule(const QJsonValue& value) {
    if (!value.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = value.toObject();
    const auto isOn = boolMember(object, QStringLiteral("isOn"));
    const auto start = intMember(object, QStringLiteral("start"));
    const auto end = intMember(object, QStringLiteral("end"));
    const QJsonValue days = object.value(QStringLiteral("days"));
    // An empty array of days is accepted; a missing one is not.
    if (!isOn || !start || !end || !days.isArray()) {
        return std::nullopt;
    }
    SceneSchedule schedule{*isOn, {}, *start, *end};
    for (const QJsonValue& day : days.toArray()) {
        const auto number = intValue(day);
        if (!number) {
            // One bad day refuses the schedule, and with it the scene and the list.
            return std::nullopt;
        }
        schedule.days.insert(*number);
    }
    return schedule;
}

std::optional<KeptApp> decodeKept(const QJsonValue& value) {
    if (!value.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = value.toObject();
    const auto id = stringMember(object, QStringLiteral("id"));
    const QJsonValue volume = object.value(QStringLiteral("volume"));
    // A volume may have a fraction, so only its JSON type is tested here, not its range.
    if (!id || !volume.isDouble()) {
        return std::nullopt;
    }
    return KeptApp{*id, volume.toDouble()};
}

std::optional<SoundScene> decodeScene(const QJsonValue& value) {
    if (!value.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = value.toObject();
    const auto id = stringMember(object, QStringLiteral("id"));
    const auto name = stringMember(object, QStringLiteral("name"));
    const auto symbol = enumMember<SceneSymbol>(object, QStringLiteral("symbol"));
    const auto others = enumMember<OthersRule>(object, QStringLiteral("others"));
    const auto trigger = enumMember<SceneTrigger>(object, QStringLiteral("trigger"));
    const auto showInMenuBar = boolMember(object, QStringLiteral("showInMenuBar"));
    const QJsonValue keep = object.value(QStringLiteral("keep"));
    // Everything required is tested before the first dereference below. An empty "keep" array
    // passes, while an absent one is undefined and fails.
    if (!id || !name || !symbol || !others || !trigger || !showInMenuBar || !keep.isArray()) {
        return std::nullopt;
    }
    SoundScene scene;
    scene.id = *id;
    scene.name = *name;
    scene.symbol = *symbol;
    scene.others = *others;
    scene.trigger = *trigger;
    scene.showInMenuBar = *showInMenuBar;
    for (const QJsonValue& entry : keep.toArray()) {
        const auto app = decodeKept(entry);
        if (!app) {
            return std::nullopt;
        }
        scene.keep.append(*app);
    }
    if (!isNone(object, QStringLiteral("shortcut"))) {
        scene.shortcut = decodeShortcut(object.value(QStringLiteral("shortcut")));
        // Separates a broken shortcut from an absent one. Without this test, a malformed object
        // would load as a scene with no shortcut, and the next save would make that loss
        // permanent.
        if (!scene.shortcut) {
            return std::nullopt;
        }
    }
    // Same rule as for the shortcut: a null schedule loads as none, but an empty object refuses
    // the scene.
    if (!isNone(object, QStringLiteral("schedule"))) {
        scene.schedule = decodeSchedule(object.value(QStringLiteral("schedule")));
        if (!scene.schedule) {
            return std::nullopt;
        }
    }
    return scene;
}

QJsonValue encodeFlags(std::uint64_t bits) {
    // JSON integers beyond the signed 64-bit range have only the double form.
    if (bits <= static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())) {
        return QJsonValue(static_cast<qint64>(bits));
    }
    return QJsonValue(static_cast<double>(bits));
}

}  // namespace

std::optional<QByteArray> SceneCoding::encode(const QList<SoundScene>& scenes) {
    QJsonArray list;
    for (const SoundScene& scene : scenes) {
        QJsonArray keep;
        for (const KeptApp& app : scene.keep) {
            // Qt writes a non-finite number as null, which the decoder refuses as a volume. One
            // such scene would then cost the user the whole list at the next read, so nothing is
            // encoded at all.
            if (!std::isfinite(app.volume)) {
                return std::nullopt;
            }
            keep.append(QJsonObject{{QStringLiteral("id"), app.id},
                                    {QStringLiteral("volume"), app.volume}});
        }
        QJsonObject object{
            {QStringLiteral("id"), scene.id},
            {QStringLiteral("name"), scene.name},
            {QStringLiteral("symbol"), toString(scene.symbol)},
            {QStringLiteral("keep"), keep},
            {QStringLiteral("others"), toString(scene.others)},
            {QStringLiteral("trigger"), toString(scene.trigger)},
            {QStringLiteral("showInMenuBar"), scene.showInMenuBar},
        };
        if (scene.shortcut) {
            object.insert(
                QStringLiteral("shortcut"),
                QJsonObject{
                    {QStringLiteral("keyCode"), static_cast<qint64>(scene.shortcut->keyCode)},
                    {QStringLiteral("modifiers"), encodeFlags(scene.shortcut->modifiers)},
                    {QStringLiteral("key"), scene.shortcut->key},
                });
        }
        if (scene.schedule) {
            QJsonArray days;
            for (int day : scene.schedule->days) {
                days.append(day);
            }
            object.insert(QStringLiteral("schedule"),
                          QJsonObject{
                              {QStringLiteral("isOn"), scene.schedule->isOn},
                              {QStringLiteral("days"), days},
                              {QStringLiteral("start"), scene.schedule->start},
                              {QStringLiteral("end"), scene.schedule->end},
                          });
        }
        list.append(object);
    }
    // An empty list becomes "[]", which decodes without a fault but which read() replaces with the
    // built-in scenes.
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

std::optional<QList<SoundScene>> SceneCoding::decode(const QByteArray& data) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    // Two tests, because "{}" parses without an error and yet is no list.
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        return std::nullopt;
    }
    QList<SoundScene> scenes;
    for (const QJsonValue& value : document.array()) {
        const auto scene = decodeScene(value);
        if (!scene) {
            return std::nullopt;
        }
        scenes.append(*scene);
    }
    return scenes;
}

QList<SoundScene> SceneCoding::read(const QVariant& stored) {
    // The type is tested before converting because QVariant would also turn a string into bytes.
    // Text that holds valid JSON therefore gives the built-in scenes, and so does an invalid
    // variant.
    if (stored.typeId() != QMetaType::QByteArray) {
        return SoundScene::defaults();
    }
    const auto scenes = decode(stored.toByteArray());
    // The decoder keeps a refused list apart from an empty one; here both lead to the built-in
    // scenes, so the result holds at least one scene whenever the stored list is used.
    if (!scenes || scenes->isEmpty()) {
        return SoundScene::defaults();
    }
    return *scenes;
}

}  // namespace lk
