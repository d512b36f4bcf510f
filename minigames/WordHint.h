#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Label.h"

// One entry of the word search's hint list: the word, and a strike-through mark (the entry's
// first child) shown once the word is found.
class WordHint : public engine::Component {
public:
    engine::Ref<engine::ui::Label> word;
    engine::Ref<engine::SceneObject> strikeThrough;

    void SetWord(const std::string& text);
    void SetStrike();

protected:
    void OnCreated() override;

private:
    void FindParts();
};
