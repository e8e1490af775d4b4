// A scene: a named preset that keeps chosen applications at chosen volumes and mutes,
// lowers or leaves alone every other source. Plain values with value equality.
#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <array>
#include <optional>

#include "scenes/KeyCombo.h"
#include "scenes/SceneSchedule.h"

namespace lk {

// What a scene in force does to every source it does not keep.
enum class OthersRule { muted, lowered, unchanged };
// The event that turns a scene on by itself.
enum class SceneTrigger { none, call, focus, live };
// A scene's picture: an icon name on a tile of a colour.
enum class SceneSymbol { call, focus, stream, star, headphones, book, gamecontroller };

// Every case in the order the editor lists them (a new scene takes the first free symbol).
inline constexpr std::array othersRuleCases{OthersRule::muted, OthersRule::lowered,
                                            OthersRule::unchanged};
inline constexpr std::array sceneTriggerCases{SceneTrigger::none, SceneTrigger::call,
                                              SceneTrigger::focus, SceneTrigger::live};
inline constexpr std::array sceneSymbolCases{
    SceneSymbol::call,       SceneSymbol::focus, SceneSymbol::stream,        SceneSymbol::star,
    SceneSymbol::headphones, SceneSymbol::book,  SceneSymbol::gamecontroller};

// Raw values are the case names; they are stored and used as list-item identities.
QString toString(OthersRule rule);
QString toString(SceneTrigger trigger);
QString toString(SceneSymbol symbol);
template <typename Enum>
std::optional<Enum> fromString(QStringView raw);
template <>
std::optional<OthersRule> fromString<OthersRule>(QStringView raw);
template <>
std::optional<SceneTrigger> fromString<SceneTrigger>(QStringView raw);
template <>
std::optional<SceneSymbol> fromString<SceneSymbol>(QStringView raw);

// An sRGB colour, components 0 to 1, opaque.
struct SymbolColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    bool operator==(const SymbolColor&) const = default;
};
SymbolColor color(SceneSymbol symbol);
QString iconName(SceneSymbol symbol);

// An application a scene keeps playing, at its own volume.
struct KeptApp {
    QString id;  // source key
    double volume = 1.0;
    bool operator==(const KeptApp&) const = default;
};

struct SoundScene {
    QString id;
    QString name;
    SceneSymbol symbol = SceneSymbol::star;
    QList<KeptApp> keep;
    OthersRule others = OthersRule::muted;
    SceneTrigger trigger = SceneTrigger::none;
    std::optional<KeyCombo> shortcut;
    bool showInMenuBar = true;
    std::optional<SceneSchedule> schedule;

    // "In a call", "Focus" and "Streaming", in that order.
    static QList<SoundScene> defaults();

    // The volume of the first kept entry whose id equals `key` exactly.
    std::optional<double> keptVolume(const QString& key) const;

    bool operator==(const SoundScene&) const = default;
};

}  // namespace lk
