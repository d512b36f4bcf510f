/*
 * Builds whole control trees in code: rectangles first, then the images, labels and behaviours on
 * them, then the references the behaviours need. The two list controls share the route through
 * Scroller, which adds the scrolling parts and has RowTemplate make the line that the list is
 * given as its template. Both are assembled under a switched-off root, because their start-up code
 * uses references that are filled in only along the way. Positions count upwards, so children hung
 * from a top edge take negative offsets to move down.
 */
#include "ui_controls/ControlBuilder.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/ClipArea.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/ScreenRect.h"
#include "engine/ui/ScrollBar.h"
#include "engine/ui/ScrollView.h"
#include "ui_controls/DropDownListControl.h"
#include "ui_controls/ListBoxControl.h"
#include "ui_controls/ProgressBar.h"
#include "world/Avatar.h"

using engine::SceneObject;
using engine::graphics::Color;
using engine::ui::Image;
using engine::ui::Label;
using engine::ui::ScreenRect;

namespace {

// An element whose lower-left corner sits `at` from its parent's lower-left corner.
ScreenRect& Place(const std::string& name, ScreenRect& parent, glm::vec2 at, glm::vec2 size) {
    // Both anchors sit on one point of the parent, so `size` is the element's whole size and does
    // not follow later changes of the parent.
    ScreenRect& r = ScreenRect::Create(name, &parent);
    r.SetAnchors({0, 0}, {0, 0});
    r.SetPivot({0, 0});
    r.SetAnchorOffset(at);
    r.SetExtraSize(size);
    return r;
}

// An element hung from its parent's top-left corner.
void FromTopLeft(ScreenRect& r, glm::vec2 at, glm::vec2 size) {
    // Anchor and pivot are both the top-left corner, so a negative y in `at` moves the element
    // down and a change of height moves only its lower edge.
    r.SetAnchors({0, 1}, {0, 1});
    r.SetPivot({0, 1});
    r.SetAnchorOffset(at);
    r.SetExtraSize(size);
}

// Takes only the font size and text colour from `look`. With the default size of 16 a long text
// may shrink to 12.8 before the ellipsis cuts it.
Label& Text(const std::string& name, ScreenRect& parent, glm::vec2 at, glm::vec2 size, const ListBoxLook& look,
            Label::Anchor alignment = Label::Anchor::Left) {
    ScreenRect& r = ScreenRect::Create(name, &parent);
    FromTopLeft(r, at, size);
    Label& label = r.sceneObject().Add<Label>();
    label.SetFontSize(look.fontSize);
    label.SetColor(look.text);
    label.alignment = alignment;
    label.wrap = false;
    // A long name or country shrinks a little, then ends in "…", instead of running into the
    // next column.
    label.shrinkTo = look.fontSize * 0.8f;
    label.ellipsis = true;
    // Pointer hits pass through the label to what lies behind it, such as the row's background or
    // the drop-down field.
    label.SetHitTarget(false);
    return label;
}

Image& Picture(const std::string& name, ScreenRect& parent, glm::vec2 at, glm::vec2 size) {
    ScreenRect& r = ScreenRect::Create(name, &parent);
    FromTopLeft(r, at, size);
    Image& image = r.sceneObject().Add<Image>();
    image.SetHitTarget(false);
    return image;
}

// The row template: its background and the seven parts in the order the list expects.
engine::Ref<SceneObject> RowTemplate(const std::string& name, float width, const ListBoxLook& look) {
    // Child order is creation order, and it differs from the order on screen: the icon and the
    // avatar are created last but stand in the second column. Moving one of these calls changes
    // which child the list finds at a given index.
    auto row = SceneObject::CreateTemplateWith<ScreenRect>(name + " Row");
    auto& rect = static_cast<ScreenRect&>(row->transform());
    FromTopLeft(rect, {0, 0}, {width, look.rowHeight});
    row->Add<Image>();
    row->Add<ListBoxLineItem>();
    const float h = look.rowHeight, pad = 4.0f;
    // `x` is the left edge of the next column. With the default look and a row 584 wide, position
    // starts at 4, avatar at 44, name at 80, score at 280, badge at 360 and country at 410.
    float x = pad;
    Text("Position", rect, {x, 0}, {look.positionWidth, h}, look, Label::Anchor::Centre);
    const float avatarX = x + look.positionWidth;
    x = avatarX + look.avatarWidth + pad;
    Text("Name", rect, {x, 0}, {look.nameWidth, h}, look);
    x += look.nameWidth;
    Text("Score", rect, {x, 0}, {look.scoreWidth, h}, look, Label::Anchor::Right);
    x += look.scoreWidth;
    Text("Badge", rect, {x, 0}, {look.badgeWidth, h}, look, Label::Anchor::Centre);
    x += look.badgeWidth;
    // Country takes what is left, here 584 - 410 - 4 = 170. The floor of 10 keeps the width
    // positive when the fixed columns already use up the row.
    Text("Country", rect, {x, 0}, {std::max(width - x - pad, 10.0f), h}, look);
    // The icon picture waits switched off: without a picture it would draw as a plain square.
    Picture("Icon", rect, {avatarX, -pad}, {look.avatarWidth, h - 2 * pad}).sceneObject().Activate(false);
    // The avatar icon: its five layers are its first five children, stacked.
    ScreenRect& avatar = ScreenRect::Create("Avatar", &rect);
    // Same place and size as the icon, so a row has room for one of the two. A row 36 high leaves
    // 28, with a gap of 4 above and below.
    FromTopLeft(avatar, {avatarX, -pad}, {look.avatarWidth, h - 2 * pad});
    avatar.sceneObject().Add<Tovak::Quadrel::Avatar>();
    // Later children draw over earlier ones, so BG must stay first and Extra last.
    for (const char* layer : {"BG", "Body", "Face", "Hair", "Extra"}) {
        ScreenRect& part = ScreenRect::Create(layer, &avatar);
        part.Fill();
        part.sceneObject().Add<Image>().SetHitTarget(false);
    }
    return row;
}

// Scroll view, content container and scroll bar filling `box` below a band of `top`.
void Scroller(ListBoxControl& list, ScreenRect& box, glm::vec2 size, float top, const ListBoxLook& look) {
    // The bar's width is taken off first, so rows never run beneath the bar. A box of 600 by 400
    // with a band of 30 gives a view of 584 by 370 and a bar of 16 by 370 at x = 584.
    const float viewWidth = size.x - look.barWidth;
    ScreenRect& view = Place("Scroll View", box, {0, 0}, {viewWidth, size.y - top});
    view.sceneObject().Add<Image>().SetColor(Color{1, 1, 1, 0.05f});
    view.sceneObject().Add<engine::ui::ClipArea>();
    auto& scroll = view.sceneObject().Add<engine::ui::ScrollView>();
    scroll.horizontal = false;
    scroll.bounds = engine::ui::ScrollView::Bounds::Firm;
    scroll.glides = false;
    ScreenRect& content = ScreenRect::Create("Content", &view);
    // Hung from the top so that the container grows downwards as lines are added and the first
    // line keeps its place.
    FromTopLeft(content, {0, 0}, {viewWidth, size.y - top});
    scroll.content = &content;

    ScreenRect& barRect = Place("Scroll Bar", box, {viewWidth, 0}, {look.barWidth, size.y - top});
    barRect.sceneObject().Add<Image>().SetColor(Color{0.3f, 0.3f, 0.35f, 1});
    ScreenRect& area = ScreenRect::Create("Sliding Area", &barRect);
    area.Fill();
    ScreenRect& handle = ScreenRect::Create("Handle", &area);
    // Without extra size the handle's extent comes from its anchors alone, inside the sliding
    // area.
    handle.SetExtraSize({0, 0});
    handle.sceneObject().Add<Image>().SetColor(Color{0.8f, 0.8f, 0.85f, 1});
    auto& bar = barRect.sceneObject().Add<engine::ui::ScrollBar>();
    bar.handle = &handle;
    bar.direction = engine::ui::SlideDirection::BottomToTop;
    scroll.verticalBar = &bar;

    list.ScrollBarObject = &barRect.sceneObject();
    list.ScrollRectObject = &view.sceneObject();
    list.ScrollContainerObject = &content.sceneObject();
    // The template is as wide as the view, not the box, and Height below repeats its row height,
    // so that the list's line spacing matches the rows it copies.
    list.ListBoxLineItemTemplateObject = RowTemplate(list.sceneObject().name(), viewWidth, look);
    list.Height = look.rowHeight;
}

}  // namespace

ListBoxControl& ControlBuilder::BuildListBox(const std::string& name, ScreenRect& parent, glm::vec2 at, glm::vec2 size,
                                             const ListBoxLook& look) {
    ScreenRect& box = Place(name, parent, at, size);
    // Switched on once every part is in place, so that the list starts up with all of them.
    box.sceneObject().Activate(false);
    box.sceneObject().Add<Image>().SetColor(look.background);
    auto& list = box.sceneObject().Add<ListBoxControl>();
    // A copy, so the larger title font and its colour do not reach the rows, which are built from
    // `look` itself.
    ListBoxLook titleLook = look;
    titleLook.text = look.titleText;
    titleLook.fontSize = look.fontSize * 1.25f;
    // Indented by 8 on both sides, hence the 16 taken off the width.
    list.ListBoxTitle = &Text("Title", box, {8, 0}, {size.x - 16, look.titleHeight}, titleLook);
    Scroller(list, box, size, look.titleHeight, look);
    box.sceneObject().Activate(true);
    return list;
}

DropDownListControl& ControlBuilder::BuildDropDownList(const std::string& name, ScreenRect& parent, glm::vec2 at,
                                                       glm::vec2 size, float listHeight, const ListBoxLook& look) {
    ScreenRect& field = Place(name, parent, at, size);
    field.sceneObject().Activate(false);
    field.sceneObject().Add<Image>();
    // The text stops where the square button begins: a field of 200 by 30 has text from 6 to 170
    // and the button from 170 to 200.
    Label& text = Text("Selected", field, {6, 0}, {size.x - size.y - 6, size.y}, look);
    ScreenRect& buttonRect = ScreenRect::Create("Button", &field);
    FromTopLeft(buttonRect, {size.x - size.y, 0}, {size.y, size.y});
    buttonRect.sceneObject().Add<Image>().SetColor(Color{0.75f, 0.8f, 0.9f, 1});
    auto& button = buttonRect.sceneObject().Add<engine::ui::Button>();

    // The inner list lives in a holder beside the field, which is what moves to the front of
    // the field's siblings while the list is dropped.
    ScreenRect& holder = Place(name + " List Holder", parent, at, size);
    holder.sceneObject().Activate(false);
    // The holder covers the same area as the field, so this offset puts the list's top edge 2
    // below the field. With a `listHeight` of 150 the list runs from -152 to -2.
    ScreenRect& listRect = Place(name + " List", holder, {0, -listHeight - 2}, {size.x, listHeight});
    listRect.sceneObject().Add<Image>().SetColor(look.background);
    auto& inner = listRect.sceneObject().Add<ListBoxControl>();
    inner.ListBoxTitle = nullptr;
    // Each line is as high as the field, and zero widths collapse the unused columns so that the
    // name column carries the text. For a field 200 wide with a bar of 16 that column is 168 wide.
    ListBoxLook rows = look;
    rows.rowHeight = size.y;
    rows.positionWidth = 0;
    rows.avatarWidth = 0;
    rows.nameWidth = size.x - 2 * look.barWidth;
    rows.scoreWidth = rows.badgeWidth = 0;
    Scroller(inner, listRect, {size.x, listHeight}, 0.0f, rows);

    auto& control = field.sceneObject().Add<DropDownListControl>();
    control.SelectedTextObject = &text;
    control.DropDownButton = &buttonRect.sceneObject();
    control.DdlListBox = &inner;
    // The handler holds a reference it can test, so a click that arrives after the control is gone
    // does nothing.
    button.clicked.Add([ref = engine::Ref<DropDownListControl>(control)] {
        if (ref) ref->OnDownButtonClick();
    });
    // The holder goes first so that the inner list is already active when the field's control
    // starts up and calls into it.
    holder.sceneObject().Activate(true);
    field.sceneObject().Activate(true);
    return control;
}

ProgressBar& ControlBuilder::BuildProgressBar(const std::string& name, ScreenRect& parent, glm::vec2 at, glm::vec2 size) {
    ScreenRect& root = Place(name, parent, at, size);
    // Only the default font size and text colour are used from this look.
    const ListBoxLook look;
    ScreenRect& back = Place("Background", root, {0, 0}, size);
    back.sceneObject().Add<Image>().SetColor(Color{0.2f, 0.2f, 0.25f, 1});
    // The value text's shadow: the value text's place, one pixel right and down.
    Text("Value Shadow", back, {1, -1}, size, look, Label::Anchor::Centre);
    // A margin of 2 on every side lets the background show as a frame: 200 by 24 leaves 196 by 20
    // for the bar.
    ScreenRect& container = Place("Bar Container", root, {2, 2}, size - glm::vec2(4, 4));
    ScreenRect& bar = Place("Bar", container, {0, 0}, size - glm::vec2(4, 4));
    bar.sceneObject().Add<Image>();
    // Created after the bar container so that the value is drawn in front of the bar.
    Text("Value", root, {0, 0}, size, look, Label::Anchor::Centre);
    // The positive offset lifts the caption out of the root: it spans from 2 to 24 above the top
    // edge.
    Text("Caption", root, {0, 24}, {size.x, 22}, look);
    // Added last, when all the parts exist, since no references are handed to it here.
    return root.sceneObject().Add<ProgressBar>();
}
