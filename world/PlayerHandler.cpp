#include "world/PlayerHandler.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Body.h"
#include "engine/fsm/StateMachine.h"
#include "world/AvatarLoader.h"
#include "world/CameraManager.h"
#include "world/CustomNetManager.h"

namespace Tovak::Quadrel {

PlayerHandler::PlayerHandler() { DeclareCall("RpcSetPosition", &PlayerHandler::RpcSetPosition); }

void PlayerHandler::ShareFields(engine::net::SharedFields& fields) {
    fields.Field("username", username);
    fields.Field("avatarCode", avatarCode);
}

void PlayerHandler::OnFirstFrame() {
    controller.Reset();
    for (engine::Component* c : sceneObject().Components())
        if (c->Type().Name() == kControllerType) {
            controller = engine::Ref<engine::Component>(c);
            break;
        }
    std::string prefix;
    if (IsLocalPlayer()) {
        if (CameraManager* cameras = CameraManager::Instance()) cameras->SetTarget(transform());
        prefix = "AT_";
    } else {
        // Only the movement sync moves somebody else's copy.
        if (controller) controller->SetEnabled(false);
        if (auto* body = sceneObject().Find<engine::physics::Body>()) body->SetMotion(engine::physics::Motion::Kinematic);
    }
    sceneObject().SetName(prefix + std::to_string(NetId()) + "_" + sceneObject().name());
    debugPrefix = sceneObject().name() + " debugs: ";
}

void PlayerHandler::OnSpawnInit(const std::string& name, const std::string& code) {
    username = name;
    ShowName();
    avatarCode = code;
    DressAvatar();
}

void PlayerHandler::OnArrived() {
    // On a host the object is the server's own, dressed already by OnSpawnInit.
    if (IsServer()) return;
    ShowName();
    DressAvatar();
}

void PlayerHandler::ShowName() {
    if (userNameDisplay) userNameDisplay->text = username;
}

void PlayerHandler::DressAvatar() {
    std::vector<engine::Transform*> open{&transform()};
    while (!open.empty()) {
        engine::Transform* t = open.back();
        open.pop_back();
        if (auto* loader = t->sceneObject().Find<AvatarLoader>()) {
            // A player made this frame has a dressing machine that has not entered its first
            // state yet, and a machine that has not started drops events: hand the code over
            // once it runs (a few frames at most, then as it is).
            if (loader->fsm && loader->fsm->ActiveStateName().empty() && dressTries_ < kDressTries) {
                ++dressTries_;
                CallLater([this] { DressAvatar(); }, 0.0f);
                return;
            }
            dressTries_ = 0;
            loader->LoadAvatar(avatarCode, &sceneObject());
            return;
        }
        for (std::size_t i = 0; i < t->ChildCount(); ++i) open.push_back(t->Child(i));
    }
}

void PlayerHandler::RpcSetPosition(glm::vec3 spawnPos, glm::quat spawnRot) {
    engine::Log::Info(debugPrefix + "reposition " + sceneObject().name(), this);
    transform().SetPosition(spawnPos);
    transform().SetRotation(spawnRot);
    if (!IsLocalPlayer()) return;
    if (auto* body = sceneObject().Find<engine::physics::Body>()) body->SetVelocity(glm::vec3(0.0f));
    if (CustomNetManager* manager = CustomNetManager::ManagerOf(*this)) manager->ShowLoadingScreen(false);
}

}  // namespace Tovak::Quadrel
