#pragma once

#include <string>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/camera/WorldText.h"
#include "engine/core/ComponentType.h"
#include "engine/core/SceneFieldReaders.h"
#include "engine/core/Ref.h"
#include "engine/net/NetComponent.h"

namespace Tovak::Quadrel {

// Makes a player object a person in the shared school: carries the user name and avatar code
// from the server to every client, sets the local player apart from everybody else's copies,
// and places the player where the server says.
class PlayerHandler : public engine::net::NetComponent {
public:
    engine::Ref<engine::camera::WorldText> userNameDisplay;  // may be absent
    // The input component of the same object (the character's user control), taken at start.
    engine::Ref<engine::Component> controller;
    std::string username;
    std::string avatarCode;
    std::string debugPrefix;

    // The character's input component, by its registered type name.
    static constexpr std::string_view kControllerType = "ThirdPersonUserControl";

    PlayerHandler();
    const std::string& Username() const { return username; }

    // Server side, right after the object is made and before it is spawned.
    void OnSpawnInit(const std::string& username, const std::string& avatarCode);
    // Server to clients: every copy goes there; the owner also stops and drops its loading screen.
    void RpcSetPosition(glm::vec3 spawnPos, glm::quat spawnRot);

    void ShareFields(engine::net::SharedFields& fields) override;

protected:
    void OnFirstFrame() override;
    void OnArrived() override;

private:
    void ShowName();
    void DressAvatar();

    static constexpr int kDressTries = 10;
    int dressTries_ = 0;
};

ENGINE_COMPONENT(PlayerHandler, userNameDisplay);
ENGINE_SCENE_FIELD_TYPES(engine::Ref<engine::camera::WorldText>);

}  // namespace Tovak::Quadrel
