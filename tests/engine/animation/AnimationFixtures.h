#pragma once
// Skeletons and clips built in code, small enough to work out their poses by hand.

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/animation/ClipData.h"

namespace engine::animation::test {

inline Curve PositionCurve(int joint, std::vector<float> times, std::vector<glm::vec3> values,
                           Interpolation interpolation = Interpolation::Linear) {
    Curve c;
    c.joint = joint;
    c.channel = Channel::Position;
    c.interpolation = interpolation;
    c.times = std::move(times);
    for (const glm::vec3& v : values) c.values.emplace_back(v, 0.0f);
    return c;
}

inline Curve ScaleCurve(int joint, std::vector<float> times, std::vector<glm::vec3> values,
                        Interpolation interpolation = Interpolation::Linear) {
    Curve c = PositionCurve(joint, std::move(times), std::move(values), interpolation);
    c.channel = Channel::Scale;
    return c;
}

inline Curve RotationCurve(int joint, std::vector<float> times, std::vector<glm::quat> values,
                           Interpolation interpolation = Interpolation::Linear) {
    Curve c;
    c.joint = joint;
    c.channel = Channel::Rotation;
    c.interpolation = interpolation;
    c.times = std::move(times);
    for (const glm::quat& q : values) c.values.emplace_back(q.x, q.y, q.z, q.w);
    return c;
}

inline glm::quat TurnY(float degrees) { return glm::angleAxis(glm::radians(degrees), glm::vec3(0, 1, 0)); }

inline ClipPtr MakeClip(std::string name, float duration, std::vector<Curve> curves, std::vector<ClipEvent> events = {}) {
    auto c = std::make_shared<Clip>();
    c->name = std::move(name);
    c->duration = duration;
    c->curves = std::move(curves);
    c->events = std::move(events);
    return c;
}

// joints: (name, parent, rest position); rotations and scales at rest are identity, inverse
// bind matrices identity, so a palette entry is the joint's pose in the skeleton's space.
inline SkeletonPtr MakeSkeleton(std::initializer_list<std::tuple<const char*, int, glm::vec3>> joints, int root = 0) {
    auto s = std::make_shared<Skeleton>();
    for (const auto& [name, parent, position] : joints) {
        Joint j;
        j.name = name;
        j.parent = parent;
        j.position = position;
        s->joints.push_back(j);
    }
    s->root = root;
    return s;
}

// A clip that holds the joint at one place (a pose), for mixing tests.
inline ClipPtr HoldClip(std::string name, int joint, glm::vec3 at, float duration = 1) {
    return MakeClip(std::move(name), duration, {PositionCurve(joint, {0, duration}, {at, at})});
}

}  // namespace engine::animation::test
