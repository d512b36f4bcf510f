/*
 * Turns an avatar code into pictures on an icon's five stacked images. SetAvatar splits the code
 * at its commas, has AvatarPictures name and load each layer's picture, and puts it on the image
 * that Icon finds. Loaded pictures are remembered per layer with their names, so an unchanged
 * layer is not loaded again.
 */
#include "world/Avatar.h"

#include <vector>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "world/AvatarPictures.h"

namespace Tovak::Quadrel {

engine::ui::Image* Avatar::Icon(int layer) {
    engine::Ref<engine::ui::Image>* fields[] = {&bg, &body, &face, &hair, &extra};
    engine::Ref<engine::ui::Image>& field = *fields[layer];
    // An image already set wins over the child; a failed search is not remembered, so the next
    // call looks again.
    if (!field) {
        const auto& children = sceneObject().Children();
        if (static_cast<std::size_t>(layer) < children.size() && !children[layer]->IsDestroyed())
            if (auto* image = children[layer]->Find<engine::ui::Image>()) field = image;
    }
    return field.Get();
}

engine::graphics::SpritePtr& Avatar::Cached(int layer) {
    engine::graphics::SpritePtr* sprites[] = {&bg_sprite, &body_sprite, &face_sprite, &hair_sprite, &extra_sprite};
    return *sprites[layer];
}

void Avatar::SetAvatar(const std::string& value) {
    std::vector<std::string> fields;
    std::string::size_type start = 0;
    for (;;) {
        const auto comma = value.find(',', start);
        // After the last comma the length is huge and substr stops at the end, so an empty code
        // gives one empty field.
        fields.push_back(value.substr(start, comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (fields.size() < AvatarPictures::kLayers) return;
    for (int layer = 0; layer < AvatarPictures::kLayers; ++layer) {
        const auto name = AvatarPictures::PictureName(layer, fields[layer]);
        if (!name) continue;
        auto& sprite = Cached(layer);
        if (!sprite || cachedNames_[layer] != *name) {
            // A missing picture (logged) leaves the layer empty rather than showing what it
            // showed for the code before, which was someone else's.
            sprite = AvatarPictures::Load(*name);
            // A failed load keeps no name, and the null sprite makes the next call try again.
            cachedNames_[layer] = sprite ? *name : std::string();
        }
        engine::ui::Image* image = Icon(layer);
        if (!image) {
            engine::Log::Warning(std::string("avatar icon has no image for its ") + AvatarPictures::LayerName(layer) +
                                     " layer",
                                 this);
            continue;
        }
        image->sprite = sprite;
    }
}

}  // namespace Tovak::Quadrel
