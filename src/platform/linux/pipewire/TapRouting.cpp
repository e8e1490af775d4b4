/*
 * Decides where playback streams go by reading a graph and changing nothing in it. wanted() picks
 * a tap for each stream by precedence, then swaps the tap's main sink for a leg when the stream's
 * home sink has one. homeSink() tries a stream's stated targets before its present links, and
 * inputsOf() turns channel names into input indexes.
 */
#include "platform/linux/pipewire/TapRouting.h"

namespace lk {

namespace {

bool isRealSink(const PipeWireGraph::Node& node, const QString& ownPrefix) {
    return (node.mediaClass.startsWith(QLatin1String("Audio/Sink")) ||
            node.mediaClass.startsWith(QLatin1String("Audio/Duplex"))) &&
           (ownPrefix.isEmpty() || !node.name.startsWith(ownPrefix));
}

// A target names a node by name, by serial (target.object) or by id (target.node).
std::optional<std::uint32_t> resolve(const PipeWireGraph& graph, const QString& value,
                                     bool bySerial) {
    bool isNumber = false;
    const qulonglong number = value.toULongLong(&isNumber);
    // Text that parses whole as a number is never tried as a name: "57" is a serial or an id,
    // "57a" a name.
    if (!isNumber) {
        return graph.nodeNamed(value);
    }
    if (bySerial) {
        return graph.nodeWithSerial(number);
    }
    if (graph.nodes.count(std::uint32_t(number))) {
        return std::uint32_t(number);
    }
    return std::nullopt;
}

}  // namespace

std::map<std::uint32_t, std::uint32_t> TapRouting::wanted(
    const PipeWireGraph& graph, const std::vector<Tap>& taps, std::int32_t ownPid,
    const QString& ownPrefix, const NewcomerApp& newcomerApp, const Home& home) {
    std::map<std::uint32_t, std::uint32_t> out;
    for (const auto& [id, node] : graph.nodes) {
        if (!PipeWireGraph::isPlaybackStream(node) || !graph.isAppStream(node) ||
            (!ownPrefix.isEmpty() && node.name.startsWith(ownPrefix))) {
            continue;
        }
        const auto pid = graph.pidOf(node);
        // Asked at most once per stream, and only of a tap that knows its apps.
        std::optional<std::optional<QString>> app;
        // In `app` the outer optional is empty until asked, the inner one when no app is known, so
        // a failed lookup is remembered too and not repeated for the next tap.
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
            // A second pass, so a pid match in a later tap beats an app match in an earlier one;
            // testing `chosen` first also spares the lookup.
            for (const Tap& tap : taps) {
                if (!chosen && !tap.exclusive && claims(tap)) {
                    chosen = &tap;
                }
            }
        }
        const bool ours = pid && *pid == ownPid;
        if (!chosen && !ours) {
            for (const Tap& tap : taps) {
                // A stream without a pid passes both tests and lands in the first exclusive tap.
                if (tap.exclusive && !(pid && tap.pids.count(*pid)) && !claims(tap)) {
                    chosen = &tap;
                    break;
                }
            }
        }
        if (!chosen) {
            continue;
        }
        std::uint32_t sink = chosen->sinkNode;
        // With sinkNode 70 and legs {40: 71}, a stream at home on 40 goes to 71; one on 55, or
        // with no home, stays with 70.
        if (!chosen->legs.empty() && home) {
            if (const auto at = home(id)) {
                if (auto leg = chosen->legs.find(*at); leg != chosen->legs.end()) {
                    sink = leg->second;
                }
            }
        }
        out.emplace(id, sink);
    }
    return out;
}

std::optional<std::uint32_t> TapRouting::homeSink(
    const PipeWireGraph& graph, std::uint32_t stream,
    const std::optional<std::pair<QString, PipeWireGraph::MetadataValue>>& userTarget,
    std::optional<std::uint32_t> defaultSink, const QString& ownPrefix) {
    auto it = graph.nodes.find(stream);
    if (it == graph.nodes.end()) {
        return std::nullopt;
    }
    // at() throws for an id that is not in the graph, so the link loop below checks count() before
    // it calls this.
    const auto accept = [&](std::optional<std::uint32_t> node) -> std::optional<std::uint32_t> {
        if (node && isRealSink(graph.nodes.at(*node), ownPrefix)) {
            return node;
        }
        return std::nullopt;
    };
    if (userTarget) {
        const bool bySerial = userTarget->first == QLatin1String("target.object");
        if (auto node = accept(resolve(graph, userTarget->second.value, bySerial))) {
            return node;
        }
    }
    if (!it->second.target.isEmpty()) {
        if (auto node = accept(resolve(graph, it->second.target, true))) {
            return node;
        }
    }
    // When `defaultSink` is empty it differs from every id, so any linked real sink counts.
    for (const auto& [id, link] : graph.links) {
        if (link.outputNode == stream && graph.nodes.count(link.inputNode) &&
            link.inputNode != defaultSink) {
            if (auto node = accept(link.inputNode)) {
                return node;
            }
        }
    }
    return std::nullopt;
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> TapRouting::inputsOf(
    const PipeWireGraph& graph, std::uint32_t stream, std::uint32_t channels) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
    // Without channels, the modulo below would divide by zero.
    if (channels == 0) {
        return out;
    }
    const auto ports = graph.audioPorts(stream, true);
    for (std::uint32_t place = 0; place < ports.size(); ++place) {
        const QString& channel = graph.ports.at(ports[place]).channel;
        if (channel == QLatin1String("MONO")) {
            for (std::uint32_t c = 0; c < channels; ++c) {
                out.emplace_back(ports[place], c);
            }
        } else if (channel == QLatin1String("FL")) {
            out.emplace_back(ports[place], 0);
        } else if (channel == QLatin1String("FR") && channels > 1) {
            out.emplace_back(ports[place], 1);
        } else {
            // With 2 channels, a third port (place 2) feeds input 0 and a fourth input 1.
            out.emplace_back(ports[place], place % channels);
        }
    }
    return out;
}

}  // namespace lk
