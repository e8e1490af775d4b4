// What we know of the PipeWire graph: clients, nodes, ports, links and the "default" metadata, as
// plain values, with the questions the audio seam asks of it. Filled on the PipeWire thread,
// read under the thread loop's lock; no PipeWire types, so it can be tested on its own.
#pragma once

#include <QString>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace lk {

class PipeWireGraph {
public:
    struct Client {
        std::optional<std::int32_t> pid;           // application.process.id, as the client says
        std::optional<std::int32_t> secPid;        // pipewire.sec.pid, as the server saw it connect
        std::optional<std::int32_t> sandboxedPid;  // a pulse client's host pid, when sandboxed
        QString binary;                            // application.process.binary
        QString api;              // client.api ("pipewire-pulse" for pulse clients)
        QString applicationId;    // application.id
        QString portalAppId;      // pipewire.access.portal.app_id (flatpak)
        bool serverSide = false;  // the server's, pipewire-pulse's or the session manager's own
        // The pid on our side of any sandbox: a sandboxed client reports its own namespace's
        // pid, while the server saw the host pid connect. A pulse client's connection is
        // pipewire-pulse's, so there only the reported pid says who it is.
        std::optional<std::int32_t> hostPid() const {
            if (api != QLatin1String("pipewire-pulse") && secPid && *secPid > 0) {
                return secPid;
            }
            return sandboxedPid ? sandboxedPid : pid;
        }
        bool isPulse() const { return api == QLatin1String("pipewire-pulse"); }
        bool operator==(const Client&) const = default;
    };
    struct Node {
        std::uint64_t serial = 0;
        std::optional<std::uint32_t> clientId;
        QString name;
        QString mediaClass;
        QString state;                    // "running", "idle", "suspended", ...
        std::optional<std::int32_t> pid;  // pulse streams carry it on the node too
        QString applicationId;
        QString linkGroup;
        bool isVirtual = false;  // node.virtual: a loopback's or filter's own end
        bool dontReconnect = false;
        bool captureSink = false;  // stream.capture.sink: records a sink's monitor
        QString target;            // target.object (or node.target) the stream was made with
        int channels = 0;          // from audio.channels or audio.position; 0 unknown
        bool isRunning() const { return state == QLatin1String("running"); }
        bool operator==(const Node&) const = default;
    };
    struct Port {
        std::uint32_t node = 0;
        bool output = false;
        std::uint32_t index = 0;  // port.id, the node's own numbering
        QString channel;          // audio.channel
        bool audio = true;        // not a control or MIDI port
        QString name{};           // port.name, unique in its node
        bool operator==(const Port&) const = default;
    };
    struct Link {
        std::uint32_t outputNode = 0;
        std::uint32_t inputNode = 0;
        std::uint32_t outputPort = 0;  // global ids; 0 when the server did not say
        std::uint32_t inputPort = 0;
        bool operator==(const Link&) const = default;
    };
    struct MetadataValue {
        QString type;
        QString value;
        bool operator==(const MetadataValue&) const = default;
    };
    // One process as the process list shows it.
    struct Process {
        std::int32_t pid = 0;
        std::optional<QString> bundleID;
        bool runningOutput = false;
        bool runningInput = false;
        bool operator==(const Process&) const = default;
    };

    std::map<std::uint32_t, Client> clients;
    std::map<std::uint32_t, Node> nodes;
    std::map<std::uint32_t, Port> ports;
    std::map<std::uint32_t, Link> links;
    // "default" metadata: (subject, key) → value.
    std::map<std::pair<std::uint32_t, QString>, MetadataValue> metadata;

    static bool isPlaybackStream(const Node& node);
    static bool isCaptureStream(const Node& node);
    // A stream an application plays or records itself. Loopbacks, filter chains, echo
    // cancellers and virtual devices (a link group, a virtual end) and streams the server or
    // the session manager made are plumbing: never a process's, never tapped.
    bool isAppStream(const Node& node) const;
    // A stream the session manager will not move to another sink (node.dont-reconnect).
    static bool isUnmovable(const Node& node) { return node.dontReconnect; }

    // The pid that owns a node: its client's, else the node's own property.
    std::optional<std::int32_t> pidOf(const Node& node) const;
    // Every pid with a client or a node: these keep their process object.
    std::vector<std::int32_t> knownPids() const;
    // Processes that own audio streams, in order of their first stream node (node ids grow).
    std::vector<Process> processes() const;
    std::optional<QString> bundleIdOf(std::int32_t pid) const;
    // A capture stream fed by a sink's monitor or by another stream, not by a source.
    bool capturesMonitor(std::uint32_t nodeId) const;
    bool isLinked(std::uint32_t outputNode, std::uint32_t inputNode) const;
    // A stream linked into `node` was made by libpipewire in its app's own process, not by
    // pipewire-pulse for a pulse client.
    bool hasNativeStreamInto(std::uint32_t node) const;
    // The node has a port of that name and no link to or from it is left.
    bool isUnlinkedPort(std::uint32_t node, const QString& portName) const;
    // A node's audio ports of one direction, as global ids in the node's own order.
    std::vector<std::uint32_t> audioPorts(std::uint32_t node, bool output) const;

    std::optional<QString> defaultSinkName() const;
    std::optional<std::uint32_t> nodeNamed(const QString& name) const;
    std::optional<std::uint32_t> nodeWithSerial(std::uint64_t serial) const;

    // Routing entries (target.object / target.node) whose target names no node that exists,
    // so they can never resolve again; `ownPrefix` also marks missing nodes of ours by name.
    std::vector<std::pair<std::uint32_t, QString>> danglingTargets(const QString& ownPrefix) const;

    // "{"name":"speakers"}" → "speakers".
    static std::optional<QString> nameFromJson(const QString& json);
    // "[ FL FR ]" → 2.
    static int channelsFromPosition(const QString& position);

private:
    const Client* clientOf(const Node& node) const;
};

}  // namespace lk
