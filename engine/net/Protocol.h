#pragma once

#include <concepts>
#include <cstdint>
#include <string_view>

namespace engine::net {

class Encoder;
class Decoder;

// Channel 0 is reliable and ordered; channel 1 carries poses, unreliable and sequenced
// (a late datagram is dropped rather than applied over a newer one).
enum class Delivery : uint8_t { Reliable = 0, Unreliable = 1 };
inline constexpr uint8_t kChannelCount = 2;

// The first byte of every packet.
enum class Tag : uint8_t {
    Hello = 1,    // client → server: join ticket
    Welcome,      // server → client: the ticket was accepted
    Message,      // either way: kind (u32) then the message's own fields
    Scene,        // server → client: scene name, load mode
    Spawn,        // server → client: a networked object with its full state
    Despawn,      // server → client: network id
    State,        // server → client: tick, then changed shared fields of many objects
    Poses,        // server → client: tick, then changed pose fields of many objects (unreliable)
    Command,      // client → server: net id, part, command index, arguments
    Call,         // server → client: net id, part, call index, arguments
    Bundle,       // server → client: the reliable packets of one frame, each its length then its bytes
};

// In State and Poses batches each object's changes are its network id, the length in bytes of
// what follows for it (so a client that cannot apply one object steps over it to the next),
// then per changed part a head byte [last part:1][mask:4][part:3] and the part's changed fields. A mask of 1 to 15
// (the usual few fields) sits in the head; a head mask of 0 means the mask follows as a
// varint. A head part of 7 means the part index follows as a byte.
struct BatchHead {
    static constexpr uint8_t kLast = 0x80;
    static constexpr uint8_t kPartFollows = 7;
    static constexpr uint64_t kMaxHeadMask = 15;
};

// What a server refuses from a client, each counted and logged once per connection. When one
// drops the connection, the client is told which (the disconnect's code is the kind plus one).
enum class Refusal : uint8_t {
    NotAuthenticated,  // anything but a ticket before the ticket was accepted
    BadTicket,         // not a ticket of ours: unsigned, expired, damaged or of another version
    UnknownMessage,
    Malformed,
    Oversized,
    ForeignCommand,    // a command on an object the client does not own
    HiddenObject,      // an object the client cannot see (or that does not exist)
    OtherServer,       // a ticket for another world server
    TicketUsed,        // a ticket that was accepted once already
    SessionLimit,      // the ticket's account holds as many sessions as it may
    TooLate,           // no accepted ticket within the time allowed after connecting
    Crowded,           // too many connections from its address still to authenticate
    NoRoom,            // this instance is full or draining: the player goes to another
    Count
};
const char* ToString(Refusal refusal);

// Messages are told apart by a 32-bit digest of their kind name (FNV-1a).
constexpr uint32_t KindId(std::string_view kind) {
    uint32_t h = 2166136261u;
    for (char c : kind) {
        h ^= static_cast<uint8_t>(c);
        h *= 16777619u;
    }
    return h;
}

// A typed message is a struct with
//   static constexpr std::string_view kKind = "UserData";
//   void Write(Encoder&) const;
//   bool Read(Decoder&);   // false, or a failed decoder, refuses the message
template <class M>
concept NetMessage = requires(const M& cm, M& m, Encoder& e, Decoder& d) {
    { M::kKind } -> std::convertible_to<std::string_view>;
    cm.Write(e);
    { m.Read(d) } -> std::convertible_to<bool>;
};

}  // namespace engine::net
