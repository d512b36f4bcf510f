#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/ui/TextRun.h"
#include "engine/ui/UiGraphic.h"

namespace engine::ui {

// Text in a rectangle. The renderer shapes and draws it; layout measures it through
// Label::Measurer, which the renderer replaces with its font metrics (the stand-in counts
// characters at 0.55 em and lines at 1.2 em).
class Label : public UiGraphic {
public:
    enum class Anchor { TopLeft, Top, TopRight, Left, Centre, Right, BottomLeft, Bottom, BottomRight };
    // Size in local units of one line of plain text at a font size.
    using MeasureFn = std::function<glm::vec2(std::string_view text, float fontSize, bool bold)>;
    static MeasureFn& Measurer();

    const std::string& text() const { return text_; }
    void SetText(std::string text);
    float fontSize() const { return fontSize_; }
    void SetFontSize(float size);  // at least 1
    Anchor alignment = Anchor::TopLeft;
    bool wrap = true;              // long lines break at spaces within the width
    bool clipVertical = false;     // lines past the height are not drawn
    bool richText = true;
    bool bestFit = false;
    float bestFitMin = 10.0f, bestFitMax = 40.0f;
    float lineSpacing = 1.0f;
    // Text too big for the rectangle: with `shrinkTo` above 0 the size comes down (whole sizes,
    // not below shrinkTo) until it fits; with `ellipsis` what still does not fit ends in "…" on
    // the last line that has room (a line wider than the box is cut, lines past its bottom go).
    float shrinkTo = 0.0f;
    bool ellipsis = false;

    // For the renderer: styled runs, and the lines and font size as laid out in the rectangle.
    const std::vector<TextRun>& runs() const;
    std::vector<std::string> Lines(float width, float size) const;
    float ShownFontSize() const;  // the fitted size with best fit or shrinking, else fontSize
    // The lines as drawn in the rectangle at ShownFontSize(), cut with "…" where `ellipsis` says.
    std::vector<std::string> ShownLines() const;
    // True when the text at its shown size is wider or taller than the rectangle.
    bool Overflows() const;
    glm::vec2 IdealSize(float widthLimit) const override;

private:
    glm::vec2 Extent(float width, float size) const;
    bool Fits(glm::vec2 box, float size) const;
    std::string text_;
    float fontSize_ = 14.0f;
    mutable std::vector<TextRun> runs_;
    mutable bool runsStale_ = true;
};

}  // namespace engine::ui
