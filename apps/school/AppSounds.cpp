/*
 * Plays the app's looping music and its click sound through one scene object that carries General,
 * a sound source and this component. Start builds that object, and Click reaches it through a
 * shared reference. The music player is asked to stream the file, but what it reports is turned
 * into calls on the object's own source, where the music is heard. Losing and regaining focus
 * holds and resumes that same source.
 */
#include "apps/school/AppSounds.h"

#include <filesystem>

#include "engine/audio/SoundSource.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/sdk/MusicPlayer.h"
#include "media/General.h"

namespace school {

std::filesystem::path ContentFolder();  // screens/Games.cpp

namespace {
engine::Ref<AppSounds> current;
engine::Ref<engine::SceneObject> general;

std::filesystem::path MusicFile() { return ContentFolder() / "sounds" / "music.ogg"; }
}  // namespace

void AppSounds::Start() {
    // Makes a second Start safe to call: the earlier object goes first, so two sources never play
    // the music together.
    Stop();
    general = engine::SceneObject::Create("General");
    general->Add<General>();
    auto& source = general->Add<engine::audio::SoundSource>();
    source.volume = kMusicVolume;
    source.loop = true;
    auto& sounds = general->Add<AppSounds>();
    sounds.music = engine::audio::SoundClip::Load(MusicFile().string());
    sounds.click = engine::audio::SoundClip::Load((ContentFolder() / "sounds" / "click.ogg").string());
    source.clip = sounds.music;
    current = engine::Ref<AppSounds>(sounds);
}

void AppSounds::Stop() {
    if (general) engine::DestroyNow(*general);
    general = {};
    current = {};
}

void AppSounds::Click() {
    // Before Start, after Stop or without a loaded clip, a click is silent.
    if (!current || !current->click) return;
    if (auto* source = current->Find<engine::audio::SoundSource>()) source->PlayOnce(current->click, kClickVolume);
}

void AppSounds::OnFirstFrame() {
    engine::Ref<AppSounds> self(*this);
    // The music player service says whether the music plays; the general object's source is
    // where it is heard.
    engine::sdk::MusicPlayer::PlayThrough([self](engine::sdk::MusicState state) {
        // The callback can be called after the component is gone, so it holds a Ref and tests it
        // each time instead of capturing `this`.
        if (!self) return;
        auto* source = self->Find<engine::audio::SoundSource>();
        if (!source) return;
        switch (state) {
            case engine::sdk::MusicState::Playing:
                // A held source goes on from where it was, while Begin is kept for one that is not
                // sounding.
                if (source->IsHeld()) source->Resume();
                // Switched off by the child (the tracing game's music button) it stays off.
                else if (!source->IsSounding() && General::MusicFlag == 0)
                    source->Begin();
                break;
            case engine::sdk::MusicState::Paused:
                source->Hold();
                break;
            case engine::sdk::MusicState::Silent:
                source->Halt();
                break;
        }
    });
    engine::sdk::MusicPlayer::Stream("file://" + MusicFile().string(), true, kMusicVolume, {});
}

void AppSounds::OnFocusChanged(bool focused) {
    auto* source = Find<engine::audio::SoundSource>();
    if (!source) return;
    if (!focused)
        source->Hold();
    else if (engine::sdk::MusicPlayer::State() == engine::sdk::MusicState::Playing)
        source->Resume();
}

void AppSounds::OnDestroyed() {
    // An instance that is no longer the current one must not remove the callback, which may belong
    // to its successor.
    if (current.Get() == this) {
        engine::sdk::MusicPlayer::PlayThrough(nullptr);
        current = {};
    }
}

}  // namespace school
