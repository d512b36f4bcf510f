#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/core/Engine.h"
#include "engine/core/Event.h"
#include "engine/core/Systems.h"
#include "engine/core/Ref.h"
#include "engine/core/Scenes.h"
#include "engine/net/Decoder.h"
#include "engine/net/Encoder.h"
#include "engine/net/Link.h"
#include "engine/net/Networked.h"
#include "engine/net/Protocol.h"

struct _ENetHost;

namespace engine::net {

class Server;

// The client side: one connection to a server, over the network or (on a host) straight to
// the server in the same process. Copies of networked objects are made from the templates
// registered here. Several clients may live in one process (load tests). Polled by the frame
// loop while connected.
class Client {
public:
    Client();
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Connects and presents the join ticket once the connection is up. False when the
    // address does not resolve.
    bool Connect(std::string_view address, uint16_t port, std::string ticket);
    // The host's own client: no transport, shares the server's objects, always authenticated.
    void ConnectLocal(Server& server);
    // Leaves (the server is told) and destroys the copies of networked objects.
    void Disconnect();

    bool IsConnecting() const { return host_ != nullptr && !connected_; }
    bool IsConnected() const { return connected_; }
    // The server accepted the ticket (always true for the host's own client once connected).
    bool IsAuthenticated() const { return link_ && link_->IsAuthenticated(); }
    bool IsLocal() const { return server_ != nullptr; }
    Link* Connection() const { return link_.get(); }
    // Why the server dropped this client, when it said: a refused ticket, a full account...
    std::optional<Refusal> RefusedFor() const { return refusedFor_; }

    // Where positions can be: the server's shared fields and spawns outside it are refused.
    void SetWorldBounds(const WorldBounds& bounds) { bounds_ = bounds; }

    // Templates that spawned objects are copied from, by their Networked kind (or name).
    void RegisterTemplate(SceneObject& templateObject);

    template <NetMessage M>
    void Handle(std::function<void(M&)> handler);
    // The same for a handler that belongs to an object: skipped once the object is destroyed.
    template <NetMessage M>
    void Handle(Object& owner, std::function<void(M&)> handler) {
        Handle<M>([owner = Binding(owner), handler = std::move(handler)](M& message) {
            if (owner.Alive()) handler(message);
        });
    }
    template <NetMessage M>
    bool Send(const M& message);

    Networked* Find(uint32_t netId) const;
    SceneObject* LocalPlayer() const;
    std::size_t ObjectCount() const { return objects_.size(); }

    Event<>& Joined() { return joined_; }           // connection up and ticket accepted
    Event<>& Left() { return left_; }               // disconnected, by either side or a failure
    Event<Networked&>& Arrived() { return arrived_; }
    Event<uint32_t>& Departed() { return departed_; }

    void Poll();
    // Sends what was queued since the last poll now instead of at the next one.
    void Flush();

    // ---- used by the server, networked components and load tests ----
    void Forget(Networked& object);
    void Closed();
    void Deliver(std::span<const uint8_t> packet);  // runs one packet from the server
    bool SendRaw(Delivery delivery, const Encoder& packet);
    struct Figures {
        uint64_t bytesReceived = 0;
        uint64_t posePackets = 0;
        uint64_t poseEntries = 0;        // object poses in the pose packets, each counted once
        // What the transport itself counted: every datagram with its own headers (not the
        // system's UDP and IP headers, 28 bytes more per datagram on IPv4).
        uint64_t wireBytesReceived = 0;
        uint64_t datagramsReceived = 0;
    };
    const Figures& figures() const { return figures_; }
    // Runs for every pose field that arrives (load tests time poses with it).
    std::function<void(Networked&, uint32_t tick)> onPoses;

private:
    using Dispatch = std::function<bool(Decoder&)>;
    void AddHandler(uint32_t kind, Dispatch dispatch);
    void OnSpawn(Decoder& d);
    void OnDespawn(Decoder& d);
    void OnState(Decoder& d, bool poses);
    void ApplyChanges(Networked& n, Decoder& entry, uint32_t tick);
    void OnCall(Decoder& d);
    void OnScene(Decoder& d);
    void Teardown(bool tellListeners);
    void DestroyCopies();
    static Networked* Resolve(void* self, uint32_t netId);

    _ENetHost* host_ = nullptr;
    _ENetPeer* peer_ = nullptr;
    Server* server_ = nullptr;
    std::unique_ptr<Link> link_;
    std::string ticket_;
    bool connected_ = false;
    std::optional<Refusal> refusedFor_;
    WorldBounds bounds_;
    SystemId poller_ = 0, sender_ = 0;
    std::unordered_map<std::string, Ref<SceneObject>> templates_;
    std::unordered_map<uint32_t, Ref<Networked>> objects_;
    std::unordered_map<uint32_t, Dispatch> handlers_;
    uint32_t localPlayer_ = 0;
    Figures figures_;
    Event<> joined_, left_;
    Event<Networked&> arrived_;
    Event<uint32_t> departed_;
};

template <NetMessage M>
void Client::Handle(std::function<void(M&)> handler) {
    AddHandler(KindId(M::kKind), [handler = std::move(handler)](Decoder& d) {
        M message{};
        if (!message.Read(d) || !d.Ok() || !d.AtEnd()) return false;
        handler(message);
        return true;
    });
}

template <NetMessage M>
bool Client::Send(const M& message) {
    Encoder e;
    e.U8(static_cast<uint8_t>(Tag::Message));
    e.U32(KindId(M::kKind));
    message.Write(e);
    return SendRaw(Delivery::Reliable, e);
}

}  // namespace engine::net
