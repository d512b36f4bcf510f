// The largest progress upload the service takes, sent by the client's own save action: a
// progress upload travels in the query string, so the request-line limit is what bounds it.
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>
#include <string>

#include "engine/fsm/Graph.h"
#include "engine/fsm/VariablesFile.h"
#include "engine/web/PercentEncoding.h"
#include "progress/LeaderboardController.h"
#include "progress/ProgressData.h"
#include "progress/ProgressFile.h"
#include "tests/progress/ProgressTest.h"

namespace pellowen {
namespace {

using engine::fsm::ArrayValue;
using engine::fsm::ElementType;
using engine::fsm::GraphBuilder;
using engine::fsm::SavedVariables;
using engine::fsm::Var;
using engine::fsm::VariablesFile;

// The service refuses request lines (address and query string) over this.
constexpr std::size_t kRequestLineLimit = 24 * 1024;

class ProgressUploadTest : public test::ProgressTest {
protected:
    // A progress file with one decimal-number array of `count` lesson marks and one text
    // array of lesson names, and the request line the save action makes of it.
    std::pair<SavedVariables, std::size_t> Progress(std::size_t count) {
        SavedVariables record;
        record.ints = {{"points", 12}};
        record.strings = {{"email", "a@b.org"}, {"name", "Ann"}, {"country", "FR"}, {"avatar", "1,2,3,4,5"},
                          {"progress", "0.5"}, {"badges", "3"}, {"certificates", "0"}};
        ArrayValue marks{ElementType::Float, {}};
        ArrayValue names{ElementType::Text, {}};
        for (std::size_t i = 0; i < count; ++i) {
            marks.values.emplace_back(0.25f);
            if (i % 8 == 0) names.values.emplace_back("Lesson " + std::to_string(i / 8));
        }
        record.arrays = {{"marks", marks}, {"names", names}};
        std::string course;
        for (std::size_t i = 0; i < record.strings.size(); ++i) course += (i ? "|" : "") + record.strings[i].value;
        const std::string progress = ProgressData{ProgressFile::Containers(record)}.ToJson();
        const std::string line = Service().BaseUrl() + "/updateProgress.php?username=42&student=1&points=12&course=" +
                                 engine::web::PercentEncoding::QueryValue().Encode(course) + "&progress=" + engine::web::PercentEncoding::QueryValue().Encode(progress);
        return {record, line.size() - (Service().BaseUrl().size() - 1)};  // the path starts after the host
    }

    std::size_t Uploaded() {
        httplib::Client client("127.0.0.1", Service().Port());
        auto res = client.Get("//getProgress.php?username=42");
        EXPECT_TRUE(res);
        if (!res) return 0;
        auto reply = nlohmann::json::parse(res->body);
        if (reply["count"] == 0) return 0;
        return reply["results"]["values"][0]["progress"]["values"][0]["values"].size();
    }

    void Save(const SavedVariables& record) {
        ASSERT_TRUE(VariablesFile::Write(DataFile("Student1.dat"), record));
        GraphBuilder graph("save");
        graph.Text("account", "42").Text("student", "1").Text("file", "Student1.dat")
            .State("Send")
            .Action("SaveProgress", {{"accountId", Var("account")}, {"student", Var("student")},
                                     {"filename", Var("file")}, {"notFoundEvent", "NOT FOUND"}})
            .On("FINISHED", "Done").On("NOT FOUND", "Missing")
            .State("Done").State("Missing");
        RunUntilState(Machine(graph.Build()), "Done");
    }
};

TEST_F(ProgressUploadTest, TheLargestUploadTheServiceTakesIsSavedWholeAndOneLargerIsRefused) {
    LeaderboardController::Setup(Service().Secret(), Service().BaseUrl());
    // The most marks whose request line fits with a little room to spare.
    const std::size_t target = kRequestLineLimit - 256;
    std::size_t low = 1, high = 20000;
    while (low + 1 < high) {
        const std::size_t middle = (low + high) / 2;
        (Progress(middle).second <= target ? low : high) = middle;
    }
    auto [largest, length] = Progress(low);
    ASSERT_LE(length, target);
    ASSERT_GT(length, target - 64);
    Save(largest);
    EXPECT_EQ(Uploaded(), low);

    auto [tooLarge, tooLong] = Progress(high + 100);
    ASSERT_GT(tooLong, kRequestLineLimit);
    Save(tooLarge);
    EXPECT_EQ(Uploaded(), low) << "a refused upload changes nothing";
}

}  // namespace
}  // namespace pellowen
