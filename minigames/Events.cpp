/*
 * Carries out the named actions of the letter-tracing buttons. Run looks the name up in a table
 * and calls the matching method, which may pass the request to the WritingHandler found on the
 * first frame, ask LetterTracingScenes for another scene, or change the dialog or music itself.
 * The chosen letter travels between scenes in the static WritingHandler::currentLetterIndex, so it
 * has to be set before the writing scene opens.
 */
#include "minigames/Events.h"

#include <charconv>

#include "engine/audio/SoundSource.h"
#include "engine/camera/LineDrawing.h"
#include "engine/camera/SpriteDrawing.h"
#include "engine/core/Log.h"
#include "minigames/LetterTracingScenes.h"
#include "engine/fsm/StateMachine.h"
#include "media/General.h"
#include "minigames/HierrachyManager.h"

using engine::SceneObject;

// The menu scene builds no "Letters" object, so writingHandler stays null there and the next,
// previous and erase actions return before they click or touch a letter.
void Events::OnFirstFrame() {
    if (SceneObject* letters = HierrachyManager::FindActiveNamed("Letters")) writingHandler = letters->Find<WritingHandler>();
}

bool Events::Run(std::string_view action, SceneObject* argument) {
    // Built once and shared by all instances; std::less<> lets find take the string_view without
    // making a string. Only LoadLetter uses the argument.
    static const std::map<std::string, std::function<void(Events&, SceneObject*)>, std::less<>> actions = {
        {"LoadTheNextLetter", [](Events& e, SceneObject*) { e.LoadTheNextLetter(); }},
        {"LoadThePreviousLetter", [](Events& e, SceneObject*) { e.LoadThePreviousLetter(); }},
        {"LoadLetter", [](Events& e, SceneObject* button) { e.LoadLetter(button); }},
        {"EraseLetter", [](Events& e, SceneObject*) { e.EraseLetter(); }},
        {"CloseWinDialog", [](Events& e, SceneObject*) { e.CloseWinDialog(); }},
        {"LoadAlphabetMenu", [](Events& e, SceneObject*) { e.LoadAlphabetMenu(); }},
        {"ToggleMusic", [](Events& e, SceneObject*) { e.ToggleMusic(); }},
    };
    const auto found = actions.find(action);
    if (found == actions.end()) {
        engine::Log::Warning("Events: no action named \"" + std::string(action) + "\"", this);
        return false;
    }
    found->second(*this, argument);
    return true;
}

void Events::Click() {
    if (!clickReleaseSFx) return;
    auto* source = Find<engine::audio::SoundSource>();
    // The source is added on the first click that has a clip; later clicks find it again.
    if (!source) source = &sceneObject().Add<engine::audio::SoundSource>();
    source->PlayOnce(clickReleaseSFx);
}

void Events::LoadLetter(SceneObject* button) {
    if (!button) return;
    const std::string& name = button->name();
    const auto dash = name.find('-');
    int index = 0;
    // For "Letter-12" the dash is at 6, parsing begins at the "1" and index becomes 12. Without a
    // dash begin equals end, so from_chars gets an empty range and the warning follows, as it does
    // for a number too large for int.
    const char* begin = name.data() + (dash == std::string::npos ? name.size() : dash + 1);
    const char* end = name.data() + name.size();
    const auto parsed = std::from_chars(begin, end, index);
    if (dash == std::string::npos || parsed.ec != std::errc() || parsed.ptr == begin) {
        engine::Log::Warning("Events: the button " + name + " names no letter (\"Letter-<number>\")", this);
        return;
    }
    WritingHandler::currentLetterIndex = index;
    LetterTracingScenes::Open("AlphabetWriting");
}

void Events::LoadTheNextLetter() {
    engine::Log::Info("LoadTheNextLetter", this);
    if (!writingHandler) return;
    Click();
    writingHandler->LoadNextLetter();
}

void Events::LoadThePreviousLetter() {
    engine::Log::Info("LoadThePreviousLetter", this);
    if (!writingHandler) return;
    Click();
    writingHandler->LoadPreviousLetter();
}

void Events::EraseLetter() {
    if (!writingHandler) return;
    Click();
    writingHandler->RefreshProcess();
}

void Events::LoadAlphabetMenu() {
    Click();
    LetterTracingScenes::Open("AlphabetMenu");
}

void Events::CloseWinDialog() {
    if (writingHandler) {
        const auto index = WritingHandler::currentLetterIndex;
        // The index is static and not tied to this handler's list, so its range is checked first.
        if (index >= 0 && index < static_cast<int32_t>(writingHandler->letters.size()))
            if (auto& letter = writingHandler->letters[static_cast<std::size_t>(index)]) letter->Activate(true);
    }
    if (menu) menu->Activate(true);
    // The tag search returns active objects only, so this brings back strokes whose drawing was
    // switched off, not ones that were deactivated.
    for (SceneObject* o : HierrachyManager::FindAllActiveTagged("LineDrawing"))
        if (auto* line = o->Find<engine::camera::LineDrawing>()) line->SetEnabled(true);
    for (SceneObject* o : HierrachyManager::FindAllActiveTagged("CirclePoint"))
        if (auto* dot = o->Find<engine::camera::SpriteDrawing>()) dot->SetEnabled(true);
    if (winDialog)
        if (auto* machine = winDialog->Find<engine::fsm::StateMachine>())
            if (auto* fading = machine->Variables().Find("isFadingIn")) fading->Set(engine::fsm::VarValue(false));
}

void Events::ToggleMusic() {
    SceneObject* general = HierrachyManager::FindActiveNamed("General");
    if (!general) return;
    auto* music = general->Find<engine::audio::SoundSource>();
    // Nonzero means the music is halted, so this branch starts it. The flag flips even if General
    // has no sound source, but stays as it is when General is not found.
    if (General::MusicFlag != 0) {
        if (music) music->Begin();
        General::MusicFlag = 0;
    } else {
        if (music) music->Halt();
        General::MusicFlag = 1;
    }
}
