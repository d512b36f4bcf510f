// school-client avatar as a child process: the icon it writes and the codes it refuses.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/graphics/Texture.h"
#include "tests/support/RunCommand.h"

namespace {

using engine::test::Ran;
using engine::test::ShellQuoted;

class AvatarCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's
        // folders.
        folder_ = std::filesystem::temp_directory_path() / ("avatar-command-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    static Ran Client(const std::string& code, const std::filesystem::path& png) {
        // Quoting keeps the empty code an argument of its own and the space in "no such folder"
        // inside one path.
        return engine::test::RunCommand(ShellQuoted(SCHOOL_CLIENT) + " avatar " + ShellQuoted(code) + " --png " +
                                        ShellQuoted(png.string()));
    }

    std::filesystem::path folder_;
};

TEST_F(AvatarCommandTest, WritesTheComposedIconAndRefusesMalformedCodes) {
    const auto png = folder_ / "icon.png";
    Ran ran = Client("2,3,1,4,5", png);
    // An assertion, since the checks below need the written file.
    ASSERT_EQ(ran.status, 0) << ran.err;
    std::ifstream in(png, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    auto icon = engine::graphics::Texture::FromPng(bytes);
    ASSERT_TRUE(icon) << icon.error();
    EXPECT_EQ((*icon)->width(), 256);
    EXPECT_EQ((*icon)->GetPixel(128, 128).a, 255);  // the layers stacked on an opaque background

    // Too few fields, a digit out of range, letters and empty text give status 2. They share one
    // output path, so a file left by one code would fail the later ones too.
    for (const char* code : {"1,2,3,4", "1,2,3,4,9", "a,b,c,d,e", ""}) {
        const auto refused = folder_ / "refused.png";
        ran = Client(code, refused);
        EXPECT_EQ(ran.status, 2) << code;
        EXPECT_NE(ran.err.find("avatar code"), std::string::npos) << code << ": " << ran.err;
        EXPECT_FALSE(std::filesystem::exists(refused)) << code;
    }
    // This code is well formed; the missing folder makes the write fail, which is told apart by
    // status 1.
    ran = Client("1,1,1,1,1", folder_ / "no such folder" / "icon.png");
    EXPECT_EQ(ran.status, 1);
}

}  // namespace
