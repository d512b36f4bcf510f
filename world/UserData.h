#pragma once

#include <string>
#include <string_view>

#include "engine/net/Decoder.h"
#include "engine/net/Encoder.h"

namespace Tovak::Quadrel {

// The join message of the shared world, and what AvatarData holds for the student about to
// enter it: the user name, then the avatar code, each a text on the wire.
struct UserData {
    static constexpr std::string_view kKind = "UserData";

    std::string userName;
    std::string avatarCode;

    void Write(engine::net::Encoder& e) const {
        e.Text(userName);
        e.Text(avatarCode);
    }
    bool Read(engine::net::Decoder& d) {
        userName = d.Text();
        avatarCode = d.Text();
        return d.Ok();
    }
};

}  // namespace Tovak::Quadrel
