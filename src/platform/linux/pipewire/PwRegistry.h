// The registry model: binds every client and node, follows ports and links, and the "default"
// metadata, and keeps PipeWireGraph up to date from their events. Lives on the PipeWire thread:
// construct, destroy and call it with the loop locked. `changed` runs on that thread after each
// change.
#pragma once

#include <pipewire/extensions/metadata.h>
#include <pipewire/pipewire.h>

#include <functional>
#include <map>
#include <memory>

#include "platform/linux/pipewire/PipeWireGraph.h"
#include "platform/linux/pipewire/PwProxy.h"

namespace lk {

class PwThreadLoop;

class PwRegistry {
public:
    // The host pid of a pulse client that reports `pid` from inside a sandbox, running
    // `binary`; absent when it is not sandboxed or cannot be told.
    using SandboxPid =
        std::function<std::optional<std::int32_t>(std::int32_t pid, const QString& binary)>;
    PwRegistry(PwThreadLoop& loop, std::function<void()> changed, SandboxPid sandboxPid = {});
    ~PwRegistry();
    PwRegistry(const PwRegistry&) = delete;
    PwRegistry& operator=(const PwRegistry&) = delete;

    const PipeWireGraph& graph() const { return graph_; }
    bool hasMetadata() const { return bool(metadata_.proxy); }
    // Writes an entry of the "default" metadata; a null value removes it.
    bool setMetadata(std::uint32_t subject, const char* key, const char* type, const char* value);

    // What we keep of a node's or a client's properties (absent keys leave fields unset).
    static void readNodeProps(PipeWireGraph::Node& node, const spa_dict* props);
    static void readClientProps(PipeWireGraph::Client& client, const spa_dict* props);
    // A pulse client's connection carries pipewire-pulse's own pid until the client names
    // itself, a moment after it connects: until then a client with the pid of one of the
    // server's own is no process at all (its pid is cleared), rather than the sound server.
    static void forgetServerPid(PipeWireGraph::Client& client,
                                const std::map<std::uint32_t, PipeWireGraph::Client>& clients);
    // A port from its global's properties; false when they do not say which node it is on.
    static bool readPortProps(PipeWireGraph::Port& port, const spa_dict* props);

private:
    enum class Kind { Client, Node, Link, Metadata };
    struct Bound {
        PwRegistry* owner = nullptr;
        std::uint32_t id = 0;
        Kind kind = Kind::Node;
        PwProxy proxy;
    };

    static void onGlobal(void* data, std::uint32_t id, std::uint32_t permissions, const char* type,
                         std::uint32_t version, const spa_dict* props);
    static void onGlobalRemove(void* data, std::uint32_t id);
    static void onClientInfo(void* data, const pw_client_info* info);
    static void onNodeInfo(void* data, const pw_node_info* info);
    static int onMetadataProperty(void* data, std::uint32_t subject, const char* key,
                                  const char* type, const char* value);

    void bind(std::uint32_t id, Kind kind, const char* type, std::uint32_t version);
    void placeClient(PipeWireGraph::Client& client) const;

    PwThreadLoop& loop_;
    std::function<void()> changed_;
    SandboxPid sandboxPid_;
    pw_registry* registry_ = nullptr;
    spa_hook registryHook_{};
    PipeWireGraph graph_;
    std::map<std::uint32_t, std::unique_ptr<Bound>> bound_;
    struct {
        std::uint32_t id = 0;
        ::pw_metadata* proxy = nullptr;
    } metadata_;
};

}  // namespace lk
