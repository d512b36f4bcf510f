// The app's sign-in screen against the real service: a new family registers and lands on the
// student picker, a parent asks for a reset link, and the service's refusals reach the parent
// in words. Also the app's sound: the music starts, buttons tick, the music player's pause holds it.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "accounts/CountryDropdown.h"
#include "apps/school/AppSounds.h"
#include "apps/school/SchoolApp.h"
#include "apps/school/ScreenRegistry.h"
#include "apps/school/Session.h"
#include "engine/audio/Mixer.h"
#include "engine/audio/SoundSource.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/sdk/MusicPlayer.h"
#include "engine/ui/Label.h"
#include "engine/ui/TextInput.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ScreenRect.h"
#include "media/General.h"
#include "minigames/Events.h"
#include "tests/apps/school/AppFixture.h"
#include "tests/support/Harness.h"

namespace school {
namespace {

class AppLoginTest : public school::test::AppTest {
protected:
    void SetUp() override {
        ForgetProcessState();
        StartService(mail, activation);
        ASSERT_TRUE(service);
        Open("login", {1280, 720}, false);
    }

    void Click(const std::string& path) { AppTest::Click("screen login/" + path); }
    void Fill(const std::string& path, const std::string& text) {
        device->Now().Click(CentreOf("screen login/" + path)).Then(2).Type(text);
        StepFrames(4);
    }
    // Types over what a field holds.
    void Retype(const std::string& path, const std::string& text) {
        device->Now().Click(CentreOf("screen login/" + path)).Then(2).Tap(engine::input::Key::End);
        for (int i = 0; i < 30; ++i) device->Then(2).Tap(engine::input::Key::Backspace);
        device->Then(2).Type(text);
        StepFrames(70);
    }
    static std::string Said(const char* card) {
        auto* m = engine::SceneObject::FindNamed(std::string("screen login/") + card + "/message");
        return m ? m->Find<engine::ui::Label>()->text() : "(no message line)";
    }
    // Waits until the card's message line says something other than "...ing" progress.
    bool Answered(const char* card, const std::string& progress) {
        return Until([&] { return !Said(card).empty() && Said(card) != progress; });
    }

    void RegisterFamily(const std::string& name, const std::string& email, const std::string& password,
                        const std::string& again, const std::string& child) {
        Click("sign in/register");
        Fill("register/user name", name);
        Fill("register/email", email);
        Fill("register/password", password);
        Fill("register/password again", again);
        Fill("register/child", child);
        Click("register/go");
    }

    bool activation = false;  // the service makes new accounts wait for their activation link
    bool mail = true;         // the service can send mails
};

TEST_F(AppLoginTest, ANewFamilyRegistersThroughTheScreenAndLandsOnTheStudentPicker) {
    // The demo family first (registered and dressed by the flow), then it signs out.
    Click("sign in/demo");
    ASSERT_TRUE(Until([] { return SchoolApp::ShownScreen() == "students"; }));
    ASSERT_EQ(Session::Field("avatar1"), "2,1,2,3,2");
    device->Now().Click(CentreOf("screen students/sign out"));
    ASSERT_TRUE(Until([] { return SchoolApp::ShownScreen() == "login"; }));
    StepFrames(2);

    // Two passwords that differ are caught before anything is sent.
    RegisterFamily("Nora.Quill", "nora@family.example", "garden gate 7", "garden gate 8", "Mia");
    EXPECT_EQ(Said("register"), "Passwords must match..!");
    EXPECT_EQ(SchoolApp::ShownScreen(), "login");

    Retype("register/password again", "garden gate 7");
    // The country from the list: its third row.
    Click("register/country");
    auto* countries = engine::SceneObject::FindNamed("screen login/register/country")->Find<CountryDropdown>();
    ASSERT_TRUE(countries->IsOpen());
    ASSERT_GT(countries->OpenRows().size(), 2u);
    device->Now().Click(countries->OpenRows()[2]->sceneObject().Find<engine::ui::ScreenRect>()->screenRect().centre());
    StepFrames(3);
    EXPECT_FALSE(countries->IsOpen());
    Click("register/go");
    ASSERT_TRUE(Until([] { return SchoolApp::ShownScreen() == "students"; }))
        << "the register card says \"" << Said("register") << "\"";
    // What the picker shows was downloaded from the service after signing in.
    EXPECT_GT(Session::Current().accountId, 0);
    EXPECT_EQ(Session::Field("username"), "Nora.Quill");
    EXPECT_EQ(Session::Field("email"), "nora@family.example");
    EXPECT_EQ(Session::Field("student1"), "Mia");
    EXPECT_EQ(Session::Field("students"), "1");
    EXPECT_EQ(Session::Field("studentActive1"), "1");
    EXPECT_EQ(Session::Field("country"), "Canada");
    // The new family's student keeps the look of a new profile: only the demo family is dressed.
    EXPECT_EQ(Session::Field("avatar1"), "0,0,0,0,0");
}

TEST_F(AppLoginTest, TheServicesRefusalsReachTheParentInWords) {
    RegisterFamily("Nora.Quill", "nora@family.example", "garden gate 7", "garden gate 7", "Mia");
    ASSERT_TRUE(Until([] { return SchoolApp::ShownScreen() == "students"; })) << Said("register");
    device->Now().Click(CentreOf("screen students/sign out"));
    ASSERT_TRUE(Until([] { return SchoolApp::ShownScreen() == "login"; }));
    StepFrames(2);

    // The same user name again, told apart from case.
    RegisterFamily("nora.quill", "other@family.example", "pass word", "pass word", "Leo");
    ASSERT_TRUE(Answered("register", "Attempting to Register.."));
    EXPECT_EQ(Said("register"), "There is an existing account with that Username");
    EXPECT_EQ(SchoolApp::ShownScreen(), "login");

    // A wrong password.
    Click("register/back");
    Fill("sign in/user name", "nora@family.example");
    Fill("sign in/password", "not the password");
    Click("sign in/go");
    ASSERT_TRUE(Answered("sign in", "Signing in..."));
    EXPECT_EQ(Said("sign in"), "Invalid Username / Password");

    // A reset link for an e-mail nobody registered, then for the family's own.
    Click("sign in/forgot");
    Fill("recover/email", "nobody@family.example");
    Click("recover/go");
    ASSERT_TRUE(Answered("recover", "Processing your request.."));
    EXPECT_EQ(Said("recover"), "Could not find an account with that email");
    Retype("recover/email", "nora@family.example");
    Click("recover/go");
    // Back on the sign-in card, which says what happened.
    ASSERT_TRUE(Until([] { return Said("sign in").rfind("Emailed password reset link!", 0) == 0; }))
        << "recover: \"" << Said("recover") << "\", sign in: \"" << Said("sign in") << "\"";
    std::ifstream outbox(serviceDir / "outbox.jsonl");
    const std::string mails((std::istreambuf_iterator<char>(outbox)), std::istreambuf_iterator<char>());
    EXPECT_NE(mails.find("nora@family.example"), std::string::npos);
    EXPECT_NE(mails.find("resetpassword.php?code="), std::string::npos);
}

// An address with a space or a second "@" is no e-mail address: the form says so and sends
// nothing, also when the text did not come through the field's own typing filter (a device's
// own keyboard, a paste).
TEST_F(AppLoginTest, AnEmailWithASpaceOrTwoAtSignsIsRefusedOnTheForm) {
    Click("sign in/register");
    auto* field = engine::SceneObject::FindNamed("screen login/register/email");
    ASSERT_NE(field, nullptr);
    auto* input = field->FindBelow<engine::ui::TextInput>();
    ASSERT_NE(input, nullptr);
    input->SetKind(engine::ui::TextInput::TextKind::Any);
    Click("register/back");
    for (const char* email : {"a b@c.example", "a@@b.example", "a@b@c.example"}) {
        SCOPED_TRACE(email);
        RegisterFamily("Nora.Quill", "", "garden gate 7", "garden gate 7", "Mia");
        input->SetText(email);
        Click("register/go");
        StepFrames(4);
        EXPECT_EQ(Said("register"), "Invalid email..!");
        EXPECT_EQ(SchoolApp::ShownScreen(), "login");
        Click("register/back");
    }
}

class AppLoginWithoutMailTest : public AppLoginTest {
protected:
    AppLoginWithoutMailTest() { mail = false; }
};

// Where the account messages would say only "PHP Error!", the parent reads the service's reason.
TEST_F(AppLoginWithoutMailTest, AResetLinkFromAServiceWithoutMailSaysWhy) {
    RegisterFamily("Ivo.Brand", "ivo@family.example", "blue door 4", "blue door 4", "Tom");
    ASSERT_TRUE(Until([] { return SchoolApp::ShownScreen() == "students"; })) << Said("register");
    device->Now().Click(CentreOf("screen students/sign out"));
    ASSERT_TRUE(Until([] { return SchoolApp::ShownScreen() == "login"; }));
    StepFrames(2);
    Click("sign in/forgot");
    Fill("recover/email", "ivo@family.example");
    Click("recover/go");
    ASSERT_TRUE(Answered("recover", "Processing your request.."));
    EXPECT_EQ(Said("recover"), "mail is not configured on this service");
}

class AppLoginWithActivationTest : public AppLoginTest {
protected:
    AppLoginWithActivationTest() { activation = true; }
};

TEST_F(AppLoginWithActivationTest, AFamilyThatMustActivateFirstIsSentToSignInNotToRegisterAgain) {
    RegisterFamily("Nora.Quill", "nora@family.example", "garden gate 7", "garden gate 7", "Mia");
    ASSERT_TRUE(Until([] { return Said("sign in").rfind("New account registered successfully!", 0) == 0; }))
        << "register: \"" << Said("register") << "\"";
    EXPECT_EQ(Said("sign in"), "New account registered successfully! Account is Inactive - Please check your emails.");
    EXPECT_EQ(SchoolApp::ShownScreen(), "login");
    auto* typed = engine::SceneObject::FindNamed("screen login/sign in/user name");
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->Find<engine::ui::TextInput>()->text(), "nora@family.example");
}

TEST_F(AppLoginTest, TheMusicStartsButtonsTickAndThePlayersPauseOrLostFocusHoldsTheMusic) {
    using engine::audio::Mixer;
    auto played = [](const std::string& clip, bool once) {
        for (const auto& p : Mixer::History())
            if (p.clip == clip && p.once == once) return true;
        return false;
    };
    EXPECT_TRUE(played("music", false));
    EXPECT_FALSE(played("click", true));
    Click("sign in/forgot");
    EXPECT_TRUE(played("click", true));

    // A lesson video pauses the music through the music player service, and resumes it.
    auto* general = engine::SceneObject::FindNamed("General");
    ASSERT_NE(general, nullptr);
    auto* music = general->Find<engine::audio::SoundSource>();
    ASSERT_NE(music, nullptr);
    EXPECT_TRUE(music->IsSounding());
    engine::sdk::MusicPlayer::Pause();
    EXPECT_TRUE(music->IsHeld());
    engine::sdk::MusicPlayer::Resume();
    EXPECT_FALSE(music->IsHeld());
    EXPECT_TRUE(music->IsSounding());

    // The tracing game's music button switches this music: off, it stays off through a
    // lesson's pause and resume, and on again it plays.
    auto tracing = engine::SceneObject::Create("tracing buttons");
    auto& buttons = tracing->Add<Events>();
    buttons.ToggleMusic();
    EXPECT_EQ(General::MusicFlag, 1);
    EXPECT_FALSE(music->IsSounding());
    engine::sdk::MusicPlayer::Pause();
    engine::sdk::MusicPlayer::Resume();
    EXPECT_FALSE(music->IsSounding());
    buttons.ToggleMusic();
    EXPECT_EQ(General::MusicFlag, 0);
    EXPECT_TRUE(music->IsSounding());

    // The app losing focus holds the music and getting it back resumes it, but not while a
    // lesson has the music paused.
    engine::Engine::SetApplicationFocus(false);
    EXPECT_TRUE(music->IsHeld());
    engine::Engine::SetApplicationFocus(true);
    EXPECT_FALSE(music->IsHeld());
    engine::sdk::MusicPlayer::Pause();
    engine::Engine::SetApplicationFocus(false);
    engine::Engine::SetApplicationFocus(true);
    EXPECT_TRUE(music->IsHeld());
    engine::sdk::MusicPlayer::Resume();
    EXPECT_FALSE(music->IsHeld());
}

}  // namespace
}  // namespace school
