#pragma once
// Reads the pictures of a video file or address with FFmpeg's libraries, one after the other.
// It blocks while it reads and decodes, so the video screen runs it on an engine worker;
// the fuzz target and tools run it directly. The sound track, when there is one that can be
// decoded, comes out alongside as chunks of float samples (mono, or stereo mixed down from
// more channels); a sound track that cannot be decoded leaves the video silent, not failed.
//
//   auto reader = VideoReader::Open("content/videos/lesson-shapes.mp4");
//   while (auto frame = (*reader)->Next()) { if (!*frame) break; Show(**frame); }

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Result.h"
#include "engine/video/VideoFrame.h"

namespace engine::video {

class VideoReader {
public:
    // Pictures wider or taller than this are refused as damaged rather than allocated.
    static constexpr int kMaxDimension = 4096;
    // What an address may reach: local files and the web. Anything else FFmpeg could open
    // (other programs' output, pieces of other files, devices) is refused.
    static constexpr const char* kAllowedProtocols = "file,http,https,tcp,tls";

    ~VideoReader();
    VideoReader(const VideoReader&) = delete;
    VideoReader& operator=(const VideoReader&) = delete;

    // A file path or an address. A set `cancel` flag makes a slow open or read give up.
    static Result<std::unique_ptr<VideoReader>> Open(const std::string& address,
                                                     const std::atomic<bool>* cancel = nullptr);
    // A video held in memory.
    static Result<std::unique_ptr<VideoReader>> FromBytes(std::vector<std::uint8_t> bytes,
                                                          std::string name = "video");

    // The next picture; nothing once the video has ended. A stream with no picture that
    // can be decoded, or one that cannot be read on, is a failure.
    Result<std::optional<VideoFrame>> Next();
    // Back to the first picture.
    Status Rewind();

    int width() const;
    int height() const;
    double FrameRate() const;      // pictures per second, as the file states or suggests
    double FrameDuration() const;  // 1 / FrameRate()
    double Length() const;         // seconds, 0 when the file does not tell
    // When the last picture read so far stops showing: its time plus one picture's duration.
    double EndTime() const;
    const std::string& name() const;

    bool HasSound() const;
    int soundChannels() const;  // 1 or 2; 0 without sound
    int soundRate() const;
    // The sound decoded so far and not yet taken, oldest first. Sound that is never taken is
    // kept for a few seconds at most.
    std::vector<SoundChunk> TakeSound();

    struct Parts;

private:
    explicit VideoReader(std::unique_ptr<Parts> parts);
    static Result<std::unique_ptr<VideoReader>> Finish(std::unique_ptr<Parts> parts);
    std::unique_ptr<Parts> parts_;
};

}  // namespace engine::video
