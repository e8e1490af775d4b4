/*
 * Supplies the fixed data behind sound scenes: the stored names of the enum cases, the colour and
 * icon of each symbol, and the three built-in scenes. Text is turned back into a case by trying
 * each entry of the header's case arrays against toString, so the two directions cannot drift
 * apart in spelling. A scene answers for its own kept applications through keptVolume, and leaves
 * the rule for other sources to its caller.
 */
#include "scenes/SoundScene.h"

namespace lk {

namespace {

// Parses by searching, with no second table of names. A case must therefore stand both in its
// array and in its toString switch to be readable again. The match is exact: "Muted" or an empty
// text gives no value, and the caller chooses the fallback.
template <typename Enum, std::size_t N>
std::optional<Enum> findCase(const std::array<Enum, N>& cases, QStringView raw) {
    for (Enum value : cases) {
        if (toString(value) == raw) {
            return value;
        }
    }
    return std::nullopt;
}

// Fills in what the built-in scenes share: other sources muted, a control and option shortcut, and
// a place in the menu bar. The schedule is left absent.
SoundScene builtIn(const QString& id, const QString& name, SceneSymbol symbol, QList<KeptApp> keep,
                   SceneTrigger trigger, std::uint32_t keyCode, const QString& key) {
    SoundScene scene;
    scene.id = id;
    scene.name = name;
    scene.symbol = symbol;
    scene.keep = std::move(keep);
    scene.others = OthersRule::muted;
    scene.trigger = trigger;
    scene.shortcut = KeyCombo{keyCode, KeyCombo::control | KeyCombo::option, key};
    scene.showInMenuBar = true;
    return scene;
}

}  // namespace

QString toString(OthersRule rule) {
    // There is no default label, so a compiler that checks enum switches can point out a case
    // added without a name. The empty text at the end serves values outside the enum's cases.
    switch (rule) {
        case OthersRule::muted:
            return QStringLiteral("muted");
        case OthersRule::lowered:
            return QStringLiteral("lowered");
        case OthersRule::unchanged:
            return QStringLiteral("unchanged");
    }
    return {};
}

QString toString(SceneTrigger trigger) {
    switch (trigger) {
        case SceneTrigger::none:
            return QStringLiteral("none");
        case SceneTrigger::call:
            return QStringLiteral("call");
        case SceneTrigger::focus:
            return QStringLiteral("focus");
        case SceneTrigger::live:
            return QStringLiteral("live");
    }
    return {};
}

// These texts are read back by fromString, so renaming one makes values stored under the old name
// unreadable.
QString toString(SceneSymbol symbol) {
    switch (symbol) {
        case SceneSymbol::call:
            return QStringLiteral("call");
        case SceneSymbol::focus:
            return QStringLiteral("focus");
        case SceneSymbol::stream:
            return QStringLiteral("stream");
        case SceneSymbol::star:
            return QStringLiteral("star");
        case SceneSymbol::headphones:
            return QStringLiteral("headphones");
        case SceneSymbol::book:
            return QStringLiteral("book");
        case SceneSymbol::gamecontroller:
            return QStringLiteral("gamecontroller");
    }
    return {};
}

// The template has no general definition, only these specialisations; a further enum needs its own
// declaration in the header and its own body here.
template <>
std::optional<OthersRule> fromString<OthersRule>(QStringView raw) {
    return findCase(othersRuleCases, raw);
}

template <>
std::optional<SceneTrigger> fromString<SceneTrigger>(QStringView raw) {
    return findCase(sceneTriggerCases, raw);
}

template <>
std::optional<SceneSymbol> fromString<SceneSymbol>(QStringView raw) {
    return findCase(sceneSymbolCases, raw);
}

SymbolColor color(SceneSymbol symbol) {
    switch (symbol) {
        case SceneSymbol::call:
            return {0.12, 0.62, 0.27};
        case SceneSymbol::focus:
            return {0.37, 0.31, 0.84};
        case SceneSymbol::stream:
            return {0.85, 0.23, 0.19};
        case SceneSymbol::star:
            return {0.95, 0.55, 0.10};
        case SceneSymbol::headphones:
            return {0.0, 0.48, 1.0};
        case SceneSymbol::book:
            return {0.6, 0.4, 0.25};
        case SceneSymbol::gamecontroller:
            return {0.2, 0.2, 0.24};
    }
    // A value outside the cases gets the default colour, 0, 0, 0, which is black.
    return {};
}

QString iconName(SceneSymbol symbol) {
    switch (symbol) {
        case SceneSymbol::call:
            return QStringLiteral("phone.fill");
        case SceneSymbol::focus:
            return QStringLiteral("moon.fill");
        case SceneSymbol::stream:
            return QStringLiteral("dot.radiowaves.left.and.right");
        case SceneSymbol::star:
            return QStringLiteral("star.fill");
        case SceneSymbol::headphones:
            return QStringLiteral("headphones");
        case SceneSymbol::book:
            return QStringLiteral("book.fill");
        case SceneSymbol::gamecontroller:
            return QStringLiteral("gamecontroller.fill");
    }
    return {};
}

// The order is part of the result. The ids are plain words that double as the raw names of the
// symbols, while the kept ids are source keys that keptVolume compares with.
QList<SoundScene> SoundScene::defaults() {
    return {
        builtIn(QStringLiteral("call"), QStringLiteral("In a call"), SceneSymbol::call,
                {{QStringLiteral("us.zoom.xos"), 1.0},
                 {QStringLiteral("com.microsoft.teams2"), 1.0},
                 {QStringLiteral("com.apple.FaceTime"), 1.0}},
                SceneTrigger::call, 18, QStringLiteral("1")),
        builtIn(
            QStringLiteral("focus"), QStringLiteral("Focus"), SceneSymbol::focus,
            {{QStringLiteral("com.spotify.client"), 0.6}, {QStringLiteral("com.apple.Music"), 0.6}},
            SceneTrigger::focus, 19, QStringLiteral("2")),
        builtIn(QStringLiteral("stream"), QStringLiteral("Streaming"), SceneSymbol::stream,
                {{QStringLiteral("com.hnc.Discord"), 0.35},
                 {QStringLiteral("com.spotify.client"), 0.25},
                 {QStringLiteral("com.apple.Music"), 0.25}},
                SceneTrigger::live, 20, QStringLiteral("3")),
    };
}

// An absent result means the scene does not keep the source, which differs from 0.0, a source kept
// at no volume. Callers must test for presence and not for a nonzero number.
std::optional<double> SoundScene::keptVolume(const QString& key) const {
    for (const KeptApp& app : keep) {
        if (app.id == key) {
            return app.volume;
        }
    }
    return std::nullopt;
}

}  // namespace lk
