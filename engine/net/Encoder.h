#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine::net {

// Writes the wire form of values: little-endian integers, variable-length counts, IEEE floats,
// length-prefixed UTF-8 texts, and quantised poses (see Quantise.h for their precision).
class Encoder {
public:
    void U8(uint8_t v) { bytes_.push_back(v); }
    void U16(uint16_t v);
    void U32(uint32_t v);
    void Varint(uint64_t v);
    void I32(int32_t v);  // zig-zag varint, so small negatives stay short
    void F32(float v);
    void Bool(bool v) { U8(v ? 1 : 0); }
    void Text(std::string_view text);
    void Vec3(const glm::vec3& v);
    void Quat(const glm::quat& q);
    void Position(const glm::vec3& v);  // quantised
    void Rotation(const glm::quat& q);  // quantised
    void Raw(std::span<const uint8_t> bytes) { bytes_.insert(bytes_.end(), bytes.begin(), bytes.end()); }

    const std::vector<uint8_t>& bytes() const { return bytes_; }
    std::vector<uint8_t>& bytes() { return bytes_; }
    std::size_t size() const { return bytes_.size(); }
    void Clear() { bytes_.clear(); }

private:
    std::vector<uint8_t> bytes_;
};

}  // namespace engine::net
