#include "accounts/LoginScreen.h"

#include "accounts/CountryDropdown.h"
#include "accounts/CountryDropdownItem.h"
#include "accounts/InputNavigator.h"
#include "accounts/Kelm_CanvasUI.h"
#include "accounts/Kelm_InputField.h"
#include "accounts/Kelm_MySQLFieldMethods.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ClipArea.h"
#include "engine/ui/GridLayout.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/LayoutHints.h"
#include "engine/ui/PanelGroup.h"
#include "engine/ui/ScreenRect.h"
#include "engine/ui/ScreenScaler.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/SizeFitter.h"
#include "engine/ui/TextInput.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiEvents.h"
#include "engine/ui/VerticalLayout.h"

using engine::Ref;
using engine::SceneObject;
using engine::graphics::Color;
using namespace engine::ui;

namespace {

// The product's palette: a soft sky behind white cards, deep blue ink, a sunny action colour.
const Color kSky{0.86f, 0.93f, 1.0f, 1};
const Color kCard{1, 1, 1, 1};
// Default colour of the labels made by Text and TextAt.
const Color kInk{0.16f, 0.22f, 0.45f, 1};
const Color kField{0.95f, 0.96f, 1.0f, 1};
const Color kAction{1.0f, 0.76f, 0.2f, 1};
// Serves both the secondary buttons and the placeholder text of inputs.
const Color kQuiet{0.8f, 0.85f, 0.95f, 1};
const Color kMessage{0.75f, 0.25f, 0.2f, 1};

// An element placed from its parent's top centre: `y` down from the top, `size` in pixels.
ScreenRect& Place(const std::string& name, engine::Transform& parent, float y, glm::vec2 size, float x = 0) {
    ScreenRect& r = ScreenRect::Create(name, &parent);
    r.SetAnchors({0.5f, 1}, {0.5f, 1});
    r.SetPivot({0.5f, 1});
    r.SetAnchorOffset({x, -y});
    r.SetExtraSize(size);
    return r;
}

// Adds the label to an element that already exists and has its own placement; TextAt is the
// variant that also creates the element.
Label& Text(ScreenRect& r, const std::string& text, float size, Label::Anchor align = Label::Anchor::Centre, Color c = kInk) {
    auto& label = r.sceneObject().Add<Label>();
    label.SetText(text);
    label.SetFontSize(size);
    label.alignment = align;
    label.SetColor(c);
    // Labels lie on top of buttons and inputs, so they must not take the pointer from the element
    // beneath.
    label.SetHitTarget(false);
    return label;
}

Label& TextAt(const std::string& name, engine::Transform& parent, float y, glm::vec2 size, const std::string& text,
              float fontSize, Label::Anchor align = Label::Anchor::Centre, Color c = kInk) {
    return Text(Place(name, parent, y, size), text, fontSize, align, c);
}

TextInput& Input(const std::string& name, engine::Transform& parent, float y, const std::string& hint,
                 TextInput::TextKind type) {
    ScreenRect& r = Place(name, parent, y, {420, 52});
    r.sceneObject().Add<Image>().SetColor(kField);
    auto& input = r.sceneObject().Add<TextInput>();
    ScreenRect& shown = ScreenRect::Create("Text", &r.transform());
    shown.Fill({14, 4}, {14, 4});
    input.textLabel = &Text(shown, "", 24, Label::Anchor::Left);
    ScreenRect& placeholder = ScreenRect::Create("Placeholder", &r.transform());
    placeholder.Fill({14, 4}, {14, 4});
    input.placeholder = &Text(placeholder, hint, 24, Label::Anchor::Left, kQuiet);
    input.SetKind(type);
    return input;
}

Button& Push(const std::string& name, engine::Transform& parent, float y, const std::string& text, float x = 0,
             float width = 200, Color c = kAction) {
    ScreenRect& r = Place(name, parent, y, {width, 56}, x);
    r.sceneObject().Add<Image>().SetColor(c);
    auto& button = r.sceneObject().Add<Button>();
    // Text returns the label, so its rectangle is looked up again to stretch it over the whole
    // button.
    Text(ScreenRect::Create("Label", &r.transform()), text, 24).sceneObject().Find<ScreenRect>()->Fill();
    return button;
}

// A white card in the middle of the screen that fades in and out as one.
PanelGroup& Panel(const std::string& name, engine::Transform& canvas, glm::vec2 size, const std::string& title) {
    ScreenRect& r = ScreenRect::Create(name, &canvas);
    r.SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    r.SetExtraSize(size);
    r.sceneObject().Add<Image>().SetColor(kCard);
    auto& group = r.sceneObject().Add<PanelGroup>();
    TextAt("Title", r.transform(), 24, {size.x - 40, 56}, title, 40);
    return group;
}

// Starts empty and wraps within 20 pixels of each side of the panel. Nothing is returned, and
// Build stores no pointer to the label in the canvas.
void Message(engine::Transform& panel, float y, float width) {
    TextAt("GUI Message", panel, y, {width - 40, 60}, "", 22, Label::Anchor::Centre, kMessage).wrap = true;
}

// One registration row: the field's name on the left, its input on the right.
Ref<SceneObject> RowTemplate(engine::Transform& container) {
    ScreenRect& row = ScreenRect::Create("Field Row", &container);
    auto& field = row.sceneObject().Add<Kelm_InputField>();
    ScreenRect& name = ScreenRect::Create("Name", &row.transform());
    name.SetAnchors({0, 0}, {0.42f, 1});
    name.SetExtraSize({0, 0});
    field.nameText = &Text(name, "", 22, Label::Anchor::Right);
    ScreenRect& box = ScreenRect::Create("Input", &row.transform());
    box.SetAnchors({0.45f, 0}, {1, 1});
    box.SetExtraSize({0, 0});
    auto& background = box.sceneObject().Add<Image>();
    background.SetColor(kField);
    field.background = &background;
    auto& input = box.sceneObject().Add<TextInput>();
    ScreenRect& shown = ScreenRect::Create("Text", &box.transform());
    shown.Fill({10, 2}, {10, 2});
    input.textLabel = &Text(shown, "", 20, Label::Anchor::Left);
    field.inputField = &input;
    row.sceneObject().Activate(false);
    return &row.sceneObject();
}

CountryDropdown& Countries(engine::Transform& panel, float y, Kelm_CanvasUI& canvas) {
    ScreenRect& field = Place("Country", panel, y, {420, 48}, 100);
    field.sceneObject().Add<Image>().SetColor(kField);
    auto& menu = field.sceneObject().Add<CountryDropdown>();
    ScreenRect& caption = ScreenRect::Create("Caption", &field.transform());
    caption.Fill({12, 2}, {12, 2});
    menu.caption = &Text(caption, "", 22, Label::Anchor::Left);
    TextAt("Country Label", panel, y + 10, {200, 30}, "Country:", 22, Label::Anchor::Right).sceneObject().Find<ScreenRect>()->SetAnchorOffset({-240, -(y + 10)});

    // The open list: a clipped, scrolling column of rows.
    ScreenRect& list = ScreenRect::Create("List", &field.transform());
    list.SetAnchors({0, 0}, {1, 0});
    list.SetPivot({0.5f, 1});
    list.SetExtraSize({0, 300});
    list.sceneObject().Add<Image>().SetColor(kCard);
    list.sceneObject().Add<ClipArea>();
    auto& scroll = list.sceneObject().Add<ScrollView>();
    scroll.horizontal = false;
    scroll.sensitivity = 40;
    ScreenRect& content = ScreenRect::Create("Content", &list.transform());
    content.SetAnchors({0, 1}, {1, 1});
    content.SetPivot({0.5f, 1});
    content.SetExtraSize({0, 0});
    auto& column = content.sceneObject().Add<VerticalLayout>();
    column.expandChildHeight = false;
    content.sceneObject().Add<SizeFitter>().vertical = SizeFitter::Fit::IdealSize;
    scroll.content = &content;
    ScreenRect& row = ScreenRect::Create("Row", &content.transform());
    row.sceneObject().Add<Image>().SetColor(kCard);
    row.sceneObject().Add<LayoutHints>().idealHeight = 36;
    menu.rowToggle = &row.sceneObject().Add<Toggle>();
    ScreenRect& text = ScreenRect::Create("Row Text", &row.transform());
    text.Fill({12, 0}, {12, 0});
    menu.rowLabel = &Text(text, "", 20, Label::Anchor::Left);
    text.sceneObject().Add<CountryDropdownItem>();
    list.sceneObject().Activate(false);
    menu.listTemplate = &list.sceneObject();

    // The chosen country goes into the form's "country" field.
    menu.valueChanged.Add([canvas = Ref<Kelm_CanvasUI>(&canvas)](int index) {
        if (!canvas || index < 0 || index >= int(CountryDropdown::CountryName.size())) return;
        Kelm_MySQLFieldMethods::SetFieldValue(*canvas->accountInfo, "country",
                                              std::string(CountryDropdown::CountryName[std::size_t(index)]));
    });
    return menu;
}

}  // namespace

Ref<SceneObject> LoginScreen::Build(std::optional<std::string> hostUrl) {
    ScreenRect& root = ScreenRect::Create("Login Screen");
    auto& scaler = root.sceneObject().Add<ScreenScaler>();
    scaler.mode = ScreenScaler::Mode::FollowScreen;
    scaler.designSize = {kWidth, kHeight};
    scaler.heightShare = 0.5f;
    root.sceneObject().Add<Canvas>();
    if (!UiEvents::Current()) ScreenRect::Create("UI Events", &root.transform()).sceneObject().Add<UiEvents>();
    auto& events = *UiEvents::Current();

    ScreenRect& sky = ScreenRect::Create("Background", &root.transform());
    sky.Fill();
    auto& skyImage = sky.sceneObject().Add<Image>();
    skyImage.SetColor(kSky);
    skyImage.SetHitTarget(false);

    auto& canvas = root.sceneObject().Add<Kelm_CanvasUI>();
    canvas.hostUrl = std::move(hostUrl);
    root.sceneObject().Add<InputNavigator>();

    // Login.
    PanelGroup& login = Panel("Login Panel", root.transform(), {560, 520}, "Welcome!");
    auto& lt = login.transform();
    TextAt("Hint", lt, 84, {500, 30}, "Parents, sign in to start", 22);
    canvas.usernameField = &Input("Email", lt, 130, "E-mail or user name", TextInput::TextKind::Any);
    canvas.passwordField = &Input("Password", lt, 196, "Password", TextInput::TextKind::Password);
    Push("Sign In", lt, 268, "Sign in").clicked.Add([c = Ref<Kelm_CanvasUI>(&canvas)] { if (c) c->OnLoginRequested(); });
    Push("Register", lt, 340, "New family", -110, 200, kQuiet).clicked.Add([c = Ref<Kelm_CanvasUI>(&canvas)] {
        if (c) c->OnRegistrationRequested();
    });
    canvas.recoveryButton = &Push("Forgot", lt, 340, "Forgot password", 110, 200, kQuiet);
    canvas.recoveryButton->clicked.Add([c = Ref<Kelm_CanvasUI>(&canvas)] { if (c) c->OnRecoveryRequested(); });
    Message(lt, 420, 560);
    canvas.loginParent = &login;
    events.firstSelected = &canvas.usernameField->sceneObject();

    // Registration: the rows come from the service's form.
    PanelGroup& reg = Panel("Registration Panel", root.transform(), {900, 680}, "A new family");
    auto& rt = reg.transform();
    // The form has many fields: the rows scroll inside a clipped viewport.
    ScreenRect& viewport = Place("Fields", rt, 84, {840, 390});
    viewport.sceneObject().Add<Image>().SetColor(kField);
    viewport.sceneObject().Add<ClipArea>();
    auto& scroll = viewport.sceneObject().Add<ScrollView>();
    scroll.horizontal = false;
    scroll.sensitivity = 46;
    ScreenRect& rows = ScreenRect::Create("Rows", &viewport.transform());
    rows.SetAnchors({0, 1}, {1, 1});
    rows.SetPivot({0.5f, 1});
    rows.SetExtraSize({0, 0});
    rows.sceneObject().Add<SizeFitter>().vertical = SizeFitter::Fit::IdealSize;
    scroll.content = &rows;
    auto& grid = rows.sceneObject().Add<GridLayout>();
    grid.padding = {10, 10, 8, 8};
    grid.cellSize = {820, 40};
    grid.cellSpacing = {0, 6};
    grid.lines = GridLayout::Lines::Columns;
    grid.lineCount = 1;
    canvas.registrationFieldsContainer = &grid;
    canvas.inputFieldPrefab = RowTemplate(rt);
    CountryDropdown& countries = Countries(rt, 490, canvas);
    // The country on show is the one registered, also when the parent accepts the first one
    // without changing it.
    Push("Submit", rt, 556, "Register", -120).clicked.Add([c = Ref<Kelm_CanvasUI>(&canvas), m = Ref<CountryDropdown>(&countries)] {
        if (!c) return;
        if (m && c->accountInfo) {
            const int index = m->value();
            if (index >= 0 && index < int(CountryDropdown::CountryName.size()) &&
                CountryDropdown::CountryName[std::size_t(index)] != CountryDropdown::Separator)
                Kelm_MySQLFieldMethods::SetFieldValue(*c->accountInfo, "country",
                                                      std::string(CountryDropdown::CountryName[std::size_t(index)]));
        }
        c->OnRegistrationSubmitted();
    });
    Push("Cancel", rt, 556, "Cancel", 120, 200, kQuiet).clicked.Add([c = Ref<Kelm_CanvasUI>(&canvas)] {
        if (c) c->OnRegistrationCancelled();
    });
    Message(rt, 616, 900);
    canvas.registrationParent = &reg;

    // Recovery.
    PanelGroup& rec = Panel("Recovery Panel", root.transform(), {560, 420}, "Forgot your password?");
    auto& ct = rec.transform();
    TextAt("Hint", ct, 84, {500, 30}, "We will send you an e-mail", 22);
    canvas.recoveryField = &Input("Recovery Email", ct, 130, "E-mail", TextInput::TextKind::Email);
    Push("Send", ct, 204, "Send", -110).clicked.Add([c = Ref<Kelm_CanvasUI>(&canvas)] { if (c) c->OnRecoverySubmitted(); });
    Push("Back", ct, 204, "Back", 110, 200, kQuiet).clicked.Add([c = Ref<Kelm_CanvasUI>(&canvas)] { if (c) c->OnRecoveryCancelled(); });
    Message(ct, 290, 560);
    canvas.recoveryParent = &rec;
    return &root.sceneObject();
}
