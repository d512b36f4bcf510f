/*
 * Checks how saved arrays become typed lists of texts for upload, and how a downloaded entry is
 * written back into a record. Both directions run under a culture with a decimal comma, so number
 * texts that followed the device setting would fail here.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/data/Culture.h"
#include "progress/ProgressFile.h"
#include "tests/support/Harness.h"

namespace pellowen {
namespace {

using engine::fsm::ArrayValue;
using engine::fsm::ElementType;
using engine::fsm::SavedVariables;

// Marks an element that holds nothing, which differs from an empty text: Containers drops the
// first and keeps the second.
const std::monostate kEmpty{};

class ProgressFileTest : public engine::test::EngineTest {
protected:
    // A device set to a culture whose decimal point is a comma.
    void SetUp() override { ASSERT_TRUE(engine::data::SetCurrentCulture("de-DE")); }
    // Puts the culture back so that the comma doesn't carry over into later tests.
    void TearDown() override { engine::data::SetCurrentCulture("en-US"); }
};

TEST_F(ProgressFileTest, ContainersHoldTheNonEmptyElementsAsInvariantTexts) {
    struct Case {
        ArrayValue array;
        ArrayContainer container;
    };
    // Empty elements are left out without a gap, so {7, empty, -1} becomes {"7", "-1"} and later
    // elements move up. When nothing remains the type is empty too, but the container itself
    // stays.
    const Case cases[] = {
        {{ElementType::Float, {1.0f, 0.5f, kEmpty, 0.25f, 0.0f, 1e-05f, -2.5f}},
         {"System.Single", {"1", "0.5", "0.25", "0", "1E-05", "-2.5"}}},
        {{ElementType::Text, {std::string("a b"), kEmpty, std::string("")}}, {"System.String", {"a b", ""}}},
        {{ElementType::Int, {7, kEmpty, -1}}, {"System.Int32", {"7", "-1"}}},
        {{ElementType::Bool, {true, false}}, {"System.Boolean", {"True", "False"}}},
        {{ElementType::Text, {kEmpty, kEmpty}}, {"", {}}},
        {{ElementType::Float, {}}, {"", {}}},
    };
    for (const Case& c : cases) {
        SavedVariables record;
        record.arrays = {{"a", c.array}};
        const auto containers = ProgressFile::Containers(record);
        ASSERT_EQ(containers.size(), 1u);
        EXPECT_EQ(containers[0].type, c.container.type);
        EXPECT_EQ(containers[0].values, c.container.values);
    }
}

TEST_F(ProgressFileTest, DownloadedNumbersAreReadInTheInvariantFormAndATypeChangeEmptiesOldElements) {
    Progress entry;
    entry.points = " 17 ";
    entry.progress.values = {{"System.Single", {"0.5", "1E-05", "x"}}, {"System.Single", {"2"}}};

    SavedVariables record;
    record.arrays = {{"n", {ElementType::Float, {9.0f, 9.0f, 9.0f, 9.0f, 9.0f}}},
                     {"t", {ElementType::Text, {std::string("p"), std::string("q"), kEmpty}}}};
    ProgressFile::Apply(entry, record);
    EXPECT_EQ(record.ints.at(0).value, 17);
    // Three texts arrive for five elements: "x" can't be read and becomes 0, and the last two keep
    // their 9 because the type is unchanged.
    EXPECT_EQ(record.arrays[0].value, (ArrayValue{ElementType::Float, {0.5f, 1e-05f, 0.0f, 9.0f, 9.0f}}));
    // The text array receives a Single container, so its old elements are emptied; it keeps its
    // length of three.
    EXPECT_EQ(record.arrays[1].value, (ArrayValue{ElementType::Float, {2.0f, kEmpty, kEmpty}}));

    // Without an old record, the array is just as long as the downloaded list.
    const SavedVariables created = ProgressFile::Create(entry);
    EXPECT_EQ(created.arrays.at(0).value, (ArrayValue{ElementType::Float, {0.5f, 1e-05f, 0.0f}}));
}

}  // namespace
}  // namespace pellowen
