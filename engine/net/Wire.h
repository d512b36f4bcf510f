#pragma once
// The wire form of the argument types that commands and calls may take. A new argument type
// adds a Put and a Take beside these.

#include <cstdint>
#include <string>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Ref.h"
#include "engine/net/Decoder.h"
#include "engine/net/Encoder.h"

namespace engine::net {

class Networked;

inline void Put(Encoder& e, bool v) { e.Bool(v); }
inline void Put(Encoder& e, int32_t v) { e.I32(v); }
inline void Put(Encoder& e, uint32_t v) { e.Varint(v); }
inline void Put(Encoder& e, float v) { e.F32(v); }
inline void Put(Encoder& e, const std::string& v) { e.Text(v); }
inline void Put(Encoder& e, const glm::vec3& v) { e.Vec3(v); }
inline void Put(Encoder& e, const glm::quat& v) { e.Quat(v); }
// A reference to a networked object travels as its network id (0 for none).
void Put(Encoder& e, const Ref<Networked>& v);

inline void Take(Decoder& d, bool& v) { v = d.Bool(); }
inline void Take(Decoder& d, int32_t& v) { v = d.I32(); }
inline void Take(Decoder& d, uint32_t& v) {
    const uint64_t u = d.Varint();
    if (u > 0xffffffffu) d.Fail();
    v = static_cast<uint32_t>(u);
}
inline void Take(Decoder& d, float& v) { v = d.F32(); }
inline void Take(Decoder& d, std::string& v) { v = d.Text(); }
inline void Take(Decoder& d, glm::vec3& v) { v = d.Vec3(); }
inline void Take(Decoder& d, glm::quat& v) { v = d.Quat(); }
// Fails the decoder when the id names no object that the receiving side may refer to.
void Take(Decoder& d, Ref<Networked>& v);

}  // namespace engine::net
