// Which tap sink each playback stream should play into, from the taps that are running, and
// which real sink a stream belongs on. Pure, so the rules are tested without a server.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "platform/linux/pipewire/PipeWireGraph.h"

namespace lk {

class TapRouting {
public:
    struct Tap {
        std::uint32_t sinkNode = 0;   // the tap sink for streams of the tap's output device
        std::set<std::int32_t> pids;  // per-source: the pids taken; exclusive: the pids left out
        bool exclusive = false;
        // The apps of those processes: a stream of a process nobody has placed yet (a
        // newcomer) goes by the app it belongs to, so it is right from its first sound.
        std::set<QString> apps;
        // Real sink node id → the tap sink that plays into it, for streams that belong on
        // another sink than the tap's output device.
        std::map<std::uint32_t, std::uint32_t> legs;
        bool operator==(const Tap&) const = default;
    };
    // The app a newcomer's pid belongs to; absent for a process already placed by pid, or
    // one whose app is not known.
    using NewcomerApp = std::function<std::optional<QString>(std::int32_t pid)>;
    // The real sink a stream belongs on, when it is not the default one.
    using Home = std::function<std::optional<std::uint32_t>(std::uint32_t stream)>;

    // Playback stream node id → tap sink node id. A per-source tap wins over the global one;
    // our own streams and filter nodes (a link group) never go to the global tap; the streams
    // of our taps (names starting with `ownPrefix`) never move at all, so a tap can never
    // feed itself. A per-source tap also takes a newcomer of one of its apps; the global one
    // leaves such a newcomer out. A stream goes to the tap sink of its home sink when the tap
    // has one.
    static std::map<std::uint32_t, std::uint32_t> wanted(
        const PipeWireGraph& graph, const std::vector<Tap>& taps, std::int32_t ownPid,
        const QString& ownPrefix, const NewcomerApp& newcomerApp = {}, const Home& home = {});

    // The real sink a stream was sent to: by the user's routing entry (`userTarget`: key and
    // value, not one of ours), else by the target it was made with, else the sink it is
    // linked to now unless that is `defaultSink`. Absent when it simply follows the default;
    // never one of our sinks.
    static std::optional<std::uint32_t> homeSink(
        const PipeWireGraph& graph, std::uint32_t stream,
        const std::optional<std::pair<QString, PipeWireGraph::MetadataValue>>& userTarget,
        std::optional<std::uint32_t> defaultSink, const QString& ownPrefix);
};

}  // namespace lk
