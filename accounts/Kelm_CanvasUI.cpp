#include "accounts/Kelm_CanvasUI.h"

#include <vector>

#include "accounts/Kelm_AccountManagementGUI.h"
#include "accounts/Kelm_ErrorHandling.h"
#include "accounts/Kelm_Login.h"
#include "accounts/Kelm_MySQLFieldMethods.h"
#include "accounts/Kelm_Preferences.h"
#include "engine/core/Log.h"
#include "engine/data/Numbers.h"
#include "engine/data/Text.h"
#include "engine/ui/ScreenRect.h"

// Static, so a listener can subscribe without having a canvas at hand.
engine::Event<int32_t> Kelm_CanvasUI::OnLoginSuccess;

namespace {
// Only name is lower-cased, so part must be given in lower case: "UserName" matches "username".
bool Has(const std::string& name, std::string_view part) {
    return engine::data::ToLowerInvariant(name).find(part) != std::string::npos;
}
}  // namespace

void Kelm_CanvasUI::OnFirstFrame() {
    // The shared world's connection manager, where the app has one, hides its own panel while
    // this canvas asks for a login; this app's screens have none yet.
    if (!disableAccManageGUI) accountManagementGUI = sceneObject().FindBelow<Kelm_AccountManagementGUI>(true);
    if (!loginParent || !registrationParent || !recoveryParent || !registrationFieldsContainer || !inputFieldPrefab) {
        engine::Log::Warning("Kelm_CanvasUI: a panel or the row template is missing; the canvas stays idle", this);
        return;
    }
    if (!Kelm_Preferences::enablePasswordRecovery()) {
        if (recoveryButton) recoveryButton->sceneObject().Activate(false);
        if (recoveryField) recoveryField->sceneObject().Activate(false);
    }
    // The state starts as Idle, so this call passes the setter's same-value test and brings up the
    // login panel.
    loginState(Kelm_LoginState::LoginPrompt);
}

void Kelm_CanvasUI::loginState(Kelm_LoginState value) {
    // Setting the current state again does nothing; a message on display stays.
    if (value == _loginState) return;
    engine::ui::PanelGroup* panel = nullptr;
    switch (value) {
    case Kelm_LoginState::LoginPrompt:
        panel = loginParent.Get();
        // Both ways to log out end here, so this is where the account panel closes.
        if (accountManagementGUI) accountManagementGUI->SetEnabled(false);
        break;
    case Kelm_LoginState::Registering: panel = registrationParent.Get(); break;
    case Kelm_LoginState::RecoverPassword: panel = recoveryParent.Get(); break;
    // Other states, such as LoginSuccessful, leave panel null, which makes ToggleCanvasGroup hide
    // every active panel.
    default: break;
    }
    ToggleCanvasGroup(panel);
    // Comes after the toggle, which has moved guiMessageText to the new panel; this wipes whatever
    // text that panel kept from its last showing.
    guiMessage("");
    _loginState = value;
}

void Kelm_CanvasUI::ToggleCanvasGroup(engine::ui::PanelGroup* groupToToggle) {
    guiMessageText = nullptr;
    if (groupToToggle) {
        groupToToggle->sceneObject().Activate(true);
        guiMessageText = FindGUIMessage(groupToToggle->sceneObject());
    }
    for (std::size_t i = 0; i < transform().ChildCount(); ++i) {
        engine::SceneObject& child = transform().Child(i)->sceneObject();
        if (!child.IsActive()) continue;
        auto* group = child.Find<engine::ui::PanelGroup>();
        if (!group) continue;
        const bool shown = group == groupToToggle;
        group->SetOpacity(shown ? 1.0f : 0.0f);
        group->SetUsable(shown);
        group->SetBlocksHits(shown);
    }
}

// Looks at direct children only and needs an exact name. A null result is allowed: guiMessage then
// writes nothing.
engine::ui::Label* Kelm_CanvasUI::FindGUIMessage(engine::SceneObject& parent) const {
    for (std::size_t i = 0; i < parent.transform().ChildCount(); ++i) {
        engine::SceneObject& child = parent.transform().Child(i)->sceneObject();
        if (!child.IsActive() || child.name() != guiMessageTextName) continue;
        if (auto* label = child.Find<engine::ui::Label>()) return label;
    }
    return nullptr;
}

void Kelm_CanvasUI::guiMessage(const std::string& text) {
    if (guiMessageText) guiMessageText->SetText(text);
    if (guiMessageTime > 0) {
        // Stops the previous message's timer so it cannot blank this one early. With
        // guiMessageTime 5, texts set at 0 s and 3 s leave the second on screen until 8 s instead
        // of 5 s. A time of zero or less keeps messages up.
        if (clearing_) StopRoutine(clearing_);
        clearing_ = StartRoutine(ClearGUIText(guiMessageText));
    }
}

// Holds the label the message was written to, since guiMessageText may point to another panel by
// the time the wait ends, and the label may be gone.
engine::Routine Kelm_CanvasUI::ClearGUIText(engine::Ref<engine::ui::Label> text) {
    co_await engine::Seconds(guiMessageTime);
    if (text) text->SetText("");
}

// Login ---------------------------------------------------------------------------------

void Kelm_CanvasUI::OnLoginRequested() {
    Kelm_MySQLFieldMethods::TryToLogin(usernameField ? usernameField->text() : std::string(),
                                       passwordField ? passwordField->text() : std::string(),
                                       Reply(&Kelm_CanvasUI::LoginAttempted), hostUrl);
}

void Kelm_CanvasUI::LoginAttempted(const std::string& m) {
    if (!Kelm_ErrorHandling::IsAnError(m)) {
        // A successful reply is the account id as text: "42" logs in account 42. Text that is
        // neither an error nor a number is shown as a message.
        if (auto id = engine::data::ParseInt32(m)) {
            OnSuccessfulLogin(*id);
            return;
        }
    }
    // "Error: Invalid Username / Password" shows "Invalid Username / Password".
    std::string first;
    // Walks the pieces between "Error: " markers and keeps the first that is not empty, so
    // repeated markers at the front are all skipped. Stepping by 7, the marker's length, may land
    // exactly on the end of the text, where substr still gives an empty piece.
    for (std::size_t at = 0; at <= m.size();) {
        const std::size_t next = m.find("Error: ", at);
        const std::string piece = m.substr(at, next == std::string::npos ? std::string::npos : next - at);
        if (!piece.empty()) {
            first = piece;
            break;
        }
        if (next == std::string::npos) break;
        at = next + 7;
    }
    // A text made of markers alone leaves no piece, so it is shown whole.
    guiMessage(first.empty() ? m : first);
}

void Kelm_CanvasUI::OnSuccessfulLogin(int32_t id) {
    // The state changes before the event fires, so listeners already find LoginSuccessful.
    loginState(Kelm_LoginState::LoginSuccessful);
    if (accountManagementGUI) {
        accountManagementGUI->SetEnabled(true);
        accountManagementGUI->Begin(id, hostUrl);
    }
    OnLoginSuccess.Invoke(id);
}

void Kelm_CanvasUI::OnLogoutRequested() { loginState(Kelm_LoginState::LoginPrompt); }

// Registration ----------------------------------------------------------------------------

// The progress text goes first: a request that cannot start (no service address) answers at
// once, and its error must not be covered by it.
void Kelm_CanvasUI::OnRegistrationRequested() {
    guiMessage("Loading..");
    Kelm_MySQLFieldMethods::TryToDownloadRegistrationForm(accountInfo, Reply(&Kelm_CanvasUI::RegistrationFormDownloaded),
                                                          hostUrl);
}

void Kelm_CanvasUI::RegistrationFormDownloaded(const std::string& m) {
    if (Kelm_ErrorHandling::IsAnError(m)) {
        guiMessage(m);
        return;
    }
    PopulateRegistrationGroup();
    loginState(Kelm_LoginState::Registering);
    // Has to follow the state change, which clears the message and switches to the registration
    // panel's label.
    guiMessage("Please fill in the required fields.");
}

void Kelm_CanvasUI::PopulateRegistrationGroup() {
    engine::Transform& container = registrationFieldsContainer->transform();
    // Tests before it decrements, so the unsigned index stops cleanly at 0 and an empty container
    // is skipped.
    for (std::size_t i = container.ChildCount(); i-- > 0;) {
        engine::SceneObject& row = container.Child(i)->sceneObject();
        // The old row lives on until the frame's end, while the note and confirmation fields it
        // may point to go away just below; OnValueChanged ignores a null field.
        if (auto* old = row.Find<Kelm_InputField>()) old->field = nullptr;
        row.Activate(false);  // gone from the layout at once, destroyed at the frame's end
        engine::Destroy(row);
    }
    noteFields_.clear();
    passwordConfirm.reset();
    emailConfirm.reset();
    // Note rows are fields of their own that the form does not hold; they live beside it.
    static const std::string kNote = "<b>Bold *</b>: Required Field";
    // Rows keep the addresses of these elements, so the list must not be resized or replaced
    // without rebuilding the rows.
    for (Kelm_MySQLField& field : accountInfo->fields) {
        const std::string lower = engine::data::ToLowerInvariant(field.name);
        // Not for the user to fill in; TryToRegister sets "isactive" itself.
        if (lower == "id" || lower == "custominfo" || lower == "isactive") continue;
        CreateInputField(field);
        if (Has(field.name, "username")) {
            noteFields_.emplace_back();
            noteFields_.back().name = kNote;
            if (auto* note = CreateInputField(noteFields_.back()); note && note->background)
                note->background->sceneObject().Activate(false);
        }
        if (Has(field.name, "password")) {
            // A copy keeps the original's rules under its own name and value. The new name still
            // contains "password", which is what makes Kelm_InputField choose the password input
            // type; "Confirm Email" works likewise.
            passwordConfirm = field;
            passwordConfirm->name = "Confirm Password";
            passwordConfirm->stringValue.clear();
            CreateInputField(*passwordConfirm);
        } else if (Has(field.name, "email")) {
            emailConfirm = field;
            emailConfirm->name = "Confirm Email";
            emailConfirm->stringValue.clear();
            CreateInputField(*emailConfirm);
        }
    }
    registrationFieldsContainer->LayoutNow();
}

// The row stores the address of field, so the caller must pass one that outlives the row or is
// detached first.
Kelm_InputField* Kelm_CanvasUI::CreateInputField(Kelm_MySQLField& field) {
    engine::SceneObject& row = engine::Copy(*inputFieldPrefab, &registrationFieldsContainer->transform());
    row.Activate(true);
    auto* input = row.Find<Kelm_InputField>();
    if (!input) input = &row.Add<Kelm_InputField>();
    input->Initialize(field);
    return input;
}

void Kelm_CanvasUI::OnRegistrationSubmitted() {
    const std::string emailConfirmation =
        Kelm_Preferences::askUserForEmail() && emailConfirm ? emailConfirm->stringValue : std::string();
    if (!passwordConfirm) {
        guiMessage("This registration form has no password field; please try again later.");
        return;
    }
    std::string error;
    if (!Kelm_Login::CheckFields(*accountInfo, passwordConfirm->stringValue, emailConfirmation, error)) {
        guiMessage(error);
        return;
    }
    guiMessage("Attempting to Register..");
    // The registration writes the password's digest into the record it sends; the form keeps
    // what was typed, so that a refused registration can be put right and sent again.
    Kelm_MySQLFieldMethods::TryToRegister(std::make_shared<Kelm_AccountInfo>(*accountInfo),
                                          Reply(&Kelm_CanvasUI::RegistrationAttempted), hostUrl);
}

void Kelm_CanvasUI::ShowReply(const std::string& m, bool backToLogin) {
    // Shown on the current panel, where an error stays so the user can try again. On success the
    // switch to the login panel clears the text there, hence the second call.
    guiMessage(m);
    if (Kelm_ErrorHandling::IsAnError(m) || !backToLogin) return;
    loginState(Kelm_LoginState::LoginPrompt);
    guiMessage(m);
}

void Kelm_CanvasUI::RegistrationAttempted(const std::string& m) { ShowReply(m, true); }
void Kelm_CanvasUI::OnRegistrationCancelled() { loginState(Kelm_LoginState::LoginPrompt); }

// Recovery ----------------------------------------------------------------------------------

void Kelm_CanvasUI::OnRecoveryRequested() { loginState(Kelm_LoginState::RecoverPassword); }
void Kelm_CanvasUI::OnRecoveryCancelled() { loginState(Kelm_LoginState::LoginPrompt); }

void Kelm_CanvasUI::OnRecoverySubmitted() {
    guiMessage("Processing your request..");
    Kelm_MySQLFieldMethods::TryToRecoverPassword(recoveryField ? recoveryField->text() : std::string(),
                                                 Reply(&Kelm_CanvasUI::PasswordRecoveryAttempted), hostUrl);
}

void Kelm_CanvasUI::PasswordRecoveryAttempted(const std::string& m) { ShowReply(m, true); }
