#pragma once
// The shapes a motion can follow between its start and its end value. Each maps a fraction
// of the duration (0..1) onto a fraction of the way (0 at the start, 1 at the end; Back and
// Elastic overshoot on the way).

#include <cstdint>

namespace engine::tween {

enum class Easing : std::uint8_t {
    Linear,
    QuadIn, QuadOut, QuadBoth,
    CubicIn, CubicOut, CubicBoth,
    QuartIn, QuartOut, QuartBoth,
    SineIn, SineOut, SineBoth,
    ExpoIn, ExpoOut, ExpoBoth,
    CircIn, CircOut, CircBoth,
    BackIn, BackOut, BackBoth,
    ElasticIn, ElasticOut, ElasticBoth,
    BounceIn, BounceOut, BounceBoth,
};

// What a motion follows unless told otherwise: quick at first, gently settling.
inline constexpr Easing kDefaultEasing = Easing::QuadOut;

// The fraction of the way at fraction `t` of the time; t is clamped to 0..1 and the ends
// map exactly onto 0 and 1.
float Ease(Easing easing, float t);

}  // namespace engine::tween
