// A parent signs in through the window device: SDL events, as a desktop or a phone delivers
// them, go through the window's input into the app, which logs in on the real service and
// shows the student picker. SDL's offscreen video driver stands in for the display.
#include <cstdlib>
#include <memory>
#include <string>

#include <SDL.h>
#include <gtest/gtest.h>

#include "apps/school/SchoolApp.h"
#include "apps/school/ScreenRegistry.h"
#include "apps/school/Session.h"
#include "engine/camera/Camera.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/render/WindowInput.h"
#include "engine/render/WindowTarget.h"
#include "engine/ui/Label.h"
#include "engine/ui/ScreenRect.h"
#include "engine/ui/TextInput.h"
#include "tests/apps/school/AppFixture.h"
#include "tests/support/Harness.h"

namespace school {
namespace {

class WindowLoginTest : public school::test::AppTest {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        AppTest::SetUp();
    }
    void TearDown() override {
        app.reset();
        input.reset();
        engine::input::Input::UseDevice(nullptr);
        window.reset();
        AppTest::TearDown();
    }

    // Where an element is in the window's own points (origin top-left).
    glm::ivec2 PointOf(const char* path) {
        engine::SceneObject* o = engine::SceneObject::FindNamed(path);
        EXPECT_NE(o, nullptr) << path;
        if (!o) return {-1, -1};
        const glm::vec2 c = o->Find<engine::ui::ScreenRect>()->screenRect().centre();
        return {static_cast<int>(c.x), window->size().y - static_cast<int>(c.y)};
    }
    void Click(const char* path) {
        const glm::ivec2 at = PointOf(path);
        for (Uint32 type : {SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event e{};
            e.type = type;
            if (type == SDL_MOUSEMOTION) {
                e.motion.x = at.x;
                e.motion.y = at.y;
            } else {
                e.button.button = SDL_BUTTON_LEFT;
                e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
                e.button.x = at.x;
                e.button.y = at.y;
                e.button.clicks = 1;
            }
            SDL_PushEvent(&e);
            // Down and up in frames of their own, as a hand makes them.
            StepFrames(1, 1.0f / 60.0f);
        }
    }
    void Type(const std::string& text) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        std::snprintf(e.text.text, sizeof e.text.text, "%s", text.c_str());
        SDL_PushEvent(&e);
        StepFrames(2, 1.0f / 60.0f);
    }
    void Key(SDL_Keycode key) {
        for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
            SDL_Event e{};
            e.type = type;
            e.key.keysym.sym = key;
            e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
            SDL_PushEvent(&e);
            StepFrames(1, 1.0f / 60.0f);
        }
    }

    std::unique_ptr<engine::render::WindowTarget> window;
    std::shared_ptr<engine::render::WindowInput> input;
};

TEST_F(WindowLoginTest, AParentSignsInThroughTheWindowAndReachesTheStudentPicker) {
    engine::render::WindowTarget::Options options;
    options.size = {1280, 720};
    options.vsync = false;
    auto w = engine::render::WindowTarget::Create(options);
    ASSERT_TRUE(w) << w.error();
    window = std::move(*w);
    input = std::make_shared<engine::render::WindowInput>(window->window());
    engine::input::Input::UseDevice(input);
    engine::camera::Camera::SetScreenSize(1280, 720);
    // The demo family is registered by opening its picker once; then the parent signs out.
    auto started = SchoolApp::Start(*window, Settings("students"));
    ASSERT_TRUE(started) << started.error();
    app = std::move(*started);
    ASSERT_TRUE(Shows("students"));
    Click("screen students/sign out");
    ASSERT_TRUE(Shows("login"));
    Session::Current().accountId = 0;
    auto& variables = app->flow()->Variables();
    variables.SetInt("accountId", 0);

    Click("screen login/sign in/user name");
    Type("demo.family");
    Click("screen login/sign in/password");
    Type(kPassword);
    Key(SDLK_RETURN);  // Enter in a field of the card signs in
    auto said = [] {
        auto* m = engine::SceneObject::FindNamed("screen login/sign in/message");
        auto* u = engine::SceneObject::FindNamed("screen login/sign in/user name");
        std::string out;
        if (m) out += "the screen says \"" + m->Find<engine::ui::Label>()->text() + "\"";
        if (u && u->Find<engine::ui::TextInput>()) out += ", user name \"" + u->Find<engine::ui::TextInput>()->text() + "\"";
        return out;
    };
    ASSERT_TRUE(Shows("students", 10)) << "the flow waits in " << app->flow()->ActiveStateName() << "; " << said();
    EXPECT_GT(Session::Current().accountId, 0);
    EXPECT_EQ(Session::Field("username"), "demo.family");
    EXPECT_EQ(Session::Field("student1"), "Ada");
    EXPECT_EQ(app->renderer().lastError(), std::nullopt);
    EXPECT_GT(app->renderer().framesDrawn(), 10u);

    // The window tells when it loses and gets back the focus (the app holds its music then).
    for (auto [event, change] : {std::pair{SDL_WINDOWEVENT_FOCUS_LOST, -1}, std::pair{SDL_WINDOWEVENT_FOCUS_GAINED, 1}}) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = static_cast<Uint8>(event);
        e.window.windowID = SDL_GetWindowID(window->window());
        SDL_PushEvent(&e);
        StepFrames(1, 1.0f / 60.0f);
        EXPECT_EQ(input->TakeFocusChange(), change);
        EXPECT_EQ(input->TakeFocusChange(), 0);
    }
}

}  // namespace
}  // namespace school
