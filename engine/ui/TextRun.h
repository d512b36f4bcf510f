#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/graphics/Color.h"

namespace engine::ui {

enum class TextAlign { Left, Centre, Right };

// A stretch of label text with one style, as the rich-text markup leaves it:
// <b>, <i>, <color=#rrggbb[aa]|name>, <size=N>, <align=left|center|right>, each closed by
// its </tag>. Unknown or broken tags are kept as text.
struct TextRun {
    std::string text;
    bool bold = false;
    bool italic = false;
    std::optional<graphics::Color> color;
    std::optional<float> size;
    std::optional<TextAlign> align;

    static std::vector<TextRun> Parse(std::string_view markup);
    // The text without markup.
    static std::string Plain(std::string_view markup);
};

}  // namespace engine::ui
