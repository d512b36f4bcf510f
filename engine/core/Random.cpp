/*
 * Supplies random integers, floats and points from one replaceable source. Range and Value draw
 * through Source(), which makes a system-seeded generator when none is set, and InsideUnitCircle
 * builds on Range. Seed and SetSource replace the source for every later draw.
 */
#include "engine/core/Random.h"

#include <cmath>
#include <random>

namespace engine {

struct SeededRandomSource::State {
    std::mt19937 engine;
};

SeededRandomSource::SeededRandomSource(uint32_t seed) : state_(std::make_shared<State>()) { state_->engine.seed(seed); }

int SeededRandomSource::Int(int min, int maxExclusive) {
    // Rejection keeps every value equally likely (no modulo bias).
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - min);
    // The largest multiple of span within 2^32. For span 10 it is 4294967290, so the six highest
    // draws are rejected. A span of zero would divide by zero, hence min < maxExclusive.
    const uint64_t limit = (uint64_t{1} << 32) - ((uint64_t{1} << 32) % span);
    uint64_t r;
    do r = state_->engine();
    while (r >= limit);
    return static_cast<int>(static_cast<int64_t>(min) + static_cast<int64_t>(r % span));
}

float SeededRandomSource::Float(float min, float max) { return FloatFromBits(state_->engine(), min, max); }

float SeededRandomSource::FloatFromBits(uint32_t bits, float min, float max) {
    // Dividing by 2^32 - 1 makes both ends reachable.
    const double u = static_cast<double>(bits) / 4294967295.0;
    const float v = static_cast<float>(min + (static_cast<double>(max) - min) * u);
    // Rounding to float can land just past an end, so the result is clamped.
    return std::fmin(std::fmax(v, min), max);
}

namespace {
std::shared_ptr<RandomSource>& Current() {
    // Never deleted, so it still works while other statics are being destroyed.
    static std::shared_ptr<RandomSource>* current = new std::shared_ptr<RandomSource>();
    return *current;
}
}  // namespace

RandomSource& Random::Source() {
    auto& c = Current();
    if (!c) c = std::make_shared<SeededRandomSource>(std::random_device{}());
    return *c;
}

void Random::SetSource(std::shared_ptr<RandomSource> source) { Current() = std::move(source); }

void Random::Seed(uint32_t seed) { Current() = std::make_shared<SeededRandomSource>(seed); }

int Random::Range(int min, int maxExclusive) {
    if (min == maxExclusive) return min;
    // Range(5, 2) draws 2 to 4 and adds 1, giving 3 to 5: the end given first stays included.
    if (maxExclusive < min) return Source().Int(maxExclusive, min) + 1;
    return Source().Int(min, maxExclusive);
}

float Random::Range(float min, float max) {
    if (min > max) std::swap(min, max);
    // Equal ends return without a draw, so the source's sequence does not advance.
    if (min == max) return min;
    return Source().Float(min, max);
}

float Random::Value() { return Source().Float(0.0f, 1.0f); }

glm::vec2 Random::InsideUnitCircle() {
    // Rejection from the square keeps the points uniform over the disc.
    for (int i = 0; i < 64; ++i) {
        // x is drawn first: inside one constructor call the order would be the compiler's.
        const float x = Range(-1.0f, 1.0f);
        const float y = Range(-1.0f, 1.0f);
        const glm::vec2 p(x, y);
        if (p.x * p.x + p.y * p.y <= 1.0f) return p;
    }
    // Reached only after 64 misses, as with a scripted source that keeps returning 1; the bound
    // stops such a source from hanging the loop.
    return {0.0f, 0.0f};
}

}  // namespace engine
