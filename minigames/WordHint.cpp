/*
 * Sets a hint's text and shows or hides its strike mark, finding both parts on demand.
 */
#include "minigames/WordHint.h"

// Runs before each use and fills only empty references, so SetWord works even before OnCreated.
void WordHint::FindParts() {
    if (!word) word = engine::Ref<engine::ui::Label>(sceneObject().Find<engine::ui::Label>());
    if (!strikeThrough && !sceneObject().Children().empty())
        strikeThrough = engine::Ref<engine::SceneObject>(sceneObject().Children().front().get());
}

void WordHint::OnCreated() {
    FindParts();
    if (strikeThrough) strikeThrough->Activate(false);
}

void WordHint::SetWord(const std::string& text) {
    FindParts();
    if (word) word->SetText(text);
}

void WordHint::SetStrike() {
    FindParts();
    if (strikeThrough) strikeThrough->Activate(true);
}
