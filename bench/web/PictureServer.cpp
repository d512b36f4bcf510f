// The far end of the web benchmark, in a process of its own so that serving costs the measured
// process nothing: a loopback HTTP server with keep-alive connections that serves a 1024²
// picture as PNG and as JPEG, and a small text body. It prints its port on the first line of
// stdout and stops when its stdin closes (the benchmark ended, however it ended).

#include "engine/graphics/Texture.h"
#include "tests/support/LoopbackServer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

namespace {

// A drawing like the pictures the app shows: a soft background and a few flat shapes with
// smooth edges. What it holds decides how much work decoding is, so it is neither noise nor blank.
engine::graphics::Texture Drawing() {
    constexpr int kSize = 1024;
    engine::graphics::Texture picture(kSize, kSize);
    struct Disc {
        float x, y, radius;
        engine::graphics::Color32 colour;
    };
    const Disc discs[] = {{300, 320, 180, {240, 90, 70, 255}},  {700, 360, 140, {70, 160, 230, 255}},
                          {520, 700, 220, {250, 200, 60, 255}}, {180, 820, 90, {120, 200, 110, 255}},
                          {860, 820, 110, {170, 110, 210, 255}}};
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            float r = 200.0f + 40.0f * static_cast<float>(y) / kSize, g = 220.0f, b = 255.0f - 60.0f * static_cast<float>(x) / kSize;
            for (const Disc& d : discs) {
                const float distance = std::hypot(static_cast<float>(x) - d.x, static_cast<float>(y) - d.y);
                const float cover = std::clamp(d.radius - distance, 0.0f, 1.0f);
                r += (d.colour.r - r) * cover;
                g += (d.colour.g - g) * cover;
                b += (d.colour.b - b) * cover;
            }
            picture.SetPixel(x, y, engine::graphics::Color32{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                                             static_cast<std::uint8_t>(b), 255});
        }
    }
    return picture;
}

}  // namespace

int main(int argc, char** argv) {
    const int threads = argc > 1 ? std::max(1, std::atoi(argv[1])) : 64;
    const engine::graphics::Texture picture = Drawing();
    const auto png = picture.EncodeToPng();
    const auto jpeg = picture.EncodeToJpg(85);
    if (!png.ok() || !jpeg.ok()) {
        std::fprintf(stderr, "could not draw the pictures\n");
        return 1;
    }
    engine::test::LoopbackServer server(threads, /*keepAlive=*/true);
    if (!server.Running()) {
        std::fprintf(stderr, "could not listen on the loopback address\n");
        return 1;
    }
    server.Reply("GET", "/picture.png", 200, std::string(png->begin(), png->end()), "image/png");
    server.Reply("GET", "/picture.jpg", 200, std::string(jpeg->begin(), jpeg->end()), "image/jpeg");
    server.Reply("GET", "/get.php", 200, std::string(512, 'x'));
    std::printf("%d %zu %zu\n", server.Port(), png->size(), jpeg->size());
    std::fflush(stdout);
    for (char c; std::cin.get(c);) {
    }
    return 0;
}
