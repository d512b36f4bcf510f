// Interest inside a sub-scene: near players every tick, far ones less often, a cap on how
// many come at the full rate, and the tick's poses in one datagram of bounded size.

#include <map>

#include <gtest/gtest.h>

#include "engine/core/Scenes.h"
#include "tests/engine/net/NetTestWorld.h"

namespace nettest {
namespace {

using namespace engine;
using namespace engine::net;

class Interest : public NetWorld {
protected:
    // Server-owned walkers in the hall at these distances from the viewer, all moving every frame.
    std::vector<Walker*> others;
    Walker* viewer = nullptr;
    std::map<uint32_t, int> arrivals;  // poses that reached the viewer's client, by network id

    ServerSettings Tuned(std::size_t follow, std::size_t budget) const {
        ServerSettings s = Settings();
        s.syncInterval = 0.01f;
        s.spreadSends = false;
        s.nearDistance = 10;
        s.followCount = follow;
        s.farTicks = 4;
        s.poseBudget = budget;
        s.nearRefreshTicks = 2;
        return s;
    }

    Client& Setup(const ServerSettings& settings, const std::vector<float>& distances) {
        walkerTemplate->Find<Networked>()->shareInterval = 0;  // at every sync tick
        StartServer(settings);
        Client& client = Join("viewer");
        viewer = &SeatWalker(ServerLinkOf("viewer"), "Viewer", "Tests/Net/Hall");
        for (float d : distances) {
            SceneObject& o = Copy(*walkerTemplate);
            Scenes::Move(o, *Scenes::Find("Tests/Net/Hall"));
            o.transform().SetPosition({d, 0, 0});
            EXPECT_TRUE(server.Spawn(o));
            others.push_back(o.Find<Walker>());
        }
        EXPECT_TRUE(Run([&] {
            for (Walker* w : others)
                if (!client.Find(w->NetId())) return false;
            return true;
        }));
        client.onPoses = [this](Networked& n, uint32_t) { ++arrivals[n.NetId()]; };
        return client;
    }

    // Moves everybody a little every frame for this many sync ticks; gives the ticks run.
    uint64_t Walk(uint64_t ticks) {
        arrivals.clear();
        const uint64_t from = server.figures().ticks;
        float step = 0;
        Run(
            [&] {
                step += 0.05f;  // more than a quantisation step: every tick changes it
                for (Walker* w : others) w->pos = {step, 0, 0};
                return server.figures().ticks - from >= ticks;
            },
            4000);
        RunFrames(3);  // what the last tick sent arrives
        return server.figures().ticks - from;
    }
};

TEST_F(Interest, NearPlayersComeEveryTickFarOnesLessOftenAndTheCapHolds) {
    // Three within reach but only two followed at the full rate; one far away.
    Client& client = Setup(Tuned(2, 1200), {2, 3, 4, 50});
    const uint64_t ticks = Walk(60);
    const auto got = [&](int i) { return arrivals[others[static_cast<std::size_t>(i)]->NetId()]; };
    // The two nearest come every tick (a slow build may lose the odd one at the edges).
    EXPECT_GE(got(0), static_cast<int>(ticks * 9 / 10));
    EXPECT_GE(got(1), static_cast<int>(ticks * 9 / 10));
    // Past the cap and out of reach: every fourth tick, no more, but they do come.
    for (int far : {2, 3}) {
        EXPECT_LE(got(far), static_cast<int>(ticks / 4) + 2) << "walker at index " << far;
        EXPECT_GE(got(far), static_cast<int>(ticks / 4) - 3) << "walker at index " << far;
    }
    // Every tick's poses in one datagram.
    EXPECT_LE(client.figures().posePackets, server.figures().ticks + 1);
}

TEST_F(Interest, WhoIsNearFollowsWhereTheyStand) {
    Setup(Tuned(1, 1200), {2, 50});
    Walk(20);
    ASSERT_GT(arrivals[others[0]->NetId()], arrivals[others[1]->NetId()] + 5);
    // They trade places: the one who came close is followed now, the other falls behind.
    others[0]->sceneObject().transform().SetPosition({50, 0, 0});
    others[1]->sceneObject().transform().SetPosition({2, 0, 0});
    Walk(4);  // the near sets are chosen again
    const uint64_t ticks = Walk(40);
    EXPECT_GE(arrivals[others[1]->NetId()], static_cast<int>(ticks * 9 / 10));
    EXPECT_LE(arrivals[others[0]->NetId()], static_cast<int>(ticks / 4) + 2);
}

TEST_F(Interest, FarPlayersShareTheRoomLeftInTheTicksDatagram) {
    // Room for the near one and about two far ones a tick: the twelve far ones take turns.
    Client& client = Setup(Tuned(1, 3 * 14), {1, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51});
    const uint64_t ticks = Walk(60);
    EXPECT_GE(arrivals[others[0]->NetId()], static_cast<int>(ticks * 9 / 10));
    int farTotal = 0;
    for (std::size_t i = 1; i < others.size(); ++i) {
        const int got = arrivals[others[i]->NetId()];
        EXPECT_GT(got, 0) << "far walker " << i << " never came";
        farTotal += got;
    }
    // About two far ones a tick (their entries differ by a byte or so), well under the three a
    // tick that every fourth tick for each of the twelve would make.
    EXPECT_LE(farTotal, static_cast<int>(ticks * 9 / 4) + 3);
    EXPECT_LT(farTotal, static_cast<int>(ticks * 3 * 85 / 100));
    EXPECT_LE(client.figures().posePackets, server.figures().ticks + 1);
}

}  // namespace
}  // namespace nettest
