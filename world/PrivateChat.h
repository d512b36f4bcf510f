#pragma once

#include <cstdint>
#include <string>

namespace Tovak::Quadrel {

// One private conversation of the local player with another player.
class PrivateChat {
public:
    uint32_t userNetId = 0;  // network id of the other player's object
    std::string messages;    // the conversation log, oldest line first; only ever appended to
};

}  // namespace Tovak::Quadrel
