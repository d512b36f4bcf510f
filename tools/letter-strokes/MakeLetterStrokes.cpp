// make-letter-strokes FONT.jhf TEACHING.txt OUTPUT_FOLDER
//
// Makes the letter-tracing content from a single-line stroke font: for each Latin letter its
// strokes (in teaching order and direction), the numbered tracing points along them, and the
// button pictures of the alphabet menu and the writing stage. Writes letters.json and PNG
// files into OUTPUT_FOLDER. The same inputs always give the same bytes.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/graphics/Texture.h"

namespace {

using engine::graphics::Color32;
using engine::graphics::Texture;

struct Point {
    double x = 0, y = 0;
};
using Stroke = std::vector<Point>;

// A stroke font file: one glyph per record, the glyph for ASCII c at record c - 32. A record
// is a number (5 columns), a count of coordinate pairs (3 columns) and the pairs, each
// coordinate a letter counted from 'R'; the first pair is the glyph's left and right edge, and
// " R" lifts the pen. Records may wrap onto further lines.
std::vector<std::vector<Stroke>> ReadFont(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<std::vector<Stroke>> glyphs;
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() < 8) continue;
        const int pairs = std::stoi(line.substr(5, 3));
        std::string data = line.substr(8);
        while (static_cast<int>(data.size()) < pairs * 2 && std::getline(in, line)) data += line;
        std::vector<Stroke> strokes(1);
        for (int i = 1; i < pairs && 2 * i + 1 < static_cast<int>(data.size()); ++i) {
            const char cx = data[2 * i], cy = data[2 * i + 1];
            if (cx == ' ' && cy == 'R') {
                strokes.emplace_back();
                continue;
            }
            strokes.back().push_back({double(cx - 'R'), double(cy - 'R')});
        }
        std::erase_if(strokes, [](const Stroke& s) { return s.empty(); });
        glyphs.push_back(std::move(strokes));
    }
    return glyphs;
}

double Distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

double Length(const Stroke& s) {
    double total = 0;
    for (std::size_t i = 1; i < s.size(); ++i) total += Distance(s[i - 1], s[i]);
    return total;
}

// The largest distance between two points of a stroke: how far it reaches, however long the
// path that draws it (the font draws the dots of i and j as small diamonds).
double Extent(const Stroke& s) {
    double most = 0;
    for (const Point a : s)
        for (const Point b : s) most = std::max(most, Distance(a, b));
    return most;
}

bool IsStraight(const Stroke& s) { return s.size() == 2 || Length(s) < Distance(s.front(), s.back()) * 1.02; }

// Evenly spaced points along a stroke, both ends included.
Stroke Sample(const Stroke& s, int count) {
    Stroke out;
    const double total = Length(s);
    for (int k = 0; k < count; ++k) {
        double want = total * k / (count - 1), walked = 0;
        Point p = s.back();
        for (std::size_t i = 1; i < s.size(); ++i) {
            const double step = Distance(s[i - 1], s[i]);
            if (walked + step >= want && step > 0) {
                const double f = (want - walked) / step;
                p = {s[i - 1].x + (s[i].x - s[i - 1].x) * f, s[i - 1].y + (s[i].y - s[i - 1].y) * f};
                break;
            }
            walked += step;
        }
        out.push_back(p);
    }
    return out;
}

struct Teaching {
    std::vector<int> order;    // font stroke numbers, 0-based
    std::vector<bool> reverse;
};

std::map<char, Teaching> ReadTeaching(const std::filesystem::path& file) {
    std::map<char, Teaching> out;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string letter, stroke;
        words >> letter;
        Teaching t;
        while (words >> stroke) {
            t.reverse.push_back(stroke.back() == 'r');
            t.order.push_back(std::stoi(stroke) - 1);
        }
        out[letter[0]] = t;
    }
    return out;
}

// Pictures ---------------------------------------------------------------------------------

struct Canvas {
    Texture texture;
    explicit Canvas(int size) : texture(size, size) {}

    void Cover(const std::function<double(double, double)>& coverage, Color32 color) {
        const int w = texture.width();
        for (int y = 0; y < w; ++y)
            for (int x = 0; x < w; ++x) {
                const double c = std::clamp(coverage(x + 0.5, y + 0.5), 0.0, 1.0);
                if (c <= 0) continue;
                Color32 under = texture.GetPixel(x, y);
                auto mix = [&](uint8_t a, uint8_t b) { return uint8_t(std::lround(a + (b - a) * c)); };
                const double alpha = under.a / 255.0 + c * (1 - under.a / 255.0);
                texture.SetPixel(x, y, Color32{mix(under.r, color.r), mix(under.g, color.g), mix(under.b, color.b),
                                               uint8_t(std::lround(alpha * 255))});
            }
    }
    // A rounded tile filling the picture, with an edge.
    void Tile(Color32 edge, Color32 fill) {
        const double n = texture.width();
        auto rounded = [n](double inset, double radius) {
            return [=](double x, double y) {
                const double qx = std::max(std::abs(x - n / 2) - (n / 2 - inset - radius), 0.0);
                const double qy = std::max(std::abs(y - n / 2) - (n / 2 - inset - radius), 0.0);
                return radius - std::hypot(qx, qy) + 0.5;
            };
        };
        Cover(rounded(2, n * 0.16), edge);
        Cover(rounded(n * 0.06, n * 0.12), fill);
    }
    // Round-capped thick lines through points given in pixels.
    void Lines(const std::vector<Stroke>& strokes, double width, Color32 color) {
        Cover(
            [&](double x, double y) {
                double best = 1e9;
                for (const Stroke& s : strokes) {
                    if (s.size() == 1) best = std::min(best, Distance(s[0], {x, y}));
                    for (std::size_t i = 1; i < s.size(); ++i) {
                        const Point a = s[i - 1], b = s[i];
                        const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
                        const double t = len2 > 0 ? std::clamp(((x - a.x) * dx + (y - a.y) * dy) / len2, 0.0, 1.0) : 0;
                        best = std::min(best, Distance({a.x + dx * t, a.y + dy * t}, {x, y}));
                    }
                }
                return width / 2 - best + 0.5;
            },
            color);
    }
    bool Save(const std::filesystem::path& file) const {
        auto png = texture.EncodeToPng();
        std::ofstream out(file, std::ios::binary);
        return png && out.write(reinterpret_cast<const char*>(png->data()), std::streamsize(png->size()));
    }
};

// A tracing point's circle, in font units (the game's radius over its letter scale), and how
// close two strokes' points must be to be one point: well inside the circle, so a finger on
// a stroke's start is always on that point.
constexpr double kPointRadius = 0.36 / 0.28;
constexpr double kShared = 0.8;

Color32 Rgb(int r, int g, int b) { return {uint8_t(r), uint8_t(g), uint8_t(b), 255}; }

// Font units: the letters stand between y = -12 (cap height) and 9 (the baseline), descenders
// reach 16; y runs down.
constexpr double kTop = -18, kBottom = 18;

std::vector<Stroke> ToPixels(const std::vector<Stroke>& strokes, double size) {
    std::vector<Stroke> out;
    for (const Stroke& s : strokes) {
        Stroke p;
        for (Point q : s) p.push_back({size / 2 + q.x * size / (kBottom - kTop), size / 2 + (q.y - 2) * size / (kBottom - kTop)});
        out.push_back(p);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: make-letter-strokes FONT.jhf TEACHING.txt OUTPUT_FOLDER\n");
        return 2;
    }
    const auto glyphs = ReadFont(argv[1]);
    if (glyphs.size() < 96 - 1) {
        std::fprintf(stderr, "make-letter-strokes: %s is not a stroke font with the ASCII letters\n", argv[1]);
        return 1;
    }
    const auto teaching = ReadTeaching(argv[2]);
    const std::filesystem::path out = argv[3];
    std::filesystem::create_directories(out / "buttons");

    nlohmann::ordered_json letters = nlohmann::ordered_json::array();
    const std::string alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (char c : alphabet) {
        std::vector<Stroke> strokes = glyphs[std::size_t(c - 32)];
        if (auto t = teaching.find(c); t != teaching.end()) {
            std::vector<Stroke> taught;
            for (std::size_t i = 0; i < t->second.order.size(); ++i) {
                Stroke s = strokes.at(std::size_t(t->second.order[i]));
                if (t->second.reverse[i]) std::reverse(s.begin(), s.end());
                taught.push_back(s);
            }
            strokes = taught;
        }
        for (Stroke& s : strokes) {
            if (!IsStraight(s) || s.size() < 2) continue;
            const double dx = s.back().x - s.front().x, dy = s.back().y - s.front().y;
            if ((std::abs(dy) >= std::abs(dx) && dy < 0) || (std::abs(dy) < std::abs(dx) && dx < 0))
                std::reverse(s.begin(), s.end());
        }
        // Tracing points: a few per stroke, shared where two strokes meet, one for a dot.
        std::vector<Point> points;
        auto indexOf = [&](Point p) {
            for (std::size_t i = 0; i < points.size(); ++i)
                if (Distance(points[i], p) < kShared) return int(i) + 1;
            points.push_back(p);
            return int(points.size());
        };
        nlohmann::ordered_json parts = nlohmann::ordered_json::array(), paths = nlohmann::ordered_json::array();
        for (const Stroke& s : strokes) {
            const double length = Length(s);
            // A dot is tapped at its centre, not traced around from a corner.
            const bool dot = length < 4 || Extent(s) < 3;
            nlohmann::ordered_json order = nlohmann::ordered_json::array();
            nlohmann::ordered_json path = nlohmann::ordered_json::array();
            if (dot) {
                // The middle of what it covers: a closed outline repeats its first point.
                Point low = s.front(), high = s.front();
                for (Point p : s) {
                    low = {std::min(low.x, p.x), std::min(low.y, p.y)};
                    high = {std::max(high.x, p.x), std::max(high.y, p.y)};
                }
                const Point centre{(low.x + high.x) / 2, (low.y + high.y) / 2};
                order.push_back(indexOf(centre));
                path.push_back({centre.x, -centre.y});
            } else {
                const int count = std::clamp(int(std::lround(length / 5)) + 1, 2, 7);
                for (Point p : Sample(s, count)) {
                    const int index = indexOf(p);
                    if (order.empty() || order.back() != index) order.push_back(index);
                }
                for (Point p : s) path.push_back({p.x, -p.y});
            }
            parts.push_back({{"order", order}, {"dot", dot}});
            paths.push_back(path);
        }
        // A stroke's order is what drawing it along its path records: at each step the point
        // whose circle holds the finger (the lowest number where circles overlap, as the game's
        // hit test finds it), each change of point once. Points of other strokes that the path
        // passes over so belong to it, and a closed stroke comes back to its first point.
        for (std::size_t k = 0; k < strokes.size(); ++k) {
            if (parts[k]["dot"].get<bool>()) continue;
            nlohmann::ordered_json passed = nlohmann::ordered_json::array();
            const Stroke& s = strokes[k];
            auto visit = [&](Point at) {
                for (std::size_t i = 0; i < points.size(); ++i)
                    if (Distance(points[i], at) <= kPointRadius) {
                        if (passed.empty() || passed.back() != int(i) + 1) passed.push_back(int(i) + 1);
                        return;
                    }
            };
            visit(s.front());
            for (std::size_t j = 1; j < s.size(); ++j) {
                const int steps = std::max(1, int(std::ceil(Distance(s[j - 1], s[j]) / 0.2)));
                for (int t = 1; t <= steps; ++t)
                    visit({s[j - 1].x + (s[j].x - s[j - 1].x) * t / steps, s[j - 1].y + (s[j].y - s[j - 1].y) * t / steps});
            }
            parts[k]["order"] = passed;
        }
        nlohmann::ordered_json tracing = nlohmann::ordered_json::array();
        for (Point p : points) tracing.push_back({p.x, -p.y});
        letters.push_back({{"name", std::string(1, c)}, {"points", tracing}, {"parts", parts}, {"strokes", paths}});

        // The menu's button: the letter on a tile, and its pressed picture.
        for (bool pressed : {false, true}) {
            Canvas tile(128);
            tile.Tile(pressed ? Rgb(230, 140, 30) : Rgb(70, 90, 140), pressed ? Rgb(255, 236, 170) : Rgb(255, 251, 240));
            tile.Lines(ToPixels(strokes, 128), 10, pressed ? Rgb(200, 70, 40) : Rgb(40, 70, 160));
            const auto name = out / "buttons" / ((std::isupper(static_cast<unsigned char>(c)) ? "upper-" : "lower-") +
                                                 std::string(1, char(std::tolower(c))) + (pressed ? "-pressed" : "") + ".png");
            if (!tile.Save(name)) {
                std::fprintf(stderr, "make-letter-strokes: cannot write %s\n", name.c_str());
                return 1;
            }
        }
    }

    // The writing stage's buttons, drawn as simple symbols on the same tiles.
    const std::map<std::string, std::vector<Stroke>> icons = {
        {"next", {{{40, 64}, {88, 64}}, {{68, 40}, {90, 64}, {68, 88}}}},
        {"previous", {{{88, 64}, {40, 64}}, {{60, 40}, {38, 64}, {60, 88}}}},
        {"erase", {{{44, 44}, {84, 84}}, {{84, 44}, {44, 84}}}},
        {"menu", {{{38, 62}, {64, 38}, {90, 62}}, {{46, 58}, {46, 90}, {82, 90}, {82, 58}}}},
        {"music", {{{52, 88}, {52, 40}, {86, 34}, {86, 80}}, {{46, 88}}, {{80, 82}}}},
    };
    for (const auto& [name, lines] : icons)
        for (bool pressed : {false, true}) {
            Canvas tile(128);
            tile.Tile(pressed ? Rgb(230, 140, 30) : Rgb(70, 90, 140), pressed ? Rgb(255, 236, 170) : Rgb(255, 251, 240));
            tile.Lines(lines, 12, pressed ? Rgb(200, 70, 40) : Rgb(40, 70, 160));
            if (name == "music") tile.Lines({{{46, 88}}, {{80, 82}}}, 22, pressed ? Rgb(200, 70, 40) : Rgb(40, 70, 160));
            if (!tile.Save(out / "buttons" / (name + (pressed ? "-pressed" : "") + ".png"))) return 1;
        }

    std::ofstream json(out / "letters.json");
    json << nlohmann::ordered_json{{"font", std::filesystem::path(argv[1]).filename().string()}, {"letters", letters}}.dump(1)
         << "\n";
    return json ? 0 : 1;
}
