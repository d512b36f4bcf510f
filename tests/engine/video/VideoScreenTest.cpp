/*
 * Plays small lesson videos through a player component and checks its states, picture order,
 * sound, and its end and failure events. The fixture counts both events from the start; StepUntil
 * drives frames and notes each change of picture, so a test can compare what was shown with what
 * the file holds. Decoding runs on workers, so tests wait for a condition within a frame limit.
 * The last test leaves the player out and pulls pictures straight from the reader.
 */
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/SceneObject.h"
#include "engine/core/Workers.h"
#include "engine/video/VideoScreen.h"
#include "engine/video/VideoReader.h"
#include "tests/support/Harness.h"
#include "tests/support/LoopbackServer.h"

namespace engine::video {
namespace {

const std::string kVideos = std::string(SCHOOL_SOURCE_DIR) + "/content/videos/";

class Videos : public test::EngineTest {
protected:
    Ref<SceneObject> screen = SceneObject::Create("screen");
    VideoScreen& player = screen->Add<VideoScreen>();
    int ends = 0, failures = 0;
    std::vector<std::int64_t> shown;  // each new picture index, in order

    Videos() {
        player.reachedEnd.Add([this](VideoScreen&) { ++ends; });
        player.failed.Add([this](VideoScreen&) { ++failures; });
    }
    // Frames of 20 ms until `done` holds; decoding runs on a worker in real time, so a frame
    // that finds the player waiting for a picture lets the worker catch up first.
    template <class Done>
    bool StepUntil(Done done, int limit = 3000) {
        // At 20 ms a frame the default limit covers 3000 x 0.02 = 60 seconds of play. The
        // condition is tested before each frame and once more after the last, so it must have no
        // side effects, and one that already holds costs no frame.
        for (int i = 0; i < limit && !done(); ++i) {
            if (Workers::BusyCount() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            Step();
            // An index of -1 means no picture. A picture that stays up for several frames is noted
            // once (at 5 per second, about 10 frames of 20 ms each), and one that is passed over
            // leaves a gap in the list.
            if (player.FrameIndex() >= 0 && (shown.empty() || shown.back() != player.FrameIndex()))
                shown.push_back(player.FrameIndex());
        }
        return done();
    }
    std::string Copy(const std::string& name, const std::string& bytes) {
        const std::string path = engine.dataDir() + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // A file that cannot be opened gives an empty string and no error, which is why the test of
    // damaged files checks the size first.
    static std::string Bytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

TEST_F(Videos, ARealVideoPlaysEveryPictureIntoItsTextureAndRaisesItsEndOnce) {
    player.address = kVideos + "lesson-counting.mp4";  // 10 pictures at 5 per second
    player.Begin();
    EXPECT_TRUE(player.IsRolling());
    EXPECT_EQ(player.state(), VideoState::Opening);
    ASSERT_TRUE(StepUntil([&] { return ends > 0 || failures > 0; })) << player.error();
    EXPECT_EQ(failures, 0) << player.error();
    EXPECT_EQ(ends, 1);
    EXPECT_THAT(shown, ::testing::ElementsAre(0, 1, 2, 3, 4, 5, 6, 7, 8, 9));
    EXPECT_GE(player.target->version(), 10u);  // each picture tells the texture's copies they are stale
    // Its sound track, a note per dot, went to the mixer as the pictures' clock reached it.
    ASSERT_TRUE(player.Sound());
    EXPECT_EQ(player.Sound()->channels(), 1);
    EXPECT_EQ(player.Sound()->sampleRate(), 22050);
    // Frames played and frames still queued both count as handed over: 2 seconds at 22050 per
    // second is 44100, and the tolerance of 0.1 allows 2205 either way.
    const double heard = static_cast<double>(player.Sound()->PlayedFrames() + player.Sound()->QueuedFrames()) / 22050;
    EXPECT_NEAR(heard, 2.0, 0.1);
    EXPECT_EQ(player.state(), VideoState::Ended);
    EXPECT_FALSE(player.IsRolling());
    EXPECT_NEAR(player.Position(), 2.0, 1e-6);
    EXPECT_NEAR(player.Length(), 2.0, 0.05);
    EXPECT_NEAR(player.FrameRate(), 5.0, 1e-6);
    ASSERT_TRUE(player.target);
    EXPECT_EQ(player.target->width(), 64);
    EXPECT_EQ(player.target->height(), 48);
    // The last picture counts five yellow dots on blue: the fifth is lit, the space after it is not.
    const graphics::Color32 dot = player.target->GetPixel(56, 24), gap = player.target->GetPixel(62, 10);
    EXPECT_GT(dot.r, 200);
    EXPECT_LT(dot.b, 90);
    EXPECT_LT(gap.r, 60);
    EXPECT_GT(gap.b, 60);
    StepSeconds(1);
    EXPECT_EQ(ends, 1);

    // Rolling again after the end starts over, and ends again.
    shown.clear();
    player.Begin();
    ASSERT_TRUE(StepUntil([&] { return ends == 2; }));
    EXPECT_EQ(shown.front(), 0);
    EXPECT_EQ(shown.size(), 10u);
}

TEST_F(Videos, LoopingHoldingAndHalting) {
    player.address = kVideos + "lesson-colours.mp4";  // 12 pictures at 10 per second
    player.looping = true;
    player.Begin();
    // The end is raised on each pass of a looping video, here after 1.2 and 2.4 seconds, while the
    // player keeps rolling.
    ASSERT_TRUE(StepUntil([&] { return ends == 2; }));
    EXPECT_TRUE(player.IsRolling());
    EXPECT_FALSE(player.Sound());  // a silent video
    ASSERT_TRUE(StepUntil([&] { return player.FrameIndex() == 3; }));
    player.Hold();
    EXPECT_FALSE(player.IsRolling());
    const double at = player.Position();
    StepSeconds(0.5f);
    EXPECT_EQ(player.Position(), at);
    EXPECT_EQ(player.FrameIndex(), 3);
    // Looping is switched off in the middle of the third pass, so that pass runs out from picture
    // 3 and raises the third end.
    player.looping = false;
    player.Begin();
    EXPECT_TRUE(player.IsRolling());
    ASSERT_TRUE(StepUntil([&] { return player.state() == VideoState::Ended; }));
    EXPECT_EQ(ends, 3);
    EXPECT_EQ(failures, 0);

    player.Begin();
    ASSERT_TRUE(StepUntil([&] { return player.FrameIndex() >= 2; }));
    player.Halt();
    EXPECT_EQ(player.state(), VideoState::Idle);
    EXPECT_EQ(player.FrameIndex(), -1);
    // Longer than the whole 1.2 seconds of video, so a player that kept running would have raised
    // a fourth end by now.
    StepSeconds(2);
    EXPECT_EQ(ends, 3);

    // Switching the player off stops it; a destroyed player's worker job ends on its own.
    player.Begin();
    player.SetEnabled(false);
    EXPECT_EQ(player.state(), VideoState::Idle);
    player.beginWhenEnabled = true;
    player.SetEnabled(true);
    EXPECT_TRUE(player.IsRolling());
    // From here on player refers to a destroyed component. The loop below calls Step and not
    // StepUntil, which would read it.
    Destroy(*screen);
    for (int i = 0; i < 3000 && Workers::BusyCount() > 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        Step();
    }
    EXPECT_EQ(Workers::BusyCount(), 0u);
    EXPECT_EQ(ends, 3);
}

TEST_F(Videos, MissingDamagedOrRefusedVideosFailWithoutAnEnd) {
    const std::string whole = Bytes(kVideos + "lesson-shapes.mp4");
    ASSERT_GT(whole.size(), 1000u);
    std::string garbled = whole;
    // Every third byte, from offset 0 on, is replaced by its offset times 31 cut to a byte: offset
    // 3 gets 93, offset 9 gets 279 - 256 = 23. The length stays as it was.
    for (std::size_t i = 0; i < garbled.size(); i += 3) garbled[i] = static_cast<char>(i * 31);
    // The cut file keeps only its first half. Both files in the concat: address are used whole by
    // other tests, so there the form of the address is what fails.
    const std::vector<std::string> addresses = {
        engine.dataDir() + "/missing.mp4",
        Copy("text.mp4", "this is not a video"),
        Copy("cut.mp4", whole.substr(0, whole.size() / 2)),
        Copy("garbled.mp4", garbled),
        "",
        "concat:" + kVideos + "lesson-shapes.mp4|" + kVideos + "lesson-colours.mp4",
        "ftp://127.0.0.1/lesson.mp4",
    };
    for (const std::string& address : addresses) {
        SCOPED_TRACE(address);
        // One player serves all rounds, so the counters and its state are set back before each
        // address.
        ends = failures = 0;
        player.Halt();
        player.address = address;
        player.Begin();
        ASSERT_TRUE(StepUntil([&] { return player.state() == VideoState::Failed; }));
        StepSeconds(0.5f);
        EXPECT_EQ(failures, 1);
        EXPECT_EQ(ends, 0);
        EXPECT_FALSE(player.IsRolling());
        EXPECT_FALSE(player.error().empty());
    }
    EXPECT_TRUE(Logged(LogLevel::Error, "missing.mp4"));
}

TEST_F(Videos, AVideoAtAnHttpAddressPlaysToItsEndAndAMissingOneFails) {
    test::LoopbackServer server;
    server.Reply("GET", "/lessons/counting.mp4", 200, Bytes(kVideos + "lesson-counting.mp4"), "video/mp4");
    player.address = server.Url("/lessons/counting.mp4");
    player.Begin();
    ASSERT_TRUE(StepUntil([&] { return ends > 0 || failures > 0; }));
    EXPECT_EQ(failures, 0) << player.error();
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(shown.size(), 10u);

    // No reply is set up for this path. The same player goes on from its ended state, so ends
    // stays at the 1 from the first video.
    player.address = server.Url("/lessons/missing.mp4");
    player.Begin();
    ASSERT_TRUE(StepUntil([&] { return player.state() == VideoState::Failed; }));
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(failures, 1);
}

TEST(VideoReader, ReadsFromMemoryAndRewinds) {
    std::ifstream in(kVideos + "lesson-shapes.mp4", std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto reader = VideoReader::FromBytes(bytes);
    ASSERT_TRUE(reader) << reader.error();
    for (int round = 0; round < 2; ++round) {
        int count = 0;
        // Below any real time, so that a first picture at 0 passes the strict comparison.
        double last = -1;
        for (;;) {
            auto frame = (*reader)->Next();
            ASSERT_TRUE(frame) << frame.error();
            // Two layers: a failed result is an error, while a good result with nothing inside
            // marks the end of the video.
            if (!*frame) break;
            EXPECT_EQ((*frame)->index, count++);
            EXPECT_GT((*frame)->time, last);
            last = (*frame)->time;
        }
        EXPECT_EQ(count, 15);
        EXPECT_NEAR((*reader)->EndTime(), 1.5, 1e-6);
        ASSERT_TRUE((*reader)->Rewind());
    }
}

}  // namespace
}  // namespace engine::video
