#include <string>

#include <gtest/gtest.h>

#include "engine/core/Platform.h"
#include "engine/core/SceneObject.h"
#include "engine/video/VideoScreen.h"
#include "media/PreloaderGuard.h"
#include "tests/support/Harness.h"

namespace {

using engine::LogLevel;
using engine::Ref;
using engine::SceneObject;

class Preloader : public engine::test::EngineTest {
protected:
    Ref<SceneObject> overlay = SceneObject::Create("overlay");
    Ref<SceneObject> bar = SceneObject::Create("bar", &overlay->transform());
    Ref<SceneObject> spinner = SceneObject::Create("spinner", &overlay->transform());
    PreloaderGuard& guard = overlay->Add<PreloaderGuard>();
    Ref<SceneObject> a = SceneObject::Create("a");
    Ref<SceneObject> b = SceneObject::Create("b");

    Preloader() {
        guard.loaderWithBar = bar;
        guard.simpleLoader = spinner;
    }
};

TEST_F(Preloader, TheOverlayClosesAtTheLastReport) {
    EXPECT_EQ(PreloaderGuard::Instance(), &guard);
    EXPECT_TRUE(guard.CheckDict());  // nothing registered
    engine::Platform::SetEditor(true);
    guard.AddStreamMember(*a);
    guard.AddStreamMember(*b);
    guard.AddStreamMember(*a);  // again while loading: still one entry
    EXPECT_EQ(guard.streamDataList.size(), 2u);
    EXPECT_TRUE(Logged(LogLevel::Info, "b registered, check if all loaded: False"));
    guard.UpdateStreamStatus(*a);
    EXPECT_TRUE(overlay->IsActive());
    EXPECT_FALSE(guard.loaded);
    guard.UpdateStreamStatus(*b);
    EXPECT_FALSE(overlay->IsActive());
    EXPECT_TRUE(guard.loaded);
    EXPECT_TRUE(guard.streamDataList.empty());
    EXPECT_TRUE(Logged(LogLevel::Info, "Assets all are loaded"));

    // A member registering after the close does not reopen it; a report from a stranger
    // counts as completed; a member destroyed before reporting no longer holds it.
    guard.AddStreamMember(*a);
    EXPECT_FALSE(overlay->IsActive());
    overlay->Activate(true);
    guard.AddStreamMember(*b);
    engine::DestroyNow(*b);
    auto stranger = SceneObject::Create("stranger");
    guard.UpdateStreamStatus(*a);
    EXPECT_FALSE(overlay->IsActive());
    overlay->Activate(true);
    guard.UpdateStreamStatus(*stranger);
    EXPECT_FALSE(overlay->IsActive());
}

TEST_F(Preloader, TheSimpleLoaderTogglesTheVideoOnlyWhenNothingIsLoading) {
    auto screen = SceneObject::Create("video");
    auto& video = screen->Add<engine::video::VideoScreen>();
    video.address = std::string(SCHOOL_SOURCE_DIR) + "/content/videos/lesson-counting.mp4";
    video.looping = true;
    guard.videoPlayer = &video;
    overlay->Activate(false);

    guard.EnableSimpleLoader();
    EXPECT_TRUE(overlay->IsActive());
    EXPECT_TRUE(spinner->IsActive());
    EXPECT_FALSE(bar->IsActive());
    EXPECT_FALSE(guard.loaded);
    StepSeconds(0.4f);
    EXPECT_TRUE(overlay->IsActive());
    StepSeconds(0.2f);
    EXPECT_FALSE(overlay->IsActive());
    EXPECT_TRUE(video.IsRolling());  // was idle: now plays

    // While a member loads the overlay stays past 0.5 s and the video is left as it is.
    guard.AddStreamMember(*a);
    guard.EnableSimpleLoader();
    StepSeconds(1.0f);
    EXPECT_TRUE(overlay->IsActive());
    guard.UpdateStreamStatus(*a);
    EXPECT_FALSE(overlay->IsActive());
    EXPECT_TRUE(video.IsRolling());

    // Closed by the last report before the 0.5 s are over: the close check never runs.
    guard.AddStreamMember(*a);
    guard.EnableSimpleLoader();
    guard.UpdateStreamStatus(*a);
    StepSeconds(1.0f);
    EXPECT_TRUE(video.IsRolling());
}

}  // namespace
