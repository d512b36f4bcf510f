#pragma once
// The pictures of the avatar's five layers (background, body, face, hair, extra), six of
// each, drawn by code at start-up and registered as built-in resources "Avatar/<name>" (PNG),
// and the icon that stacks them for an avatar code.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "engine/graphics/Sprite.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScreenRect.h"

namespace school {

class AvatarPictures {
public:
    static constexpr int kSize = 128;
    // Draws and registers all thirty pictures unless they are registered already.
    static void RegisterAll();
    // The picture names of a layer (0 background … 4 extra) for a field "1" … "6"; empty for
    // any other value (the layer keeps what it shows).
    static std::string_view NameFor(int layer, std::string_view field);
    // The five fields of an avatar code as numbers 1..6, 0 for a field that chooses nothing;
    // none at all when the code has fewer than five fields.
    static std::optional<std::array<int, 5>> Fields(std::string_view code);
    // The registered picture, decoded once; null when it is not among the resources.
    static engine::graphics::SpritePtr Picture(std::string_view name);
};

// Five stacked layer images in a square; SetCode dresses them.
class AvatarIcon {
public:
    static AvatarIcon Make(engine::ui::ScreenRect& rect);
    // Codes with fewer than five fields change nothing; a field outside "1".."6" keeps that
    // layer as it is (new icons start with the first picture of each layer and no extra).
    void SetCode(std::string_view code);
    std::array<engine::ui::Image*, 5> layers{};
};

}  // namespace school
