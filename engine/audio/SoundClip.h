#pragma once
// A sound in memory: interleaved float samples (-1..1) with a channel count and a sample
// rate. Clips made from files decode on an engine worker thread; until the samples arrive
// (in the poll step of a later frame) the clip is loading, and a damaged or missing file
// leaves it failed and empty, with the reason logged.
//
//   SoundClipPtr cheer = SoundClip::Load(folder + "/cheer.ogg");
//   source.clip = cheer;            // playing a loading clip starts once it is ready

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Result.h"

namespace engine::audio {

enum class ClipState { Loading, Ready, Failed };

class SoundClip;
using SoundClipPtr = std::shared_ptr<SoundClip>;

class SoundClip {
public:
    // Largest sound accepted, in samples over all channels (about five minutes of 48 kHz
    // stereo); longer ones are refused rather than held in memory.
    static constexpr std::size_t kMaxSamples = 30'000'000;

    SoundClip(std::string name, int channels, int sampleRate, std::vector<float> samples);

    // Reads and decodes the file (WAV, Ogg Vorbis, anything libsndfile reads) off the main thread.
    static SoundClipPtr Load(const std::string& path);
    // Decodes in the calling thread.
    static Result<SoundClipPtr> Decode(std::span<const std::uint8_t> bytes, std::string name = "sound");

    const std::string& name() const { return name_; }
    ClipState state() const { return state_; }
    bool IsReady() const { return state_ == ClipState::Ready; }
    const std::string& error() const { return error_; }
    int channels() const { return channels_; }
    int sampleRate() const { return sampleRate_; }
    std::size_t frames() const { return channels_ > 0 ? samples_.size() / static_cast<std::size_t>(channels_) : 0; }
    double Length() const { return sampleRate_ > 0 ? static_cast<double>(frames()) / sampleRate_ : 0.0; }
    const std::vector<float>& samples() const { return samples_; }

    // Raised on the main thread once loading has ended, ready or failed.
    Event<SoundClip&> settled;

private:
    SoundClip(std::string name);
    void Settle(Result<SoundClipPtr> decoded);

    std::string name_;
    ClipState state_ = ClipState::Ready;
    std::string error_;
    int channels_ = 1;
    int sampleRate_ = 44100;
    std::vector<float> samples_;
};

}  // namespace engine::audio
