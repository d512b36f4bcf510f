#pragma once
// What a state plays: one clip, or several mixed by one or two parameters.

#include <cstdint>
#include <span>
#include <vector>

#include <glm/glm.hpp>

namespace engine::animation {

enum class MixKind : uint8_t {
    Single,  // one clip
    Line,    // clips placed along one parameter; the two around its value share the weight
    Plane,   // clips placed on a plane of two parameters, freeform (gradient bands)
};

struct MixEntry {
    int clip = 0;           // index into Choreography::clips
    glm::vec2 at{0.0f};     // place on the line (x) or the plane
};

class ClipMix {
public:
    MixKind kind = MixKind::Single;
    int x = -1;             // parameter indices (Line: x; Plane: x and y)
    int y = -1;
    std::vector<MixEntry> entries;  // Line: ascending by at.x

    // Precomputes what Weights needs; Choreography building calls it.
    void Prepare();

    // One weight per entry for the parameter point; they sum to 1.
    //  Line: the two entries around p.x share by distance; outside the ends the end holds.
    //  Plane: each entry's weight is the smallest of its bands towards every other entry,
    //  1 - (p - a_i)·(a_j - a_i) / |a_j - a_i|², clamped to [0, 1], then all are normalised.
    //  At an entry's own place it alone counts; between entries weights fall off linearly.
    void Weights(glm::vec2 p, std::span<float> out) const;

private:
    // Plane: (a_j - a_i) / |a_j - a_i|² for every pair, row i.
    std::vector<glm::vec2> bands_;
};

}  // namespace engine::animation
