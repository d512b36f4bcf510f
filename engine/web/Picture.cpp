#include "engine/graphics/Texture.h"
#include "engine/web/RequestState.h"

namespace engine::web {

bool DecodePicture(RequestState& state) {
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(state.body.data()),
                                              state.body.size());
    auto texture = graphics::Texture::FromImage(bytes);
    if (!texture) {
        state.phase = RequestPhase::Failed;
        state.error = "Could not read the picture: " + texture.error();
        return false;
    }
    state.texture = std::move(*texture);
    return true;
}

}  // namespace engine::web
