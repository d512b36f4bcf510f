/*
 * Draws a one-button window whose press hands the panel's address and its own scene object to the
 * loader.
 */
#include "media/LoadImageSample.h"

#include "engine/sdk/DeviceInfo.h"
#include "engine/ui/immediate/ImmediateUi.h"
#include "media/LoadImage.h"

void LoadImageSample::OnPanel() {
    namespace ui = engine::ui::immediate;
    const auto screen = engine::sdk::DeviceInfo::Screen();
    const glm::vec2 place{static_cast<float>(screen.width) / 3.0f - 30.0f, static_cast<float>(screen.height) - 30.0f};
    if (ui::BeginWindow("##load sprite sample", place, {150.0f, 20.0f})) {
        // Button stands first in the test so that it is still drawn while a download runs; a press
        // then does nothing.
        if (ui::Button("Load Sprite From URL", 150.0f) && LoadImage::IsReady())
            LoadImage::loadSpriteToObject(URL, sceneObject());
    }
    ui::EndWindow();
}
