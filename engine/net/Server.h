#pragma once

#include <cstdint>
#include <functional>
#include <deque>
#include <memory>
#include <queue>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include <glm/glm.hpp>
#include <vector>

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

class Client;
class JoinTicket;
class NetComponent;

struct ServerSettings {
    uint16_t port = 7777;             // 0: any free port (see Server::Port)
    std::string bind;                 // address to listen on; empty: every address
    std::size_t maxLinks = 4000;
    // The service's public key in text form: clients prove who they are with a join ticket
    // it signed. Empty: nobody but the host's own client is ever authenticated.
    std::string ticketKey;
    // This server's name: it accepts only tickets that name it.
    std::string name = "school";
    // A connection that has not presented an accepted ticket this long after connecting is
    // dropped, and one address may have only this many such connections at once (more are
    // turned away as they connect), so that silent sockets cannot take the seats of players.
    float helloSeconds = 5.0f;
    std::size_t pendingPerAddress = 4;
    // Where positions can be, in command arguments as in what clients accept.
    WorldBounds bounds;
    float syncInterval = 0.05f;       // seconds between sync ticks
    std::size_t maxPacket = 16 * 1024;
    // Refusals fill a bucket that leaks this many a second; a connection whose bucket
    // reaches refusalsBeforeDrop is dropped. A burst of bad packets ends it, the odd mistake
    // of a session of hours does not.
    uint32_t refusalsBeforeDrop = 32;
    float refusalsForgivenPerSecond = 0.2f;
    // Spread the sends of a sync tick over the frames until the next one (each connection
    // still gets one packet per tick), instead of sending to every connection on one frame.
    bool spreadSends = true;
    // Inside a sub-scene, a client follows the nearest players within nearDistance at the
    // full sync rate, followCount of them at most; the others come round in turn, each at
    // most every farTicks ticks and as many a tick as fit the tick's pose datagram with the
    // near ones (poseBudget bytes). Near sets are chosen again every nearRefreshTicks ticks,
    // the connections taking turns.
    float nearDistance = 12.0f;
    std::size_t followCount = 24;
    uint32_t farTicks = 4;
    std::size_t poseBudget = 1200;
    uint32_t nearRefreshTicks = 10;
    // The transport's own throttle drops unreliable datagrams when round trips grow, which on a
    // busy machine means poses lost for jitter, not for want of bandwidth. The pose datagram
    // is already bounded (poseBudget) per client and tick; true leaves the throttle on.
    bool transportThrottle = false;
    // The socket's receive buffer. Between two polls a full school sends thousands of pose
    // datagrams; the system's default buffer drops most of them, joins included.
    int receiveBuffer = 4 * 1024 * 1024;
    // False: no socket at all; packets come only through Receive (fuzzing).
    bool transport = true;
};

// The server side: listens for clients, checks their tickets, runs their messages and
// commands, spawns networked objects on the clients that should see them and keeps their
// shared fields in step. Polled by the frame loop once started; everything runs on the main
// thread.
class Server {
public:
    Server();
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // False (with an error logged) when the port cannot be taken.
    bool Start(ServerSettings settings);
    // Disconnects every client and despawns every networked object it spawned.
    void Stop();
    bool IsRunning() const { return running_; }
    uint16_t Port() const { return port_; }
    const ServerSettings& settings() const { return settings_; }

    // Packets in, then handlers run. Called by the frame loop's poll.
    void Poll();
    // Sync tick when one is due: shared fields and poses out. Called by the frame loop.
    void Flush(float deltaSeconds);

    // Typed messages from authenticated clients only.
    template <NetMessage M>
    void Handle(std::function<void(Link&, M&)> handler);
    // The same for a handler that belongs to an object: skipped once the object is destroyed.
    template <NetMessage M>
    void Handle(Object& owner, std::function<void(Link&, M&)> handler) {
        Handle<M>([owner = Binding(owner), handler = std::move(handler)](Link& link, M& message) {
            if (owner.Alive()) handler(link, message);
        });
    }
    template <NetMessage M>
    void Send(Link& link, const M& message);
    template <NetMessage M>
    void SendAll(const M& message);
    // Asks the client to load a scene (additively unless it has one of that name or path
    // loaded). The host's own client ignores it: its server has every scene loaded already.
    void SendScene(Link& link, std::string_view scene, LoadMode mode = LoadMode::Additive);

    // Spawns a networked object (it must carry Networked) on every client that should see it.
    bool Spawn(SceneObject& object, Link* owner = nullptr);
    // Makes the object the connection's player and spawns it; the connection owns it.
    bool SeatPlayer(Link& link, SceneObject& object);
    // Removes the object from every client (the server's copy stays).
    void Despawn(SceneObject& object);

    Networked* Find(uint32_t netId) const;
    Link* FindLink(uint32_t linkId) const;
    std::vector<Link*> Links() const;
    std::size_t LinkCount() const { return links_.size(); }
    std::size_t ObjectCount() const { return objects_.size(); }
    // Drops a connection at once (its objects are destroyed). With a reason the client is told it.
    void Drop(Link& link);
    void Drop(Link& link, Refusal why);
    // Sessions the account holds now.
    int SessionsOf(int32_t accountId) const;

    Event<Link&>& Connected() { return connected_; }
    Event<Link&>& Authenticated() { return authenticated_; }
    Event<Link&>& Disconnected() { return disconnected_; }

    // Figures for load tests: bytes of payload sent and packets sent since the start.
    struct Figures {
        uint64_t bytesSent = 0;
        uint64_t packetsSent = 0;
        uint64_t poseUpdates = 0;    // object poses written into pose packets
        uint64_t poseBytes = 0;      // their bytes, packet headers excluded
        uint64_t refusals = 0;
        uint64_t turnedAway = 0;     // connections refused as they came (see pendingPerAddress)
        uint64_t ticks = 0;
        // What the transport itself sent: datagrams with its own headers (the system's UDP
        // and IP headers are 28 bytes more per datagram on IPv4).
        uint64_t wireBytesSent = 0;
        uint64_t datagramsSent = 0;
        // Where a slow frame went: the longest poll (with the packets it ran) and sync tick.
        double slowestPollMs = 0;
        uint32_t packetsInSlowestPoll = 0;
        double slowestTickMs = 0;
        void ResetSlowest() { slowestPollMs = slowestTickMs = 0; packetsInSlowestPoll = 0; }
    };
    const Figures& figures() const { return figures_; }
    Figures& figures() { return figures_; }

    // ---- used by the host's own client, networked components and the fuzz target ----
    Link& AttachLocal(Client& client);
    // The host's own client has every spawned object (it shares the server's copies): tells
    // their parts they arrived, or that they are leaving it.
    void ArriveLocal();
    void LeaveLocal();
    Client* LocalClient() const { return local_; }
    Link* LocalLink() const { return localLink_.Get(); }
    // Runs one packet as if it had come from the link.
    void Receive(Link& link, uint8_t channel, std::span<const uint8_t> packet);
    Link& AddLinkForTest(std::string address);
    void SendRaw(Link& link, Delivery delivery, const Encoder& packet);
    void SendCall(Networked& object, Link* only, uint8_t part, std::size_t call, const Encoder& args);
    bool RunLocalCommand(Networked& object, uint8_t part, std::size_t command, const Encoder& args);
    void Refuse(Link& link, Refusal kind, std::string_view detail);
    void Forget(Networked& object);
    bool Sees(const Link& link, uint32_t netId) const { return link.local_ || link.SeesId(netId); }

private:
    using Dispatch = std::function<bool(Link&, Decoder&)>;
    void TellLocalParts(void (NetComponent::*notice)());
    void AddHandler(uint32_t kind, Dispatch dispatch);
    Link& NewLink(std::string address, std::string host = {});
    void Close(Link& link, uint32_t code);
    void EndPending(Link& link);
    void DropLate();
    bool AcceptTicket(Link& link, const JoinTicket& ticket);
    void RemoveLink(Link& link, bool destroyObjects);
    void OnHello(Link& link, Decoder& d);
    void OnCommand(Link& link, Decoder& d);
    void UpdateInterest();
    bool ShouldSee(const Link& link, const Networked& object) const;
    void RefreshInterest(Link& link);
    void SpawnOn(Link& link, Networked& object);
    void DespawnOn(Link& link, uint32_t netId);
    void ShareChanges(float deltaSeconds);
    void WriteSpawn(Encoder& e, Networked& object, const Link& link);
    void SendBatches(Link& link);
    void SendBundle(Link& link);
    void QueueReliable(Link& link, std::span<const uint8_t> head, std::span<const uint8_t> body);
    void ChooseNear(Link& link, uint32_t ownSlot, const void* scene);
    const std::vector<Link*>& LinkList() const;
    uint32_t TakeSlot(Networked& object);
    void FreeSlot(Networked& object);

    // What a sync tick wrote for an object, by its slot: ranges of shareBuffer_.
    struct SlotShare {
        Ref<Networked> object;
        uint32_t netId = 0;   // 0: a free slot
        const void* scene = nullptr;
        glm::vec3 position{};
        uint32_t stateBegin = 0, stateEnd = 0;   // reliable changes
        uint32_t deltaBegin = 0, deltaEnd = 0;   // changed pose fields
        uint32_t fullBegin = 0, fullEnd = 0;     // every pose field (for those who skipped some ticks)
    };
    struct SceneShare {
        const void* scene = nullptr;
        std::vector<uint32_t> members;        // slots of the objects in it
        std::vector<uint32_t> stateChanged;   // slots with reliable changes this tick
        std::vector<uint32_t> poseChanged;    // slots with pose changes this tick
    };
    SceneShare& ShareOf(const void* scene);

    ServerSettings settings_;
    _ENetHost* host_ = nullptr;
    uint16_t port_ = 0;
    SystemId poller_ = 0, sender_ = 0;
    bool running_ = false;
    uint32_t nextLinkId_ = 1;
    uint32_t nextNetId_ = 1;
    std::unordered_map<uint32_t, std::unique_ptr<Link>> links_;
    std::unordered_map<uint32_t, Ref<Networked>> objects_;
    std::unordered_map<uint32_t, Dispatch> handlers_;
    Client* local_ = nullptr;
    Ref<Link> localLink_;
    float sinceTick_ = 0;
    uint32_t tick_ = 0;
    uint32_t batchTick_ = 0;   // the tick the pending batches were made at
    int spread_ = 1;           // frames the sends of one tick are spread over
    int frameInTick_ = 1;
    bool sendingBatch_ = false;
    std::vector<std::unique_ptr<Link>> closed_;  // gone, freed after the poll
    mutable std::vector<Link*> linkList_;        // links_ in id order, made again when it changes
    mutable bool linkListStale_ = true;
    std::vector<SlotShare> slots_;
    std::vector<uint32_t> freeSlots_;
    std::vector<SceneShare> sceneShares_;
    std::vector<uint32_t> globalChanged_;
    std::vector<std::pair<uint32_t, uint32_t>> owned_;   // (owner link, slot), in order
    std::vector<std::pair<float, uint32_t>> nearScratch_;
    Encoder shareBuffer_, shareBody_;
    Figures figures_;
    std::unordered_map<std::string, std::size_t> pendingByHost_;  // connections still to authenticate
    std::deque<std::pair<float, uint32_t>> helloDeadlines_;       // in connection order
    std::unordered_map<int32_t, int> sessionsByAccount_;
    // Ids of the tickets accepted, kept until they expire (past that the ticket is refused anyway).
    std::unordered_set<std::string> usedTickets_;
    std::priority_queue<std::pair<int64_t, std::string>, std::vector<std::pair<int64_t, std::string>>, std::greater<>>
        usedTicketExpiry_;
    Event<Link&> connected_, authenticated_, disconnected_;
};

template <NetMessage M>
void Server::Handle(std::function<void(Link&, M&)> handler) {
    AddHandler(KindId(M::kKind), [handler = std::move(handler)](Link& link, Decoder& d) {
        M message{};
        if (!message.Read(d) || !d.Ok() || !d.AtEnd()) return false;
        handler(link, message);
        return true;
    });
}

template <NetMessage M>
void Server::Send(Link& link, const M& message) {
    Encoder e;
    e.U8(static_cast<uint8_t>(Tag::Message));
    e.U32(KindId(M::kKind));
    message.Write(e);
    SendRaw(link, Delivery::Reliable, e);
}

template <NetMessage M>
void Server::SendAll(const M& message) {
    for (Link* link : Links())
        if (link->IsAuthenticated()) Send(*link, message);
}

}  // namespace engine::net
