/*
 * Turns a card by narrowing it to zero width, swapping the sprite there and widening it again.
 * BuildFlip makes this chain once, on the first frame or at an earlier flip, and FlipCard and
 * ForceShow then play or jump along it. The chain's callbacks change the face through Show.
 */
#include "minigames/CardScript.h"

#include "engine/core/Log.h"
#include "engine/tween/Motions.h"
#include "engine/ui/ScreenRect.h"

namespace Tovak::Quadrel {

using engine::tween::Motion;
using engine::tween::Motions;

namespace {

// The card's width is its rectangle's horizontal scale; the height stays.
Motion ScaleWidthTo(engine::ui::ScreenRect& rect, float width, float seconds) {
    engine::ui::ScreenRect* at = &rect;
    Motion m = Motions::Animate<float>([at] { return at->scale().x; },
                                       [at](const float& x) { at->SetScale({x, at->scale().y}); }, width, seconds);
    m.BindTo(rect);
    return m;
}

}  // namespace

void CardScript::SetTag() { tagName = animalImage ? animalImage->name : std::string(); }

void CardScript::OnFirstFrame() {
    if (!flipBuilt_) BuildFlip();
}

void CardScript::BuildFlip() {
    auto* rect = Find<engine::ui::ScreenRect>();
    if (!rect || !childImage) {
        engine::Log::Error("CardScript: a card needs a screen rectangle and its child image", this);
        // flipBuilt_ stays false here, so the next call tries to build again.
        return;
    }
    flipBuilt_ = true;
    // Must be read before the picture is first shown, or the picture would become the back.
    backSide = childImage->sprite;
    cardRotate = Motions::Chain();
    // Forwards, the width reaches 0 at 0.25 seconds, where the picture appears, and 1 at 0.5.
    // Backwards, the second step is rewound at width 0 and brings the back. The callbacks read
    // animalImage when they run.
    cardRotate.Then(ScaleWidthTo(*rect, 0, kHalfFlipSeconds).WhenDone(*this, [this] { Show(animalImage); }))
        .Then(ScaleWidthTo(*rect, 1, kHalfFlipSeconds).WhenRewound(*this, [this] { Show(backSide); }))
        .Keep()
        .BindTo(*this)
        .WhenDone(*this, [this] { Show(animalImage); })
        .WhenRewound(*this, [this] { Show(backSide); });
    cardRotate.Finish();

}

void CardScript::Show(const engine::graphics::SpritePtr& sprite) {
    if (childImage) childImage->sprite = sprite;
}

void CardScript::FlipCard(bool open) {
    if (!flipBuilt_) BuildFlip();
    if (open) {
        cardRotate.Rerun();
    } else {
        cardRotate.Finish();
        cardRotate.RunBackwards();
    }
}

void CardScript::ForceShow() {
    if (!flipBuilt_) BuildFlip();
    cardRotate.Finish();
}

}  // namespace Tovak::Quadrel
