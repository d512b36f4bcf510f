#pragma once
// A sample: plays music streamed from an address typed by the user, and loads a second
// sample scene.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/TextInput.h"

class example : public engine::Component {
public:
    engine::Ref<engine::ui::TextInput> _input;

    void loadNextScene();
    void loadMusicFromURL();
};
