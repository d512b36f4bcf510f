#pragma once
// Making motions. Every motion made here is playing at once (Hold() stops it) and is
// advanced in the late phase of each frame, from the frame after it was made, on scaled
// game time unless made Unscaled().
//
//   Motions::Animate<float>([&] { return weight; }, [&](float w) { weight = w; }, 1.0f, 1.0f)
//       .Hold();                          // made waiting; Resume() starts it
//   Motions::MoveTo(transform, {0, 1, 0}, 0.5f);
//   Motions::Shake(transform, {.duration = 1, .strength = {0.1f, 0.1f, 0.1f}});

#include <cstddef>
#include <functional>
#include <memory>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/graphics/Color.h"
#include "engine/tween/Motion.h"
#include "engine/tween/MotionChain.h"
#include "engine/tween/ValueMotion.h"

namespace engine::tween {

struct ShakeSettings {
    float duration = 1;
    glm::vec3 strength{1, 1, 1};  // largest offset on each axis
    int vibrato = 10;             // direction changes per second
    float randomness = 90;        // degrees (0..360) a new direction may turn away from the reverse of the last
    bool snapping = false;        // positions are rounded to whole units
    bool fadeOut = true;          // the offsets shrink to nothing towards the end
};

class Motions {
public:
    // A value reached through a getter and a setter. Supported values: float, glm::vec2,
    // glm::vec3, glm::vec4, glm::quat, graphics::Color.
    template <class T>
    static Motion Animate(std::function<T()> get, std::function<void(const T&)> set, T end, float seconds) {
        return Motion(Adopt(Shape(std::make_shared<detail::ValueMotion<T>>(std::move(get), std::move(set), std::move(end)),
                                  seconds)));
    }
    // A field of an object: the motion is bound to the object, so it ends with it.
    template <class T>
    static Motion Animate(Object& owner, T& field, T end, float seconds) {
        T* at = &field;
        Motion m = Animate<T>([at] { return *at; }, [at](const T& v) { *at = v; }, std::move(end), seconds);
        m.BindTo(owner);
        return m;
    }

    static MotionChain Chain() { return MotionChain(); }

    // Shortcuts on a transform, bound to it. Positions, rotations and scales are local, in
    // the parent's space, except MoveTo and TurnTo, which work in world space.
    static Motion MoveTo(Transform& t, const glm::vec3& position, float seconds);
    static Motion MoveLocalTo(Transform& t, const glm::vec3& position, float seconds);
    static Motion ScaleTo(Transform& t, const glm::vec3& scale, float seconds);
    static Motion ScaleXTo(Transform& t, float x, float seconds);
    static Motion TurnTo(Transform& t, const glm::quat& rotation, float seconds);
    static Motion TurnTo(Transform& t, const glm::vec3& eulerDegrees, float seconds);
    // Moves the local position about where it is and brings it back there at the end.
    static Motion Shake(Transform& t, const ShakeSettings& settings);

    // Colour and opacity of anything with color() and SetColor(graphics::Color), bound to it.
    template <class T>
    static Motion TintTo(T& target, const graphics::Color& color, float seconds) {
        T* at = &target;
        Motion m = Animate<graphics::Color>([at] { return at->color(); },
                                            [at](const graphics::Color& c) { at->SetColor(c); }, color, seconds);
        BindIfObject(m, target);
        return m;
    }
    template <class T>
    static Motion FadeTo(T& target, float alpha, float seconds) {
        T* at = &target;
        Motion m = Animate<float>([at] { return at->color().a; },
                                  [at](const float& a) {
                                      graphics::Color c = at->color();
                                      c.a = a;
                                      at->SetColor(c);
                                  },
                                  alpha, seconds);
        BindIfObject(m, target);
        return m;
    }

    // Ends (no callbacks) every running motion bound to the object; returns how many.
    static std::size_t CancelAllOf(const Object& owner);
    // Motions waiting or playing, chains counted once (not their parts).
    static std::size_t RunningCount();
    // Advances every motion by one frame; the frame loop does this in its late phase, so
    // only code that runs motions without the frame loop calls it.
    static void AdvanceAll(float scaledSeconds, float unscaledSeconds);

    // Hands a new motion to the frame loop.
    static std::shared_ptr<detail::MotionCore> Adopt(std::shared_ptr<detail::MotionCore> core);

private:
    static std::shared_ptr<detail::MotionCore> Shape(std::shared_ptr<detail::MotionCore> core, float seconds);
    template <class T>
    static void BindIfObject(Motion& m, T& target) {
        if constexpr (std::is_base_of_v<Object, T>) m.BindTo(target);
    }
};

}  // namespace engine::tween
