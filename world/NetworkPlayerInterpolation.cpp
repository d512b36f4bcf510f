/*
 * Sends the owner's pose to the server and eases the other copies towards the last pose received.
 * CmdSendPosRot writes recentPos and recentRot, ShareFields shares them, and OnFrame blends a
 * copy's transform towards them. prevPos and prevRot hold the pose the local player last reported
 * from OnFrame.
 */
#include "world/NetworkPlayerInterpolation.h"

#include <algorithm>
#include <cmath>

#include <glm/gtx/norm.hpp>

#include "engine/core/FrameClock.h"
#include "engine/core/Transform.h"
#include "engine/net/Networked.h"

namespace Tovak::Quadrel {

NetworkPlayerInterpolation::NetworkPlayerInterpolation() {
    // Only the latest report matters, so a lost one is not sent again.
    Declare("CmdSendPosRot", &NetworkPlayerInterpolation::CmdSendPosRot, engine::net::Delivery::Unreliable);
}

void NetworkPlayerInterpolation::ShareFields(engine::net::SharedFields& fields) {
    fields.Position("recentPos", recentPos);
    fields.Field("prevPos", prevPos);
    fields.Rotation("recentRot", recentRot);
    fields.Field("prevRot", prevRot);
}

void NetworkPlayerInterpolation::CmdSendPosRot(glm::vec3 pos, glm::quat rot) {
    recentPos = pos;
    recentRot = rot;
}

float NetworkPlayerInterpolation::AngleDegrees(const glm::quat& a, const glm::quat& b) {
    // abs treats q and -q as the same rotation, and min keeps rounding above 1 from making acos
    // return NaN. The zero prevRot gives a dot of 0, so 180 degrees, which passes the turn test.
    const float d = std::min(std::abs(glm::dot(a, b)), 1.0f);
    return glm::degrees(2.0f * std::acos(d));
}

void NetworkPlayerInterpolation::OnFirstFrame() {
    // Copies this device does not own would only be refused.
    if (IsMine()) Command("CmdSendPosRot", transform().Position(), transform().Rotation());
}

void NetworkPlayerInterpolation::OnFrame() {
    if (!Identity() || !Identity()->IsSpawned()) return;
    const glm::vec3 pos = transform().Position();
    const glm::quat rot = transform().Rotation();
    if (IsLocalPlayer()) {
        if (glm::distance2(pos, prevPos) >= kMinSquaredMove || AngleDegrees(rot, prevRot) > kMinTurnDegrees) {
            Command("CmdSendPosRot", pos, rot);
            prevPos = pos;
            prevRot = rot;
        }
        return;
    }
    // At the default rate of 10 a 0.02 s frame covers 0.2 of the remaining gap; the clamp stops a
    // long frame from overshooting.
    const float t = std::clamp(smoothSpeed * engine::FrameClock::FrameSeconds(), 0.0f, 1.0f);
    transform().SetPosition(glm::mix(pos, recentPos, t));
    transform().SetRotation(glm::slerp(rot, recentRot, t));
}

}  // namespace Tovak::Quadrel
