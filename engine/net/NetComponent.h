#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/net/Protocol.h"
#include "engine/net/SharedFields.h"
#include "engine/net/Wire.h"

namespace engine::net {

class Link;
class Networked;

// A component of a networked object (one that carries Networked) that shares fields from the
// server to its clients, takes commands from the owning client and makes calls from the
// server to the clients.
//
//   class Walker : public engine::net::NetComponent {
//   public:
//       glm::vec3 target{};
//       Walker() { Declare("MoveTo", &Walker::MoveTo); DeclareCall("Arrived", &Walker::Arrived); }
//       void ShareFields(SharedFields& f) override { f.Position("target", target); }
//       void MoveTo(glm::vec3 p) { target = p; }       // runs on the server, owner only
//       void Arrived(std::string where) { ... }        // runs on the clients
//   };
//   walker.Command("MoveTo", glm::vec3{1, 0, 2});   // on the owning client
//   walker.CallAll("Arrived", std::string("gate"));  // on the server
class NetComponent : public Component {
public:
    NetComponent() = default;
    NetComponent(const NetComponent& other) : Component(other), commands_(other.commands_), calls_(other.calls_) {}

    Networked* Identity() const;
    uint32_t NetId() const;
    bool IsServer() const;
    bool IsClient() const;
    bool IsMine() const;
    bool IsLocalPlayer() const;
    // On the server while a command runs: the connection that sent it.
    Link* CommandSender() const { return sender_; }

    // Shared fields in declaration order.
    virtual void ShareFields(SharedFields& /*fields*/) {}
    // The object started being on this device's client: a client's copy once it arrived
    // with its initial state; on a host, the server's copy (which its own client shares) once
    // it is spawned with that client there. IsServer() tells the two apart.
    virtual void OnArrived() {}
    // The object stops being on this device's client: despawned, or the client left (on a
    // host too). Runs before a client's copy is destroyed.
    virtual void OnLeaving() {}

    // Client to server, on an object this client owns. False when it cannot go (not owned,
    // not connected, no such command); a warning says why.
    template <class... A>
    bool Command(std::string_view name, const A&... args);
    // Server to every client that has the object, or to one connection.
    template <class... A>
    void CallAll(std::string_view name, const A&... args);
    template <class... A>
    void CallOne(Link& link, std::string_view name, const A&... args);

    // ---- used by the server and client ----
    struct Entry {
        std::string name;
        Delivery delivery;
        std::function<bool(NetComponent&, Decoder&)> invoke;  // false: the arguments did not parse
    };
    const std::vector<Entry>& Commands() const { return commands_; }
    const std::vector<Entry>& Calls() const { return calls_; }
    bool RunCommand(std::size_t index, Decoder& args, Link& sender);
    bool RunCall(std::size_t index, Decoder& args);

protected:
    template <class Self, class... A>
    void Declare(std::string name, void (Self::*method)(A...), Delivery delivery = Delivery::Reliable);
    template <class Self, class... A>
    void DeclareCall(std::string name, void (Self::*method)(A...), Delivery delivery = Delivery::Reliable);

private:
    template <class Self, class... A>
    static Entry MakeEntry(std::string name, void (Self::*method)(A...), Delivery delivery);
    static int FindEntry(const std::vector<Entry>& entries, std::string_view name);
    int PartIndex();
    bool SendCommand(std::size_t index, const Encoder& args);
    void SendCall(Link* only, std::size_t index, const Encoder& args);

    std::vector<Entry> commands_;
    std::vector<Entry> calls_;
    Link* sender_ = nullptr;
};

// ---- templates -------------------------------------------------------------------

template <class Self, class... A>
NetComponent::Entry NetComponent::MakeEntry(std::string name, void (Self::*method)(A...), Delivery delivery) {
    static_assert(std::is_base_of_v<NetComponent, Self>);
    return Entry{std::move(name), delivery, [method](NetComponent& c, Decoder& d) {
                     std::tuple<std::decay_t<A>...> args;
                     std::apply([&](auto&... a) { (Take(d, a), ...); }, args);
                     if (!d.Ok() || !d.AtEnd()) return false;
                     std::apply([&](auto&... a) { (static_cast<Self&>(c).*method)(a...); }, args);
                     return true;
                 }};
}

template <class Self, class... A>
void NetComponent::Declare(std::string name, void (Self::*method)(A...), Delivery delivery) {
    commands_.push_back(MakeEntry(std::move(name), method, delivery));
}

template <class Self, class... A>
void NetComponent::DeclareCall(std::string name, void (Self::*method)(A...), Delivery delivery) {
    calls_.push_back(MakeEntry(std::move(name), method, delivery));
}

template <class... A>
bool NetComponent::Command(std::string_view name, const A&... args) {
    const int index = FindEntry(commands_, name);
    if (index < 0) {
        Log::Warning("no network command " + std::string(name), this);
        return false;
    }
    Encoder e;
    (Put(e, args), ...);
    return SendCommand(static_cast<std::size_t>(index), e);
}

template <class... A>
void NetComponent::CallAll(std::string_view name, const A&... args) {
    const int index = FindEntry(calls_, name);
    if (index < 0) {
        Log::Warning("no network call " + std::string(name), this);
        return;
    }
    Encoder e;
    (Put(e, args), ...);
    SendCall(nullptr, static_cast<std::size_t>(index), e);
}

template <class... A>
void NetComponent::CallOne(Link& link, std::string_view name, const A&... args) {
    const int index = FindEntry(calls_, name);
    if (index < 0) {
        Log::Warning("no network call " + std::string(name), this);
        return;
    }
    Encoder e;
    (Put(e, args), ...);
    SendCall(&link, static_cast<std::size_t>(index), e);
}

}  // namespace engine::net
