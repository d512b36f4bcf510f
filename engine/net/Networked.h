#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine::net {

class Client;
class Link;
class NetComponent;
class Server;

// Makes its scene object a networked object: the server gives it a network id and spawns a
// copy of the same template on every client that should see it. Goes on the template's root,
// with the object's networked components (NetComponent) beside it.
class Networked final : public Component {
public:
    // The template's name on the wire; by default the template object's own name.
    std::string kind;
    // Seen by every client whatever sub-scene it is in.
    bool global = false;
    // Seconds between two sends of changed shared fields (a send goes out at the server's
    // next sync tick once this much time has passed).
    float shareInterval = 0.05f;

    Networked() = default;
    // A copy of a template is a new object: it keeps the settings, never the identity.
    Networked(const Networked& other)
        : Component(other), kind(other.kind), global(other.global), shareInterval(other.shareInterval) {}

    uint32_t NetId() const { return netId_; }
    bool IsSpawned() const { return netId_ != 0; }
    // This copy is the server's (on a host the server's copy is the local client's too).
    bool IsServerCopy() const { return server_ != nullptr; }
    // A client has this copy: a client's own copy, or the server's copy on a host.
    bool IsClientCopy() const;
    // Owned by this device's client: its player object or another object it was given.
    bool IsMine() const { return mine_; }
    bool IsLocalPlayer() const { return localPlayer_; }
    // Server side: the connection that owns it (null for server-owned objects).
    Link* Owner() const;

    Server* server() const { return server_; }
    Client* client() const { return client_; }
    const std::vector<NetComponent*>& Parts();

protected:
    void OnDestroyed() override;

private:
    friend class Server;
    friend class Client;
    uint32_t netId_ = 0;
    Server* server_ = nullptr;
    Client* client_ = nullptr;
    uint32_t ownerLink_ = 0;
    bool mine_ = false;
    bool localPlayer_ = false;
    // Server bookkeeping.
    float sinceShare_ = 1e9f;
    const void* scene_ = nullptr;                              // scene at the last tick (identity only)
    uint32_t slot_ = 0;                                        // its place in the server's flat tables
    std::vector<std::vector<std::vector<uint8_t>>> snapshots_;  // per part, per field
    std::vector<uint64_t> posesLastShare_;                      // per part: pose bits sent last time
    // Client bookkeeping: the newest server tick whose poses were applied.
    uint32_t poseTick_ = 0;
    std::vector<NetComponent*> parts_;
    bool partsFound_ = false;
};

}  // namespace engine::net
