/*
 * Answers a component's questions about its networked object and carries its commands and calls by
 * index. Outgoing, SendCommand and SendCall add the part and entry index to arguments that are
 * already encoded; incoming, RunCommand and RunCall invoke the entry at that index, so both sides
 * must declare their entries in the same order. The state queries go through Identity and give
 * false or 0 when there is none.
 */
#include "engine/net/NetComponent.h"

#include "engine/net/Client.h"
#include "engine/net/Networked.h"
#include "engine/net/Server.h"

namespace engine::net {

Networked* NetComponent::Identity() const { return IsAttached() ? Find<Networked>() : nullptr; }

uint32_t NetComponent::NetId() const {
    Networked* n = Identity();
    return n ? n->NetId() : 0;
}

bool NetComponent::IsServer() const {
    Networked* n = Identity();
    return n && n->IsServerCopy();
}

bool NetComponent::IsClient() const {
    Networked* n = Identity();
    return n && n->IsClientCopy();
}

bool NetComponent::IsMine() const {
    Networked* n = Identity();
    return n && n->IsMine();
}

bool NetComponent::IsLocalPlayer() const {
    Networked* n = Identity();
    return n && n->IsLocalPlayer();
}

int NetComponent::FindEntry(const std::vector<Entry>& entries, std::string_view name) {
    // The first match wins, so a second entry declared under the same name is never reached by
    // name.
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].name == name) return static_cast<int>(i);
    return -1;
}

int NetComponent::PartIndex() {
    Networked* n = Identity();
    if (!n) return -1;
    const auto& parts = n->Parts();
    for (std::size_t i = 0; i < parts.size(); ++i)
        if (parts[i] == this) return static_cast<int>(i);
    return -1;
}

bool NetComponent::SendCommand(std::size_t index, const Encoder& args) {
    Networked* n = Identity();
    const int part = PartIndex();
    if (!n || part < 0 || !n->IsSpawned()) {
        Log::Warning("command " + commands_[index].name + " on an object that is not spawned", this);
        return false;
    }
    if (!n->IsMine()) {
        Log::Warning("command " + commands_[index].name + " on an object this client does not own", this);
        return false;
    }
    // On a host this is the server's own copy, so the command is handed to the server directly and
    // no message is built.
    if (n->server()) return n->server()->RunLocalCommand(*n, static_cast<uint8_t>(part), index, args);
    Client* client = n->client();
    if (!client || !client->IsAuthenticated()) return false;
    Encoder e;
    e.U8(static_cast<uint8_t>(Tag::Command));
    e.Varint(n->NetId());
    e.U8(static_cast<uint8_t>(part));
    e.U8(static_cast<uint8_t>(index));
    // The arguments go last and carry no length: invoke accepts them only if the decoder is at its
    // end right after them.
    e.Raw(args.bytes());
    return client->SendRaw(commands_[index].delivery, e);
}

void NetComponent::SendCall(Link* only, std::size_t index, const Encoder& args) {
    Networked* n = Identity();
    const int part = PartIndex();
    if (!n || part < 0 || !n->server()) {
        Log::Warning("call " + calls_[index].name + " needs the server's copy of a spawned object", this);
        return;
    }
    n->server()->SendCall(*n, only, static_cast<uint8_t>(part), index, args);
}

bool NetComponent::RunCommand(std::size_t index, Decoder& args, Link& sender) {
    if (index >= commands_.size()) return false;
    // Saved and put back rather than cleared, so a command that runs another on this component
    // still sees its own sender afterwards.
    Link* previous = sender_;
    sender_ = &sender;
    Ref<NetComponent> self(this);
    const bool ok = commands_[index].invoke(*this, args);
    // The command may have destroyed this component; the Ref then reads as null and the member
    // must not be touched.
    if (self) sender_ = previous;
    return ok;
}

bool NetComponent::RunCall(std::size_t index, Decoder& args) {
    if (index >= calls_.size()) return false;
    return calls_[index].invoke(*this, args);
}

}  // namespace engine::net
