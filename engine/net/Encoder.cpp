/*
 * Appends values to one byte vector in the layout Decoder reads back: integers low byte first,
 * composite values field by field in a fixed order.
 */
#include "engine/net/Encoder.h"

#include <bit>
#include <cstring>

#include "engine/net/Quantise.h"

namespace engine::net {

void Encoder::U16(uint16_t v) {
    U8(static_cast<uint8_t>(v));
    U8(static_cast<uint8_t>(v >> 8));
}

void Encoder::U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
}

void Encoder::Varint(uint64_t v) {
    // Seven bits go in each byte, and a set top bit means more follow: 300 is written as ac 02,
    // and 0 still takes one byte.
    while (v >= 0x80) {
        U8(static_cast<uint8_t>(v | 0x80));
        v >>= 7;
    }
    U8(static_cast<uint8_t>(v));
}

void Encoder::I32(int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    // v >> 31 is all ones for a negative, so -2 becomes 0xfffffffc ^ 0xffffffff = 3, and 1 becomes
    // 2.
    Varint((u << 1) ^ static_cast<uint32_t>(v >> 31));
}

void Encoder::F32(float v) { U32(std::bit_cast<uint32_t>(v)); }

void Encoder::Text(std::string_view text) {
    Varint(text.size());
    bytes_.insert(bytes_.end(), text.begin(), text.end());
}

void Encoder::Vec3(const glm::vec3& v) {
    F32(v.x);
    F32(v.y);
    F32(v.z);
}

void Encoder::Quat(const glm::quat& q) {
    F32(q.x);
    F32(q.y);
    F32(q.z);
    F32(q.w);
}

void Encoder::Position(const glm::vec3& v) {
    for (int i = 0; i < 3; ++i) U16(static_cast<uint16_t>(Quantise::PositionAxis(v[i])));
}

void Encoder::Rotation(const glm::quat& q) { U32(Quantise::Rotation(q)); }

}  // namespace engine::net
