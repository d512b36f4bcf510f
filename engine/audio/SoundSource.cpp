/*
 * Gives a component one main voice and extra one-shot voices in the mixer, which does the playing.
 * The source keeps only the main voice's id, 0 meaning none, and passes it back to query or move
 * that voice; stopping and holding are requested for the source as a whole.
 */
#include "engine/audio/SoundSource.h"

#include "engine/core/Log.h"

namespace engine::audio {

// The voice id and held flag keep their defaults, so a copy starts silent and never steers the
// original's voice.
SoundSource::SoundSource(const SoundSource& other)
    : Component(other), clip(other.clip), volume(other.volume), loop(other.loop), finished(other.finished) {}

SoundSource::~SoundSource() { Mixer::Access::StopAll(*this); }

void SoundSource::Begin() {
    if (!clip) {
        Log::Warning("A sound source was asked to play without a clip", this);
        return;
    }
    if (clip->state() == ClipState::Failed) {
        Log::Warning("Sound clip " + clip->name() + " failed to load; nothing plays", this);
        return;
    }
    if (!IsRunning()) return;  // a switched-off source stays silent
    if (mainVoice_) Halt();
    held_ = false;
    mainVoice_ = Mixer::Access::Start(*this, clip, 1, loop, false);
}

void SoundSource::PlayOnce(const SoundClipPtr& once, float volumeScale) {
    if (!once || once->state() == ClipState::Failed || !IsRunning()) return;
    // The returned id is dropped, so IsSounding and Position do not follow this sound.
    Mixer::Access::Start(*this, once, volumeScale, false, true);
}

void SoundSource::Hold() {
    held_ = true;
    Mixer::Access::HoldAll(*this, true);
}

void SoundSource::Resume() {
    held_ = false;
    Mixer::Access::HoldAll(*this, false);
}

void SoundSource::Halt() {
    Mixer::Access::StopAll(*this);
    mainVoice_ = 0;
    held_ = false;
}

bool SoundSource::IsSounding() const { return mainVoice_ && Mixer::Access::Sounding(mainVoice_); }

double SoundSource::Position() const { return mainVoice_ ? Mixer::Access::Position(mainVoice_) : 0.0; }

void SoundSource::SetPosition(double seconds) {
    if (mainVoice_) Mixer::Access::SetPosition(mainVoice_, seconds);
}

}  // namespace engine::audio
