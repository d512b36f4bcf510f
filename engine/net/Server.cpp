/*
 * Runs the server end of a networked world over ENet: it admits connections by join ticket, gives
 * objects network ids and sends each connection the objects it should see and their changes. Poll
 * takes in connects, packets and disconnects and hands packets to Receive, which goes on to the
 * hello, a message handler or a command. Flush, later in the frame, runs a sync tick when one is
 * due: interest first, then changes written into per-connection batches, which leave over the
 * following frames. Reliable packets are queued on the link and go out as one bundle. A handler or
 * event may drop a link at almost any point, so a removed link is kept in closed_ until the poll
 * ends and callers look its id up again before using it.
 */
#include "engine/net/Server.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <enet/enet.h>

#include "engine/core/Log.h"
#include "engine/core/FrameClock.h"
#include "engine/net/Client.h"
#include "engine/net/Enet.h"
#include "engine/net/JoinTicket.h"
#include "engine/net/NetComponent.h"

namespace engine::net {

namespace detail {
// The static runs its initialiser once, on the first call, and keeps the answer: a failed start of
// ENet stays failed for the life of the process, and the shutdown is registered only after a
// success.
bool EnetReady() {
    static const bool ready = [] {
        if (enet_initialize() != 0) return false;
        std::atexit(enet_deinitialize);
        return true;
    }();
    return ready;
}
}  // namespace detail

// There is no default case, so a compiler can warn when a new refusal has no text. Count, or a
// value outside the enum, falls through to "?".
const char* ToString(Refusal refusal) {
    switch (refusal) {
        case Refusal::NotAuthenticated: return "not authenticated";
        case Refusal::BadTicket: return "join ticket refused";
        case Refusal::UnknownMessage: return "unknown message";
        case Refusal::Malformed: return "message does not parse";
        case Refusal::Oversized: return "message too large";
        case Refusal::ForeignCommand: return "command for an object it does not own";
        case Refusal::HiddenObject: return "object it cannot see";
        case Refusal::OtherServer: return "join ticket for another world server";
        case Refusal::TicketUsed: return "join ticket used already";
        case Refusal::SessionLimit: return "the account holds as many sessions as it may";
        case Refusal::TooLate: return "no join ticket in time";
        case Refusal::Crowded: return "too many connections from its address still to authenticate";
        case Refusal::NoRoom: return "this world server is full or draining";
        case Refusal::Count: break;
    }
    return "?";
}

namespace {

// What ResolveForLink needs, passed through the decoder's untyped context pointer. It lives on the
// caller's stack, so the decoder must not outlive the call that set it.
struct ResolveContext {
    const Server* server;
    const Link* link;
};

// Turns an object id found in a command's arguments into an object. An id the link cannot see
// gives null just as an unknown one does, so a command cannot reach a hidden object through its
// arguments.
Networked* ResolveForLink(void* context, uint32_t netId) {
    auto* c = static_cast<ResolveContext*>(context);
    if (!c->server->Sees(*c->link, netId)) return nullptr;
    return c->server->Find(netId);
}

// The address without its port. pendingByHost_ counts under this text, so several connections from
// one machine share one count whatever ports they use.
std::string HostText(const ENetAddress& a) {
    char ip[64] = "?";
    enet_address_get_host_ip(&a, ip, sizeof ip);
    return ip;
}

// Refusals that end the connection at once: a connection that cannot prove who it is has
// nothing else to say.
bool DropsAtOnce(Refusal kind) {
    switch (kind) {
        case Refusal::BadTicket:
        case Refusal::OtherServer:
        case Refusal::TicketUsed:
        case Refusal::SessionLimit:
        case Refusal::TooLate:
        case Refusal::Crowded:
        case Refusal::NoRoom: return true;
        default: return false;
    }
}

// The plus one keeps 0 free for a drop without a reason, which Drop(link) sends. BadTicket, for
// example, has the value 1 and goes out as 2.
uint32_t CodeOf(Refusal kind) { return static_cast<uint32_t>(kind) + 1; }

// Every field of a part, for a spawn.
uint64_t AllFields(NetComponent& part) {
    // In Names mode the pass is used just to count the fields. Three fields give (1 << 3) - 1 = 7,
    // the lowest three bits; 64 is handled apart because shifting a 64-bit value by 64 is
    // undefined.
    SharedFields count(SharedFields::Mode::Names);
    part.ShareFields(count);
    const int n = std::min(count.Count(), SharedFields::kMaxFields);
    return n >= 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1;
}

}  // namespace

Server::Server() = default;

// Stop does nothing on a server that is not running, so destroying one that was never started or
// already stopped is fine.
Server::~Server() { Stop(); }

// Stops a running server first, then checks everything that can fail before setting running_, so a
// false return leaves IsRunning() as Stop left it. The settings are already replaced when a later
// step fails.
bool Server::Start(ServerSettings settings) {
    if (IsRunning()) Stop();
    if (!detail::EnetReady()) {
        Log::Error("network transport could not start");
        return false;
    }
    // A server that could sign tickets could let anybody in as anybody: it gets the public half.
    if (!settings.ticketKey.empty() && !JoinTicket::PublicKeyOf(settings.ticketKey).empty()) {
        Log::Error("the ticket key given to the server is a secret signing key: give it the public key");
        return false;
    }
    settings_ = std::move(settings);
    // Without a transport there is no host and nothing is registered with Systems: Poll and Flush
    // then run only when called directly, and links without a peer have their packets discarded.
    if (!settings_.transport) {
        running_ = true;
        return true;
    }
    // Listens on every interface unless settings_.bind names one, which then replaces the host
    // part and keeps the port.
    ENetAddress address{};
    address.host = ENET_HOST_ANY;
    address.port = settings_.port;
    if (!settings_.bind.empty() && enet_address_set_host(&address, settings_.bind.c_str()) != 0) {
        Log::Error("cannot resolve the address to listen on: " + settings_.bind);
        return false;
    }
    // ENet refuses a peer count above its own maximum, and a count of 0 would admit nobody, so the
    // setting is brought into that range. The two zeros at the end mean no bandwidth limit either
    // way.
    host_ = enet_host_create(&address, std::clamp<std::size_t>(settings_.maxLinks, 1, ENET_PROTOCOL_MAXIMUM_PEER_ID),
                             kChannelCount, 0, 0);
    if (!host_) {
        Log::Error("cannot listen on port " + std::to_string(settings_.port));
        return false;
    }
    // ENet would otherwise reassemble up to 32 MB from a peer before we see a byte of it.
    host_->maximumPacketSize = settings_.maxPacket * 4;
    // The system may grant less than asked (its own ceiling); what it grants is what we get.
    if (settings_.receiveBuffer > 0) enet_socket_set_option(host_->socket, ENET_SOCKOPT_RCVBUF, settings_.receiveBuffer);
    // The port is read back from the socket because asking for port 0 lets the system choose one;
    // port_ then holds the real number.
    ENetAddress actual{};
    enet_socket_get_address(host_->socket, &actual);
    port_ = actual.port;
    // Incoming packets are handled in the Poll phase and results go out in the Send phase. Both
    // callbacks capture this, so Stop has to remove them before the server can go away.
    poller_ = Systems::Add(Phase::Poll, SystemOrder::kTransports, [this] { Poll(); });
    sender_ = Systems::Add(Phase::Send, 0, [this] { Flush(FrameClock::RealFrameSeconds()); });
    running_ = true;
    Log::Info("serving on port " + std::to_string(port_));
    return true;
}

// The order matters: the local parts are told while their objects are still spawned, links are
// removed before their objects are destroyed, and the map is emptied last. usedTickets_ is left
// alone, so an unexpired ticket accepted before a stop is still refused if the same server starts
// again.
void Server::Stop() {
    if (!IsRunning()) return;
    LeaveLocal();
    // Objects owned by connections go with them; the rest stay on the server, unspawned.
    std::vector<Ref<Networked>> owned;
    for (auto& [id, ref] : objects_)
        if (ref && ref->ownerLink_ != 0) owned.push_back(ref);
    for (auto& [id, link] : links_) {
        // Clearing the peer's data cuts the way back to the link, and disconnect_now sends its
        // notice without raising a disconnect event here later.
        if (link->peer_) {
            link->peer_->data = nullptr;
            enet_peer_disconnect_now(link->peer_, 0);
        }
    }
    // RemoveLink erases from links_, so the pointers are copied out first instead of iterating the
    // map while it changes. It is told not to destroy objects, since the owned ones were gathered
    // above.
    std::vector<Link*> all;
    for (auto& [id, link] : links_) all.push_back(link.get());
    for (Link* link : all) RemoveLink(*link, false);
    // Each reference is tested again because destroying one object may take another in the list
    // with it.
    for (auto& ref : owned)
        if (ref) Destroy(ref->sceneObject());
    // Objects that stay alive lose their identity, so a later Spawn treats them as new instead of
    // returning early on an id that is still set.
    for (auto& [id, ref] : objects_) {
        if (!ref) continue;
        ref->netId_ = 0;
        ref->server_ = nullptr;
        ref->ownerLink_ = 0;
    }
    objects_.clear();
    slots_.clear();
    freeSlots_.clear();
    if (host_) {
        enet_host_flush(host_);
        enet_host_destroy(host_);
        host_ = nullptr;
    }
    if (poller_) Systems::Remove(poller_);
    if (sender_) Systems::Remove(sender_);
    poller_ = sender_ = 0;
    // local_ is cleared before the client is told, so anything Closed() calls back into finds a
    // server that no longer has a local client.
    Client* local = local_;
    local_ = nullptr;
    if (local) local->Closed();
    closed_.clear();
    pendingByHost_.clear();
    helloDeadlines_.clear();
    sessionsByAccount_.clear();
    port_ = 0;
    running_ = false;
}

// Ids count upwards and are not handed out again, so an id kept across a callback cannot come to
// mean another connection. The link itself lives on the heap, so the returned reference survives a
// rehash or move of the map's entries.
Link& Server::NewLink(std::string address, std::string host) {
    auto link = std::unique_ptr<Link>(new Link(nextLinkId_++, std::move(address), std::move(host)));
    Link& ref = *link;
    links_.emplace(ref.linkId_, std::move(link));
    linkListStale_ = true;
    return ref;
}

// Does what a transport connect does, pending count and hello deadline included, but without a
// peer, so what is sent to the link ends at the check for one.
Link& Server::AddLinkForTest(std::string address) {
    Link& link = NewLink(address, address);
    link.pending_ = true;
    ++pendingByHost_[link.host_];
    helloDeadlines_.emplace_back(FrameClock::RealNow() + settings_.helloSeconds, link.linkId_);
    connected_.Invoke(link);
    return link;
}

// The pending_ flag makes this count once, though both an accepted hello and the removal of the
// link call it. An address whose count reaches 0 is erased so that the map does not grow with
// every visitor.
void Server::EndPending(Link& link) {
    if (!link.pending_) return;
    link.pending_ = false;
    auto it = pendingByHost_.find(link.host_);
    if (it != pendingByHost_.end() && --it->second == 0) pendingByHost_.erase(it);
}

// Looks the account up with find and not [], so that asking about an account without sessions adds
// no entry.
int Server::SessionsOf(int32_t accountId) const {
    auto it = sessionsByAccount_.find(accountId);
    return it == sessionsByAccount_.end() ? 0 : it->second;
}

// Every deadline is the time of connecting plus the same delay, so the queue is already in order
// and looking at its front is enough. Entries are not removed when a link authenticates or leaves;
// they are simply popped here with no effect.
void Server::DropLate() {
    const float now = FrameClock::RealNow();
    while (!helloDeadlines_.empty() && helloDeadlines_.front().first <= now) {
        const uint32_t id = helloDeadlines_.front().second;
        helloDeadlines_.pop_front();
        Link* link = FindLink(id);
        if (link && !link->authenticated_) Refuse(*link, Refusal::TooLate, {});
    }
}

// The host's own client needs no ticket and has no hello deadline: its link starts authenticated,
// and both events fire one after the other so that listeners treat it like a remote one.
// localLink_ must be set before they run, as a listener may already make calls or commands.
Link& Server::AttachLocal(Client& client) {
    local_ = &client;
    Link& link = NewLink("local");
    link.local_ = true;
    link.authenticated_ = true;
    localLink_ = link;
    connected_.Invoke(link);
    authenticated_.Invoke(link);
    return link;
}

void Server::ArriveLocal() { TellLocalParts(&NetComponent::OnArrived); }
void Server::LeaveLocal() { TellLocalParts(&NetComponent::OnLeaving); }

// Calls the given notice on every part of every spawned object, for the local client only; without
// one it does nothing. The server_ test in the loop skips objects that an earlier notice
// despawned.
void Server::TellLocalParts(void (NetComponent::*notice)()) {
    if (!local_) return;
    // A part's notice may spawn or destroy objects: the ones told are taken first.
    std::vector<Ref<Networked>> all;
    for (auto& [id, ref] : objects_)
        if (ref) all.push_back(ref);
    for (auto& ref : all)
        if (ref && ref->server_ == this)
            for (NetComponent* part : ref->Parts()) (part->*notice)();
}

// Every end of a connection comes through here. closing_ is set first, so a listener that drops
// the link again gets an immediate return, and disconnected_ fires while the link's objects are
// still spawned, so that listeners can read them.
void Server::RemoveLink(Link& link, bool destroyObjects) {
    if (link.closing_) return;
    link.closing_ = true;
    linkListStale_ = true;
    EndPending(link);
    // AcceptTicket leaves the ticket's limit in sessions_, and here it only tells that this link
    // was counted: a link with sessions_ at 3 still gives back one session, not three.
    if (link.sessions_ > 0) {
        auto it = sessionsByAccount_.find(link.accountId_);
        if (it != sessionsByAccount_.end() && --it->second <= 0) sessionsByAccount_.erase(it);
        link.sessions_ = 0;
    }
    disconnected_.Invoke(link);
    if (destroyObjects) {
        // Despawn erases from objects_, so the owned objects are gathered before any is touched.
        // Each is despawned before it is destroyed, so that viewers are told while its id is still
        // known.
        std::vector<Ref<Networked>> owned;
        for (auto& [id, ref] : objects_)
            if (ref && ref->ownerLink_ == link.linkId_) owned.push_back(ref);
        for (auto& ref : owned) {
            if (!ref) continue;
            Despawn(ref->sceneObject());
            Destroy(ref->sceneObject());
        }
    }
    // After this, events still queued for the peer find no link and are ignored.
    if (link.peer_) link.peer_->data = nullptr;
    link.peer_ = nullptr;
    auto it = links_.find(link.linkId_);
    if (it != links_.end()) {
        // The link is moved and not deleted because callers further up, such as Refuse or Receive,
        // may still hold a reference to it. Poll frees it at its end.
        closed_.push_back(std::move(it->second));
        links_.erase(it);
        linkListStale_ = true;
    }
}

void Server::Drop(Link& link) { Close(link, 0); }

void Server::Drop(Link& link, Refusal why) { Close(link, CodeOf(why)); }

// For the host's own link the order avoids telling parts twice: LeaveLocal needs local_, and once
// that is null the Despawn inside RemoveLink gives no second OnLeaving. A remote link gets the
// code in its disconnect, 0 meaning no reason given.
void Server::Close(Link& link, uint32_t code) {
    if (link.closing_) return;
    if (link.local_) {
        LeaveLocal();
        Client* local = local_;
        local_ = nullptr;
        RemoveLink(link, true);
        if (local) local->Closed();
        return;
    }
    if (link.peer_) {
        SendBundle(link);  // what it was told before it goes
        enet_peer_disconnect(link.peer_, code);
    }
    RemoveLink(link, true);
}

// A link that is closing counts as gone. This is how callers find out, after a handler or a
// refusal, whether the connection survived.
Link* Server::FindLink(uint32_t linkId) const {
    auto it = links_.find(linkId);
    return it == links_.end() || it->second->closing_ ? nullptr : it->second.get();
}

// Returns a copy, so a caller may drop links while looping over it.
std::vector<Link*> Server::Links() const { return LinkList(); }

// Rebuilt only after a link was added or removed, and sorted by id so that the order does not
// depend on the map. A loop over the reference must not change the links and ask for the list
// again, since the rebuild clears the vector being walked.
const std::vector<Link*>& Server::LinkList() const {
    if (linkListStale_) {
        linkList_.clear();
        linkList_.reserve(links_.size());
        for (auto& [id, link] : links_)
            if (!link->closing_) linkList_.push_back(link.get());
        std::sort(linkList_.begin(), linkList_.end(), [](Link* a, Link* b) { return a->linkId_ < b->linkId_; });
        linkListStale_ = false;
    }
    return linkList_;
}

// Reuses the slot freed last, or adds one at the end, so that the tables stay about as long as the
// largest number of objects spawned at once. The object's netId_ must be set beforehand, as
// FreeSlot later compares against it.
uint32_t Server::TakeSlot(Networked& object) {
    uint32_t slot;
    if (!freeSlots_.empty()) {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        slot = static_cast<uint32_t>(slots_.size());
        slots_.emplace_back();
    }
    slots_[slot] = SlotShare{};
    slots_[slot].object = Ref<Networked>(&object);
    slots_[slot].netId = object.netId_;
    object.slot_ = slot;
    return slot;
}

void Server::FreeSlot(Networked& object) {
    const uint32_t slot = object.slot_;
    // The slot is given back only if it still carries this object's id; otherwise it may already
    // belong to another object, and freeing it would put two objects in one slot. The id must
    // therefore not be cleared before this call.
    if (slot < slots_.size() && object.netId_ != 0 && slots_[slot].netId == object.netId_) {
        slots_[slot].object.Reset();
        slots_[slot].netId = 0;
        freeSlots_.push_back(slot);
    }
}

// Null both for an id that is not in the map and for one whose object was destroyed without being
// despawned.
Networked* Server::Find(uint32_t netId) const {
    auto it = objects_.find(netId);
    return it == objects_.end() ? nullptr : it->second.Get();
}

// Late connections are dropped before events are read, so a hello that arrives after its deadline
// does not count. closed_ is emptied on both ways out, when no handler of this poll can still hold
// a link.
void Server::Poll() {
    DropLate();
    if (!host_) {
        closed_.clear();
        return;
    }
    ENetEvent event;
    const auto began = std::chrono::steady_clock::now();
    uint32_t packets = 0;
    // Each service call reads a batch of datagrams; what it queued is then drained without
    // walking every peer again.
    for (int round = 0; round < 64 && host_; ++round) {
        // A timeout of 0 means no waiting, and the cap of 64 rounds keeps a steady stream of
        // packets from holding the frame. host_ is tested again on each pass because a handler may
        // have stopped the server.
        int got = enet_host_service(host_, &event, 0);
        if (got <= 0) break;
        do {
            switch (event.type) {
                case ENET_EVENT_TYPE_CONNECT: {
                    std::string host = HostText(event.peer->address);
                    auto pending = pendingByHost_.find(host);
                    if (pending != pendingByHost_.end() && pending->second >= settings_.pendingPerAddress) {
                        // Turned away before it costs a connection: no link, no log line per try.
                        if (figures_.turnedAway++ == 0)
                            Log::Warning("turning away connections from " + host + ": " + ToString(Refusal::Crowded));
                        ++figures_.refusals;
                        event.peer->data = nullptr;
                        enet_peer_disconnect_now(event.peer, CodeOf(Refusal::Crowded));
                        break;
                    }
                    // With acceleration and deceleration at 0 ENet does not lower the peer's
                    // throttle when the round trip gets worse, so it does not start discarding
                    // unreliable packets, the poses, by itself.
                    if (!settings_.transportThrottle)
                        enet_peer_throttle_configure(event.peer, ENET_PEER_PACKET_THROTTLE_INTERVAL, 0, 0);
                    // The link is complete, with its peer, pending count and deadline, before
                    // listeners hear of it, since one of them may drop it at once.
                    Link& link = NewLink(host + ":" + std::to_string(event.peer->address.port), host);
                    link.peer_ = event.peer;
                    link.pending_ = true;
                    ++pendingByHost_[host];
                    helloDeadlines_.emplace_back(FrameClock::RealNow() + settings_.helloSeconds, link.linkId_);
                    event.peer->data = &link;
                    connected_.Invoke(link);
                    break;
                }
                case ENET_EVENT_TYPE_RECEIVE: {
                    auto* link = static_cast<Link*>(event.peer->data);
                    ++packets;
                    // A peer without a link is one that was turned away or removed. The packet
                    // belongs to the receiver either way, so it is destroyed after this test and
                    // not inside it.
                    if (link && !link->closing_)
                        Receive(*link, event.channelID, {event.packet->data, event.packet->dataLength});
                    enet_packet_destroy(event.packet);
                    break;
                }
                case ENET_EVENT_TYPE_DISCONNECT: {
                    auto* link = static_cast<Link*>(event.peer->data);
                    event.peer->data = nullptr;
                    if (link) {
                        // The transport has already let go of the peer, so the link forgets it
                        // before RemoveLink can send anything to it.
                        link->peer_ = nullptr;
                        RemoveLink(*link, true);
                    }
                    break;
                }
                case ENET_EVENT_TYPE_NONE: break;
            }
        } while (host_ && enet_host_check_events(host_, &event) > 0);
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
    if (ms > figures_.slowestPollMs) {
        figures_.slowestPollMs = ms;
        figures_.packetsInSlowestPoll = packets;
    }
    closed_.clear();
}

// Counts and logs a refusal and may end the connection, either at once for the kinds in
// DropsAtOnce or when refusals come too fast. A caller that goes on afterwards has to check with
// FindLink that the link is still there.
void Server::Refuse(Link& link, Refusal kind, std::string_view detail) {
    if (link.closing_) return;
    auto& count = link.refusals_[static_cast<std::size_t>(kind)];
    ++count;
    ++link.refusalTotal_;
    ++figures_.refusals;
    const float now = FrameClock::RealNow();
    // The level falls with time and rises by one per refusal. At 3.0, with 0.5 forgiven per
    // second, a refusal 2 seconds later gives 3.0 - 1.0 + 1.0 = 3.0; after a long quiet spell it
    // starts from 0 and becomes 1.0. Occasional mistakes therefore do not add up to a drop.
    link.refusalLevel_ =
        std::max(0.0f, link.refusalLevel_ - (now - link.refusalAt_) * settings_.refusalsForgivenPerSecond) + 1.0f;
    link.refusalAt_ = now;
    if (count == 1)
        Log::Warning("refused from " + link.address_ + " (connection " + std::to_string(link.linkId_) + "): " +
                     ToString(kind) + (detail.empty() ? "" : ": " + std::string(detail)));
    if (DropsAtOnce(kind) || link.refusalLevel_ >= static_cast<float>(settings_.refusalsBeforeDrop)) {
        Log::Warning("dropping connection " + std::to_string(link.linkId_) + " from " + link.address_);
        Drop(link, kind);
    }
}

void Server::Receive(Link& link, uint8_t channel, std::span<const uint8_t> packet) {
    (void)channel;
    // Size is tested before anything is decoded, so an oversized packet costs no parsing.
    if (packet.size() > settings_.maxPacket) return Refuse(link, Refusal::Oversized, std::to_string(packet.size()) + " bytes");
    Decoder d(packet, settings_.bounds);
    const auto tag = static_cast<Tag>(d.U8());
    if (!d.Ok()) return Refuse(link, Refusal::Malformed, "empty packet");
    // Until the ticket is accepted a hello is the one packet that is handled. Afterwards a second
    // hello falls to the default case below and is refused as unknown.
    if (!link.authenticated_) {
        if (tag == Tag::Hello) return OnHello(link, d);
        return Refuse(link, Refusal::NotAuthenticated, {});
    }
    switch (tag) {
        case Tag::Message: {
            const uint32_t kind = d.U32();
            auto it = handlers_.find(kind);
            if (!d.Ok() || it == handlers_.end()) return Refuse(link, Refusal::UnknownMessage, std::to_string(kind));
            Dispatch dispatch = it->second;  // the handler may register others
            // The id is kept because the handler may drop the link: a false result then is no
            // longer worth a refusal, and FindLink returns null.
            const uint32_t linkId = link.linkId_;
            if (!dispatch(link, d) && FindLink(linkId)) Refuse(link, Refusal::Malformed, "message " + std::to_string(kind));
            return;
        }
        case Tag::Command: return OnCommand(link, d);
        default: return Refuse(link, Refusal::UnknownMessage, "tag " + std::to_string(static_cast<int>(tag)));
    }
}

// Takes the ticket, checks it with the public key, then lets AcceptTicket apply the rules of this
// server. Until all of that has passed, the link keeps its pending state and its deadline.
void Server::OnHello(Link& link, Decoder& d) {
    const std::string ticket = d.Text();
    if (!d.Ok() || !d.AtEnd()) {
        // A client of ours never sends one: whatever sent it gets no second try.
        const uint32_t id = link.linkId_;
        Refuse(link, Refusal::Malformed, "hello");
        // Malformed is not among the kinds that drop at once, so the drop is made here, unless the
        // refusal just counted has already reached the limit and done it.
        if (FindLink(id)) Drop(link, Refusal::Malformed);
        return;
    }
    if (settings_.ticketKey.empty()) return Refuse(link, Refusal::BadTicket, "no ticket key set");
    std::string why;
    const auto checked = JoinTicket::Check(ticket, settings_.ticketKey, JoinTicket::Now(), &why);
    if (!checked) return Refuse(link, Refusal::BadTicket, why);
    if (!AcceptTicket(link, *checked)) return;
    EndPending(link);
    link.authenticated_ = true;
    link.userName_ = checked->userName;
    link.accountId_ = checked->accountId;
    Encoder e;
    e.U8(static_cast<uint8_t>(Tag::Welcome));
    e.Varint(link.linkId_);
    // Welcome is queued before listeners run, so it precedes any scene or spawn they send in
    // answer to authenticated_.
    SendRaw(link, Delivery::Reliable, e);
    authenticated_.Invoke(link);
}

// Checks a ticket whose signature is already verified, and refuses the link itself when it returns
// false. Nothing is recorded until every check has passed, so a ticket turned down for the session
// limit is not used up.
bool Server::AcceptTicket(Link& link, const JoinTicket& ticket) {
    if (ticket.serverName != settings_.name) {
        Refuse(link, Refusal::OtherServer, "it names " + ticket.serverName);
        return false;
    }
    // Past its expiry a ticket is refused on that ground alone: its id need not be kept.
    const int64_t now = JoinTicket::Now();
    while (!usedTicketExpiry_.empty() && usedTicketExpiry_.top().first <= now) {
        usedTickets_.erase(usedTicketExpiry_.top().second);
        usedTicketExpiry_.pop();
    }
    if (usedTickets_.contains(ticket.id)) {
        Refuse(link, Refusal::TicketUsed, "account " + std::to_string(ticket.accountId));
        return false;
    }
    const int held = SessionsOf(ticket.accountId);
    // The limit comes with the ticket: with 2 allowed, a third connection finds 2 held and is
    // refused, and a limit of 0 admits nobody.
    if (held >= ticket.sessions) {
        Refuse(link, Refusal::SessionLimit,
               "account " + std::to_string(ticket.accountId) + " holds " + std::to_string(held));
        return false;
    }
    usedTickets_.insert(ticket.id);
    usedTicketExpiry_.emplace(ticket.expiresAt, ticket.id);
    ++sessionsByAccount_[ticket.accountId];
    link.sessions_ = ticket.sessions;
    return true;
}

// The checks run from general to particular: the packet parses, the object can be seen, the
// command exists, the sender owns the object, and only then are the arguments decoded and the
// command run.
void Server::OnCommand(Link& link, Decoder& d) {
    const uint64_t netId = d.Varint();
    const uint8_t part = d.U8();
    const uint8_t index = d.U8();
    if (!d.Ok()) return Refuse(link, Refusal::Malformed, "command");
    // The id arrives as a varint of up to 64 bits. Without the range test 0x100000005 would be cut
    // down to 5 and name another object.
    Networked* object = netId <= 0xffffffffu ? Find(static_cast<uint32_t>(netId)) : nullptr;
    if (!object || (object->ownerLink_ != link.linkId_ && !Sees(link, object->netId_))) return Refuse(link, Refusal::HiddenObject, "object " + std::to_string(netId));
    const auto& parts = object->Parts();
    if (part >= parts.size() || index >= parts[part]->Commands().size())
        return Refuse(link, Refusal::Malformed, "no such command");
    if (object->ownerLink_ != link.linkId_)
        return Refuse(link, Refusal::ForeignCommand, parts[part]->Commands()[index].name + " on " + object->sceneObject().name());
    // The resolver is set just before the arguments are read, so object references in them are
    // looked up as this link sees the world.
    ResolveContext context{this, &link};
    d.SetResolver(&ResolveForLink, &context);
    const uint32_t linkId = link.linkId_;
    if (!parts[part]->RunCommand(index, d, link) && FindLink(linkId)) {
        // A false result has two causes, told apart by the decoder: a reference that did not
        // resolve counts as a hidden object, anything else as malformed.
        if (d.Unresolved())
            Refuse(link, Refusal::HiddenObject, "an argument of " + parts[part]->Commands()[index].name);
        else
            Refuse(link, Refusal::Malformed, "arguments of " + parts[part]->Commands()[index].name);
    }
}

// The host's own client sends no packet but goes through the same ownership check, decoder bounds
// and resolver as a remote one, so a command behaves alike on both. An index out of range returns
// false without counting a refusal.
bool Server::RunLocalCommand(Networked& object, uint8_t part, std::size_t command, const Encoder& args) {
    Link* link = localLink_.Get();
    if (!link) return false;
    const auto& parts = object.Parts();
    if (part >= parts.size() || command >= parts[part]->Commands().size()) return false;
    if (object.ownerLink_ != link->linkId_) {
        Refuse(*link, Refusal::ForeignCommand, parts[part]->Commands()[command].name + " on " + object.sceneObject().name());
        return false;
    }
    Decoder d(args.bytes(), settings_.bounds);
    ResolveContext context{this, link};
    d.SetResolver(&ResolveForLink, &context);
    return parts[part]->RunCommand(command, d, *link);
}

// A second handler for the same kind replaces the first.
void Server::AddHandler(uint32_t kind, Dispatch dispatch) { handlers_[kind] = std::move(dispatch); }

// The way out for single packets. Reliable ones are only queued on the link and leave with the
// next bundle; unreliable ones go to ENet at once and may arrive before reliable packets queued
// earlier.
void Server::SendRaw(Link& link, Delivery delivery, const Encoder& packet) {
    if (link.closing_ || packet.size() == 0) return;
    // A reliable packet never overtakes the shared state that was due before it: a despawn
    // after the object's last delta, a call after the change that led to it.
    if (delivery == Delivery::Reliable && !sendingBatch_ && (!link.stateBatch_.empty() || !link.poseBatch_.empty()))
        SendBatches(link);
    // The host's client works on the server's own objects, so spawns, state and the rest are
    // dropped for it and just typed messages are delivered, directly.
    if (link.local_) {
        if (local_ && static_cast<Tag>(packet.bytes()[0]) == Tag::Message) local_->Deliver(packet.bytes());
        return;
    }
    if (!link.peer_) return;
    const bool reliable = delivery == Delivery::Reliable;
    if (reliable) {
        QueueReliable(link, {}, packet.bytes());
        figures_.bytesSent += packet.size();
        ++figures_.packetsSent;
        return;
    }
    ENetPacket* p = enet_packet_create(packet.bytes().data(), packet.size(),
                                       reliable ? ENET_PACKET_FLAG_RELIABLE : ENET_PACKET_FLAG_UNRELIABLE_FRAGMENT);
    if (!p) return;
    // ENet takes over the packet only when the send succeeds; after a failure it is still ours to
    // destroy.
    if (enet_peer_send(link.peer_, reliable ? 0 : 1, p) != 0) {
        enet_packet_destroy(p);
        return;
    }
    figures_.bytesSent += packet.size();
    ++figures_.packetsSent;
}

void Server::SendScene(Link& link, std::string_view scene, LoadMode mode) {
    if (link.local_) return;
    Encoder e;
    e.U8(static_cast<uint8_t>(Tag::Scene));
    e.Text(scene);
    e.U8(mode == LoadMode::Additive ? 1 : 0);
    SendRaw(link, Delivery::Reliable, e);
}

// Gives the object its identity, takes the baseline, then shows it to whoever should see it.
// Spawning an object that is already on this server returns true and changes nothing, not even its
// owner.
bool Server::Spawn(SceneObject& object, Link* owner) {
    Networked* n = object.Find<Networked>();
    if (!n) {
        Log::Error("cannot spawn " + object.name() + ": it has no Networked component", &object);
        return false;
    }
    if (!IsRunning()) {
        Log::Error("cannot spawn " + object.name() + ": the server is not running", &object);
        return false;
    }
    if (owner && owner->closing_) return false;
    if (n->netId_ != 0 && n->server_ == this) return true;
    if (n->kind.empty()) n->kind = object.name();
    // The id and owner must be set before the steps below: TakeSlot, ShouldSee and WriteSpawn all
    // read them.
    n->netId_ = nextNetId_++;
    n->server_ = this;
    n->ownerLink_ = owner ? owner->linkId_ : 0;
    n->mine_ = owner && owner->local_;
    n->localPlayer_ = n->mine_ && owner->player_.Get() == &object;
    n->scene_ = object.scene();
    // Starting from 0 makes the first delta wait a full shareInterval, as the spawn has just sent
    // everything.
    n->sinceShare_ = 0;
    n->snapshots_.clear();
    n->posesLastShare_.clear();
    // The spawn carries the full state: take it as the baseline that deltas are made against.
    const auto& parts = n->Parts();
    n->snapshots_.resize(parts.size());
    n->posesLastShare_.assign(parts.size(), 0);
    for (std::size_t p = 0; p < parts.size(); ++p) {
        SharedFields snap(SharedFields::Mode::Snapshot);
        snap.snapshots = &n->snapshots_[p];
        parts[p]->ShareFields(snap);
    }
    objects_.emplace(n->netId_, Ref<Networked>(n));
    TakeSlot(*n);
    // No game code runs between the snapshot above and this loop, so the state a client receives
    // equals the baseline. A field changed later, in OnArrived for instance, shows up as a
    // difference.
    for (Link* link : LinkList())
        if (ShouldSee(*link, *n)) SpawnOn(*link, *n);
    if (local_) {
        Ref<Networked> ref(n);
        for (NetComponent* part : n->Parts())
            if (ref) part->OnArrived();
    }
    return true;
}

// player_ and interest_ are set before Spawn because Spawn reads player_ to mark the local player
// and WriteSpawn reads it to tell the client which object is its player.
bool Server::SeatPlayer(Link& link, SceneObject& object) {
    if (link.closing_ || !FindLink(link.linkId_)) return false;
    link.player_ = object;
    link.interest_ = object.scene();
    if (!Spawn(object, &link)) {
        link.player_.Reset();
        return false;
    }
    // Spawn returns early for an object that was spawned before, without touching this flag, so it
    // is set here for both cases.
    if (Networked* n = object.Find<Networked>()) n->localPlayer_ = link.local_;
    RefreshInterest(link);
    return true;
}

// Goes through all objects and brings one link's view up to date. SpawnOn and DespawnOn do nothing
// where the view is already right, so calling this again sends nothing more.
void Server::RefreshInterest(Link& link) {
    for (auto& [id, ref] : objects_) {
        if (!ref) continue;
        if (ShouldSee(link, *ref)) SpawnOn(link, *ref);
        else DespawnOn(link, id);
    }
}

// Ends the object's network life but leaves the object itself alive. Local parts are told first,
// while it still has its id and owner, and the identity is cleared last because Forget and
// FreeSlot need the id.
void Server::Despawn(SceneObject& object) {
    Networked* n = object.Find<Networked>();
    if (!n || n->server_ != this || n->netId_ == 0) return;
    if (local_)
        for (NetComponent* part : n->Parts()) part->OnLeaving();
    Forget(*n);
    n->netId_ = 0;
    n->server_ = nullptr;
    n->ownerLink_ = 0;
}

// Tells the viewers, then frees the slot and the map entry. The object's own fields are left for
// the caller to clear.
void Server::Forget(Networked& object) {
    const uint32_t id = object.netId_;
    for (Link* link : LinkList())
        if (link->SeesId(id)) DespawnOn(*link, id);
    FreeSlot(object);
    objects_.erase(id);
}

// The host's link sees nothing in this sense, as it shares the server's objects and needs no
// spawns. For others, global objects and their own come regardless of scene; a link without a
// player scene gets no more than those.
bool Server::ShouldSee(const Link& link, const Networked& object) const {
    if (!link.authenticated_ || link.local_) return false;
    if (object.global || object.ownerLink_ == link.linkId_) return true;
    return link.interest_ != nullptr && object.scene_ == link.interest_;
}

// The order of the writes is the packet's format, so a change here needs the same change where the
// client reads it. Part and field order count too, since neither carries a name.
void Server::WriteSpawn(Encoder& e, Networked& object, const Link& link) {
    SceneObject& o = object.sceneObject();
    e.U8(static_cast<uint8_t>(Tag::Spawn));
    e.Varint(object.netId_);
    e.Text(object.kind);
    const bool mine = object.ownerLink_ == link.linkId_;
    // Bit 0 says the object is the receiver's own, bit 1 that it is also its player: 0 for
    // another's object, 1 for an owned one, 3 for the player. The packet therefore differs between
    // links and is written for each.
    e.U8(static_cast<uint8_t>((mine ? 1 : 0) | (mine && link.player_.Get() == &o ? 2 : 0)));
    e.Text(o.scene() ? o.scene()->path() : std::string());
    e.Vec3(o.transform().Position());
    e.Quat(o.transform().Rotation());
    const auto& parts = object.Parts();
    e.U8(static_cast<uint8_t>(parts.size()));
    for (NetComponent* part : parts) {
        const uint64_t mask = AllFields(*part);
        e.Varint(mask);
        SharedFields w(SharedFields::Mode::Write, mask);
        w.out = &e;
        part->ShareFields(w);
    }
}

void Server::SpawnOn(Link& link, Networked& object) {
    if (link.local_ || link.SeesId(object.netId_)) return;
    Encoder e;
    WriteSpawn(e, object, link);
    SendRaw(link, Delivery::Reliable, e);
    link.AddVisible(object.netId_);
}

// RemoveVisible answers false when the link never had the object, so a client gets a despawn just
// for something it was sent.
void Server::DespawnOn(Link& link, uint32_t netId) {
    if (!link.RemoveVisible(netId)) return;
    Encoder e;
    e.U8(static_cast<uint8_t>(Tag::Despawn));
    e.Varint(netId);
    SendRaw(link, Delivery::Reliable, e);
}

// With a link in only, the call goes to that one; with null it goes to every link that sees the
// object and then to the local client. A named link that does not see the object gets nothing, as
// it has no copy to run the call on.
void Server::SendCall(Networked& object, Link* only, uint8_t part, std::size_t call, const Encoder& args) {
    if (!IsRunning() || object.server_ != this) {
        Log::Warning("a network call needs a running server and a spawned object", &object);
        return;
    }
    const auto& parts = object.Parts();
    if (part >= parts.size() || call >= parts[part]->Calls().size()) return;
    // The local client decodes the same bytes a remote one would, so arguments are bounded and
    // copied alike and share nothing with the caller's values.
    const auto runLocal = [&] {
        Decoder d(args.bytes(), settings_.bounds);
        ResolveContext context{this, localLink_.Get()};
        d.SetResolver(&ResolveForLink, &context);
        parts[part]->RunCall(call, d);
    };
    if (only) {
        if (only->local_) return runLocal();
        if (!only->SeesId(object.netId_)) return;
    }
    Encoder e;
    e.U8(static_cast<uint8_t>(Tag::Call));
    e.Varint(object.netId_);
    e.U8(part);
    e.U8(static_cast<uint8_t>(call));
    e.Raw(args.bytes());
    const Delivery delivery = parts[part]->Calls()[call].delivery;
    if (only) return SendRaw(*only, delivery, e);
    for (Link* link : LinkList())
        if (link->SeesId(object.netId_)) SendRaw(*link, delivery, e);
    if (localLink_) runLocal();
}

// Catches up with what changed since the last tick, in three steps: objects that vanished, objects
// that changed scene, and links whose player changed scene.
void Server::UpdateInterest() {
    std::vector<Networked*> moved;
    for (auto it = objects_.begin(); it != objects_.end();) {
        Networked* n = it->second.Get();
        if (!n) {
            // The object was destroyed without a despawn, so nothing but its id is left. The slot
            // is found by searching for that id, and the viewers are still sent a despawn.
            const uint32_t id = it->first;
            it = objects_.erase(it);
            // Gone without a word: its slot is the one whose object went.
            for (uint32_t slot = 0; slot < slots_.size(); ++slot)
                if (slots_[slot].netId == id) {
                    slots_[slot] = SlotShare{};
                    freeSlots_.push_back(slot);
                }
            for (Link* link : LinkList())
                if (link->SeesId(id)) DespawnOn(*link, id);
            continue;
        }
        // Scenes are compared by address alone and never read through the stored pointer, which
        // may belong to a scene that is gone.
        const void* scene = n->sceneObject().scene();
        if (scene != n->scene_) {
            n->scene_ = scene;
            moved.push_back(n);
        }
        ++it;
    }
    const std::vector<Link*>& links = LinkList();
    std::vector<Link*> changed;
    // The new interests are all stored before any visibility is worked out, so a player and an
    // object that change scene in the same tick are judged by where both are now.
    for (Link* link : links) {
        SceneObject* player = link->player_.Get();
        const void* interest = player ? player->scene() : nullptr;
        if (interest != link->interest_) {
            link->interest_ = interest;
            changed.push_back(link);
        }
    }
    for (Networked* n : moved) {
        for (Link* link : links) {
            if (ShouldSee(*link, *n)) SpawnOn(*link, *n);
            else DespawnOn(*link, n->netId_);
        }
    }
    // A player going from scene A to scene B loses A's objects and gains B's here, while global
    // objects and its own stay.
    for (Link* link : changed) RefreshInterest(*link);
}

// Entries with a null scene are free and are reused with their lists, which keep the memory they
// have grown to. Use the returned reference before asking for another scene, since adding an entry
// may move the others.
Server::SceneShare& Server::ShareOf(const void* scene) {
    // A school has a handful of sub-scenes: a short list beats a hash.
    for (SceneShare& share : sceneShares_)
        if (share.scene == scene) return share;
    for (SceneShare& share : sceneShares_)
        if (share.scene == nullptr) {
            share.scene = scene;
            return share;
        }
    sceneShares_.emplace_back().scene = scene;
    return sceneShares_.back();
}

// Picks the objects nearest to the link's player, whose poses then go out every tick. It relies on
// the positions and member lists that ShareChanges filled earlier in the same tick.
void Server::ChooseNear(Link& link, uint32_t ownSlot, const void* scene) {
    link.near_.clear();
    if (settings_.followCount == 0) return;
    const SceneShare* share = nullptr;
    for (const SceneShare& s : sceneShares_)
        if (s.scene == scene) share = &s;
    if (!share) return;
    const glm::vec3 at = slots_[ownSlot].position;
    const float reach = settings_.nearDistance * settings_.nearDistance;
    nearScratch_.clear();
    for (uint32_t slot : share->members) {
        if (slot == ownSlot) continue;
        const glm::vec3 d = slots_[slot].position - at;
        // Distances stay squared on both sides of the comparison, which gives the same order
        // without a square root.
        const float distance = glm::dot(d, d);
        if (distance <= reach) nearScratch_.emplace_back(distance, slot);
    }
    if (nearScratch_.size() > settings_.followCount) {
        // Moves the closest ones to the front without sorting them: with 40 in reach and a
        // followCount of 12, the first 12 are the nearest in no particular order and the other 28
        // are cut off.
        std::nth_element(nearScratch_.begin(), nearScratch_.begin() + static_cast<std::ptrdiff_t>(settings_.followCount),
                         nearScratch_.end());
        nearScratch_.resize(settings_.followCount);
    }
    for (const auto& [distance, slot] : nearScratch_) link.near_.push_back(slot);
}

// Works in two passes: the first goes over the slots, compares each object with its snapshot and
// writes its changes once; the second goes over the links and copies the byte ranges each should
// have. The comparison also moves the snapshot forward, so a delta exists for this tick alone and
// a viewer that skips it needs the whole pose later.
void Server::ShareChanges(float elapsed) {
    // Each changed object's delta is written once into one buffer; every connection that
    // should have it gets a copy of the same bytes. Interest is by scene, then by distance
    // inside it: nothing here allocates once the tables have grown to the school's size.
    Encoder& buffer = shareBuffer_;
    Encoder& body = shareBody_;
    buffer.Clear();
    // Clears the lists without freeing them and marks each entry free for ShareOf.
    for (SceneShare& share : sceneShares_) {
        share.scene = nullptr;
        share.members.clear();
        share.stateChanged.clear();
        share.poseChanged.clear();
    }
    globalChanged_.clear();
    owned_.clear();
    struct PartMask {
        std::size_t part;
        uint64_t mask;
    };
    // Kept between calls so that their memory is reused; they are cleared for each object below.
    thread_local std::vector<PartMask> reliable, poses, full;
    // Writes the object's entry and gives its range in the buffer.
    const auto writeChunk = [&](Networked& n, const std::vector<PartMask>& masks, uint32_t& begin, uint32_t& end) {
        // An empty range, begin equal to end, is how the rest of the method recognises that there
        // was nothing to write.
        begin = end = static_cast<uint32_t>(buffer.size());
        if (masks.empty()) return;
        // The entry's length goes before its content, so the content is written to a buffer of its
        // own first.
        body.Clear();
        const auto& parts = n.Parts();
        for (std::size_t i = 0; i < masks.size(); ++i) {
            const auto [p, mask] = masks[i];
            const bool maskInHead = mask <= BatchHead::kMaxHeadMask;
            const uint8_t part = p < BatchHead::kPartFollows ? static_cast<uint8_t>(p) : BatchHead::kPartFollows;
            // Last part, index 2, mask 5 gives 0x80 | (5 << 3) | 2 = 0xAA, a single byte. With
            // index 9 and mask 20 neither fits: the head is 0x87, followed by a byte 9 and the
            // varint 20.
            body.U8(static_cast<uint8_t>((i + 1 == masks.size() ? BatchHead::kLast : 0) |
                                         (maskInHead ? mask << 3 : 0) | part));
            if (part == BatchHead::kPartFollows) body.U8(static_cast<uint8_t>(p));
            if (!maskInHead) body.Varint(mask);
            SharedFields w(SharedFields::Mode::Write, mask);
            w.out = &body;
            parts[p]->ShareFields(w);
        }
        buffer.Varint(n.netId_);
        buffer.Varint(body.size());
        buffer.Raw(body.bytes());
        end = static_cast<uint32_t>(buffer.size());
    };
    for (uint32_t slot = 0; slot < slots_.size(); ++slot) {
        SlotShare& share = slots_[slot];
        Networked* n = share.object.Get();
        if (!n || share.netId == 0) continue;
        // Offsets from the last tick point into a buffer that has been rewritten, so they are
        // cleared even for objects that share nothing this time.
        share.stateBegin = share.stateEnd = share.deltaBegin = share.deltaEnd = share.fullBegin = share.fullEnd = 0;
        share.scene = n->scene_;
        share.position = n->sceneObject().transform().Position();
        // Global objects are kept out of the scene lists and of owned_, since they go to everyone
        // through globalChanged_ and would otherwise be sent twice.
        SceneShare* scene = n->global ? nullptr : &ShareOf(n->scene_);
        if (scene) scene->members.push_back(slot);
        if (n->ownerLink_ && !n->global) owned_.emplace_back(n->ownerLink_, slot);
        n->sinceShare_ += elapsed;
        // The object is already listed with its current position, so it can still be chosen as
        // near while it waits. The small tolerance keeps a sum such as 0.04999 from missing an
        // interval of 0.05 by a whole tick.
        if (n->sinceShare_ + 1e-4f < n->shareInterval) continue;
        n->sinceShare_ = 0;
        const auto& parts = n->Parts();
        n->snapshots_.resize(parts.size());
        n->posesLastShare_.resize(parts.size(), 0);
        reliable.clear();
        poses.clear();
        full.clear();
        bool partial = false;
        for (std::size_t p = 0; p < parts.size(); ++p) {
            SharedFields snap(SharedFields::Mode::Snapshot);
            snap.snapshots = &n->snapshots_[p];
            parts[p]->ShareFields(snap);
            const uint64_t poseDirty = snap.Dirty() & snap.PoseMask();
            // A pose that stopped changing goes once more on the reliable channel, so that
            // where an object came to rest never depends on one datagram arriving.
            const uint64_t settled = n->posesLastShare_[p] & ~poseDirty;
            n->posesLastShare_[p] = poseDirty;
            // If pose bits 0b011 went out last time and just 0b001 changed now, 0b010 has settled
            // and joins the reliable fields, while 0b001 goes out as a pose again.
            const uint64_t reliableMask = (snap.Dirty() & ~snap.PoseMask()) | settled;
            if (reliableMask) reliable.push_back({p, reliableMask});
            if (poseDirty) poses.push_back({p, poseDirty});
            if (snap.PoseMask()) full.push_back({p, snap.PoseMask()});
            if (poseDirty != snap.PoseMask()) partial = true;
        }
        writeChunk(*n, reliable, share.stateBegin, share.stateEnd);
        writeChunk(*n, poses, share.deltaBegin, share.deltaEnd);
        // A far viewer skips ticks: what it gets carries the whole pose.
        if (poses.empty()) {
            // Without a pose change both ranges are empty; the three cases differ only in what a
            // viewer that missed earlier deltas is given.
            share.fullBegin = share.fullEnd = share.deltaEnd;
        } else if (partial) {
            writeChunk(*n, full, share.fullBegin, share.fullEnd);
        } else {
            // Every pose field changed, so the delta already is the whole pose and the same bytes
            // serve for both.
            share.fullBegin = share.deltaBegin;
            share.fullEnd = share.deltaEnd;
        }
        const bool changedState = share.stateEnd > share.stateBegin, changedPose = share.deltaEnd > share.deltaBegin;
        if (!scene) {
            if (changedState || changedPose) globalChanged_.push_back(slot);
        } else {
            if (changedState) scene->stateChanged.push_back(slot);
            if (changedPose) scene->poseChanged.push_back(slot);
        }
    }
    // Sorted by owner, so that each link finds its own objects as one run with equal_range.
    std::sort(owned_.begin(), owned_.end());
    if (buffer.size() == 0) return;
    // The pointer is taken after the last write, since the buffer may move when it grows.
    const uint8_t* bytes = buffer.bytes().data();
    // Ticks are kept per link and slot in 16 bits, and their differences are cut to 16 bits as
    // well, so they stay right across the wrap: 2 minus 65535 gives 3.
    const uint16_t tick = static_cast<uint16_t>(tick_);
    const auto append = [&](std::vector<uint8_t>& batch, uint32_t begin, uint32_t end) {
        batch.insert(batch.end(), bytes + begin, bytes + end);
    };
    const auto appendPose = [&](Link& link, uint32_t slot, bool whole) {
        const SlotShare& share = slots_[slot];
        const uint32_t begin = whole ? share.fullBegin : share.deltaBegin, end = whole ? share.fullEnd : share.deltaEnd;
        append(link.poseBatch_, begin, end);
        link.sentAt_[slot] = tick;
        ++figures_.poseUpdates;
        figures_.poseBytes += end - begin;
    };
    const std::size_t budget = settings_.poseBudget;
    const uint16_t farTicks = static_cast<uint16_t>(std::max<uint32_t>(1, settings_.farTicks));
    const uint32_t refresh = std::max<uint32_t>(1, settings_.nearRefreshTicks);
    for (Link* link : LinkList()) {
        if (link->local_ || !link->authenticated_) continue;
        // New entries are dated farTicks back, so an object the link has had no pose of counts as
        // due at once.
        if (link->sentAt_.size() < slots_.size()) link->sentAt_.resize(slots_.size(), static_cast<uint16_t>(tick - farTicks));
        // Its own objects, wherever they are, and every change of theirs.
        uint32_t ownSlot = UINT32_MAX;
        if (SceneObject* player = link->player_.Get())
            if (Networked* n = player->Find<Networked>(); n && n->server_ == this && n->netId_ != 0) ownSlot = n->slot_;
        // The comparison looks at the link id alone, so the 0 in the key plays no part and the run
        // covers all slots of this owner.
        auto own = std::equal_range(owned_.begin(), owned_.end(), std::pair<uint32_t, uint32_t>{link->linkId_, 0},
                                    [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto it = own.first; it != own.second; ++it) {
            const SlotShare& share = slots_[it->second];
            append(link->stateBatch_, share.stateBegin, share.stateEnd);
            if (share.deltaEnd > share.deltaBegin) appendPose(*link, it->second, false);
        }
        for (uint32_t slot : globalChanged_) {
            const SlotShare& share = slots_[slot];
            append(link->stateBatch_, share.stateBegin, share.stateEnd);
            if (share.deltaEnd > share.deltaBegin) appendPose(*link, slot, false);
        }
        if (!link->interest_) continue;
        const SceneShare* scene = nullptr;
        for (const SceneShare& s : sceneShares_)
            if (s.scene == link->interest_) scene = &s;
        if (!scene) continue;
        // The link's own objects are left out because their changes were added above.
        for (uint32_t slot : scene->stateChanged)
            if (slots_[slot].object->ownerLink_ != link->linkId_)
                append(link->stateBatch_, slots_[slot].stateBegin, slots_[slot].stateEnd);
        if (scene->poseChanged.empty()) continue;
        // The near ones every tick; the rest in turn as the datagram has room.
        if (ownSlot != UINT32_MAX && (link->linkId_ + tick_) % refresh == 0)
            ChooseNear(*link, ownSlot, link->interest_);
        for (uint32_t slot : link->near_) {
            const SlotShare& share = slots_[slot];
            // The list may be several ticks old, so a slot in it may have been freed or have
            // changed scene since. An object sent this tick already, such as one the link owns, is
            // passed over.
            if (share.netId == 0 || share.scene != link->interest_ || share.deltaEnd == share.deltaBegin ||
                link->sentAt_[slot] == tick)
                continue;
            // A near one that came round as a far one lately may have missed a delta.
            appendPose(*link, slot, static_cast<uint16_t>(tick - link->sentAt_[slot]) > 1);
        }
        const auto& changed = scene->poseChanged;
        const std::size_t count = changed.size();
        // The list differs in length from tick to tick, so the stored cursor is brought back into
        // range before use.
        std::size_t at = link->farCursor_ % count, looked = 0;
        for (; looked < count; ++looked, at = at + 1 == count ? 0 : at + 1) {
            const uint32_t slot = changed[at];
            // Near and owned objects sent above carry this tick and so have a difference of 0,
            // which keeps them from going out twice.
            if (static_cast<uint16_t>(tick - link->sentAt_[slot]) < farTicks) continue;
            const SlotShare& share = slots_[slot];
            // The budget holds back just these far poses; those added above went in regardless but
            // use up its room. Stopping here leaves the cursor on the one that did not fit: from 7
            // in a list of 10 with room for four, 7, 8, 9 and 0 go out and the next tick begins at
            // 1.
            if (link->poseBatch_.size() + (share.fullEnd - share.fullBegin) > budget) break;
            appendPose(*link, slot, true);
        }
        link->farCursor_ = at;
    }
}

// Adds one packet to the link's bundle as its length and then its bytes. Head and body come
// separately so that a batch can get its header without being copied into another buffer first.
void Server::QueueReliable(Link& link, std::span<const uint8_t> head, std::span<const uint8_t> body) {
    auto& out = link.reliableOut_;
    // The length is a varint, seven bits per byte with the low ones first and the top bit set
    // while more follow: 300 becomes 0xAC 0x02.
    for (uint64_t v = head.size() + body.size();; v >>= 7) {
        out.push_back(static_cast<uint8_t>((v & 0x7f) | (v >= 0x80 ? 0x80 : 0)));
        if (v < 0x80) break;
    }
    out.insert(out.end(), head.begin(), head.end());
    out.insert(out.end(), body.begin(), body.end());
    // A join's worth of spawns goes in a few pieces rather than one of megabytes.
    if (out.size() >= 8 * 1024) SendBundle(link);
}

void Server::SendBundle(Link& link) {
    auto& out = link.reliableOut_;
    if (out.empty()) return;
    // Links without a peer would otherwise pile up packets that nobody takes.
    if (!link.peer_ || link.local_) {
        out.clear();
        return;
    }
    // ENet allocates the packet without filling it; the extra byte is for the tag in front.
    ENetPacket* p = enet_packet_create(nullptr, out.size() + 1, ENET_PACKET_FLAG_RELIABLE);
    if (p) {
        p->data[0] = static_cast<uint8_t>(Tag::Bundle);
        std::copy(out.begin(), out.end(), p->data + 1);
        if (enet_peer_send(link.peer_, 0, p) != 0) enet_packet_destroy(p);
    }
    out.clear();
}

// Sends what ShareChanges gathered for one link: state joins the reliable bundle, poses leave as a
// packet of their own on the unreliable channel. Both batches are empty afterwards, so a second
// call in the same tick does nothing.
void Server::SendBatches(Link& link) {
    if (link.stateBatch_.empty() && link.poseBatch_.empty()) return;
    for (int kind = 0; kind < 2; ++kind) {
        auto& batch = kind == 0 ? link.stateBatch_ : link.poseBatch_;
        if (batch.empty()) continue;
        const Tag tag = kind == 0 ? Tag::State : Tag::Poses;
        const Delivery delivery = kind == 0 ? Delivery::Reliable : Delivery::Unreliable;
        if (link.local_ || !link.peer_) {
            batch.clear();
            continue;
        }
        // Written straight into the transport's packet: one copy of the batch, no other buffer.
        uint8_t head[8];
        std::size_t headSize = 0;
        head[headSize++] = static_cast<uint8_t>(tag);
        // The tick written is the one the batch was made in. A 32-bit value takes five bytes at
        // most, so the tag and the tick fit in the eight.
        for (uint32_t v = batchTick_;; v >>= 7) {
            head[headSize++] = static_cast<uint8_t>((v & 0x7f) | (v >= 0x80 ? 0x80 : 0));
            if (v < 0x80) break;
        }
        const bool reliable = delivery == Delivery::Reliable;
        if (reliable) {
            QueueReliable(link, {head, headSize}, batch);
            figures_.bytesSent += headSize + batch.size();
            ++figures_.packetsSent;
            batch.clear();
            continue;
        }
        ENetPacket* p = enet_packet_create(nullptr, headSize + batch.size(),
                                           reliable ? ENET_PACKET_FLAG_RELIABLE : ENET_PACKET_FLAG_UNRELIABLE_FRAGMENT);
        if (!p) {
            batch.clear();
            continue;
        }
        std::copy(head, head + headSize, p->data);
        std::copy(batch.begin(), batch.end(), p->data + headSize);
        // Read before the send, because the packet belongs to ENet once that succeeds.
        const std::size_t size = p->dataLength;
        batch.clear();
        if (enet_peer_send(link.peer_, reliable ? 0 : 1, p) != 0) {
            enet_packet_destroy(p);
            continue;
        }
        figures_.bytesSent += size;
        ++figures_.packetsSent;
    }
}

// Runs once per frame: it starts a sync tick when one is due, sends the batches of the links whose
// turn it is, and then passes on everything queued.
void Server::Flush(float deltaSeconds) {
    if (!IsRunning()) return;
    const float delta = std::max(0.0f, deltaSeconds);
    sinceTick_ += delta;
    if (sinceTick_ + 1e-4f >= settings_.syncInterval) {
        // What the last tick left unsent goes first, so that no connection falls behind.
        for (Link* link : LinkList()) SendBatches(*link);
        const float elapsed = sinceTick_;
        sinceTick_ = 0;
        ++tick_;
        ++figures_.ticks;
        // Changed only after the leftovers above have gone, so that they still carry the tick they
        // were made in.
        batchTick_ = tick_;
        // The connections take turns over the frames until the next tick, so that no frame
        // pays for sending to all of them: a tick every third frame sends to a third of them
        // on each frame.
        spread_ = delta > 0 ? std::clamp(static_cast<int>(std::lround(settings_.syncInterval / delta)), 1, 8) : 1;
        // Without spreading, every link has its turn in the frame of the tick itself.
        if (!settings_.spreadSends) spread_ = 1;
        frameInTick_ = 0;
        const auto began = std::chrono::steady_clock::now();
        // Interest comes first, so an object's spawn is queued before its first delta and an
        // object that left the view is no longer in the batches made next.
        UpdateInterest();
        ShareChanges(elapsed);
        figures_.slowestTickMs = std::max(
            figures_.slowestTickMs, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count());
    }
    // With a spread of 3, link 7 has its turn in frame 1 of the tick, as 7 % 3 is 1. Once all
    // turns are over, no batches go until the next tick.
    if (frameInTick_ < spread_) {
        for (Link* link : LinkList())
            if (static_cast<int>(link->linkId_ % static_cast<uint32_t>(spread_)) == frameInTick_) SendBatches(*link);
        ++frameInTick_;
    }
    // Bundles go to every link in every frame, whatever its turn, so spawns, calls and messages do
    // not wait for a tick.
    for (Link* link : LinkList()) SendBundle(*link);
    if (host_) {
        enet_host_flush(host_);
        // The transport's counters are 32 bits and left to us to reset.
        figures_.wireBytesSent += host_->totalSentData;
        figures_.datagramsSent += host_->totalSentPackets;
        host_->totalSentData = 0;
        host_->totalSentPackets = 0;
    }
}

}  // namespace engine::net
