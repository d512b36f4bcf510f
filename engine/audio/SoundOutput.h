#pragma once
// Where mixed sound goes: the desktop app opens its audio device behind this, and the mixer
// pulls samples through `pull` on the device's own thread. Without an output the mixer runs
// headless and moves its voices on by frame time.

#include <cstddef>
#include <functional>

namespace engine::audio {

class SoundOutput {
public:
    // Fills `frames` interleaved frames of the output's channel count.
    using Pull = std::function<void(float* out, std::size_t frames)>;

    virtual ~SoundOutput() = default;
    // Starts pulling; false when the device cannot be opened.
    virtual bool Open(Pull pull) = 0;
    virtual void Close() = 0;
    virtual int sampleRate() const = 0;
    virtual int channels() const = 0;
};

}  // namespace engine::audio
