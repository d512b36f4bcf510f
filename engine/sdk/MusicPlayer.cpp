/*
 * Moves one process-wide music state between silent, playing and paused. Pause, Resume and Stream
 * log the call first, then tell the speaker if they got as far as setting the state, so the call
 * list also holds requests that changed nothing. EndTrack plays the outside signal that closes a
 * track.
 */
#include "engine/sdk/MusicPlayer.h"

#include <algorithm>
#include <cmath>

namespace engine::sdk {

namespace {
struct Store {
    MusicState state = MusicState::Silent;
    std::string address;
    float volume = 1;
    bool looping = false;
    std::function<void()> done;
    std::vector<MusicCall> calls;
    std::function<void(MusicState)> speaker;
};
Store& S() {
    // Allocated once and not deleted, so calls made while other statics are destroyed at exit
    // still find it.
    static Store* s = new Store();
    return *s;
}
void Tell() {
    // A copy: the speaker may replace itself.
    if (auto speaker = S().speaker) speaker(S().state);
}
}  // namespace

void MusicPlayer::Pause() {
    S().calls.push_back({MusicCall::Kind::Pause, {}, false, 1});
    if (S().state != MusicState::Playing) return;
    S().state = MusicState::Paused;
    Tell();
}

void MusicPlayer::Resume() {
    S().calls.push_back({MusicCall::Kind::Resume, {}, false, 1});
    if (S().state != MusicState::Paused) return;
    S().state = MusicState::Playing;
    Tell();
}

void MusicPlayer::PlayThrough(std::function<void(MusicState)> speaker) { S().speaker = std::move(speaker); }

void MusicPlayer::Stream(std::string address, bool looping, float volume, std::function<void()> done) {
    Store& s = S();
    // NaN and infinities become full volume, as clamp would let NaN through; 1.5 becomes 1 and
    // -0.2 becomes 0.
    volume = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 1.0f;
    s.calls.push_back({MusicCall::Kind::Stream, address, looping, volume});
    s.state = address.empty() ? MusicState::Silent : MusicState::Playing;
    s.address = std::move(address);
    s.looping = looping;
    s.volume = volume;
    // The replaced track's callback is dropped without running.
    s.done = std::move(done);
    Tell();
}

MusicState MusicPlayer::State() { return S().state; }
const std::string& MusicPlayer::Address() { return S().address; }
float MusicPlayer::Volume() { return S().volume; }
const std::vector<MusicCall>& MusicPlayer::Calls() { return S().calls; }

void MusicPlayer::EndTrack() {
    Store& s = S();
    // A paused track does not end here, and a looping one stays Playing with its callback kept.
    if (s.state != MusicState::Playing || s.looping) return;
    s.state = MusicState::Silent;
    Tell();
    // Taken out first: the callback may start the next track.
    if (std::function<void()> done = std::move(s.done)) done();
}

// Drops the speaker too, without telling it.
void MusicPlayer::Reset() { S() = Store(); }

}  // namespace engine::sdk
