#pragma once
// A button on the 2D stage: pressing shows its pressed picture and plays its click; the
// release sends its action, by name, to the scene's action object (see InputsHandler).

#include <string>

#include "engine/audio/SoundClip.h"
#include "engine/camera/SpriteDrawing.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/graphics/Sprite.h"

class ArabicButton : public engine::Component {
public:
    enum class ButtonType { NORMAL, TOGGLE };
    enum class ToggleStatus { ON, OFF };

    bool isBegan = false;
    ButtonType type = ButtonType::NORMAL;
    ToggleStatus toggleStatus = ToggleStatus::ON;
    engine::graphics::SpritePtr normalIcon;
    engine::graphics::SpritePtr hoverIcon;
    engine::audio::SoundClipPtr clickReleaseSFx;
    std::string message;
    bool resetIconOnRelease = true;
    engine::Ref<engine::camera::SpriteDrawing> spriteRendererComp;
    engine::Ref<engine::SceneObject> messageObject;

    void ShowIcon(const engine::graphics::SpritePtr& icon);

protected:
    void OnCreated() override;
    void OnFirstFrame() override;
};
