#pragma once
// The actions the letter-tracing scenes' buttons run, by name.

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "engine/audio/SoundClip.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "minigames/WritingHandler.h"

class Events : public engine::Component {
public:
    engine::Ref<WritingHandler> writingHandler;
    engine::Ref<engine::SceneObject> winDialog;
    engine::Ref<engine::SceneObject> menu;
    engine::audio::SoundClipPtr clickReleaseSFx;

    void LoadTheNextLetter();
    void LoadThePreviousLetter();
    void LoadLetter(engine::SceneObject* button);
    void EraseLetter();
    void CloseWinDialog();
    void LoadAlphabetMenu();
    void ToggleMusic();

    // Runs the action of that name; false (and a warning) for a name it does not have.
    bool Run(std::string_view action, engine::SceneObject* argument);

protected:
    void OnFirstFrame() override;

private:
    void Click();
};
