// build/bin/school as a user runs it without a display: a screenshot of a screen, and the
// reasons it gives for a wrong command line or for a window it cannot show.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "engine/graphics/Texture.h"
#include "tests/support/RunCommand.h"

namespace {

using engine::test::Ran;
using engine::test::ShellQuoted;

class SchoolCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("school-app-test-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    Ran School(const std::string& args) {
        return engine::test::RunCommand("cd " + ShellQuoted(folder.string()) +
                                        " && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " +
                                        ShellQuoted(SCHOOL_APP) + " " + args);
    }

    std::filesystem::path folder;
};

TEST_F(SchoolCommandTest, WritesAScreenOfTheDemoFamilyAsPng) {
    const Ran r = School("--data data --screenshot home.png --screen home --frames 2 --size 640x480");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("home.png"), std::string::npos) << r.out;
    std::ifstream in(folder / "home.png", std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto picture = engine::graphics::Texture::FromPng(bytes);
    ASSERT_TRUE(picture) << picture.error();
    EXPECT_EQ((*picture)->width(), 640);
    EXPECT_EQ((*picture)->height(), 480);
    // The data folder keeps the service's database for the next run.
    EXPECT_TRUE(std::filesystem::exists(folder / "data" / "service.db"));
}

TEST_F(SchoolCommandTest, AWrongCommandLineSaysWhyAndExitsWithTwo) {
    struct Case {
        const char* args;
        const char* says;
    };
    for (const Case& c : {Case{"--screenshot x.png --size 12by7", "--size takes"},
                          Case{"--screenshot x.png --screen garden", "no screen \"garden\""},
                          Case{"--frames 3", "--frames and --script go with --screenshot"},
                          Case{"--screenshot x.png --seed many", "--seed"},
                          Case{"--service ftp://host/ --secret s", "http://"}}) {
        const Ran r = School(c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << ": " << r.err;
    }
    // No display: no window that nobody sees, but the way to screenshots.
    const Ran window = School("--data data");
    EXPECT_EQ(window.status, 1);
    EXPECT_NE(window.err.find("Without a display, take screenshots"), std::string::npos) << window.err;

    const Ran help = School("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--screenshot FILE"), std::string::npos);
    EXPECT_NE(help.out.find("left shift"), std::string::npos) << "the key names";
}

// A sign-in that cannot work is told when it fails, with the reason, not once the whole
// --timeout has passed: a service that refuses the connection, a password the service does
// not take.
TEST_F(SchoolCommandTest, ASignInThatFailsIsToldWhenItFails) {
    const Ran made = School("--data data --screenshot x.png --screen home --frames 1");
    ASSERT_EQ(made.status, 0) << made.err;
    std::ofstream(folder / "data" / "parent-password", std::ios::trunc) << "not the family's password\n";
    const Ran wrong = School("--data data --screenshot x.png --screen home --timeout 600");
    EXPECT_EQ(wrong.status, 1);
    EXPECT_NE(wrong.err.find("could not sign in"), std::string::npos) << wrong.err;
    EXPECT_NE(wrong.err.find("Invalid Username / Password"), std::string::npos) << wrong.err;
    EXPECT_EQ(wrong.err.find("Error: "), std::string::npos) << wrong.err;

    // Port 9 (discard) on the loopback: nobody listens there.
    const Ran refused = School("--service http://127.0.0.1:9/ --secret s --screenshot x.png --screen home --timeout 600");
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("could not sign in at http://127.0.0.1:9/"), std::string::npos) << refused.err;
}

int KeptPort(const std::filesystem::path& folder) {
    int port = 0;
    std::ifstream(folder / "data" / "service-port") >> port;
    return port;
}

// The service started by the app keeps its port from run to run (the links it mails name it),
// and takes another one, with a note, when something else holds it.
TEST_F(SchoolCommandTest, TheServiceInTheAppKeepsItsPortFromRunToRun) {
    ASSERT_EQ(School("--data data --screenshot x.png --frames 1").status, 0);
    const int port = KeptPort(folder);
    ASSERT_GT(port, 0);
    const Ran again = School("--data data --screenshot x.png --frames 1");
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(KeptPort(folder), port);
    EXPECT_EQ(again.err.find("note"), std::string::npos) << again.err;

    // Someone else on that port.
    const int other = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(other, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(static_cast<std::uint16_t>(port));
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(other, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    ASSERT_EQ(::listen(other, 1), 0);
    const Ran moved = School("--data data --screenshot x.png --frames 1");
    ::close(other);
    ASSERT_EQ(moved.status, 0) << moved.err;
    EXPECT_NE(moved.err.find("port " + std::to_string(port) + ", where this data folder's service ran before, is taken"),
              std::string::npos)
        << moved.err;
    EXPECT_NE(KeptPort(folder), port);
}

std::vector<std::uint8_t> Bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {(std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()};
}

// The example under content/ plays from start to end: waits for screens, clicks elements by
// name, keys, and a picture at every stop; a seed gives the same word search each time.
TEST_F(SchoolCommandTest, TheExampleScriptPlaysToItsEndWithItsPictures) {
    const std::string script = ShellQuoted(SCHOOL_CONTENT "/scripts/first-visit.txt");
    const Ran r = School("--data data --screenshot end.png --screen students --seed 7 --script " + script);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("never reached"), std::string::npos) << r.err;
    for (const char* shot : {"first-visit-1-picker.png", "first-visit-2-home.png", "first-visit-3-wordsearch.png",
                             "first-visit-4-leaderboard.png", "end.png"}) {
        auto picture = engine::graphics::Texture::FromPng(Bytes(folder / shot));
        EXPECT_TRUE(picture) << shot;
    }
    EXPECT_NE(r.out.find("screen \"wordsearch\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("screen \"leaderboard\""), std::string::npos) << r.out;
    const auto first = Bytes(folder / "first-visit-3-wordsearch.png");
    // Again with the same seed: the same board.
    std::filesystem::rename(folder / "first-visit-3-wordsearch.png", folder / "before.png");
    const Ran again = School("--data data --screenshot end.png --screen students --seed 7 --script " + script);
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_TRUE(Bytes(folder / "first-visit-3-wordsearch.png") == Bytes(folder / "before.png"));
}

TEST_F(SchoolCommandTest, ABadScriptFailsAtOnceWithItsLineAndAWaitThatTimesOutSaysWhatItWaitedFor) {
    struct Case {
        const char* script;
        const char* says;
    };
    for (const Case& c : {Case{"wait 2\nclick 10\n", "line 2: \"click\" takes a point"},
                          Case{"# a comment\n\nkey hyper\n", "line 3: no key is called \"hyper\""},
                          Case{"wait until screen home within forever\n", "line 1: a wait ends with"},
                          Case{"jump 3\n", "line 1: no step is called \"jump\""},
                          Case{"click \"screen home/wordsearch\n", "line 1: a quote is not closed"}}) {
        std::ofstream(folder / "bad.txt") << c.script;
        const Ran r = School("--data data --screenshot x.png --script bad.txt");
        EXPECT_EQ(r.status, 2) << c.script;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.script << ": " << r.err;
        // Nothing started: no data folder, no service.
        EXPECT_FALSE(std::filesystem::exists(folder / "data")) << c.script;
    }
    std::ofstream(folder / "wait.txt") << "wait until element \"screen login/nowhere\" within 0.3\n";
    const Ran waited = School("--data data --screenshot x.png --script wait.txt");
    EXPECT_EQ(waited.status, 1);
    EXPECT_NE(waited.err.find("line 1: the element \"screen login/nowhere\" did not come within 0.3 s"),
              std::string::npos)
        << waited.err;
    // An element that is not there: the screen's own are named, to write the path from.
    std::ofstream(folder / "miss.txt") << "click \"screen login/nowhere\"\n";
    const Ran missed = School("--data data --screenshot x.png --script miss.txt");
    EXPECT_EQ(missed.status, 1);
    EXPECT_NE(missed.err.find("line 1: there is no element \"screen login/nowhere\""), std::string::npos) << missed.err;
    EXPECT_NE(missed.err.find("\"screen login/sign in\""), std::string::npos) << missed.err;

    // The older JSON timeline still plays.
    std::ofstream(folder / "old.json") << R"([{"frame": 2, "key": "tab"}, {"frame": 3, "text": "ann"}])";
    const Ran old = School("--data data --screenshot old.png --frames 6 --script old.json");
    EXPECT_EQ(old.status, 0) << old.err;
    EXPECT_TRUE(std::filesystem::exists(folder / "old.png"));
    std::ofstream(folder / "bad.json") << R"([{"frame": 2, "key": "hyper"}])";
    const Ran badJson = School("--data data --screenshot x.png --script bad.json");
    EXPECT_EQ(badJson.status, 2);
    EXPECT_NE(badJson.err.find("step 1: no key is called \"hyper\""), std::string::npos) << badJson.err;

    // Steps past the last frame are named, not dropped in silence.
    std::ofstream(folder / "long.txt") << "wait 5\nshot mid.png\nwait 50\nkey tab\n";
    const Ran cut = School("--data data --screenshot x.png --frames 20 --script long.txt");
    EXPECT_EQ(cut.status, 0) << cut.err;
    EXPECT_TRUE(std::filesystem::exists(folder / "mid.png"));
    EXPECT_NE(cut.err.find("from line 3 on were never reached"), std::string::npos) << cut.err;
}

}  // namespace
