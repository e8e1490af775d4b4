/*
 * Turns the registry's events into entries of graph_. onGlobal makes an entry from the properties
 * announced with an object and, for clients, nodes and the "default" metadata, also binds it,
 * because later properties, node states and metadata values arrive only through a bound proxy.
 * Those events land in onClientInfo, onNodeInfo and onMetadataProperty, which get a Bound record
 * as their data and find the registry and the object id through it. bound_ owns these records
 * until onGlobalRemove or the destructor drops them. changed_ runs after graph_ is updated, so the
 * callback reads the new state.
 */
#include "platform/linux/pipewire/PwRegistry.h"

#include <pipewire/extensions/metadata.h>

#include <algorithm>
#include <cstring>

#include "platform/linux/pipewire/PwThreadLoop.h"

namespace lk {

namespace {

// Accepts a value only if strtoll consumes all of it: "48" gives 48, while "48k" stops at the k
// and, like an empty string, a missing key or a null dictionary, gives nullopt. Callers can thus
// tell an absent number from a real 0.
std::optional<std::int64_t> number(const spa_dict* props, const char* key) {
    const char* text = props ? spa_dict_lookup(props, key) : nullptr;
    if (!text || !*text) {
        return std::nullopt;
    }
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    if (end == text || *end != '\0') {
        return std::nullopt;
    }
    return value;
}

// A missing key gives a null QString, for which isEmpty() holds just as for an empty value; the
// fallbacks below rely on that.
QString text(const spa_dict* props, const char* key) {
    const char* value = props ? spa_dict_lookup(props, key) : nullptr;
    return value ? QString::fromUtf8(value) : QString();
}

// spa_atob takes "true" and "1" as true; other text, a missing key and a null dictionary all give
// false.
bool flag(const spa_dict* props, const char* key) {
    const char* value = props ? spa_dict_lookup(props, key) : nullptr;
    return value && spa_atob(value);
}

}  // namespace

PwRegistry::PwRegistry(PwThreadLoop& loop, std::function<void()> changed, SandboxPid sandboxPid)
    : loop_(loop), changed_(std::move(changed)), sandboxPid_(std::move(sandboxPid)) {
    // The listener keeps a pointer to this table instead of copying it, so the table is static and
    // outlives the hook. The listeners in bind do the same.
    static const pw_registry_events events = [] {
        pw_registry_events e{};
        e.version = PW_VERSION_REGISTRY_EVENTS;
        e.global = &PwRegistry::onGlobal;
        e.global_remove = &PwRegistry::onGlobalRemove;
        return e;
    }();
    // The server answers by announcing the objects that already exist, then later ones as they
    // appear, so graph_ starts empty and fills through onGlobal once the loop runs.
    registry_ = pw_core_get_registry(loop_.core(), PW_VERSION_REGISTRY, 0);
    if (registry_) {
        pw_registry_add_listener(registry_, &registryHook_, &events, this);
    }
}

PwRegistry::~PwRegistry() {
    // The bound proxies go first, while the registry they were bound through still exists, and no
    // listener is left holding a Bound that has been freed.
    bound_.clear();
    if (registry_) {
        spa_hook_remove(&registryHook_);
        pw_proxy_destroy(reinterpret_cast<pw_proxy*>(registry_));
    }
}

bool PwRegistry::setMetadata(std::uint32_t subject, const char* key, const char* type,
                             const char* value) {
    if (!metadata_.proxy) {
        return false;
    }
    // The type is dropped along with the value, since a null value means removal. True means only
    // that the request was sent: graph_ is not touched here and changes when the server reports
    // the property to onMetadataProperty.
    pw_metadata_set_property(metadata_.proxy, subject, key, value ? type : nullptr, value);
    return true;
}

void PwRegistry::onGlobal(void* data, std::uint32_t id, std::uint32_t, const char* type,
                          std::uint32_t version, const spa_dict* props) {
    auto* self = static_cast<PwRegistry*>(data);
    if (std::strcmp(type, PW_TYPE_INTERFACE_Client) == 0) {
        PipeWireGraph::Client client;
        readClientProps(client, props);
        self->placeClient(client);
        // The entry is stored before bind, because onClientInfo ignores ids that graph_ does not
        // have. Nodes follow the same order.
        self->graph_.clients[id] = client;
        // Binding uses the lower of the server's version and the one these headers define, so
        // neither side is asked for an interface it does not know.
        self->bind(id, Kind::Client, type, std::min<std::uint32_t>(version, PW_VERSION_CLIENT));
    } else if (std::strcmp(type, PW_TYPE_INTERFACE_Node) == 0) {
        PipeWireGraph::Node node;
        readNodeProps(node, props);
        self->graph_.nodes[id] = node;
        self->bind(id, Kind::Node, type, std::min<std::uint32_t>(version, PW_VERSION_NODE));
    } else if (std::strcmp(type, PW_TYPE_INTERFACE_Port) == 0) {
        PipeWireGraph::Port port;
        if (!readPortProps(port, props)) {
            return;
        }
        self->graph_.ports[id] = port;
        // Wakes threads blocked in PwThreadLoop::waitUntil, whose condition may depend on this
        // port having appeared.
        self->loop_.signal();
    } else if (std::strcmp(type, PW_TYPE_INTERFACE_Link) == 0) {
        const auto out = number(props, PW_KEY_LINK_OUTPUT_NODE);
        const auto in = number(props, PW_KEY_LINK_INPUT_NODE);
        // A link is kept only when both end nodes are known; the port ids are less strict, and a
        // missing or negative one becomes 0.
        if (!out || !in) {
            return;
        }
        const auto port = [&](const char* key) {
            return std::uint32_t(std::max<std::int64_t>(number(props, key).value_or(0), 0));
        };
        self->graph_.links[id] =
            PipeWireGraph::Link{std::uint32_t(*out), std::uint32_t(*in),
                                port(PW_KEY_LINK_OUTPUT_PORT), port(PW_KEY_LINK_INPUT_PORT)};
    } else if (std::strcmp(type, PW_TYPE_INTERFACE_Metadata) == 0) {
        const char* name = props ? spa_dict_lookup(props, PW_KEY_METADATA_NAME) : nullptr;
        // Only the metadata object named "default" is followed, and only one at a time: while its
        // proxy is held, another of that name is ignored.
        if (!name || std::strcmp(name, "default") != 0 || self->metadata_.proxy) {
            return;
        }
        self->bind(id, Kind::Metadata, type, std::min<std::uint32_t>(version, PW_VERSION_METADATA));
        // Returns without calling changed_, because binding adds nothing to graph_ yet; its
        // entries come with the property events.
        return;
    } else {
        return;
    }
    self->changed_();
}

void PwRegistry::onGlobalRemove(void* data, std::uint32_t id) {
    auto* self = static_cast<PwRegistry*>(data);
    // The id may belong to a client, node, port or link, so it is erased from each map and the
    // counts are added: 0 + 1 + 0 + 0 > 0 means a node went away. A sum of 0 is an object that was
    // never recorded, and changed_ is not called for it.
    bool known = self->graph_.clients.erase(id) + self->graph_.nodes.erase(id) +
                     self->graph_.ports.erase(id) + self->graph_.links.erase(id) >
                 0;
    // metadata_.proxy only borrows the proxy owned by the Bound record, so it is reset before
    // bound_.erase below releases that record. Otherwise setMetadata could use a dangling pointer.
    // Its entries go too, as they were that object's contents.
    if (self->metadata_.proxy && self->metadata_.id == id) {
        self->metadata_ = {};
        self->graph_.metadata.clear();
        known = true;
    }
    self->bound_.erase(id);
    if (known) {
        self->changed_();
    }
}

// For example, if a server-side client has host pid 900 and a new client that is not server-side
// also shows 900, both pid and secPid of the new one are cleared. A client without a pid, or one
// that is server-side itself, is left as it is.
void PwRegistry::forgetServerPid(PipeWireGraph::Client& client,
                                 const std::map<std::uint32_t, PipeWireGraph::Client>& clients) {
    const auto pid = client.hostPid();
    if (!client.serverSide && pid &&
        std::any_of(clients.begin(), clients.end(), [&](const auto& entry) {
            return entry.second.serverSide && entry.second.hostPid() == pid;
        })) {
        client.pid.reset();
        client.secPid.reset();
    }
}

// A sandboxed pulse client is looked for among the host's processes.
void PwRegistry::placeClient(PipeWireGraph::Client& client) const {
    // This comes first so that a pid belonging to the server is gone before the lookup below; with
    // pid cleared, sandboxPid_ is not asked about it.
    forgetServerPid(client, graph_.clients);
    if (client.isPulse() && client.pid && sandboxPid_) {
        client.sandboxedPid = sandboxPid_(*client.pid, client.binary);
    }
}

void PwRegistry::bind(std::uint32_t id, Kind kind, const char* type, std::uint32_t version) {
    // Held by pointer because the listener keeps bound.get() as its data: the address must stay
    // the same when ownership moves into bound_ at the end.
    auto bound = std::make_unique<Bound>();
    bound->owner = this;
    bound->id = id;
    bound->kind = kind;
    auto* proxy = static_cast<pw_proxy*>(pw_registry_bind(registry_, id, type, version, 0));
    // On failure the record is freed here and nothing is listened to; the graph entry made by
    // onGlobal stays, with the properties it was announced with.
    if (!proxy) {
        return;
    }
    bound->proxy.adopt(proxy);
    switch (kind) {
        case Kind::Client: {
            static const pw_client_events events = [] {
                pw_client_events e{};
                e.version = PW_VERSION_CLIENT_EVENTS;
                e.info = &PwRegistry::onClientInfo;
                return e;
            }();
            pw_client_add_listener(reinterpret_cast<pw_client*>(proxy), bound->proxy.objectHook(),
                                   &events, bound.get());
            break;
        }
        case Kind::Node: {
            static const pw_node_events events = [] {
                pw_node_events e{};
                e.version = PW_VERSION_NODE_EVENTS;
                e.info = &PwRegistry::onNodeInfo;
                return e;
            }();
            pw_node_add_listener(reinterpret_cast<pw_node*>(proxy), bound->proxy.objectHook(),
                                 &events, bound.get());
            break;
        }
        case Kind::Metadata: {
            static const pw_metadata_events events = [] {
                pw_metadata_events e{};
                e.version = PW_VERSION_METADATA_EVENTS;
                e.property = &PwRegistry::onMetadataProperty;
                return e;
            }();
            // Kept apart from bound_ so that setMetadata reaches the proxy directly and
            // onGlobalRemove can recognise the object by its id.
            metadata_.id = id;
            metadata_.proxy = reinterpret_cast<pw_metadata*>(proxy);
            pw_metadata_add_listener(metadata_.proxy, bound->proxy.objectHook(), &events,
                                     bound.get());
            break;
        }
        case Kind::Link:
            break;
    }
    bound->proxy.setObjectListening();
    bound_[id] = std::move(bound);
}

void PwRegistry::onClientInfo(void* data, const pw_client_info* info) {
    auto* bound = static_cast<Bound*>(data);
    PwRegistry* self = bound->owner;
    auto it = self->graph_.clients.find(bound->id);
    // The entry may already be gone, and an info event can report something other than properties;
    // in either case there is nothing to read.
    if (it == self->graph_.clients.end() || !(info->change_mask & PW_CLIENT_CHANGE_MASK_PROPS)) {
        return;
    }
    // Starts from an empty Client rather than the stored one, so a key that has disappeared, or a
    // pid that placeClient clears, does not survive from the earlier state.
    PipeWireGraph::Client client;
    readClientProps(client, info->props);
    self->placeClient(client);
    // Events often repeat what is already known; comparing first keeps changed_ from running for
    // nothing.
    if (client == it->second) {
        return;
    }
    it->second = client;
    self->changed_();
}

void PwRegistry::onNodeInfo(void* data, const pw_node_info* info) {
    auto* bound = static_cast<Bound*>(data);
    PwRegistry* self = bound->owner;
    auto it = self->graph_.nodes.find(bound->id);
    if (it == self->graph_.nodes.end()) {
        return;
    }
    // Works on a copy of the stored node, since an event may carry only the state or only the
    // properties and the other part must be kept. A state-only event thus changes state, say to
    // "running", and leaves name and target alone.
    PipeWireGraph::Node node = it->second;
    if (info->change_mask & PW_NODE_CHANGE_MASK_PROPS) {
        readNodeProps(node, info->props);
    }
    if (info->change_mask & PW_NODE_CHANGE_MASK_STATE) {
        node.state = QString::fromUtf8(pw_node_state_as_string(info->state));
    }
    if (node == it->second) {
        return;
    }
    it->second = node;
    self->changed_();
    // Signalled after the entry is stored, so a waiter that wakes and tests its condition sees the
    // new node.
    self->loop_.signal();
}

int PwRegistry::onMetadataProperty(void* data, std::uint32_t subject, const char* key,
                                   const char* type, const char* value) {
    auto* bound = static_cast<Bound*>(data);
    PwRegistry* self = bound->owner;
    auto& entries = self->graph_.metadata;
    // Three cases: a null key removes all entries of the subject, a null value removes that one
    // key, and anything else adds or replaces it. For example, subject 0 with "default.audio.sink"
    // and a value overwrites the entry under that pair. changed_ follows in each case, even if the
    // value is the same as before.
    if (!key) {
        for (auto it = entries.begin(); it != entries.end();) {
            it = it->first.first == subject ? entries.erase(it) : std::next(it);
        }
    } else if (!value) {
        entries.erase({subject, QString::fromUtf8(key)});
    } else {
        entries[{subject, QString::fromUtf8(key)}] = PipeWireGraph::MetadataValue{
            QString::fromUtf8(type ? type : ""), QString::fromUtf8(value)};
    }
    self->changed_();
    return 0;
}

// Called on a fresh node and on a copy of a stored one. In the second case a missing or unreadable
// number keeps its former value, whereas missing text becomes empty and a missing flag becomes
// false.
void PwRegistry::readNodeProps(PipeWireGraph::Node& node, const spa_dict* props) {
    if (!props) {
        return;
    }
    if (auto serial = number(props, PW_KEY_OBJECT_SERIAL)) {
        node.serial = std::uint64_t(*serial);
    }
    if (auto client = number(props, PW_KEY_CLIENT_ID)) {
        node.clientId = std::uint32_t(*client);
    }
    node.name = text(props, PW_KEY_NODE_NAME);
    node.mediaClass = text(props, PW_KEY_MEDIA_CLASS);
    if (auto pid = number(props, PW_KEY_APP_PROCESS_ID)) {
        node.pid = std::int32_t(*pid);
    }
    node.applicationId = text(props, PW_KEY_APP_ID);
    node.linkGroup = text(props, "node.link-group");
    node.isVirtual = flag(props, PW_KEY_NODE_VIRTUAL);
    node.dontReconnect = flag(props, PW_KEY_NODE_DONT_RECONNECT);
    node.captureSink = flag(props, PW_KEY_STREAM_CAPTURE_SINK);
    node.target = text(props, PW_KEY_TARGET_OBJECT);
    // "node.target" is read only when the target object key gives nothing, so the latter wins if
    // both are set.
    if (node.target.isEmpty()) {
        node.target = text(props, "node.target");
    }
    if (auto channels = number(props, PW_KEY_AUDIO_CHANNELS)) {
        node.channels = int(*channels);
    } else if (const char* position = spa_dict_lookup(props, "audio.position")) {
        node.channels = PipeWireGraph::channelsFromPosition(QString::fromUtf8(position));
    }
}

void PwRegistry::readClientProps(PipeWireGraph::Client& client, const spa_dict* props) {
    if (!props) {
        return;
    }
    if (auto pid = number(props, PW_KEY_APP_PROCESS_ID)) {
        client.pid = std::int32_t(*pid);
    }
    if (auto pid = number(props, PW_KEY_SEC_PID)) {
        client.secPid = std::int32_t(*pid);
    }
    client.api = text(props, PW_KEY_CLIENT_API);
    // pipewire-pulse runs as the pipewire binary; its pulse clients name their own binary.
    client.binary = text(props, PW_KEY_APP_PROCESS_BINARY);
    // The empty api is needed as well as the name: a client with binary "pipewire" and api
    // "pipewire-pulse" is not server-side. forgetServerPid compares other clients with the ones
    // marked here.
    client.serverSide =
        client.api.isEmpty() && (client.binary == QLatin1String("pipewire") ||
                                 client.binary == QLatin1String("wireplumber") ||
                                 client.binary == QLatin1String("pipewire-media-session"));
    client.applicationId = text(props, PW_KEY_APP_ID);
    client.portalAppId = text(props, "pipewire.access.portal.app_id");
}

bool PwRegistry::readPortProps(PipeWireGraph::Port& port, const spa_dict* props) {
    const auto node = number(props, PW_KEY_NODE_ID);
    // Node 0 is accepted; a missing, malformed or negative id is not, and onGlobal then drops the
    // port.
    if (!node || *node < 0) {
        return false;
    }
    port.node = std::uint32_t(*node);
    port.output = text(props, PW_KEY_PORT_DIRECTION) == QLatin1String("out");
    port.index =
        std::uint32_t(std::max<std::int64_t>(number(props, PW_KEY_PORT_ID).value_or(0), 0));
    port.channel = text(props, PW_KEY_AUDIO_CHANNEL);
    port.name = text(props, PW_KEY_PORT_NAME);
    const QString dsp = text(props, PW_KEY_FORMAT_DSP);
    // A port without a DSP format counts as audio. "32 bit float mono audio" does too, while "8
    // bit raw midi" does not, and a control port is excluded whatever its format.
    port.audio = (dsp.isEmpty() || dsp.contains(QLatin1String("audio"))) &&
                 !flag(props, PW_KEY_PORT_CONTROL);
    return true;
}

}  // namespace lk
