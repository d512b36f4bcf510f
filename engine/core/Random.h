#pragma once

#include <cstdint>
#include <memory>

#include <glm/glm.hpp>

namespace engine {

// Where random values come from. Replace it (Random::SetSource) to script values in tests.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    // An integer in [min, maxExclusive); called only with min < maxExclusive.
    virtual int Int(int min, int maxExclusive) = 0;
    // A float in [min, max], both ends included; called only with min <= max.
    virtual float Float(float min, float max) = 0;
};

// The default source: a Mersenne twister, seeded from the system at start, or by Seed.
class SeededRandomSource : public RandomSource {
public:
    explicit SeededRandomSource(uint32_t seed);
    int Int(int min, int maxExclusive) override;
    float Float(float min, float max) override;
    // Maps a raw 32-bit draw onto [min, max]: 0 gives min, 0xFFFFFFFF gives max.
    static float FloatFromBits(uint32_t bits, float min, float max);

private:
    struct State;
    std::shared_ptr<State> state_;
};

class Random {
public:
    // [min, maxExclusive); returns min when both are equal. With maxExclusive < min the
    // result lies in (maxExclusive, min].
    static int Range(int min, int maxExclusive);
    // [min, max] with both ends included, in either order.
    static float Range(float min, float max);
    static float Value();  // [0, 1], both ends included
    static glm::vec2 InsideUnitCircle();  // length <= 1

    static void SetSource(std::shared_ptr<RandomSource> source);  // null restores a seeded default
    static RandomSource& Source();
    static void Seed(uint32_t seed);  // a fresh seeded default source
};

}  // namespace engine
