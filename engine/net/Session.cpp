/*
 * Runs the network side of a game as a server, a server with a local client, or a remote client,
 * through one Server and one Client that it owns. Each way of starting refuses while IsOnline
 * holds, and hooks up its callbacks before it starts or connects. Those callbacks pass events on
 * to the virtual methods that a derived class overrides. Stopping a host disconnects the client
 * before it stops the server that client is connected to.
 */
#include "engine/net/Session.h"

#include "engine/core/Log.h"

namespace engine::net {

bool Session::StartServer() {
    server_ = std::make_unique<Server>();
    ServerSettings settings;
    settings.port = port;
    settings.ticketKey = ticketKey;
    settings.name = serverName;
    settings.syncInterval = syncInterval;
    settings.maxLinks = maxLinks;
    server_->Authenticated().Add([this](Link& link) { OnClientArrived(link); });
    server_->Disconnected().Add([this](Link& link) {
        // Links that drop before authenticating are skipped: OnClientArrived is hooked to
        // authentication, so the game was not told of them.
        if (link.IsAuthenticated()) OnClientGone(link);
    });
    if (!server_->Start(settings)) {
        server_.reset();
        return false;
    }
    // In Host this runs before the local client is made, so an override finds no connected client
    // yet.
    OnServing();
    return true;
}

void Session::MakeClient() {
    client_ = std::make_unique<Client>();
    if (playerTemplate) client_->RegisterTemplate(*playerTemplate);
    for (auto& t : templates)
        if (t) client_->RegisterTemplate(*t);
    client_->Joined().Add([this] {
        if (client_ && client_->Connection()) OnJoined(*client_->Connection());
    });
    client_->Left().Add([this] {
        if (client_ && client_->Connection()) OnLeft(*client_->Connection());
    });
}

bool Session::Host() {
    if (IsOnline()) return false;
    if (!StartServer()) return false;
    MakeClient();
    client_->ConnectLocal(*server_);
    return true;
}

bool Session::Serve() {
    if (IsOnline()) return false;
    return StartServer();
}

bool Session::Join() {
    if (IsOnline()) return false;
    MakeClient();
    if (!client_->Connect(address, port, ticket)) {
        client_.reset();
        return false;
    }
    return true;
}

void Session::StopHosting() {
    if (client_) client_->Disconnect();
    StopServing();
    client_.reset();
}

void Session::StopServing() {
    if (server_) server_->Stop();
    server_.reset();
}

void Session::Leave() {
    if (client_) client_->Disconnect();
    client_.reset();
}

bool Session::IsOnline() const {
    return (server_ && server_->IsRunning()) || (client_ && (client_->IsConnected() || client_->IsConnecting()));
}

void Session::OnDestroyed() {
    // Quietly: the callbacks belong to an object that is going away.
    client_.reset();
    server_.reset();
}

}  // namespace engine::net
