/*
 * Keeps the playing voices and streams behind one mutex and mixes them into the output's buffer.
 * Sources start, hold and stop voices through Access; the first start or stream also registers the
 * poll step. Voices advance in one of two places: in Render while an output is set, in Poll while
 * there is none. Poll also copies the sources' settings into the voices, removes ended ones and
 * tells the sources, so sources are never called from the output's thread.
 */
#include "engine/audio/Mixer.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "engine/audio/SoundSource.h"
#include "engine/audio/SoundStream.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/core/FrameClock.h"

namespace engine::audio {

namespace {

struct Voice {
    std::uint64_t id = 0;
    const SoundSource* source = nullptr;  // identity only; the mixing thread never reaches through it
    SoundClipPtr clip;
    float volume = 1;   // the source's volume times the voice's own scale
    float scale = 1;
    bool loop = false;
    bool once = false;
    bool held = false;
    bool ended = false;
    bool finished = false;  // ended by reaching the end
    double frame = 0;       // position in the clip's own frames
    // Index of this voice's entry in State::history; past the end once the history has been
    // cleared.
    std::size_t history = 0;
};

struct State {
    std::mutex mutex;  // voices are shared with the output's thread
    std::vector<Voice> voices;
    // The raw pointer is only a key for removal; the weak one lets a stream die without being
    // removed first.
    std::vector<std::pair<const SoundStream*, std::weak_ptr<SoundStream>>> streams;
    std::uint64_t lastId = 0;
    std::unique_ptr<SoundOutput> output;
    std::vector<PlayedSound> history;  // main thread only
    bool hooked = false;
};

State& S() {
    // Never destroyed, so a pull arriving during program exit still finds a live mutex.
    static State* s = new State();
    return *s;
}

// Moves a voice on by `frames` of its clip; marks its end.
void MoveOn(Voice& v, double frames) {
    if (v.ended || v.held || !v.clip || !v.clip->IsReady()) return;
    const double length = static_cast<double>(v.clip->frames());
    v.frame += frames;
    if (v.frame < length) return;
    // An empty clip ends even when looping, as there is no length to wrap by.
    if (v.loop && length > 0) {
        // Keeps the overshoot so loops stay in time: frame 101.5 of a 100-frame clip becomes 1.5.
        v.frame = std::fmod(v.frame, length);
        return;
    }
    v.frame = length;
    v.ended = v.finished = true;
}

// The poll step: headless time, the sources' settings, and the ends that were reached.
void Poll() {
    State& s = S();
    // Filled under the lock but called after it is released: a handler may start or stop sounds,
    // which takes the same non-recursive mutex.
    std::vector<std::pair<Ref<SoundSource>, bool>> ended;  // the source, whether its main clip ended
    {
        std::lock_guard lock(s.mutex);
        for (Voice& v : s.voices) {
            if (v.source) {  // sources take their voices with them, so the pointer is live here
                v.volume = std::clamp(v.source->volume, 0.0f, 1.0f) * v.scale;
                if (!v.once) v.loop = v.source->loop;
            }
            // Ended without `finished`, so a clip that failed to load is dropped with no event and
            // no history mark.
            if (v.clip && v.clip->state() == ClipState::Failed) v.ended = true;
            if (!s.output && v.clip && v.clip->IsReady())
                MoveOn(v, static_cast<double>(FrameClock::RealFrameSeconds()) * v.clip->sampleRate());
        }
        // Also picks up voices that Render ended since the last poll.
        for (Voice& v : s.voices) {
            if (!v.ended) continue;
            if (v.finished && v.history < s.history.size()) s.history[v.history].finished = true;
            if (v.finished && v.source) ended.emplace_back(const_cast<SoundSource*>(v.source), !v.once);
        }
        // Removed before the handlers run, so a source told of its end no longer has that voice
        // here.
        std::erase_if(s.voices, [](const Voice& v) { return v.ended; });
        std::erase_if(s.streams, [](const auto& entry) { return entry.second.expired(); });
        if (!s.output)
            for (auto& [raw, weak] : s.streams)
                if (auto stream = weak.lock()) stream->Skip(FrameClock::RealFrameSeconds());
    }
    // The Ref is tested at each call because an earlier handler may have destroyed this source.
    // Ends of PlayOnce voices are not reported.
    for (auto& [source, main] : ended)
        if (source && main) source->finished(*source);
}

void Hook() {
    State& s = S();
    if (s.hooked) return;
    s.hooked = true;
    Engine::AddTransportPoller(&Poll);
}

// The pointer is good only while the mutex is held; adding or erasing voices moves them.
Voice* Find(State& s, std::uint64_t id) {
    for (Voice& v : s.voices)
        if (v.id == id) return &v;
    return nullptr;
}

}  // namespace

bool Mixer::UseOutput(std::unique_ptr<SoundOutput> output) {
    State& s = S();
    std::unique_ptr<SoundOutput> old;
    {
        std::lock_guard lock(s.mutex);
        // Taken out under the lock but closed outside it: a Close that waits for the device's
        // thread would deadlock if that thread were in Render waiting for the mutex.
        old = std::move(s.output);
    }
    if (old) old->Close();
    if (!output) return true;
    SoundOutput* out = output.get();
    const int channels = out->channels(), rate = out->sampleRate();
    {
        std::lock_guard lock(s.mutex);
        // Stored before Open, so that Poll has already stopped advancing voices when the first
        // pull arrives; otherwise both would move them.
        s.output = std::move(output);
    }
    if (!out->Open([channels, rate](float* buffer, std::size_t frames) { Render(buffer, frames, channels, rate); })) {
        Log::Error("The sound output could not be opened; sound runs without it");
        std::lock_guard lock(s.mutex);
        s.output.reset();
        return false;
    }
    return true;
}

bool Mixer::IsHeadless() {
    std::lock_guard lock(S().mutex);
    return !S().output;
}

void Mixer::Render(float* out, std::size_t frames, int channels, int sampleRate) {
    if (!out || channels < 1 || sampleRate < 1) return;
    std::fill(out, out + frames * static_cast<std::size_t>(channels), 0.0f);
    State& s = S();
    std::lock_guard lock(s.mutex);
    for (Voice& v : s.voices) {
        if (v.ended || v.held || !v.clip || !v.clip->IsReady()) continue;
        const SoundClip& c = *v.clip;
        const auto& in = c.samples();
        const int cc = c.channels();
        // Clip frames per output frame: a 44100 Hz clip on a 48000 Hz output moves 0.91875 each
        // time. The position is cut down to a whole frame, with no interpolation.
        const double step = static_cast<double>(c.sampleRate()) / sampleRate;
        const std::size_t length = c.frames();
        for (std::size_t f = 0; f < frames && !v.ended; ++f) {
            const std::size_t at = static_cast<std::size_t>(v.frame);
            // Reached by an empty clip or a position set to the very end; moving by 0 applies the
            // usual end-or-loop rule before any sample is read.
            if (at >= length) {
                MoveOn(v, 0);
                break;
            }
            for (int ch = 0; ch < channels; ++ch) {
                // Output channels cycle through the clip's: mono goes to all of them, stereo on
                // four channels gives 0, 1, 0, 1.
                const float sample = in[at * static_cast<std::size_t>(cc) + static_cast<std::size_t>(ch % cc)];
                out[f * static_cast<std::size_t>(channels) + static_cast<std::size_t>(ch)] += sample * v.volume;
            }
            MoveOn(v, step);
        }
    }
    for (auto& [raw, weak] : s.streams)
        if (auto stream = weak.lock()) stream->MixInto(out, frames, channels, sampleRate);
    // Clamped once, after everything is summed, so loud voices and quiet ones can still cancel
    // out.
    for (std::size_t i = 0; i < frames * static_cast<std::size_t>(channels); ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

std::size_t Mixer::VoiceCount() {
    std::lock_guard lock(S().mutex);
    return S().voices.size();
}

const std::vector<PlayedSound>& Mixer::History() { return S().history; }

void Mixer::ClearHistory() {
    State& s = S();
    std::lock_guard lock(s.mutex);
    s.history.clear();
    // The largest index fails Poll's bounds check, so an old voice ending cannot mark an entry
    // added after the clear.
    for (Voice& v : s.voices) v.history = static_cast<std::size_t>(-1);
}

std::uint64_t Mixer::Access::Start(SoundSource& source, const SoundClipPtr& clip, float volume, bool loop, bool once) {
    Hook();
    State& s = S();
    std::lock_guard lock(s.mutex);
    Voice v;
    // Counted up before use, so ids begin at 1 and 0 never names a voice.
    v.id = ++s.lastId;
    v.source = &source;
    v.clip = clip;
    // `volume` counts only for PlayOnce voices: 0.5 on a source at 0.5 sounds at 0.25. Others
    // follow the source's volume alone.
    v.scale = once ? volume : 1.0f;
    v.volume = std::clamp(source.volume, 0.0f, 1.0f) * v.scale;
    v.loop = loop;
    v.once = once;
    v.history = s.history.size();
    s.history.push_back({clip->name(), v.volume, once, false});
    s.voices.push_back(std::move(v));
    return s.lastId;
}

// Drops the voices at once, so no end is reported and their history stays unfinished. Must happen
// before the source is destroyed, since Poll reads through its pointer.
void Mixer::Access::StopAll(const SoundSource& source) {
    State& s = S();
    std::lock_guard lock(s.mutex);
    std::erase_if(s.voices, [&](const Voice& v) { return v.source == &source; });
}

void Mixer::Access::HoldAll(const SoundSource& source, bool held) {
    State& s = S();
    std::lock_guard lock(s.mutex);
    for (Voice& v : s.voices)
        if (v.source == &source) {
            v.held = held;
            // Refreshed here too, so a resumed voice uses the current settings without waiting for
            // the next poll.
            v.volume = std::clamp(source.volume, 0.0f, 1.0f) * v.scale;
            if (!v.once) v.loop = source.loop;
        }
}

// A voice whose clip is still loading counts as sounding; an ended or unknown id does not.
bool Mixer::Access::Sounding(std::uint64_t voice) {
    State& s = S();
    std::lock_guard lock(s.mutex);
    const Voice* v = Find(s, voice);
    return v && !v->ended && !v->held;
}

double Mixer::Access::Position(std::uint64_t voice) {
    State& s = S();
    std::lock_guard lock(s.mutex);
    const Voice* v = Find(s, voice);
    if (!v || !v->clip || v->clip->sampleRate() <= 0) return 0;
    return v->frame / v->clip->sampleRate();
}

void Mixer::Access::SetPosition(std::uint64_t voice, double seconds) {
    State& s = S();
    std::lock_guard lock(s.mutex);
    Voice* v = Find(s, voice);
    // NaN would pass through the clamp and make the frame index meaningless.
    if (!v || !v->clip || !std::isfinite(seconds)) return;
    v->frame = std::clamp(seconds, 0.0, v->clip->Length()) * v->clip->sampleRate();
}

void Mixer::Access::AddStream(const std::shared_ptr<SoundStream>& stream) {
    Hook();
    State& s = S();
    std::lock_guard lock(s.mutex);
    s.streams.emplace_back(stream.get(), stream);
}

void Mixer::Access::RemoveStream(const SoundStream& stream) {
    State& s = S();
    std::lock_guard lock(s.mutex);
    // Compares addresses only, so it works even from the stream's destructor, when the weak
    // pointer can no longer be locked.
    std::erase_if(s.streams, [&](const auto& entry) { return entry.first == &stream; });
}

}  // namespace engine::audio
