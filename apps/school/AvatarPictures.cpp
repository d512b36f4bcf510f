/*
 * Dresses an icon of five stacked images from a comma-separated avatar code. SetCode has Fields
 * split the code into five numbers, then for each layer NameFor finds the picture name and Picture
 * loads it. RegisterAll has to run before the built-in pictures can be found, and a layer whose
 * field chooses nothing is left alone.
 */
#include "apps/school/AvatarPictures.h"

#include <cctype>
#include <vector>

#include "engine/core/SceneObject.h"
#include "world/AvatarPictures.h"

namespace school {

using Pictures = Tovak::Quadrel::AvatarPictures;

void AvatarPictures::RegisterAll() { Pictures::RegisterBuiltIn(); }

std::string AvatarPictures::NameFor(int layer, std::string_view field) {
    return Pictures::PictureName(layer, field).value_or(std::string());
}

engine::graphics::SpritePtr AvatarPictures::Picture(std::string_view name) {
    return name.empty() ? nullptr : Pictures::Load(name);
}

// The icon holds plain pointers to images that live on the children created here under rect, so it
// must not be used once those objects are gone.
AvatarIcon AvatarIcon::Make(engine::ui::ScreenRect& rect) {
    AvatarIcon icon;
    for (int layer = 0; layer < Pictures::kLayers; ++layer) {
        auto& r = engine::ui::ScreenRect::Create(std::string("layer ") + std::to_string(layer), &rect);
        r.Fill();
        auto& im = r.sceneObject().Add<engine::ui::Image>();
        im.SetHitTarget(false);
        im.sprite = AvatarPictures::Picture(AvatarPictures::NameFor(layer, "1"));
        icon.layers[static_cast<std::size_t>(layer)] = &im;
    }
    return icon;
}

std::optional<std::array<int, 5>> AvatarPictures::Fields(std::string_view code) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = code.find(',', start);
        parts.push_back(code.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    // Fields beyond the fifth are ignored; an empty code gives one empty part and so no result.
    if (parts.size() < 5) return std::nullopt;
    std::array<int, 5> out{};
    for (std::size_t i = 0; i < 5; ++i) {
        std::string_view f = parts[i];
        while (!f.empty() && std::isspace(static_cast<unsigned char>(f.front()))) f.remove_prefix(1);
        while (!f.empty() && std::isspace(static_cast<unsigned char>(f.back()))) f.remove_suffix(1);
        // " 3 " gives 3, while "7", "12" and an empty field give 0.
        out[i] = f.size() == 1 && f[0] >= '1' && f[0] <= '6' ? f[0] - '0' : 0;
    }
    return out;
}

void AvatarIcon::SetCode(std::string_view code) {
    const auto fields = AvatarPictures::Fields(code);
    if (!fields) return;
    for (int layer = 0; layer < Pictures::kLayers; ++layer) {
        const int v = (*fields)[static_cast<std::size_t>(layer)];
        if (v == 0 || !layers[static_cast<std::size_t>(layer)]) continue;
        layers[static_cast<std::size_t>(layer)]->sprite =
            AvatarPictures::Picture(AvatarPictures::NameFor(layer, std::to_string(v)));
    }
}

}  // namespace school
