#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/ComponentType.h"
#include "engine/net/NetComponent.h"

namespace Tovak::Quadrel {

// Keeps every copy of a player in step with the device that moves it: the owner reports its
// pose whenever it has moved, the server keeps the last report in shared fields, and every
// other copy glides towards it.
class NetworkPlayerInterpolation : public engine::net::NetComponent {
public:
    float smoothSpeed = 10.0f;  // rate of the glide, per second
    glm::vec3 recentPos{0.0f};
    glm::vec3 prevPos{0.0f};
    glm::quat recentRot{1, 0, 0, 0};
    glm::quat prevRot{0, 0, 0, 0};  // zero, so the first frame reports

    // A report goes out once the position has moved this far (squared) or the rotation has
    // turned more than this many degrees from the last report.
    static constexpr float kMinSquaredMove = 1e-10f;
    static constexpr float kMinTurnDegrees = 1.0f;

    NetworkPlayerInterpolation();
    void ShareFields(engine::net::SharedFields& fields) override;
    // Server side: the owner's report.
    void CmdSendPosRot(glm::vec3 pos, glm::quat rot);

    // The angle between two rotations in degrees, as the change test measures it.
    static float AngleDegrees(const glm::quat& a, const glm::quat& b);

protected:
    void OnFirstFrame() override;
    void OnFrame() override;
};

ENGINE_COMPONENT(NetworkPlayerInterpolation, smoothSpeed);

}  // namespace Tovak::Quadrel
