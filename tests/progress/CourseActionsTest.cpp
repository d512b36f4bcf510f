/*
 * Runs the course and progress actions inside small state graphs and checks the files they write,
 * the requests they send and the states they end in. RestoreCourse writes graph variables into a
 * file, SaveProgress reads such a file and uploads it, and RestoreProgress downloads records and
 * merges them into files or creates new ones. A loopback server with prepared replies shows the
 * exact requests, while the last test makes the full round trip through the real service. Each
 * test calls LeaderboardController::Setup before running a machine, because the base fixture
 * forgets the client between tests.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/web/PercentEncoding.h"
#include "engine/fsm/VariablesFile.h"
#include "progress/LeaderboardController.h"
#include "tests/progress/ProgressTest.h"
#include "tests/support/LoopbackServer.h"

namespace pellowen {
namespace {

using engine::fsm::ArrayValue;
using engine::fsm::ElementType;
using engine::fsm::GraphBuilder;
using engine::fsm::SavedVariables;
using engine::fsm::Var;
using engine::fsm::Vars;
using engine::fsm::VariablesFile;
using engine::LogLevel;

// An array element without a value; in a text array it is not the same as an empty string.
const std::monostate kEmpty{};

std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class CourseActionsTest : public test::ProgressTest {
protected:
    // A course as the screens hold it: the points, the seven texts a progress file keeps,
    // a flag, a decimal-number array and a text array.
    GraphBuilder Course(const std::string& name) {
        GraphBuilder graph(name);
        graph.Float("level", 2.5f)
            .Int("points", 12)
            .Text("email", "a@b.org").Text("name", "Ann").Text("country", "FR").Text("avatar", "1,2,3,4,5")
            .Text("progressTotal", "0.5").Text("badgesTotal", "3").Text("certificatesTotal", "")
            .Bool("done", true)
            .Array("scores", ElementType::Float, {1.0f, 0.5f, 0.25f})
            .Array("words", ElementType::Text, {std::string("cat"), std::string("dog")})
            .Text("file", "Student1.dat").Text("account", "42").Text("student", "1");
        return graph;
    }

    // Leaves Student1.dat in the data folder and returns once the machine has finished, so callers
    // can read or upload the file at once.
    void WriteCourse() {
        auto graph = Course("write");
        // The order of the texts here is the order they take in the upload's course parameter.
        graph.State("Write")
            .Action("RestoreCourse", {{"floatVar", Vars({"level"})},
                                      {"intVar", Vars({"points"})},
                                      {"stringVar", Vars({"email", "name", "country", "avatar", "progressTotal",
                                                          "badgesTotal", "certificatesTotal"})},
                                      {"boolVar", Vars({"done"})},
                                      {"arrayVar", Vars({"scores", "words"})},
                                      {"filename", Var("file")}})
            .On("FINISHED", "Done")
            .State("Done");
        RunUntilState(Machine(graph.Build()), "Done");
    }

    // Returned before it has run. It ends in Done on FINISHED and in Missing on the event for a
    // file that is not found, so the state's name tells the two outcomes apart.
    engine::fsm::StateMachine& SaveProgressMachine(const std::string& account, const std::string& file) {
        GraphBuilder graph("save");
        graph.Text("account", account).Text("student", "1").Text("file", file)
            .State("Send")
            .Action("SaveProgress", {{"accountId", Var("account")}, {"student", Var("student")},
                                     {"filename", Var("file")}, {"notFoundEvent", "NOT FOUND"}})
            .On("FINISHED", "Done").On("NOT FOUND", "Missing")
            .State("Done").State("Missing");
        return Machine(graph.Build());
    }

    // Has no second end state: an error reply and an empty account also lead to Done, so tests
    // judge by the files, the log and the requests.
    engine::fsm::StateMachine& RestoreProgressMachine(const std::string& account) {
        GraphBuilder graph("restore");
        graph.Text("account", account)
            .State("Fetch").Action("RestoreProgress", {{"accountId", Var("account")}}).On("FINISHED", "Done")
            .State("Done");
        return Machine(graph.Build());
    }

    // A failed read is reported but does not stop the test; the empty record returned then keeps
    // the comparison that follows from using a missing value.
    SavedVariables ReadFile(const std::string& name) {
        auto record = VariablesFile::Read(DataFile(name));
        EXPECT_TRUE(record) << name << ": " << record.error();
        return record ? *record : SavedVariables{};
    }

    engine::test::LoopbackServer server;
};

TEST_F(CourseActionsTest, RestoreCourseThenSaveProgressUploadsTheFileWithThePaddingRuleApplied) {
    LeaderboardController::Setup("s3cret", server.Url("/"));
    // Two slashes, since the address given to Setup ends in one and the request path brings its
    // own.
    server.Reply("GET", "//updateProgress.php", 200, "success");
    WriteCourse();

    const SavedVariables written = ReadFile("Student1.dat");
    ASSERT_EQ(written.arrays.size(), 2u);
    // The file's arrays are one element longer than the variables: three numbers become four with
    // a closing 0, two words become three with an empty one.
    EXPECT_EQ(written.arrays[0].value, (ArrayValue{ElementType::Float, {1.0f, 0.5f, 0.25f, 0.0f}}));
    EXPECT_EQ(written.arrays[1].value, (ArrayValue{ElementType::Text, {std::string("cat"), std::string("dog"), kEmpty}}));

    auto& machine = SaveProgressMachine("42", "Student1.dat");
    RunUntilState(machine, "Done");
    ASSERT_EQ(server.RequestCount(), 1u);
    // The zero added to the numbers travels as "0"; the empty text added to the words is skipped.
    EXPECT_EQ(server.Requests()[0].target,
              "//updateProgress.php?username=42&student=1&points=12&course=" +
                  engine::web::PercentEncoding::QueryValue().Encode("a@b.org|Ann|FR|1,2,3,4,5|0.5|3|") + "&progress=" +
                  engine::web::PercentEncoding::QueryValue().Encode(R"({"values":[{"type":"System.Single","values":["1","0.5","0.25","0"]},)"
                                                                    R"({"type":"System.String","values":["cat","dog"]}]})"));
    EXPECT_TRUE(Logged(LogLevel::Info, "Finish update progress."));
}

TEST_F(CourseActionsTest, SaveProgressWithoutAnAccountOrAGoodFileSendsNothing) {
    LeaderboardController::Setup("s3cret", server.Url("/"));
    WriteCourse();
    std::ofstream(DataFile("Broken.dat"), std::ios::binary) << "FSMVARS\x1a but not really";
    struct Case {
        std::string account, file, state;
    };
    // A name that leads out of the data folder is treated like a missing file, while a file that
    // is there but cannot be read as a record still finishes.
    const Case cases[] = {
        {"", "Student1.dat", "Done"},      // the file is read, nothing is sent
        {"42", "Student9.dat", "Missing"},  // the event instead of finishing
        {"42", "../Student1.dat", "Missing"},
        {"42", "Broken.dat", "Done"},
    };
    for (const Case& c : cases) {
        auto& machine = SaveProgressMachine(c.account, c.file);
        RunUntilState(machine, c.state);
        // A few more frames give a late event or request the chance to show.
        StepFrames(3);
        EXPECT_EQ(machine.ActiveStateName(), c.state) << c.file;
    }
    EXPECT_TRUE(Logged(LogLevel::Error, "SaveProgress: "));
    EXPECT_EQ(server.RequestCount(), 0u);
}

TEST_F(CourseActionsTest, SaveCourseJoinsTheTextsKeepingEmptyOnesAndFinishesWhateverTheReply) {
    LeaderboardController::Setup("s3cret", server.Url("/"));
    server.Reply("GET", "//updateCourse.php", 500, "down");
    // The empty account finishes without a request, which is why two runs leave a count of 1.
    for (const std::string account : {"", "42"}) {
        GraphBuilder graph("course");
        graph.Text("account", account).Text("a", "A").Text("b", "B").Text("c", "")
            .State("Save").Action("SaveCourse", {{"accountId", Var("account")}, {"stringVar", Vars({"a", "b", "c"})}})
            .On("FINISHED", "Done")
            .State("Done");
        RunUntilState(Machine(graph.Build()), "Done");
    }
    ASSERT_EQ(server.RequestCount(), 1u);
    // Decoded, the value is A|^|B|^|, where the separator after B is there for the empty third
    // text.
    EXPECT_EQ(server.Requests()[0].target, "//updateCourse.php?username=42&live=A%7c%5e%7cB%7c%5e%7c");
    EXPECT_TRUE(Logged(LogLevel::Info, "Do save course."));
    EXPECT_TRUE(Logged(LogLevel::Info, "Finish save course."));
}

TEST_F(CourseActionsTest, RestoreProgressWritesIntoExistingFilesCreatesMissingOnesAndSparesDamagedOnes) {
    LeaderboardController::Setup("s3cret", server.Url("/"));
    // The names pts, mail and who differ from those a new file gets, so the check below shows that
    // values are placed by position and names already there are kept.
    SavedVariables existing;
    existing.floats = {{"level", 2.5f}};
    existing.ints = {{"pts", 5}, {"extra", 6}};
    existing.strings = {{"mail", "old"}, {"who", "old"}};
    existing.bools = {{"done", true}};
    existing.arrays = {{"scores", {ElementType::Float, {9.0f, 9.0f, 9.0f}}},
                       {"words", {ElementType::Text, {std::string("p"), std::string("q")}}},
                       {"counts", {ElementType::Int, {1, 2}}}};
    ASSERT_TRUE(VariablesFile::Write(DataFile("Student1.dat"), existing));
    const std::string damaged = "FSMVARS\x1a damaged";
    std::ofstream(DataFile("Student3.dat"), std::ios::binary) << damaged;

    auto entry = [](const std::string& student, const std::string& points, const std::string& progress) {
        return R"({"acount_id":"42","student":")" + student + R"(","points":")" + points +
               R"(","email":"a@b.org","student_name":"Ann","country":"FR","avatar":"1,2,3,4,5",)"
               R"("progress_total":"0.5","badges_total":"3","certificates_total":"0","progress":{"values":[)" +
               progress + "]}}";
    };
    server.Reply("GET", "//getProgress.php", 200,
                 R"({"count":4,"results":{"values":[)" +
                     // More numbers than the array has room for, a text that is no number, a
                     // type the files do not restore, and a container beyond the file's arrays.
                     entry("1", "17",
                           R"({"type":"System.Single","values":["1","x","0.5","7"]},)"
                           R"({"type":"System.String","values":["a"]},)"
                           R"({"type":"System.Int32","values":["5"]},)"
                           R"({"type":"System.Single","values":["3"]})") +
                     "," +
                     entry("2", "not a number",
                           R"({"type":"System.Single","values":["1","0.5","0.25","0"]},)"
                           R"({"type":"System.String","values":["cat","dog"]},)"
                           R"({"type":"System.Int32","values":["3"]})") +
                     "," + entry("3", "1", "") + "," + entry("/../../escaped", "1", "") + "]}}");

    RunUntilState(RestoreProgressMachine("42"), "Done");
    ASSERT_GE(server.RequestCount(), 1u);
    EXPECT_EQ(server.Requests().at(0).target, "//getProgress.php?username=42");

    // In the order of the reply's fields. The existing file holds two texts, so those keep their
    // names and the other five are added under the reply's own.
    const std::vector<engine::fsm::SavedValue<std::string>> texts = {
        {"mail", "a@b.org"},       {"who", "Ann"},         {"country", "FR"},           {"avatar", "1,2,3,4,5"},
        {"progress_total", "0.5"}, {"badges_total", "3"}, {"certificates_total", "0"}};
    // The rewritten file holds no floats or flags, and of the two integers only the first stays,
    // with the new points.
    SavedVariables updated = existing;
    updated.floats.clear();
    updated.bools.clear();
    updated.ints = {{"pts", 17}};
    updated.strings = texts;
    // From 1, x, 0.5, 7: x is no number and becomes 0, and 7 has no room in the three slots.
    updated.arrays[0].value.values = {1.0f, 0.0f, 0.5f};
    // One word arrived for two slots, so p is replaced and q stays. The counts array is unchanged,
    // as its System.Int32 container is not restored.
    updated.arrays[1].value.values = {std::string("a"), std::string("q")};
    EXPECT_EQ(ReadFile("Student1.dat"), updated);

    SavedVariables created;
    created.ints = {{"points", 0}};
    created.strings = texts;
    created.strings[0].name = "email";
    created.strings[1].name = "student_name";
    // The numbers come with their closing 0, which an upload carries, but an upload skips the
    // empty text, so it is added again here. The System.Int32 container keeps its place as a text
    // array with one empty element.
    created.arrays = {{"array1", {ElementType::Float, {1.0f, 0.5f, 0.25f, 0.0f}}},
                      {"array2", {ElementType::Text, {std::string("cat"), std::string("dog"), kEmpty}}},
                      {"array3", {ElementType::Text, {kEmpty}}}};
    EXPECT_EQ(ReadFile("Student2.dat"), created);
    EXPECT_TRUE(Logged(LogLevel::Info, "created Student2.dat"));

    EXPECT_EQ(ReadBytes(DataFile("Student3.dat")), damaged);
    EXPECT_TRUE(Logged(LogLevel::Error, "Student3.dat left as it is"));
    EXPECT_TRUE(Logged(LogLevel::Error, "student \"/../../escaped\" skipped"));
    // Joined into a file name, Student/../../escaped.dat would lead to the data folder's parent,
    // so that is where nothing may appear.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(engine.dataDir()).parent_path() / "escaped.dat"));
}

TEST_F(CourseActionsTest, RestoreProgressTouchesNoFileWhenThereIsNothingToRestore) {
    LeaderboardController::Setup("s3cret", server.Url("/"));
    // Holds a record with points, so in the first two cases it is the empty account and the status
    // 500 that stop the restore, not an empty reply.
    const std::string reply = R"({"count":1,"results":{"values":[{"student":"1","points":"5"}]}})";
    struct Case {
        std::string account;
        int status;
        std::string body;
    };
    const Case cases[] = {
        {"", 200, reply},
        {"42", 500, reply},
        {"42", 200, R"({"count":1,"results":{"values":[{"student":"1","student_name":"Terror"}]}})"},
        {"42", 200, R"({"count":0,"results":{"values":[]}})"},
    };
    for (const Case& c : cases) {
        server.Reply("GET", "//getProgress.php", c.status, c.body);
        RunUntilState(RestoreProgressMachine(c.account), "Done");
    }
    // Four runs but three requests: the empty account sends none.
    EXPECT_EQ(server.RequestCount(), 3u);
    EXPECT_TRUE(std::filesystem::is_empty(engine.dataDir()));
}

// A new device: the course written on one device reaches the service, and a device without
// the file gets it back in full through the stock load.
TEST_F(CourseActionsTest, ProgressSurvivesTheWayThroughTheServiceToANewDevice) {
    LeaderboardController::Setup(Service().Secret(), Service().BaseUrl());
    WriteCourse();
    // Done is also reached when the service refuses an upload, so the proof that this one arrived
    // is in the values loaded at the end.
    RunUntilState(SaveProgressMachine("42", "Student1.dat"), "Done");
    std::filesystem::remove(DataFile("Student1.dat"));

    RunUntilState(RestoreProgressMachine("42"), "Done");

    GraphBuilder graph("load");
    // The starting values differ from the saved ones, and words even has another element type, so
    // a load that did nothing would fail the checks.
    graph.Int("points", -1)
        .Text("t0").Text("t1").Text("t2").Text("t3").Text("t4").Text("t5").Text("t6")
        .Array("scores", ElementType::Float).Array("words", ElementType::Float)
        .State("Load")
        .Action("LoadVariables", {{"intVar", Vars({"points"})},
                                  {"stringVar", Vars({"t0", "t1", "t2", "t3", "t4", "t5", "t6"})},
                                  {"arrayVar", Vars({"scores", "words"})},
                                  {"filename", "Student1.dat"}})
        .On("FINISHED", "Done")
        .State("Done");
    auto& machine = Machine(graph.Build());
    RunUntilState(machine, "Done");
    const auto& vars = machine.Variables();
    EXPECT_EQ(vars.GetInt("points"), 12);
    EXPECT_EQ(vars.GetText("t0"), "a@b.org");
    EXPECT_EQ(vars.GetText("t3"), "1,2,3,4,5");
    EXPECT_EQ(vars.GetText("t5"), "3");
    // Three numbers again: the load leaves out the closing 0 that the file carries.
    EXPECT_EQ(vars.GetArray("scores"), (ArrayValue{ElementType::Float, {1.0f, 0.5f, 0.25f}}));
    // The array was declared for numbers and takes its element type from the file.
    EXPECT_EQ(vars.GetArray("words"), (ArrayValue{ElementType::Text, {std::string("cat"), std::string("dog")}}));
}

}  // namespace
}  // namespace pellowen
