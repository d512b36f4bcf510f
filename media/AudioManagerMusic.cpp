/*
 * Two state actions that hand their pause or resume to the process's music player and finish at
 * once.
 */
#include "engine/sdk/MusicPlayer.h"
#include "media/AudioManagerPauseMusic.h"
#include "media/AudioManagerResumeMusic.h"

namespace pellowen::Action {

void AudioManagerPauseMusic::OnEnter() {
    engine::sdk::MusicPlayer::Pause();
    Finish();
}

void AudioManagerResumeMusic::OnEnter() {
    engine::sdk::MusicPlayer::Resume();
    Finish();
}

}  // namespace pellowen::Action
