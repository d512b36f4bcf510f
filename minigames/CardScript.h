#pragma once
// One memory card: the image that shows its picture or its back, and the flip that turns it.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/graphics/Sprite.h"
#include "engine/tween/MotionChain.h"
#include "engine/ui/Image.h"

namespace Tovak::Quadrel {

class CardScript : public engine::Component {
public:
    // Set on the card template: the image that shows the picture or the back.
    engine::Ref<engine::ui::Image> childImage;
    engine::graphics::SpritePtr animalImage;
    std::string tagName;
    engine::graphics::SpritePtr backSide;
    // The flip: narrow to nothing, change the face, widen again. Kept after it ends, so that
    // it can be played again forwards (open) or backwards (close).
    engine::tween::MotionChain cardRotate;

    // The picture's name becomes the card's tag: two cards match when their tags are equal.
    void SetTag();
    // Open plays the flip from the start; close jumps to its end and plays it backwards.
    void FlipCard(bool open);
    // Jumps to the face-up end of the flip.
    void ForceShow();

    static constexpr float kHalfFlipSeconds = 0.25f;

protected:
    // Built on the first frame rather than at creation, so that the picture the deal hands
    // the card is known when the flip jumps to its face-up end.
    void OnFirstFrame() override;

private:
    void BuildFlip();
    void Show(const engine::graphics::SpritePtr& sprite);

    // A chain handle is never empty, so whether this card made its own flip is kept apart
    // (a copied card starts without one, whatever its template held).
    bool flipBuilt_ = false;
};

}  // namespace Tovak::Quadrel
