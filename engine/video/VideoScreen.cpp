#include "engine/video/VideoScreen.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Systems.h"
#include "engine/core/FrameClock.h"
#include "engine/core/Workers.h"
#include "engine/audio/SoundStream.h"
#include "engine/video/VideoReader.h"

namespace engine::video {

namespace {
// Pictures decoded ahead of the clock: enough to ride over a slow picture, few enough that a
// large video holds only a handful in memory.
constexpr std::size_t kAhead = 6;
// Sound goes to the mixer this much before its time, so that it never runs dry between frames.
constexpr double kSoundLead = 0.1;
}  // namespace

// What a player shares with the worker that decodes for it. Only one decoding job runs per
// feed at a time (`busy`), and only that job touches the reader.
struct VideoScreen::Feed {
    struct Item {
        bool end = false;    // the round ended here
        double endTime = 0;  // when the last picture of the round stops showing
        VideoFrame frame;
        bool isSound = false;
        SoundChunk sound;
    };

    std::string address;
    std::atomic<bool> cancelled{false};
    std::unique_ptr<VideoReader> reader;  // the running job's

    std::mutex mutex;  // guards what follows
    std::deque<Item> items;
    std::size_t pictures = 0;  // among the items
    bool busy = false;
    bool atEnd = false;  // decoded to the end and stopped there
    bool opened = false;
    bool loop = false;
    std::string error;
    double length = 0, frameRate = 0, frameDuration = 0.04;
    int soundChannels = 0, soundRate = 0;

    // Called with the lock held: the sound decoded so far goes in ahead of what follows it.
    void QueueSound() {
        for (SoundChunk& chunk : reader->TakeSound()) {
            Item item;
            item.isSound = true;
            item.sound = std::move(chunk);
            items.push_back(std::move(item));
        }
    }

    // Runs on a worker: opens the video if need be and decodes until enough is ahead.
    static void Work(const std::shared_ptr<Feed>& f) {
        auto stop = [&](std::string why) {
            std::lock_guard lock(f->mutex);
            if (!why.empty()) f->error = std::move(why);
            f->busy = false;
        };
        if (f->cancelled) return stop({});
        if (!f->reader) {
            auto opened = VideoReader::Open(f->address, &f->cancelled);
            if (!opened) return stop(opened.error());
            f->reader = std::move(opened.value());
            std::lock_guard lock(f->mutex);
            f->opened = true;
            f->length = f->reader->Length();
            f->frameRate = f->reader->FrameRate();
            f->frameDuration = f->reader->FrameDuration();
            f->soundChannels = f->reader->soundChannels();
            f->soundRate = f->reader->soundRate();
        }
        for (;;) {
            {
                std::lock_guard lock(f->mutex);
                if (f->cancelled || f->pictures >= kAhead) {
                    f->busy = false;
                    return;
                }
            }
            auto next = f->reader->Next();
            if (!next) return stop(f->cancelled ? std::string() : next.error());
            if (*next) {
                std::lock_guard lock(f->mutex);
                f->QueueSound();
                Item item;
                item.frame = std::move(**next);
                f->items.push_back(std::move(item));
                ++f->pictures;
                continue;
            }
            bool loop;
            {
                std::lock_guard lock(f->mutex);
                f->QueueSound();
                Item item;
                item.end = true;
                item.endTime = f->reader->EndTime();
                f->items.push_back(std::move(item));
                loop = f->loop;
                if (!loop) {
                    f->atEnd = true;
                    f->busy = false;
                    return;
                }
            }
            if (!f->reader->Rewind()) {  // a stream that cannot seek is opened again instead
                f->reader.reset();
                auto again = VideoReader::Open(f->address, &f->cancelled);
                if (!again) return stop(f->cancelled ? std::string() : again.error());
                f->reader = std::move(again.value());
            }
        }
    }
};

// The players that are enabled, moved on in the poll step after the work handed back.
struct Screens {
    std::vector<VideoScreen*> list;
    SystemId system = 0;

    static Screens& Get() {
        static Screens* p = new Screens();
        return *p;
    }
    void Enlist(VideoScreen& player) {
        if (player.listed_) return;
        player.listed_ = true;
        list.push_back(&player);
        if (!system) system = Systems::Add(Phase::Poll, SystemOrder::kTransports + 10, [] { Get().Run(); });
    }
    void Drop(VideoScreen& player) {
        if (!player.listed_) return;
        player.listed_ = false;
        std::erase(list, &player);
    }
    void Run() {
        const double seconds = FrameClock::RealFrameSeconds();
        const std::vector<VideoScreen*> now = list;  // handlers may add, halt or destroy players
        for (VideoScreen* p : now)
            if (std::find(list.begin(), list.end(), p) != list.end()) p->Advance(seconds);
    }
};

VideoScreen::VideoScreen(const VideoScreen& other)
    : Component(other), address(other.address), looping(other.looping), beginWhenEnabled(other.beginWhenEnabled),
      target(other.target), volume(other.volume) {}

VideoScreen::~VideoScreen() {
    if (feed_) feed_->cancelled = true;
    if (sound_) sound_->Stop();
    Screens::Get().Drop(*this);
}

void VideoScreen::StartFeed() {
    if (feed_) feed_->cancelled = true;  // a job still running for it ends at its next picture
    feed_ = std::make_shared<Feed>();
    feed_->address = address;
    feed_->loop = looping;
    feed_->busy = true;
    Workers::Run([feed = feed_] { Feed::Work(feed); }, WorkKind::Stream);
}

void VideoScreen::Begin() {
    if (!IsRunning()) {
        Log::Warning("A video screen that is switched off was asked to roll", this);
        return;
    }
    switch (state_) {
    case VideoState::Opening:
    case VideoState::Rolling: return;
    case VideoState::Held: state_ = shownTime_ >= 0 ? VideoState::Rolling : VideoState::Opening; return;
    default: break;
    }
    Screens::Get().Enlist(*this);
    error_.clear();
    frameIndex_ = -1;
    position_ = 0;
    shownTime_ = -1;
    StopSound();
    if (address.empty()) return GiveUp("no video address given");
    state_ = VideoState::Opening;
    StartFeed();
}

void VideoScreen::Hold() {
    if (IsRolling()) state_ = VideoState::Held;
}

void VideoScreen::StopSound() {
    if (sound_) sound_->Stop();
    sound_.reset();
}

void VideoScreen::Halt() {
    if (feed_) feed_->cancelled = true;
    feed_.reset();
    StopSound();
    state_ = VideoState::Idle;
    frameIndex_ = -1;
    position_ = 0;
    shownTime_ = -1;
}

void VideoScreen::OnEnabled() {
    Screens::Get().Enlist(*this);
    if (beginWhenEnabled) {
        Halt();
        Begin();
    }
}

void VideoScreen::OnDisabled() {
    Halt();
    Screens::Get().Drop(*this);
}

void VideoScreen::GiveUp(const std::string& why) {
    if (feed_) feed_->cancelled = true;
    feed_.reset();
    StopSound();
    state_ = VideoState::Failed;
    error_ = why;
    Log::Error("Video failed: " + why, this);
    failed(*this);
}

void VideoScreen::Show(const VideoFrame& frame) {
    frameIndex_ = frame.index;
    shownTime_ = frame.time;
    if (!target) target = std::make_shared<graphics::Texture>(frame.width, frame.height);
    if (target->width() != frame.width || target->height() != frame.height)
        *target = graphics::Texture(frame.width, frame.height);
    target->SetPixels(frame.pixels);
}

void VideoScreen::Advance(double seconds) {
    if (!feed_) return;
    const std::shared_ptr<Feed> feed = feed_;
    std::vector<VideoFrame> due;
    std::vector<SoundChunk> sound;
    int soundChannels = 0, soundRate = 0;
    bool endDue = false, launch = false, stoppedAtEnd = false;
    double endTime = 0;
    std::string error;
    {
        std::lock_guard lock(feed->mutex);
        feed->loop = looping;
        if (feed->opened) {
            length_ = feed->length;
            frameRate_ = feed->frameRate;
            frameDuration_ = feed->frameDuration;
        }
        if (!feed->error.empty()) {
            error = feed->error;
        } else if (IsRolling()) {
            position_ += seconds;
            soundChannels = feed->soundChannels;
            soundRate = feed->soundRate;
            while (!feed->items.empty()) {
                Feed::Item& item = feed->items.front();
                if (item.isSound) {
                    // Early sound only fills the mixer's queue; it goes once its time is near or
                    // once what follows it is due.
                    bool go = item.sound.time <= position_ + kSoundLead;
                    for (auto it = feed->items.begin(); !go && it != feed->items.end(); ++it) {
                        if (it->isSound) continue;
                        go = it->end ? position_ + 1e-9 >= it->endTime : it->frame.time <= position_ + 1e-9;
                        break;
                    }
                    if (!go) break;
                    sound.push_back(std::move(item.sound));
                    feed->items.pop_front();
                    continue;
                }
                if (item.end) {
                    if (position_ + 1e-9 < item.endTime) break;
                    endDue = true;
                    endTime = item.endTime;
                    feed->items.pop_front();
                    break;
                }
                if (item.frame.time > position_ + 1e-9) break;
                due.push_back(std::move(item.frame));
                feed->items.pop_front();
                --feed->pictures;
            }
            // Waiting for the next picture: the clock goes no further than its expected time.
            if (!endDue && feed->items.empty() && !feed->atEnd) {
                const double last = !due.empty() ? due.back().time : shownTime_;
                position_ = std::min(position_, last < 0 ? 0.0 : last + frameDuration_);
            }
        }
        stoppedAtEnd = feed->atEnd;
        if (error.empty() && !feed->busy && !feed->atEnd && feed->pictures < kAhead) feed->busy = launch = true;
    }
    if (launch) Workers::Run([feed] { Feed::Work(feed); }, WorkKind::Stream);
    if (!error.empty()) return GiveUp(error);
    if (!sound.empty() && soundChannels > 0) {
        if (!sound_) sound_ = audio::SoundStream::Start(soundChannels, soundRate);
        for (SoundChunk& chunk : sound) sound_->Push(std::move(chunk.samples));
    }
    if (sound_) sound_->SetVolume(volume);
    if (!due.empty()) {
        Show(due.back());
        if (state_ == VideoState::Opening) state_ = VideoState::Rolling;
    }
    if (!endDue) return;
    if (looping) {
        position_ = std::max(0.0, position_ - endTime);
        if (stoppedAtEnd) {  // looping was switched on after the decoder stopped at the end
            StartFeed();
        }
    } else {
        if (feed_) feed_->cancelled = true;
        feed_.reset();
        state_ = VideoState::Ended;
        position_ = endTime;
    }
    reachedEnd(*this);
}

}  // namespace engine::video
