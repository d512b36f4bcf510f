#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/net/Protocol.h"

struct _ENetPeer;

namespace engine::net {


// One connection: on a server, a client it serves (the host's own client included); on a
// client, its connection to the server. An engine object, so a Ref<Link> kept across a wait
// reads as null once the connection is gone.
class Link final : public Object {
public:
    uint32_t LinkId() const { return linkId_; }
    // True once the peer has proved who it is (a valid join ticket, or the host's own client).
    bool IsAuthenticated() const { return authenticated_; }
    // The user name and account the join ticket was signed for; empty and 0 until then.
    const std::string& UserName() const { return userName_; }
    int32_t AccountId() const { return accountId_; }
    bool IsLocal() const { return local_; }
    const std::string& Address() const { return address_; }
    // Server side: the connection's player object, once one was seated.
    SceneObject* Player() const { return player_.Get(); }
    // The address without its port: what the limit on connections still to authenticate counts.
    const std::string& Host() const { return host_; }
    // The session count the join ticket allowed its account.
    int Sessions() const { return sessions_; }
    uint32_t RefusalCount() const { return refusalTotal_; }
    uint32_t RefusalCount(Refusal kind) const { return refusals_[static_cast<std::size_t>(kind)]; }

private:
    friend class Server;
    friend class Client;
    Link(uint32_t id, std::string address, std::string host = {})
        : Object("Link " + std::to_string(id)), linkId_(id), address_(std::move(address)), host_(std::move(host)) {}

    uint32_t linkId_;
    std::string address_;
    std::string host_;
    _ENetPeer* peer_ = nullptr;
    bool authenticated_ = false;
    bool local_ = false;
    bool closing_ = false;
    bool pending_ = false;   // counted against its address until it authenticates or goes
    int sessions_ = 0;
    std::string userName_;
    int32_t accountId_ = 0;
    Ref<SceneObject> player_;
    const void* interest_ = nullptr;         // the scene its player is in (identity only)
    // Objects spawned on it: network ids in order, a flat array that a tick reads without hashing.
    std::vector<uint32_t> visible_;
    bool SeesId(uint32_t netId) const { return std::binary_search(visible_.begin(), visible_.end(), netId); }
    bool AddVisible(uint32_t netId) {
        auto it = std::lower_bound(visible_.begin(), visible_.end(), netId);
        if (it != visible_.end() && *it == netId) return false;
        visible_.insert(it, netId);
        return true;
    }
    bool RemoveVisible(uint32_t netId) {
        auto it = std::lower_bound(visible_.begin(), visible_.end(), netId);
        if (it == visible_.end() || *it != netId) return false;
        visible_.erase(it);
        return true;
    }
    std::vector<uint8_t> stateBatch_, poseBatch_;
    // The reliable packets of this frame, each its length then its bytes: they go as one.
    std::vector<uint8_t> reliableOut_;
    // Interest inside its sub-scene, by the server's object slots: those it follows at the
    // full rate (re-chosen every few ticks), the tick each was last sent to it, and where the
    // round of the far ones goes on next tick.
    std::vector<uint32_t> near_;
    std::vector<uint16_t> sentAt_;
    std::size_t farCursor_ = 0;
    std::array<uint32_t, static_cast<std::size_t>(Refusal::Count)> refusals_{};
    uint32_t refusalTotal_ = 0;
    // Refusals fill a bucket that leaks with time: a burst drops the connection, a long
    // session's occasional mistakes never add up to a drop.
    float refusalLevel_ = 0;
    float refusalAt_ = 0;
};

}  // namespace engine::net
