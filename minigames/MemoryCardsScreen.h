#pragma once
// The memory-cards screen: a canvas with a title, a banner for the level and the win, the
// game's panel with its cards, and the state machine that shows the banner. Pictures,
// sounds and the state-machine graph come from the content folder.

#include <filesystem>
#include <optional>

#include "engine/graphics/Color.h"

#include "engine/core/Result.h"
#include "engine/core/SceneObject.h"

namespace Tovak::Quadrel {

struct MemoryCardsScreenSettings {
    std::filesystem::path contentFolder;  // holds pictures/cards, sounds and flows
    int startSets = 3;
    int finalSets = 6;
    // Where the screen goes: none makes it a canvas of its own; an element (an app's screen
    // root) has the game fill it.
    engine::Transform* parent = nullptr;
    std::optional<engine::graphics::Color> background;  // none: the game's sky
    float bannerHeight = 100;  // the level banner's strip across the top, in reference units
};

class MemoryCardsScreen {
public:
    // Builds the screen as a new root object; fails when the graph cannot be read. Missing
    // pictures or sounds are logged and the game copes (see MemoryGameScript).
    static engine::Result<engine::Ref<engine::SceneObject>> Build(const MemoryCardsScreenSettings& settings);

    static constexpr float kCardSize = 150.0f;
    static constexpr float kGap = 16.0f;
};

}  // namespace Tovak::Quadrel
