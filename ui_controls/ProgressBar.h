#pragma once

#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/graphics/Color.h"

// A horizontal bar whose filled part follows a value between 0 and a maximum, with a value
// text (a percentage, or "value / maximum") and a caption. Its parts are found by position:
// child 1 is the bar's container with the bar as its first child, child 2 the value text,
// child 3 the caption. The value text's shadow, when there is one, is the first child of
// child 0 (the part drawn first): a label that shows the value text in the shadow colour.
class ProgressBar : public engine::Component {
public:
    float Progress() const { return _fCurValue; }
    void Progress(float value);
    float CurValue() const { return _fCurValue; }
    void CurValue(float value) { Progress(value); }
    float MaxValue() const { return _fMaxValue; }
    void MaxValue(float value);
    void SetProgress(float fCurrent, float fMaximum);
    void Reset();

    const std::string& Caption() const { return _strCaption; }
    void Caption(std::string_view caption);
    float ProgressWidth();
    void ProgressWidth(float width) { _fWidth = width; }
    bool DisplayAsPercent() const { return _blnDisplayAsPercent; }
    void DisplayAsPercent(bool on);

    const engine::graphics::Color& TextColor() const { return _colTextColor; }
    void TextColor(const engine::graphics::Color& c);
    const engine::graphics::Color& TextShadow() const { return _colTextShadow; }
    void TextShadow(const engine::graphics::Color& c);
    const engine::graphics::Color& ProgressBarColor() const { return _colBarColor; }
    void ProgressBarColor(const engine::graphics::Color& c);

    // The value text as shown.
    std::string ValueText() const;
    bool IsInitialized() const { return _blnIsInitialized; }

protected:
    void OnCreated() override;
    void OnEnabled() override;

private:
    void FindParts();
    void Apply();
    void ApplyColours();

    engine::Ref<engine::SceneObject> _goProgressBar, _goProgressContainer, _goProgressText, _goProgressCaption;
    engine::Ref<engine::SceneObject> _goProgressTextShadow;
    std::string _strCaption;
    float _fCurValue = 0.0f;
    float _fMaxValue = 100.0f;
    float _fWidth = 0.0f;
    engine::graphics::Color _colTextColor = engine::graphics::Color::White();
    engine::graphics::Color _colTextShadow = engine::graphics::Color::Black();
    engine::graphics::Color _colBarColor{0, 1, 1, 1};
    bool _blnDisplayAsPercent = true;
    bool _blnIsInitialized = false;
    bool partsFound_ = false;
};
