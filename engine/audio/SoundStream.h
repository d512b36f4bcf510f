#pragma once
// Sound that arrives while it plays (a video's sound track): whoever decodes pushes chunks of
// interleaved samples in, and the mixer plays them in order as they come, from the output's
// thread, or headless lets them go by on frame time. Nothing waits for it: when the chunks
// run out, the stream is silent until more arrive.
//
//   auto stream = SoundStream::Start(2, 44100);
//   stream->Push(std::move(chunk));     // main thread, as the picture clock reaches the chunk
//   stream->Stop();                     // leaves the mixer

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace engine::audio {

class SoundStream {
public:
    // Joins the mixer. Channels 1..8, rate 1..384000 (clamped).
    static std::shared_ptr<SoundStream> Start(int channels, int sampleRate);
    ~SoundStream();

    void Push(std::vector<float> interleaved);
    void Clear();
    void Stop();  // leaves the mixer; what is queued is dropped
    void SetVolume(float volume);

    int channels() const { return channels_; }
    int sampleRate() const { return sampleRate_; }
    std::size_t QueuedFrames() const;
    std::size_t PlayedFrames() const;  // frames played (or let go by) so far

    // The mixer's side, under its own lock: mixes up to `frames` output frames into `out`
    // and moves on; `Skip` moves on without sound.
    void MixInto(float* out, std::size_t frames, int outChannels, int outRate);
    void Skip(double seconds);

private:
    SoundStream(int channels, int sampleRate) : channels_(channels), sampleRate_(sampleRate) {}

    const int channels_;
    const int sampleRate_;
    mutable std::mutex mutex_;  // the queue is shared with the output's thread
    std::deque<std::vector<float>> chunks_;
    std::size_t at_ = 0;        // next frame in the front chunk
    double fraction_ = 0;       // rate conversion: how far between input frames
    std::size_t queued_ = 0;    // frames in the queue not yet played
    std::size_t played_ = 0;
    float volume_ = 1;
    bool joined_ = false;
};

using SoundStreamPtr = std::shared_ptr<SoundStream>;

}  // namespace engine::audio
