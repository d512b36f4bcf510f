#pragma once

#include <cstdint>
#include <span>
#include <string>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine::net {

class Networked;

// Where positions can be: a box around the world. A position read from the wire outside it
// is refused as a NaN is (the decoder fails), so no peer can put an object where physics
// and distances stop making sense. The default is generous; a server and its clients may
// set the world's own.
struct WorldBounds {
    static constexpr float kGenerous = 100000.0f;
    glm::vec3 lowest = glm::vec3(-kGenerous);
    glm::vec3 highest = glm::vec3(kGenerous);
    bool Contains(const glm::vec3& p) const {
        return p.x >= lowest.x && p.y >= lowest.y && p.z >= lowest.z && p.x <= highest.x && p.y <= highest.y &&
               p.z <= highest.z;
    }
};

// Reads what Encoder wrote. A read past the end, an overlong count or text fails the whole
// decoder: every later read yields zero values and Ok() stays false,
// so a handler checks once at the end instead of after every field.
class Decoder {
public:
    static constexpr std::size_t kMaxText = 4096;

    Decoder() = default;
    explicit Decoder(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    Decoder(std::span<const uint8_t> bytes, const WorldBounds& bounds) : bytes_(bytes), bounds_(bounds) {}

    uint8_t U8();
    uint16_t U16();
    uint32_t U32();
    uint64_t Varint();
    int32_t I32();
    float F32();  // a NaN or infinity fails the decoder: no peer has a reason to send one
    bool Bool();
    std::string Text();
    glm::vec3 Vec3();  // outside the bounds fails the decoder
    glm::quat Quat();
    glm::vec3 Position();  // quantised; outside the bounds fails the decoder
    glm::quat Rotation();
    std::span<const uint8_t> Rest();
    // The next n bytes as a decoder of their own (same bounds, no resolver), skipped here.
    Decoder Part(std::size_t n);

    void SetBounds(const WorldBounds& bounds) { bounds_ = bounds; }
    const WorldBounds& Bounds() const { return bounds_; }

    bool Ok() const { return ok_; }
    void Fail() { ok_ = false; }
    bool AtEnd() const { return pos_ >= bytes_.size(); }
    std::size_t Remaining() const { return ok_ ? bytes_.size() - pos_ : 0; }

    // Turns a network id read from the wire into an object this side may refer to; null
    // (and the decoder failed) when there is none. Set by whoever dispatches the bytes.
    using Resolver = Networked* (*)(void* context, uint32_t netId);
    void SetResolver(Resolver resolver, void* context) {
        resolver_ = resolver;
        resolverContext_ = context;
    }
    Networked* Resolve(uint32_t netId);
    // A network id failed to resolve (as opposed to bytes that did not parse).
    bool Unresolved() const { return unresolved_; }

private:
    bool Need(std::size_t n);
    std::span<const uint8_t> bytes_;
    std::size_t pos_ = 0;
    bool ok_ = true;
    bool unresolved_ = false;
    WorldBounds bounds_;
    Resolver resolver_ = nullptr;
    void* resolverContext_ = nullptr;
};

}  // namespace engine::net
