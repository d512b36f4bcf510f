#pragma once
// Templates that a game's screen or scene made for itself go when the object carrying this
// goes: templates live outside every scene, so nothing else would ever take them away, and a
// screen opened again and again would keep every earlier set.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"

class OwnedTemplates : public engine::Component {
public:
    std::vector<engine::Ref<engine::SceneObject>> templates;

protected:
    void OnDestroyed() override {
        for (auto& t : templates)
            if (t) engine::Destroy(*t);
        templates.clear();
    }
};
