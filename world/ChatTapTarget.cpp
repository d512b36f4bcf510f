/*
 * Turns a short press or touch into a chat request. OnFrame remembers where each one began and, if
 * it ends close enough, hands the end point to TapAt, which casts a ray and calls SendChatReq when
 * this player is hit.
 */
#include "world/ChatTapTarget.h"

#include "engine/camera/Camera.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/physics/Hull.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/ui/UiEvents.h"
#include "world/PlayerHandler.h"

namespace Tovak::Quadrel {

void ChatTapTarget::OnFrame() {
    PlayerHandler* handler = Find<PlayerHandler>();
    if (!handler || handler->IsLocalPlayer() || !handler->IsClient()) return;
    using engine::input::Input;
    if (Input::MousePressed(0)) {
        pressed_ = true;
        pressedAt_ = Input::MousePosition();
    }
    if (pressed_ && Input::MouseReleased(0)) {
        pressed_ = false;
        const glm::vec2 at = Input::MousePosition();
        // Only the two end points are compared. From (100, 100) to (106, 108) is 10 pixels, a tap
        // at the default slop of 12; to (112, 109) is 15, a drag.
        if (glm::length(at - pressedAt_) <= tapSlop) TapAt(at);
    }
    for (const auto& touch : Input::Touches()) {
        using Phase = engine::input::TouchPoint::Phase;
        if (touch.phase == Phase::Began) touchesAt_[touch.id] = touch.position;
        if (touch.phase != Phase::Ended && touch.phase != Phase::Cancelled) continue;
        auto it = touchesAt_.find(touch.id);
        // The start of this touch was not seen, so there is nothing to measure from.
        if (it == touchesAt_.end()) continue;
        const bool tap = touch.phase == Phase::Ended && glm::length(touch.position - it->second) <= tapSlop;
        // Removed for drags and cancelled touches as well, so no old start is left behind for a
        // later touch with the same id.
        touchesAt_.erase(it);
        if (tap) TapAt(touch.position);
    }
}

bool ChatTapTarget::TapAt(glm::vec2 screenPoint) {
    PlayerHandler* handler = Find<PlayerHandler>();
    if (!handler || handler->IsLocalPlayer()) return false;
    // A tap on the chat window or any other control is theirs.
    if (!engine::ui::UiEvents::RayCastAll(screenPoint).empty()) return false;
    engine::camera::Camera* camera = engine::camera::Camera::Primary();
    if (!camera) return false;
    const engine::camera::Ray ray = camera->RayFromScreen(screenPoint);
    // Whatever the ray meets first decides: a wall or another player in front keeps the tap from
    // reaching this one.
    const auto hit = engine::physics::PhysicsWorld::Of(sceneObject()).CastRayFirst(ray.origin, ray.direction, reach);
    if (!hit || !hit->hull) return false;
    // The hull may sit on a child of the player (its model).
    for (engine::Transform* t = &hit->hull->transform(); t; t = t->Parent())
        if (t == &transform()) {
            handler->SendChatReq();
            return true;
        }
    return false;
}

}  // namespace Tovak::Quadrel
