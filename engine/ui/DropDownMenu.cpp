/*
 * Runs a field that shows one option and opens a copied list of rows to pick another. Open copies
 * the template, makes a row per option, places the list over a blocker and selects the chosen row;
 * a change in a row goes through Choose to SetValue and then Close. Holding list_ is what counts
 * as open, so Close does nothing on a closed menu and Open returns at once on an open one. value_
 * is an index into options, and ShowChosen pulls it back into range after the options change.
 */
#include "engine/ui/DropDownMenu.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/FrameClock.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/ScreenRect.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleSet.h"
#include "engine/ui/UiEvents.h"

namespace engine::ui {

namespace {
// The copy of `part` (null when there is none).
template <class T>
T* CopyOf(const CopyMap& map, T* part) {
    return part ? map.Of(part) : nullptr;
}

ScreenRect* RectOf(SceneObject& o) { return dynamic_cast<ScreenRect*>(&o.transform()); }
}  // namespace

// The open list, its blocker and the rows are left out, so a copy of an open menu starts closed.
DropDownMenu::DropDownMenu(const DropDownMenu& other)
    : Control(other), options(other.options), caption(other.caption), captionPicture(other.captionPicture),
      listTemplate(other.listTemplate), rowToggle(other.rowToggle), rowLabel(other.rowLabel), rowImage(other.rowImage),
      valueChanged(other.valueChanged), value_(other.value_) {}

DropDownMenu::~DropDownMenu() = default;

int DropDownMenu::Clamp(int v, bool log) const {
    // With 3 options, 7 becomes 2 and -1 becomes 0. With no options the upper bound is held at 0,
    // so std::clamp never gets a range that ends before it starts.
    const int last = std::max(static_cast<int>(options.size()) - 1, 0);
    const int clamped = std::clamp(v, 0, last);
    if (log && clamped != v)
        Log::Warning("A drop-down menu's value " + std::to_string(v) + " is past its " + std::to_string(options.size()) +
                         " options; " + std::to_string(clamped) + " is used",
                     this);
    return clamped;
}

void DropDownMenu::SetValue(int v, bool notify) {
    v = Clamp(v, true);
    // Compared after clamping: with 3 options and value 2, asking for 7 logs a warning but raises
    // no event, because the value stays 2.
    const bool changed = v != value_;
    value_ = v;
    ShowChosen();
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (Toggle* t = rows_[i].Get()) t->SetChecked(static_cast<int>(i) == value_, false);
    if (changed && notify) valueChanged.Invoke(value_);
}

void DropDownMenu::AddOption(std::string text, graphics::SpritePtr image) {
    options.push_back({std::move(text), std::move(image)});
    ShowChosen();
}

void DropDownMenu::AddTextOptions(const std::vector<std::string>& texts) {
    for (const std::string& t : texts) options.push_back({t, nullptr});
    ShowChosen();
}

void DropDownMenu::RemoveAllOptions() {
    options.clear();
    value_ = 0;
    ShowChosen();
}

void DropDownMenu::ShowChosen() {
    value_ = Clamp(value_, false);
    // With no options value_ is 0 and still not below the count, so chosen is null: the caption is
    // emptied and the picture hidden.
    const MenuOption* chosen = value_ < static_cast<int>(options.size()) ? &options[static_cast<std::size_t>(value_)] : nullptr;
    if (Label* l = caption.Get()) l->SetText(chosen ? chosen->text : std::string());
    if (Image* im = captionPicture.Get()) {
        im->sprite = chosen ? chosen->image : nullptr;
        im->SetEnabled(im->sprite != nullptr);
    }
}

std::vector<Toggle*> DropDownMenu::OpenRows() const {
    std::vector<Toggle*> out;
    for (const auto& r : rows_)
        if (r) out.push_back(r.Get());
    return out;
}

void DropDownMenu::Open() {
    if (IsOpen() || !IsRunning() || !IsUsable()) return;
    SceneObject* pattern = listTemplate.Get();
    ScreenRect* own = RectOf(sceneObject());
    Canvas* canvas = own ? own->canvas() : nullptr;
    if (!pattern || !RectOf(*pattern) || !rowToggle || !rowToggle->sceneObject().transform().IsWithin(pattern->transform()) || !canvas) {
        Log::Warning("A drop-down menu needs a list template that is a UI element on its canvas, with the row toggle inside it", this);
        return;
    }
    ScreenRect* root = RectOf(canvas->sceneObject());
    Transform* parent = pattern->Parent() ? &pattern->Parent()->transform() : &transform();
    // Maps the template's parts to their copies, so that the row, label and image used below
    // belong to the new list and the template stays as it was.
    CopyMap listParts;
    SceneObject& list = Copy(*pattern, parent, &listParts);
    Toggle* row = CopyOf(listParts, rowToggle.Get());
    Label* label = CopyOf(listParts, rowLabel.Get());
    Image* image = CopyOf(listParts, rowImage.Get());
    list.SetName(sceneObject().name() + " list");
    if (!row) {
        Log::Warning("The drop-down menu's row toggle could not be copied", this);
        Destroy(list);
        return;
    }
    // From here IsOpen is true; the failures above return before it and leave the menu closed.
    list_ = &list;

    // The copied row is the pattern of every option's row and stays hidden itself.
    SceneObject& rowObject = row->sceneObject();
    Transform* rowParent = rowObject.transform().Parent();
    rowObject.Activate(false);
    Ref<DropDownMenu> self(this);
    for (std::size_t i = 0; i < options.size(); ++i) {
        CopyMap rowParts;
        SceneObject& r = Copy(rowObject, rowParent, &rowParts);
        Toggle* t = CopyOf(rowParts, row);
        Label* l = CopyOf(rowParts, label);
        Image* im = CopyOf(rowParts, image);
        if (!t) {
            Destroy(r);
            continue;
        }
        r.SetName("Option " + std::to_string(i) + ": " + options[i].text);
        if (l) l->SetText(options[i].text);
        if (im) {
            im->sprite = options[i].image;
            im->SetEnabled(im->sprite != nullptr);
        }
        t->SetGroup(nullptr);
        t->SetChecked(static_cast<int>(i) == value_, false);
        t->navigation = Navigation::Explicit;
        const int index = static_cast<int>(i);
        // The flag is ignored, so a row that becomes unchecked counts as chosen too. The handler
        // tests self because the list ends up under the canvas root, not under the menu.
        t->valueChanged.Add([self, index](bool) {
            if (self) self->Choose(index);
        });
        r.Activate(true);
        rows_.emplace_back(t);
    }
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        rows_[i]->up = i > 0 ? rows_[i - 1] : Ref<Toggle>();
        rows_[i]->down = i + 1 < rows_.size() ? rows_[i + 1] : Ref<Toggle>();
    }
    list.Activate(true);

    // Below the field, or above it where the screen ends first.
    ScreenRect& listRect = *RectOf(list);
    // The list has just been activated and its screen rectangle is read next, so it has to be laid
    // out first.
    listRect.LayoutNow();
    if (listRect.screenRect().min.y < root->screenRect().min.y) {
        // Mirrors the vertical placement: anchors at y 0 with pivot y 1 and offset -2 become
        // anchors at y 1, pivot y 0 and offset 2. Low and high trade places so that low stays the
        // smaller.
        const glm::vec2 lo = listRect.anchorLow(), hi = listRect.anchorHigh();
        listRect.SetAnchors({lo.x, 1.0f - hi.y}, {hi.x, 1.0f - lo.y});
        listRect.SetPivot({listRect.pivot().x, 1.0f - listRect.pivot().y});
        listRect.SetAnchorOffset({listRect.anchorOffset().x, -listRect.anchorOffset().y});
    }
    // Over everything on the canvas, with a see-through blocker under it that takes the
    // clicks outside the list.
    ScreenRect& blocker = ScreenRect::Create(sceneObject().name() + " blocker", root);
    blocker.Fill();
    blocker.sceneObject().Add<Image>().SetColor({0, 0, 0, 0});
    blocker.sceneObject().Add<PointerEvents>().clicked.Add([self](const PointerEvent&) {
        if (self) self->Close();
    });
    blocker_ = &blocker.sceneObject();
    // Done after the flip, since the move keeps the place the list has on the screen at that time.
    listRect.MoveUnder(root, false);
    listRect.MoveToLast();

    if (ScrollView* view = list.FindBelow<ScrollView>()) {
        const float count = static_cast<float>(options.size());
        // The first row is at 1: with 5 options, value 0 gives 1, value 1 gives 0.75 and value 4
        // gives 0. A single option would divide by zero, hence the separate case.
        view->SetVerticalPosition(count > 1 ? 1.0f - static_cast<float>(value_) / (count - 1.0f) : 1.0f);
    }
    if (UiEvents* events = UiEvents::Current(); events && !rows_.empty()) {
        Toggle* chosen = rows_[static_cast<std::size_t>(std::min<int>(value_, static_cast<int>(rows_.size()) - 1))].Get();
        events->SetSelected(&chosen->sceneObject());
    }
    // OnFrame compares this with the current frame, so a Cancel press in the frame that opened the
    // list does not close it again.
    openedFrame_ = static_cast<int>(FrameClock::FrameNumber());
}

void DropDownMenu::Close() {
    if (!list_) return;
    UiEvents* events = UiEvents::Current();
    // Asked before the list is destroyed and list_ reset, because afterwards there is nothing left
    // to compare the selection with.
    const bool selectionInside = events && events->selected() &&
                                 events->selected()->transform().IsWithin(list_->transform());
    for (Ref<SceneObject>* part : {&list_, &blocker_})
        if (SceneObject* o = part->Get()) {
            o->Activate(false);  // gone for hits and drawing at once
            Destroy(*o);
        }
    list_.Reset();
    blocker_.Reset();
    rows_.clear();
    if (selectionInside && IsRunning()) events->SetSelected(&sceneObject());
}

void DropDownMenu::Choose(int index) {
    if (!IsOpen()) return;
    if (index >= 0 && index < static_cast<int>(rows_.size()))
        if (Toggle* t = rows_[static_cast<std::size_t>(index)].Get(); t && !t->IsUsable()) return;
    // The value is set first, so valueChanged handlers run while the list is still open; picking
    // the current option closes it without an event.
    SetValue(index);
    Close();
}

void DropDownMenu::OnEnabled() {
    Control::OnEnabled();
    ShowChosen();
}

void DropDownMenu::OnDisabled() {
    // The list hangs under the canvas root, so switching off the menu alone would leave it on the
    // screen.
    Close();
    Control::OnDisabled();
}

void DropDownMenu::OnFrame() {
    // The rows are toggles, which do not hear Escape: the menu listens while its list is open.
    if (IsOpen() && openedFrame_ != static_cast<int>(FrameClock::FrameNumber()) && input::Input::ButtonPressed("Cancel")) Close();
}

void DropDownMenu::OnClicked(PointerEvent&) {
    if (IsOpen())
        Close();
    else
        Open();
}

void DropDownMenu::OnSubmitted() { Open(); }

}  // namespace engine::ui
