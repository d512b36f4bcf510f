#pragma once
// Mixes the voices of every sound source. Headless (no output) it moves voices on by real
// frame time in the poll step, so a clip "plays" to its end while tests step frames; with an
// output the device's pulls move them. Ends are reported to the sources on the main thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/SoundClip.h"
#include "engine/audio/SoundOutput.h"

namespace engine::audio {

class SoundSource;
class SoundStream;

// One sound that was started, for tests and diagnostics.
struct PlayedSound {
    std::string clip;
    float volume = 1;
    bool once = false;      // started with PlayOnce
    bool finished = false;  // ran to its end (a stop or a loop does not count)
};

class Mixer {
public:
    // Replaces the output (null: headless). False, and headless, when it cannot be opened.
    static bool UseOutput(std::unique_ptr<SoundOutput> output);
    static bool IsHeadless();

    // Mixes the next `frames` frames into `out` (interleaved, `channels` per frame, at
    // `sampleRate`) and moves the voices on. Any thread; outputs call it.
    static void Render(float* out, std::size_t frames, int channels, int sampleRate);

    static std::size_t VoiceCount();
    static const std::vector<PlayedSound>& History();
    static void ClearHistory();

    struct Access;
};

// What sound sources ask of the mixer; main thread.
struct Mixer::Access {
    static std::uint64_t Start(SoundSource& source, const SoundClipPtr& clip, float volume, bool loop, bool once);
    static void StopAll(const SoundSource& source);
    static void HoldAll(const SoundSource& source, bool held);
    static bool Sounding(std::uint64_t voice);
    static double Position(std::uint64_t voice);
    static void SetPosition(std::uint64_t voice, double seconds);
    static void AddStream(const std::shared_ptr<SoundStream>& stream);
    static void RemoveStream(const SoundStream& stream);
};

}  // namespace engine::audio
