/*
 * Computes eased progress from a fraction of time. Ease settles the ends and the linear case, then
 * splits the enum value into a curve family and an In, Out or Both variant. Each family supplies
 * just its "in" curve, and Variant derives the other two from it.
 */
#include "engine/tween/Easing.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine::tween {

namespace {
constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kBack = 1.70158f;
constexpr float kBackBoth = kBack * 1.525f;

// Four parabolas of equal steepness, each shifted to its own centre and lifted so that neighbours
// meet at 1. For t = 0.5 the second applies: t becomes about -0.045, giving 0.0156 + 0.75 =
// 0.7656.
float BounceOutCurve(float t) {
    constexpr float n = 7.5625f, d = 2.75f;
    if (t < 1 / d) return n * t * t;
    if (t < 2 / d) { t -= 1.5f / d; return n * t * t + 0.75f; }
    if (t < 2.5f / d) { t -= 2.25f / d; return n * t * t + 0.9375f; }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

// In, Out and Both variants share one "in" curve: out is its mirror, both is the two halves.
template <class In>
float Variant(int which, float t, In in) {
    switch (which) {
    case 0: return in(t);
    // With the square curve, Out at 0.25 is 1 - 0.75 * 0.75 = 0.4375, and Both at 0.75 is 1 - 0.25
    // / 2 = 0.875.
    case 1: return 1 - in(1 - t);
    default: return t < 0.5f ? in(2 * t) / 2 : 1 - in(2 - 2 * t) / 2;
    }
}
}  // namespace

float Ease(Easing easing, float t) {
    if (!(t > 0)) return 0;  // also NaN
    if (t >= 1) return 1;
    const int index = static_cast<int>(easing);
    // Must return before the split below, where index 0 would come out as family 0 with variant -1
    // and be drawn as QuadBoth.
    if (easing == Easing::Linear) return t;
    // Relies on the enum's order: Linear first, then threes of In, Out, Both. CubicOut is 5, so
    // family 1 and variant 1. A new family has to keep this pattern and get its own case.
    const int family = (index - 1) / 3;
    const int which = (index - 1) % 3;
    switch (family) {
    case 0: return Variant(which, t, [](float x) { return x * x; });
    case 1: return Variant(which, t, [](float x) { return x * x * x; });
    case 2: return Variant(which, t, [](float x) { return x * x * x * x; });
    case 3: return Variant(which, t, [](float x) { return 1 - std::cos(x * kPi / 2); });
    // The power is still 2^-10 at x = 0, so zero is returned outright.
    case 4: return Variant(which, t, [](float x) { return x <= 0 ? 0.0f : std::pow(2.0f, 10 * x - 10); });
    case 5: return Variant(which, t, [](float x) { return 1 - std::sqrt(std::max(0.0f, 1 - x * x)); });
    case 6:
        if (which == 2)  // the two halves overshoot by a larger amount, as one long swing
            return Variant(which, t, [](float x) { return x * x * ((kBackBoth + 1) * x - kBackBoth); });
        // Negative early on, which is the pull back: x = 0.5 gives about -0.088. At x = 1 the
        // terms leave exactly the full way.
        return Variant(which, t, [](float x) { return x * x * ((kBack + 1) * x - kBack); });
    case 7:
        return Variant(which, t, [](float x) {
            if (x <= 0) return 0.0f;
            if (x >= 1) return 1.0f;
            return -std::pow(2.0f, 10 * x - 10) * std::sin((x * 10 - 10.75f) * (2 * kPi / 3));
        });
    // Bounce is defined by its "out" curve, so it is mirrored here to serve as the "in" curve;
    // Variant's Out mirrors it back.
    default: return Variant(which, t, [](float x) { return 1 - BounceOutCurve(1 - x); });
    }
}

}  // namespace engine::tween
