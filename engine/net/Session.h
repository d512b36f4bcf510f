#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/net/Client.h"
#include "engine/net/Server.h"

namespace engine::net {

// The base of a game's network manager: hosts (server plus this device's client), serves
// alone, or joins a server by address and port. The game's manager derives from it, sets
// the fields, and extends the callbacks (calling the base version first).
class Session : public Component {
public:
    std::string address = "localhost";  // where Join connects: a host name or IP address
    uint16_t port = 7777;               // where Join connects and Host / Serve listen
    std::string ticket;                 // the join ticket this device presents to a server
    std::string ticketKey;              // the service's public key that servers check tickets with
    std::string serverName = "school";  // the name tickets must carry for Host / Serve
    Ref<SceneObject> playerTemplate;    // copied for players (registered with the client)
    std::vector<Ref<SceneObject>> templates;  // other networked templates
    float syncInterval = 0.05f;
    std::size_t maxLinks = 4000;

    bool Host();
    bool Serve();
    bool Join();
    void StopHosting();
    void StopServing();
    void Leave();
    // Running as a server, a host or a client (connecting counts).
    bool IsOnline() const;

    Server* server() const { return server_.get(); }
    Client* client() const { return client_.get(); }
    bool IsServing() const { return server_ && server_->IsRunning(); }

protected:
    void OnDestroyed() override;

    // Server side.
    virtual void OnServing() {}
    virtual void OnClientArrived(Link& /*link*/) {}  // a client connected and proved who it is
    virtual void OnClientGone(Link& /*link*/) {}
    // Client side: connected and accepted by the server; disconnected or refused.
    virtual void OnJoined(Link& /*toServer*/) {}
    virtual void OnLeft(Link& /*toServer*/) {}

private:
    bool StartServer();
    void MakeClient();

    std::unique_ptr<Server> server_;
    std::unique_ptr<Client> client_;
};

}  // namespace engine::net
