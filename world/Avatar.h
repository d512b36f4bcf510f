#pragma once

#include <array>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/graphics/Sprite.h"
#include "engine/ui/Image.h"

namespace Tovak::Quadrel {

// A flat avatar icon: five stacked picture layers (background, body, face, hair, extra)
// chosen by an avatar code. The layers are images set in the scene, or else the images of
// the icon object's first five children.
class Avatar : public engine::Component {
public:
    engine::Ref<engine::ui::Image> bg, body, face, hair, extra;
    // The picture each layer shows since a code chose it.
    engine::graphics::SpritePtr bg_sprite, body_sprite, face_sprite, hair_sprite, extra_sprite;

    engine::ui::Image* BGIcon() { return Icon(0); }
    engine::ui::Image* BodyIcon() { return Icon(1); }
    engine::ui::Image* FaceIcon() { return Icon(2); }
    engine::ui::Image* HairIcon() { return Icon(3); }
    engine::ui::Image* ExtraIcon() { return Icon(4); }

    // Draws the icon for a code: each of its first five fields that is a digit from 1 to 6
    // sets its layer's picture; any other field, or a code of fewer than five fields, leaves
    // the layers as they are.
    void SetAvatar(const std::string& value);

private:
    engine::ui::Image* Icon(int layer);
    engine::graphics::SpritePtr& Cached(int layer);

    // The picture name each cached sprite was loaded for: a row shown again for another
    // student must show that student's pictures, not keep the first ones it had.
    std::array<std::string, 5> cachedNames_;
};

}  // namespace Tovak::Quadrel
