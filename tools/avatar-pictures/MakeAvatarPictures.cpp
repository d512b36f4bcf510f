// Draws the avatar layer pictures kept under content/avatars: six backgrounds, bodies, faces
// and hair styles, and the extras (nothing, three pairs of glasses, two hats). Every layer is
// a 256 × 256 picture with transparency, drawn so that the layers stack into one icon in the
// order background, body, face, hair, extra. Shapes are signed distances, sampled 4 × 4 per
// pixel for smooth edges; colours are picked to be told apart at a glance.
//
//   make-avatar-pictures --content DIR     writes DIR/avatars/<name>.png

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "engine/graphics/Texture.h"

namespace {

// Changing this does not scale the pictures: most shapes below use fixed coordinates meant for
// 256.
constexpr int kSize = 256;
constexpr float kPi = 3.14159265f;

struct Rgb {
    float r, g, b;
};

// Takes 0xRRGGBB and gives channels from 0 to 1, so 0xff9aa2 becomes about 1.0, 0.60, 0.64.
constexpr Rgb Hex(unsigned v) {
    return {static_cast<float>((v >> 16) & 0xff) / 255.0f, static_cast<float>((v >> 8) & 0xff) / 255.0f,
            static_cast<float>(v & 0xff) / 255.0f};
}

// A t of 0 gives a and 1 gives b; t is not clamped.
Rgb Mix(Rgb a, Rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

struct P {
    float x, y;
};

// A distance function: negative inside the shape.
using Shape = std::function<float(P)>;

float Len(float x, float y) { return std::sqrt(x * x + y * y); }

Shape Circle(float cx, float cy, float r) {
    return [=](P p) { return Len(p.x - cx, p.y - cy) - r; };
}

// Exact on the edge but an estimate elsewhere. Scaling by the smaller radius means it never
// overstates the distance, which Fill relies on when it skips pixels. With radii 9 and 11, a point
// 2 beyond the long end gives (13/11 - 1) * 9, about 1.64.
Shape Ellipse(float cx, float cy, float rx, float ry) {
    return [=](P p) { return (Len((p.x - cx) / rx, (p.y - cy) / ry) - 1.0f) * std::min(rx, ry); };
}

Shape Box(float x0, float y0, float x1, float y1, float radius = 0) {
    const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    // The half sizes shrink by the radius, which is subtracted again at the end to round the
    // corners. The background tile has half size 124 and radius 44, leaving 80; a point on its
    // left edge gives 124 - 80 - 44 = 0. The radius must not exceed half the shorter side.
    const float hx = (x1 - x0) / 2 - radius, hy = (y1 - y0) / 2 - radius;
    return [=](P p) {
        const float qx = std::fabs(p.x - cx) - hx, qy = std::fabs(p.y - cy) - hy;
        // The first term measures points outside the shrunken box, the second those inside it; one
        // of them is always zero.
        return Len(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - radius;
    };
}

// A line with round ends, which reach half the width past both end points. The end points must
// differ, or the division below is by zero.
Shape Segment(float x0, float y0, float x1, float y1, float width) {
    return [=](P p) {
        const float dx = x1 - x0, dy = y1 - y0;
        // The position of the nearest point along the line, held between 0 and 1 so that points
        // past an end measure to that end.
        const float t = std::clamp(((p.x - x0) * dx + (p.y - y0) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
        return Len(p.x - x0 - dx * t, p.y - y0 - dy * t) - width / 2;
    };
}

// The outline closes itself and may be concave. Neighbouring points must differ, since the squared
// edge length is a divisor.
Shape Polygon(std::vector<P> v) {
    return [v = std::move(v)](P p) {
        float d = 1e9f;
        bool inside = false;
        // j trails i by one and starts at the last point, so the closing edge is included.
        for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
            const float ex = v[j].x - v[i].x, ey = v[j].y - v[i].y;
            const float wx = p.x - v[i].x, wy = p.y - v[i].y;
            const float t = std::clamp((wx * ex + wy * ey) / (ex * ex + ey * ey), 0.0f, 1.0f);
            d = std::min(d, Len(wx - ex * t, wy - ey * t));
            // Counts the edges crossed to the right of the point; an odd number means inside. The
            // first test counts a shared corner once and lets through only edges with different y
            // values, so ey is not zero in the division.
            if ((v[i].y > p.y) != (v[j].y > p.y) && p.x < ex * (p.y - v[i].y) / ey + v[i].x) inside = !inside;
        }
        return inside ? -d : d;
    };
}

Shape Star(float cx, float cy, float outer, float inner, int points = 5, float turn = 0) {
    std::vector<P> v;
    for (int i = 0; i < points * 2; ++i) {
        // Starts at minus a quarter turn, which is straight up because y grows downwards. Five
        // points give ten corners, 36 degrees apart, switching between the outer and inner radius.
        const float a = turn - kPi / 2 + static_cast<float>(i) * kPi / static_cast<float>(points);
        const float r = i % 2 == 0 ? outer : inner;
        v.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return Polygon(std::move(v));
}

// The outline of a shape, `width` wide.
Shape Ring(Shape s, float width) {
    // Half of the width lies on either side of the edge, so a ring of width 6 reaches 3 beyond the
    // shape.
    return [=](P p) { return std::fabs(s(p)) - width / 2; };
}

// The overlap: the larger distance is negative only where both are. Used below to clip patterns to
// a tile or shirt.
Shape Both(Shape a, Shape b) {
    return [=](P p) { return std::max(a(p), b(p)); };
}

// The union: the smaller distance is negative where at least one is.
Shape Either(Shape a, Shape b) {
    return [=](P p) { return std::min(a(p), b(p)); };
}

Shape Without(Shape a, Shape b) {
    return [=](P p) { return std::max(a(p), -b(p)); };
}

// The half plane below the line y (greater y, further down the picture).
Shape Below(float y) {
    return [=](P p) { return y - p.y; };
}

Shape Above(float y) {
    return [=](P p) { return p.y - y; };
}

// An arc of a circle's outline under its centre: a smile.
Shape Smile(float cx, float cy, float r, float width, float lift = 0) {
    // Keeps the part of the ring lower than the centre. A positive lift moves the cut down and
    // shortens the arc.
    return Both(Ring(Circle(cx, cy, r), width), Below(cy + lift));
}

// Collects painted shapes in floating point and converts them to bytes once at the end, so
// rounding does not build up with overlapping paint. Later shapes cover earlier ones, so the order
// of calls is part of a drawing.
class Canvas {
public:
    // Starts fully transparent; what stays unpainted lets the layers beneath show.
    Canvas() : pixels_(kSize * kSize, {0, 0, 0, 0}) {}

    void Fill(const Shape& shape, Rgb c, float alpha = 1.0f) {
        constexpr int n = 4;
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                // Far from the edge the whole pixel is in or out: one look decides it.
                const float centre = shape({x + 0.5f, y + 0.5f});
                // A pixel's corner is about 0.71 from its centre, so a distance beyond 1 either
                // way means no edge crosses the pixel. This holds as long as a shape's value
                // changes by no more than about 1.4 per unit; a steeper function would get ragged
                // edges.
                float cover;
                if (centre > 1.0f) continue;
                if (centre < -1.0f) {
                    cover = 1;
                } else {
                    // Counts the sample points inside, at 1/8, 3/8, 5/8 and 7/8 of the pixel each
                    // way. Eight hits of 16 give a cover of 0.5.
                    int hits = 0;
                    for (int sy = 0; sy < n; ++sy)
                        for (int sx = 0; sx < n; ++sx)
                            hits += shape({x + (sx + 0.5f) / n, y + (sy + 0.5f) / n}) < 0;
                    cover = static_cast<float>(hits) / (n * n);
                }
                Over(pixels_[y * kSize + x], c, cover * alpha);
            }
        }
    }

    // Paints the shape, then the same shape's outline in a darker tone: the cartoon look.
    void Draw(const Shape& shape, Rgb c, float outline = 5) {
        Fill(shape, c);
        // Comes after the fill because the outline straddles the edge and the fill would hide its
        // inner half. The default width of 5 adds 2.5 around the shape.
        Fill(Ring(shape, outline), Mix(c, Hex(0x000000), 0.45f));
    }

    engine::graphics::Texture ToTexture() const {
        engine::graphics::Texture t(kSize, kSize);
        std::vector<engine::graphics::Color32> out;
        out.reserve(pixels_.size());
        for (const auto& p : pixels_) {
            // Clamping first keeps small floating-point overshoots from wrapping around in the
            // byte.
            const auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
            // Stored premultiplied while drawing; the picture keeps straight alpha.
            const float a = p[3];
            // Dividing by alpha brings the plain colour back: 0.25 at alpha 0.5 becomes 0.5,
            // stored as 128. Empty pixels are handled apart to avoid dividing by zero.
            out.push_back(a > 0 ? engine::graphics::Color32{byte(p[0] / a), byte(p[1] / a), byte(p[2] / a), byte(a)}
                                : engine::graphics::Color32{0, 0, 0, 0});
        }
        t.SetPixels(out);
        return t;
    }

private:
    // Lays a plain colour with alpha a over a premultiplied pixel. White at 0.2 on an empty pixel
    // stores 0.2 in all four channels, which ToTexture turns back into white with alpha 51.
    static void Over(std::array<float, 4>& d, Rgb c, float a) {
        d[0] = c.r * a + d[0] * (1 - a);
        d[1] = c.g * a + d[1] * (1 - a);
        d[2] = c.b * a + d[2] * (1 - a);
        d[3] = a + d[3] * (1 - a);
    }

    // Row by row from the top, index y * kSize + x.
    std::vector<std::array<float, 4>> pixels_;
};

// ---- the layers -------------------------------------------------------------------------------
// Head centre and size, shared by the face, hair and extra layers so that they fit together.
constexpr float kHeadX = 128, kHeadY = 112, kHeadR = 54;
// The eyes sit 20 either side of the head's centre; glasses use the same values and follow if
// these move.
constexpr float kEyeY = 110, kEyeL = 108, kEyeR = 148;

const Rgb kWhite = Hex(0xffffff);
const Rgb kInk = Hex(0x2b2233);

// Here and in the other layer functions i runs from 0 to 5 and indexes the colours unchecked. It
// is one less than the digit in an avatar code.
Canvas Background(int i) {
    static const Rgb colour[] = {Hex(0x7cc6f2), Hex(0x8fdc9a), Hex(0xffd95a),
                                 Hex(0xff9aa2), Hex(0xb9a3f0), Hex(0xffae5c)};
    Canvas c;
    const Rgb base = colour[i];
    const Rgb light = Mix(base, kWhite, 0.45f);
    // Patterns are clipped to this tile so that the rounded corners stay transparent.
    const Shape tile = Box(4, 4, 252, 252, 44);
    c.Fill(tile, base);
    switch (i) {
        case 0:  // a sun glow behind the head
            c.Fill(Both(tile, Circle(128, 118, 96)), light);
            break;
        case 1:  // polka dots
            // Odd rows shift by 25, about half the spacing of 51, to stagger the dots.
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < 5; ++x)
                    c.Fill(Both(tile, Circle(26.0f + x * 51 + (y % 2) * 25, 26.0f + y * 51, 11)), light);
            break;
        case 2:  // diagonal stripes
            // The stripes run down to the right at 45 degrees, so those starting left of the
            // picture are needed to fill its lower left half.
            for (int k = -6; k < 7; ++k)
                c.Fill(Both(tile, Segment(k * 44.0f, 0, k * 44.0f + 256, 256, 16)), light);
            break;
        case 3:  // stars
            for (P s : {P{44, 48}, P{206, 40}, P{216, 150}, P{36, 170}, P{128, 28}, P{100, 224}, P{196, 228}})
                c.Fill(Both(tile, Star(s.x, s.y, 18, 8)), light);
            break;
        case 4:  // waves
            for (int k = 0; k < 6; ++k) {
                const float y0 = 24.0f + k * 44;
                // Measures straight up and down from a sine line, giving bands 14 high. The slope
                // is gentle enough for Fill's one-look test.
                c.Fill(Both(tile, [y0](P p) { return std::fabs(p.y - y0 - 9 * std::sin(p.x / 20)) - 7; }), light);
            }
            break;
        case 5:  // checks
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    if ((x + y) % 2 == 0) c.Fill(Both(tile, Box(x * 32.0f, y * 32.0f, x * 32.0f + 32, y * 32.0f + 32)), light);
            break;
    }
    // Painted last so that the pattern does not run over the rim.
    c.Fill(Ring(tile, 6), Mix(base, kInk, 0.35f));
    return c;
}

Canvas Body(int i) {
    static const Rgb colour[] = {Hex(0xe8473e), Hex(0x3a7bd5), Hex(0x3fae5a),
                                 Hex(0x8e4fc6), Hex(0xf2b630), Hex(0x1fa5a5)};
    Canvas c;
    const Rgb shirt = colour[i];
    const Rgb trim = Mix(shirt, kWhite, 0.55f);
    // Shoulders running out of the picture's bottom edge.
    const Shape torso = Both(Box(46, 176, 210, 300, 48), Above(252));
    c.Draw(torso, shirt);
    // Two units smaller than the torso, so patterns painted after the outline leave most of it
    // visible.
    const Shape inside = Both(Box(48, 178, 208, 298, 46), Above(250));
    switch (i) {
        case 0:  // round collar
            c.Fill(Both(Ring(Circle(128, 168, 26), 8), inside), trim);
            break;
        case 1:  // stripes
            for (int k = 0; k < 3; ++k) c.Fill(Both(inside, Box(40, 196.0f + k * 20, 216, 206.0f + k * 20)), trim);
            break;
        case 2:  // a collar with a V
            // One concave outline: the outer V reaches down to 214 and the inner one to 196,
            // leaving a band between them.
            c.Fill(Polygon({{104, 176}, {128, 214}, {152, 176}, {140, 176}, {128, 196}, {116, 176}}), trim);
            c.Fill(Circle(128, 228, 4), trim);
            c.Fill(Circle(128, 242, 4), trim);
            break;
        case 3:  // a star on the chest
            c.Draw(Star(128, 220, 22, 10), Hex(0xffe14d), 3);
            break;
        case 4:  // overall straps and a bib
            c.Fill(Both(inside, Box(92, 206, 164, 260, 8)), Hex(0x3b5ba5));
            c.Fill(Both(inside, Segment(80, 176, 98, 214, 12)), Hex(0x3b5ba5));
            c.Fill(Both(inside, Segment(176, 176, 158, 214, 12)), Hex(0x3b5ba5));
            // The buttons follow the straps because they sit on the strap ends.
            c.Fill(Circle(100, 214, 4), Hex(0xffe14d));
            c.Fill(Circle(156, 214, 4), Hex(0xffe14d));
            break;
        case 5:  // a hood behind the neck, and its strings
            // The ellipse's distance is an estimate, so this ring is 10 thick at the bottom but
            // about 26 at the sides.
            c.Fill(Both(Ring(Ellipse(128, 178, 46, 18), 10), inside), Mix(shirt, kInk, 0.25f));
            c.Fill(Segment(116, 186, 112, 226, 4), trim);
            c.Fill(Segment(140, 186, 144, 226, 4), trim);
            c.Fill(Circle(112, 228, 4), trim);
            c.Fill(Circle(144, 228, 4), trim);
            break;
    }
    return c;
}

Canvas Face(int i) {
    static const Rgb skin[] = {Hex(0xffe0c4), Hex(0xf6c8a0), Hex(0xe3a877),
                               Hex(0xc68652), Hex(0x9c6337), Hex(0x6e4326)};
    Canvas c;
    const Rgb s = skin[i];
    const Rgb cheek = Hex(0xff7f8a);
    // Neck and ears come before the head, which then covers their inner parts. The head ends at
    // 166, so the neck shows from there to 184, across the top of the shirt at 176.
    c.Draw(Box(112, 150, 144, 184, 6), Mix(s, kInk, 0.12f), 4);   // neck
    c.Draw(Circle(kHeadX - kHeadR + 2, kHeadY + 6, 12), s, 4);       // ears
    c.Draw(Circle(kHeadX + kHeadR - 2, kHeadY + 6, 12), s, 4);
    c.Draw(Circle(kHeadX, kHeadY, kHeadR), s, 5);
    const Rgb mouth = Hex(0x8a2b3a);
    switch (i) {
        case 0:  // dots and a smile
            c.Fill(Circle(kEyeL, kEyeY, 6), kInk);
            c.Fill(Circle(kEyeR, kEyeY, 6), kInk);
            c.Fill(Smile(128, 126, 18, 5), kInk);
            break;
        case 1:  // big eyes and a wide grin
            for (float x : {kEyeL, kEyeR}) {
                c.Fill(Circle(x, kEyeY, 10), kWhite);
                c.Fill(Ring(Circle(x, kEyeY, 10), 3), kInk);
                c.Fill(Circle(x + 2, kEyeY + 1, 5), kInk);
            }
            // The lower half of a circle. The teeth are clipped to the same circle and painted
            // after it, so they stay within the mouth.
            c.Fill(Both(Circle(128, 132, 20), Below(132)), mouth);
            c.Fill(Both(Box(112, 132, 144, 138), Circle(128, 132, 20)), kWhite);
            break;
        case 2:  // surprised: round mouth, raised brows
            c.Fill(Circle(kEyeL, kEyeY, 6), kInk);
            c.Fill(Circle(kEyeR, kEyeY, 6), kInk);
            c.Fill(Segment(kEyeL - 9, kEyeY - 16, kEyeL + 7, kEyeY - 19, 4), kInk);
            c.Fill(Segment(kEyeR - 7, kEyeY - 19, kEyeR + 9, kEyeY - 16, 4), kInk);
            c.Fill(Ellipse(128, 142, 9, 11), mouth);
            break;
        case 3:  // a wink
            c.Fill(Circle(kEyeL, kEyeY, 6), kInk);
            // Centred 4 above the eye line, so the arc's lowest part falls 4 below it.
            c.Fill(Smile(kEyeR, kEyeY - 4, 8, 4), kInk);
            c.Fill(Smile(132, 126, 16, 5), kInk);
            break;
        case 4:  // freckles and a small smile
            c.Fill(Circle(kEyeL, kEyeY, 5), kInk);
            c.Fill(Circle(kEyeR, kEyeY, 5), kInk);
            for (P f : {P{98, 126}, P{106, 130}, P{102, 122}, P{158, 126}, P{150, 130}, P{154, 122}})
                c.Fill(Circle(f.x, f.y, 2.2f), Mix(s, kInk, 0.45f));
            c.Fill(Smile(128, 130, 12, 4), kInk);
            break;
        case 5:  // happy closed eyes, rosy cheeks and a tongue
            // Keeps the upper half of the ring, so these arcs bend the other way from a smile.
            c.Fill(Both(Ring(Circle(kEyeL, kEyeY + 4, 8), 4), Above(kEyeY + 4)), kInk);
            c.Fill(Both(Ring(Circle(kEyeR, kEyeY + 4, 8), 4), Above(kEyeY + 4)), kInk);
            // Partly transparent, so the skin colour shows through.
            c.Fill(Circle(96, 130, 9), cheek, 0.55f);
            c.Fill(Circle(160, 130, 9), cheek, 0.55f);
            c.Fill(Both(Circle(128, 134, 16), Below(134)), mouth);
            // Clipped to the mouth's circle, which ends at 150; the tongue's own circle would
            // reach 156, over the chin.
            c.Fill(Both(Circle(128, 148, 8), Circle(128, 134, 16)), Hex(0xff6f7d));
            break;
    }
    return c;
}

Canvas Hair(int i) {
    static const Rgb colour[] = {Hex(0x2d2926), Hex(0x7a4a24), Hex(0xf3cf5a),
                                 Hex(0xd9622b), Hex(0x4a2f1d), Hex(0x6c5ce7)};
    Canvas c;
    const Rgb h = colour[i];
    // Hair covers the head above the brow line.
    const Shape cap = Both(Circle(kHeadX, kHeadY - 2, kHeadR + 6), Above(kHeadY - 22));
    switch (i) {
        case 0:  // short, with a side fringe
            // Cap and fringe are joined before drawing so that one outline runs around both, with
            // no dark line where they meet.
            c.Draw(Either(cap, Polygon({{74, 92}, {150, 82}, {112, 104}})), h);
            break;
        case 1:  // spikes
            c.Draw(Either(cap, Polygon({{70, 84}, {78, 36}, {98, 64}, {112, 28}, {128, 60}, {146, 26},
                                        {160, 62}, {180, 36}, {186, 84}})),
                   h);
            break;
        case 2:  // long, down to the shoulders
            // The locks leave the face open between x 90 and 166.
            c.Draw(Either(cap, Either(Box(66, 84, 90, 190, 12), Box(166, 84, 190, 190, 12))), h);
            break;
        case 3:  // curls
            for (int k = 0; k < 9; ++k) {
                // Nine steps over the upper half circle, where the sine is zero or negative and so
                // points up. The curls run from (72, 108) over (128, 58) to (184, 108).
                const float a = kPi + static_cast<float>(k) * kPi / 8;
                c.Draw(Circle(kHeadX + (kHeadR + 2) * std::cos(a), kHeadY - 4 + (kHeadR - 4) * std::sin(a), 16), h, 4);
            }
            // Painted after the curls to hide their inner halves.
            c.Draw(Both(Circle(kHeadX, kHeadY - 4, kHeadR + 2), Above(kHeadY - 26)), h, 4);
            break;
        case 4:  // a bun on top
            // The bun spans y 22 to 66 and the cap starts at 50, so the cap, drawn second, covers
            // the bun's lower end.
            c.Draw(Circle(kHeadX, kHeadY - kHeadR - 14, 22), h);
            c.Draw(cap, h);
            break;
        case 5:  // bunches at the sides, with bows
            c.Draw(Ellipse(60, 122, 18, 28), h);
            c.Draw(Ellipse(196, 122, 18, 28), h);
            c.Draw(cap, h);
            // The bows come last, on top of both the bunches and the cap.
            c.Draw(Polygon({{66, 92}, {54, 82}, {54, 102}}), Hex(0xff5c8a), 3);
            c.Draw(Polygon({{190, 92}, {202, 82}, {202, 102}}), Hex(0xff5c8a), 3);
            break;
    }
    return c;
}

Canvas Extra(int i) {
    Canvas c;
    const Rgb frame = Hex(0x333a4a);
    switch (i) {
        // Leaves the canvas transparent; a picture is still written, because the first choice
        // needs a file as well.
        case 0:  // nothing
            break;
        case 1:  // round glasses
            c.Fill(Ring(Circle(kEyeL, kEyeY, 15), 5), frame);
            c.Fill(Ring(Circle(kEyeR, kEyeY, 15), 5), frame);
            // Lens centres are 40 apart with radius 15, so the bridge spans the gap of 10 from x
            // 123 to 133.
            c.Fill(Segment(kEyeL + 15, kEyeY - 2, kEyeR - 15, kEyeY - 2, 4), frame);
            c.Fill(Circle(kEyeL, kEyeY, 13), kWhite, 0.2f);
            c.Fill(Circle(kEyeR, kEyeY, 13), kWhite, 0.2f);
            break;
        case 2:  // square red frames
            // The frames are wider on the outer side, 17 against 15, which keeps the gap for the
            // bridge at 10.
            c.Fill(Ring(Box(kEyeL - 17, kEyeY - 12, kEyeL + 15, kEyeY + 12, 4), 5), Hex(0xd7263d));
            c.Fill(Ring(Box(kEyeR - 15, kEyeY - 12, kEyeR + 17, kEyeY + 12, 4), 5), Hex(0xd7263d));
            c.Fill(Segment(kEyeL + 15, kEyeY - 3, kEyeR - 15, kEyeY - 3, 4), Hex(0xd7263d));
            break;
        case 3:  // sunglasses
            for (float x : {kEyeL, kEyeR}) {
                c.Fill(Ellipse(x, kEyeY + 1, 17, 13), Hex(0x1b1b2f));
                c.Fill(Ellipse(x - 6, kEyeY - 4, 5, 3), kWhite, 0.6f);
            }
            c.Fill(Segment(kEyeL + 14, kEyeY - 4, kEyeR - 14, kEyeY - 4, 5), Hex(0x1b1b2f));
            break;
        case 4: {  // a cap with a peak
            const Rgb red = Hex(0xe63946);
            c.Draw(Ellipse(150, 76, 48, 10), Mix(red, kInk, 0.2f));
            // The crown is cut at y 78 and painted over the peak, which stays visible below that
            // line and to the right.
            c.Draw(Both(Circle(kHeadX, kHeadY - 12, kHeadR + 8), Above(kHeadY - 34)), red);
            c.Fill(Circle(kHeadX, kHeadY - kHeadR - 20, 6), kWhite);
            break;
        }
        case 5: {  // a party hat
            const Rgb blue = Hex(0x2ec4b6);
            // The tip lies above the picture's top edge; the pompom drawn last covers where it is
            // cut off.
            const Shape cone = Polygon({{92, 74}, {128, -2}, {164, 74}});
            c.Draw(cone, blue);
            // Bands 22 apart, rising to the right and clipped to the cone; the first goes from y
            // 64 to 44.
            for (int k = 0; k < 3; ++k) c.Fill(Both(cone, Segment(80, 64.0f - k * 22, 176, 44.0f - k * 22, 7)), Hex(0xffe14d));
            c.Draw(Circle(128, 8, 9), Hex(0xff5c8a), 3);
            break;
        }
    }
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Draws the avatar layer pictures kept under content/avatars"};
    app.set_version_flag("--version", "1.0");
    std::string content;
    app.add_option("--content", content, "the content folder to write into")->required();
    // Returns from main here when the arguments are wrong or only help or the version was asked
    // for, so no folder is made.
    CLI11_PARSE(app, argc, argv);

    namespace fs = std::filesystem;
    const fs::path folder = fs::path(content) / "avatars";
    fs::create_directories(folder);
    // names[i] is the file name for draw(i), so the two must keep the same order. A code whose
    // fifth field is 5 shows "Hat 1", which is Extra(4), the cap.
    struct Layer {
        std::array<const char*, 6> names;
        Canvas (*draw)(int);
    };
    const Layer layers[] = {
        {{"BG 1", "BG 2", "BG 3", "BG 4", "BG 5", "BG 6"}, &Background},
        {{"Body 1", "Body 2", "Body 3", "Body 4", "Body 5", "Body 6"}, &Body},
        {{"Face 1", "Face 2", "Face 3", "Face 4", "Face 5", "Face 6"}, &Face},
        {{"Hair 1", "Hair 2", "Hair 3", "Hair 4", "Hair 5", "Hair 6"}, &Hair},
        {{"Extra Blank", "Glasses 1", "Glasses 2", "Glasses 3", "Hat 1", "Hat 2"}, &Extra},
    };
    int failures = 0;
    for (const Layer& layer : layers) {
        for (int i = 0; i < 6; ++i) {
            const auto png = layer.draw(i).ToTexture().EncodeToPng();
            const fs::path file = folder / (std::string(layer.names[i]) + ".png");
            std::ofstream out(file, std::ios::binary);
            if (png) out.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
            // A file that could not be opened leaves the stream failed, so this catches it as well
            // as a failed write or encoding.
            if (!png || !out) {
                std::fprintf(stderr, "make-avatar-pictures: cannot write %s\n", file.string().c_str());
                // The loop goes on, so one run reports the other failures too; a single one makes
                // the exit status 1.
                ++failures;
            }
        }
    }
    return failures == 0 ? 0 : 1;
}
