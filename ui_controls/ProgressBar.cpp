/*
 * Shows a value and its maximum as a bar with texts. Setters store their input, then push it to
 * the parts: Apply sizes the bar and writes the value text and its shadow, ApplyColours paints.
 * Both find the parts first and skip missing ones, so a setter may run before attachment; the
 * first enabling then pushes what is stored.
 */
#include "ui_controls/ProgressBar.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/data/Numbers.h"
#include "engine/data/Text.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/ScreenRect.h"

using engine::ui::ScreenRect;

namespace {
ScreenRect* RectOf(const engine::Ref<engine::SceneObject>& o) {
    return o ? dynamic_cast<ScreenRect*>(&o->transform()) : nullptr;
}
engine::ui::Label* LabelOf(const engine::Ref<engine::SceneObject>& o) { return o ? o->Find<engine::ui::Label>() : nullptr; }
}  // namespace

void ProgressBar::FindParts() {
    // Before attachment the search is put off, not marked done, so a later call tries again. Once
    // attached it runs a single time.
    if (partsFound_ || !IsAttached()) return;
    partsFound_ = true;
    const engine::Transform& t = transform();
    auto child = [&](std::size_t i) -> engine::SceneObject* {
        return i < t.ChildCount() ? &t.Child(i)->sceneObject() : nullptr;
    };
    _goProgressContainer = child(1);
    if (_goProgressContainer && _goProgressContainer->transform().ChildCount() > 0)
        _goProgressBar = &_goProgressContainer->transform().Child(0)->sceneObject();
    _goProgressText = child(2);
    _goProgressCaption = child(3);
    // The value text's shadow is drawn under it, so it lives in the part drawn first.
    if (engine::SceneObject* back = child(0); back && back->transform().ChildCount() > 0)
        if (engine::SceneObject* s = &back->transform().Child(0)->sceneObject(); s->Find<engine::ui::Label>())
            _goProgressTextShadow = s;
}

void ProgressBar::OnCreated() {
    Progress(0.0f);
    Caption("");
}

void ProgressBar::OnEnabled() {
    if (_blnIsInitialized) return Apply();
    ApplyColours();
    Apply();
    _blnIsInitialized = true;
}

float ProgressBar::ProgressWidth() {
    // A width of 0 or less means not measured yet. The container is laid out first so that its
    // size is current, and a positive result is kept: later resizes are not followed.
    if (_fWidth <= 0.0f) {
        FindParts();
        if (ScreenRect* container = RectOf(_goProgressContainer)) {
            container->LayoutNow();
            _fWidth = container->size().x;
        }
    }
    return _fWidth;
}

void ProgressBar::Progress(float value) {
    if (!std::isfinite(value)) return;
    // Only the top is capped; a negative value is stored and shows as an empty bar.
    _fCurValue = value > _fMaxValue ? _fMaxValue : value;
    Apply();
}

void ProgressBar::MaxValue(float value) {
    if (!std::isfinite(value)) return;
    _fMaxValue = value;
    // Capping again lowers the value for good: 80 becomes 50 under a maximum of 50 and stays 50
    // when the maximum rises.
    Progress(_fCurValue);
}

void ProgressBar::SetProgress(float fCurrent, float fMaximum) {
    // The maximum goes first: with an old maximum of 100, 150 of 200 would otherwise be capped to
    // 100.
    MaxValue(fMaximum);
    Progress(fCurrent);
}

void ProgressBar::Reset() {
    Progress(0.0f);
    Caption("");
}

void ProgressBar::Caption(std::string_view caption) {
    _strCaption = std::string(engine::data::Trim(caption));
    FindParts();
    if (auto* label = LabelOf(_goProgressCaption)) label->SetText(_strCaption);
}

void ProgressBar::DisplayAsPercent(bool on) {
    _blnDisplayAsPercent = on;
    Apply();
}

std::string ProgressBar::ValueText() const {
    // A maximum of 0 or less has no share to show: the bar stays empty.
    const float share = _fMaxValue > 0.0f ? std::clamp(_fCurValue / _fMaxValue, 0.0f, 1.0f) : 0.0f;
    // The percentage uses the clamped share, the other form the stored numbers.
    if (_blnDisplayAsPercent) return engine::data::FormatPattern(share * 100.0f, "##0") + "%";
    return engine::data::FloatToText(_fCurValue) + " / " + engine::data::FloatToText(_fMaxValue);
}

void ProgressBar::Apply() {
    FindParts();
    const float share = _fMaxValue > 0.0f ? std::clamp(_fCurValue / _fMaxValue, 0.0f, 1.0f) : 0.0f;
    if (ScreenRect* bar = RectOf(_goProgressBar)) {
        const float full = ProgressWidth();
        // 25 of 200 in a width of 400 gives a share of 0.125 and an extra width of 50.
        bar->SetExtraSize({share * full, bar->extraSize().y});
    }
    if (auto* label = LabelOf(_goProgressText)) label->SetText(ValueText());
    if (auto* shadow = LabelOf(_goProgressTextShadow)) shadow->SetText(ValueText());
}

void ProgressBar::ApplyColours() {
    FindParts();
    if (auto* image = _goProgressBar ? _goProgressBar->Find<engine::ui::Image>() : nullptr) image->SetColor(_colBarColor);
    if (auto* label = LabelOf(_goProgressText)) label->SetColor(_colTextColor);
    if (auto* shadow = LabelOf(_goProgressTextShadow)) shadow->SetColor(_colTextShadow);
}

void ProgressBar::TextShadow(const engine::graphics::Color& c) {
    _colTextShadow = c;
    ApplyColours();
}

void ProgressBar::TextColor(const engine::graphics::Color& c) {
    _colTextColor = c;
    ApplyColours();
}

void ProgressBar::ProgressBarColor(const engine::graphics::Color& c) {
    _colBarColor = c;
    ApplyColours();
}
