#pragma once
// The desktop's sound device, through SDL2's audio output. The device's thread pulls mixed
// sound from the mixer; SDL converts to whatever the device itself takes.
//
//   engine::audio::Mixer::UseOutput(std::make_unique<SpeakerOutput>());   // false: stays headless

#include <cstdint>

#include "engine/audio/SoundOutput.h"

namespace engine::audio {

class SpeakerOutput : public SoundOutput {
public:
    explicit SpeakerOutput(int sampleRate = 48000, int channels = 2, int bufferFrames = 1024);
    ~SpeakerOutput() override;

    bool Open(Pull pull) override;
    void Close() override;
    int sampleRate() const override { return sampleRate_; }
    int channels() const override { return channels_; }
    bool IsOpen() const { return device_ != 0; }

private:
    static void Fill(void* self, std::uint8_t* stream, int bytes);

    int sampleRate_, channels_, bufferFrames_;
    std::uint32_t device_ = 0;
    Pull pull_;
};

}  // namespace engine::audio
