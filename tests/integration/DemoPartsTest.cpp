// The pieces of school-demo around the flow: its data folder with the kept secrets, and the
// placeholders of the transcript lines.
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "apps/school-demo/DemoFolder.h"
#include "apps/school-demo/Transcript.h"
#include "engine/fsm/Variables.h"
#include "tests/support/Harness.h"

namespace {

namespace fs = std::filesystem;

// Root lies inside the test engine's data folder and does not exist until a test or
// DemoFolder::Open makes it.
class DemoFolderTest : public engine::test::EngineTest {
protected:
    fs::path Root() const { return fs::path(engine.dataDir()) / "demo-data"; }
    // Keeps just the nine permission bits, so the result compares directly with octal values such
    // as 0600. If stat fails, the check fails with the path, and the zeroed struct makes the
    // result 0.
    static unsigned Mode(const fs::path& path) {
        struct stat info {};
        EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
        return info.st_mode & 0777;
    }
    static std::string Read(const fs::path& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

// Opens the same folder twice. The first call has to create the secret and the password, and the
// second has to return the same values and no longer call the folder new.
TEST_F(DemoFolderTest, MakesPrivateSecretsOnceAndReusesThem) {
    auto first = demo::DemoFolder::Open(Root());
    ASSERT_TRUE(first) << first.error();
    EXPECT_TRUE(first->IsNew());
    EXPECT_TRUE(fs::is_directory(first->ClientFolder()));
    EXPECT_EQ(Mode(Root()), 0700u);
    for (const auto& file : {first->SecretFile(), first->PasswordFile()}) EXPECT_EQ(Mode(file), 0600u) << file;
    // 64 lower-case hex digits, which is 32 bytes written out. The search on the next line finds a
    // position only if some other character is present.
    EXPECT_EQ(first->Secret().size(), 64u);
    EXPECT_EQ(first->Secret().find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(first->Secret(), first->ParentPassword());

    // The temporary stream is closed at the end of the statement, so the empty database file
    // exists before the second Open looks at the folder.
    std::ofstream(first->ServiceDatabase()) << "";  // what a first run leaves behind
    auto second = demo::DemoFolder::Open(Root());
    ASSERT_TRUE(second) << second.error();
    EXPECT_FALSE(second->IsNew());
    EXPECT_EQ(second->Secret(), first->Secret());
    EXPECT_EQ(second->ParentPassword(), first->ParentPassword());
}

TEST_F(DemoFolderTest, TakesAHandWrittenSecretAndMakesItPrivate) {
    fs::create_directories(Root());
    // Surrounding blanks and the line end are dropped, but inner spaces belong to the secret: "
    // my own secret \n" is read as "my own secret".
    std::ofstream(Root() / "leaderboard-secret") << "  my own secret \n";
    // Starts readable by group and others, so the 0600 seen at the end can only come from Open.
    fs::permissions(Root() / "leaderboard-secret", fs::perms(0644));
    auto folder = demo::DemoFolder::Open(Root());
    ASSERT_TRUE(folder) << folder.error();
    EXPECT_EQ(folder->Secret(), "my own secret");
    EXPECT_EQ(Mode(folder->SecretFile()), 0600u);
}

// One kind of unusable secret. The make function receives a path where nothing exists yet, inside
// a folder that does, and puts the bad entry there.
struct BadSecret {
    const char* name;
    std::function<void(const fs::path& secretFile)> make;
};

// Names the case in test output instead of its bytes.
void PrintTo(const BadSecret& value, std::ostream* out) { *out << value.name; }

class DemoFolderRefusalTest : public DemoFolderTest, public ::testing::WithParamInterface<BadSecret> {};

TEST_P(DemoFolderRefusalTest, RefusesAndLeavesTheFileAsItWas) {
    fs::create_directories(Root());
    const fs::path secretFile = Root() / "leaderboard-secret";
    GetParam().make(secretFile);
    // is_regular_file follows links, so the link case counts as a file and its target's content is
    // compared before and after. The folder case has no content to read and is checked only for
    // the refusal.
    const bool wasFile = fs::is_regular_file(secretFile);
    const std::string before = wasFile ? Read(secretFile) : std::string();

    auto folder = demo::DemoFolder::Open(Root());
    ASSERT_FALSE(folder);
    // The message must name the file, so that a user can tell which one to repair.
    EXPECT_NE(folder.error().find("leaderboard-secret"), std::string::npos) << folder.error();
    if (wasFile) {
        EXPECT_EQ(Read(secretFile), before);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Secrets, DemoFolderRefusalTest,
    ::testing::Values(BadSecret{"Empty", [](const fs::path& file) { std::ofstream(file) << " \n"; }},
                      BadSecret{"TwoLines", [](const fs::path& file) { std::ofstream(file) << "one\ntwo\n"; }},
                      BadSecret{"AFolder", [](const fs::path& file) { fs::create_directories(file); }},
                      BadSecret{"ALink",
                                [](const fs::path& file) {
                                    // The target is written before the link is made, so the link
                                    // resolves to readable, one-line content. Being a link is then
                                    // the only reason left to refuse it.
                                    std::ofstream(file.string() + "-target") << "elsewhere\n";
                                    fs::create_symlink(file.string() + "-target", file);
                                }}),
    [](const ::testing::TestParamInfo<BadSecret>& tested) { return tested.param.name; });

// Each case runs a text through FillPlaceholders with the same variables. A doubled opening brace
// gives one literal brace, and the "name}" after it stays plain text. An opening brace that is
// never closed is kept. An unknown name stays in its braces, marked with a question mark.
TEST(FillPlaceholdersTest, WritesEachKindInWords) {
    engine::fsm::Variables variables;
    variables.Add("name", std::string("Ada"));
    variables.Add("points", int32_t(120));
    variables.Add("half", 0.5f);
    variables.Add("active", true);
    variables.Add("nothing", engine::fsm::ObjectPtr());
    // The middle element holds no value and must still show up, as "(empty)", so that later
    // elements keep their place in the list.
    variables.Add("scores", engine::fsm::ArrayValue{engine::fsm::ElementType::Float, {1.0f, std::monostate{}, 0.25f}});
    struct Case {
        const char* text;
        const char* filled;
    } cases[] = {
        {"{name} has {points} points", "Ada has 120 points"},
        {"{half} {active} {nothing}", "0.5 yes nothing"},
        {"scores: {scores}", "scores: 1, (empty), 0.25"},
        {"{{name} and {", "{name} and {"},
        {"an {unknown} name", "an {?unknown} name"},
    };
    for (const auto& c : cases) EXPECT_EQ(demo::FillPlaceholders(c.text, variables), c.filled) << c.text;
}

}  // namespace
