#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/graphics/Sprite.h"

namespace Tovak::Quadrel {

// The layer pictures of avatar icons: which picture a code's field chooses, the pictures
// built into the program (drawn by tools/avatar-pictures), and loading them by name.
class AvatarPictures {
public:
    // Layers in stacking order, which is also the order of a code's fields.
    static constexpr int kLayers = 5;
    static const char* LayerName(int layer);  // "background", "body", ...

    // The picture a code's field chooses for a layer: the field, white space trimmed, is a
    // digit from 1 to 6. Anything else chooses nothing (the layer stays as it is).
    static std::optional<std::string> PictureName(int layer, std::string_view field);

    // Whether an icon shown this code changes any layer: at least five fields (later ones are
    // ignored, so a trailing comma is fine), one of the first five choosing a picture.
    static bool ChoosesAPicture(std::string_view code);

    // Why a text is not a well-formed avatar code (five fields, each a digit from 0 to 6,
    // 0 keeping the layer as it is); empty when it is one.
    static std::string Problem(std::string_view code);

    // Makes the built-in pictures resources under "Avatar/" (once per process).
    static void RegisterBuiltIn();
    // "Avatar/" + name among the resources, decoded once and shared; null, with the reason
    // logged, when it is missing or not a picture.
    static engine::graphics::SpritePtr Load(std::string_view name);
};

}  // namespace Tovak::Quadrel
