#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "engine/graphics/Sprite.h"

// An item a designer puts on a list box before it runs. Starting items go to the picture-icon
// add form at start-up, which adds nothing, so they never become rows of their own.
class StartingListItem {
public:
    std::string Value;
    std::string Text;
    std::string SubText;
    engine::graphics::SpritePtr Icon;
    int32_t Index = -1;

    StartingListItem() = default;
    StartingListItem(std::string value, std::string text, engine::graphics::SpritePtr icon = nullptr,
                     std::string sub = {})
        : Value(std::move(value)), Text(std::move(text)), SubText(std::move(sub)), Icon(std::move(icon)) {}
};
