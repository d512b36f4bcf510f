// The shared 3D school in the app: hosted in this process, it shows the signed-in student in
// the courtyard through the follow camera; the home screen's tile
// leads there and the leave button back home, taking the school down.
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "apps/school/ScreenRegistry.h"
#include "engine/core/Scenes.h"
#include "engine/net/Client.h"
#include "tests/apps/school/AppFixture.h"
#include "world/CustomNetManager.h"

namespace school::test {
namespace {

using Tovak::Quadrel::CustomNetManager;

class SchoolVisitTest : public AppTest {
protected:
    static CustomNetManager* Manager() {
        const auto all = engine::FindAllInScenes<CustomNetManager>(true);
        return all.empty() ? nullptr : all.front();
    }
    static engine::SceneObject* Student() {
        CustomNetManager* m = Manager();
        return m && m->client() ? m->client()->LocalPlayer() : nullptr;
    }
    // Until the student stands at a courtyard spawn point (seated, then placed) and the
    // camera has caught up.
    bool StudentArrives() {
        if (!Until([] {
                engine::SceneObject* s = Student();
                return s && s->scene() && s->scene()->name() == "Level School_Courtyard" &&
                       glm::length(s->transform().Position()) > 5.0f;
            }, 30))
            return false;
        StepFrames(60, kFrame);
        return true;
    }
    std::shared_ptr<engine::graphics::Texture> Shot() {
        auto pixels = app->renderer().ReadPixels();
        EXPECT_TRUE(pixels) << pixels.error();
        return pixels ? *pixels : nullptr;
    }
};

class SchoolAtSize : public SchoolVisitTest, public ::testing::WithParamInterface<glm::ivec2> {};

TEST_P(SchoolAtSize, ShowsTheStudentStandingInTheCourtyardThroughTheFollowCamera) {
    Open("school", GetParam());
    ASSERT_TRUE(StudentArrives());
    engine::SceneObject* student = Student();
    ASSERT_NE(student, nullptr);
    // Standing on the ground, not fallen through it, and dressed by the avatar code.
    EXPECT_NEAR(student->transform().Position().y, 0.0f, 0.1f);
    EXPECT_GT(student->transform().ChildCount(), 0u);
    // The camera is behind and above the student, looking at it.
    engine::camera::Camera* eye = engine::camera::Camera::Primary();
    ASSERT_NE(eye, nullptr);
    const glm::vec3 from = eye->transform().Position(), at = student->transform().Position();
    EXPECT_GT(from.y, at.y + 0.5f);
    EXPECT_LT(glm::distance(from, at), 8.0f);

    auto shot = Shot();
    ASSERT_TRUE(shot);
    ASSERT_EQ(shot->width(), GetParam().x);
    // Not blank: many colours (sky, grass, paths, the student), no single one over 70 %.
    std::map<std::uint32_t, int> colours;
    for (int y = 0; y < shot->height(); y += 4)
        for (int x = 0; x < shot->width(); x += 4) {
            const auto p = shot->GetPixel(x, y);
            ++colours[(p.r >> 4) << 8 | (p.g >> 4) << 4 | (p.b >> 4)];
        }
    const int samples = (shot->height() / 4) * (shot->width() / 4);
    int most = 0;
    for (const auto& [c, n] : colours) most = std::max(most, n);
    EXPECT_GT(colours.size(), 40u);
    EXPECT_LT(most, samples * 7 / 10);
    // The student is in the middle of the picture: its pixels differ from the grass and the
    // path around it (the middle column holds more colours than the picture's edge column).
    std::set<std::uint32_t> middle, edge;
    for (int y = shot->height() / 3; y < shot->height() * 3 / 4; ++y) {
        const auto m = shot->GetPixel(shot->width() / 2, y), e = shot->GetPixel(2, y);
        middle.insert((m.r >> 4) << 8 | (m.g >> 4) << 4 | (m.b >> 4));
        edge.insert((e.r >> 4) << 8 | (e.g >> 4) << 4 | (e.b >> 4));
    }
    EXPECT_GT(middle.size(), edge.size());
    EXPECT_TRUE(engine.NotLogged(engine::LogLevel::Error));
}

INSTANTIATE_TEST_SUITE_P(Sizes, SchoolAtSize, ::testing::Values(glm::ivec2{1280, 720}, glm::ivec2{800, 600}),
                         [](const auto& size) { return std::to_string(size.param.x) + "x" + std::to_string(size.param.y); });

TEST_F(SchoolVisitTest, TheTileLeadsIntoTheSchoolAndTheLeaveButtonLeadsHome) {
    Open("home");
    Click("screen home/school");
    ASSERT_TRUE(Shows("school"));
    ASSERT_TRUE(StudentArrives());
    Click("screen school/leave");
    ASSERT_TRUE(Shows("home"));
    StepFrames(3, kFrame);
    // The game and the school are gone with the screen.
    EXPECT_EQ(Manager(), nullptr);
    EXPECT_EQ(engine::Scenes::Find("Level School_Courtyard"), nullptr);
    // And the school opens again.
    Click("screen home/school");
    ASSERT_TRUE(Shows("school"));
    EXPECT_TRUE(StudentArrives());
}

}  // namespace
}  // namespace school::test
