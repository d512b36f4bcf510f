/*
 * Sends a networked object as its id and resolves it on arrival; id 0 leaves the reference empty
 * without failing the decoder.
 */
#include "engine/net/Wire.h"

#include "engine/net/Networked.h"

namespace engine::net {

void Put(Encoder& e, const Ref<Networked>& v) { e.Varint(v ? v->NetId() : 0); }

void Take(Decoder& d, Ref<Networked>& v) {
    const uint64_t id = d.Varint();
    if (!d.Ok() || id == 0 || id > 0xffffffffu) {
        if (id > 0xffffffffu) d.Fail();
        v.Reset();
        return;
    }
    v = Ref<Networked>(d.Resolve(static_cast<uint32_t>(id)));
}

}  // namespace engine::net
