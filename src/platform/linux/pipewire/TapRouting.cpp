#include "platform/linux/pipewire/TapRouting.h"

namespace lk {

std::map<std::uint32_t, std::uint32_t> TapRouting::wanted(const PipeWireGraph& graph,
                                                          const std::vector<Tap>& taps,
                                                          std::int32_t ownPid,
                                                          const QString& ownPrefix,
                                                          const NewcomerApp& newcomerApp) {
    std::map<std::uint32_t, std::uint32_t> out;
    for (const auto& [id, node] : graph.nodes) {
        if (!PipeWireGraph::isPlaybackStream(node) || !graph.isAppStream(node) ||
            (!ownPrefix.isEmpty() && node.name.startsWith(ownPrefix))) {
            continue;
        }
        const auto pid = graph.pidOf(node);
        // Asked at most once per stream, and only of a tap that knows its apps.
        std::optional<std::optional<QString>> app;
        const auto claims = [&](const Tap& tap) {
            if (!pid || *pid == ownPid || tap.apps.empty() || !newcomerApp) {
                return false;
            }
            if (!app) {
                app = newcomerApp(*pid);
            }
            return app->has_value() && tap.apps.count(**app) > 0;
        };
        const Tap* chosen = nullptr;
        if (pid) {
            for (const Tap& tap : taps) {
                if (!tap.exclusive && tap.pids.count(*pid)) {
                    chosen = &tap;
                    break;
                }
            }
            for (const Tap& tap : taps) {
                if (!chosen && !tap.exclusive && claims(tap)) {
                    chosen = &tap;
                }
            }
        }
        const bool ours = pid && *pid == ownPid;
        if (!chosen && !ours) {
            for (const Tap& tap : taps) {
                if (tap.exclusive && !(pid && tap.pids.count(*pid)) && !claims(tap)) {
                    chosen = &tap;
                    break;
                }
            }
        }
        if (chosen) {
            out.emplace(id, chosen->sinkNode);
        }
    }
    return out;
}

}  // namespace lk
