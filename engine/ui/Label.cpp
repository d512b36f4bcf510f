#include "engine/ui/Label.h"

#include <algorithm>
#include <cmath>

namespace engine::ui {

namespace {
float CodePoints(std::string_view s) {
    return static_cast<float>(std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}
}  // namespace

Label::MeasureFn& Label::Measurer() {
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

float Label::ShownFontSize() const {
    if (!bestFit) return fontSize_;
    const ScreenRect* r = rect();
    if (!r) return fontSize_;
    const glm::vec2 box = r->size();
    // The largest whole size that fits, found by halving.
    int lo = static_cast<int>(std::max(bestFitMin, 1.0f)), hi = static_cast<int>(std::max(bestFitMax, static_cast<float>(lo)));
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        const glm::vec2 e = Extent(box.x, static_cast<float>(mid));
        if (e.x <= box.x + 0.01f && e.y <= box.y + 0.01f) lo = mid;
        else hi = mid - 1;
    }
    return static_cast<float>(lo);
}

glm::vec2 Label::IdealSize(float widthLimit) const {
    // Preferred width is the unbroken text; the height follows the width it gets.
    const glm::vec2 unbroken = Extent(-1.0f, fontSize_);
    const glm::vec2 wrapped = Extent(widthLimit, fontSize_);
    return {unbroken.x, wrapped.y};
}

}  // namespace engine::ui
