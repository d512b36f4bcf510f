/*
 * Keeps a connection to one server and mirrors that server's networked objects as local copies.
 * The server is either remote, reached through an ENet host that Poll and Flush drive as
 * registered systems, or in the same process, in which case server_ is set and lookups and sends
 * go straight to it. Received packets run through Deliver, which chooses a handler by tag; spawns
 * fill objects_, and later packets find their target by net id. Teardown ends a connection from
 * this side, Closed takes note of an end from the other.
 */
#include "engine/net/Client.h"

#include <enet/enet.h>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/net/Enet.h"
#include "engine/net/NetComponent.h"
#include "engine/net/Server.h"

namespace engine::net {

Client::Client() = default;

Client::~Client() { Teardown(false); }

bool Client::Connect(std::string_view address, uint16_t port, std::string ticket) {
    // An earlier connection ends before the new one is tried, so a Connect that fails leaves the
    // client with none.
    Teardown(false);
    if (!detail::EnetReady()) {
        Log::Error("network transport could not start");
        return false;
    }
    ENetAddress a{};
    const std::string host(address);
    if (enet_address_set_host(&a, host.c_str()) != 0) {
        Log::Error("cannot resolve server address " + host);
        return false;
    }
    a.port = port;
    // One outgoing peer and no bandwidth limits. SendRaw uses channels 0 and 1, so kChannelCount
    // must be at least 2.
    host_ = enet_host_create(nullptr, 1, kChannelCount, 0, 0);
    if (!host_) {
        Log::Error("cannot open a network socket");
        return false;
    }
    // This just starts the handshake. Connect returning true means an attempt is under way; Poll
    // learns of the outcome from a later event.
    peer_ = enet_host_connect(host_, &a, kChannelCount, 0);
    if (!peer_) {
        enet_host_destroy(host_);
        host_ = nullptr;
        Log::Error("cannot connect to " + host);
        return false;
    }
    // The id stays 0 until the Welcome packet brings the real one.
    link_.reset(new Link(0, host + ":" + std::to_string(port)));
    // Kept because it can be sent only once the connection stands, in the Hello packet.
    ticket_ = std::move(ticket);
    refusedFor_.reset();
    poller_ = Systems::Add(Phase::Poll, SystemOrder::kTransports, [this] { Poll(); });
    sender_ = Systems::Add(Phase::Send, 0, [this] { Flush(); });
    return true;
}

void Client::ConnectLocal(Server& server) {
    Teardown(false);
    server_ = &server;
    Link& serverSide = server.AttachLocal(*this);
    link_.reset(new Link(serverSide.LinkId(), "local"));
    link_->local_ = true;
    // No Hello or Welcome is exchanged in-process, so what those steps would set is set here.
    link_->authenticated_ = true;
    connected_ = true;
    // A listener may disconnect from inside this call, hence the fresh look at server_ afterwards.
    joined_.Invoke();
    // As a remote client gets its spawns after the welcome.
    if (server_) server_->ArriveLocal();
}

void Client::Disconnect() {
    const bool wasUp = host_ != nullptr || server_ != nullptr;
    Teardown(true);
    (void)wasUp;
}

void Client::Teardown(bool tellListeners) {
    const bool wasUp = host_ != nullptr || server_ != nullptr;
    if (server_) {
        Server* server = server_;
        // Cleared before Drop, so a call back into this client finds no server and cannot start a
        // second drop.
        server_ = nullptr;
        if (Link* local = server->LocalLink()) server->Drop(*local);
    }
    if (host_) {
        // A null peer_ with a live host_ means the other side has already ended the connection.
        // ENet raises no disconnect event for enet_peer_disconnect_now, so Closed does not run on
        // account of it.
        if (peer_) {
            enet_peer_disconnect_now(peer_, 0);
            peer_ = nullptr;
        }
        enet_host_flush(host_);
        enet_host_destroy(host_);
        host_ = nullptr;
    }
    if (poller_) Systems::Remove(poller_);
    if (sender_) Systems::Remove(sender_);
    poller_ = sender_ = 0;
    DestroyCopies();
    connected_ = false;
    if (wasUp && tellListeners) left_.Invoke();
}

// Can run inside ENet's event loop, so host_ must survive it. Poll later sees a host_ without a
// peer_ and tears it down without telling listeners, since left_ is raised here.
void Client::Closed() {
    // The server went away or dropped us: the transport is released at the next poll.
    if (host_ && peer_) peer_ = nullptr;
    server_ = nullptr;
    // host_ counts as well, so an attempt refused before it was connected still raises left_. For
    // an in-process server, connected_ is what counts.
    const bool wasUp = connected_ || host_ != nullptr;
    connected_ = false;
    DestroyCopies();
    if (link_) link_->authenticated_ = false;
    if (wasUp) left_.Invoke();
}

void Client::DestroyCopies() {
    // Emptied first, so callbacks that reach Forget or Find do not touch the map being walked. A
    // moved-from map is not guaranteed to be empty, hence the clear.
    auto objects = std::move(objects_);
    objects_.clear();
    // Two passes: the parts of every object hear OnLeaving before the first object is destroyed,
    // so they can still use references to one another. The second pass tests each ref again
    // because a callback may have destroyed its object.
    for (auto& [id, ref] : objects)
        if (ref)
            for (NetComponent* part : ref->Parts()) part->OnLeaving();
    for (auto& [id, ref] : objects) {
        if (!ref) continue;
        Networked* n = ref.Get();
        n->client_ = nullptr;
        // The host's own client shares the server's objects: they are not its to destroy.
        if (n->server_ == nullptr) Destroy(n->sceneObject());
    }
    localPlayer_ = 0;
}

void Client::RegisterTemplate(SceneObject& templateObject) {
    Networked* n = templateObject.Find<Networked>();
    if (!n) {
        Log::Error("template " + templateObject.name() + " has no Networked component", &templateObject);
        return;
    }
    // The kind is the key OnSpawn looks up, so it must match the name the server sends.
    // Registering the same kind again replaces the earlier template.
    if (n->kind.empty()) n->kind = templateObject.name();
    templates_[n->kind] = templateObject;
}

void Client::AddHandler(uint32_t kind, Dispatch dispatch) { handlers_[kind] = std::move(dispatch); }

Networked* Client::Find(uint32_t netId) const {
    if (server_) return server_->Find(netId);
    auto it = objects_.find(netId);
    return it == objects_.end() ? nullptr : it->second.Get();
}

SceneObject* Client::LocalPlayer() const {
    if (server_) {
        Link* local = server_->LocalLink();
        return local ? local->Player() : nullptr;
    }
    // An id of 0 means no local player. OnSpawn refuses that id, so Find returns null for it.
    Networked* n = Find(localPlayer_);
    return n ? &n->sceneObject() : nullptr;
}

void Client::Forget(Networked& object) {
    objects_.erase(object.netId_);
    if (object.netId_ == localPlayer_) localPlayer_ = 0;
}

bool Client::SendRaw(Delivery delivery, const Encoder& packet) {
    if (server_) {
        Link* local = server_->LocalLink();
        if (!local) return false;
        server_->Receive(*local, static_cast<uint8_t>(delivery), packet.bytes());
        return true;
    }
    if (!host_ || !peer_ || !connected_) return false;
    const bool reliable = delivery == Delivery::Reliable;
    // Reliable packets use channel 0 and the others channel 1; ENet orders each channel
    // separately, so a resend on one does not hold up the other. The fragment flag keeps large
    // unreliable packets unreliable, where ENet would otherwise send their fragments reliably.
    ENetPacket* p = enet_packet_create(packet.bytes().data(), packet.size(),
                                       reliable ? ENET_PACKET_FLAG_RELIABLE : ENET_PACKET_FLAG_UNRELIABLE_FRAGMENT);
    if (!p) return false;
    if (enet_peer_send(peer_, reliable ? 0 : 1, p) != 0) {
        // ENet takes ownership of the packet only when the send succeeds.
        enet_packet_destroy(p);
        return false;
    }
    return true;
}

void Client::Poll() {
    if (!host_) return;
    if (!peer_) {
        // Closed during the last poll: release the transport outside ENet's own loop.
        Teardown(false);
        return;
    }
    ENetEvent event;
    // The round limit keeps a steady stream of traffic from holding up the frame. host_ and peer_
    // are tested again throughout because a handler may end the connection.
    for (int round = 0; round < 64 && host_ && peer_; ++round) {
        if (enet_host_service(host_, &event, 0) <= 0) break;
        do {
            switch (event.type) {
                case ENET_EVENT_TYPE_CONNECT: {
                    // Must come before the Hello, as SendRaw refuses to send while connected_ is
                    // false.
                    connected_ = true;
                    Encoder hello;
                    hello.U8(static_cast<uint8_t>(Tag::Hello));
                    hello.Text(ticket_);
                    SendRaw(Delivery::Reliable, hello);
                    break;
                }
                case ENET_EVENT_TYPE_RECEIVE:
                    figures_.bytesReceived += event.packet->dataLength;
                    Deliver({event.packet->data, event.packet->dataLength});
                    // A received packet belongs to the receiver. Deliver works on a view into it,
                    // so handlers must copy whatever they want to keep.
                    enet_packet_destroy(event.packet);
                    break;
                case ENET_EVENT_TYPE_DISCONNECT:
                    // Reasons are sent one higher than their enum value, leaving 0 for "no reason
                    // given": 1 becomes the Refusal with value 0. Set before Closed, so listeners
                    // of left_ can already read it.
                    if (event.data >= 1 && event.data <= static_cast<uint32_t>(Refusal::Count))
                        refusedFor_ = static_cast<Refusal>(event.data - 1);
                    Closed();
                    break;
                case ENET_EVENT_TYPE_NONE: break;
            }
        } while (host_ && peer_ && enet_host_check_events(host_, &event) > 0);
    }
    // The transport's counters are 32 bits and left to us to reset.
    if (host_) {
        figures_.wireBytesReceived += host_->totalReceivedData;
        figures_.datagramsReceived += host_->totalReceivedPackets;
        host_->totalReceivedData = 0;
        host_->totalReceivedPackets = 0;
    }
}

// Sends what SendRaw queued during the frame now, not at the next Poll.
void Client::Flush() {
    if (host_ && peer_) enet_host_flush(host_);
}

Networked* Client::Resolve(void* self, uint32_t netId) { return static_cast<Client*>(self)->Find(netId); }

void Client::Deliver(std::span<const uint8_t> packet) {
    Decoder d(packet, bounds_);
    const auto tag = static_cast<Tag>(d.U8());
    if (!d.Ok()) return;
    switch (tag) {
        case Tag::Welcome:
            if (link_) {
                link_->linkId_ = static_cast<uint32_t>(d.Varint());
                link_->authenticated_ = true;
            }
            joined_.Invoke();
            return;
        case Tag::Message: {
            const uint32_t kind = d.U32();
            auto it = handlers_.find(kind);
            if (!d.Ok() || it == handlers_.end()) {
                Log::Warning("no handler for network message " + std::to_string(kind));
                return;
            }
            // Copied, since a handler may call AddHandler and replace or move the entry it is
            // running from.
            Dispatch dispatch = it->second;
            if (!dispatch(d)) Log::Warning("network message " + std::to_string(kind) + " does not parse");
            return;
        }
        case Tag::Scene: return OnScene(d);
        case Tag::Spawn: return OnSpawn(d);
        case Tag::Despawn: return OnDespawn(d);
        case Tag::State: return OnState(d, false);
        case Tag::Poses: return OnState(d, true);
        case Tag::Call: return OnCall(d);
        case Tag::Bundle:
            // One reliable packet for a frame's worth of them: far fewer for the transport to
            // track and acknowledge. A bundle inside a bundle is not something a server sends.
            while (d.Ok() && !d.AtEnd()) {
                const uint64_t length = d.Varint();
                // A zero length is refused because the inner tag is read from the first byte
                // below.
                if (!d.Ok() || length == 0 || length > d.Remaining()) return;
                // Taken before Part moves the decoder on. In a 20-byte bundle whose tag and length
                // took 2 bytes, 18 remain and the inner packet starts at 2.
                const std::size_t at = packet.size() - d.Remaining();
                const auto inner = packet.subspan(at, static_cast<std::size_t>(length));
                d.Part(static_cast<std::size_t>(length));
                if (static_cast<Tag>(inner[0]) != Tag::Bundle) Deliver(inner);
                if (!host_ && !server_) return;  // the connection ended while one ran
            }
            return;
        default: Log::Warning("unknown packet from the server"); return;
    }
}

void Client::OnScene(Decoder& d) {
    const std::string scene = d.Text();
    const bool additive = d.U8() == 1;
    if (!d.Ok() || server_) return;
    // An additive scene that is already loaded is left alone; a single one is loaded again.
    if (additive && Scenes::Find(scene)) return;
    Scenes::LoadAsync(scene, additive ? LoadMode::Additive : LoadMode::Single);
}

void Client::OnSpawn(Decoder& d) {
    const auto netId = static_cast<uint32_t>(d.Varint());
    const std::string kind = d.Text();
    const uint8_t flags = d.U8();
    const std::string scenePath = d.Text();
    const glm::vec3 position = d.Vec3();
    const glm::quat rotation = d.Quat();
    const uint8_t partCount = d.U8();
    if (!d.Ok() || netId == 0 || server_) return;
    // A repeated spawn keeps the existing copy, along with its state.
    if (objects_.contains(netId)) return;
    auto t = templates_.find(kind);
    if (t == templates_.end() || !t->second) {
        Log::Error("no network template named " + kind);
        return;
    }
    SceneObject& copy = Copy(*t->second, position, rotation);
    Networked* n = copy.Find<Networked>();
    const auto& parts = n->Parts();
    // Fields are read part by part with no names to match them by, so a different number of parts
    // would put values into the wrong ones.
    if (parts.size() != partCount) {
        Log::Error("network object " + kind + " does not match its template");
        Destroy(copy);
        return;
    }
    for (NetComponent* part : parts) {
        SharedFields r(SharedFields::Mode::Read, d.Varint());
        r.in = &d;
        part->ShareFields(r);
    }
    // Tested before the copy gets its id and enters objects_, so a damaged one goes without
    // OnArrived or arrived_.
    if (!d.Ok()) {
        Log::Error("network object " + kind + " arrived damaged");
        Destroy(copy);
        return;
    }
    // When the named scene is not loaded, the copy stays in the scene it was created in.
    if (!scenePath.empty())
        if (Scene* scene = Scenes::Find(scenePath); scene && scene != copy.scene()) Scenes::Move(copy, *scene);
    n->netId_ = netId;
    n->client_ = this;
    // Bit 0 marks the object as this client's, bit 1 as its player: flags of 3 mean both.
    n->mine_ = flags & 1;
    n->localPlayer_ = flags & 2;
    if (n->localPlayer_) localPlayer_ = netId;
    // Entered before OnArrived, so the parts can already be found by id from there.
    objects_.emplace(netId, Ref<Networked>(n));
    for (NetComponent* part : parts) part->OnArrived();
    arrived_.Invoke(*n);
}

void Client::OnDespawn(Decoder& d) {
    const auto netId = static_cast<uint32_t>(d.Varint());
    if (!d.Ok() || server_) return;
    auto it = objects_.find(netId);
    if (it == objects_.end()) return;
    // The ref is copied and the entry erased first, because OnLeaving may change objects_ or
    // destroy the object; that is also why the ref is tested twice. departed_ is raised even if
    // the object was already gone, but not for an unknown id.
    Ref<Networked> ref = it->second;
    objects_.erase(it);
    if (netId == localPlayer_) localPlayer_ = 0;
    if (ref) {
        for (NetComponent* part : ref->Parts()) part->OnLeaving();
    }
    if (ref) {
        ref->client_ = nullptr;
        Destroy(ref->sceneObject());
    }
    departed_.Invoke(netId);
}

void Client::OnState(Decoder& d, bool poses) {
    if (server_) return;
    const auto tick = static_cast<uint32_t>(d.Varint());
    if (poses) ++figures_.posePackets;
    while (d.Ok() && !d.AtEnd()) {
        // Read at full width so that an oversized id is rejected: cut to 32 bits, 0x100000005
        // would pass for object 5.
        const uint64_t netId = d.Varint();
        const uint64_t length = d.Varint();
        if (!d.Ok() || length > d.Remaining()) return;
        // Each entry gets a decoder of its own, so a damaged one cannot shift where the next
        // begins.
        Decoder entry = d.Part(static_cast<std::size_t>(length));
        if (poses) ++figures_.poseEntries;
        // An object not here (yet, or any more) is stepped over: the others still apply.
        Networked* n = netId <= 0xffffffffu ? Find(static_cast<uint32_t>(netId)) : nullptr;
        if (n) ApplyChanges(*n, entry, tick);
    }
}

void Client::ApplyChanges(Networked& n, Decoder& entry, uint32_t tick) {
    // Unreliable packets can arrive late. With poseTick_ at 120, an entry of tick 118 has its
    // poses skipped while its other fields still apply; one of tick 120 is not stale, so poses of
    // one tick may come in several packets.
    const bool stale = tick < n.poseTick_;
    bool hadPose = false;
    const auto& parts = n.Parts();
    for (;;) {
        // The low bits give the part, or kPartFollows when the number is in the next byte. The
        // bits from 3 up hold a small field mask; 0 there means a varint mask follows.
        const uint8_t head = entry.U8();
        const uint8_t part = head & BatchHead::kPartFollows;
        const std::size_t p = part == BatchHead::kPartFollows ? entry.U8() : part;
        const uint64_t headMask = (head >> 3) & BatchHead::kMaxHeadMask;
        const uint64_t mask = headMask != 0 ? headMask : entry.Varint();
        if (!entry.Ok() || p >= parts.size()) return;
        SharedFields r(SharedFields::Mode::Read, mask);
        r.in = &entry;
        r.skipPoses = stale;
        parts[p]->ShareFields(r);
        // A damaged or refused field (a position outside the world) ends this object's changes.
        if (!entry.Ok()) return;
        hadPose = hadPose || (mask & r.PoseMask());
        if (head & BatchHead::kLast) break;
    }
    // Only poses advance the tick. Otherwise a newer change without a pose would make poses still
    // on their way look stale.
    if (hadPose && !stale) {
        n.poseTick_ = tick;
        if (onPoses) onPoses(n, tick);
    }
}

void Client::OnCall(Decoder& d) {
    const auto netId = static_cast<uint32_t>(d.Varint());
    const uint8_t part = d.U8();
    const uint8_t index = d.U8();
    if (!d.Ok()) return;
    Networked* n = Find(netId);
    if (!n) return;  // gone here already: nothing to call
    const auto& parts = n->Parts();
    if (part >= parts.size()) return;
    // Lets the call's arguments name objects by id, looked up through Find. It must be set before
    // RunCall decodes them.
    d.SetResolver(&Client::Resolve, this);
    if (parts[part]->RunCall(index, d)) return;
    // A call that names an object this client no longer has is for nobody here.
    if (!d.Unresolved()) Log::Warning("network call on " + n->sceneObject().name() + " does not parse");
}

}  // namespace engine::net
