// make-card-pictures OUTPUT_FOLDER
//
// Draws the memory-card deck: twelve pictures a small child names at a glance and the card
// back, as 256 x 256 PNG files. Every picture is made of a few filled shapes, sampled 4 x 4
// per pixel so the edges are smooth; the same run always writes the same bytes.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "engine/graphics/Texture.h"

namespace {

using engine::graphics::Color32;
using engine::graphics::Texture;

// Turns a card's name into an image by point-sampling geometry. Shapes are yes-or-no tests on a
// position, built by small factories and combined by others that wrap them. Picture stacks shapes
// with colours into a list of layers, bottom first; Draw measures how much of a pixel each layer
// covers and hands that to Blend, which lays it over what is already there. The main function runs
// this for a fixed list of names, encodes each texture and stops at the first failure.
constexpr int kSize = 256;
// Per axis, so a pixel gets 16 samples and coverage moves in steps of 1/16. Doubling this makes
// drawing four times as much work.
constexpr int kSamples = 4;

// Shapes live in a square of -1..1 with y up.
using Shape = std::function<bool(double x, double y)>;

struct Layer {
    // Called 16 times per pixel, about a million times per layer, so it should stay cheap. The
    // factories capture by value, so a shape stays valid after the arguments it was made from are
    // gone.
    Shape shape;
    Color32 color;
};

Shape Circle(double cx, double cy, double r) {
    return [=](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
}
Shape Ellipse(double cx, double cy, double rx, double ry) {
    return [=](double x, double y) { return std::pow((x - cx) / rx, 2) + std::pow((y - cy) / ry, 2) <= 1; };
}
Shape Box(double x0, double y0, double x1, double y1) {
    return [=](double x, double y) { return x >= x0 && x <= x1 && y >= y0 && y <= y1; };
}
// A convex or concave polygon, by the even-odd rule.
Shape Polygon(std::vector<std::pair<double, double>> p) {
    return [p = std::move(p)](double x, double y) {
        bool inside = false;
        for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
            const auto [xi, yi] = p[i];
            const auto [xj, yj] = p[j];
            // An edge counts when its ends lie on different sides of y and it crosses that height
            // to the right of x; an odd number of crossings means inside. The first test also
            // drops horizontal edges, so yj - yi is never zero in the division.
            if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
        }
        return inside;
    };
}
// Corners alternate between the outer and inner radius, starting straight up at pi/2. Five points
// give ten corners 36 degrees apart; turn adds radians counter-clockwise.
Shape Star(double cx, double cy, double outer, double inner, int points, double turn = 0) {
    std::vector<std::pair<double, double>> p;
    for (int i = 0; i < points * 2; ++i) {
        const double a = std::numbers::pi / 2 + turn + i * std::numbers::pi / points;
        const double r = i % 2 ? inner : outer;
        p.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a));
    }
    return Polygon(std::move(p));
}
Shape Without(Shape a, Shape b) {
    return [=](double x, double y) { return a(x, y) && !b(x, y); };
}
// Joins parts into one shape and so one layer. Overlapping parts are sampled together, whereas
// separate layers would blend a partly covered seam pixel twice.
Shape Any(std::vector<Shape> parts) {
    return [parts = std::move(parts)](double x, double y) {
        return std::any_of(parts.begin(), parts.end(), [&](const Shape& s) { return s(x, y); });
    };
}
// Two crossing boxes leave out the four corner squares, and a circle rounds each one. Keep r
// within half the shorter side, or one of the boxes has its edges swapped and contains nothing.
Shape RoundedBox(double x0, double y0, double x1, double y1, double r) {
    return Any({Box(x0 + r, y0, x1 - r, y1), Box(x0, y0 + r, x1, y1 - r), Circle(x0 + r, y0 + r, r),
                Circle(x1 - r, y0 + r, r), Circle(x0 + r, y1 - r, r), Circle(x1 - r, y1 - r, r)});
}

Color32 Rgb(int r, int g, int b) {
    return {static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b), 255};
}

const Color32 kCard = Rgb(255, 251, 240);
const Color32 kEdge = Rgb(70, 90, 140);
const Color32 kInk = Rgb(40, 40, 60);

// The card's frame under every picture.
std::vector<Layer> Frame() {
    // The second box is 0.06 smaller on each side, which leaves a visible edge of about 7.7
    // pixels, since one unit is 128 pixels.
    return {{RoundedBox(-0.98, -0.98, 0.98, 0.98, 0.18), kEdge}, {RoundedBox(-0.92, -0.92, 0.92, 0.92, 0.14), kCard}};
}

// Later layers cover earlier ones, so the order of the add calls matters. A name that matches no
// branch gets the bare frame without an error.
std::vector<Layer> Picture(const std::string& name) {
    std::vector<Layer> l = Frame();
    auto add = [&](Shape s, Color32 c) { l.push_back({std::move(s), c}); };
    if (name == "sun") {
        add(Star(0, 0, 0.72, 0.48, 12), Rgb(255, 170, 30));
        add(Circle(0, 0, 0.42), Rgb(255, 214, 40));
    } else if (name == "moon") {
        add(Without(Circle(0, 0, 0.62), Circle(0.3, 0.18, 0.52)), Rgb(245, 200, 60));
        add(Star(0.45, -0.42, 0.14, 0.06, 5), Rgb(245, 200, 60));
    } else if (name == "star") {
        add(Star(0, -0.04, 0.74, 0.3, 5), Rgb(250, 190, 20));
    } else if (name == "heart") {
        add(Any({Circle(-0.3, 0.2, 0.34), Circle(0.3, 0.2, 0.34),
                 Polygon({{-0.62, 0.08}, {0.62, 0.08}, {0, -0.66}})}),
            Rgb(230, 50, 80));
    } else if (name == "fish") {
        // The tail goes first because its tip at x = 0.3 must vanish under the body, which reaches
        // x = 0.4.
        add(Polygon({{0.3, 0}, {0.75, 0.38}, {0.75, -0.38}}), Rgb(255, 120, 40));
        add(Ellipse(-0.12, 0, 0.52, 0.34), Rgb(255, 150, 50));
        add(Circle(-0.38, 0.08, 0.07), kInk);
    } else if (name == "flower") {
        add(Box(-0.04, -0.8, 0.04, -0.1), Rgb(60, 150, 60));
        for (int i = 0; i < 6; ++i) {
            const double a = i * std::numbers::pi / 3;
            add(Circle(0.3 * std::cos(a), 0.15 + 0.3 * std::sin(a), 0.22), Rgb(220, 90, 200));
        }
        // Petals reach to 0.08 from the flower's middle, so this disc has to come after them to
        // close the gap.
        add(Circle(0, 0.15, 0.18), Rgb(255, 210, 40));
    } else if (name == "tree") {
        add(Box(-0.1, -0.75, 0.1, -0.1), Rgb(140, 90, 40));
        add(Any({Circle(0, 0.25, 0.42), Circle(-0.3, 0.02, 0.28), Circle(0.3, 0.02, 0.28)}), Rgb(50, 160, 70));
    } else if (name == "house") {
        add(Box(-0.5, -0.7, 0.5, 0.05), Rgb(240, 120, 80));
        add(Polygon({{-0.66, 0.02}, {0.66, 0.02}, {0, 0.66}}), Rgb(170, 50, 50));
        add(Box(-0.12, -0.7, 0.12, -0.25), Rgb(120, 70, 40));
        add(Box(0.2, -0.3, 0.38, -0.12), Rgb(130, 200, 250));
    } else if (name == "apple") {
        add(Any({Circle(-0.2, -0.08, 0.44), Circle(0.2, -0.08, 0.44)}), Rgb(220, 40, 40));
        add(Box(-0.03, 0.3, 0.04, 0.55), Rgb(110, 70, 30));
        add(Ellipse(0.2, 0.5, 0.18, 0.08), Rgb(60, 160, 60));
    } else if (name == "ball") {
        add(Circle(0, 0, 0.62), Rgb(40, 110, 230));
        // The band repeats the ball's radius of 0.62 so that its ends follow the outline; change
        // both together.
        add([](double x, double y) { return x * x + y * y <= 0.62 * 0.62 && std::abs(y) < 0.14; }, Rgb(255, 255, 255));
        add(Circle(-0.2, 0.28, 0.1), Rgb(150, 190, 255));
    } else if (name == "cloud") {
        // The outer circles and the box all end at y = -0.38, which gives the cloud a flat
        // underside.
        add(Any({Circle(-0.32, -0.1, 0.28), Circle(0.05, 0.1, 0.38), Circle(0.38, -0.12, 0.26),
                 Box(-0.32, -0.38, 0.38, -0.1)}),
            Rgb(120, 170, 230));
    } else if (name == "boat") {
        add(Polygon({{-0.7, -0.3}, {0.7, -0.3}, {0.45, -0.62}, {-0.45, -0.62}}), Rgb(180, 80, 40));
        add(Box(-0.03, -0.3, 0.03, 0.7), Rgb(90, 60, 40));
        add(Polygon({{0.06, -0.2}, {0.06, 0.66}, {0.55, -0.2}}), Rgb(250, 250, 250));
        add(Polygon({{-0.06, -0.2}, {-0.06, 0.5}, {-0.42, -0.2}}), Rgb(250, 200, 60));
    } else if (name == "back") {
        // Replaces the frame instead of adding to it, as the back has a coloured panel.
        l = {{RoundedBox(-0.98, -0.98, 0.98, 0.98, 0.18), kEdge},
             {RoundedBox(-0.9, -0.9, 0.9, 0.9, 0.12), Rgb(90, 130, 210)}};
        for (int i = -3; i <= 3; ++i)
            for (int j = -3; j <= 3; ++j)
                if ((i + j) % 2 == 0) l.push_back({Circle(i * 0.24, j * 0.24, 0.07), Rgb(140, 175, 240)});
        l.push_back({Star(0, 0, 0.36, 0.16, 5), Rgb(255, 214, 40)});
    }
    return l;
}

Color32 Blend(Color32 under, Color32 over, double coverage) {
    // The difference b - a is taken as int, so it may be negative: from 200 to 100 at coverage
    // 0.25 gives 175.
    auto mix = [&](uint8_t a, uint8_t b) { return static_cast<uint8_t>(std::lround(a + (b - a) * coverage)); };
    // An opaque pixel stays opaque at any coverage, while an empty one takes the coverage as its
    // alpha: 8 of 16 hits give 128. The alpha of the colour on top is not read.
    const double alpha = under.a / 255.0 + coverage * (1 - under.a / 255.0);
    return {mix(under.r, over.r), mix(under.g, over.g), mix(under.b, over.b),
            static_cast<uint8_t>(std::lround(alpha * 255))};
}

Texture Draw(const std::vector<Layer>& layers) {
    Texture t(kSize, kSize);
    for (int py = 0; py < kSize; ++py) {
        for (int px = 0; px < kSize; ++px) {
            // Starts fully transparent, so pixels outside the frame's rounded corners stay
            // see-through.
            Color32 c{0, 0, 0, 0};
            for (const Layer& layer : layers) {
                int hits = 0;
                for (int sy = 0; sy < kSamples; ++sy)
                    for (int sx = 0; sx < kSamples; ++sx) {
                        // Samples sit at the centres of a 4 x 4 grid inside the pixel; the
                        // leftmost is at 0.125 pixels, or x = -0.99902.
                        const double x = ((px + (sx + 0.5) / kSamples) / kSize) * 2 - 1;
                        // Pixel rows run downwards while shapes have y up, hence the subtraction
                        // from 1.
                        const double y = 1 - ((py + (sy + 0.5) / kSamples) / kSize) * 2;
                        hits += layer.shape(x, y) ? 1 : 0;
                    }
                if (hits) c = Blend(c, layer.color, hits / double(kSamples * kSamples));
            }
            t.SetPixel(px, py, c);
        }
    }
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-card-pictures OUTPUT_FOLDER\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    std::error_code error;
    // A folder that already exists is not an error, so the tool can be run again over its earlier
    // output.
    std::filesystem::create_directories(out, error);
    if (error) {
        std::fprintf(stderr, "make-card-pictures: cannot make %s: %s\n", out.c_str(), error.message().c_str());
        return 1;
    }
    // Each name is both the key Picture looks up and the file's name, so a new card needs a branch
    // there and an entry here.
    for (const char* name : {"sun", "moon", "star", "heart", "fish", "flower", "tree", "house", "apple", "ball",
                             "cloud", "boat", "back"}) {
        auto png = Draw(Picture(name)).EncodeToPng();
        const auto file = out / (std::string(name) + ".png");
        std::ofstream f(file, std::ios::binary);
        if (!png || !f.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()))) {
            std::fprintf(stderr, "make-card-pictures: cannot write %s\n", file.c_str());
            // Pictures written before the failure stay in the folder.
            return 1;
        }
    }
    return 0;
}
