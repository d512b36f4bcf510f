// Makes the sounds, the music and the lesson videos under content/: every sample and every pixel is computed
// here, so the files are ours and can be made again at any time.
//
//   make-media-content --content content

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tools/media-content/MediaWriters.h"

using namespace media_content;

namespace {

// The background music: a light tune over a walking bass, sixteen seconds that loop without a
// seam (every note fades in and out, and both voices end together).
std::vector<float> Music() {
    const double C4 = 261.63, D4 = 293.66, E4 = 329.63, G4 = 392.00, A4 = 440.00, C5 = 523.25, D5 = 587.33;
    const double C3 = 130.81, F3 = 174.61, G3 = 196.00, A3 = 220.00;
    const double q = 0.48;  // a beat, less the gap between notes
    std::vector<std::pair<double, double>> tune = {
        {E4, q}, {G4, q}, {A4, q}, {G4, q}, {E4, q}, {D4, q}, {C4, 2 * q + 0.02}, {D4, q}, {E4, q}, {G4, q},
        {E4, q}, {D4, 4 * q + 0.06}, {E4, q}, {G4, q}, {A4, q}, {C5, q}, {D5, q}, {C5, q}, {A4, 2 * q + 0.02},
        {G4, q}, {E4, q}, {D4, q}, {E4, q}, {C4, 4 * q + 0.06}};
    std::vector<std::pair<double, double>> bass;
    for (double root : {C3, A3, F3, G3, C3, A3, F3, G3}) bass.insert(bass.end(), 4, {root, q});
    std::vector<float> high = Tones(tune), low = Tones(bass);
    const std::size_t n = std::max(high.size(), low.size());
    high.resize(n, 0.0f);
    low.resize(n, 0.0f);
    std::vector<float> out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = 0.5f * high[i] + 0.35f * low[i];
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Makes the sounds and lesson videos kept under content/"};
    app.set_version_flag("--version", "1.0");
    std::string content = "content";
    app.add_option("--content", content, "the content folder to write into")->required();
    CLI11_PARSE(app, argc, argv);

    namespace fs = std::filesystem;
    const fs::path sounds = fs::path(content) / "sounds";
    const fs::path videos = fs::path(content) / "videos";
    fs::create_directories(sounds);
    fs::create_directories(videos);

    bool ok = true;
    // C major arpeggio up for a finished letter, a rising pair for a right stroke, a falling
    // pair for a wrong one, and a short tick for buttons.
    ok &= WriteOgg(sounds / "cheer.ogg", Tones({{523.25, 0.12}, {659.25, 0.12}, {783.99, 0.12}, {1046.5, 0.3}}));
    ok &= WriteOgg(sounds / "right.ogg", Tones({{659.25, 0.1}, {987.77, 0.18}}));
    ok &= WriteOgg(sounds / "wrong.ogg", Tones({{311.13, 0.12}, {233.08, 0.25}}));
    ok &= WriteOgg(sounds / "click.ogg", Tones({{1760, 0.04}}, 0));
    ok &= WriteOgg(sounds / "music.ogg", Music());

    // Lesson videos: a colour wheel turning, shapes growing, and dots being counted, a note
    // sounding as each one lights.
    ok &= WriteVideo(videos / "lesson-colours.mp4", 64, 48, 10, 12, [](int f, int x, int y, double& r, double& g, double& b) {
        const double a = std::atan2(y - 24.0, x - 32.0) + f * 0.5;
        r = 0.5 + 0.5 * std::cos(a);
        g = 0.5 + 0.5 * std::cos(a - 2.094);
        b = 0.5 + 0.5 * std::cos(a + 2.094);
    });
    ok &= WriteVideo(videos / "lesson-shapes.mp4", 64, 48, 10, 15, [](int f, int x, int y, double& r, double& g, double& b) {
        const double size = 4 + f * 1.2;
        const bool square = std::abs(x - 20) < size && std::abs(y - 24) < size;
        const bool circle = std::hypot(x - 46.0, y - 24.0) < size * 0.8;
        r = square ? 0.9 : 0.95;
        g = circle ? 0.4 : (square ? 0.3 : 0.95);
        b = circle ? 0.9 : 0.9;
    });
    ok &= WriteVideo(videos / "lesson-counting.mp4", 64, 48, 5, 10, [](int f, int x, int y, double& r, double& g, double& b) {
        const int dots = f / 2 + 1;
        bool lit = false;
        for (int d = 0; d < dots; ++d) lit |= std::hypot(x - (8.0 + d * 12), y - 24.0) < 4.5;
        r = lit ? 1.0 : 0.1;
        g = lit ? 0.8 : 0.2;
        b = lit ? 0.1 : 0.35;
    }, Tones({{523.25, 0.2}, {587.33, 0.2}, {659.25, 0.2}, {698.46, 0.2}, {783.99, 0.2}}, 0.2));  // a note per dot
    if (!ok) {
        std::fprintf(stderr, "some content could not be written\n");
        return 1;
    }
    std::printf("sounds in %s, videos in %s\n", sounds.c_str(), videos.c_str());
    return 0;
}
