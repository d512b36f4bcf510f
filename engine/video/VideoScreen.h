#pragma once
// Shows a video on its object: pictures are decoded on an engine worker a few ahead of the
// clock and drawn into `target`, a texture that UI images and sprites can show. The clock
// follows real frame time (not the game's time scale) and waits while the next picture is
// still being decoded, so a slow machine shows the whole video, later. The sound track goes
// to the mixer as the picture clock reaches it.
//
//   auto& player = screen->Add<VideoScreen>();
//   player.address = folder + "/lesson-shapes.mp4";
//   player.reachedEnd.Add([](VideoScreen&) { ShowReplayButton(); });
//   player.Begin();
//
// A missing or damaged video, or an address that may not be opened, leaves the player
// failed with the reason logged; its end is then never reported.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/audio/SoundStream.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/graphics/Texture.h"
#include "engine/video/VideoFrame.h"

namespace engine::video {

enum class VideoState {
    Idle,     // nothing asked yet, or halted
    Opening,  // asked to roll, waiting for the first picture
    Rolling,
    Held,
    Ended,    // the last picture stays shown
    Failed,
};

class VideoScreen : public Component {
public:
    VideoScreen() = default;
    VideoScreen(const VideoScreen& other);  // the settings; a copy starts idle
    ~VideoScreen() override;

    std::string address;            // a file path, or an http(s) or file address
    bool looping = false;           // read every frame
    bool beginWhenEnabled = false;  // rolls from the start each time the component is enabled
    graphics::TexturePtr target;    // made at the first picture when none is set
    float volume = 1;               // of the sound track, 0..1, read every frame

    // Rolls on from where it is; after the end, a halt or a failure, from the start.
    void Begin();
    // Stops the clock; the picture stays.
    void Hold();
    // Stops and forgets the video: the next Begin opens it again from the start.
    void Halt();

    // Asked to roll: rolling, or waiting for its pictures.
    bool IsRolling() const { return state_ == VideoState::Opening || state_ == VideoState::Rolling; }
    VideoState state() const { return state_; }
    const std::string& error() const { return error_; }
    // The picture shown, counted from 0 in each round; -1 before the first.
    std::int64_t FrameIndex() const { return frameIndex_; }
    // Seconds into the current round.
    double Position() const { return position_; }
    // What the file tells, once open (0 before).
    double Length() const { return length_; }
    double FrameRate() const { return frameRate_; }
    // The sound track on its way to the mixer; null for a silent video or before its sound starts.
    const audio::SoundStreamPtr& Sound() const { return sound_; }

    // Raised each time the last picture has had its time, also at every round of a looping
    // video; never for a failed one.
    Event<VideoScreen&> reachedEnd;
    // Raised once when the video cannot be opened or read on.
    Event<VideoScreen&> failed;

    struct Feed;

protected:
    void OnEnabled() override;
    void OnDisabled() override;

private:
    friend struct Screens;
    void Advance(double seconds);
    void GiveUp(const std::string& why);
    void StartFeed();
    void StopSound();
    void Show(const VideoFrame& frame);

    VideoState state_ = VideoState::Idle;
    std::shared_ptr<Feed> feed_;
    audio::SoundStreamPtr sound_;
    std::string error_;
    std::int64_t frameIndex_ = -1;
    double position_ = 0;
    double shownTime_ = -1;
    double frameDuration_ = 0.04;
    double length_ = 0;
    double frameRate_ = 0;
    bool listed_ = false;
};

}  // namespace engine::video
