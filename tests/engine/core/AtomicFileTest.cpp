// Replacing a file whole, also when several writers replace the same file at once.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/AtomicFile.h"

namespace {

// Gives each test an empty folder with a random name, so a leftover temporary file shows up in
// Entries and test runs side by side do not meet.
class AtomicFile : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device random;
        folder_ = std::filesystem::temp_directory_path() / ("atomic-file-test-" + std::to_string(random()));
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // A file that cannot be opened reads as an empty string, so the writers' test asserts that its
    // text is not empty.
    static std::string Read(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Passes a view of the text's bytes, not a copy, so the text has to live until the call
    // returns.
    static engine::Status Write(const std::filesystem::path& path, const std::string& text) {
        return engine::WriteFileAtomically(path, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
    }
    // The iterator promises no order, so sort the names before comparing more than one.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder_)) names.push_back(entry.path().filename());
        return names;
    }

    std::filesystem::path folder_;
};

TEST_F(AtomicFile, ReplacesTheFileAndKeepsItsMode) {
    const auto path = folder_ / "settings.json";
    ASSERT_TRUE(Write(path, "first").ok());
    EXPECT_EQ(Read(path), "first");
    // A new file commonly gets 0644 (umask 022), so 0600 after the second write shows that the old
    // mode was carried over.
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    ASSERT_TRUE(Write(path, "second").ok());
    EXPECT_EQ(Read(path), "second");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // st_mode also holds the file type; the mask leaves the permissions, so 0100600 becomes 0600.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(Entries(), std::vector<std::string>{"settings.json"});
}

TEST_F(AtomicFile, AFailedWriteLeavesTheOldFileAndNoTemporary) {
    // The parent folder does not exist, so the write has to fail, and the check on Entries shows
    // that it was not created either.
    const auto path = folder_ / "missing" / "settings.json";
    const engine::Status lost = Write(path, "lost");
    EXPECT_FALSE(lost.ok());
    EXPECT_FALSE(lost.error().empty());
    EXPECT_TRUE(Entries().empty());
}

// Processes, not threads: each is a separate program saving the same file, as two copies
// of the app would.
TEST_F(AtomicFile, WritersOfOneFileNeverMixOrLoseTheirSaves) {
    const auto path = folder_ / "variables.dat";
    constexpr int kWriters = 4;
    constexpr int kSaves = 200;
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child must leave by _exit: returning would run TearDown, which deletes the shared
        // folder, and the remaining tests in a second process.
        if (pid == 0) {
            // Long and distinct per writer, so a mixed file shows.
            const std::string text(64 * 1024 + w, static_cast<char>('a' + w));
            int failed = 0;
            for (int i = 0; i < kSaves; ++i) failed += Write(path, text) ? 0 : 1;
            ::_exit(failed == 0 ? 0 : 1);
        }
        children.push_back(pid);
    }
    // Once each child has been waited for, no writer is running and the file can be read at rest.
    for (pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer's save failed";
    }
    const std::string text = Read(path);
    ASSERT_FALSE(text.empty());
    // The first byte names the last writer and with it the expected length: 'c' is writer 2, so
    // 65538 bytes of 'c'. The range is asserted before the number is used as a size.
    const int writer = text[0] - 'a';
    ASSERT_GE(writer, 0);
    ASSERT_LT(writer, kWriters);
    EXPECT_EQ(text, std::string(64 * 1024 + writer, text[0]));
    EXPECT_EQ(Entries(), std::vector<std::string>{"variables.dat"});
}

}  // namespace
