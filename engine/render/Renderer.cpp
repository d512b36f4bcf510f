/*
 * Draws a frame in two passes: the scene renderer's 3D pass, then one list of textured triangles
 * with the 2D stage, the screen canvases and the immediate panels on top. Collect fills that list
 * on the CPU, in pixels with y down, and places the glyphs it needs in the atlas; Submit then
 * uploads the new glyph rows and the geometry and draws batch by batch. Both passes share the
 * atlas texture and the texture cache. Init has to succeed before a frame is drawn, and the target
 * is bound before GL calls are made.
 */
#include "engine/render/Renderer.h"

#include "engine/render/GlProgram.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include <epoxy/gl.h>
#include <imgui.h>

#include "engine/camera/Camera.h"
#include "engine/camera/LineDrawing.h"
#include "engine/camera/SpriteDrawing.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/FrameClock.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/TextureImage.h"
#include "engine/ui/ScreenRect.h"
#include "engine/ui/TextInput.h"
#include "engine/ui/immediate/ImmediateUi.h"

namespace engine::render {

namespace {

using graphics::Color32;

// Sprites on the 2D stage: this many of their pixels make one world unit.
constexpr float kSpritePixelsPerUnit = 100.0f;

// The one shader: vertex colour times the texture, or times the atlas's coverage channel.
// Written in the common subset of GLSL 3.30 and GLSL ES 3.00; the version line is chosen
// by the target.
constexpr const char* kVertexBody = R"(
uniform vec2 uScreen;
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPosition.x / uScreen.x * 2.0 - 1.0, 1.0 - aPosition.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";
// Coverage mode takes its strength from the red channel alone, because the atlas is a one-channel
// texture: a text colour of alpha 0.8 on a texel of 0.5 gives alpha 0.4 and leaves the colour's
// rgb as it is.
constexpr const char* kFragmentBody = R"(
uniform sampler2D uTexture;
uniform int uCoverage;
in vec2 vUv;
in vec4 vColor;
out vec4 outColor;
void main() {
    vec4 t = texture(uTexture, vUv);
    outColor = uCoverage == 1 ? vec4(vColor.rgb, vColor.a * t.r) : vColor * t;
}
)";

// GLSL wants the version line ahead of any other code, so it is put in front of the body here. The
// ES header also sets a float precision, since fragment shaders in ES have no default one.
std::string ShaderSource(GlFlavour flavour, const char* body) {
    return std::string(flavour == GlFlavour::DesktopCore ? "#version 330 core\n"
                                                         : "#version 300 es\nprecision mediump float;\n") +
           body;
}


Color32 ToBytes(const graphics::Color& c) { return c.ToColor32(); }

// A filled circle as a fan, with enough sides that its edge looks round at its size.
void AddDisc(DrawList& out, glm::vec2 centre, float radius, Color32 colour) {
    if (radius <= 0) return;
    // The side count follows the radius within 8 to 48: a radius of 20 pixels gets 16 sides, one
    // under 10 gets 8, and from 60 upwards it stays at 48.
    const int sides = std::clamp(static_cast<int>(radius * 0.8f), 8, 48);
    std::vector<DrawVertex> v;
    std::vector<std::uint32_t> idx;
    v.reserve(static_cast<std::size_t>(sides) + 1);
    idx.reserve(static_cast<std::size_t>(sides) * 3);
    v.push_back({centre, DrawList::kSolidUv, colour});
    for (int k = 0; k < sides; ++k) {
        const float a = 6.2831853f * static_cast<float>(k) / static_cast<float>(sides);
        v.push_back({centre + radius * glm::vec2(std::cos(a), std::sin(a)), DrawList::kSolidUv, colour});
        // Vertex 0 is the centre and the rim starts at 1. The remainder closes the fan: with 8
        // sides the last triangle is 0, 8, 1.
        idx.insert(idx.end(), {0u, static_cast<std::uint32_t>(k + 1), static_cast<std::uint32_t>((k + 1) % sides + 1)});
    }
    out.AddTriangles(nullptr, v, idx);
}

// Turns y-up screen coordinates into the list's y-down ones; in a frame 600 high, y 100 becomes
// 500. Applying it twice gives the first value back.
glm::vec2 Flip(glm::vec2 p, float height) { return {p.x, height - p.y}; }

// The picture's part of its texture as UVs (0, 0 the texture's top-left).
void SpriteUv(const graphics::Sprite& s, glm::vec2& uvMin, glm::vec2& uvMax) {
    // The sprite must have a texture, which the callers check first. Taking at least 1 for the
    // sizes keeps an empty texture from causing a division by zero. A rectangle at x 64, 32 wide,
    // in a texture 256 wide spans u 0.25 to 0.375.
    const auto& t = s.texture();
    const float w = static_cast<float>(std::max(t->width(), 1)), h = static_cast<float>(std::max(t->height(), 1));
    uvMin = {s.rect().x / w, s.rect().y / h};
    uvMax = {(s.rect().x + s.rect().width) / w, (s.rect().y + s.rect().height) / h};
}

// Shrinks the box about its centre to the given width over height, cutting the side that is too
// long: 200 by 100 with aspect 1 becomes 100 by 100, with x running from 50 to 150. The box is
// left alone when the aspect is zero, negative or NaN, or when the box has no area.
void FitAspect(glm::vec2& mn, glm::vec2& mx, float aspect) {
    if (!(aspect > 0)) return;
    const glm::vec2 size = mx - mn;
    if (size.x <= 0 || size.y <= 0) return;
    glm::vec2 fit = size;
    if (size.x / size.y > aspect) fit.x = size.y * aspect;
    else fit.y = size.x / aspect;
    const glm::vec2 c = (mn + mx) * 0.5f;
    mn = c - fit * 0.5f;
    mx = c + fit * 0.5f;
}

void DrawRadial(DrawList& out, const std::shared_ptr<const graphics::Texture>& tex, glm::vec2 mn, glm::vec2 mx,
                glm::vec2 uvMin, glm::vec2 uvMax, float amount, bool counterClockwise, Color32 col) {
    constexpr int kSegments = 48;
    // The step count grows with the amount, so that steps stay at 7.5 degrees or less: a quarter
    // gives 12 steps over 90 degrees. At least one step is kept, so a tiny amount still has a
    // triangle.
    const int n = std::max(1, static_cast<int>(std::ceil(kSegments * amount)));
    std::vector<DrawVertex> v;
    std::vector<std::uint32_t> idx;
    v.reserve(static_cast<std::size_t>(n) + 2);
    // Position and UV come from the same fraction, so the picture stays in place and the wedge
    // merely uncovers part of it.
    auto at = [&](glm::vec2 f) {  // f: -1..1 across the rectangle, y down
        const glm::vec2 t = (f + 1.0f) * 0.5f;
        v.push_back({mn + (mx - mn) * t, uvMin + (uvMax - uvMin) * t, col});
    };
    at({0, 0});
    for (int i = 0; i <= n; ++i) {
        const float a = 2.0f * std::numbers::pi_v<float> * amount * static_cast<float>(i) / static_cast<float>(n);
        // From the top, clockwise on the screen unless told otherwise; the square's edge, not a circle.
        glm::vec2 d{std::sin(counterClockwise ? -a : a), -std::cos(a)};
        // Dividing by the larger coordinate pushes the direction out to the edge of the -1..1
        // square. Sine and cosine are not both zero, so the divisor is not zero either.
        d /= std::max(std::abs(d.x), std::abs(d.y));
        at(d);
        if (i > 0) {
            idx.push_back(0);
            idx.push_back(static_cast<std::uint32_t>(i));
            idx.push_back(static_cast<std::uint32_t>(i + 1));
        }
    }
    out.AddTriangles(tex, v, idx);
}

// Works out the rectangle and UVs first and lets the image's kind decide how they are cut. Without
// a sprite texture both UVs stay at kSolidUv, so cutting them changes nothing and the result is a
// plain coloured shape.
void DrawImage(DrawList& out, const ui::Image& im, const ui::ScreenRect& r, float height) {
    const Color32 col = ToBytes(im.drawColor());
    if (col.a == 0) return;
    const auto c = r.WorldCorners();  // lower-left, upper-left, upper-right, lower-right
    // Once y points down, the upper-left corner is the minimum and the lower-right one the
    // maximum.
    glm::vec2 mn = Flip(c[1], height), mx = Flip(c[3], height);
    std::shared_ptr<const graphics::Texture> tex;
    glm::vec2 uvMin = DrawList::kSolidUv, uvMax = DrawList::kSolidUv;
    if (im.sprite && im.sprite->texture()) {
        tex = im.sprite->texture();
        SpriteUv(*im.sprite, uvMin, uvMax);
        // The fit comes before the switch, so a filled image measures its amount across the fitted
        // picture and not across the whole rectangle. Sliced images are left out because they are
        // meant to stretch.
        if (im.preserveAspect && im.kind != ui::Image::Kind::Sliced && im.sprite->rect().height > 0)
            FitAspect(mn, mx, im.sprite->rect().width / im.sprite->rect().height);
    }
    switch (im.kind) {
        case ui::Image::Kind::Simple:
            out.AddImage(tex, mn, mx, uvMin, uvMax, col);
            return;
        case ui::Image::Kind::Sliced: {
            if (!tex) {
                out.AddImage(tex, mn, mx, uvMin, uvMax, col);
                return;
            }
            // The borders are given in sprite pixels and needed twice: scaled to the screen for
            // positions, and divided by the texture's size for UVs. A left border of 12 at scale 2
            // in a texture 48 wide takes 24 pixels on the screen and 0.25 in u. The order also
            // changes, from left, bottom, right, top to left, top, right, bottom.
            const glm::vec2 scale = r.pixelScale();
            const glm::vec4 b = im.sliceBorder;  // left, bottom, right, top (sprite pixels)
            const float tw = static_cast<float>(tex->width()), th = static_cast<float>(tex->height());
            out.AddSliced(tex, mn, mx, uvMin, uvMax, {b.x * scale.x, b.w * scale.y, b.z * scale.x, b.y * scale.y},
                          {b.x / tw, b.w / th, b.z / tw, b.y / th}, col);
            return;
        }
        case ui::Image::Kind::Filled: {
            const float amount = im.fillAmount();
            if (amount <= 0) return;
            // Position and UV are cut by the same share, so the picture is cropped and not
            // squeezed. With amount 0.25 and x from 0 to 200, origin 0 keeps 0 to 50 and the other
            // origin keeps 150 to 200.
            if (im.fill == ui::Image::Fill::Horizontal) {
                if (im.fillOrigin == 0) {
                    mx.x = mn.x + (mx.x - mn.x) * amount;
                    uvMax.x = uvMin.x + (uvMax.x - uvMin.x) * amount;
                } else {
                    mn.x = mx.x - (mx.x - mn.x) * amount;
                    uvMin.x = uvMax.x - (uvMax.x - uvMin.x) * amount;
                }
            } else if (im.fill == ui::Image::Fill::Vertical) {
                // Since y runs down here, filling from the bottom holds mx.y and moves mn.y.
                if (im.fillOrigin == 0) {  // from the bottom up
                    mn.y = mx.y - (mx.y - mn.y) * amount;
                    uvMin.y = uvMax.y - (uvMax.y - uvMin.y) * amount;
                } else {
                    mx.y = mn.y + (mx.y - mn.y) * amount;
                    uvMax.y = uvMin.y + (uvMax.y - uvMin.y) * amount;
                }
            } else {
                // A full amount needs no wedge and falls through to the ordinary rectangle below.
                if (amount < 1.0f) {
                    DrawRadial(out, tex, mn, mx, uvMin, uvMax, amount, im.fillOrigin != 0, col);
                    return;
                }
            }
            out.AddImage(tex, mn, mx, uvMin, uvMax, col);
            return;
        }
    }
}

void DrawRawImage(DrawList& out, const ui::TextureImage& im, const ui::ScreenRect& r, float height) {
    const Color32 col = ToBytes(im.drawColor());
    const auto c = r.WorldCorners();
    // An area with y 0 and height 0.25 is the lowest quarter of the picture, which becomes v 0.75
    // to 1 once counted from the top.
    const graphics::Rect& uv = im.textureArea;
    // The UV rectangle counts from the texture's bottom, as fractions do on the screen.
    const glm::vec2 uvMin{uv.x, 1.0f - (uv.y + uv.height)}, uvMax{uv.x + uv.width, 1.0f - uv.y};
    if (im.texture) out.AddImage(im.texture, Flip(c[1], height), Flip(c[3], height), uvMin, uvMax, col);
    else out.AddRect(Flip(c[1], height), Flip(c[3], height), col);
}

// One styled stretch of a line: text shaped with its run's weight and size, in its colour.
struct Segment {
    const ShapedLine* shaped;
    Color32 colour;
};

// Places the label's lines from top to bottom. A line is first split into segments of one style,
// then measured as a whole so that it can be aligned, and then drawn glyph by glyph from the
// atlas. Empty text and a colour whose alpha rounds to zero draw nothing.
void DrawLabel(DrawList& out, TextShaper& text, const ui::Label& l, const ui::ScreenRect& r, float height) {
    if (l.text().empty()) return;
    const graphics::Color base = l.drawColor();
    if (ToBytes(base).a == 0) return;
    // The label's own alpha and its panel groups' opacity carry over to coloured runs.
    const float fade = l.color().a > 0 ? base.a / l.color().a : 0.0f;
    // A named empty list lets `runs` be a reference in both cases; without rich text the label
    // then follows the path for a single style.
    static const std::vector<ui::TextRun> kNoRuns;
    const std::vector<ui::TextRun>& runs = l.richText ? l.runs() : kNoRuns;
    const std::string plain = l.richText ? ui::TextRun::Plain(l.text()) : l.text();
    const glm::vec2 scale = r.pixelScale();
    const float shown = l.ShownFontSize();
    // Glyphs are made at whole pixel sizes, so the size is scaled to the screen, rounded and held
    // within the shaper's range: size 18 at scale 1.5 gives 27.
    auto pixels = [&](float size) {
        return std::clamp(static_cast<int>(std::lround(size * scale.y)), 1, TextShaper::kMaxPixelSize);
    };
    const int px = pixels(shown);
    const auto c = r.WorldCorners();
    const glm::vec2 topLeft = Flip(c[1], height);
    const glm::vec2 box = c[2] - c[0];
    const std::vector<std::string> lines = l.ShownLines();
    // Line height and ascender come from the label's own size in the regular weight. A larger run
    // inside a line therefore does not push the following lines down.
    const float lineHeight = text.LineHeight(px, false) * l.lineSpacing;
    const float ascender = text.Ascender(px, false);
    const float total = lineHeight * static_cast<float>(lines.size());
    using A = ui::Label::Anchor;
    const A a = l.alignment;
    // y is the top of the first line. Three lines of 20 in a box 100 high start 20 below its top
    // when centred and 40 below it when aligned to the bottom. Text taller than the box gets a
    // negative offset and sticks out above.
    float y = topLeft.y;
    if (a == A::Left || a == A::Centre || a == A::Right) y += (box.y - total) * 0.5f;
    else if (a == A::BottomLeft || a == A::Bottom || a == A::BottomRight) y += box.y - total;
    const float bottom = topLeft.y + box.y;
    const float k = 1.0f / static_cast<float>(GlyphAtlas::kSize);
    std::vector<Segment> segments;
    // Searching on from here keeps equal lines apart: in "ab", newline, "ab", the first line is
    // found at 0 and the second, searched from 2, at 3.
    std::size_t cursor = 0;  // where the next line starts in the plain text
    for (const std::string& line : lines) {
        if (l.clipVertical && y + lineHeight > bottom + 0.5f) break;
        // The line's place in the plain text tells which runs style it.
        const std::size_t at = plain.find(line, cursor);
        segments.clear();
        ui::TextAlign align = a == A::Top || a == A::Centre || a == A::Bottom            ? ui::TextAlign::Centre
                              : a == A::TopRight || a == A::Right || a == A::BottomRight ? ui::TextAlign::Right
                                                                                         : ui::TextAlign::Left;
        // The whole line becomes one segment when there is at most one run, or when the line does
        // not occur in the plain text as it stands. In the second case, with several runs, no run
        // can be matched and the label's own style is used.
        if (runs.size() <= 1 || at == std::string::npos) {
            const bool bold = runs.size() == 1 && runs[0].bold;
            Color32 col = ToBytes(base);
            if (runs.size() == 1 && runs[0].color)
                col = ToBytes({runs[0].color->r, runs[0].color->g, runs[0].color->b, runs[0].color->a * fade});
            if (runs.size() == 1 && runs[0].align) align = *runs[0].align;
            const int size = runs.size() == 1 && runs[0].size ? pixels(*runs[0].size) : px;
            segments.push_back({&text.Shape(line, static_cast<float>(size), bold), col});
        } else {
            cursor = at + line.size();
            std::size_t runStart = 0;
            bool first = true;
            // Runs are laid end to end in byte offsets and cut against the line's range. With runs
            // covering 0 to 6 and 6 to 11, a line from 3 to 8 gets the pieces 3 to 6 and 6 to 8;
            // runs that miss the line add nothing.
            for (const ui::TextRun& run : runs) {
                const std::size_t runEnd = runStart + run.text.size();
                const std::size_t from = std::max(runStart, at), to = std::min(runEnd, at + line.size());
                if (from < to) {
                    // A line has one alignment, so the first run that touches it decides; later
                    // runs' alignments are ignored for this line.
                    if (first && run.align) align = *run.align;
                    first = false;
                    Color32 col = ToBytes(base);
                    if (run.color) col = ToBytes({run.color->r, run.color->g, run.color->b, run.color->a * fade});
                    const int size = run.size ? pixels(*run.size) : px;
                    segments.push_back({&text.Shape(std::string_view(plain).substr(from, to - from),
                                                    static_cast<float>(size), run.bold),
                                        col});
                }
                runStart = runEnd;
            }
        }
        // Alignment needs the width of the complete line, so the segments are summed before any
        // glyph is placed.
        float width = 0;
        for (const Segment& seg : segments) width += seg.shaped->width;
        float x = topLeft.x;
        if (align == ui::TextAlign::Centre) x += (box.x - width) * 0.5f;
        else if (align == ui::TextAlign::Right) x += box.x - width;
        // The baseline and the line's start are rounded to whole pixels so that glyph bitmaps land
        // on the pixel grid; between two pixels the linear filter would blur them.
        const float baseline = std::round(y + ascender);
        x = std::round(x);
        for (const Segment& seg : segments) {
            for (const ShapedLine::Glyph& g : seg.shaped->glyphs) {
                const GlyphSlot* slot = text.Glyph(g.index, seg.shaped->pixelSize, seg.shaped->bold, seg.shaped->fallback);
                // A glyph without a slot is left out. Its neighbours keep their places, because
                // their positions come from shaping and not from what was drawn before.
                if (!slot) continue;
                const glm::vec2 p{std::round(x + g.x) + static_cast<float>(slot->bearing.x),
                                  std::round(baseline - g.y) - static_cast<float>(slot->bearing.y)};
                // Atlas positions are in texels, and k turns them into UVs. The quad is as large
                // as the slot, so one texel covers one pixel.
                const glm::vec2 uv0 = glm::vec2(slot->atlasAt) * k;
                const glm::vec2 uv1 = glm::vec2(slot->atlasAt + slot->size) * k;
                // The null texture stands for the glyph atlas, which TextureFor turns into
                // coverage mode.
                out.AddImage(nullptr, p, p + glm::vec2(slot->size), uv0, uv1, seg.colour);
            }
            x += seg.shaped->width;
        }
        y += lineHeight;
    }
}

// The caret of a text field being typed in: a bar after the characters before it, shown half
// of each second. Fields are one line, so the line's start follows the label's alignment.
void DrawCaret(DrawList& out, TextShaper& text, const ui::Label& l, const ui::ScreenRect& r, float height) {
    // The label finds its field by looking up the hierarchy. Other labels under the same field,
    // such as a hint, must not get a caret, so the field has to name this very label.
    const ui::TextInput* input = l.sceneObject().FindAbove<ui::TextInput>();
    if (!input || !input->editing() || input->textLabel.Get() != &l) return;
    if (std::fmod(FrameClock::RealNow(), 1.0f) >= 0.5f) return;
    const std::string shown = input->DisplayText();
    // Characters to bytes: the caret counts characters.
    std::size_t bytes = 0;
    // One round moves past one UTF-8 character: its first byte, then the continuation bytes, whose
    // top bits are 10. In "né" a caret of 2 gives 3 bytes. A caret beyond the end stops at the
    // text's length.
    for (int n = 0; bytes < shown.size() && n < input->caret(); ++n) {
        ++bytes;
        while (bytes < shown.size() && (static_cast<unsigned char>(shown[bytes]) & 0xC0) == 0x80) ++bytes;
    }
    const glm::vec2 scale = r.pixelScale();
    const int px = std::clamp(static_cast<int>(std::lround(l.ShownFontSize() * scale.y)), 1, TextShaper::kMaxPixelSize);
    // The text before the caret says how far along the bar stands, while the whole text's width is
    // needed to find where an aligned line starts. Both are shaped at the label's pixel size, so
    // that they agree with the drawn glyphs.
    const float before = text.Shape(std::string_view(shown).substr(0, bytes), static_cast<float>(px), false).width;
    const float whole = text.Shape(shown, static_cast<float>(px), false).width;
    const auto c = r.WorldCorners();
    const glm::vec2 topLeft = Flip(c[1], height);
    const glm::vec2 box = c[2] - c[0];
    using A = ui::Label::Anchor;
    float x = topLeft.x;
    if (l.alignment == A::Top || l.alignment == A::Centre || l.alignment == A::Bottom) x += (box.x - whole) * 0.5f;
    else if (l.alignment == A::TopRight || l.alignment == A::Right || l.alignment == A::BottomRight) x += box.x - whole;
    const float lineHeight = text.LineHeight(px, false);
    float y = topLeft.y;
    if (l.alignment == A::Left || l.alignment == A::Centre || l.alignment == A::Right) y += (box.y - lineHeight) * 0.5f;
    else if (l.alignment == A::BottomLeft || l.alignment == A::Bottom || l.alignment == A::BottomRight) y += box.y - lineHeight;
    // The bar grows with the font but keeps at least 2 pixels: 28 pixel text gets 2, 42 pixel text
    // gets 3.
    const float w = std::max(2.0f, static_cast<float>(px) / 14.0f);
    x = std::round(x + before);
    out.AddRect({x, y}, {x + w, y + lineHeight}, ToBytes(l.drawColor()));
}

}  // namespace

// When Init fails, the half-built renderer is destroyed on return, so the destructor has to cope
// with members that Init never reached.
Result<std::unique_ptr<Renderer>> Renderer::Create(DrawTarget& target) {
    std::unique_ptr<Renderer> r(new Renderer(target));
    if (Status s = r->Init(); !s) return s.failure();
    return r;
}

Status Renderer::Init() {
    auto shaper = TextShaper::Create();
    if (!shaper) return shaper.failure();
    text_ = std::move(*shaper);
    if (Status s = target_.Bind(); !s) return s;
    // Errors left from earlier GL work are discarded, so that the check at the end reports what
    // this setup raised.
    TakeGlError();
    auto program = BuildGlProgram(ShaderSource(target_.flavour(), kVertexBody),
                                  ShaderSource(target_.flavour(), kFragmentBody), "the renderer's shader");
    if (!program) return program.failure();
    program_ = *program;
    uScreen_ = glGetUniformLocation(program_, "uScreen");
    uCoverage_ = glGetUniformLocation(program_, "uCoverage");
    uTexture_ = glGetUniformLocation(program_, "uTexture");

    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ibo_);
    // The vertex array remembers the attribute layout and the index buffer binding, so Submit gets
    // the layout back by binding the array. It is unbound afterwards to keep later buffer bindings
    // from changing it.
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(DrawVertex), reinterpret_cast<void*>(offsetof(DrawVertex, position)));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(DrawVertex), reinterpret_cast<void*>(offsetof(DrawVertex, uv)));
    // Colours are sent as bytes and normalised, so 255 reaches the shader as 1.0.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(DrawVertex), reinterpret_cast<void*>(offsetof(DrawVertex, color)));
    glBindVertexArray(0);

    glGenTextures(1, &atlasTexture_);
    glBindTexture(GL_TEXTURE_2D, atlasTexture_);
    // The atlas has one byte per texel, so its rows are read without padding.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, GlyphAtlas::kSize, GlyphAtlas::kSize, 0, GL_RED, GL_UNSIGNED_BYTE,
                 text_->atlas().pixels());
    // The whole atlas has just gone up, so the rows marked until now are taken off and not sent
    // again by the next UploadGlyphs.
    text_->atlas().TakeDirtyRows();
    // The texture has a single level; GL's default minifying filter expects mipmaps and would
    // leave it incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    if (auto e = TakeGlError()) return Fail("the renderer could not set up: " + *e);
    scene_ = std::make_unique<SceneRenderer>(target_.flavour(), *text_, textures_);
    // Labels now measure with the fonts they are drawn with. The function holds a bare pointer to
    // the shaper that text_ owns, so the earlier measurer is kept for the destructor to put back.
    previousMeasurer_ = ui::Label::Measurer();
    ui::Label::Measurer() = [shaper = text_.get()](std::string_view t, float size, bool bold) {
        return shaper->Measure(t, size, bold);
    };
    return Ok();
}

Renderer::~Renderer() {
    // The frame loop's callback holds `this`, so it has to go before anything it uses is torn
    // down.
    DetachFromFrameLoop();
    // Labels measured by this renderer's fonts go back to the stand-in.
    if (previousMeasurer_) ui::Label::Measurer() = std::move(previousMeasurer_);
    // GL names can be deleted only while their context is current. The scene renderer is therefore
    // released here, with the target bound, and not left to the members' own destruction.
    if (target_.Bind()) {
        scene_.reset();
        glDeleteProgram(program_);
        glDeleteVertexArrays(1, &vao_);
        glDeleteBuffers(1, &vbo_);
        glDeleteBuffers(1, &ibo_);
        glDeleteTextures(1, &atlasTexture_);
    }
}

// A second call returns at once, so the frame is not drawn twice. The result is dropped because
// RenderFrame logs its own failures.
void Renderer::AttachToFrameLoop() {
    if (system_) return;
    system_ = Systems::Add(Phase::Render, SystemOrder::kFrameDrawnWaits - 100, [this] { (void)RenderFrame(); });
}

void Renderer::DetachFromFrameLoop() {
    if (system_) Systems::Remove(*system_);
    system_.reset();
}

// glGetError hands out one recorded error per call, so it is asked until none is left. The limit
// of 16 ends the loop when a context keeps reporting errors. Two errors read as "GL error 0x0500,
// GL error 0x0502"; nothing is returned when there were none.
std::optional<std::string> Renderer::TakeGlError() {
    std::string errors;
    for (int i = 0; i < 16; ++i) {
        const GLenum e = glGetError();
        if (e == GL_NO_ERROR) break;
        char code[16];
        std::snprintf(code, sizeof code, "0x%04x", static_cast<unsigned>(e));
        if (!errors.empty()) errors += ", ";
        errors += std::string("GL error ") + code;
    }
    if (errors.empty()) return std::nullopt;
    return errors;
}

// Binds, collects, draws the 3D pass, submits the 2D list and presents, in that order; a failing
// step skips the ones after it, so a broken frame is not presented.
Status Renderer::RenderFrame() {
    Status s = target_.Bind();
    if (s) {
        const glm::ivec2 size = target_.size();
        Collect(frame_, size);
        bool drew3d = false;
        // The 3D pass is handed the atlas texture and a way to upload new glyphs, because text in
        // the world uses the same atlas as the 2D list.
        s = scene_->Draw(size, clearColor, atlasTexture_, [this] { UploadGlyphs(); }, drew3d);
        // Without a camera the 2D pass wipes the frame itself.
        if (s) s = Submit(frame_, size, !drew3d);
        if (s) target_.Present();
    }
    if (!s) {
        // The same failure tends to come back with the next frame, so it is logged when its text
        // differs from the last one logged.
        if (!lastError_ || *lastError_ != s.error()) Log::Error("renderer: " + s.error());
        lastError_ = s.error();
    } else {
        ++framesDrawn_;
    }
    return s;
}

void Renderer::Collect(DrawList& out, glm::ivec2 size) {
    // The list is drawn in the order it is filled, so later stages cover earlier ones: sprites and
    // lines lie under the canvases, and the panels lie on top.
    out.Clear();
    CollectStage(out, size);
    CollectUi(out, size);
    CollectPanels(out);
}

void Renderer::CollectStage(DrawList& out, glm::ivec2 size) {
    // Without a primary camera there is no way from the world to the frame, so the stage stays
    // empty; canvases and panels are still collected.
    camera::Camera* cam = camera::Camera::Primary();
    if (!cam) return;
    const float height = static_cast<float>(size.y);
    auto toFrame = [&](const glm::vec3& world) { return Flip(glm::vec2(cam->ScreenFromWorld(world)), height); };
    struct Item {
        int32_t order;
        const Component* c;
    };
    std::vector<Item> items;
    for (auto* s : FindAllInScenes<camera::SpriteDrawing>())
        if (s->IsRunning() && s->sprite) items.push_back({s->order, s});
    // A line needs two points to have a segment. Depth-tested lines are passed over, because this
    // pass draws with the depth test off.
    for (auto* l : FindAllInScenes<camera::LineDrawing>())
        if (l->IsRunning() && l->PointCount() >= 2 && !l->depthTested) items.push_back({l->order, l});
    // The stable sort keeps the gathered order among equals, so at the same order number sprites
    // lie under lines.
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.order < b.order; });
    for (const Item& item : items) {
        if (auto* s = dynamic_cast<const camera::SpriteDrawing*>(item.c)) {
            const graphics::Sprite& sp = *s->sprite;
            if (!sp.texture()) continue;
            graphics::Color colour = s->color();
            if (s->material) colour = colour * s->material->color();
            glm::vec2 uvMin, uvMax;
            SpriteUv(sp, uvMin, uvMax);
            // Swapping the UVs mirrors the picture and leaves the quad, and with it the pivot,
            // where it was.
            if (s->mirrorX) std::swap(uvMin.x, uvMax.x);
            if (s->mirrorY) std::swap(uvMin.y, uvMax.y);
            // The quad is laid out in the object's space with the pivot at its origin: a sprite of
            // 200 by 100 pixels with its pivot at 0.5, 0.5 is 2 by 1 units and runs from (-1,
            // -0.5) to (1, 0.5). The corners then go through the transform one by one, so turned
            // and scaled sprites come out right.
            const glm::vec2 units{sp.rect().width / kSpritePixelsPerUnit, sp.rect().height / kSpritePixelsPerUnit};
            const glm::vec2 lo{-sp.pivot().x * units.x, -sp.pivot().y * units.y};
            const glm::vec2 hi = lo + units;
            const Transform& t = s->transform();
            // Sprite texture rows run from the top, world y runs up.
            out.AddQuad(sp.texture(),
                        {toFrame(t.PointToWorld({lo.x, hi.y, 0})), toFrame(t.PointToWorld({hi.x, hi.y, 0})),
                         toFrame(t.PointToWorld({hi.x, lo.y, 0})), toFrame(t.PointToWorld({lo.x, lo.y, 0}))},
                        {uvMin, glm::vec2{uvMax.x, uvMin.y}, uvMax, glm::vec2{uvMin.x, uvMax.y}}, ToBytes(colour));
        } else if (auto* l = dynamic_cast<const camera::LineDrawing*>(item.c)) {
            const auto& pts = l->Points();
            const std::size_t n = pts.size();
            const graphics::Color tint = l->material ? l->material->color() : graphics::Color::White();
            auto at = [&](std::size_t i) { return l->localPoints ? l->transform().PointToWorld(pts[i]) : pts[i]; };
            // A point's share of the way counts points and not distance: the third of five is at
            // 0.5 however far apart they lie. Width and colour are looked up with it.
            auto along = [&](std::size_t i) { return n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f; };
            // World widths become pixels through the camera's scale at each point.
            auto pixels = [&](const glm::vec3& p, float w) {
                return glm::length(toFrame(p + cam->transform().Up() * w) - toFrame(p)) * 0.5f;
            };
            // A disc has half the line's width as its radius, which fills the wedge-shaped gaps
            // where two segments meet at an angle and rounds the ends.
            if (l->roundJoints)
                for (std::size_t i = 0; i < n; ++i) {
                    const glm::vec3 p = at(i);
                    AddDisc(out, toFrame(p), pixels(p, l->WidthAt(along(i))), ToBytes(l->colors.ColorAt(along(i)) * tint));
                }
            for (std::size_t i = 0; i + 1 < n; ++i) {
                // A segment becomes a quad, widened to both sides along its normal by half the
                // width at either end, so it can taper and blend between two colours. The helper
                // `pixels` already returns the half: a width measuring 20 pixels gives 10 on each
                // side.
                const glm::vec3 a = at(i), b = at(i + 1);
                const float ta = along(i), tb = along(i + 1);
                const glm::vec2 fa = toFrame(a), fb = toFrame(b);
                glm::vec2 d = fb - fa;
                const float len = glm::length(d);
                // Points that fall together in the frame have no direction, and dividing by their
                // distance would give NaN.
                if (len <= 0) continue;
                d /= len;
                const glm::vec2 normal{-d.y, d.x};
                const float wa = pixels(a, l->WidthAt(ta)), wb = pixels(b, l->WidthAt(tb));
                const Color32 ca = ToBytes(l->colors.ColorAt(ta) * tint), cb = ToBytes(l->colors.ColorAt(tb) * tint);
                const DrawVertex v[4] = {{fa + normal * wa, DrawList::kSolidUv, ca}, {fb + normal * wb, DrawList::kSolidUv, cb},
                                         {fb - normal * wb, DrawList::kSolidUv, cb}, {fa - normal * wa, DrawList::kSolidUv, ca}};
                const std::uint32_t idx[6] = {0, 1, 2, 0, 2, 3};
                out.AddTriangles(nullptr, v, idx);
            }
        }
    }
}

void Renderer::CollectUi(DrawList& out, glm::ivec2 size) {
    const float height = static_cast<float>(size.y);
    // Walking the list backwards draws the rearmost canvas first, so the front-most one ends up on
    // top.
    std::vector<ui::Canvas*> canvases = ui::Canvas::All();  // front-most first
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
        ui::Canvas* canvas = *it;
        if (canvas->mode == ui::Canvas::Mode::World) continue;  // world canvases come with the 3D scenes
        // Layout has to run before the nodes are read, since their rectangles and clip areas are
        // used straight away.
        canvas->LayoutNow();
        const auto& nodes = canvas->nodes();
        // Graphics below a clip area (a scroll view's viewport) are cut to it.
        std::optional<ui::PixelRect> clip;
        for (std::uint32_t index : canvas->graphicNodes()) {
            const ui::Canvas::Node& node = nodes[index];
            ui::UiGraphic* g = node.graphic;
            if (!g || !g->IsRunning()) continue;
            const ui::ScreenRect* r = g->rect();
            if (!r) continue;
            const std::optional<ui::PixelRect> wanted = node.clipped ? std::optional(node.clip) : std::nullopt;
            // Neighbouring graphics with the same clip share one push, which saves splitting them.
            // The old clip is popped before the new one is pushed, so at most one is open per
            // canvas, and the one left over is popped after the loop.
            if (wanted != clip) {
                if (clip) out.PopClip();
                if (wanted) {
                    // Rounding outwards keeps partly covered pixels inside. In a frame 600 high, a
                    // clip from y 100.4 to 200.2 becomes 100 to 201, and so a rectangle with its
                    // top at 399 and a height of 101.
                    const glm::vec2 lo = glm::floor(wanted->min), hi = glm::ceil(wanted->max());
                    out.PushClip({static_cast<std::int32_t>(lo.x), static_cast<std::int32_t>(height - hi.y),
                                  static_cast<std::int32_t>(hi.x - lo.x), static_cast<std::int32_t>(hi.y - lo.y)});
                }
                clip = wanted;
            }
            if (auto* im = dynamic_cast<const ui::Image*>(g)) DrawImage(out, *im, *r, height);
            else if (auto* label = dynamic_cast<const ui::Label*>(g)) {
                // The caret follows its label at once, so it lies over the text and under the same
                // clip.
                DrawLabel(out, *text_, *label, *r, height);
                DrawCaret(out, *text_, *label, *r, height);
            } else if (auto* raw = dynamic_cast<const ui::TextureImage*>(g)) DrawRawImage(out, *raw, *r, height);
        }
        if (clip) out.PopClip();
    }
}

void Renderer::CollectPanels(DrawList& out) {
    const ImDrawData* data = ui::ImmediateUi::DrawData();
    if (!data || data->CmdListsCount == 0) return;
    // The panels' font picture is copied once and kept. The copy takes four bytes per pixel, so
    // the atlas has to be handed over as 32-bit colour. Being a real texture, it is multiplied
    // with the vertex colour and does not use coverage mode.
    if (!panelFont_) {
        const unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        ui::ImmediateUi::FontAtlas(pixels, w, h);
        panelFont_ = std::make_shared<graphics::Texture>(w, h);
        std::vector<Color32> px(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        std::memcpy(px.data(), pixels, px.size() * sizeof(Color32));
        panelFont_->SetPixels(px);
    }
    std::vector<DrawVertex> vertices;
    std::vector<std::uint32_t> indices;
    const ImVec2 origin = data->DisplayPos;
    for (int n = 0; n < data->CmdListsCount; ++n) {
        const ImDrawList* list = data->CmdLists[n];
        vertices.clear();
        vertices.reserve(static_cast<std::size_t>(list->VtxBuffer.Size));
        // Positions are moved so that the display's corner is at 0, 0. The packed colour holds red
        // in its lowest byte and alpha in its highest.
        for (const ImDrawVert& v : list->VtxBuffer) {
            vertices.push_back({{v.pos.x - origin.x, v.pos.y - origin.y}, {v.uv.x, v.uv.y},
                                {static_cast<std::uint8_t>(v.col & 0xFF), static_cast<std::uint8_t>((v.col >> 8) & 0xFF),
                                 static_cast<std::uint8_t>((v.col >> 16) & 0xFF), static_cast<std::uint8_t>(v.col >> 24)}});
        }
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            // Commands that carry a callback hold no triangles for this list and are skipped.
            if (cmd.UserCallback || cmd.ElemCount == 0) continue;
            // ImGui gives the clip as two corners, while PushClip takes a corner and a size.
            const ImVec4 c = cmd.ClipRect;
            out.PushClip({static_cast<std::int32_t>(c.x - origin.x), static_cast<std::int32_t>(c.y - origin.y),
                          static_cast<std::int32_t>(c.z - c.x), static_cast<std::int32_t>(c.w - c.y)});
            // A command's indices count from its own VtxOffset, so the vertices are passed from
            // that point on; the bound keeps subspan within the array. Assigning also widens the
            // indices to 32 bits.
            indices.assign(list->IdxBuffer.Data + cmd.IdxOffset, list->IdxBuffer.Data + cmd.IdxOffset + cmd.ElemCount);
            out.AddTriangles(panelFont_, std::span(vertices).subspan(std::min<std::size_t>(cmd.VtxOffset, vertices.size())),
                             indices);
            out.PopClip();
        }
    }
}

unsigned Renderer::TextureFor(const std::shared_ptr<const graphics::Texture>& texture, bool& coverage) {
    // No texture means the glyph atlas, where solid shapes find their colour at kSolidUv; that way
    // text and plain shapes can share a batch.
    coverage = !texture;
    return texture ? textures_.Resolve(texture) : atlasTexture_;
}

void Renderer::UploadGlyphs() {
    // Glyphs placed since the last upload go up as a band of rows.
    auto [first, end] = text_->atlas().TakeDirtyRows();
    // `end` is one past the last changed row, so an empty band means nothing to send. Rows 128 to
    // 160 go up as 32 full rows, read from 128 * kSize bytes into the atlas.
    if (end <= first) return;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, atlasTexture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, first, GlyphAtlas::kSize, end - first, GL_RED, GL_UNSIGNED_BYTE,
                    text_->atlas().pixels() + static_cast<std::size_t>(first) * GlyphAtlas::kSize);
}

Status Renderer::Submit(const DrawList& list, glm::ivec2 size, bool clear) {
    // The 3D pass may leave its own state behind, so what this pass relies on is set afresh. The
    // scissor test goes off before clearing, because glClear respects it.
    glViewport(0, 0, size.x, size.y);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    if (clear) {
        glClearColor(clearColor.r, clearColor.g, clearColor.b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    // Alpha adds up as source plus destination times one minus source: 0.5 over 1 stays 1, where
    // the colour factors would make it 0.75.
    glEnable(GL_BLEND);
    // The frame stays opaque where it is drawn over, so a screenshot reads as it looks.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    if (!list.indices().empty()) {
        // Glyphs placed while collecting must be in the texture before the first batch samples it.
        UploadGlyphs();
        glActiveTexture(GL_TEXTURE0);
        glUseProgram(program_);
        glUniform2f(uScreen_, static_cast<float>(size.x), static_cast<float>(size.y));
        glUniform1i(uTexture_, 0);
        glBindVertexArray(vao_);
        glBindBuffer(GL_ARRAY_BUFFER, vbo_);
        const std::size_t vbytes = list.vertices().size() * sizeof(DrawVertex);
        const std::size_t ibytes = list.indices().size() * sizeof(std::uint32_t);
        // Storage grows and is kept; each frame replaces its contents.
        if (vbytes > vboBytes_) {
            vboBytes_ = std::max(vbytes, vboBytes_ * 2);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vboBytes_), nullptr, GL_STREAM_DRAW);
        }
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vbytes), list.vertices().data());
        // The index buffer binding belongs to the bound vertex array, so this comes after
        // glBindVertexArray.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
        if (ibytes > iboBytes_) {
            // At least doubling keeps slow growth from reallocating frame after frame: 10000 bytes
            // that have to hold 11000 become 20000.
            iboBytes_ = std::max(ibytes, iboBytes_ * 2);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(iboBytes_), nullptr, GL_STREAM_DRAW);
        }
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(ibytes), list.indices().data());
        // The last texture and mode are remembered to skip needless GL calls. -1 matches neither
        // mode, so the first batch always sets the uniform.
        int coverageNow = -1;
        unsigned boundNow = 0;
        for (const DrawBatch& b : list.batches()) {
            if (b.indexCount == 0) continue;
            bool coverage = false;
            const unsigned name = TextureFor(b.texture, coverage);
            if (name != boundNow) {
                glBindTexture(GL_TEXTURE_2D, name);
                boundNow = name;
            }
            if (static_cast<int>(coverage) != coverageNow) {
                glUniform1i(uCoverage_, coverage ? 1 : 0);
                coverageNow = coverage ? 1 : 0;
            }
            if (b.clipped) {
                glEnable(GL_SCISSOR_TEST);
                // The list's clips count from the top and GL's scissor from the bottom: in a frame
                // 600 high, a clip at y 399 with height 101 starts at 100.
                glScissor(b.clip.x, size.y - (b.clip.y + b.clip.height), b.clip.width, b.clip.height);
            } else {
                glDisable(GL_SCISSOR_TEST);
            }
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.indexCount), GL_UNSIGNED_INT,
                           reinterpret_cast<void*>(static_cast<std::uintptr_t>(b.firstIndex) * sizeof(std::uint32_t)));
        }
        // A scissor left on would also cut the next frame's clear.
        glDisable(GL_SCISSOR_TEST);
        glBindVertexArray(0);
    }
    // Runs for frames without triangles too, so the texture cache sees the end of each submitted
    // frame.
    textures_.EndFrame();
    if (auto e = TakeGlError()) return Fail("drawing the frame raised " + *e);
    return Ok();
}

// Reads the target's current picture back to the CPU as a texture with its top row first; a failed
// bind or GL error is returned and no picture is made.
Result<std::shared_ptr<graphics::Texture>> Renderer::ReadPixels() {
    if (Status s = target_.Bind(); !s) return s.failure();
    const glm::ivec2 size = target_.size();
    std::vector<Color32> rows(static_cast<std::size_t>(size.x) * static_cast<std::size_t>(size.y));
    // Four bytes per pixel fit an alignment of 4 at any width, so the rows arrive without padding,
    // as the tightly sized buffer needs.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    if (auto e = TakeGlError()) return Fail("reading the frame raised " + *e);
    // GL counts rows from the bottom; pictures from the top.
    auto picture = std::make_shared<graphics::Texture>(size.x, size.y);
    std::vector<Color32> flipped(rows.size());
    const std::size_t w = static_cast<std::size_t>(size.x);
    // In a picture 600 high, row 0 is taken from GL's row 599.
    for (int y = 0; y < size.y; ++y)
        std::memcpy(&flipped[static_cast<std::size_t>(y) * w], &rows[static_cast<std::size_t>(size.y - 1 - y) * w],
                    w * sizeof(Color32));
    picture->SetPixels(flipped);
    return picture;
}

}  // namespace engine::render
