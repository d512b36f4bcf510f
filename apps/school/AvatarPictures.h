#pragma once
// The app's avatar icons: five stacked layer images (background, body, face, hair, extra)
// showing the product's own avatar pictures, so a student looks the same in the picker, at
// home and on the leaderboard.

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
    // Makes the built-in pictures resources unless they are already.
    static void RegisterAll();
    // The picture name of a layer (0 background … 4 extra) for a field "1" … "6"; empty for
    // any other value (the layer keeps what it shows).
    static std::string NameFor(int layer, std::string_view field);
    // The five fields of an avatar code as numbers 1..6, 0 for a field that chooses nothing;
    // none at all when the code has fewer than five fields.
    static std::optional<std::array<int, 5>> Fields(std::string_view code);
    // The picture, decoded once; null when it is not among the resources.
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
