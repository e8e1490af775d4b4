// Which tap sink each playback stream should play into, from the taps that are running.
// Pure, so the rules are tested without a server.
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
        std::uint32_t sinkNode = 0;   // the tap sink's node id
        std::set<std::int32_t> pids;  // per-source: the pids taken; exclusive: the pids left out
        bool exclusive = false;
        // The apps of those processes: a stream of a process nobody has placed yet (a
        // newcomer) goes by the app it belongs to, so it is right from its first sound.
        std::set<QString> apps;
        bool operator==(const Tap&) const = default;
    };
    // The app a newcomer's pid belongs to; absent for a process already placed by pid, or
    // one whose app is not known.
    using NewcomerApp = std::function<std::optional<QString>(std::int32_t pid)>;

    // Playback stream node id → tap sink node id. A per-source tap wins over the global one;
    // our own streams and filter nodes (a link group) never go to the global tap; the streams
    // of our taps (names starting with `ownPrefix`) never move at all, so a tap can never
    // feed itself. A per-source tap also takes a newcomer of one of its apps; the global one
    // leaves such a newcomer out.
    static std::map<std::uint32_t, std::uint32_t> wanted(const PipeWireGraph& graph,
                                                         const std::vector<Tap>& taps,
                                                         std::int32_t ownPid,
                                                         const QString& ownPrefix,
                                                         const NewcomerApp& newcomerApp = {});
};

}  // namespace lk
