#pragma once
// The bow: nocks an arrow made from its template, aims along the main camera's sight, plays
// its two clips and lets the arrow fly when the launch clip reaches its launch moment.

#include <cstdint>
#include <string>

#include <glm/glm.hpp>

#include "engine/animation/Performer.h"
#include "engine/camera/Camera.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Body.h"

namespace Tovak::Quadrel {

class BowScript : public engine::Component {
public:
    engine::Ref<engine::Transform> arrowParent;
    // One arrow: a body, a hull, an ArrowScript and the arrow tag.
    engine::Ref<engine::SceneObject> arrowPrefabs;
    float shootStrength = 20;
    std::string bowRecoilAnim;
    std::string launchAnim;  // its clip carries the "LaunchArrow" event
    uint32_t target = 0xFFFFFFFFu;  // layers the aiming ray can hit
    engine::Ref<engine::animation::Performer> anim;
    engine::Ref<engine::Transform> player;
    engine::Ref<engine::physics::Body> currentArrow;
    engine::Ref<engine::camera::Camera> cam;

    static constexpr float kAimReach = 50;
    // Every arrow let fly by any bow (a station's round counts them).
    static engine::Event<> OnArrowLoosed;

    void Prepare();
    void Shoot();
    void LaunchArrow();
    glm::vec3 DefineForward();

protected:
    void OnCreated() override;
    void OnFirstFrame() override;

private:
    void SetUp();
    void Play(const std::string& state);
};
ENGINE_COMPONENT(BowScript, arrowParent, arrowPrefabs, shootStrength, bowRecoilAnim, launchAnim, target);

// Turns `t` to look along `direction`, also when it points straight up or down.
void FaceAlong(engine::Transform& t, const glm::vec3& direction);

}  // namespace Tovak::Quadrel
