/*
 * Queues pushed chunks of samples and plays them out at the output's rate. Push adds at the back,
 * while MixInto and Skip consume from the front with the same position, fraction and counters, all
 * under one mutex. Every queued chunk holds at least one whole frame, which lets the consumers
 * read the front chunk without checking its size.
 */
#include "engine/audio/SoundStream.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/Mixer.h"

namespace engine::audio {

std::shared_ptr<SoundStream> SoundStream::Start(int channels, int sampleRate) {
    std::shared_ptr<SoundStream> s(new SoundStream(std::clamp(channels, 1, 8), std::clamp(sampleRate, 1, 384000)));
    s->joined_ = true;
    Mixer::Access::AddStream(s);
    return s;
}

SoundStream::~SoundStream() = default;

// Cuts a trailing partial frame, so 7 stereo samples become 3 frames, and drops a push with no
// whole frame. Samples are clamped, with NaN turned to 0, before the lock is taken, to keep the
// output's thread from waiting on that work.
void SoundStream::Push(std::vector<float> interleaved) {
    const std::size_t frames = interleaved.size() / static_cast<std::size_t>(channels_);
    if (frames == 0) return;
    interleaved.resize(frames * static_cast<std::size_t>(channels_));
    for (float& v : interleaved)
        if (!(v >= -1.0f && v <= 1.0f)) v = v > 1.0f ? 1.0f : (v < -1.0f ? -1.0f : 0.0f);
    std::lock_guard lock(mutex_);
    queued_ += frames;
    chunks_.push_back(std::move(interleaved));
}

void SoundStream::Clear() {
    std::lock_guard lock(mutex_);
    chunks_.clear();
    at_ = 0;
    fraction_ = 0;
    queued_ = 0;
}

void SoundStream::Stop() {
    // Clear has released the stream's mutex by the time the mixer is called, so the two are never
    // nested here. The flag makes a second Stop skip the removal.
    Clear();
    if (joined_) {
        joined_ = false;
        Mixer::Access::RemoveStream(*this);
    }
}

void SoundStream::SetVolume(float volume) {
    std::lock_guard lock(mutex_);
    volume_ = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 1.0f;
}

std::size_t SoundStream::QueuedFrames() const {
    std::lock_guard lock(mutex_);
    return queued_;
}

std::size_t SoundStream::PlayedFrames() const {
    std::lock_guard lock(mutex_);
    return played_;
}

void SoundStream::MixInto(float* out, std::size_t frames, int outChannels, int outRate) {
    std::lock_guard lock(mutex_);
    // Input frames per output frame: a 22050 Hz stream into 44100 Hz gives 0.5, so each input
    // frame is used twice; 96000 into 48000 gives 2, so every other one is passed over. Nothing is
    // interpolated.
    const double step = static_cast<double>(sampleRate_) / outRate;
    const auto cc = static_cast<std::size_t>(channels_);
    for (std::size_t f = 0; f < frames && !chunks_.empty(); ++f) {
        const std::vector<float>& chunk = chunks_.front();
        // Adds to what is already in the buffer. Input channels repeat over the outputs: mono
        // reaches all of them, and stereo into four goes 0, 1, 0, 1.
        for (int ch = 0; ch < outChannels; ++ch)
            out[f * static_cast<std::size_t>(outChannels) + static_cast<std::size_t>(ch)] +=
                chunk[at_ * cc + static_cast<std::size_t>(ch) % cc] * volume_;
        fraction_ += step;
        while (fraction_ >= 1 && !chunks_.empty()) {
            fraction_ -= 1;
            ++played_;
            --queued_;
            if (++at_ * cc >= chunks_.front().size()) {
                chunks_.pop_front();
                at_ = 0;
            }
        }
    }
}

void SoundStream::Skip(double seconds) {
    std::lock_guard lock(mutex_);
    double frames = seconds * sampleRate_ + fraction_;
    const auto cc = static_cast<std::size_t>(channels_);
    while (frames >= 1 && !chunks_.empty()) {
        const std::size_t left = chunks_.front().size() / cc - at_;
        const auto take = static_cast<std::size_t>(std::min<double>(static_cast<double>(left), std::floor(frames)));
        at_ += take;
        played_ += take;
        queued_ -= take;
        frames -= static_cast<double>(take);
        if (at_ * cc >= chunks_.front().size()) {
            chunks_.pop_front();
            at_ = 0;
        }
    }
    // Carries the part of a frame over to the next call: 10.5 frames play 10 and keep 0.5. Once
    // the queue runs dry the remainder is dropped, so time spent silent does not eat into the next
    // chunk.
    fraction_ = chunks_.empty() ? 0 : frames;
}

}  // namespace engine::audio
