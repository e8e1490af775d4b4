// Which tap, and which of its legs, each playback stream belongs in, from the taps that are
// running; which real sink a stream belongs on; and which of a tap's inputs each of a stream's
// ports feeds. Pure, so the rules are tested without a server.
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
        std::uint32_t sinkNode = 0;   // where streams of the tap's output device go
        std::set<std::int32_t> pids;  // per-source: the pids taken; exclusive: the pids left out
        bool exclusive = false;
        // The apps of those processes: a stream of a process nobody has placed yet (a
        // newcomer) goes by the app it belongs to, so it is right from its first sound.
        std::set<QString> apps;
        // Real sink node id → where streams that belong on that sink go, when it is another
        // sink than the tap's output device.
        std::map<std::uint32_t, std::uint32_t> legs;
        bool operator==(const Tap&) const = default;
    };
    // The app a newcomer's pid belongs to; absent for a process already placed by pid, or
    // one whose app is not known.
    using NewcomerApp = std::function<std::optional<QString>(std::int32_t pid)>;
    // The real sink a stream belongs on, when it is not the default one.
    using Home = std::function<std::optional<std::uint32_t>(std::uint32_t stream)>;

    // Playback stream node id → where it goes (a tap's `sinkNode` or one of its `legs`). A
    // per-source tap wins over the global one; our own streams and filter nodes (a link group)
    // never go to the global tap; the streams of our taps (names starting with `ownPrefix`) never
    // move at all, so a tap can never feed itself. A per-source tap also takes a newcomer of one of
    // its apps; the global one leaves such a newcomer out. A stream goes to the tap sink of its
    // home sink when the tap has one.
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

    // A stream's audio output ports (global ids) and the tap input channel each feeds, of
    // `channels`: front left and right by name, a mono port into every channel, any other
    // by its place.
    static std::vector<std::pair<std::uint32_t, std::uint32_t>> inputsOf(
        const PipeWireGraph& graph, std::uint32_t stream, std::uint32_t channels = 2);
};

}  // namespace lk
