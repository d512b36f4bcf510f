// The referral flow: the invitation actions, the notification handler and the sharing screen,
// with the invitations service played by the engine's stand-in and the learning service real.
#include <limits>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "accounts/AccountActions.h"
#include "accounts/DownloadAccountInfoAction.h"
#include "accounts/Kelm_CoroutineCaller.h"
#include "accounts/Kelm_Credentials.h"
#include "accounts/Kelm_ErrorHandling.h"
#include "accounts/Kelm_MySQLFieldMethods.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Scenes.h"
#include "engine/fsm/Graph.h"
#include "engine/fsm/StateMachine.h"
#include "engine/sdk/Invitations.h"
#include "service/LearningService.h"
#include "social/SocialActions.h"
#include "social/SocialInviteInit.h"
#include "social/UpdateRefererCount.h"
#include "tests/support/Harness.h"

namespace social_test {
namespace {

using engine::SceneObject;
using engine::Ref;
using engine::Scenes;
using engine::fsm::GraphBuilder;
using engine::fsm::StateMachine;
using engine::fsm::Var;
using engine::sdk::Invitations;
using pellowen::Action::SocialInviteInit;

// What the sharing screen shows: tickOne, tickTwo, tickThree, downloadButton.
using Shown = std::vector<bool>;

// Whether the sharing screen's ticks start out shown, so that both directions are checked.
bool ticksStartShown = true;

// Each test drives the feature from outside: it loads one of three small scenes, delivers
// notifications, steps frames and then reads the two statics NeedUpdate and refererCount and the
// parts of the screen. The scenes hold just the objects these tests look up. A test that loops
// over several cases calls Fresh before each one, since the statics would otherwise carry over
// from the case before.
class SocialTest : public engine::test::EngineTest {
protected:
    // The Harness in the base class is built first, so its engine reset is over before anything is
    // registered here. Fresh resets the engine again without repeating these registrations, and
    // the looping tests load scenes right after it, so they rely on the registrations outliving a
    // reset.
    SocialTest() {
        Invitations::Reset();
        pellowen::Action::RegisterSocialActions();
        pellowen::Action::RegisterAccountActions();
        Scenes::Register("Scenes/Splash.scene", [](engine::Scene&) { SceneObject::Create("logo"); });
        Scenes::Register("Scenes/Menu.scene", [](engine::Scene&) { SceneObject::Create("menu"); });
        Scenes::Register("Scenes/Sharing.scene", [](engine::Scene&) {
            Ref<SceneObject> screen = SceneObject::Create("SharingScreen");
            auto& counter = screen->Add<UpdateRefererCount>();
            auto part = [&](const char* name) {
                Ref<SceneObject> object = SceneObject::Create(name, &screen->transform());
                // The flag is read each time the scene is built, so a test has to set it before
                // Scenes::Load; changing it later has no effect on a screen that is already up.
                object->Activate(ticksStartShown);
                return object;
            };
            counter.tickOne = part("tickOne");
            counter.tickTwo = part("tickTwo");
            counter.tickThree = part("tickThree");
            counter.downloadButton = part("downloadButton");
        });
    }
    // This body runs before the Harness of the base class is destroyed, so the invitations service
    // is reset while the engine is still set up.
    ~SocialTest() override { Invitations::Reset(); }

    // A fresh run: the statics of the feature back at their start values.
    void Fresh() {
        engine.Restart();
        Invitations::Reset();
        SocialInviteInit::NeedUpdate = false;
        UpdateRefererCount::refererCount = 0;
    }

    // Runs a graph of one working state on a new object until it reaches "Done".
    StateMachine& Run(GraphBuilder graph, const char* action, engine::fsm::FieldSettings fields = {}) {
        // The caller's graph may already carry variables, and `fields` ties the action's fields to
        // them through Var. The action has to send FINISHED, as that is the one way from "Work" to
        // "Done".
        graph.State("Work").Action(action, fields).On("FINISHED", "Done").State("Done");
        Ref<SceneObject> object = SceneObject::Create("flow");
        auto& machine = object->Add<StateMachine>();
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and this
        // function has to return a reference. That reference points into the "flow" object, so
        // read the variables before that object goes away.
        EXPECT_TRUE(machine.Use(graph.Build()).ok());
        StepUntil([&] { return machine.ActiveStateName() == "Done"; });
        return machine;
    }
    // The screen flow's set-up of the invitations service, on the scene that is active.
    void InitInvitations() {
        Run(GraphBuilder("init"), "SocialInviteInit");
        // The notification tests depend on this listener. Checking it here separates a failed
        // set-up from a notification that was handled wrongly.
        EXPECT_TRUE(Invitations::HasNotificationListener());
    }

    // Steps frames (with a little real time for replies from the service) until `done` holds.
    void StepUntil(const std::function<bool()>& done) {
        // The limit is ten seconds of real time, not engine time: every pass steps one 0.02 s
        // frame but sleeps about a millisecond, so engine time can run well ahead of the clock.
        // `done` is asked before the first frame, so nothing is stepped if it already holds.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                // The failure is recorded but not fatal. The caller carries on, and its own
                // expectations then show what state the wait was stuck in.
                ADD_FAILURE() << "timed out";
                return;
            }
            Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    static UpdateRefererCount* Screen() { return engine::FindInScenes<UpdateRefererCount>(); }
    // Without a sharing screen the result is empty, which equals no Shown value, so a comparison
    // fails cleanly instead of reading through a null screen.
    static std::optional<Shown> ScreenShows() {
        const UpdateRefererCount* screen = Screen();
        if (!screen) return std::nullopt;
        return Shown{screen->tickOne->IsSwitchedOn(), screen->tickTwo->IsSwitchedOn(), screen->tickThree->IsSwitchedOn(),
                     screen->downloadButton->IsSwitchedOn()};
    }
    static std::string ActiveScene() { return Scenes::Active().name(); }
};

// Starting with the ticks both shown and hidden proves that the screen sets each part either way.
// With a count of 1 and everything shown at first, for example, tickTwo, tickThree and the button
// have to be switched off.
TEST_F(SocialTest, TicksShowTheCountUpToThreeAndTheDownloadButtonFromThreeOn) {
    const std::vector<std::pair<int32_t, Shown>> cases{
        {0, {false, false, false, false}}, {1, {true, false, false, false}}, {2, {true, true, false, false}},
        {3, {true, true, true, true}},     {4, {true, true, true, true}},
    };
    for (const bool startShown : {true, false}) {
        ticksStartShown = startShown;
        for (const auto& [count, shown] : cases) {
            SCOPED_TRACE(testing::Message() << count << " referrals, ticks start shown: " << startShown);
            Fresh();
            // Set after Fresh, which puts the count back to 0, and before the load, because the
            // expectations follow Load with no frame between: the screen has to take up the count
            // while it is being loaded.
            UpdateRefererCount::refererCount = count;
            Scenes::Load("Sharing");
            EXPECT_EQ(ScreenShows(), shown);
            EXPECT_EQ(UpdateRefererCount::refererCount, count);  // nothing waiting, nothing counted
            EXPECT_TRUE(Logged(engine::LogLevel::Info, "refererCount: " + std::to_string(count)));
        }
    }
}

// The count stops at the top of its range. From 2147483646 a referral leads to 2147483647, and
// from there the count stays put, where a plain increment would overflow a signed integer.
TEST_F(SocialTest, AWaitingReferralRaisesTheCountByOneUpToTheLargestInt32) {
    constexpr int32_t kLargest = std::numeric_limits<int32_t>::max();
    for (const auto& [before, after] : std::vector<std::pair<int32_t, int32_t>>{
             {0, 1}, {kLargest - 1, kLargest}, {kLargest, kLargest}}) {
        SCOPED_TRACE(before);
        Fresh();
        UpdateRefererCount::refererCount = before;
        SocialInviteInit::NeedUpdate = true;
        Scenes::Load("Sharing");
        EXPECT_EQ(UpdateRefererCount::refererCount, after);
        // The flag is cleared even when the count was already at its largest and could not rise,
        // so the same referral isn't tried again.
        EXPECT_FALSE(SocialInviteInit::NeedUpdate);
        // The ticks follow the new count, not the old one: going from 0 to 1 shows tickOne alone,
        // while both large cases show everything.
        EXPECT_EQ(ScreenShows(), (Shown{true, after >= 2, after >= 3, after >= 3}));
    }
}

TEST_F(SocialTest, OnlyOpenProfileNotificationsAreHandledAndTheyBringUpTheSharingScreen) {
    struct Case {
        const char* scene;  // active when the notification arrives
        const char* type;
        bool handled;
        const char* sceneAfter;
        bool waiting;  // NeedUpdate afterwards
        int32_t count;
    };
    // "Open_Profile" is there to show that the type is compared with regard to case. In the "Menu"
    // row that is handled, `waiting` is false because the new screen has already used up the flag
    // and turned it into a count of 1.
    const std::vector<Case> cases{
        {"Menu", "invite_sent", false, "Menu", false, 0},
        {"Menu", "Open_Profile", false, "Menu", false, 0},
        {"Sharing", "invite_sent", false, "Sharing", false, 0},
        // The sharing screen comes up and counts the referral as it is created.
        {"Menu", "open_profile", true, "Sharing", false, 1},
        // Already there, or still on the splash screen: marked for the next update, nothing loaded.
        {"Sharing", "open_profile", true, "Sharing", true, 0},
        {"Splash", "open_profile", true, "Splash", true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " on " << c.scene);
        Fresh();
        // The scene comes before InitInvitations, which creates its state machine in whatever
        // scene is active at that moment.
        Scenes::Load(c.scene);
        InitInvitations();
        // Empty for the "Menu" and "Splash" rows. For "Sharing" it refers to the component that
        // exists before the notification, so the last check of the loop can tell whether that same
        // screen is still there.
        Ref<UpdateRefererCount> screenBefore = Screen();

        Invitations::Deliver({c.type}, true);
        StepUntil([] { return Invitations::PendingCount() == 0; });
        StepFrames(3);  // a scene load completes on a later frame

        // Fatal because the next line reads element 0. A failure here ends the whole test,
        // including the cases that have not run yet.
        ASSERT_EQ(Invitations::Delivered().size(), 1u);
        EXPECT_EQ(Invitations::Delivered()[0].handled, c.handled);
        EXPECT_TRUE(Logged(engine::LogLevel::Info, std::string("NotificationAction: ") + c.type));
        EXPECT_EQ(ActiveScene(), c.sceneAfter);
        EXPECT_EQ(SocialInviteInit::NeedUpdate, c.waiting);
        EXPECT_EQ(UpdateRefererCount::refererCount, c.count);
        if (screenBefore) {
            EXPECT_TRUE(screenBefore) << "the sharing screen was loaded again";
        }
    }
}

// NeedUpdate is a flag and not a counter, so two notifications that arrive before the sharing
// screen exists leave it simply true, and the screen raises the count from 0 to 1, not to 2.
TEST_F(SocialTest, ReferralsWaitingFromTheSplashScreenCountOnceWithoutAnAccount) {
    Scenes::Load("Splash");
    InitInvitations();
    Invitations::Deliver({"open_profile"});
    Invitations::Deliver({"open_profile"});
    // Enough frames for a scene load to complete, so a load wrongly asked for from the splash
    // screen would show up in the check of the active scene.
    StepFrames(3);
    EXPECT_EQ(ActiveScene(), "Splash");
    EXPECT_TRUE(SocialInviteInit::NeedUpdate);
    EXPECT_EQ(UpdateRefererCount::refererCount, 0);

    // Nobody has signed in: the count goes up in memory and shows; nothing is sent.
    Scenes::Load("Sharing");
    EXPECT_EQ(UpdateRefererCount::refererCount, 1);
    EXPECT_FALSE(SocialInviteInit::NeedUpdate);
    EXPECT_EQ(ScreenShows(), (Shown{true, false, false, false}));
    EXPECT_TRUE(Logged(engine::LogLevel::Info, "OnCreated"));
    // Gives an upload the chance to start before the next two lines check that there is neither a
    // runner nor the log line that the signed-in test sees.
    StepFrames(2);
    EXPECT_TRUE(engine::FindAllInScenes<Kelm_CoroutineCaller>().empty());
    EXPECT_FALSE(log().Contains("old RefererValue:"));
}

TEST_F(SocialTest, RegainingFocusCountsAWaitingReferralTwoSecondsLater) {
    // Set before the load so that the screen starts with one tick. The notification then finds the
    // sharing screen active and just marks the referral as waiting.
    UpdateRefererCount::refererCount = 1;
    Scenes::Load("Sharing");
    InitInvitations();
    Invitations::Deliver({"open_profile"});
    StepFrames(2);
    EXPECT_TRUE(SocialInviteInit::NeedUpdate);

    // Emptied so that "OnFocusChanged" has to come from the loss of focus below.
    log().Clear();
    engine::Engine::SetApplicationFocus(false);
    EXPECT_TRUE(Logged(engine::LogLevel::Info, "OnFocusChanged"));
    StepSeconds(3.0f);  // losing focus updates nothing
    EXPECT_EQ(UpdateRefererCount::refererCount, 1);

    engine::Engine::SetApplicationFocus(true);
    // The two steps sit on either side of the two-second delay: after 1.9 s the count is still 1,
    // and after 2.1 s in total it is 2.
    StepSeconds(1.9f);
    EXPECT_EQ(UpdateRefererCount::refererCount, 1);
    EXPECT_EQ(ScreenShows(), (Shown{true, false, false, false}));
    StepSeconds(0.2f);
    EXPECT_EQ(UpdateRefererCount::refererCount, 2);
    EXPECT_EQ(ScreenShows(), (Shown{true, true, false, false}));

    // Nothing waiting: coming back again changes nothing.
    engine::Engine::SetApplicationFocus(false);
    engine::Engine::SetApplicationFocus(true);
    // Longer than the delay, so an update that counted without a waiting referral would have
    // happened by now.
    StepSeconds(2.5f);
    EXPECT_EQ(UpdateRefererCount::refererCount, 2);
}

TEST_F(SocialTest, ShowAsksForTheInvitationsViewAndGetInviteUpdatedReportsTheWaitingFlag) {
    for (const bool waiting : {false, true}) {
        SCOPED_TRACE(testing::Message() << "waiting: " << waiting);
        Fresh();
        SocialInviteInit::NeedUpdate = waiting;
        Run(GraphBuilder("show"), "SocialInviteShow");
        EXPECT_EQ(Invitations::InvitationsViewShownCount(), 1);
        // The variable starts as the opposite of the expected value. With `waiting` true it starts
        // false, so an action that finishes without writing its result fails the next check.
        auto& machine = Run(GraphBuilder("check").Bool("updated", !waiting), "GetInviteUpdated",
                            {{"isUpdated", Var("updated")}});
        EXPECT_EQ(machine.Variables().GetBool("updated"), waiting);
        EXPECT_EQ(SocialInviteInit::NeedUpdate, waiting);  // only read
    }
}

// The sharing screen uploads the raised count through the record of the signed-in account.
class SignedInTest : public SocialTest {
protected:
    void SetUp() override {
        // The database lives inside the harness's data folder, which is new for each test. That is
        // why every test can register the same user name, and why the harness removes the database
        // along with the folder.
        folder_ = std::filesystem::path(engine.dataDir()) / "service";
        std::filesystem::create_directories(folder_);
        learning::ServiceOptions options;
        options.db = (folder_ / "service.db").string();
        options.secret = "social test secret";
        options.fastPasswordHashing = true;
        auto started = learning::LearningService::Start(options);
        ASSERT_TRUE(started) << started.error;
        service_ = std::move(started.service);
        // The address is taken from the running service, so this has to come after Start.
        Kelm_Credentials::SetPhpScriptsLocation(service_->BaseUrl());
    }
    // TearDown runs before the fixture is destroyed, so the service is gone before the harness
    // deletes the folder its database is in.
    void TearDown() override { service_.reset(); }

    // Turns a call that answers through a callback into one that returns its reply, by stepping
    // frames until the callback has run. The optional tells an empty reply from none so far; after
    // a timeout the result is empty text.
    std::string Call(const std::function<void(Kelm_ResultCallback)>& start) {
        std::optional<std::string> reply;
        start([&](const std::string& text) { reply = text; });
        StepUntil([&] { return reply.has_value(); });
        return reply.value_or("");
    }

    // Registers a parent account with `referrals` already counted and returns its id.
    int32_t Register(int32_t referrals) {
        using Methods = Kelm_MySQLFieldMethods;
        // The form is fetched from the service first and then filled in, and the same object is
        // handed back to register the account.
        auto form = std::make_shared<Kelm_AccountInfo>();
        EXPECT_FALSE(Kelm_ErrorHandling::IsAnError(Call([&](auto cb) { Methods::TryToDownloadRegistrationForm(form, cb); })));
        for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
                 {"username", "ann"}, {"password", "secret words"}, {"email", "ann@example.com"},
                 {"country", "Chad"}, {"students", "1"}, {"student1", "Kim"},
                 {"referer", std::to_string(referrals)}}) {
            EXPECT_TRUE(Methods::SetFieldValue(*form, name, value)) << name;
        }
        const std::string registered = Call([&](auto cb) { Methods::TryToRegister(form, cb); });
        EXPECT_FALSE(Kelm_ErrorHandling::IsAnError(registered)) << registered;
        // A successful login answers with the account's id as decimal text, which is how the tests
        // learn it.
        const std::string id = Call([&](auto cb) { Methods::TryToLogin("ann", "secret words", cb); });
        EXPECT_FALSE(Kelm_ErrorHandling::IsAnError(id)) << id;
        return std::stoi(id);
    }

    // Downloads into a new record, so the value comes from the service and not from the account
    // record the client holds in memory.
    std::string StoredReferer(int32_t id) {
        auto record = std::make_shared<Kelm_AccountInfo>();
        const std::string reply = Call([&](auto cb) { Kelm_MySQLFieldMethods::TryToDownload(record, id, cb); });
        EXPECT_FALSE(Kelm_ErrorHandling::IsAnError(reply)) << reply;
        return Kelm_MySQLFieldMethods::GetFieldValue(record->fields, "referer");
    }

    std::unique_ptr<learning::LearningService> service_;
    std::filesystem::path folder_;
};

TEST_F(SignedInTest, ANewReferralIsStoredInTheSignedInAccount) {
    const int32_t id = Register(2);
    Scenes::Load("Menu");
    // "failed" starts true, so the check below passes only if the action really wrote false. The
    // download also takes the stored 2 over into refererCount, the start value for the rest of the
    // test.
    auto& download = Run(GraphBuilder("download").Int("id", id).Bool("failed", true), "DownloadAccountInfoAction",
                         {{"accountId", Var("id")}, {"isError", Var("failed")}});
    ASSERT_EQ(download.Variables().GetBool("failed"), false);
    ASSERT_EQ(UpdateRefererCount::refererCount, 2);
    InitInvitations();
    int sharingLoads = 0;
    // Added before the notifications are delivered, so that no load of the sharing screen is
    // missed.
    Scenes::Loaded().Add([&](engine::Scene& scene, engine::LoadMode) {
        sharingLoads += scene.name() == "Sharing";
    });

    // Two in one go count as one. Each asks for the sharing screen while the other's load is
    // still pending, so it comes up twice; the upload the first screen started still lands.
    Invitations::Deliver({"open_profile"});
    Invitations::Deliver({"open_profile"});
    StepUntil([] { return ActiveScene() == "Sharing"; });
    // The first screen turns 2 into 3 and clears the flag. The second finds nothing waiting, which
    // is why the count is still 3 at the end.
    EXPECT_EQ(UpdateRefererCount::refererCount, 3);
    EXPECT_EQ(ScreenShows(), (Shown{true, true, true, true}));
    EXPECT_EQ(Kelm_MySQLFieldMethods::GetFieldValue(pellowen::Action::DownloadAccountInfoAction::AccountInfo->fields,
                                                    "referer"),
              "3");
    EXPECT_TRUE(Logged(engine::LogLevel::Info, "old RefererValue:3"));
    // The upload runs on a runner of its own, gone once the service has answered.
    StepUntil([] { return engine::FindAllInScenes<Kelm_CoroutineCaller>().empty(); });
    EXPECT_EQ(StoredReferer(id), "3");
    EXPECT_EQ(sharingLoads, 2);
    EXPECT_EQ(UpdateRefererCount::refererCount, 3);
    // A refused upload logs a warning, as the next test shows, so none may appear here.
    EXPECT_TRUE(engine.NotLogged(engine::LogLevel::Warning));
}

// The count in memory and the stored one part ways here: the screen raises 0 to 1 and keeps it,
// while the service still holds 0.
TEST_F(SignedInTest, AFailedUploadKeepsTheRaisedCountAndSaysSo) {
    const int32_t id = Register(0);
    auto& download = Run(GraphBuilder("download").Int("id", id).Bool("failed", true), "DownloadAccountInfoAction",
                         {{"accountId", Var("id")}, {"isError", Var("failed")}});
    ASSERT_EQ(download.Variables().GetBool("failed"), false);
    // The account record loses a field the service requires, so the upload is refused.
    ASSERT_TRUE(Kelm_MySQLFieldMethods::SetFieldValue(*pellowen::Action::DownloadAccountInfoAction::AccountInfo,
                                                      "username", ""));

    // Set directly in place of a notification, so this test needs no set-up of the invitations
    // service.
    SocialInviteInit::NeedUpdate = true;
    Scenes::Load("Sharing");
    // The condition is checked before the first frame, so this wait relies on the upload's runner
    // already existing when Load returns.
    StepUntil([] { return engine::FindAllInScenes<Kelm_CoroutineCaller>().empty(); });
    EXPECT_EQ(UpdateRefererCount::refererCount, 1);
    EXPECT_EQ(ScreenShows(), (Shown{true, false, false, false}));
    EXPECT_TRUE(Logged(engine::LogLevel::Warning, "Referral count not stored"));
    EXPECT_EQ(StoredReferer(id), "0");
}

}  // namespace
}  // namespace social_test
