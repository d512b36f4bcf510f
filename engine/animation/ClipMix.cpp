/*
 * Turns a parameter point into one mixing weight per entry. The kind and the entries are filled in
 * first, then Prepare sorts a line's entries or works out a plane's table of bands, and Weights
 * reads the result without changing it. After any change to the kind or the entries Prepare must
 * run again, because Weights relies on the sorted order and on the table.
 */
#include "engine/animation/ClipMix.h"

#include <algorithm>
#include <limits>

namespace engine::animation {

void ClipMix::Prepare() {
    if (kind == MixKind::Line)
        std::stable_sort(entries.begin(), entries.end(), [](const MixEntry& a, const MixEntry& b) { return a.at.x < b.at.x; });
    bands_.clear();
    if (kind != MixKind::Plane) return;
    const std::size_t n = entries.size();
    bands_.resize(n * n, glm::vec2(0.0f));
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) {
            const glm::vec2 d = entries[j].at - entries[i].at;
            const float len2 = glm::dot(d, d);
            // Two entries on the same place would divide by zero; they split that place evenly.
            bands_[i * n + j] = (i == j || len2 <= 0) ? glm::vec2(0.0f) : d / len2;
        }
}

void ClipMix::Weights(glm::vec2 p, std::span<float> out) const {
    const std::size_t n = std::min(entries.size(), out.size());
    if (n == 0) return;
    std::fill(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n), 0.0f);
    if (n == 1 || kind == MixKind::Single) {
        out[0] = 1;
        return;
    }
    if (kind == MixKind::Line) {
        // Written as a negation so that a NaN parameter also lands on the first entry.
        if (!(p.x > entries[0].at.x)) {
            out[0] = 1;
            return;
        }
        if (p.x >= entries[n - 1].at.x) {
            out[n - 1] = 1;
            return;
        }
        // With places 0, 0.5 and 1 and p.x at 0.75, i stops at 1, the span is 0.5 and u is 0.5, so
        // the last two entries get half each.
        std::size_t i = 0;
        while (i + 2 < n && p.x >= entries[i + 1].at.x) ++i;
        const float span = entries[i + 1].at.x - entries[i].at.x;
        const float u = span > 0 ? (p.x - entries[i].at.x) / span : 0.0f;
        out[i] = 1 - u;
        out[i + 1] = u;
        return;
    }
    float sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const glm::vec2 d = p - entries[i].at;
        float w = 1;
        for (std::size_t j = 0; j < n && w > 0; ++j) {
            if (j == i) continue;
            // For entries at x 0 and 2 and a point at 0.5, the first gets 1 - 0.5 * 0.5 = 0.75 and
            // the second 1 - (-1.5) * (-0.5) = 0.25.
            w = std::min(w, 1 - glm::dot(d, bands_[i * n + j]));
        }
        w = std::clamp(w, 0.0f, 1.0f);
        out[i] = w;
        sum += w;
    }
    if (sum > 0) {
        for (std::size_t i = 0; i < n; ++i) out[i] /= sum;
        return;
    }
    // Not reachable for distinct places (the nearest entry keeps a band); kept for safety.
    std::size_t best = 0;
    float bestD = std::numeric_limits<float>::max();
    for (std::size_t i = 0; i < n; ++i) {
        const glm::vec2 d = p - entries[i].at;
        if (glm::dot(d, d) < bestD) bestD = glm::dot(d, d), best = i;
    }
    out[best] = 1;
}

}  // namespace engine::animation
