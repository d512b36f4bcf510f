/*
 * Puts keys in ascending order on construction, which lets a lookup take the first key at or above
 * the asked fraction and mix it with the one before. A ramp without keys answers white.
 */
#pragma once
// Colours along a length: keys at fractions 0..1, mixed straight between neighbours and held
// beyond the first and the last.

#include <algorithm>
#include <vector>

#include "engine/graphics/Color.h"

namespace engine::camera {

struct ColorKey {
    float at = 0;
    graphics::Color color;
};

class ColorRamp {
public:
    ColorRamp() = default;
    ColorRamp(graphics::Color from, graphics::Color to) : keys_{{0, from}, {1, to}} {}
    explicit ColorRamp(std::vector<ColorKey> keys) : keys_(std::move(keys)) {
        // Stable, so two keys at one fraction keep their given order and make a hard step: the
        // earlier colour at exactly that fraction, the later one just above it.
        std::stable_sort(keys_.begin(), keys_.end(), [](const ColorKey& a, const ColorKey& b) { return a.at < b.at; });
    }

    const std::vector<ColorKey>& keys() const { return keys_; }

    graphics::Color ColorAt(float t) const {
        if (keys_.empty()) return graphics::Color::White();
        if (t <= keys_.front().at) return keys_.front().color;
        for (std::size_t i = 1; i < keys_.size(); ++i) {
            if (t <= keys_[i].at) {
                // With keys at 0.2 and 0.6, t = 0.3 gives a span of 0.4 and a mix of 0.25.
                const float span = keys_[i].at - keys_[i - 1].at;
                return graphics::Color::Lerp(keys_[i - 1].color, keys_[i].color, span > 0 ? (t - keys_[i - 1].at) / span : 1);
            }
        }
        return keys_.back().color;
    }

private:
    std::vector<ColorKey> keys_;
};

}  // namespace engine::camera
