// The login screen driven as a parent would, with scripted pointer and keys, against the
// reference learning service over real HTTP.

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "ServiceFixture.h"
#include "accounts/CountryDropdown.h"
#include "accounts/Kelm_AccountManagementGUI.h"
#include "accounts/Kelm_CanvasUI.h"
#include "accounts/Kelm_InputField.h"
#include "accounts/LoginScreen.h"
#include "accounts/Kelm_ErrorHandling.h"
#include "accounts/Kelm_MySQLFieldMethods.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedDevice.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/PanelGroup.h"
#include "engine/ui/ScreenRect.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/TextInput.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiEvents.h"

namespace accounts_test {
namespace {

using engine::SceneObject;
using engine::input::Key;
using engine::ui::ScreenRect;

class LoginScreenTest : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        device = std::make_shared<engine::input::ScriptedDevice>();
        engine::input::Input::UseDevice(device);
        device->SetScreen({1280, 720});
        Frames(1);
        screen = LoginScreen::Build();
        canvas = screen->Find<Kelm_CanvasUI>();
        Frames(2);
    }

    SceneObject& Named(const std::string& path) {
        auto* t = screen->transform().FindChild(path);
        EXPECT_NE(t, nullptr) << path;
        return t->sceneObject();
    }
    glm::vec2 Centre(SceneObject& o) { return o.Find<ScreenRect>()->screenRect().centre(); }

    void Click(SceneObject& o) {
        device->Now().Click(Centre(o));
        Frames(2);
    }
    void TypeInto(SceneObject& input, const std::string& text) {
        Click(input);
        device->Now().Type(text);
        Frames(2);
    }
    void Press(const std::string& button) {
        Click(Named(button));
    }
    // Waits for the service's answer: the panel's message changes from `from`.
    std::string AwaitMessage(const std::string& from) {
        StepUntil([&] { return Message() != from; });
        return Message();
    }
    static void StepSeconds(float seconds) { Frames(int(seconds / 0.02f + 0.5f)); }
    std::string Message() { return canvas->guiMessageText ? canvas->guiMessageText->text() : std::string("<none>"); }
    float Opacity(const char* panel) { return Named(panel).Find<engine::ui::PanelGroup>()->opacity(); }

    // The generated rows, by their labels.
    std::vector<std::string> RowNames() {
        std::vector<std::string> out;
        auto& rows = canvas->registrationFieldsContainer->transform();
        for (std::size_t i = 0; i < rows.ChildCount(); ++i) {
            SceneObject& row = rows.Child(i)->sceneObject();
            if (row.IsActive()) out.push_back(row.Find<Kelm_InputField>()->nameText->text());
        }
        return out;
    }
    SceneObject& Row(const std::string& label) {
        auto& rows = canvas->registrationFieldsContainer->transform();
        for (std::size_t i = 0; i < rows.ChildCount(); ++i) {
            SceneObject& row = rows.Child(i)->sceneObject();
            if (row.IsActive() && row.Find<Kelm_InputField>()->nameText->text() == label)
                return row.Find<Kelm_InputField>()->inputField->sceneObject();
        }
        ADD_FAILURE() << "no row " << label;
        return *screen;
    }
    // Scrolls the rows so that this one is in view, then types into it.
    void Fill(const std::string& label, const std::string& text) {
        SceneObject& input = Row(label);
        const auto view = Named("Registration Panel/Fields").Find<ScreenRect>()->screenRect();
        for (int i = 0; i < 40 && !view.Contains(Centre(input)); ++i) {
            device->Now().MoveMouse(view.centre()).Wheel({0, Centre(input).y < view.min.y ? -1.0f : 1.0f});
            Frames(2);
        }
        TypeInto(input, text);
    }

    std::shared_ptr<engine::input::ScriptedDevice> device;
    engine::Ref<SceneObject> screen;
    Kelm_CanvasUI* canvas = nullptr;
};

TEST_F(LoginScreenTest, AFamilyRegistersLogsInAndOut) {
    ASSERT_EQ(canvas->loginState(), Kelm_LoginState::LoginPrompt);
    EXPECT_EQ(Opacity("Login Panel"), 1);
    EXPECT_EQ(Opacity("Registration Panel"), 0);
    EXPECT_FALSE(Named("Login Panel/Forgot").IsActive()) << "password recovery is off";

    // A wrong login says why, without the "Error: " the service's text carries.
    TypeInto(Named("Login Panel/Email"), "nobody");
    TypeInto(Named("Login Panel/Password"), "wrong");
    Press("Login Panel/Sign In");
    EXPECT_EQ(AwaitMessage(""), "Invalid Username / Password");

    // The registration rows come from the service's form, with the two confirmations.
    Press("Login Panel/Register");
    EXPECT_EQ(Message(), "Loading..");
    EXPECT_EQ(AwaitMessage("Loading.."), "Please fill in the required fields.");
    ASSERT_EQ(canvas->loginState(), Kelm_LoginState::Registering);
    EXPECT_EQ(Opacity("Registration Panel"), 1);
    const auto names = RowNames();
    ASSERT_GE(names.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 6),
              (std::vector<std::string>{"<b>Username *</b>:", "<b>Bold *</b>: Required Field:", "<b>Password *</b>:",
                                        "<b>Confirm Password *</b>:", "<b>Email *</b>:", "<b>Confirm Email *</b>:"}));
    EXPECT_EQ(Row("<b>Password *</b>:").Find<engine::ui::TextInput>()->DisplayText(), "");

    Fill("<b>Username *</b>:", "mona");
    Fill("<b>Password *</b>:", "secret1");
    Fill("<b>Confirm Password *</b>:", "secret2");
    Fill("<b>Email *</b>:", "mona@example.org");
    Fill("<b>Confirm Email *</b>:", "mona@example.org");
    EXPECT_EQ(Row("<b>Password *</b>:").Find<engine::ui::TextInput>()->DisplayText(), "*******") << "masked";

    // The country drop-down: the separator cannot be chosen, a country can.
    auto& countries = *Named("Registration Panel/Country").Find<CountryDropdown>();
    ASSERT_EQ(countries.options.size(), 204u);
    Click(countries.sceneObject());
    Frames(1);  // the rows' first frame
    ASSERT_TRUE(countries.IsOpen());
    const auto rows = countries.OpenRows();
    ASSERT_EQ(rows.size(), 204u);
    EXPECT_FALSE(rows[4]->IsUsable()) << "the separator";
    Click(rows[2]->sceneObject());
    EXPECT_EQ(countries.value(), 2);
    EXPECT_EQ(Kelm_MySQLFieldMethods::GetFieldValue(*canvas->accountInfo, "country").value_or(""), "Canada");

    // Passwords that differ are refused on the panel, and nothing is sent.
    Press("Registration Panel/Submit");
    EXPECT_EQ(Message(), "Passwords must match..!");
    EXPECT_EQ(canvas->loginState(), Kelm_LoginState::Registering);

    // Put right, the family is registered and back at the login panel with the service's word.
    Fill("<b>Confirm Password *</b>:", "");
    auto& confirm = *Row("<b>Confirm Password *</b>:").Find<engine::ui::TextInput>();
    confirm.SetText("secret1");
    Press("Registration Panel/Submit");
    EXPECT_EQ(Message(), "Attempting to Register..");
    EXPECT_EQ(AwaitMessage("Attempting to Register.."), "New account registered successfully!");
    EXPECT_EQ(canvas->loginState(), Kelm_LoginState::LoginPrompt);
    EXPECT_EQ(Opacity("Login Panel"), 1);

    // Signing in hides every panel and tells who signed in.
    int32_t signedIn = -1;
    const auto handler = Kelm_CanvasUI::OnLoginSuccess.Add([&](int32_t id) { signedIn = id; });
    Named("Login Panel/Email").Find<engine::ui::TextInput>()->SetText("");
    Named("Login Panel/Password").Find<engine::ui::TextInput>()->SetText("");
    TypeInto(Named("Login Panel/Email"), "mona");
    TypeInto(Named("Login Panel/Password"), "secret1");
    Press("Login Panel/Sign In");
    StepUntil([&] { return signedIn != -1; });
    Kelm_CanvasUI::OnLoginSuccess.Remove(handler);
    EXPECT_GT(signedIn, 0);  // account ids are not handed out in sequence
    EXPECT_EQ(canvas->loginState(), Kelm_LoginState::LoginSuccessful);
    EXPECT_EQ(Opacity("Login Panel"), 0);

    canvas->OnLogoutRequested();
    EXPECT_EQ(canvas->loginState(), Kelm_LoginState::LoginPrompt);
    EXPECT_EQ(Opacity("Login Panel"), 1);
}

TEST_F(LoginScreenTest, PanelsCancelRecoverAndMessagesClear) {
    // Registration cancelled.
    Press("Login Panel/Register");
    AwaitMessage("Loading..");
    Press("Registration Panel/Cancel");
    EXPECT_EQ(canvas->loginState(), Kelm_LoginState::LoginPrompt);

    // Recovery is off in this product, so its button is hidden; the panel still works when
    // opened: an unknown address is refused and the panel stays.
    canvas->OnRecoveryRequested();
    Frames(1);
    EXPECT_EQ(Opacity("Recovery Panel"), 1);
    canvas->recoveryField->SetText("nobody@example.org");
    canvas->OnRecoverySubmitted();
    EXPECT_EQ(Message(), "Processing your request..");
    const std::string answer = AwaitMessage("Processing your request..");
    EXPECT_TRUE(Kelm_ErrorHandling::IsAnError(answer)) << answer;
    EXPECT_EQ(canvas->loginState(), Kelm_LoginState::RecoverPassword);
    Press("Recovery Panel/Back");
    EXPECT_EQ(canvas->loginState(), Kelm_LoginState::LoginPrompt);

    // Two messages 3 s apart: the second stays 5 s after it was shown.
    canvas->guiMessage("first");
    StepSeconds(3);
    canvas->guiMessage("second");
    StepSeconds(4.5f);
    EXPECT_EQ(Message(), "second");
    StepSeconds(1);
    EXPECT_EQ(Message(), "");

    // Tab moves on to the password field and opens it for typing.
    Click(Named("Login Panel/Email"));
    device->Now().Tap(Key::Tab);
    Frames(2);
    EXPECT_EQ(engine::ui::UiEvents::Current()->selected(), &Named("Login Panel/Password"));
    EXPECT_TRUE(Named("Login Panel/Password").Find<engine::ui::TextInput>()->editing());
}

// The country on show is registered although the parent never touched the drop-down, and a
// registration the service refuses can be sent again from the same form.
TEST_F(LoginScreenTest, TheCountryOnShowIsRegisteredAndARefusedFormCanBeSentAgain) {
    const auto fillForm = [&] {
        Press("Login Panel/Register");
        ASSERT_EQ(AwaitMessage("Loading.."), "Please fill in the required fields.");
        Fill("<b>Username *</b>:", "mona");
        Fill("<b>Password *</b>:", "secret1");
        Fill("<b>Confirm Password *</b>:", "secret1");
        Fill("<b>Email *</b>:", "mona@example.org");
        Fill("<b>Confirm Email *</b>:", "mona@example.org");
    };
    fillForm();
    EXPECT_EQ(Named("Registration Panel/Country").Find<CountryDropdown>()->value(), 0);
    Press("Registration Panel/Submit");
    EXPECT_EQ(AwaitMessage("Attempting to Register.."), "New account registered successfully!");
    EXPECT_EQ(Kelm_MySQLFieldMethods::GetFieldValue(*canvas->accountInfo, "country").value_or(""), "United Kingdom");
    EXPECT_EQ(Kelm_MySQLFieldMethods::GetFieldValue(*canvas->accountInfo, "password").value_or(""), "secret1")
        << "the form keeps what was typed";

    // The same name again is refused by the service, as often as it is sent.
    fillForm();
    Press("Registration Panel/Submit");
    const std::string refusal = AwaitMessage("Attempting to Register..");
    EXPECT_TRUE(Kelm_ErrorHandling::IsAnError(refusal) || refusal.find("taken") != std::string::npos) << refusal;
    Press("Registration Panel/Submit");
    EXPECT_EQ(Message(), "Attempting to Register..");
    EXPECT_EQ(AwaitMessage("Attempting to Register.."), refusal);
}

// The account panel's custom info page edits the record's custom info, which the upload
// sends: an edit made there reaches the service.
TEST_F(LoginScreenTest, TheCustomInfoPageEditsWhatTheUploadSends) {
    Press("Login Panel/Register");
    ASSERT_EQ(AwaitMessage("Loading.."), "Please fill in the required fields.");
    Fill("<b>Username *</b>:", "mona");
    Fill("<b>Password *</b>:", "secret1");
    Fill("<b>Confirm Password *</b>:", "secret1");
    Fill("<b>Email *</b>:", "mona@example.org");
    Fill("<b>Confirm Email *</b>:", "mona@example.org");
    Press("Registration Panel/Submit");
    ASSERT_EQ(AwaitMessage("Attempting to Register.."), "New account registered successfully!");

    // The id the service chose, from a sign-in (which also holds the session the panel needs).
    std::string id;
    Kelm_MySQLFieldMethods::TryToLogin("mona", "secret1", [&](const std::string& reply) { id = reply; });
    ASSERT_TRUE(StepUntil([&] { return !id.empty(); }));
    ASSERT_FALSE(Kelm_ErrorHandling::IsAnError(id)) << id;
    auto& gui = SceneObject::Create("account panel")->Add<Kelm_AccountManagementGUI>();
    gui.Begin(std::stoi(id), std::nullopt);
    ASSERT_TRUE(StepUntil([&] { return gui.message == "Your info was successfully downloaded!"; })) << gui.message;
    ASSERT_TRUE(gui.accountInfo->customInfo);
    ASSERT_FALSE(gui.accountInfo->customInfo->levels.empty());
    gui.customInfoPage = true;
    Frames(2);
    // The pointer finds the first level's name down the panel's left side, and clicks it.
    ImGuiWindow* window = ImGui::FindWindowByName("Account");
    ASSERT_NE(window, nullptr);
    const ImGuiID name = window->GetID("Name##Levels0");
    const float top = float(engine::input::Input::ScreenSize().y);
    std::optional<glm::vec2> at;
    for (float y = Kelm_AccountManagementGUI::kInset + 10; y < top && !at; y += 4) {
        device->Now().MoveMouse({Kelm_AccountManagementGUI::kInset + 40, top - y});
        Frames(1);
        if (ImGui::GetCurrentContext()->HoveredId == name) at = glm::vec2(Kelm_AccountManagementGUI::kInset + 40, top - y);
    }
    ASSERT_TRUE(at) << "the custom info page shows no level names";
    device->Now().Click(*at);
    Frames(3);
    device->Now().Type("Deep Woods");
    Frames(3);
    const std::string edited = gui.accountInfo->customInfo->levels[0].name;
    EXPECT_NE(edited.find("Deep Woods"), std::string::npos) << edited;

    gui.UploadAccountInfo();
    ASSERT_TRUE(StepUntil([&] { return gui.message != "Uploading your info.."; }));
    EXPECT_EQ(gui.message, "Your info was successfully uploaded!");
    auto fresh = std::make_shared<Kelm_AccountInfo>();
    Replies done;
    Kelm_MySQLFieldMethods::TryToDownload(fresh, std::stoi(id), done.Callback());
    ASSERT_TRUE(StepUntil([&] { return !done.texts.empty(); }));
    ASSERT_TRUE(fresh->customInfo);
    ASSERT_FALSE(fresh->customInfo->levels.empty());
    EXPECT_EQ(fresh->customInfo->levels[0].name, edited);
}

// Without a service address the request answers at once, and its error stays on the panel.
TEST_F(LoginScreenTest, WithoutAServiceAddressTheErrorIsNotCoveredByTheProgressText) {
    canvas->hostUrl = std::string();
    Press("Login Panel/Register");
    EXPECT_TRUE(Kelm_ErrorHandling::IsAnError(Message())) << Message();
    canvas->OnRecoveryRequested();
    Frames(1);
    canvas->recoveryField->SetText("nobody@example.org");
    canvas->OnRecoverySubmitted();
    EXPECT_TRUE(Kelm_ErrorHandling::IsAnError(Message())) << Message();
}

TEST_F(LoginScreenTest, AnUnreachableServiceIsSaidOnThePanel) {
    canvas->hostUrl = "http://127.0.0.1:1/";
    TypeInto(Named("Login Panel/Email"), "mona");
    TypeInto(Named("Login Panel/Password"), "pw");
    Press("Login Panel/Sign In");
    EXPECT_EQ(AwaitMessage(""), "Could not connect. Please try again later!");
    Press("Login Panel/Register");
    EXPECT_EQ(AwaitMessage("Loading.."), AwaitMessage("Loading.."));
    EXPECT_NE(Message(), "Please fill in the required fields.");
    EXPECT_EQ(canvas->loginState(), Kelm_LoginState::LoginPrompt);
}

}  // namespace
}  // namespace accounts_test
