/*
 * Checks the services that the engine offers as static calls: stored settings, the data folder,
 * random numbers, the log, resources and the platform's identity. Their state is shared by the
 * whole program, so each case runs inside a test harness, which also supplies a data folder,
 * captured log lines and a random source that can be scripted. Settings are held in memory until
 * Save writes them to a file in that folder; engine.Restart() drops the memory, so the next read
 * shows what the file really holds. Process-wide state such as environment variables and the log
 * sink is changed by some cases, and the order of their steps depends on it.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/AppFolders.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/core/Settings.h"
#include "tests/support/Harness.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

using StoredSettings = test::EngineTest;

// The same values are set twice, first without and then with Save, so the only difference between
// the two restarts is the saved file.
TEST_F(StoredSettings, ValuesSurviveARestartOnlyOnceSaved) {
    Settings::SetInt("Kelm_AskUserForEmail", 1);
    Settings::SetString("name", "Ada");
    Settings::SetFloat("volume", 0.25f);
    engine.Restart();
    EXPECT_FALSE(Settings::HasKey("Kelm_AskUserForEmail")) << "nothing was saved";

    Settings::SetInt("Kelm_AskUserForEmail", 1);
    Settings::SetInt("gone", 5);
    Settings::SetString("name", "Ada");
    Settings::SetFloat("volume", 0.25f);
    // Set and deleted before the save, so the key must not reach the file at all.
    Settings::DeleteKey("gone");
    ASSERT_TRUE(Settings::Save().ok());
    engine.Restart();
    // The default differs from the stored 1, so a lost value would show up as 7.
    EXPECT_EQ(Settings::GetInt("Kelm_AskUserForEmail", 7), 1);
    EXPECT_EQ(Settings::GetString("name"), "Ada");
    EXPECT_FLOAT_EQ(Settings::GetFloat("volume"), 0.25f);
    EXPECT_FALSE(Settings::HasKey("gone"));
    EXPECT_EQ(Settings::GetInt("missing", 42), 42);
    EXPECT_EQ(Settings::GetInt("name", -1), -1) << "a value of another type reads as the default";
    EXPECT_EQ(fs::path(Settings::FilePath()).parent_path(), fs::path(engine.dataDir()));
}

TEST_F(StoredSettings, AnUnreadableFileIsKeptAsideAndDefaultsAreUsed) {
    const std::string path = Settings::FilePath();
    // Each text fails in its own way: cut-off JSON, a list where an object belongs, a version
    // number of 99, and a version given as a string.
    const char* const damagedFiles[] = {"{\"version\":1,\"values\":{\"a\":", "[1,2,3]", "{\"version\":99,\"values\":{}}",
                                        "{\"version\":\"1\",\"values\":{}}"};
    for (const char* damaged : damagedFiles) {
        { std::ofstream(path) << damaged; }
        // The settings are read from the file on first use after a restart, so each damaged text
        // needs a restart of its own.
        engine.Restart();
        EXPECT_EQ(Settings::GetInt("a", 3), 3) << damaged;
        EXPECT_TRUE(Logged(LogLevel::Error, "cannot be read"));
        // Moving the file away frees the path for the next round and for the save at the end.
        EXPECT_FALSE(fs::exists(path));
    }
    // Every damaged file is still there, each under a name of its own.
    std::set<std::string> contents;
    // Compares contents rather than names. The texts all differ, so four entries in the set prove
    // that no file set aside has overwritten an earlier one.
    for (const auto& e : fs::directory_iterator(engine.dataDir())) {
        if (e.path().filename().string().find(".unreadable") == std::string::npos) continue;
        std::ifstream in(e.path());
        std::stringstream s;
        s << in.rdbuf();
        contents.insert(s.str());
    }
    EXPECT_EQ(contents.size(), std::size(damagedFiles));

    Settings::SetInt("a", 9);
    ASSERT_TRUE(Settings::Save().ok());
    engine.Restart();
    EXPECT_EQ(Settings::GetInt("a"), 9);
}

// A file that is there but cannot be read is not damaged: it is neither waited for (a FIFO
// would block the app for ever) nor moved aside nor saved over, and the log says why.
TEST_F(StoredSettings, AFileThatIsNoRegularFileIsNotWaitedForNorMovedNorReplaced) {
    const std::string path = Settings::FilePath();
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    // Should the load block on the FIFO, a writer comes along and lets it go on, so that the
    // case fails instead of hanging.
    std::atomic<bool> done = false;
    std::thread writer([&] {
        while (!done) {
            // With O_NONBLOCK, opening a FIFO for writing fails at once while nobody reads it, so
            // this thread cannot hang itself. If a reader is stuck in its open, the call succeeds,
            // and closing the descriptor gives that reader an end of file.
            const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    const int value = Settings::GetInt("a", 3);
    // Has to come before join, since the writer loops until it sees the flag.
    done = true;
    writer.join();
    EXPECT_EQ(value, 3);
    EXPECT_TRUE(Logged(LogLevel::Error, "not a regular file"));
    EXPECT_TRUE(fs::is_fifo(path));
    EXPECT_FALSE(fs::exists(path + ".unreadable"));
    Settings::SetInt("a", 9);
    // The new value stays in memory only; a save must neither write into the FIFO nor put a file
    // in its place.
    EXPECT_FALSE(Settings::Save().ok());
    EXPECT_TRUE(fs::is_fifo(path));

    fs::remove(path);
    fs::create_directory(path);
    // Drops the 9 still held in memory, so the next read has to deal with the folder now at the
    // path.
    engine.Restart();
    EXPECT_EQ(Settings::GetInt("a", 4), 4);
    EXPECT_TRUE(fs::is_directory(path));
    EXPECT_FALSE(fs::exists(path + ".unreadable"));
}

TEST(AppFoldersTest, DataFolderIsChosenByOverrideThenEnvironmentAndCreatedOnDemand) {
    test::Harness h;
    const fs::path base = fs::path(h.dataDir());
    AppFolders::SetDataFolderNames("school-client", "SCHOOL_DATA_DIR");
    // The override wins over everything else and is used as it stands, without the app's folder
    // name. Asking for the path creates the missing levels, here two at once.
    AppFolders::SetPersistentDataPath((base / "over" / "ride").string());
    EXPECT_EQ(AppFolders::PersistentDataPath(), (base / "over" / "ride").string());
    EXPECT_TRUE(fs::is_directory(base / "over" / "ride"));

    AppFolders::SetPersistentDataPath({});
    // The environment is looked up on each call, so a change made here counts at once. A folder
    // named by the app's own variable is used as it is, whereas XDG_DATA_HOME gets the app's
    // folder name appended.
    setenv("SCHOOL_DATA_DIR", (base / "env").c_str(), 1);
    EXPECT_EQ(AppFolders::PersistentDataPath(), (base / "env").string());
    unsetenv("SCHOOL_DATA_DIR");
    setenv("XDG_DATA_HOME", (base / "xdg").c_str(), 1);
    EXPECT_EQ(AppFolders::PersistentDataPath(), (base / "xdg" / "school-client").string());

    // Another app names another folder and reads no variable it did not name.
    AppFolders::SetDataFolderNames("school-demo");
    // Set again on purpose: the new app named no variable, so the result must still come from
    // XDG_DATA_HOME.
    setenv("SCHOOL_DATA_DIR", (base / "env").c_str(), 1);
    EXPECT_EQ(AppFolders::PersistentDataPath(), (base / "xdg" / "school-demo").string());
    unsetenv("SCHOOL_DATA_DIR");
    unsetenv("XDG_DATA_HOME");
    // Copied into a string, because the pointer from getenv need not stay valid once the variable
    // is removed.
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    unsetenv("HOME");
    // The last resort is a relative path, so the working folder is first moved into the harness's
    // folder; otherwise the data folder would be made wherever the tests were started.
    fs::current_path(base);
    EXPECT_EQ(AppFolders::PersistentDataPath(), "school-demo-data") << "no home: below the working folder";
    if (!home.empty()) setenv("HOME", home.c_str(), 1);
}

using RandomRanges = test::EngineTest;

TEST_F(RandomRanges, EdgesOfTheRanges) {
    // A fixed seed makes the draws the same in each run, so the sets collected below cannot vary
    // by chance.
    Random::Seed(7);
    EXPECT_EQ(Random::Range(5, 5), 5);
    EXPECT_FLOAT_EQ(Random::Range(2.5f, 2.5f), 2.5f);
    std::set<int> ints;
    std::set<int> inverted;
    for (int i = 0; i < 2000; ++i) {
        ints.insert(Random::Range(0, 4));
        // The first bound is included and the second excluded, whichever is larger: (3, 0) gives
        // 1, 2 or 3, just as (0, 4) gives 0 to 3.
        inverted.insert(Random::Range(3, 0));  // (0, 3]
        EXPECT_EQ(Random::Range(9, 10), 9);
        const float f = Random::Range(1.0f, -1.0f);
        EXPECT_GE(f, -1.0f);
        EXPECT_LE(f, 1.0f);
        const float v = Random::Value();
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 1.0f);
        EXPECT_LE(glm::length(Random::InsideUnitCircle()), 1.0f);
    }
    EXPECT_EQ(ints, (std::set<int>{0, 1, 2, 3})) << "the upper bound is excluded";
    EXPECT_EQ(inverted, (std::set<int>{1, 2, 3}));
    EXPECT_EQ(Random::Range(std::numeric_limits<int>::min(), std::numeric_limits<int>::min()),
              std::numeric_limits<int>::min());
    // The distance between these bounds is 4294967295, which does not fit in an int, so the width
    // of a range has to be worked out in a larger or unsigned type.
    const int wide = Random::Range(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    EXPECT_LT(wide, std::numeric_limits<int>::max());
}

TEST_F(RandomRanges, FloatRangeReachesBothEndsAndScriptedValuesAreClamped) {
    // The 32 bits are spread evenly over the range: 0 gives the lower bound, the largest value the
    // upper bound itself, and 0x80000000 the middle. Float ranges therefore include both ends,
    // unlike those for int.
    EXPECT_FLOAT_EQ(SeededRandomSource::FloatFromBits(0u, -2.0f, 3.0f), -2.0f);
    EXPECT_FLOAT_EQ(SeededRandomSource::FloatFromBits(0xFFFFFFFFu, -2.0f, 3.0f), 3.0f);
    EXPECT_FLOAT_EQ(SeededRandomSource::FloatFromBits(0x80000000u, 0.0f, 1.0f), 0.5f);

    // Scripted values are handed out in the order pushed and forced into the range asked for: 5
    // becomes 2 in [-2, 2], 12 becomes 9 because 10 is excluded, and -3 becomes 0.
    random().PushFloat(1.0f).PushFloat(5.0f).PushInt(12).PushInt(-3);
    EXPECT_FLOAT_EQ(Random::Value(), 1.0f);
    EXPECT_FLOAT_EQ(Random::Range(-2.0f, 2.0f), 2.0f);
    EXPECT_EQ(Random::Range(0, 10), 9);
    EXPECT_EQ(Random::Range(0, 10), 0);
}

using LogLines = test::EngineTest;

TEST_F(LogLines, LevelsContextsAndTheEditorSwitch) {
    Ref<SceneObject> go = SceneObject::Create("speaker");
    Log::Info("hello");
    Log::Warning("careful", go.Get());
    Log::EditorOnly("only in the editor");
    Platform::SetEditor(true);
    Log::EditorOnly("editor line");
    // Hello, careful and editor line. The line logged before the editor switch was dropped, not
    // held back until later.
    ASSERT_EQ(log().Lines().size(), 3u);
    EXPECT_EQ(log().Lines()[1].context, "speaker");
    EXPECT_TRUE(Logged(LogLevel::Info, "editor line"));
    EXPECT_FALSE(log().Contains("only in the editor"));

    std::vector<std::string> redirected;
    Log::SetSink([&](const LogLine& l) { redirected.push_back(l.text); });
    {
        // An echoing capture also passes its lines on to the sink that was set before it, which is
        // how "both" gets into redirected.
        LogCapture echoing(true);
        Log::Error("both");
    }
    // The sink refers to a local vector, so it is replaced before that vector goes away.
    Log::UseStderr();
    EXPECT_EQ(redirected, (std::vector<std::string>{"both"}));
}

using BuiltInResources = test::EngineTest;

TEST_F(BuiltInResources, FoundByPathWithOrWithoutExtensionAndFromMountedFolders) {
    Resources::RegisterText("Phrases/en.txt", "Hello");
    Resources::RegisterBytes("Avatar/bg1.png", {1, 2, 3});
    struct Avatar : DataObject {
        std::string code = "1,2,3,4,5";
    };
    Resources::RegisterObject("Data/AvatarData", std::make_shared<Avatar>());
    EXPECT_EQ(Resources::LoadText("Phrases/en.txt").value_or(""), "Hello");
    EXPECT_EQ(Resources::LoadText("Phrases/en").value_or(""), "Hello");
    EXPECT_EQ(Resources::LoadBytes("Avatar/bg1").value_or(std::vector<uint8_t>{}), (std::vector<uint8_t>{1, 2, 3}));
    // Names that only begin like it are other resources; a path given with an extension finds
    // the one registered without.
    Resources::RegisterText("Avatar/bg10.png", "ten");
    Resources::RegisterText("Avatar/bg2.png.old", "old");
    Resources::RegisterText("Sounds/ding", "ding");
    EXPECT_EQ(Resources::LoadText("Avatar/bg10").value_or(""), "ten");
    // Only one extension may be left off, and bg2 would need to lose both .png and .old.
    EXPECT_FALSE(Resources::Exists("Avatar/bg2"));
    EXPECT_EQ(Resources::LoadText("Sounds/ding.wav").value_or(""), "ding");
    EXPECT_EQ(Resources::Load<Avatar>("Data/AvatarData")->code, "1,2,3,4,5");
    // A missing resource and one of the wrong kind give different messages.
    EXPECT_EQ(Resources::LoadText("Avatar/none").error(), "there is no resource 'Avatar/none'");
    EXPECT_EQ(Resources::LoadBytes("Data/AvatarData").error(), "the resource 'Data/AvatarData' holds no bytes");

    const fs::path folder = fs::path(engine.dataDir()) / "content";
    fs::create_directories(folder / "Words");
    { std::ofstream(folder / "Words" / "animals.txt") << "cat\ndog\n"; }
    { std::ofstream(fs::path(engine.dataDir()) / "secret.txt") << "outside"; }
    // The file secret.txt lies right beside the mounted folder, so the paths below lead to a file
    // that exists. They are refused for leaving the folder, not for finding nothing.
    Resources::Mount(folder.string());
    EXPECT_EQ(Resources::LoadText("Words/animals").value_or(""), "cat\ndog\n");
    for (const char* outside : {"../secret.txt", "Words/../../secret.txt"})
        EXPECT_EQ(Resources::LoadText(outside).error(), "the resource path '" + std::string(outside) + "' leaves the mounted folders");

    // The function runs when the template is first loaded, and later loads return the same object.
    // Callers that want one of their own copy it, and the children come along.
    Resources::RegisterTemplate("Templates/Row", [] {
        Ref<SceneObject> t = SceneObject::CreateTemplate("row");
        SceneObject::Create("label", &t->transform());
        return t;
    });
    SceneObject* row = Resources::LoadTemplate("Templates/Row");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(Resources::LoadTemplate("Templates/Row"), row) << "built once per world";
    EXPECT_NE(Copy(*row).transform().FindChild("label"), nullptr);
    Resources::ClearAll();
}

TEST(PlatformTest, IdentityCanBePlayedByTests) {
    test::Harness h;
    EXPECT_EQ(Platform::Version(), "1.0");
    EXPECT_FALSE(Platform::IsEditor());
    // This one setting decides both the mobile check and the name.
    Platform::SetCurrent(PlatformKind::Android);
    EXPECT_TRUE(Platform::IsMobile());
    EXPECT_EQ(Platform::Name(), "Android");
    Platform::SetVersion("2.3.1");
    EXPECT_EQ(Platform::Version(), "2.3.1");
}

}  // namespace
}  // namespace engine
