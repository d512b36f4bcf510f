#pragma once
// The login screen's canvas: login, registration and password recovery on three panels that
// fade in and out, the registration rows built from the form the service sends, short status
// messages, and the news of a successful login.

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "accounts/Kelm_AccountInfo.h"
#include "accounts/Kelm_InputField.h"
#include "accounts/Kelm_LoginState.h"
#include "accounts/Kelm_MySQLField.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/routine/Routine.h"
#include "engine/ui/Button.h"
#include "engine/ui/GridLayout.h"
#include "engine/ui/Label.h"
#include "engine/ui/PanelGroup.h"
#include "engine/ui/TextInput.h"

class Kelm_AccountManagementGUI;

class Kelm_CanvasUI : public engine::Component {
public:
    std::string guiMessageTextName = "GUI Message";
    float guiMessageTime = 5;
    engine::Ref<engine::ui::PanelGroup> loginParent, registrationParent, recoveryParent;
    engine::Ref<engine::ui::TextInput> usernameField, passwordField, recoveryField;
    engine::Ref<engine::ui::GridLayout> registrationFieldsContainer;
    engine::Ref<engine::SceneObject> inputFieldPrefab;
    engine::Ref<engine::ui::Button> recoveryButton;
    bool disableAccManageGUI = false;
    static engine::Event<int32_t> OnLoginSuccess;
    engine::Ref<engine::ui::Label> guiMessageText;
    std::shared_ptr<Kelm_AccountInfo> accountInfo = std::make_shared<Kelm_AccountInfo>();
    std::optional<Kelm_MySQLField> passwordConfirm, emailConfirm;
    engine::Ref<Kelm_AccountManagementGUI> accountManagementGUI;
    // The service the panels talk to; none: the one the account requests use by default.
    std::optional<std::string> hostUrl;

    // Button handlers.
    void OnLoginRequested();
    void OnLogoutRequested();
    void OnRegistrationRequested();
    void OnRegistrationCancelled();
    void OnRegistrationSubmitted();
    void OnRecoveryRequested();
    void OnRecoveryCancelled();
    void OnRecoverySubmitted();

    // Request callbacks.
    void LoginAttempted(const std::string& callbackMessage);
    void RegistrationFormDownloaded(const std::string& callbackMessage);
    void RegistrationAttempted(const std::string& callbackMessage);
    void PasswordRecoveryAttempted(const std::string& callbackMessage);

    void OnSuccessfulLogin(int32_t id);
    void guiMessage(const std::string& text);
    Kelm_LoginState loginState() const { return _loginState; }
    void loginState(Kelm_LoginState value);
    void ToggleCanvasGroup(engine::ui::PanelGroup* groupToToggle);
    engine::ui::Label* FindGUIMessage(engine::SceneObject& parent) const;
    engine::Routine ClearGUIText(engine::Ref<engine::ui::Label> text);
    Kelm_InputField* CreateInputField(Kelm_MySQLField& field);
    void PopulateRegistrationGroup();

protected:
    void OnFirstFrame() override;

private:
    // A reply that comes back after the canvas is gone reaches nobody.
    template <class Member>
    auto Reply(Member member) {
        return [self = engine::Ref<Kelm_CanvasUI>(this), member](const std::string& m) {
            if (self) (self.Get()->*member)(m);
        };
    }
    void ShowReply(const std::string& m, bool backToLogin);

    Kelm_LoginState _loginState = Kelm_LoginState::Idle;
    engine::RoutineHandle clearing_;
    std::deque<Kelm_MySQLField> noteFields_;  // stays put as it grows, so rows may point into it
};
