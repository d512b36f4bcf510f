/*
 * Runs the web operations of LeaderboardController against a loopback HTTP server and checks both
 * the request that leaves and whether the callback brings a value. EveryOperation hides the
 * differing result types behind one bool callback, so a test can loop over the calls or pick one
 * by index, and Run steps frames until the chosen call has answered. The controller is reached
 * through static calls and holds on to the first Setup it gets, so the tests depend on the fixture
 * starting each of them without one.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "progress/LeaderboardController.h"
#include "tests/progress/ProgressTest.h"
#include "tests/support/LoopbackServer.h"

namespace pellowen {
namespace {

using Controller = LeaderboardController;

// One call of every operation, reporting whether its callback brought something.
struct Call {
    // Names the operation in failure messages, since the tests run the calls in loops.
    const char* name;
    // Builds the routine but leaves starting it to the caller, who passes it to Start. The bool
    // handed on is true when the operation's optional holds a value; the value itself is dropped.
    std::function<engine::Routine(std::function<void(bool)>)> start;
};

// ReadsEachReplyOrBringsNothing picks operations by their place in this list, 0 for PostScore up
// to 6 for UpdateInfo, so a new entry belongs at the end unless that table is renumbered. The list
// is static, which keeps references to its entries valid between calls.
const std::vector<Call>& EveryOperation() {
    static const std::vector<Call> calls = {
        {"PostScore",
         [](auto done) {
             // The sink is captured by copy because the answer may come frames later, when this
             // lambda and its parameter are gone.
             return Controller::PostScore("Archery", "42", "1", "Ann", "FR", "1,2,3,4,5", 7,
                                          [done](std::optional<Score> r) { done(r.has_value()); return true; });
         }},
        {"GetUserScore",
         [](auto done) {
             return Controller::GetUserScore("Archery", "42", "1",
                                             [done](std::optional<Score> r) { done(r.has_value()); return true; });
         }},
        {"GetLeaderboardScores",
         [](auto done) {
             return Controller::GetLeaderboardScores(
                 "Archery", 0, 20, [done](std::optional<Leaderboard> r) { done(r.has_value()); return true; });
         }},
        {"UpadteCourse",
         [](auto done) {
             return Controller::UpadteCourse("42", "A", [done](std::optional<std::string> r) {
                 done(r.has_value());
                 return true;
             });
         }},
        {"UpadteProgress",
         [](auto done) {
             return Controller::UpadteProgress("42", "1", 3, "A", "{}", [done](std::optional<std::string> r) {
                 done(r.has_value());
                 return true;
             });
         }},
        {"GetProgress",
         [](auto done) {
             return Controller::GetProgress("42", [done](std::optional<ProgressContainer> r) {
                 done(r.has_value());
                 return true;
             });
         }},
        {"UpdateInfo",
         [](auto done) {
             return Controller::UpdateInfo("42", [done](std::optional<std::string> r) {
                 done(r.has_value());
                 return true;
             });
         }},
    };
    return calls;
}

class LeaderboardControllerTest : public test::ProgressTest {
protected:
    // Runs the routine to its callback; the count of callbacks and whether the last brought
    // something.
    struct Outcome {
        // Stays 0 when no callback came before StepUntil gave up, so the checks for exactly one
        // callback fail as well.
        int callbacks = 0;
        bool value = false;
    };
    // Steps until the first callback and then a little further, because stopping at the first
    // would hide an operation that reports twice. The frames have to be stepped in here: the
    // callback writes into a local of this method.
    Outcome Run(const Call& call) {
        Outcome outcome;
        Start(call.start([&outcome](bool value) {
            ++outcome.callbacks;
            outcome.value = value;
        }));
        StepUntil([&] { return outcome.callbacks > 0; });
        StepFrames(3);  // a second callback would show up here
        return outcome;
    }

    // Belongs to the fixture, so each test begins with an empty request list and can count from
    // zero.
    engine::test::LoopbackServer server;
};

TEST_F(LeaderboardControllerTest, BeforeSetupEveryOperationBringsNothingAtOnceAndSendsNothing) {
    for (const Call& call : EveryOperation()) {
        int callbacks = 0;
        // Starts as true so that the false expected below must have come from the callback.
        bool value = true;
        Start(call.start([&](bool v) {
            ++callbacks;
            value = v;
        }));
        EXPECT_EQ(callbacks, 1) << call.name;  // no frame has run yet
        EXPECT_FALSE(value) << call.name;
    }
    // A request sent late would need some frames to show, so the count is read after a few of
    // them.
    StepFrames(5);
    EXPECT_EQ(server.RequestCount(), 0u);
}

// Compares the whole request target, so parameter names, their order and the escaping are all
// fixed here. The targets begin with two slashes because the address given to Setup already ends
// in one and the script path brings its own.
TEST_F(LeaderboardControllerTest, SendsEachRequestToItsExactAddress) {
    // The expected hash depends on this secret: its input is leaderboard, username, score and
    // secret joined without separators, "Word Search" + "12 3" + "40" + "s3cret".
    Controller::Setup("s3cret", server.Url("/"));
    struct Case {
        std::function<engine::Routine()> start;
        std::string target;
    };
    // Replies don't matter in this test, so the callbacks take them and look at nothing.
    auto ignoreScore = [](std::optional<Score>) { return true; };
    auto ignoreOk = [](std::optional<std::string>) { return true; };
    // In a value a space is sent as + and reserved characters as % with lowercase hex digits, so
    // "A|^|" becomes A%7c%5e%7c. The minus of -7 stays as it is.
    const Case cases[] = {
        // The hash covers the name as given (12 3), not as sent (12+3): md5("Word Search12 340s3cret").
        {[&] { return Controller::PostScore("Word Search", "12 3", "1", "Ann & Bo", "FR", "1,2,3,4,5", 40, ignoreScore); },
         "//add.php?leaderboard=Word+Search&username=12+3&student=1&student_name=Ann+%26+Bo&country=FR"
         "&avatar=1%2c2%2c3%2c4%2c5&score=40&hash=2648284a247f12bde0935fdb739c5015"},
        {[&] { return Controller::GetUserScore("Archery", "42", "2", ignoreScore); },
         "//get.php?leaderboard=Archery&username=42&student=2"},
        {[&] { return Controller::GetLeaderboardScores("Archery", 20, 10, [](std::optional<Leaderboard>) { return true; }); },
         "//all2.php?leaderboard=Archery&start=20&limit=10"},
        {[&] { return Controller::UpadteCourse("42", "A|^|B|^|", ignoreOk); },
         "//updateCourse.php?username=42&live=A%7c%5e%7cB%7c%5e%7c"},
        {[&] { return Controller::UpadteProgress("42", "1", -7, "a b|c", R"({"values":[]})", ignoreOk); },
         "//updateProgress.php?username=42&student=1&points=-7&course=a+b%7cc&progress=%7b%22values%22%3a%5b%5d%7d"},
        {[&] { return Controller::GetProgress("42", [](std::optional<ProgressContainer>) { return true; }); },
         "//getProgress.php?username=42"},
        {[&] { return Controller::UpdateInfo("42", ignoreOk); }, "//update.php?user=42"},
        // Values that would otherwise add parameters of their own or end the query.
        {[&] { return Controller::GetUserScore("A&student=5", "4#2", "1=1", ignoreScore); },
         "//get.php?leaderboard=A%26student%3d5&username=4%232&student=1%3d1"},
    };
    for (const Case& c : cases) {
        // The server's list grows from case to case. Waiting for it to pass the earlier count
        // makes back() the request of this case and not of the one before.
        const size_t before = server.RequestCount();
        Start(c.start());
        StepUntil([&] { return server.RequestCount() > before; });
        EXPECT_EQ(server.Requests().back().method, "GET");
        EXPECT_EQ(server.Requests().back().target, c.target);
        // Updates are plain GET requests too: everything they carry travels in the query string.
        EXPECT_EQ(server.Requests().back().body, "");
    }
}

TEST_F(LeaderboardControllerTest, ASecondSetupLeavesTheFirstSecretAndAddressInForce) {
    // A second live server, so that a request going to the wrong address would be counted there
    // instead of just failing.
    engine::test::LoopbackServer other;
    Controller& first = Controller::Setup("s3cret", server.Url("/"));
    Controller& second = Controller::Setup("other", other.Url("/"));
    // Both calls return a reference to the same object; the addresses are compared, not the
    // contents.
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(Controller::Instance(), &first);
    EXPECT_EQ(first.ServerURL(), server.Url("/"));

    // Student is the same as in the address test, but name, country and avatar are empty. The hash
    // still comes out the same, as those three are not part of it.
    Run({"post", [](auto done) {
             return Controller::PostScore("Word Search", "12 3", "1", "", "", "", 40,
                                          [done](std::optional<Score> r) { done(r.has_value()); return true; });
         }});
    // Has to stop the test on failure, because the next line reads the first request.
    ASSERT_EQ(server.RequestCount(), 1u);
    // This is the hash made with "s3cret"; had the second secret taken over, it would differ.
    EXPECT_NE(server.Requests()[0].target.find("&hash=2648284a247f12bde0935fdb739c5015"), std::string::npos);
    EXPECT_EQ(other.RequestCount(), 0u);
}

// Walks through good, failed and unreadable replies for the operations. A status such as 500
// brings nothing even when the body would parse, while a 200 with a bad body fails just for the
// operations that parse it: UpadteCourse takes any text and UpadteProgress an empty one.
TEST_F(LeaderboardControllerTest, ReadsEachReplyOrBringsNothing) {
    Controller::Setup("s3cret", server.Url("/"));
    const std::string score = R"({"score":7,"studentName":"Ann"})";
    // The results of a page are a string that itself holds JSON, hence the escaped quotes; the
    // progress reply below nests real objects instead.
    const std::string page = R"({"count":1,"leaderboard":"Archery","results":"{\"score\":7}"})";
    const std::string progress = R"({"count":1,"results":{"values":[{"student":"1","student_name":"Ann"}]}})";
    struct Case {
        size_t operation;  // index into EveryOperation()
        const char* path;
        int status;
        std::string body;
        // Whether the callback must bring something; what it brings is checked in the record
        // tests.
        bool value;
        const char* logged;  // a line that must be logged, or null
    };
    const Case cases[] = {
        {0, "//add.php", 200, score, true, nullptr},
        {0, "//add.php", 500, score, false, "There was an error posting the high score: "},
        {0, "//add.php", 200, "<html>busy</html>", false, "There was an error posting the high score: "},
        // A score post answers with its record and is not searched for "error".
        {0, "//add.php", 200, R"({"score":7,"studentName":"Terror"})", true, nullptr},
        {1, "//get.php", 200, score, true, nullptr},
        {1, "//get.php", 200, R"({"score":7,"studentName":"Terror"})", false, nullptr},
        {1, "//get.php", 404, score, false, nullptr},
        {1, "//get.php", 200, "", false, nullptr},
        {2, "//all2.php", 200, page, true, nullptr},
        {2, "//all2.php", 503, page, false, "There was an error getting the high score: "},
        {2, "//all2.php", 200, R"({"results":"{broken"})", false, "There was an error getting the high score: "},
        {3, "//updateCourse.php", 200, "anything at all", true, nullptr},
        {3, "//updateCourse.php", 500, "", false, nullptr},
        {4, "//updateProgress.php", 200, "", true, nullptr},
        {4, "//updateProgress.php", 400, "error", false, nullptr},
        {5, "//getProgress.php", 200, progress, true, "Finish Get Progress: {\"count\":1"},
        // One student name holding "error" sinks the whole account's download.
        {5, "//getProgress.php", 200,
         R"({"count":1,"results":{"values":[{"student":"1","student_name":"Terrorbird"}]}})", false,
         "There was an error getting the progress: "},
        {5, "//getProgress.php", 502, progress, false, "There was an error getting the progress: HTTP"},
        {5, "//getProgress.php", 200, "[]", false, "There was an error getting the progress: "},
        {6, "//update.php", 200, "", true, "UpdateInfo"},
        {6, "//update.php", 404, "", false, nullptr},
    };
    for (const Case& c : cases) {
        const Call& call = EveryOperation()[c.operation];
        SCOPED_TRACE(std::string(call.name) + " " + std::to_string(c.status) + " " + c.body);
        // Several cases share a path, so the answer set last has to be the one that counts.
        server.Reply("GET", c.path, c.status, c.body);
        // Created anew for each case, so a line logged by an earlier case can't satisfy this one.
        engine::LogCapture log;
        const Outcome outcome = Run(call);
        EXPECT_EQ(outcome.callbacks, 1);
        EXPECT_EQ(outcome.value, c.value);
        // A null here means that the log is not checked, not that it must be empty.
        if (c.logged) {
            EXPECT_TRUE(log.Contains(c.logged));
        }
        if (c.operation == 1) {
            EXPECT_EQ(log.Lines().size(), 0u);  // a student without an entry is no fault
        }
    }
}

TEST_F(LeaderboardControllerTest, AServiceThatIsNotThereBringsNothing) {
    {
        // The inner block ends the server before the first call, while the controller keeps its
        // address. Connecting then fails, which must still end in exactly one callback, without a
        // value.
        engine::test::LoopbackServer gone;  // a port that was free a moment ago and is closed now
        Controller::Setup("s3cret", gone.Url("/"));
    }
    for (const Call& call : EveryOperation()) {
        const Outcome outcome = Run(call);
        EXPECT_EQ(outcome.callbacks, 1) << call.name;
        EXPECT_FALSE(outcome.value) << call.name;
    }
}

}  // namespace
}  // namespace pellowen
