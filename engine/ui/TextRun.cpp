/*
 * Splits marked-up text into runs of one style in a single pass from left to right. Plain
 * characters collect in a pending string; a recognised tag first flushes them as a run under the
 * style in force, then changes that style. Bold and italic are counters, while colours, sizes and
 * alignments are stacks, so closing an inner tag brings back the outer value. Each kind is tracked
 * separately, so tags of different kinds may overlap.
 */
#include "engine/ui/TextRun.h"

#include <charconv>
#include <cmath>

namespace engine::ui {

namespace {
std::optional<graphics::Color> ParseColour(std::string_view v) {
    using graphics::Color;
    // One surrounding pair of double quotes is removed, so color="red" and color=red mean the
    // same.
    if (!v.empty() && v.front() == '"' && v.size() >= 2 && v.back() == '"') v = v.substr(1, v.size() - 2);
    if (v.size() >= 7 && v[0] == '#') {
        // Reads two hex digits, and gives -1 unless both were consumed, so "1g" fails instead of
        // reading as 1.
        auto hex = [&](std::size_t at) -> int {
            int out = 0;
            auto [p, ec] = std::from_chars(v.data() + at, v.data() + at + 2, out, 16);
            return ec == std::errc() && p == v.data() + at + 2 ? out : -1;
        };
        // Alpha is opaque unless nine characters are given: "#ff8000" gives red 1, green 128/255,
        // blue 0 and alpha 1.
        const int r = hex(1), g = hex(3), b = hex(5), a = v.size() >= 9 ? hex(7) : 255;
        if ((v.size() == 7 || v.size() == 9) && r >= 0 && g >= 0 && b >= 0 && a >= 0)
            return Color(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
        return std::nullopt;
    }
    static const std::pair<std::string_view, Color> names[] = {
        {"white", Color::White()}, {"black", Color::Black()}, {"red", Color::Red()}, {"green", Color::Green()},
        {"blue", Color::Blue()},   {"yellow", Color::Yellow()}, {"grey", Color::Gray()}, {"gray", Color::Gray()}};
    for (const auto& [n, c] : names)
        if (n == v) return c;
    return std::nullopt;
}

std::optional<TextAlign> ParseAlign(std::string_view v) {
    if (v == "left") return TextAlign::Left;
    if (v == "center" || v == "centre") return TextAlign::Centre;
    if (v == "right") return TextAlign::Right;
    return std::nullopt;
}
}  // namespace

std::vector<TextRun> TextRun::Parse(std::string_view s) {
    struct Style {
        int bold = 0, italic = 0;
        std::vector<graphics::Color> colours;
        std::vector<float> sizes;
        std::vector<TextAlign> aligns;
    } st;
    std::vector<TextRun> out;
    std::string pending;
    // Has to run before a style change, because the run takes whatever style is current. Fields
    // without an open tag stay unset, and adjacent tags produce no empty run.
    auto flush = [&] {
        if (pending.empty()) return;
        TextRun r;
        r.text = std::move(pending);
        // A moved-from string has no guaranteed content, so it is emptied explicitly before reuse.
        pending.clear();
        r.bold = st.bold > 0;
        r.italic = st.italic > 0;
        if (!st.colours.empty()) r.color = st.colours.back();
        if (!st.sizes.empty()) r.size = st.sizes.back();
        if (!st.aligns.empty()) r.align = st.aligns.back();
        out.push_back(std::move(r));
    };
    std::size_t i = 0;
    while (i < s.size()) {
        if (s[i] == '<') {
            const std::size_t close = s.find('>', i);
            if (close != std::string_view::npos) {
                std::string_view tag = s.substr(i + 1, close - i - 1);
                const bool ending = !tag.empty() && tag[0] == '/';
                if (ending) tag.remove_prefix(1);
                std::string_view name = tag, value;
                if (auto eq = tag.find('='); eq != std::string_view::npos) {
                    name = tag.substr(0, eq);
                    value = tag.substr(eq + 1);
                }
                bool known = true;
                if (name == "b" && value.empty()) {
                    // Counting makes nesting work: in "<b><b>x</b>y</b>" the y is still bold. A
                    // closing tag with nothing open stays as text.
                    if (ending ? st.bold > 0 : true) { flush(); st.bold += ending ? -1 : 1; } else known = false;
                } else if (name == "i" && value.empty()) {
                    if (ending ? st.italic > 0 : true) { flush(); st.italic += ending ? -1 : 1; } else known = false;
                } else if (name == "color") {
                    if (ending) { if (st.colours.empty()) known = false; else { flush(); st.colours.pop_back(); } }
                    else if (auto c = ParseColour(value)) { flush(); st.colours.push_back(*c); } else known = false;
                } else if (name == "size") {
                    float v = 0;
                    auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
                    if (ending) { if (st.sizes.empty()) known = false; else { flush(); st.sizes.pop_back(); } }
                    else if (ec == std::errc() && p == value.data() + value.size() && v > 0 && std::isfinite(v)) { flush(); st.sizes.push_back(v); }
                    else known = false;
                } else if (name == "align") {
                    if (ending) { if (st.aligns.empty()) known = false; else { flush(); st.aligns.pop_back(); } }
                    else if (auto a = ParseAlign(value)) { flush(); st.aligns.push_back(*a); } else known = false;
                } else {
                    known = false;
                }
                if (known) {
                    i = close + 1;
                    continue;
                }
            }
        }
        // Only one character is taken, even after a failed tag, so a real tag inside it is still
        // found: "a<<b>c" gives a plain "a<" and a bold "c".
        pending += s[i++];
    }
    // Text after the last tag has no later tag to flush it; styles left open still apply to it.
    flush();
    return out;
}

std::string TextRun::Plain(std::string_view markup) {
    std::string out;
    for (const TextRun& r : Parse(markup)) out += r.text;
    return out;
}

}  // namespace engine::ui
