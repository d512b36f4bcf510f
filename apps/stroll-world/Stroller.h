#pragma once

#include <cstdint>
#include <string>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/net/NetComponent.h"

namespace stroll {

// The player of the load-test world (world-server and the bots): a name, the sub-scene it
// is in, and a pose that its owner reports every frame and the server shares at its sync
// rate, just as a player of the shared school does.
class Stroller : public engine::net::NetComponent {
public:
    std::string userName;
    int32_t subScene = -1;
    glm::vec3 position{};
    glm::quat rotation{1, 0, 0, 0};
    int32_t chatsHeard = 0;

    Stroller();
    void ShareFields(engine::net::SharedFields& f) override;

    void ReportPose(glm::vec3 p, glm::quat q);  // owner to server, unreliable
    void Chat(std::string text);                // owner to server, relayed to the sub-scene
    void Heard(std::string text);               // server to clients
};

// What a bot sends once it is in: the sub-scene it wants. Its name is the one on its ticket.
struct StrollerJoin {
    static constexpr std::string_view kKind = "StrollerJoin";
    int32_t subScene = 0;
    void Write(engine::net::Encoder& e) const { e.I32(subScene); }
    bool Read(engine::net::Decoder& d) {
        subScene = d.I32();
        return true;
    }
};

// What a bot sends to go to another sub-scene, as a child walks through a door.
struct StrollerMove {
    static constexpr std::string_view kKind = "StrollerMove";
    int32_t subScene = 0;
    void Write(engine::net::Encoder& e) const { e.I32(subScene); }
    bool Read(engine::net::Decoder& d) {
        subScene = d.I32();
        return true;
    }
};

// Server to every player of an instance that is being drained: go to another instance.
struct InstanceDraining {
    static constexpr std::string_view kKind = "InstanceDraining";
    void Write(engine::net::Encoder&) const {}
    bool Read(engine::net::Decoder&) { return true; }
};

}  // namespace stroll
