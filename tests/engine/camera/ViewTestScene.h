#pragma once
// Pieces the view tests share: a main camera with a director, views, and a probe that models
// a flat wall the way a sphere cast against it answers.

#include <cmath>
#include <optional>

#include <gtest/gtest.h>

#include "engine/camera/Camera.h"
#include "engine/camera/ViewDirector.h"
#include "engine/camera/ViewObstacles.h"
#include "engine/camera/Viewpoint.h"
#include "engine/core/SceneObject.h"

namespace engine::camera::test {

inline void ExpectNear(const glm::vec3& a, const glm::vec3& b, float tolerance = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

struct MainCamera {
    Ref<SceneObject> object;
    Camera* camera = nullptr;
    ViewDirector* director = nullptr;

    static MainCamera Make(TransitionSettings transition = {TransitionStyle::Eased, 1.0f}) {
        MainCamera m;
        m.object = SceneObject::Create("Main Camera");
        m.object->SetTag("MainCamera");
        m.camera = &m.object->Add<Camera>();
        m.director = &m.object->Add<ViewDirector>();
        m.director->transition = transition;
        return m;
    }
};

inline Viewpoint& MakeView(const char* name, glm::vec3 at, glm::vec3 facing, int32_t rank = 10, bool on = true) {
    Ref<SceneObject> o = SceneObject::Create(name);
    o->transform().SetPositionAndRotation(at, FacingRotation(facing));
    Viewpoint& v = o->Add<Viewpoint>();
    v.rank = rank;
    o->Activate(on);
    return v;
}

// A wall filling the plane z = `wallZ`, solid on the side of lower z: a ball travelling
// towards it stops when its surface reaches the plane.
struct WallProbe {
    float wallZ;
    int* calls = nullptr;
    std::optional<float> operator()(const ProbeQuery& q) const {
        if (calls) ++*calls;
        const float clearance = q.origin.z - q.radius - wallZ;  // room before the ball touches
        if (clearance <= 0) return 0.0f;                        // already touching
        if (q.direction.z >= 0) return std::nullopt;            // moving away
        const float travel = clearance / -q.direction.z;
        if (travel >= q.distance) return std::nullopt;
        return travel;
    }
};

}  // namespace engine::camera::test
