/*
 * Answers questions about the audio graph by scanning plain maps of clients, nodes, ports, links
 * and metadata afresh on each call. Nothing here caches or changes them, so an answer holds just
 * for the maps as they are at that moment, and they must not change during a scan. Identity runs
 * from a node to its client to a pid: the process list filters nodes by stream kind, groups them
 * by that pid, then asks the clients for an app id and the links for what a recording listens to.
 */
#include "platform/linux/pipewire/PipeWireGraph.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <algorithm>
#include <set>

namespace lk {

bool PipeWireGraph::isPlaybackStream(const Node& node) {
    return node.mediaClass == QLatin1String("Stream/Output/Audio");
}

bool PipeWireGraph::isCaptureStream(const Node& node) {
    return node.mediaClass == QLatin1String("Stream/Input/Audio");
}

bool PipeWireGraph::isAppStream(const Node& node) const {
    if ((!isPlaybackStream(node) && !isCaptureStream(node)) || !node.linkGroup.isEmpty() ||
        node.isVirtual) {
        return false;
    }
    // A node whose client is not in the map passes this test and is judged by its own pid below.
    if (const Client* client = clientOf(node); client && client->serverSide) {
        return false;
    }
    return pidOf(node).has_value();
}

const PipeWireGraph::Client* PipeWireGraph::clientOf(const Node& node) const {
    if (!node.clientId) {
        return nullptr;
    }
    const auto it = clients.find(*node.clientId);
    return it == clients.end() ? nullptr : &it->second;
}

// The client's pid wins over the node's own property. Zero and negative values count as unknown,
// so a client reporting 0 falls through to the node.
std::optional<std::int32_t> PipeWireGraph::pidOf(const Node& node) const {
    if (const Client* client = clientOf(node)) {
        if (const auto pid = client->hostPid(); pid && *pid > 0) {
            return pid;
        }
    }
    if (node.pid && *node.pid > 0) {
        return node.pid;
    }
    return std::nullopt;
}

// Clients without any stream are included, unlike in processes(). The set removes duplicates and
// leaves the result in ascending order.
std::vector<std::int32_t> PipeWireGraph::knownPids() const {
    std::set<std::int32_t> pids;
    for (const auto& [id, client] : clients) {
        if (const auto pid = client.hostPid(); pid && *pid > 0) {
            pids.insert(*pid);
        }
    }
    for (const auto& [id, node] : nodes) {
        if (auto pid = pidOf(node)) {
            pids.insert(*pid);
        }
    }
    return {pids.begin(), pids.end()};
}

std::vector<PipeWireGraph::Process> PipeWireGraph::processes() const {
    std::vector<Process> out;
    for (const auto& [id, node] : nodes) {
        if (!isAppStream(node)) {
            continue;
        }
        const bool playback = isPlaybackStream(node);
        const auto pid = pidOf(node);
        if (!pid) {
            continue;
        }
        // The linear search keeps the order of first streams; a map keyed by pid would reorder the
        // list by pid.
        auto it =
            std::find_if(out.begin(), out.end(), [&](const Process& p) { return p.pid == *pid; });
        if (it == out.end()) {
            out.push_back(Process{*pid, bundleIdOf(*pid), false, false});
            // push_back may have moved the elements, so the iterator is taken anew.
            it = out.end() - 1;
        }
        const bool running = node.isRunning();
        // The flags are only ever raised: one running stream is enough, whatever the process's
        // other streams do.
        if (running && playback) {
            it->runningOutput = true;
        }
        // A process that only records a monitor stays in the list, but with runningInput false.
        if (running && !playback && !capturesMonitor(id)) {
            it->runningInput = true;
        }
    }
    return out;
}

std::optional<QString> PipeWireGraph::bundleIdOf(std::int32_t pid) const {
    QString applicationId;
    for (const auto& [id, client] : clients) {
        if (client.hostPid() != pid) {
            continue;
        }
        // A portal id ends the search at once, even after an earlier client gave an application
        // id: with client 40 saying "a" and client 50 of the same pid carrying portal id "b", the
        // answer is "b".
        if (!client.portalAppId.isEmpty()) {
            return client.portalAppId;
        }
        if (applicationId.isEmpty()) {
            applicationId = client.applicationId;
        }
    }
    // Nodes are asked only when no client of this pid named an application.
    if (applicationId.isEmpty()) {
        for (const auto& [id, node] : nodes) {
            if (!node.applicationId.isEmpty() && pidOf(node) == pid) {
                applicationId = node.applicationId;
                break;
            }
        }
    }
    if (applicationId.isEmpty()) {
        return std::nullopt;
    }
    return applicationId;
}

bool PipeWireGraph::capturesMonitor(std::uint32_t nodeId) const {
    auto self = nodes.find(nodeId);
    if (self != nodes.end() && self->second.captureSink) {
        return true;
    }
    bool fromSource = false;
    for (const auto& [id, link] : links) {
        if (link.inputNode != nodeId) {
            continue;
        }
        // A link can name a node that is not in the map; it says nothing either way and is
        // skipped.
        auto peer = nodes.find(link.outputNode);
        if (peer == nodes.end()) {
            continue;
        }
        const QString& cls = peer->second.mediaClass;
        if (cls.startsWith(QLatin1String("Audio/Source")) ||
            cls.startsWith(QLatin1String("Audio/Duplex"))) {
            fromSource = true;
        } else {
            return true;  // a sink's monitor ports, or another stream
        }
    }
    // With no usable link the answer is true, so a running but unconnected recording does not
    // count as input.
    return !fromSource;
}

bool PipeWireGraph::isLinked(std::uint32_t outputNode, std::uint32_t inputNode) const {
    return std::any_of(links.begin(), links.end(), [&](const auto& entry) {
        return entry.second.outputNode == outputNode && entry.second.inputNode == inputNode;
    });
}

// A linked stream that is not in the map, or whose client is not, does not count as native.
bool PipeWireGraph::hasNativeStreamInto(std::uint32_t node) const {
    return std::any_of(links.begin(), links.end(), [&](const auto& entry) {
        if (entry.second.inputNode != node) {
            return false;
        }
        const auto stream = nodes.find(entry.second.outputNode);
        const Client* client = stream == nodes.end() ? nullptr : clientOf(stream->second);
        return client && !client->isPulse();
    });
}

bool PipeWireGraph::isUnlinkedPort(std::uint32_t node, const QString& portName) const {
    const auto port = std::find_if(ports.begin(), ports.end(), [&](const auto& entry) {
        return entry.second.node == node && entry.second.name == portName;
    });
    // A port that is not found gives false, so false alone does not prove that a link exists.
    return port != ports.end() && std::none_of(links.begin(), links.end(), [&](const auto& entry) {
               return entry.second.outputPort == port->first ||
                      entry.second.inputPort == port->first;
           });
}

std::vector<std::uint32_t> PipeWireGraph::audioPorts(std::uint32_t node, bool output) const {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> found;  // (index, global id)
    for (const auto& [id, port] : ports) {
        if (port.node == node && port.output == output && port.audio) {
            found.emplace_back(port.index, id);
        }
    }
    // Map order is by global id, so sorting the pairs restores the node's numbering: (1, 70) and
    // (0, 75) come out as 75, 70.
    std::sort(found.begin(), found.end());
    std::vector<std::uint32_t> out;
    for (const auto& [index, id] : found) {
        out.push_back(id);
    }
    return out;
}

std::optional<QString> PipeWireGraph::defaultSinkName() const {
    auto it = metadata.find({0u, QStringLiteral("default.audio.sink")});
    if (it == metadata.end()) {
        return std::nullopt;
    }
    return nameFromJson(it->second.value);
}

std::optional<std::uint32_t> PipeWireGraph::nodeNamed(const QString& name) const {
    for (const auto& [id, node] : nodes) {
        // The prefix test leaves out streams such as "Stream/Output/Audio" that share the name.
        // Among duplicates the lowest id wins.
        if (node.name == name && node.mediaClass.startsWith(QLatin1String("Audio/"))) {
            return id;
        }
    }
    return std::nullopt;
}

std::optional<std::uint32_t> PipeWireGraph::nodeWithSerial(std::uint64_t serial) const {
    for (const auto& [id, node] : nodes) {
        if (node.serial == serial) {
            return id;
        }
    }
    return std::nullopt;
}

std::vector<std::pair<std::uint32_t, QString>> PipeWireGraph::danglingTargets(
    const QString& ownPrefix) const {
    std::vector<std::pair<std::uint32_t, QString>> out;
    for (const auto& [where, entry] : metadata) {
        const auto& [subject, key] = where;
        const bool bySerial = key == QLatin1String("target.object");
        if (!bySerial && key != QLatin1String("target.node")) {
            continue;
        }
        bool isNumber = false;
        const qlonglong number = entry.value.toLongLong(&isNumber);
        bool dangling = false;
        // The key decides how a number is read: "52" under target.object is looked up as a serial,
        // under target.node as a node id.
        if (isNumber) {
            // -1 means "follow the default"; serials and ids of gone nodes never come back.
            dangling = number >= 0 && (bySerial ? !nodeWithSerial(std::uint64_t(number))
                                                : !nodes.count(std::uint32_t(number)));
        } else if (!ownPrefix.isEmpty() && entry.value.startsWith(ownPrefix)) {
            // Names without our prefix are never reported. The empty prefix is ruled out first
            // because every string starts with it.
            dangling = !nodeNamed(entry.value);
        }
        if (dangling) {
            out.emplace_back(subject, key);
        }
    }
    return out;
}

std::optional<QString> PipeWireGraph::nameFromJson(const QString& json) {
    // Malformed JSON yields an empty object, hence an empty name and no value.
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
    const QString name = doc.object().value(QLatin1String("name")).toString();
    if (name.isEmpty()) {
        return std::nullopt;
    }
    return name;
}

int PipeWireGraph::channelsFromPosition(const QString& position) {
    QString inner = position.trimmed();
    if (inner.startsWith(u'[')) {
        inner.remove(0, 1);
    }
    if (inner.endsWith(u']')) {
        inner.chop(1);
    }
    // "[ FL, FR ]" reaches here as " FL, FR " and splits into two names; skipping empty parts
    // keeps the outer spaces from counting. "[]" gives 0.
    return int(
        inner.split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts).size());
}

}  // namespace lk
