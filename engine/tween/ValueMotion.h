#pragma once
// A value moving from where it is when the motion starts to an end value, written through a
// setter each frame. The start is read through the getter the first time the motion is shown,
// so a motion placed late in a chain starts from what the earlier ones left.

#include <functional>
#include <utility>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/graphics/Color.h"
#include "engine/tween/MotionCore.h"

namespace engine::tween {

namespace detail {
// Straight mixing, allowed past both ends so that overshooting curves overshoot.
template <class T>
T Mix(const T& a, const T& b, float f) {
    return a + (b - a) * f;
}
inline graphics::Color Mix(const graphics::Color& a, const graphics::Color& b, float f) {
    return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f, a.a + (b.a - a.a) * f};
}
inline glm::quat Mix(const glm::quat& a, const glm::quat& b, float f) { return glm::normalize(glm::slerp(a, b, f)); }

template <class T>
T Offset(const T& from, const T& by) {
    return from + by;
}
inline graphics::Color Offset(const graphics::Color& from, const graphics::Color& by) { return from + by; }
inline glm::quat Offset(const glm::quat& from, const glm::quat& by) { return from * by; }

template <class T>
class ValueMotion final : public MotionCore {
public:
    ValueMotion(std::function<T()> get, std::function<void(const T&)> set, T end)
        : get_(std::move(get)), set_(std::move(set)), target_(std::move(end)) {}

    bool SetRelative(bool relative) override {
        relative_ = relative;
        return true;
    }

    void Render(double /*from*/, double to, bool /*ahead*/, bool /*silent*/) override {
        if (!captured_) {
            start_ = get_ ? get_() : T{};
            end_ = relative_ ? Offset(start_, target_) : target_;
            captured_ = true;
        }
        if (set_) set_(Mix(start_, end_, Ease(easing, static_cast<float>(to / duration))));
    }

private:
    std::function<T()> get_;
    std::function<void(const T&)> set_;
    T target_{};
    T start_{};
    T end_{};
    bool relative_ = false;
    bool captured_ = false;
};
}  // namespace detail

}  // namespace engine::tween
