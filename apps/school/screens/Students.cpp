// The student picker: the parent's five slots with each student's name and avatar; a tap on
// a student plays as that student, an empty slot adds one, and the avatar editor chooses the
// five layers of a student's avatar. Changes go to the learning service with the account upload.
#include <array>
#include <string>

#include "accounts/Kelm_AccountManagement.h"
#include "accounts/Kelm_CoroutineCaller.h"
#include "accounts/Kelm_ErrorHandling.h"
#include "accounts/Kelm_MySQLFieldMethods.h"
#include "apps/school/AvatarPictures.h"
#include "apps/school/Look.h"
#include "apps/school/ScreenRegistry.h"
#include "apps/school/Session.h"
#include "apps/school/screens/AppScreens.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/PanelGroup.h"
#include "engine/ui/TextInput.h"

namespace school {

namespace {

using engine::graphics::Color;
using engine::ui::ScreenRect;

// The position in this list is the layer's index throughout: in layerChoice, in layerValues and in
// the order of the numbers in the avatar code.
constexpr const char* kLayerNames[5] = {"Background", "Body", "Face", "Hair", "Extra"};
constexpr engine::graphics::Color kCardColours[5] = {Palette::Teal, Palette::Coral, Palette::Sky, Palette::Plum,
                                                     Palette::Leaf};

// Slots count from 1, so field "student" and slot 3 give "student3". The number becomes a
// std::string first, which makes the plus join text rather than move the pointer.
std::string SlotField(const char* field, int slot) { return field + std::to_string(slot); }

// A slot is free when its name is empty or a single space; both forms count as no student. Save
// repeats this test on its edited copy, so the two must change together.
bool SlotUsed(int slot) {
    const std::string name = Session::Field(SlotField("student", slot));
    return !name.empty() && name != " ";
}

// The screen's state: lives on the screen's root, so replies that come after the screen is
// gone find nothing to change.
class StudentPicker : public engine::Component {
public:
    // Set by RegisterStudentScreen before Build runs; Build and the button handlers use it without
    // a null check.
    ScreenContext* screen = nullptr;
    // The shade that covers the cards and holds the whole editor; the editor is opened and closed
    // by switching this object on and off.
    engine::Ref<engine::SceneObject> editor;
    engine::ui::TextInput* nameInput = nullptr;
    engine::ui::Label* editorTitle = nullptr;
    engine::ui::Label* message = nullptr;
    AvatarIcon preview;
    std::array<engine::ui::Label*, 5> layerValues{};
    // One picture number per layer, from 1 to 6. Zero, which a stored code may hold for no
    // picture, is replaced by 1 when the editor opens.
    std::array<int, 5> layerChoice{1, 1, 1, 1, 1};
    // The slot the editor was last opened for, 1 to 5; Save builds its field names from it. Zero
    // means the editor has not been opened yet.
    int editingSlot = 0;
    // True from the start of an upload until its reply, so a second tap on Save does not start
    // another.
    bool saving = false;

    void Build();
    void OpenEditor(int slot);
    // Only hides the editor. Unsaved choices need no clearing, because OpenEditor fills the name
    // and all the layers afresh; an upload already under way carries on.
    void CloseEditor() {
        if (editor) editor->Activate(false);
    }
    void Step(int layer, int by) {
        int& v = layerChoice[static_cast<std::size_t>(layer)];
        // Wraps within 1 to 6. The added 6 keeps the left side of the remainder from going
        // negative: from 1, a step of -1 gives 5 % 6 + 1 = 6, and from 6, a step of +1 gives 12 %
        // 6 + 1 = 1.
        v = (v - 1 + by + 6) % 6 + 1;
        ShowChoice();
    }
    // Joins the choices in layer order with commas and no spaces, so 2, 1, 4, 1, 6 becomes
    // "2,1,4,1,6". The preview and the saved avatar field both take this text.
    std::string Code() const {
        std::string c;
        for (int i = 0; i < 5; ++i) c += (i ? "," : "") + std::to_string(layerChoice[static_cast<std::size_t>(i)]);
        return c;
    }
    // Brings the five captions and the preview in line with layerChoice; call it after any change
    // there. It needs the labels that Build creates.
    void ShowChoice() {
        for (int i = 0; i < 5; ++i)
            layerValues[static_cast<std::size_t>(i)]->SetText(std::string(
                AvatarPictures::NameFor(i, std::to_string(layerChoice[static_cast<std::size_t>(i)]))));
        preview.SetCode(Code());
    }
    void Save();
    // The session is filled before the event is sent, since the screens that follow, such as the
    // shared school, read the student's name and avatar code from it.
    void Choose(int slot) {
        Session& s = Session::Current();
        s.studentSlot = slot;
        s.studentName = Session::Field(SlotField("student", slot));
        s.avatarCode = Session::Field(SlotField("avatar", slot));
        // A student saved without an avatar still gets a code with five numbers; zero stands for a
        // layer with no picture chosen.
        if (s.avatarCode.empty()) s.avatarCode = "0,0,0,0,0";
        screen->Go("STUDENT CHOSEN");
    }
};

// Lays out the cards and the hidden editor once. The cards read the session's record here and are
// not updated afterwards, which is why a successful save asks the flow for the screen again.
void StudentPicker::Build() {
    ScreenRect& root = screen->root();
    Look::Backdrop(root);
    const std::string parent = Session::Field("username");
    Look::Text(Look::Element(root, "title", {0, 1}, {1, 1}, {40, -130}, {-40, -40}), "Who is learning today?",
               TextSizes::Title);
    // Upright, a long family name may take a second line above the cards.
    Look::Text(Look::Element(root, "hello", {0, 1}, {1, 1}, {40, screen->portrait() ? -218 : -185}, {-40, -130}),
               parent.empty() ? "Tap a name to start." : "Hello, " + parent + "! Tap a name to start.", TextSizes::Body,
               Palette::SoftInk);

    // Landscape, the five cards stand in a row; upright, two to a row, wider, the fifth in
    // the middle of the last row.
    const bool upright = screen->portrait();
    for (int slot = 1; slot <= 5; ++slot) {
        // Slot 3 stands in the centre: the offsets run from -472 to 472 in steps of 236, which
        // leaves 24 between cards 212 wide.
        const float x = (static_cast<float>(slot) - 3.0f) * 236.0f;
        const int i = slot - 1;
        // Upright, i / 2 is the row and i % 2 the column: slot 4 (i = 3) lands at x 170, y -690,
        // and slot 5 (i = 4) at x 0, y -995.
        ScreenRect& card =
            upright ? Look::Box(root, "student " + std::to_string(slot), {0.5f, 1}, {320, 290},
                                {i == 4 ? 0.0f : (i % 2 == 0 ? -170.0f : 170.0f), -385.0f - 305.0f * static_cast<float>(i / 2)})
                    : Look::Box(root, "student " + std::to_string(slot), {0.5f, 0.5f}, {212, 300}, {x, -10});
        const bool used = SlotUsed(slot);
        const Color colour = kCardColours[slot - 1];
        // The whole card is the button; its handler is added below, and depends on whether the
        // slot is used.
        auto& button = Look::Button(card, "", used ? Color::White() : Color(1, 1, 1, 0.55f));
        if (used) {
            ScreenRect& ring = Look::Box(card, "avatar back", {0.5f, 1}, {164, 164}, {0, -96});
            ring.sceneObject().Add<engine::ui::Image>().sprite = Look::Circle();
            ring.sceneObject().Find<engine::ui::Image>()->SetColor(colour);
            // The ring is decoration over the card's button, so it is kept from taking the taps
            // meant for the card.
            ring.sceneObject().Find<engine::ui::Image>()->SetHitTarget(false);
            ScreenRect& icon = Look::Box(card, "avatar", {0.5f, 1}, {150, 150}, {0, -96});
            AvatarIcon::Make(icon).SetCode(Session::Field(SlotField("avatar", slot)));
            Look::Text(Look::Element(card, "name", {0, 0}, {1, 0}, {8, 70}, {-8, 120}),
                       Session::Field(SlotField("student", slot)), TextSizes::Heading, Palette::Ink);
            ScreenRect& change = Look::Element(card, "change look", {0, 0}, {1, 0}, {14, 12}, {-14, 64});
            auto& changeButton = Look::Button(change, "Change look", colour, TextSizes::Small);
            changeButton.clicked.Add([this, slot] { OpenEditor(slot); });
            button.clicked.Add([this, slot] { Choose(slot); });
        } else {
            Look::Text(Look::Element(card, "plus", {0, 0.35f}, {1, 1}), "+", 120, colour);
            Look::Text(Look::Element(card, "add", {0, 0}, {1, 0.4f}, {10, 10}, {-10, 0}), "Add a student",
                       TextSizes::Body, Palette::SoftInk);
            button.clicked.Add([this, slot] { OpenEditor(slot); });
        }
    }

    ScreenRect& signOut = Look::Box(root, "sign out", {0, 0}, {220, 76}, {40 + 110, 40 + 38});
    Look::Button(signOut, "Sign out", Palette::SoftInk).clicked.Add([this] { screen->Go("SIGN OUT"); });

    // The avatar editor, over the cards.
    ScreenRect& shade = Look::Element(root, "editor", {0, 0}, {1, 1});
    editor = engine::Ref<engine::SceneObject>(&shade.sceneObject());
    Look::Panel(shade, Palette::Shade, false);  // also keeps taps off the cards below
    // Landscape, the choices stand left of the preview; upright, under it, in taller rows.
    ScreenRect& panel = Look::Box(shade, "panel", {0.5f, 0.5f}, upright ? glm::vec2{680, 1160} : glm::vec2{960, 660});
    Look::Panel(panel, Palette::Card);
    editorTitle = &Look::Text(Look::Element(panel, "title", {0, 1}, {1, 1}, {40, -96}, {-40, -24}), "New student",
                              TextSizes::Heading);
    // Measured down from the panel's top edge. Upright, the preview circle ends at -410, so the
    // name row starts just below it at -440.
    const float nameTop = upright ? -440 : -104;
    const float row = upright ? 82 : 62, button = upright ? 72 : 62;
    // Each row runs less button, value, more button, with gaps of 8. In landscape that puts the
    // value at 290 and the more button at 518, ending at 580, clear of the preview circle that
    // begins at 610.
    const float valueLeft = 220 + button + 8, moreLeft = valueLeft + (upright ? 260 : 220) + 8;
    Look::Text(Look::Element(panel, "name label", {0, 1}, {0, 1}, {48, nameTop - 56}, {220, nameTop - 6}), "Name",
               TextSizes::Body, Palette::Ink, engine::ui::Label::Anchor::Left);
    ScreenRect& field =
        Look::Element(panel, "name", {0, 1}, {0, 1}, {220, nameTop - 62}, {moreLeft + button, nameTop});
    Look::Panel(field, Color(0.94f, 0.95f, 0.96f));
    nameInput = &field.sceneObject().Add<engine::ui::TextInput>();
    nameInput->SetKind(engine::ui::TextInput::TextKind::Name);
    nameInput->SetMaxChars(20);
    auto& shown = Look::Text(Look::Element(field, "text", {0, 0}, {1, 1}, {16, 0}, {-16, 0}), "", TextSizes::Body,
                             Palette::Ink, engine::ui::Label::Anchor::Left);
    nameInput->textLabel = engine::Ref<engine::ui::Label>(shown);
    shown.ellipsis = false;  // the caret stands among what was typed, which stays whole
    auto& hint = Look::Text(Look::Element(field, "hint", {0, 0}, {1, 1}, {16, 0}, {-16, 0}), "Type a name",
                            TextSizes::Body, Palette::SoftInk, engine::ui::Label::Anchor::Left);
    nameInput->placeholder = engine::Ref<engine::ui::Label>(hint);

    for (int layer = 0; layer < 5; ++layer) {
        const float top = nameTop - 82.0f - row * static_cast<float>(layer);
        Look::Text(Look::Element(panel, kLayerNames[layer], {0, 1}, {0, 1}, {48, top - 56}, {220, top}),
                   kLayerNames[layer], TextSizes::Body, Palette::Ink, engine::ui::Label::Anchor::Left);
        ScreenRect& less = Look::Element(panel, "less", {0, 1}, {0, 1}, {220, top + 4 - button}, {220 + button, top - 2});
        // The layer is captured by value, so each button keeps its own row after the loop has
        // moved on.
        Look::Button(less, "<", Palette::Sky, TextSizes::Heading).clicked.Add([this, layer] { Step(layer, -1); });
        layerValues[static_cast<std::size_t>(layer)] =
            &Look::Text(Look::Element(panel, "value", {0, 1}, {0, 1}, {valueLeft, top - 56}, {moreLeft - 8, top}), "",
                        TextSizes::Body);
        ScreenRect& more = Look::Element(panel, "more", {0, 1}, {0, 1}, {moreLeft, top + 4 - button}, {moreLeft + button, top - 2});
        Look::Button(more, ">", Palette::Sky, TextSizes::Heading).clicked.Add([this, layer] { Step(layer, 1); });
    }
    const glm::vec2 previewAt = upright ? glm::vec2{0, -260} : glm::vec2{-200, -250};
    const glm::vec2 previewAnchor = upright ? glm::vec2{0.5f, 1} : glm::vec2{1, 1};
    ScreenRect& back = Look::Box(panel, "preview back", previewAnchor, {300, 300}, previewAt);
    back.sceneObject().Add<engine::ui::Image>().sprite = Look::Circle();
    back.sceneObject().Find<engine::ui::Image>()->SetColor(Color(0.94f, 0.95f, 0.96f));
    ScreenRect& icon = Look::Box(panel, "preview", previewAnchor, {280, 280}, previewAt);
    preview = AvatarIcon::Make(icon);

    message = &Look::Text(Look::Element(panel, "message", {0, 0}, {1, 0}, {40, 104}, {-40, 150}), "", TextSizes::Small,
                          Palette::Error);
    ScreenRect& cancel = Look::Box(panel, "cancel", {0.5f, 0}, {upright ? 280.0f : 240.0f, upright ? 88.0f : 76.0f},
                                   {upright ? -150 : -140, upright ? 64 : 58});
    Look::Button(cancel, "Cancel", Palette::SoftInk).clicked.Add([this] { CloseEditor(); });
    ScreenRect& save = Look::Box(panel, "save", {0.5f, 0}, {upright ? 280.0f : 240.0f, upright ? 88.0f : 76.0f},
                                 {upright ? 150 : 140, upright ? 64 : 58});
    Look::Button(save, "Save", Palette::Teal).clicked.Add([this] { Save(); });
    // Hidden until a card opens it. The value captions are still blank at this point; OpenEditor
    // fills them before showing the panel.
    shade.sceneObject().Activate(false);
}

// Serves both new and existing students: a free slot starts with an empty name, a used one with
// the stored name. Everything is refilled before the panel is switched on, so nothing from an
// earlier edit shows.
void StudentPicker::OpenEditor(int slot) {
    editingSlot = slot;
    const bool used = SlotUsed(slot);
    editorTitle->SetText(used ? "Change " + Session::Field(SlotField("student", slot)) + "'s look" : "New student");
    nameInput->SetText(used ? Session::Field(SlotField("student", slot)) : "");
    // The code's pictures where it chooses one; the first picture where it does not.
    const auto fields = AvatarPictures::Fields(Session::Field(SlotField("avatar", slot)));
    // Fields of 0, 3, 0, 2, 1 open as 1, 3, 1, 2, 1. When the stored code yields no fields, all
    // five layers start at 1.
    for (std::size_t i = 0; i < 5; ++i) layerChoice[i] = fields && (*fields)[i] > 0 ? (*fields)[i] : 1;
    message->SetText("");
    ShowChoice();
    editor->Activate(true);
}

// Checks the input, edits a copy of the account, uploads it, and takes the copy over as the record
// only when the reply is no error. The checks come before saving is set, so a refused attempt does
// not block the next one.
void StudentPicker::Save() {
    if (saving) return;
    auto account = Session::Account();
    Session& s = Session::Current();
    // Spaces are trimmed from both ends and kept inside, so " Mia Rose " is saved as "Mia Rose". A
    // name of spaces alone ends up empty and is refused below, so it cannot be stored as a slot
    // that SlotUsed takes for free.
    std::string name = nameInput->text();
    while (!name.empty() && name.back() == ' ') name.pop_back();
    while (!name.empty() && name.front() == ' ') name.erase(name.begin());
    if (name.empty()) {
        message->SetText("Please type the student's name.");
        return;
    }
    if (!account || s.accountId <= 0) {
        message->SetText("Sign in again to save students.");
        return;
    }
    // The edit goes to a copy first, so a failed upload leaves the record as the service has it.
    auto edited = std::make_shared<Kelm_AccountInfo>(*account);
    Kelm_MySQLFieldMethods::SetFieldValue(*edited, SlotField("student", editingSlot), name);
    Kelm_MySQLFieldMethods::SetFieldValue(*edited, SlotField("avatar", editingSlot), Code());
    Kelm_MySQLFieldMethods::SetFieldValue(*edited, SlotField("studentActive", editingSlot), "1");
    // Counted anew from the copy, which already holds the new name, rather than raised by one.
    // With slots 1 and 3 used, changing slot 3 keeps the count at 2, while filling slot 2 makes it
    // 3.
    int count = 0;
    for (int n = 1; n <= 5; ++n) {
        const auto v = Kelm_MySQLFieldMethods::GetFieldValue(*edited, SlotField("student", n));
        if (v && !v->empty() && *v != " ") ++count;
    }
    Kelm_MySQLFieldMethods::SetFieldValue(*edited, "students", std::to_string(count));
    saving = true;
    message->SetText("Saving...");
    // The failure branch below sets the error colour again, so later warnings do not appear in
    // this soft one.
    message->SetColor(Palette::SoftInk);
    engine::Ref<StudentPicker> self(*this);
    // Copied now, so the upload keeps the account it was started for even if the session changes.
    const int32_t id = s.accountId;
    Kelm_CoroutineCaller::Run(
        [id, edited](Kelm_ResultCallback done) {
            return Kelm_AccountManagement::TryToUploadAccountInfoToDb(id, edited, std::move(done), std::nullopt);
        },
        [self, edited, account](const std::string& reply) {
            // Done before the check on the picker, so a successful save reaches the record even
            // when the student has left this screen.
            if (!Kelm_ErrorHandling::IsAnError(reply)) *account = *edited;  // every holder of the record sees it
            if (!self) return;
            // Cleared on success and failure alike; without this, a failed save could not be tried
            // again.
            self->saving = false;
            if (Kelm_ErrorHandling::IsAnError(reply)) {
                self->message->SetColor(Palette::Error);
                self->message->SetText("That did not save. Please try again.");
                return;
            }
            // Built again, so the cards show the new student.
            self->screen->Go("STUDENTS CHANGED");
        });
}

}  // namespace

// The picker is added to the screen's root, so it lasts as long as that root does. Its screen
// pointer has to be set before Build, which uses it on its first line.
void RegisterStudentScreen() {
    ScreenRegistry::Register("students", [](ScreenContext& screen) {
        auto& picker = screen.root().sceneObject().Add<StudentPicker>();
        picker.screen = &screen;
        picker.Build();
    });
}

}  // namespace school
