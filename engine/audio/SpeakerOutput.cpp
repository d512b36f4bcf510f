/*
 * Opens an SDL audio device and lets its thread fetch samples through the stored pull function.
 * Open and Close pair the SDL subsystem's start and shutdown, also when the device fails to open,
 * and a nonzero device id marks the open state.
 */
#include "engine/audio/SpeakerOutput.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/core/Log.h"

namespace engine::audio {

// The upper limits also keep the narrowing casts in Open lossless: 8 channels fit Uint8 and 16384
// frames fit Uint16.
SpeakerOutput::SpeakerOutput(int sampleRate, int channels, int bufferFrames)
    : sampleRate_(std::clamp(sampleRate, 8000, 192000)), channels_(std::clamp(channels, 1, 8)),
      bufferFrames_(std::clamp(bufferFrames, 64, 16384)) {}

SpeakerOutput::~SpeakerOutput() { Close(); }

bool SpeakerOutput::Open(Pull pull) {
    Close();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Error(std::string("No sound output: ") + SDL_GetError());
        return false;
    }
    // Set before the device exists, because its thread reads `pull_` in Fill. SDL opens devices
    // paused, and the unpause comes last.
    pull_ = std::move(pull);
    SDL_AudioSpec want{};
    want.freq = sampleRate_;
    want.format = AUDIO_F32SYS;
    want.channels = static_cast<Uint8>(channels_);
    want.samples = static_cast<Uint16>(bufferFrames_);
    want.callback = [](void* self, Uint8* stream, int bytes) { Fill(self, stream, bytes); };
    want.userdata = this;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts our float frames to the device's own format.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        Log::Error(std::string("The sound device cannot be opened: ") + SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        pull_ = {};
        return false;
    }
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void SpeakerOutput::Close() {
    if (device_ == 0) return;
    SDL_CloseAudioDevice(device_);  // waits for the device's thread, so no pull runs after this
    device_ = 0;
    pull_ = {};
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SpeakerOutput::Fill(void* self, std::uint8_t* stream, int bytes) {
    auto* out = static_cast<SpeakerOutput*>(self);
    // SDL gives the size in bytes: 8192 bytes of stereo floats are 8192 / (4 × 2) = 1024 frames.
    const std::size_t frames = static_cast<std::size_t>(bytes) / (sizeof(float) * static_cast<std::size_t>(out->channels_));
    if (!out->pull_) {
        std::memset(stream, 0, static_cast<std::size_t>(bytes));
        return;
    }
    out->pull_(reinterpret_cast<float*>(stream), frames);
}

}  // namespace engine::audio
