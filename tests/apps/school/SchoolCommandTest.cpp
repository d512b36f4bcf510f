// build/bin/school as a user runs it without a display: a screenshot of a screen, and the
// reasons it gives for a wrong command line or for a window it cannot show.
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
}

}  // namespace
