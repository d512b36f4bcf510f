/*
 * Turns encoded audio bytes into a clip's float samples with libsndfile, in the caller's thread or
 * on a worker. Load returns a clip in the Loading state at once; the worker has Decode build a
 * second, finished clip, and Settle moves that clip's data into the first one on the main thread.
 * The worker therefore never writes to the clip that callers hold.
 */
#include "engine/audio/SoundClip.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/core/Workers.h"

namespace engine::audio {

namespace {

// libsndfile reads from memory through these callbacks.
struct Memory {
    // Not owned: the bytes must stay alive until the file handle is closed.
    std::span<const std::uint8_t> bytes;
    sf_count_t at = 0;
};

sf_count_t MemoryLength(void* m) { return static_cast<sf_count_t>(static_cast<Memory*>(m)->bytes.size()); }
// Keeps `at` within 0..size, which Read relies on: any other target returns -1 and leaves the
// position alone. With 100 bytes, SEEK_END and -10 lands on 90, while SEEK_SET to 101 fails.
sf_count_t Seek(sf_count_t offset, int whence, void* p) {
    auto* m = static_cast<Memory*>(p);
    const sf_count_t size = static_cast<sf_count_t>(m->bytes.size());
    sf_count_t to = whence == SEEK_SET ? offset : whence == SEEK_CUR ? m->at + offset : size + offset;
    if (to < 0 || to > size) return -1;
    m->at = to;
    return to;
}
// Shortens a read that would pass the end, so the last one may return fewer bytes than asked, and
// 0 means the end.
sf_count_t Read(void* out, sf_count_t count, void* p) {
    auto* m = static_cast<Memory*>(p);
    const sf_count_t left = static_cast<sf_count_t>(m->bytes.size()) - m->at;
    const sf_count_t n = std::clamp<sf_count_t>(count, 0, left);
    if (n > 0) std::memcpy(out, m->bytes.data() + m->at, static_cast<std::size_t>(n));
    m->at += n;
    return n;
}
sf_count_t Write(const void*, sf_count_t, void*) { return 0; }
sf_count_t Tell(void* p) { return static_cast<Memory*>(p)->at; }

}  // namespace

SoundClip::SoundClip(std::string name, int channels, int sampleRate, std::vector<float> samples)
    : name_(std::move(name)), channels_(channels), sampleRate_(sampleRate), samples_(std::move(samples)) {}

SoundClip::SoundClip(std::string name) : name_(std::move(name)), state_(ClipState::Loading) {}

Result<SoundClipPtr> SoundClip::Decode(std::span<const std::uint8_t> bytes, std::string name) {
    Memory memory{bytes};
    SF_VIRTUAL_IO io{&MemoryLength, &Seek, &Read, &Write, &Tell};
    SF_INFO info{};
    SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &memory);
    if (!file) return Fail(name + ": not a sound file libsndfile can read (" + sf_strerror(nullptr) + ")");
    // Closes the handle on every return path below, the early failures included.
    struct Closer {
        SNDFILE* f;
        ~Closer() { sf_close(f); }
    } closer{file};
    if (info.channels < 1 || info.channels > 8) return Fail(name + ": unsupported channel count");
    if (info.samplerate < 1 || info.samplerate > 384000) return Fail(name + ": unsupported sample rate");
    // The header's frame count may lie; read in chunks until the data ends.
    std::vector<float> samples;
    std::vector<float> chunk(4096 * static_cast<std::size_t>(info.channels));
    for (;;) {
        // Counts frames, not samples: 4096 stereo frames fill all 8192 floats of the chunk.
        const sf_count_t got = sf_readf_float(file, chunk.data(), 4096);
        if (got <= 0) break;
        const std::size_t n = static_cast<std::size_t>(got) * static_cast<std::size_t>(info.channels);
        if (samples.size() + n > kMaxSamples) return Fail(name + ": sound too long");
        samples.insert(samples.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n));
    }
    // A decoding error can end the loop just as the end of the data does; the handle's error state
    // tells them apart.
    if (sf_error(file) != SF_ERR_NO_ERROR) return Fail(name + ": damaged sound data (" + sf_strerror(file) + ")");
    if (samples.empty()) return Fail(name + ": no sound in the file");
    for (float& s : samples)
        if (!(s >= -1.0f && s <= 1.0f)) s = s > 1.0f ? 1.0f : (s < -1.0f ? -1.0f : 0.0f);  // NaN becomes silence
    return std::make_shared<SoundClip>(std::move(name), info.channels, info.samplerate, std::move(samples));
}

SoundClipPtr SoundClip::Load(const std::string& path) {
    std::string name = path.substr(path.find_last_of('/') + 1);
    // For "a/cheer.ogg" the name becomes "cheer.ogg" and then "cheer". Without a slash, npos + 1
    // wraps to 0 and keeps the whole path.
    name = name.substr(0, name.find_last_of('.'));
    SoundClipPtr clip(new SoundClip(name));
    // The job holds only a weak pointer, so loading does not keep a dropped clip alive; its result
    // is then discarded.
    std::weak_ptr<SoundClip> weak = clip;
    Workers::Run([weak, path, name] {
        Result<SoundClipPtr> decoded = Fail(path + ": cannot be opened");
        std::ifstream in(path, std::ios::binary);
        if (in) {
            std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            decoded = Decode(bytes, name);
        }
        MainThread::Post([weak, decoded = std::move(decoded)]() mutable {
            if (auto c = weak.lock()) c->Settle(std::move(decoded));
        });
    });
    return clip;
}

void SoundClip::Settle(Result<SoundClipPtr> decoded) {
    if (decoded.ok()) {
        SoundClip& d = *decoded.value();
        channels_ = d.channels_;
        sampleRate_ = d.sampleRate_;
        samples_ = std::move(d.samples_);
        state_ = ClipState::Ready;
    } else {
        error_ = decoded.error();
        state_ = ClipState::Failed;
        Log::Error("Sound clip failed to load: " + error_);
    }
    // Raised last, so handlers see the final state together with the samples or the error.
    settled(*this);
}

}  // namespace engine::audio
