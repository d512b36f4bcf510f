/*
 * Checks how notifications travel from whoever delivers them to the listener. Deliver only queues,
 * from any thread; a pump, run by each Step or called directly, hands the queue to the listener on
 * the main thread and records its answer. With no listener set, notifications stay queued. The
 * state is shared by the whole process, so the fixture resets it around each test.
 */
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/sdk/Invitations.h"
#include "tests/support/Harness.h"

namespace engine::sdk {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class InvitationsTest : public test::EngineTest {
protected:
    // Reset on both sides: before, in case an earlier test left something behind, and after,
    // because the listener points into this fixture.
    InvitationsTest() { Invitations::Reset(); }
    ~InvitationsTest() override { Invitations::Reset(); }

    // Notes each notification and the thread it arrived on; handles the types in `handles`.
    void Listen(std::vector<std::string> handles = {"open_profile"}) {
        // The list of types is captured by copy because the listener outlives this call. It writes
        // to heard and threads without a lock, as it runs only while the main thread pumps.
        Invitations::SetNotificationListener([this, handles](const Notification& n, bool wasClicked) {
            heard.push_back(n.actionType + (wasClicked ? " clicked" : ""));
            threads.push_back(std::this_thread::get_id());
            for (const auto& type : handles)
                if (type == n.actionType) return true;
            return false;
        });
    }
    std::vector<std::string> heard;
    std::vector<std::thread::id> threads;
};

TEST_F(InvitationsTest, NotificationsReachTheListenerInTheNextFrameWithItsAnswerRecorded) {
    Listen();
    Invitations::Deliver({"open_profile"}, true);
    Invitations::Deliver({"invite_accepted"});
    EXPECT_THAT(heard, IsEmpty());  // never inside Deliver
    EXPECT_EQ(Invitations::PendingCount(), 2u);

    Step();
    // Order of delivery is kept, and the second one, sent without the click argument, counts as
    // not clicked.
    EXPECT_THAT(heard, ElementsAre("open_profile clicked", "invite_accepted"));
    const auto& delivered = Invitations::Delivered();
    ASSERT_EQ(delivered.size(), 2u);
    // The listener's return value: Listen's default list holds open_profile but not
    // invite_accepted.
    EXPECT_TRUE(delivered[0].handled);
    EXPECT_TRUE(delivered[0].wasClicked);
    EXPECT_FALSE(delivered[1].handled);
    EXPECT_EQ(Invitations::PendingCount(), 0u);
    // A further frame must not deliver the same notifications again.
    Step();
    EXPECT_EQ(heard.size(), 2u);
}

TEST_F(InvitationsTest, DeliveriesFromOtherThreadsAreHeardOnTheMainThread) {
    Listen();
    std::vector<std::thread> senders;
    for (int i = 0; i < 4; ++i) senders.emplace_back([] { Invitations::Deliver({"open_profile"}); });
    // All senders are finished before the pump, so its count is exactly four.
    for (auto& sender : senders) sender.join();
    EXPECT_EQ(Invitations::Pump(), 4u);
    EXPECT_THAT(threads, ::testing::Each(std::this_thread::get_id()));
}

TEST_F(InvitationsTest, NotificationsWaitWhileNoListenerIsSet) {
    Invitations::Deliver({"open_profile"});
    Step();
    // Returns the number handed over, which is zero without a listener; the notification keeps its
    // place until Listen is called.
    EXPECT_EQ(Invitations::Pump(), 0u);
    EXPECT_FALSE(Invitations::HasNotificationListener());

    Listen();
    Step();
    EXPECT_THAT(heard, ElementsAre("open_profile"));

    // An empty function takes the listener away, so deliveries queue up again.
    Invitations::SetNotificationListener({});
    Invitations::Deliver({"later"});
    Step();
    EXPECT_EQ(Invitations::PendingCount(), 1u);
}

TEST_F(InvitationsTest, ListenerCanReplaceItselfAndDeliverMore) {
    // The first listener hands over to a second one and sends a follow-up; the follow-up waits
    // for the next pump and reaches the second listener.
    std::vector<std::string> order;
    Invitations::SetNotificationListener([&](const Notification& n, bool) {
        order.push_back("first " + n.actionType);
        // Replaces the listener while it is still running. The code after this line uses nothing
        // captured by the outer lambda.
        Invitations::SetNotificationListener([&](const Notification& m, bool) {
            order.push_back("second " + m.actionType);
            return true;
        });
        Invitations::Deliver({"follow_up"});
        return true;
    });
    Invitations::Deliver({"open_profile"});
    // Counts only the first notification; the follow-up was queued during this pump.
    EXPECT_EQ(Invitations::Pump(), 1u);
    EXPECT_THAT(order, ElementsAre("first open_profile"));
    Step();
    EXPECT_THAT(order, ElementsAre("first open_profile", "second follow_up"));
}

TEST_F(InvitationsTest, InvitationsViewRequestsAreCounted) {
    EXPECT_EQ(Invitations::InvitationsViewShownCount(), 0);
    Invitations::ShowInvitationsView();
    Invitations::ShowInvitationsView();
    EXPECT_EQ(Invitations::InvitationsViewShownCount(), 2);
    // Clears the view counter as well as the notifications.
    Invitations::Reset();
    EXPECT_EQ(Invitations::InvitationsViewShownCount(), 0);
}

}  // namespace
}  // namespace engine::sdk
