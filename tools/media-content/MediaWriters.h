#pragma once
// The writers behind the content tool: tones into Ogg Vorbis files and painted pictures into
// MPEG-4 videos. Benchmarks and tests use them too, to make media of a size they choose.

#include <filesystem>
#include <functional>
#include <utility>
#include <vector>

namespace media_content {

inline constexpr int kRate = 22050;

// A sequence of (frequency, seconds) tones, each with a short fade in and out so that nothing
// clicks, with `gap` seconds of silence after each; mono at kRate.
std::vector<float> Tones(const std::vector<std::pair<double, double>>& notes, double gap = 0.02);

// Interleaved samples at kRate.
bool WriteOgg(const std::filesystem::path& path, const std::vector<float>& samples, int channels = 1);

// Paints the colour (0..1) of pixel (x, y) of picture `frame`.
using Painter = std::function<void(int frame, int x, int y, double& r, double& g, double& b)>;

// A video of `frames` pictures of width × height at `fps` pictures per second, with a mono
// AAC sound track of `sound` (samples at kRate) when it is not empty.
bool WriteVideo(const std::filesystem::path& path, int width, int height, int fps, int frames, const Painter& paint,
                const std::vector<float>& sound = {});

}  // namespace media_content
