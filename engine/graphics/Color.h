#pragma once
// Colours: Color holds linear float channels 0..1, Color32 one byte per channel.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/Fields.h"

namespace engine::graphics {

struct Color32 {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;

    friend bool operator==(const Color32&, const Color32&) = default;
};

struct Color {
    float r = 0, g = 0, b = 0, a = 1;

    constexpr Color() = default;
    constexpr Color(float red, float green, float blue, float alpha = 1.0f) : r(red), g(green), b(blue), a(alpha) {}
    constexpr Color(Color32 c)
        : r(c.r / 255.0f), g(c.g / 255.0f), b(c.b / 255.0f), a(c.a / 255.0f) {}

    // Channels clamped to 0..1 and rounded to the nearest byte.
    Color32 ToColor32() const {
        // Scaling 0.5 gives 127.5, which lround takes away from zero to 128; infinity is cut to 1
        // first and ends as 255.
        auto byte = [](float v) {
            if (!(v > 0.0f)) return std::uint8_t{0};  // also NaN
            return static_cast<std::uint8_t>(std::lround(std::min(v, 1.0f) * 255.0f));
        };
        return {byte(r), byte(g), byte(b), byte(a)};
    }

    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
    static constexpr Color Red() { return {1, 0, 0, 1}; }
    static constexpr Color Green() { return {0, 1, 0, 1}; }
    static constexpr Color Blue() { return {0, 0, 1, 1}; }
    static constexpr Color Yellow() { return {1, 0.92156863f, 0.015686275f, 1}; }
    static constexpr Color Gray() { return {0.5f, 0.5f, 0.5f, 1}; }

    // Straight interpolation, t clamped to 0..1.
    static constexpr Color Lerp(const Color& from, const Color& to, float t) {
        // With t limited to 0..1 the result stays between the two colours: from 0.2 to 0.6 at t =
        // 0.25 gives 0.3.
        t = t < 0 ? 0 : (t > 1 ? 1 : t);
        return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
                from.a + (to.a - from.a) * t};
    }

    friend constexpr Color operator*(const Color& c, float k) { return {c.r * k, c.g * k, c.b * k, c.a * k}; }
    friend constexpr Color operator*(const Color& x, const Color& y) { return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a}; }
    friend constexpr Color operator+(const Color& x, const Color& y) { return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a}; }
    friend bool operator==(const Color&, const Color&) = default;
};
// Scene files and records write a colour as {"r": 1, "g": 0.8, "b": 0.4, "a": 1} (a left out: 1).
ENGINE_FIELDS(Color, r, g, b, a);


}  // namespace engine::graphics
