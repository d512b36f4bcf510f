#pragma once

#include <cstdint>
#include <vector>

#include "engine/graphics/Color.h"

namespace engine::video {

// One decoded picture of a video, as RGBA rows from the top down.
struct VideoFrame {
    std::int64_t index = 0;  // 0 for the first picture of a round
    double time = 0;         // seconds from the start of the video
    int width = 0;
    int height = 0;
    std::vector<graphics::Color32> pixels;
};

// A stretch of a video's sound track: interleaved float samples (-1..1) from `time` on.
struct SoundChunk {
    double time = 0;
    std::vector<float> samples;
};

}  // namespace engine::video
