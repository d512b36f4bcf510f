#include "apps/school/AvatarPictures.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "engine/core/Resources.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Text.h"

namespace school {

using engine::graphics::Color;
using engine::graphics::Texture;

namespace {

constexpr const char* kNames[5][6] = {
    {"BG 1", "BG 2", "BG 3", "BG 4", "BG 5", "BG 6"},
    {"Body 1", "Body 2", "Body 3", "Body 4", "Body 5", "Body 6"},
    {"Face 1", "Face 2", "Face 3", "Face 4", "Face 5", "Face 6"},
    {"Hair 1", "Hair 2", "Hair 3", "Hair 4", "Hair 5", "Hair 6"},
    {"Extra Blank", "Glasses 1", "Glasses 2", "Glasses 3", "Hat 1", "Hat 2"},
};

// A picture painted with soft-edged shapes, one over the other.
class Painter {
public:
    Painter() : px_(static_cast<std::size_t>(AvatarPictures::kSize) * AvatarPictures::kSize, Color::Clear()) {}

    template <class Distance>
    void Fill(Color c, Distance d) {
        for (int y = 0; y < AvatarPictures::kSize; ++y)
            for (int x = 0; x < AvatarPictures::kSize; ++x) {
                const float a = std::clamp(0.5f - d(glm::vec2(x + 0.5f, y + 0.5f)), 0.0f, 1.0f) * c.a;
                if (a <= 0) continue;
                Color& o = px_[static_cast<std::size_t>(y) * AvatarPictures::kSize + static_cast<std::size_t>(x)];
                const float out = a + o.a * (1 - a);
                o = {(c.r * a + o.r * o.a * (1 - a)) / out, (c.g * a + o.g * o.a * (1 - a)) / out,
                     (c.b * a + o.b * o.a * (1 - a)) / out, out};
            }
    }
    void Disc(Color c, glm::vec2 centre, float r) {
        Fill(c, [=](glm::vec2 p) { return glm::length(p - centre) - r; });
    }
    void Ellipse(Color c, glm::vec2 centre, glm::vec2 r) {
        Fill(c, [=](glm::vec2 p) {
            const glm::vec2 q = (p - centre) / r;
            return (glm::length(q) - 1.0f) * std::min(r.x, r.y);
        });
    }
    void Ring(Color c, glm::vec2 centre, float r, float width) {
        Fill(c, [=](glm::vec2 p) { return std::abs(glm::length(p - centre) - r) - width / 2; });
    }
    void Box(Color c, glm::vec2 lo, glm::vec2 hi, float radius = 0) {
        Fill(c, [=](glm::vec2 p) {
            const glm::vec2 centre = (lo + hi) * 0.5f, half = (hi - lo) * 0.5f - glm::vec2(radius);
            const glm::vec2 q = glm::abs(p - centre) - half;
            return glm::length(glm::max(q, glm::vec2(0))) + std::min(std::max(q.x, q.y), 0.0f) - radius;
        });
    }
    void Triangle(Color c, glm::vec2 a, glm::vec2 b, glm::vec2 d) {
        Fill(c, [=](glm::vec2 p) {
            auto edge = [&](glm::vec2 u, glm::vec2 v) {
                const glm::vec2 e = v - u;
                const glm::vec2 n = glm::normalize(glm::vec2(e.y, -e.x));
                return glm::dot(p - u, n);
            };
            const float s = (b.x - a.x) * (d.y - a.y) - (b.y - a.y) * (d.x - a.x) > 0 ? -1.0f : 1.0f;
            return std::max({edge(a, b) * s, edge(b, d) * s, edge(d, a) * s});
        });
    }
    // The lower half of a ring: a smile.
    void Smile(Color c, glm::vec2 centre, float r, float width) {
        Fill(c, [=](glm::vec2 p) {
            const float ring = std::abs(glm::length(p - centre) - r) - width / 2;
            return std::max(ring, centre.y + r * 0.2f - p.y);
        });
    }

    std::vector<std::uint8_t> Png() const {
        Texture t(AvatarPictures::kSize, AvatarPictures::kSize);
        for (int y = 0; y < AvatarPictures::kSize; ++y)
            for (int x = 0; x < AvatarPictures::kSize; ++x)
                t.SetPixel(x, y, px_[static_cast<std::size_t>(y) * AvatarPictures::kSize + static_cast<std::size_t>(x)]);
        auto png = t.EncodeToPng();
        return png ? *png : std::vector<std::uint8_t>{};
    }

private:
    std::vector<Color> px_;
};

Color Hex(unsigned rgb) {
    return {static_cast<float>((rgb >> 16) & 0xFF) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
            static_cast<float>(rgb & 0xFF) / 255.0f, 1.0f};
}

constexpr unsigned kBackgrounds[6] = {0xA8DADC, 0xFFD6A5, 0xCDB4DB, 0xB9FBC0, 0xFFADAD, 0xFDFFB6};
constexpr unsigned kShirts[6] = {0x2A9D8F, 0xE76F51, 0x457B9D, 0xF4A261, 0x8E7DBE, 0x6A994E};
constexpr unsigned kSkins[6] = {0xFFE0BD, 0xF1C27D, 0xE0AC69, 0xC68642, 0x8D5524, 0xFFDBAC};
constexpr unsigned kHair[6] = {0x6F4E37, 0x2B2B2B, 0xE6C35C, 0xB5542D, 0x4A3728, 0x9AA5B1};

const glm::vec2 kFace{64, 60};
constexpr float kFaceR = 30;

std::vector<std::uint8_t> Draw(int layer, int n) {
    Painter p;
    const Color ink = Hex(0x264653);
    switch (layer) {
        case 0:
            p.Disc(Hex(kBackgrounds[n]), {64, 64}, 62);
            p.Disc(Color(1, 1, 1, 0.25f), {44, 40}, 16);
            break;
        case 1: {
            const Color shirt = Hex(kShirts[n]);
            p.Ellipse(shirt, {64, 132}, {50, 44});
            // A collar, a stripe or a pocket tells the shirts apart besides their colour.
            if (n % 3 == 0) p.Triangle(Color(1, 1, 1, 0.9f), {52, 92}, {76, 92}, {64, 106});
            if (n % 3 == 1) p.Box(Color(1, 1, 1, 0.55f), {18, 108}, {110, 114});
            if (n % 3 == 2) p.Box(Color(1, 1, 1, 0.6f), {72, 104}, {88, 118}, 3);
            break;
        }
        case 2: {
            const Color skin = Hex(kSkins[n]);
            p.Box(skin, {56, 80}, {72, 98}, 4);  // neck
            p.Disc(skin, kFace, kFaceR);
            p.Disc(skin, {kFace.x - kFaceR, kFace.y + 2}, 6);  // ears
            p.Disc(skin, {kFace.x + kFaceR, kFace.y + 2}, 6);
            p.Disc(ink, {kFace.x - 11, kFace.y - 2}, 3.6f);
            p.Disc(ink, {kFace.x + 11, kFace.y - 2}, 3.6f);
            p.Disc(Color(1, 0.45f, 0.45f, 0.35f), {kFace.x - 18, kFace.y + 10}, 5);
            p.Disc(Color(1, 0.45f, 0.45f, 0.35f), {kFace.x + 18, kFace.y + 10}, 5);
            p.Smile(ink, {kFace.x, kFace.y + 4}, 11 - static_cast<float>(n % 3), 3);
            break;
        }
        case 3: {
            const Color hair = Hex(kHair[n]);
            auto cap = [&] {  // hair over the top of the head, above the eyes
                p.Fill(hair, [&](glm::vec2 q) {
                    const float d = glm::length(q - glm::vec2(kFace.x, kFace.y - 2)) - (kFaceR + 3);
                    return std::max(d, q.y - (kFace.y - 12));
                });
            };
            switch (n) {
                case 0: cap(); break;
                case 1: cap(); p.Disc(hair, {64, 22}, 13); break;                                    // a bun
                case 2: cap(); p.Box(hair, {30, 46}, {42, 96}, 6); p.Box(hair, {86, 46}, {98, 96}, 6); break;  // long
                case 3:                                                                              // curls
                    for (int i = 0; i < 7; ++i) {
                        const float a = 3.14159f * (0.05f + 0.9f * static_cast<float>(i) / 6.0f);
                        p.Disc(hair, {kFace.x - std::cos(a) * 30, kFace.y - 8 - std::sin(a) * 24}, 11);
                    }
                    break;
                case 4:                                                                              // spikes
                    cap();
                    for (int i = 0; i < 5; ++i) {
                        const float x = 40 + 12 * static_cast<float>(i);
                        p.Triangle(hair, {x - 7, 40}, {x + 7, 40}, {x, 22});
                    }
                    break;
                default: cap(); p.Disc(hair, {30, 56}, 10); p.Disc(hair, {98, 56}, 10); break;      // bunches
            }
            break;
        }
        default: {
            const Color frame = Hex(0x264653);
            switch (n) {
                case 0: break;  // nothing
                case 1: p.Ring(frame, {kFace.x - 12, kFace.y - 2}, 9, 3); p.Ring(frame, {kFace.x + 12, kFace.y - 2}, 9, 3);
                        p.Box(frame, {kFace.x - 4, kFace.y - 4}, {kFace.x + 4, kFace.y - 1}); break;
                case 2: p.Box(Hex(0xE63946), {kFace.x - 23, kFace.y - 10}, {kFace.x - 3, kFace.y + 6}, 3);
                        p.Box(Hex(0xE63946), {kFace.x + 3, kFace.y - 10}, {kFace.x + 23, kFace.y + 6}, 3);
                        p.Box(Color(1, 1, 1, 0.85f), {kFace.x - 20, kFace.y - 7}, {kFace.x - 6, kFace.y + 3}, 2);
                        p.Box(Color(1, 1, 1, 0.85f), {kFace.x + 6, kFace.y - 7}, {kFace.x + 20, kFace.y + 3}, 2);
                        p.Disc(ink, {kFace.x - 11, kFace.y - 2}, 3.6f); p.Disc(ink, {kFace.x + 11, kFace.y - 2}, 3.6f); break;
                case 3: p.Box(Hex(0x1D1D1D), {kFace.x - 25, kFace.y - 9}, {kFace.x + 25, kFace.y + 5}, 6); break;  // sun glasses
                case 4: p.Ellipse(Hex(0x457B9D), {64, 30}, {34, 20}); p.Box(Hex(0x457B9D), {64, 28}, {106, 38}, 5);  // a cap
                        p.Disc(Hex(0xF4A261), {64, 12}, 5); break;
                default: p.Triangle(Hex(0xFFB703), {40, 34}, {88, 34}, {64, -8});  // a party hat
                         p.Disc(Hex(0xE76F51), {64, -6}, 7); p.Disc(Hex(0xE76F51), {56, 22}, 4); p.Disc(Hex(0x2A9D8F), {70, 14}, 4);
                         break;
            }
        }
    }
    return p.Png();
}

std::map<std::string, engine::graphics::SpritePtr, std::less<>>& Decoded() {
    static auto* m = new std::map<std::string, engine::graphics::SpritePtr, std::less<>>();
    return *m;
}

}  // namespace

void AvatarPictures::RegisterAll() {
    for (int layer = 0; layer < 5; ++layer)
        for (int n = 0; n < 6; ++n) {
            const std::string path = std::string("Avatar/") + kNames[layer][n];
            if (!engine::Resources::Exists(path)) engine::Resources::RegisterBytes(path + ".png", Draw(layer, n));
        }
}

std::string_view AvatarPictures::NameFor(int layer, std::string_view field) {
    if (layer < 0 || layer > 4 || field.size() != 1 || field[0] < '1' || field[0] > '6') return {};
    return kNames[layer][field[0] - '1'];
}

engine::graphics::SpritePtr AvatarPictures::Picture(std::string_view name) {
    auto& m = Decoded();
    if (auto it = m.find(name); it != m.end()) return it->second;
    engine::graphics::SpritePtr sprite;
    if (auto bytes = engine::Resources::LoadBytes(std::string("Avatar/") + std::string(name)))
        if (auto t = Texture::FromPng(*bytes)) sprite = engine::graphics::Sprite::Create(*t);
    m.emplace(std::string(name), sprite);
    return sprite;
}

AvatarIcon AvatarIcon::Make(engine::ui::ScreenRect& rect) {
    AvatarIcon icon;
    for (int layer = 0; layer < 5; ++layer) {
        auto& r = engine::ui::ScreenRect::Create(std::string("layer ") + std::to_string(layer), &rect);
        r.Fill();
        auto& im = r.sceneObject().Add<engine::ui::Image>();
        im.SetHitTarget(false);
        im.sprite = AvatarPictures::Picture(kNames[layer][0]);
        icon.layers[static_cast<std::size_t>(layer)] = &im;
    }
    return icon;
}

std::optional<std::array<int, 5>> AvatarPictures::Fields(std::string_view code) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = code.find(',', start);
        parts.push_back(code.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    if (parts.size() < 5) return std::nullopt;
    std::array<int, 5> out{};
    for (std::size_t i = 0; i < 5; ++i) {
        std::string_view f = parts[i];
        while (!f.empty() && std::isspace(static_cast<unsigned char>(f.front()))) f.remove_prefix(1);
        while (!f.empty() && std::isspace(static_cast<unsigned char>(f.back()))) f.remove_suffix(1);
        out[i] = f.size() == 1 && f[0] >= '1' && f[0] <= '6' ? f[0] - '0' : 0;
    }
    return out;
}

void AvatarIcon::SetCode(std::string_view code) {
    const auto fields = AvatarPictures::Fields(code);
    if (!fields) return;
    for (int layer = 0; layer < 5; ++layer) {
        const int v = (*fields)[static_cast<std::size_t>(layer)];
        if (v == 0 || !layers[static_cast<std::size_t>(layer)]) continue;
        layers[static_cast<std::size_t>(layer)]->sprite = AvatarPictures::Picture(kNames[layer][v - 1]);
    }
}

}  // namespace school
