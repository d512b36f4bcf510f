#pragma once
// A sprite held where state machines keep shared data (object variables).

#include "engine/core/DataObject.h"
#include "engine/graphics/Sprite.h"

class SpriteObject : public engine::DataObject {
public:
    explicit SpriteObject(engine::graphics::SpritePtr sprite) : sprite(std::move(sprite)) {}
    engine::graphics::SpritePtr sprite;
};
