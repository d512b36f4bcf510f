/*
 * Breaks a label's text into lines, picks the font size that fits its rectangle and cuts what is
 * left over. Sizes come from the replaceable Measurer function: Lines breaks with it, Extent adds
 * the lines up, and ShownFontSize tries sizes through them. ShownLines then breaks at that size
 * and adds the dots, and Overflows measures the result. SetText and SetFontSize mark the rectangle
 * for a new layout.
 */
#include "engine/ui/Label.h"

#include <algorithm>
#include <cmath>

namespace engine::ui {

namespace {
// UTF-8 continuation bytes are skipped, so a two-byte letter counts as one.
float CodePoints(std::string_view s) {
    return static_cast<float>(std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}
}  // namespace

Label::MeasureFn& Label::Measurer() {
    // Never deleted, so the function can still be called while other statics are destroyed at
    // exit.
    static MeasureFn* fn = new MeasureFn([](std::string_view text, float size, bool) {
        return glm::vec2(CodePoints(text) * 0.55f * size, 1.2f * size);
    });
    return *fn;
}

void Label::SetText(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    runsStale_ = true;
    if (ScreenRect* r = rect()) r->MarkChanged();
}

void Label::SetFontSize(float size) {
    fontSize_ = std::isfinite(size) ? std::max(size, 1.0f) : fontSize_;
    if (ScreenRect* r = rect()) r->MarkChanged();
}

const std::vector<TextRun>& Label::runs() const {
    // Parsed on the first call after the text changes, then kept.
    if (runsStale_) {
        if (richText) runs_ = TextRun::Parse(text_);
        else {
            TextRun whole;
            whole.text = text_;
            runs_ = {whole};
        }
        runsStale_ = false;
    }
    return runs_;
}

std::vector<std::string> Label::Lines(float width, float size) const {
    const std::string plain = richText ? TextRun::Plain(text_) : text_;
    std::vector<std::string> lines;
    std::size_t start = 0;
    // The <= lets empty text give one empty line, and text ending in a newline a last empty one.
    while (start <= plain.size()) {
        std::size_t nl = plain.find('\n', start);
        if (nl == std::string::npos) nl = plain.size();
        std::string_view para(plain.data() + start, nl - start);
        if (!wrap || width <= 0) {
            lines.emplace_back(para);
        } else {
            std::string line;
            std::size_t i = 0;
            while (i <= para.size()) {
                std::size_t sp = para.find(' ', i);
                if (sp == std::string_view::npos) sp = para.size();
                std::string_view word = para.substr(i, sp - i);
                std::string attempt = line.empty() ? std::string(word) : line + " " + std::string(word);
                // With the default measurer, size 10 and width 40, "one two" is 38.5 wide and
                // stays together, while adding "three" would make 71.5, so it starts a new line. A
                // word wider than the width keeps a line to itself, unbroken.
                if (!line.empty() && Measurer()(attempt, size, false).x > width) {
                    lines.push_back(line);
                    line = std::string(word);
                } else {
                    line = std::move(attempt);
                }
                i = sp + 1;
            }
            lines.push_back(line);
        }
        start = nl + 1;
    }
    return lines;
}

glm::vec2 Label::Extent(float width, float size) const {
    glm::vec2 e(0.0f);
    for (const std::string& l : Lines(width, size)) {
        const glm::vec2 m = Measurer()(l, size, false);
        e.x = std::max(e.x, m.x);
        e.y += m.y * lineSpacing;
    }
    return e;
}

bool Label::Fits(glm::vec2 box, float size) const {
    const glm::vec2 e = Extent(box.x, size);
    return e.x <= box.x + 0.01f && e.y <= box.y + 0.01f;
}

float Label::ShownFontSize() const {
    const ScreenRect* r = rect();
    if (!r || (!bestFit && shrinkTo <= 0)) return fontSize_;
    const glm::vec2 box = r->size();
    if (!bestFit) {
        // Shrinking only ever makes the text smaller than asked, one whole size at a time.
        if (Fits(box, fontSize_)) return fontSize_;
        // If even this size does not fit, it is the one returned.
        int lo = static_cast<int>(std::max(std::min(shrinkTo, fontSize_), 1.0f));
        int hi = static_cast<int>(std::floor(fontSize_));
        while (lo < hi) {
            const int mid = (lo + hi + 1) / 2;
            if (Fits(box, static_cast<float>(mid))) lo = mid;
            else hi = mid - 1;
        }
        return static_cast<float>(lo);
    }
    // The largest whole size that fits, found by halving.
    int lo = static_cast<int>(std::max(bestFitMin, 1.0f)), hi = static_cast<int>(std::max(bestFitMax, static_cast<float>(lo)));
    while (lo < hi) {
        // Rounded up so that the range shrinks: from 13 and 14 it tries 14, where rounding down
        // would try 13 again and loop for ever if that fits.
        const int mid = (lo + hi + 1) / 2;
        const glm::vec2 e = Extent(box.x, static_cast<float>(mid));
        if (e.x <= box.x + 0.01f && e.y <= box.y + 0.01f) lo = mid;
        else hi = mid - 1;
    }
    return static_cast<float>(lo);
}

std::vector<std::string> Label::ShownLines() const {
    const ScreenRect* r = rect();
    const float size = ShownFontSize();
    const float width = r ? r->size().x : -1.0f;
    std::vector<std::string> lines = Lines(width, size);
    if (!ellipsis || !r) return lines;
    const glm::vec2 box = r->size();
    static constexpr std::string_view kDots = "\xE2\x80\xA6";
    // As many lines as the height holds (at least one); the last of them says that more follows.
    const float lineHeight = Measurer()("", size, false).y * lineSpacing;
    // A box 50 high at size 14, with the default measurer and line spacing 1, has 16.8 per line
    // and so room for 2 lines.
    const std::size_t room = lineHeight > 0 ? std::max<std::size_t>(1, static_cast<std::size_t>((box.y + 0.01f) / lineHeight)) : lines.size();
    bool cut = false;
    if (lines.size() > room) {
        lines.resize(room);
        cut = true;
    }
    auto wide = [&](const std::string& t) { return Measurer()(t, size, false).x > box.x + 0.01f; };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string& line = lines[i];
        const bool last = i + 1 == lines.size();
        // The last kept line of a cut text gets dots even if it is narrow enough.
        if (!wide(line) && !(last && cut)) continue;
        // Characters come off the end (whole UTF-8 sequences, and the spaces before them) until
        // the rest and the dots fit.
        while (!line.empty() && wide(line + std::string(kDots))) {
            std::size_t end = line.size() - 1;
            while (end > 0 && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) --end;
            line.erase(end);
            while (!line.empty() && line.back() == ' ') line.pop_back();
        }
        // In a box narrower than the dots the line is empty by now and shows them alone.
        line += kDots;
    }
    return lines;
}

bool Label::Overflows() const {
    const ScreenRect* r = rect();
    if (!r) return false;
    const glm::vec2 box = r->size();
    const float size = ShownFontSize();
    float height = 0, width = 0;
    for (const std::string& l : ShownLines()) {
        const glm::vec2 m = Measurer()(l, size, false);
        width = std::max(width, m.x);
        height += m.y * lineSpacing;
    }
    // Looser than the 0.01 in Fits, so a text that was fitted does not count as overflowing.
    return width > box.x + 0.5f || height > box.y + 0.5f;
}

glm::vec2 Label::IdealSize(float widthLimit) const {
    // Preferred width is the unbroken text; the height follows the width it gets.
    const glm::vec2 unbroken = Extent(-1.0f, fontSize_);
    // Measured at the asked size, since ShownFontSize depends on the rectangle that layout may
    // still change.
    const glm::vec2 wrapped = Extent(widthLimit, fontSize_);
    return {unbroken.x, wrapped.y};
}

}  // namespace engine::ui
