/*
 * Checks the file format for saved graph variables, first through VariablesFile directly and then
 * through the save and load actions of a sample graph. A record of awkward values is written, read
 * back, cut short and damaged, and a refused write or load must leave the earlier state as it was.
 * The graph tests depend on an order: Sample runs the graph until it has saved, Scramble
 * overwrites the variables, and only then does LOAD show whether the values come from the file.
 */
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FsmFixture.h"
#include "engine/core/DataObject.h"
#include "engine/fsm/VariablesFile.h"

namespace fsmtest {
namespace {

using engine::fsm::ArrayValue;
using engine::fsm::ElementType;
using engine::fsm::SavedVariables;
using engine::fsm::VariablesFile;

// Marks an array slot that holds no value; it still counts towards the array's length.
const std::monostate kEmpty{};

// Collects values that are easily lost on the way: a tiny negative float, the smallest int, text
// outside ASCII, unset slots and an array without elements. The object array holds just an unset
// slot, since a record with a real object in it cannot be written.
SavedVariables Sample() {
    SavedVariables record;
    record.floats = {{"score", 0.5f}, {"", -1.25e-7f}};
    record.ints = {{"points", 3}, {"low", INT32_MIN}};
    record.strings = {{"name", "Åsa Ünal 李"}, {"empty", ""}};
    record.bools = {{"done", true}, {"off", false}};
    record.arrays = {
        {"marks", ArrayValue{ElementType::Float, {1.0f, kEmpty, 0.25f}}},
        {"words", ArrayValue{ElementType::Text, {std::string("one"), kEmpty, std::string("")}}},
        {"counts", ArrayValue{ElementType::Int, {int32_t{-4}, kEmpty}}},
        {"flags", ArrayValue{ElementType::Bool, {true, false, kEmpty}}},
        {"things", ArrayValue{ElementType::Object, {kEmpty}}},
        {"none", ArrayValue{ElementType::Text, {}}},
    };
    return record;
}

// Reads in binary mode so that no line ending is converted and files can be compared byte by byte.
// A file that cannot be opened gives an empty string.
std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST_F(FsmTest, VariablesFileRoundTrips) {
    const auto path = DataDir() / "Student1.dat";
    ASSERT_TRUE(VariablesFile::Write(path, Sample()).ok());
    auto read = VariablesFile::Read(path);
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(*read, Sample());
    EXPECT_EQ(*VariablesFile::Read(path), Sample()) << "reading leaves the file as it was";
    // Writing to an existing path replaces the record as a whole; nothing of the sample is merged
    // into the empty one.
    EXPECT_EQ(VariablesFile::Write(path, SavedVariables{}).ok(), true);
    EXPECT_EQ(*VariablesFile::Read(path), SavedVariables{});
}

TEST_F(FsmTest, EveryTruncationAndEveryDamagedByteIsRefused) {
    auto encoded = VariablesFile::Encode(Sample());
    ASSERT_TRUE(encoded.ok());
    const std::string bytes(encoded->begin(), encoded->end());
    // Covers lengths from zero up to one byte short of the full file, so a cut exactly between two
    // entries has to be noticed too.
    for (size_t length = 0; length < bytes.size(); ++length)
        EXPECT_FALSE(VariablesFile::Decode(bytes.substr(0, length)).ok()) << "cut at " << length;
    for (size_t at = 0; at < bytes.size(); ++at) {
        std::string damaged = bytes;
        // Flips a single bit, for example 0x41 to 0x51. Such a change may well leave a plausible
        // value, so parsing alone would not be enough to notice it.
        damaged[at] = char(damaged[at] ^ 0x10);
        EXPECT_FALSE(VariablesFile::Decode(damaged).ok()) << "byte " << at;
    }
    // Adds one zero byte after a complete record. Checking the message shows that the surplus was
    // recognised as such and not taken for damage within the record.
    EXPECT_NE(VariablesFile::Decode(bytes + '\0').error().find("after its end"), std::string::npos);
    EXPECT_NE(VariablesFile::Decode("not a variables file at all").error().find("not a variables file"),
              std::string::npos);
}

// Each of the three records is refused for a different reason, and the file from the earlier
// successful write must survive all of them.
TEST_F(FsmTest, AFailedWriteKeepsTheOldFile) {
    const auto path = DataDir() / "keep.dat";
    ASSERT_TRUE(VariablesFile::Write(path, Sample()).ok());
    const std::string before = ReadBytes(path);

    SavedVariables withObject;
    // A live object has no form in the file; just an unset slot of an object array can be stored.
    withObject.arrays = {{"things", ArrayValue{ElementType::Object, {std::make_shared<engine::DataObject>("x")}}}};
    SavedVariables mismatched;
    // The declared element type and the value in the slot disagree.
    mismatched.arrays = {{"marks", ArrayValue{ElementType::Float, {std::string("text in a float array")}}}};
    SavedVariables notUtf8;
    // In UTF-8, 0xC3 opens a two-byte character and needs a byte from 0x80 to 0xBF next, but the
    // bracket is 0x28.
    notUtf8.strings = {{"name", "\xC3("}};
    for (const auto& bad : {withObject, mismatched, notUtf8}) {
        auto written = VariablesFile::Write(path, bad);
        EXPECT_FALSE(written.ok());
        EXPECT_NE(written.error().find(path.string()), std::string::npos) << written.error();
    }
    EXPECT_EQ(ReadBytes(path), before);
    // Counts the entries of the folder, which works because keep.dat is the one file this test
    // puts there.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(DataDir()), {}), 1) << "no temporary file left";
}

// A plain file name is joined to the data folder, while separators, parent steps and absolute
// paths are refused. The backslash is refused even on systems where it is an ordinary character in
// a name.
TEST_F(FsmTest, FileNamesStayInsideTheDataFolder) {
    EXPECT_EQ(*VariablesFile::InDataFolder("Student1.dat"), DataDir() / "Student1.dat");
    for (const char* name : {"", "..", ".", "../Student1.dat", "sub/Student1.dat", "/etc/passwd", "a\\b"})
        EXPECT_FALSE(VariablesFile::InDataFolder(name).ok()) << name;
}

// The stock actions, driven by the sample graph in content/.
class StockActionsTest : public FsmTest {
protected:
    // Returns a machine that has already saved: the single frame takes the sample graph through
    // its save action, so Sample.dat exists afterwards. It uses EXPECT because a gtest ASSERT
    // returns without a value and does not compile in a function that returns a reference.
    engine::fsm::StateMachine& Sample() {
        auto object = engine::SceneObject::Create("fsm");
        auto& machine = object->Add<engine::fsm::StateMachine>();
        auto loaded = machine.LoadFile(std::filesystem::path(SCHOOL_SOURCE_DIR) / "content/flows/variables_roundtrip.json");
        EXPECT_TRUE(loaded.ok()) << loaded.error();
        Frames(1);
        return machine;
    }
    // Gives each variable a value that differs from the saved one, so a load that does nothing
    // cannot pass for a success. A failing ASSERT leaves just this helper; the calling test goes
    // on.
    static void Scramble(engine::fsm::Variables& vars) {
        ASSERT_TRUE(vars.SetFloat("score", 9));
        ASSERT_TRUE(vars.SetInt("points", 9));
        ASSERT_TRUE(vars.SetText("name", "changed"));
        ASSERT_TRUE(vars.SetBool("done", false));
        ASSERT_TRUE(vars.SetArray("marks", ArrayValue{ElementType::Float, {9.0f}}));
        ASSERT_TRUE(vars.SetArray("words", ArrayValue{ElementType::Text, {}}));
    }
};

TEST_F(StockActionsTest, SaveLengthensEveryArrayByOneAndLoadShortensIt) {
    auto& machine = Sample();
    ASSERT_EQ(machine.ActiveStateName(), "Saved");
    auto saved = VariablesFile::Read(DataDir() / "Sample.dat");
    ASSERT_TRUE(saved.ok()) << saved.error();
    SavedVariables expected;
    expected.floats = {{"score", 0.5f}};
    expected.ints = {{"points", 3}};
    expected.strings = {{"name", "Ada"}};
    expected.bools = {{"done", true}};
    // Saving appends one default element: marks grows from three to four with 0.0, words from two
    // to three with an unset slot. Loading takes the last element off again, so a full round trip
    // gives back the lengths 3 and 2 checked below.
    expected.arrays = {{"marks", ArrayValue{ElementType::Float, {1.0f, 0.5f, 0.25f, 0.0f}}},
                       {"words", ArrayValue{ElementType::Text, {std::string("one"), std::string("two"), kEmpty}}}};
    EXPECT_EQ(*saved, expected);

    Scramble(machine.Variables());
    machine.SendEvent("LOAD");
    EXPECT_EQ(machine.ActiveStateName(), "Loaded");
    const auto& vars = machine.Variables();
    EXPECT_EQ(vars.GetFloat("score"), 0.5f);
    EXPECT_EQ(vars.GetInt("points"), 3);
    EXPECT_EQ(vars.GetText("name"), "Ada");
    EXPECT_EQ(vars.GetBool("done"), true);
    EXPECT_EQ(vars.GetArray("marks"), (ArrayValue{ElementType::Float, {1.0f, 0.5f, 0.25f}}));
    EXPECT_EQ(vars.GetArray("words"), (ArrayValue{ElementType::Text, {std::string("one"), std::string("two")}}));
}

// A load must take over the whole record or nothing of it, so after a failure the scrambled values
// are still in place.
TEST_F(StockActionsTest, ADamagedFileLeavesTheVariablesUnchanged) {
    auto& machine = Sample();
    const auto path = DataDir() / "Sample.dat";
    const std::string good = ReadBytes(path);
    std::string flipped = good;
    // Changes the lowest bit of the middle byte; the file keeps its length and most of its
    // content.
    flipped[good.size() / 2] = char(flipped[good.size() / 2] ^ 1);
    for (const std::string& bad : {good.substr(0, good.size() - 1), flipped, std::string()}) {
        // The unnamed stream is closed at the end of the statement, so the bytes are on disk
        // before LOAD reads them.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bad;
        Scramble(machine.Variables());
        machine.SendEvent("LOAD");
        EXPECT_EQ(machine.ActiveStateName(), "LoadFailed");
        EXPECT_EQ(machine.Variables().GetText("name"), "changed");
        EXPECT_EQ(machine.Variables().GetArray("marks"), (ArrayValue{ElementType::Float, {9.0f}}));
    }
    EXPECT_TRUE(log().Contains(engine::LogLevel::Error, path.string()));
}

}  // namespace
}  // namespace fsmtest
