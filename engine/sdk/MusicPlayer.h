#pragma once
// The background-music service as the client sees it: pause, resume, and music streamed
// from an address. The stand-in keeps the state the client would see and records each call;
// tests and the demo play the service's part with EndTrack().
//
//   MusicPlayer::Stream("https://music.example/song.ogg", false, 1.0f, {});
//   MusicPlayer::Pause();

#include <functional>
#include <string>
#include <vector>

namespace engine::sdk {

enum class MusicState { Silent, Playing, Paused };

struct MusicCall {
    enum class Kind { Pause, Resume, Stream } kind = Kind::Pause;
    std::string address;  // Stream only
    bool looping = false;
    float volume = 1;
};

class MusicPlayer {
public:
    static void Pause();   // playing → paused; otherwise no change
    static void Resume();  // paused → playing; otherwise no change
    // Replaces what plays. `done` runs when a track that does not loop has ended. An empty
    // address is recorded and plays nothing. Volume is clamped to 0..1.
    static void Stream(std::string address, bool looping, float volume, std::function<void()> done);

    // Where the music is heard: `speaker` is told the player's state after every change (the
    // app holds and resumes its own music by it). Null: nobody listens, only the calls are kept.
    static void PlayThrough(std::function<void(MusicState)> speaker);

    static MusicState State();
    static const std::string& Address();  // of the stream playing or paused
    static float Volume();
    static const std::vector<MusicCall>& Calls();

    // The service's part: the streamed track reaches its end. A looping one starts over; one
    // that does not falls silent and its `done` runs.
    static void EndTrack();
    static void Reset();
};

}  // namespace engine::sdk
