// The sign-in screen a parent sees first: sign in, register a new family, or ask for a link to
// choose a new password. The requests are the account actions, chained by a small state machine
// of the screen's own (form download, registration, then signing the new parent in); the screen
// shows one card at a time and tells the parent in plain words what happened.
#include <memory>
#include <string>

#include "accounts/AccountInfoContainer.h"
#include "accounts/CountryDropdown.h"
#include "accounts/CountryDropdownItem.h"
#include "accounts/DownloadRegistrationFormAction.h"
#include "accounts/Kelm_Login.h"
#include "accounts/Kelm_MySQLFieldMethods.h"
#include "accounts/LoginAction.h"
#include "accounts/RegisterAccount.h"
#include "accounts/ResetPasswordAction.h"
#include "accounts/Kelm_ErrorHandling.h"
#include "apps/school/Look.h"
#include "apps/school/ScreenRegistry.h"
#include "apps/school/screens/AppScreens.h"
#include "engine/core/SceneObject.h"
#include "engine/fsm/Graph.h"
#include "engine/fsm/StateMachine.h"
#include "engine/input/Input.h"
#include "engine/ui/ClipArea.h"
#include "engine/ui/LayoutHints.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/SizeFitter.h"
#include "engine/ui/TextInput.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiEvents.h"
#include "engine/ui/VerticalLayout.h"

namespace school {

namespace {

using engine::graphics::Color;
using engine::ui::ScreenRect;
using engine::ui::TextInput;

constexpr Color kField{0.94f, 0.95f, 0.96f};
constexpr Color kList{0.88f, 0.94f, 0.98f};  // an open list, over the card
// What the form sends as the device of a family registered here.
constexpr const char* kDevice = "school app";

// The requests behind the screen. The screen fills the variables and sends an event; states
// without actions are where a request has reported back and the screen takes over.
engine::fsm::Graph SignInGraph() {
    using engine::fsm::Var;
    // The failure flags start as true, so an outcome that was not reported counts as a failure.
    engine::fsm::GraphBuilder g("sign-in screen");
    g.Text("email").Text("password").Text("message").Int("accountId").Bool("loginFailed", true);
    g.Object("form").Bool("formFailed", true).Text("username").Text("country").Text("device", kDevice);
    // The registration takes five student names. This screen asks for one child, so student2 to
    // student5 keep their empty texts.
    g.Int("students", 1).Text("student1").Text("student2").Text("student3").Text("student4").Text("student5");
    g.Bool("registered").Text("resetEmail").Bool("resetFailed", true);
    // The only state from which a new request can start. Busy compares against this name, so
    // renaming it here means renaming it there.
    g.State("Waiting")
        .On("SIGN IN", "Signing in")
        .On("REGISTER", "Getting the form")
        .On("RECOVER", "Asking for a link");
    // FINISHED is followed after a success and after a failure alike. What happened is told by
    // loginFailed, message and accountId, which the action writes and OnFrame reads in the next
    // state.
    g.State("Signing in")
        .Action<pellowen::Action::LoginAction>({{"email", Var("email")},
                                                {"password", Var("password")},
                                                {"message", Var("message")},
                                                {"accountId", Var("accountId")},
                                                {"isError", Var("loginFailed")}})
        .On("FINISHED", "Signed in");
    // Rests here until OnFrame has read the outcome and sends AGAIN; the same holds for the other
    // states without actions.
    g.State("Signed in").On("AGAIN", "Waiting");
    // The downloaded form is kept in the variable "form", which the registration later takes as
    // its accountInfo.
    g.State("Getting the form")
        .Action<pellowen::Action::DownloadRegistrationFormAction>(
            {{"accountInfo", Var("form")}, {"isError", Var("formFailed")}})
        .On("FINISHED", "Form ready");
    // Two ways out: AGAIN gives up, REGISTER goes on. The same event sent from Waiting starts the
    // download instead, so its meaning depends on the state.
    g.State("Form ready").On("AGAIN", "Waiting").On("REGISTER", "Registering");
    // Shares email, password and message with the sign-in, which is why the new parent can be
    // signed in afterwards without copying anything.
    g.State("Registering")
        .Action<pellowen::Action::RegisterAccount>({{"accountInfo", Var("form")},
                                                    {"username", Var("username")},
                                                    {"email", Var("email")},
                                                    {"password", Var("password")},
                                                    {"country", Var("country")},
                                                    {"students", Var("students")},
                                                    {"student1", Var("student1")},
                                                    {"student2", Var("student2")},
                                                    {"student3", Var("student3")},
                                                    {"student4", Var("student4")},
                                                    {"student5", Var("student5")},
                                                    {"marketing", false},
                                                    {"device", Var("device")},
                                                    {"message", Var("message")},
                                                    {"isSuccess", Var("registered")}})
        .On("FINISHED", "Registered");
    // SIGN IN leads straight to the request without passing through Waiting, so Busy stays true
    // for the whole chain and no button can start something in between.
    g.State("Registered").On("AGAIN", "Waiting").On("SIGN IN", "Signing in");
    // Has an address variable of its own, so asking for a link leaves the sign-in's email
    // untouched. The message variable is shared.
    g.State("Asking for a link")
        .Action<pellowen::Action::ResetPasswordAction>(
            {{"email", Var("resetEmail")}, {"message", Var("message")}, {"isError", Var("resetFailed")}})
        .On("FINISHED", "Link asked");
    g.State("Link asked").On("AGAIN", "Waiting");
    return g.Build();
}

// A reply of the service in the words shown: error texts lose their "Error: " (the colour says
// it), and what is left is the service's own message.
std::string Shown(const std::string& reply) {
    // The service's reason where the account message would drop it.
    std::string text = Kelm_ErrorHandling::WithServiceReason(reply);
    const std::string prefix = "Error: ";
    while (text.compare(0, prefix.size(), prefix) == 0) text.erase(0, prefix.size());
    return text.empty() ? reply : text;
}

// Takes spaces off both ends and leaves those inside: "  Ann Lee " becomes "Ann Lee". Tabs and
// other white space stay. Passwords are not passed through here, since a space may belong to them.
std::string Trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    while (!s.empty() && s.front() == ' ') s.erase(s.begin());
    return s;
}

// A caption on the left and a text field on the right, `top` units below the card's top.
TextInput& Field(ScreenRect& card, const std::string& name, const std::string& caption, float top, float captionWidth,
                 TextInput::TextKind type, const std::string& hint = {}) {
    Look::Text(Look::Element(card, name + " caption", {0, 1}, {0, 1}, {48, top - 62}, {48 + captionWidth, top}),
               caption, TextSizes::Small, Palette::Ink, engine::ui::Label::Anchor::Left);
    ScreenRect& box = Look::Element(card, name, {0, 1}, {1, 1}, {64 + captionWidth, top - 62}, {-48, top});
    Look::Panel(box, kField);
    auto& input = box.sceneObject().Add<TextInput>();
    input.SetKind(type);
    input.SetMaxChars(type == TextInput::TextKind::Name ? 20 : 120);
    auto& shown = Look::Text(Look::Element(box, "text", {0, 0}, {1, 1}, {18, 0}, {-18, 0}), "", TextSizes::Small,
                             Palette::Ink, engine::ui::Label::Anchor::Left);
    input.textLabel = engine::Ref<engine::ui::Label>(shown);
    shown.ellipsis = false;  // the caret stands among what was typed, which stays whole
    if (!hint.empty()) {
        auto& placeholder = Look::Text(Look::Element(box, "hint", {0, 0}, {1, 1}, {18, 0}, {-18, 0}), hint,
                                       TextSizes::Small, Palette::SoftInk, engine::ui::Label::Anchor::Left);
        input.placeholder = engine::Ref<engine::ui::Label>(placeholder);
    }
    return input;
}

// The country list of the registration card, in the app's look; it opens over the card.
CountryDropdown& Countries(ScreenRect& card, float top, float captionWidth) {
    Look::Text(Look::Element(card, "country caption", {0, 1}, {0, 1}, {48, top - 62}, {48 + captionWidth, top}),
               "Country", TextSizes::Small, Palette::Ink, engine::ui::Label::Anchor::Left);
    ScreenRect& box = Look::Element(card, "country", {0, 1}, {1, 1}, {64 + captionWidth, top - 62}, {-48, top});
    Look::Panel(box, kField);
    auto& menu = box.sceneObject().Add<CountryDropdown>();
    menu.caption =
        engine::Ref<engine::ui::Label>(Look::Text(Look::Element(box, "caption", {0, 0}, {1, 1}, {18, 0}, {-50, 0}), "",
                                                  TextSizes::Small, Palette::Ink, engine::ui::Label::Anchor::Left));
    Look::Text(Look::Element(box, "opens", {1, 0}, {1, 1}, {-48, 0}, {-12, 0}), "v", TextSizes::Small,
               Palette::SoftInk);

    ScreenRect& list = ScreenRect::Create("list", &box);
    list.SetAnchors({0, 0}, {1, 0});
    list.SetPivot({0.5f, 1});
    list.SetExtraSize({0, 300});
    Look::Panel(list, kList, false);
    list.sceneObject().Add<engine::ui::ClipArea>();
    auto& scroll = list.sceneObject().Add<engine::ui::ScrollView>();
    scroll.horizontal = false;
    scroll.sensitivity = 44;
    ScreenRect& content = ScreenRect::Create("rows", &list);
    content.SetAnchors({0, 1}, {1, 1});
    content.SetPivot({0.5f, 1});
    content.SetExtraSize({0, 0});
    content.sceneObject().Add<engine::ui::VerticalLayout>().expandChildHeight = false;
    content.sceneObject().Add<engine::ui::SizeFitter>().vertical = engine::ui::SizeFitter::Fit::IdealSize;
    scroll.content = engine::Ref<ScreenRect>(content);
    ScreenRect& row = ScreenRect::Create("row", &content);
    Look::Panel(row, kList, false);
    row.sceneObject().Add<engine::ui::LayoutHints>().idealHeight = 44;
    menu.rowToggle = engine::Ref<engine::ui::Toggle>(row.sceneObject().Add<engine::ui::Toggle>());
    ScreenRect& text = Look::Element(row, "text", {0, 0}, {1, 1}, {18, 0}, {-18, 0});
    menu.rowLabel = engine::Ref<engine::ui::Label>(
        Look::Text(text, "", TextSizes::Small, Palette::Ink, engine::ui::Label::Anchor::Left));
    text.sceneObject().Add<CountryDropdownItem>();
    list.sceneObject().Activate(false);
    menu.listTemplate = engine::Ref<engine::SceneObject>(list.sceneObject());
    return menu;
}

class SignInScreen : public engine::Component {
public:
    // The values serve as indices into cards and messages, so their order has to match the slots
    // Build fills: 0 sign in, 1 register, 2 recover.
    enum class Card { SignIn, Register, Recover };

    ScreenContext* screen = nullptr;
    // Empty until Build has started the machine successfully. Until then Busy answers true and
    // OnFrame returns at once.
    engine::Ref<engine::fsm::StateMachine> requests;
    engine::Ref<engine::SceneObject> cards[3];
    engine::Ref<engine::ui::Label> messages[3];
    engine::Ref<TextInput> user, password;
    engine::Ref<TextInput> newUser, newEmail, newPassword, newPasswordAgain, child;
    engine::Ref<CountryDropdown> country;
    engine::Ref<TextInput> resetEmail;
    Card shown = Card::SignIn;
    // Set once and not cleared again: after a successful sign-in the screen takes no further
    // requests while the flow moves on.
    bool signedIn = false;
    bool justRegistered = false;  // the sign-in that follows a registration is under way
    // The selection as of the last look, so that OnFrame starts editing once per change and not in
    // every frame.
    engine::Ref<engine::SceneObject> lastSelected;

    void Build();
    void Show(Card card) {
        // Set first, because Say writes to the card named here. The texts of all cards are cleared
        // below, so a message meant for the new card has to be said after this call.
        shown = card;
        for (int i = 0; i < 3; ++i) {
            if (cards[i]) cards[i]->Activate(i == static_cast<int>(card));
            if (messages[i]) messages[i]->SetText("");
        }
        // The card's first field is where typing starts.
        TextInput* first = (card == Card::SignIn ? user : card == Card::Register ? newUser : resetEmail).Get();
        // Without an event system or a field the card still changes; just the focus is left alone.
        if (auto* events = engine::ui::UiEvents::Current(); events && first) {
            events->firstSelected = engine::Ref<engine::SceneObject>(first->sceneObject());
            events->SetSelected(&first->sceneObject());
            first->BeginEditing();
        }
    }
    void Say(const std::string& text, bool trouble = false) {
        // Goes to the card on show. The colour is set each time, since the same label carries both
        // progress and trouble.
        engine::ui::Label* m = messages[static_cast<int>(shown)].Get();
        if (!m) return;
        m->SetColor(trouble ? Palette::Error : Palette::SoftInk);
        m->SetText(text);
    }
    // Nothing is sent while a request is out, or before the screen's requests could start.
    bool Busy() const { return !requests || requests->ActiveStateName() != "Waiting"; }
    // Follows requests without a check, so callers first make sure it is set, through Busy or the
    // test at the top of OnFrame.
    engine::fsm::Variables& Vars() { return requests->Variables(); }

    void SignIn() {
        // Guards against a second press, and against Enter while a request is out, since both ways
        // end up here.
        if (Busy() || signedIn) return;
        const std::string name = Trimmed(user->text());
        // The name is judged after trimming, so spaces alone count as empty. The password is taken
        // exactly as typed.
        if (name.empty() || password->text().empty()) {
            Say("Please type your e-mail (or user name) and your password.", true);
            return;
        }
        Vars().SetText("email", name);
        Vars().SetText("password", password->text());
        // The outcome of an earlier attempt is wiped before the new one starts, so an old result
        // or message cannot be taken for the new answer.
        Vars().SetBool("loginFailed", true);
        Vars().SetText("message", "");
        Say("Signing in...");
        // Sent last, because the sign-in action takes its inputs from the variables filled above.
        requests->SendEvent("SIGN IN");
    }

    // One "@" with something on each side, and no white space or control characters anywhere.
    static bool PlainEmail(std::string_view email) {
        const auto at = email.find('@');
        if (at == std::string_view::npos || at == 0 || at + 1 == email.size()) return false;
        if (email.find('@', at + 1) != std::string_view::npos) return false;
        for (const char c : email)
            if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
        return true;
    }

    void Register() {
        if (Busy() || signedIn) return;
        const std::string name = Trimmed(newUser->text()), email = Trimmed(newEmail->text());
        const std::string kid = Trimmed(child->text());
        if (name.empty() || email.empty() || newPassword->text().empty() || kid.empty()) {
            Say("Please fill in the required fields.", true);
            return;
        }
        // Only the plain shape: the form's own pattern would refuse addresses whose last part is
        // longer than four letters, which are common now; the service keeps e-mails unique.
        if (!PlainEmail(email)) {
            Say("Invalid email..!", true);
            return;
        }
        if (newPassword->text() != newPasswordAgain->text()) {
            Say("Passwords must match..!", true);
            return;
        }
        auto& v = Vars();
        v.SetText("username", name);
        v.SetText("email", email);
        v.SetText("password", newPassword->text());
        const int index = country->value();
        v.SetText("country",
                  index >= 0 && index < static_cast<int>(CountryDropdown::CountryName.size()) &&
                          CountryDropdown::CountryName[static_cast<std::size_t>(index)] != CountryDropdown::Separator
                      ? std::string(CountryDropdown::CountryName[static_cast<std::size_t>(index)])
                      : std::string());
        v.SetInt("students", 1);
        v.SetText("student1", kid);
        v.SetBool("registered", false);
        v.SetBool("formFailed", true);
        v.SetText("message", "");
        Say("Attempting to Register..");
        requests->SendEvent("REGISTER");
    }

    void Recover() {
        if (Busy() || signedIn) return;
        const std::string email = Trimmed(resetEmail->text());
        if (email.empty()) {
            Say("Please type the e-mail you registered with.", true);
            return;
        }
        // The address goes into its own variable, and the flag starts as failed until the service
        // reports otherwise.
        Vars().SetText("resetEmail", email);
        Vars().SetBool("resetFailed", true);
        Vars().SetText("message", "");
        Say("Processing your request..");
        requests->SendEvent("RECOVER");
    }

    // The form's own checks (required fields, numbers, the two passwords) on a copy, so the
    // form that is sent is filled by the registration alone.
    bool FormAccepts(std::string& problem) {
        // A missing variable, an empty object and an object of another type all end as a null
        // pointer here, so a single test covers them.
        auto container = std::dynamic_pointer_cast<pellowen::Action::AccountInfoContainer>(
            Vars().GetObject("form").value_or(nullptr));
        if (!container || !container->info) {
            problem = "Could not connect. Please try again later!";
            return false;
        }
        Kelm_AccountInfo filled = *container->info;
        // The copy gets what was typed before it is checked. The variables were filled by Register
        // and hold the trimmed name and address.
        Kelm_MySQLFieldMethods::SetFieldValue(filled, "username", Vars().GetText("username").value_or(""));
        Kelm_MySQLFieldMethods::SetFieldValue(filled, "email", Vars().GetText("email").value_or(""));
        Kelm_MySQLFieldMethods::SetFieldValue(filled, "password", Vars().GetText("password").value_or(""));
        // On a refusal, OnFrame shows the text left in problem on the registration card.
        return Kelm_Login::CheckFields(filled, newPasswordAgain->text(), "", problem);
    }

protected:
    void OnFrame() override {
        // Without a running machine there is nothing to send, so the keyboard handling below is
        // skipped as well.
        if (!requests) return;
        // Read once per frame. Each branch that handles an outcome returns after sending its
        // event, so the name is not compared again once the state has moved on.
        const std::string_view state = requests->ActiveStateName();
        const std::string message = Vars().GetText("message").value_or("");
        if (state == "Signed in") {
            // A flag that is missing counts as a failure, so only a clear success signs the parent
            // in.
            if (Vars().GetBool("loginFailed").value_or(true)) {
                // Puts the machine back in Waiting, so the parent can try again right away.
                requests->SendEvent("AGAIN");
                // An empty message means that the service gave no reason, and the parent is told
                // that the connection failed.
                const std::string why = message.empty() ? "Could not connect. Please try again later!" : Shown(message);
                if (justRegistered) {
                    // The family is there (it may have to open its activation mail first): signing in
                    // is what is left, not registering again.
                    justRegistered = false;
                    // Still holds the address just registered, which saves the parent from typing
                    // it again on the sign-in card.
                    const std::string email = Vars().GetText("email").value_or("");
                    // Has to come before the text below, because changing the card clears the
                    // messages and decides where Say writes.
                    Show(Card::SignIn);
                    user->SetText(email);
                    Say("New account registered successfully! " + why, true);
                    return;
                }
                Say(why, true);
                return;
            }
            signedIn = true;
            requests->SendEvent("AGAIN");
            // The account id moves from the machine's own variables to those of the flow, where
            // the following screens can find it. Without flow variables the screen still moves on.
            if (auto* v = screen->variables()) {
                v->SetInt("accountId", Vars().GetInt("accountId").value_or(0));
                // The flow dresses the demo family's students after registering it; a parent
                // signing in here is someone else, whose students keep their looks.
                v->SetBool("registered", false);
            }
            screen->Go("SIGNED IN");  // the screen goes with this
            return;
        }
        if (state == "Form ready") {
            std::string problem;
            // Looks at the download's own flag first; the form is examined only when the download
            // reports success.
            if (Vars().GetBool("formFailed").value_or(true)) {
                Say("Could not connect. Please try again later!", true);
                requests->SendEvent("AGAIN");
            } else if (!FormAccepts(problem)) {
                Say(problem, true);
                requests->SendEvent("AGAIN");
            } else {
                // Goes on to the registration with the variables as Register filled them, so the
                // parent waits through both requests without another press.
                requests->SendEvent("REGISTER");
            }
            return;
        }
        if (state == "Registered") {
            // A refusal, such as a name already taken, keeps the registration card and its fields,
            // so the parent can correct them and send again.
            if (!Vars().GetBool("registered").value_or(false)) {
                Say(Shown(message), true);
                requests->SendEvent("AGAIN");
                return;
            }
            // Registered: the new parent is signed in at once, with what was just typed.
            justRegistered = true;
            // Uses the copy of the message taken at the top of the frame, since the variable is
            // emptied two lines below for the sign-in's answer.
            Say(message + " Signing in...");
            Vars().SetBool("loginFailed", true);
            Vars().SetText("message", "");
            // The machine still holds the email and password of the registration. If this sign-in
            // fails, justRegistered leads to the sign-in card instead of a second registration.
            requests->SendEvent("SIGN IN");
            return;
        }
        if (state == "Link asked") {
            // Read before the event is sent, so the outcome is in hand when the machine returns to
            // Waiting.
            const bool failed = Vars().GetBool("resetFailed").value_or(true);
            requests->SendEvent("AGAIN");
            if (failed) {
                Say(Shown(message), true);
                return;
            }
            // Back to signing in, where the parent will use the new password.
            Show(Card::SignIn);
            // Said after the change of card, which would otherwise wipe it, so the advice stands
            // where the new password will be used.
            Say(message + " Open the link in the e-mail to choose a new password.");
            return;
        }
        // A field reached with the keyboard (Tab) is ready for typing, as one that was clicked.
        if (auto* events = engine::ui::UiEvents::Current(); events && events->selected() != lastSelected.Get()) {
            // Remembered before anything else, so a selected object that is not a text field is
            // also looked at just once.
            lastSelected = engine::Ref<engine::SceneObject>(events->selected());
            if (auto* input = lastSelected ? lastSelected->Find<TextInput>() : nullptr; input && !input->editing())
                input->BeginEditing();
        }
        // Enter in a field of the card sends the card, as forms do.
        if (engine::input::Input::Pressed(engine::input::Key::Enter))
            if (auto* events = engine::ui::UiEvents::Current())
                if (auto* selected = events->selected();
                    selected && selected->Find<TextInput>() && cards[static_cast<int>(shown)] &&
                    selected->transform().IsWithin(cards[static_cast<int>(shown)]->transform())) {
                    // Calls the same methods as the buttons, so their checks apply here too, and
                    // Enter does nothing while a request is out.
                    if (shown == Card::SignIn)
                        SignIn();
                    else if (shown == Card::Register)
                        Register();
                    else
                        Recover();
                }
    }
};

// `hintLines` of hint under the heading; the card's fields start below them.
ScreenRect& MakeCard(ScreenRect& root, const char* name, glm::vec2 size, const std::string& heading,
                     const std::string& hint, int hintLines = 1) {
    ScreenRect& card = Look::Box(root, name, {0.5f, 0.5f}, size);
    Look::Panel(card, Palette::Card);
    Look::Text(Look::Element(card, "heading", {0, 1}, {1, 1}, {40, -96}, {-40, -24}), heading, TextSizes::Heading,
               Palette::Teal);
    auto& h = Look::Text(Look::Element(card, "hint", {0, 1}, {1, 1}, {48, hintLines > 1 ? -186 : -150}, {-48, -96}), hint, TextSizes::Small,
                         Palette::SoftInk);
    h.wrap = true;
    return card;
}

engine::ui::Label& Message(ScreenRect& card, float bottom, float height = 48) {
    auto& m = Look::Text(Look::Element(card, "message", {0, 0}, {1, 0}, {48, bottom}, {-48, bottom + height}), "",
                         TextSizes::Small, Palette::Error);
    m.wrap = true;
    return m;
}

// Upright, the buttons stand one under the other, as wide as the card and taller: a thumb's
// target on a phone.
constexpr float kTallButton = 88;

engine::ui::Button& CardButton(ScreenRect& card, const char* name, const std::string& caption, Color colour, float x,
                               float y, float width = 320, float textSize = TextSizes::Body,
                               Color textColour = Color::White(), float height = 76) {
    ScreenRect& r = Look::Box(card, name, {0.5f, 0}, {width, height}, {x, y});
    return Look::Button(r, caption, colour, textSize, textColour);
}

void SignInScreen::Build() {
    ScreenRect& root = screen->root();
    Look::Backdrop(root);
    auto* self = this;

    const bool upright = screen->portrait();
    // A button at its place in the landscape card's grid of two columns, or upright at row
    // `row` counted from the card's bottom.
    auto button = [upright](ScreenRect& card, const char* name, const std::string& caption, Color colour, float x,
                            float y, int row, float textSize = TextSizes::Body, Color textColour = Color::White()) -> engine::ui::Button& {
        if (upright)
            return CardButton(card, name, caption, colour, 0, 60 + 104 * static_cast<float>(row), 584, textSize,
                              textColour, kTallButton);
        return CardButton(card, name, caption, colour, x, y, 320, textSize, textColour);
    };

    // Signing in.
    ScreenRect& in = MakeCard(root, "sign in", upright ? glm::vec2{680, 880} : glm::vec2{800, 620}, "Welcome to School!",
                              "Parents, sign in to start.");
    const float inCaption = upright ? 244 : 250;
    user = engine::Ref<TextInput>(
        Field(in, "user name", "E-mail or user name", -160, inCaption, TextInput::TextKind::Any, "you@example.com"));
    password = engine::Ref<TextInput>(Field(in, "password", "Password", -242, inCaption, TextInput::TextKind::Password));
    messages[0] = engine::Ref<engine::ui::Label>(Message(in, upright ? 470 : 250, upright ? 66 : 48));
    button(in, "go", "Sign in", Palette::Teal, -180, 180, 3).clicked.Add([self] { self->SignIn(); });
    button(in, "register", "New family? Join", Palette::Coral, 180, 180, 2, TextSizes::Small).clicked.Add([self] {
        self->Show(Card::Register);
    });
    button(in, "forgot", "Forgot your password?", Palette::Sky, -180, 76, 1, TextSizes::Small)
        .clicked.Add([self] { self->Show(Card::Recover); });
    // The demo family's password is the app's own: it signs in without typing.
    button(in, "demo", "Try the demo family", Palette::Sun, 180, 76, 0, TextSizes::Small, Palette::Ink)
        .clicked.Add([self] {
            if (!self->Busy() && !self->signedIn) self->screen->Go("DEMO");
        });
    cards[0] = engine::Ref<engine::SceneObject>(in.sceneObject());

    // A new family.
    ScreenRect& reg = MakeCard(root, "register", upright ? glm::vec2{680, 940} : glm::vec2{1040, 700}, "A new family",
                               "Tell us who you are and who will learn. You can add more children later.",
                               upright ? 2 : 1);
    const float caption = upright ? 244 : 260;
    // Upright, the hint takes two lines: the fields start lower.
    const float below = upright ? -42 : 0;
    newUser =
        engine::Ref<TextInput>(Field(reg, "user name", "User name", below - 146, caption, TextInput::TextKind::Any));
    newEmail = engine::Ref<TextInput>(
        Field(reg, "email", "E-mail", below - 214, caption, TextInput::TextKind::Email, "you@example.com"));
    newPassword =
        engine::Ref<TextInput>(Field(reg, "password", "Password", below - 282, caption, TextInput::TextKind::Password));
    newPasswordAgain = engine::Ref<TextInput>(
        Field(reg, "password again", "Password again", below - 350, caption, TextInput::TextKind::Password));
    country = engine::Ref<CountryDropdown>(Countries(reg, below - 418, caption));
    child = engine::Ref<TextInput>(
        Field(reg, "child", "Your child's name", below - 486, caption, TextInput::TextKind::Name, "First name"));
    messages[1] = engine::Ref<engine::ui::Label>(Message(reg, upright ? 200 : 100, upright ? 66 : 48));
    button(reg, "go", "Join", Palette::Teal, -180, 56, 1).clicked.Add([self] { self->Register(); });
    button(reg, "back", "Back", Palette::SoftInk, 180, 56, 0).clicked.Add([self] { self->Show(Card::SignIn); });
    cards[1] = engine::Ref<engine::SceneObject>(reg.sceneObject());

    // A link to choose a new password.
    ScreenRect& rec = MakeCard(root, "recover", upright ? glm::vec2{680, 640} : glm::vec2{800, 520},
                               "Forgot your password?", "We will e-mail you a link to choose a new one.",
                               upright ? 2 : 1);
    resetEmail = engine::Ref<TextInput>(Field(rec, "email", "E-mail", upright ? -196 : -180, upright ? 120 : 160,
                                              TextInput::TextKind::Email, "you@example.com"));
    messages[2] = engine::Ref<engine::ui::Label>(Message(rec, upright ? 250 : 150, upright ? 66 : 48));
    button(rec, "go", "Send the link", Palette::Teal, -180, 70, 1).clicked.Add([self] { self->Recover(); });
    button(rec, "back", "Back", Palette::SoftInk, 180, 70, 0).clicked.Add([self] { self->Show(Card::SignIn); });
    cards[2] = engine::Ref<engine::SceneObject>(rec.sceneObject());

    Show(Card::SignIn);
    // Back here after the demo family could not sign in: say why.
    if (auto* v = screen->variables(); v && v->GetBool("loginFailed").value_or(false)) {
        const std::string said = v->GetText("message").value_or("");
        if (!said.empty()) Say("The demo family could not sign in: " + Shown(said), true);
    }
    auto& machine = root.sceneObject().Add<engine::fsm::StateMachine>();
    if (auto used = machine.Use(SignInGraph()); !used) {
        Say("The sign-in could not start: " + used.error(), true);
        return;
    }
    requests = engine::Ref<engine::fsm::StateMachine>(machine);
}

}  // namespace

void RegisterLoginScreen() {
    ScreenRegistry::Register("login", [](ScreenContext& screen) {
        // The context has to be set before Build, which takes the root and the flow's variables
        // from it.
        auto& s = screen.root().sceneObject().Add<SignInScreen>();
        s.screen = &screen;
        s.Build();
    });
}

}  // namespace school
