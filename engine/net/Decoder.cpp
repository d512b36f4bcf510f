/*
 * Moves one cursor forward over bytes the decoder borrows, so the buffer must outlive it and every
 * Part cut from it. The multi-byte and composite reads come down to Need, which checks the length
 * before anything is touched. Failure is one flag that nothing here clears.
 */
#include "engine/net/Decoder.h"

#include <bit>
#include <cmath>

#include "engine/net/Quantise.h"

namespace engine::net {

// pos_ never passes the end, so the subtraction cannot wrap, whereas pos_ + n could with a huge n.
// With 3 bytes left, Need(4) fails and the cursor stays put.
bool Decoder::Need(std::size_t n) {
    if (!ok_ || bytes_.size() - pos_ < n) {
        ok_ = false;
        return false;
    }
    return true;
}

uint8_t Decoder::U8() { return Need(1) ? bytes_[pos_++] : 0; }

uint16_t Decoder::U16() {
    if (!Need(2)) return 0;
    const uint16_t v = static_cast<uint16_t>(bytes_[pos_] | (bytes_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
}

uint32_t Decoder::U32() {
    if (!Need(4)) return 0;
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(bytes_[pos_ + i]) << (8 * i);
    pos_ += 4;
    return v;
}

// Seven bits a byte, lowest group first, top bit set while more follow: AC 02 reads as 44 + (2 <<
// 7) = 300.
uint64_t Decoder::Varint() {
    uint64_t v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        const uint8_t b = U8();
        if (!ok_) return 0;
        v |= static_cast<uint64_t>(b & 0x7f) << shift;
        if (!(b & 0x80)) return v;
    }
    ok_ = false;  // more than ten bytes: nothing we write
    return 0;
}

int32_t Decoder::I32() {
    const uint64_t u = Varint();
    if (u > 0xffffffffu) {
        ok_ = false;
        return 0;
    }
    const uint32_t z = static_cast<uint32_t>(u);
    // Undoes the zig-zag: the right side is all ones for odd z and zero for even, so 3 gives -2
    // and 4 gives 2.
    return static_cast<int32_t>((z >> 1) ^ (~(z & 1) + 1));
}

float Decoder::F32() {
    const float v = std::bit_cast<float>(U32());
    if (!std::isfinite(v)) {
        ok_ = false;
        return 0.0f;
    }
    return v;
}

bool Decoder::Bool() {
    const uint8_t b = U8();
    if (b > 1) ok_ = false;
    return b == 1;
}

std::string Decoder::Text() {
    const uint64_t n = Varint();
    // The limit is tested on the 64-bit value, before the cast could narrow it.
    if (n > kMaxText || !Need(static_cast<std::size_t>(n))) {
        ok_ = false;
        return {};
    }
    std::string s(reinterpret_cast<const char*>(bytes_.data() + pos_), static_cast<std::size_t>(n));
    pos_ += static_cast<std::size_t>(n);
    return s;
}

glm::vec3 Decoder::Vec3() {
    glm::vec3 v;
    v.x = F32();
    v.y = F32();
    v.z = F32();
    if (ok_ && !bounds_.Contains(v)) ok_ = false;
    return ok_ ? v : glm::vec3(0.0f);
}

glm::quat Decoder::Quat() {
    glm::quat q;
    q.x = F32();
    q.y = F32();
    q.z = F32();
    q.w = F32();
    return ok_ ? q : glm::quat(1, 0, 0, 0);
}

glm::vec3 Decoder::Position() {
    glm::vec3 v;
    // The cast restores the sign: 0xffff is -1 before scaling.
    for (int i = 0; i < 3; ++i) v[i] = Quantise::PositionAxis(static_cast<int16_t>(U16()));
    if (ok_ && !bounds_.Contains(v)) ok_ = false;
    return ok_ ? v : glm::vec3(0.0f);
}

glm::quat Decoder::Rotation() {
    const uint32_t packed = U32();
    return ok_ ? Quantise::Rotation(packed) : glm::quat(1, 0, 0, 0);
}

std::span<const uint8_t> Decoder::Rest() {
    if (!ok_) return {};
    auto rest = bytes_.subspan(pos_);
    pos_ = bytes_.size();
    return rest;
}

Decoder Decoder::Part(std::size_t n) {
    if (!Need(n)) {
        Decoder none({}, bounds_);
        none.Fail();
        return none;
    }
    Decoder part(bytes_.subspan(pos_, n), bounds_);
    // The cursor passes the whole part at once, so a part that later fails to parse leaves this
    // decoder usable.
    pos_ += n;
    return part;
}

Networked* Decoder::Resolve(uint32_t netId) {
    Networked* n = resolver_ ? resolver_(resolverContext_, netId) : nullptr;
    if (!n) {
        ok_ = false;
        unresolved_ = true;
    }
    return n;
}

}  // namespace engine::net
