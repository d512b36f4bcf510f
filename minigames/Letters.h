#pragma once

#include <cstdint>
#include <string>

#include "engine/camera/WorldText.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/graphics/Color.h"
#include "engine/render/MeshDrawing.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"

// One letter tile of the word search board. Each frame it looks at the board: while a drag is
// being gathered and the pointer is over this tile, the tile joins the selection (once per
// drag); on release it leaves it and takes its resting or found tint again.
class Letters : public engine::Component {
public:
    bool utilized = false;
    bool identified = false;
    bool uiBase = true;
    engine::Ref<engine::SceneObject> touchArea;
    engine::Ref<engine::camera::WorldText> letter;
    engine::Ref<engine::ui::Label> uiLetter;
    engine::Ref<engine::render::MeshDrawing> rend;
    engine::Ref<engine::ui::Image> uiImage;
    int32_t gridX = 0;
    int32_t gridY = 0;
    std::string thisLetter;

    void SetText(const std::string& text);
    void SetTextColor(const engine::graphics::Color& color);
    void SetSensitivity(float value);

    // The tile's colour: its image in UI mode, its renderer's first material in 3D mode.
    engine::graphics::Color Tint() const;
    void SetTint(const engine::graphics::Color& color);

protected:
    void OnCreated() override;
    void OnFrame() override;

private:
    void FindParts();
};
