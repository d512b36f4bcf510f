/*
 * Runs the client program as a child process with a board subcommand and checks its exit code and
 * standard output. Board builds the arguments and environment, forks and gathers the output into a
 * ClientRun; Result parses that output when --json was given. The learning service runs inside the
 * test process and keeps one database for the length of a test, so a later command reads what an
 * earlier one posted. The expected codes are 0 for success, 1 when the operation brought nothing
 * back and 2 for wrong usage or missing configuration.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/progress/ProgressTest.h"

extern char** environ;

namespace pellowen {
namespace {

struct ClientRun {
    // Stays -1 when no pipe could be made and is -1 for a child ended by a signal, so it matches
    // no code the tests expect.
    int code = -1;
    std::string out;
};

class BoardCommandTest : public test::ProgressTest {
protected:
    // Runs the client with `args` after "board"; the environment is the test's own without the
    // client's configuration variables, plus `env`.
    ClientRun Board(std::vector<std::string> args, const std::map<std::string, std::string>& env = {},
              bool withService = true) {
        std::vector<std::string> argv = {SCHOOL_CLIENT_PATH, "--data", engine.dataDir()};
        if (withService) {
            argv.push_back("--service");
            argv.push_back(Service().BaseUrl());
        }
        argv.push_back("board");
        argv.insert(argv.end(), args.begin(), args.end());

        std::vector<std::string> environment;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            // rfind with position 0 is a prefix test. Dropping these entries keeps a secret or
            // address set in the developer's shell from changing the outcome.
            if (entry.rfind("SCHOOL_", 0) != 0) environment.push_back(entry);
        }
        for (const auto& [name, value] : env) environment.push_back(name + "=" + value);

        // The pointers lead into the strings' own buffers, so the strings must stay alive and
        // unchanged until execve, which also needs the closing null.
        auto pointers = [](std::vector<std::string>& texts) {
            std::vector<char*> out;
            for (auto& t : texts) out.push_back(t.data());
            out.push_back(nullptr);
            return out;
        };
        // Built before the fork: the in-process service answers from other threads, and a child
        // forked from a threaded process may make only async-signal-safe calls, which rules out
        // allocating.
        std::vector<char*> argp = pointers(argv), envp = pointers(environment);
        int pipeFds[2];
        if (pipe(pipeFds) != 0) return {};
        const pid_t child = fork();
        if (child == 0) {
            dup2(pipeFds[1], STDOUT_FILENO);
            close(pipeFds[0]);
            close(pipeFds[1]);
            execve(argp[0], argp.data(), envp.data());
            // Reached only when execve fails; _exit ends the child without running the test
            // process's exit handlers or flushing its copied buffers.
            _exit(127);
        }
        // While the parent holds a write end, the read below would never see the end of the
        // output.
        close(pipeFds[1]);
        ClientRun run;
        char buffer[4096];
        // Emptied before waitpid, because a child that fills the pipe blocks until someone reads
        // and would never exit.
        for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) run.out.append(buffer, size_t(n));
        close(pipeFds[0]);
        int status = 0;
        waitpid(child, &status, 0);
        run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return run;
    }

    // The one line of --json output, parsed; null JSON when it is not one line of JSON.
    static nlohmann::json Result(const ClientRun& run) {
        // The first newline has to be the last character. For empty output find gives npos and
        // size() - 1 wraps to the same value, so it is the JSON check below that fails.
        EXPECT_EQ(run.out.find('\n'), run.out.size() - 1) << run.out;
        auto json = nlohmann::json::parse(run.out, nullptr, false);
        EXPECT_TRUE(json.is_object() && json.size() == 1 && json.contains("result")) << run.out;
        return json.is_object() ? json.value("result", nlohmann::json()) : nlohmann::json();
    }
};

TEST_F(BoardCommandTest, EachCommandRunsItsOperationAndPrintsWhatCameBack) {
    const std::string secret = Service().Secret();
    struct Case {
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
        int code;
        nlohmann::json expected;  // compared field by field with the result; null: nothing came back
    };
    // The order matters, since the cases share one database: Ann's 30 and Bo's 50 are posted
    // first, so student 1 is then at position 2 and the page counts 2, Cy's refused score having
    // left nothing.
    const Case cases[] = {
        {{"--secret", secret, "post", "Archery", "42", "1", "Ann", "FR", "1,1,1,1,1", "30", "--json"}, {}, 0,
         {{"score", 30}, {"studentName", "Ann"}, {"student", "1"}}},
        {{"post", "Archery", "42", "2", "Bo", "FR", "1,1,1,1,1", "50", "--json"}, {{"SCHOOL_LEADERBOARD_SECRET", secret}},
         0, {{"score", 50}, {"studentName", "Bo"}}},
        // The service refuses a score signed with another secret.
        {{"--secret", "wrong", "post", "Archery", "42", "3", "Cy", "FR", "", "70", "--json"}, {}, 1, nullptr},
        {{"get", "Archery", "42", "1", "--json"}, {}, 0, {{"score", 30}, {"position", 2}}},
        {{"get", "Archery", "42", "5", "--json"}, {}, 1, nullptr},
        {{"page", "Archery", "0", "10", "--json"}, {}, 0, {{"count", 2}, {"leaderboard", "Archery"}}},
        {{"course", "42", "A|^|B", "--json"}, {}, 0, "ok"},
        {{"progress", "42", "1", "-3", "a|b", R"({"values":[{"type":"System.String","values":["x"]}]})", "--json"},
         {}, 0, "ok"},
        {{"fetch-progress", "42", "--json"}, {}, 0, {{"count", 1}}},
        {{"refresh", "42", "--json"}, {}, 1, nullptr},  // there is no account 42
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] == "--secret" ? c.args[2] : c.args[0]);
        const ClientRun run = Board(c.args, c.env);
        EXPECT_EQ(run.code, c.code) << run.out;
        const nlohmann::json result = Result(run);
        // An object is compared as a subset, so fields not listed may hold anything; "ok" and null
        // must equal the whole result.
        if (c.expected.is_object()) {
            ASSERT_TRUE(result.is_object()) << run.out;
            for (const auto& [key, value] : c.expected.items()) EXPECT_EQ(result[key], value) << key;
        } else {
            EXPECT_EQ(result, c.expected);
        }
    }

    // The page carries its unpacked entries; the progress download its nested records.
    const nlohmann::json page = Result(Board({"page", "Archery", "0", "10", "--json"}));
    ASSERT_EQ(page["resultList"].size(), 2u);
    // The higher score comes first, 50 before 30, although Ann posted earlier.
    EXPECT_EQ(page["resultList"][0]["studentName"], "Bo");
    EXPECT_EQ(page["resultList"][1]["studentName"], "Ann");
    const nlohmann::json progress = Result(Board({"fetch-progress", "42", "--json"}));
    // The points were given as the argument -3, which the client must not take for an option, and
    // come back as text.
    EXPECT_EQ(progress["results"]["values"][0]["points"], "-3");
    EXPECT_EQ(progress["results"]["values"][0]["progress"]["values"][0]["values"][0], "x");
}

// An avatar code the avatar cannot show is refused before anything is sent; an empty one (no
// avatar) is not.
TEST_F(BoardCommandTest, PostRefusesAnAvatarCodeTheAvatarCannotShow) {
    const std::string secret = Service().Secret();
    // Too few parts, a last part out of range, too many parts, and letters instead of numbers.
    for (const char* avatar : {"9,9,9", "1,2,3,4,9", "1,2,3,4,5,6", "a,b,c,d,e"}) {
        SCOPED_TRACE(avatar);
        EXPECT_EQ(Board({"--secret", secret, "post", "Archery", "42", "1", "Ann", "France", avatar, "30"}).code, 2);
    }
    // Code 1 means there is no entry for student 1, so none of the four refused posts left one.
    EXPECT_EQ(Board({"get", "Archery", "42", "1", "--json"}).code, 1) << "something was posted";
    EXPECT_EQ(Board({"--secret", secret, "post", "Archery", "42", "1", "Ann", "France", "0,1,2,3,6", "30"}).code, 0);
    EXPECT_EQ(Board({"--secret", secret, "post", "Archery", "42", "2", "Bo", "France", "", "20"}).code, 0);
}

// Each help says what applies to it once: the board's own has every note, a subcommand only
// its own, and the country is a country, not a code.
TEST_F(BoardCommandTest, EachHelpCarriesTheNotesThatApplyToIt) {
    const auto count = [](const std::string& text, const std::string& part) {
        size_t n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
        return n;
    };
    const ClientRun board = Board({"--help"});
    EXPECT_EQ(board.code, 0);
    EXPECT_EQ(count(board.out, "COURSE is the text"), 1u) << board.out;
    EXPECT_EQ(count(board.out, "PROGRESS is the student's progress"), 1u);
    const ClientRun post = Board({"post", "--help"});
    EXPECT_EQ(post.code, 0);
    EXPECT_EQ(count(post.out, "COURSE is the text"), 0u) << post.out;
    EXPECT_EQ(count(post.out, "SCHOOL_LEADERBOARD_SECRET"), 1u);
    EXPECT_EQ(count(post.out, "country code"), 0u) << post.out;
    const ClientRun progress = Board({"progress", "--help"});
    EXPECT_EQ(count(progress.out, "COURSE is the text"), 1u) << progress.out;
    EXPECT_EQ(count(progress.out, "PROGRESS is the student's progress"), 1u);
    EXPECT_EQ(count(progress.out, "SCHOOL_LEADERBOARD_SECRET"), 0u);
}

TEST_F(BoardCommandTest, WithoutJsonAPageIsATable) {
    const std::string secret = Service().Secret();
    ASSERT_EQ(Board({"--secret", secret, "post", "Word Search", "42", "1", "Ann", "FR", "", "30"}).code, 0);
    ASSERT_EQ(Board({"--secret=" + secret, "post", "Word Search", "43", "2", "Bo", "DE", "", "50"}).code, 0);
    const ClientRun run = Board({"page", "Word Search", "0", "20"});
    EXPECT_EQ(run.code, 0);
    // Compared whole, column widths included. Bo's 50 outranks Ann's 30, so the rows are in the
    // reverse of the posting order.
    EXPECT_EQ(run.out,
              "leaderboard \"Word Search\": 2 entries on this page, 2 in all\n"
              "#  position  score  badge  account  student  name  country\n"
              "1  1         50     0      43       2        Bo    DE\n"
              "2  2         30     0      42       1        Ann   FR\n");
}

TEST_F(BoardCommandTest, WrongUsageOrMissingConfigurationExitsWithTwo) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"leaderboard"},
        {"get", "Archery", "42"},
        {"page", "Archery", "first", "10"},
        {"post", "Archery", "42", "1", "Ann", "FR", "", "30"},  // no secret anywhere
        {"--secret", "s", "post", "Archery", "42", "1", "Ann", "FR", "", "thirty"},
        {"progress", "42", "1", "many", "", ""},
        {"--frobnicate", "refresh", "42"},
        {"--secret"},
    };
    for (const auto& args : cases) {
        const ClientRun run = Board(args);
        EXPECT_EQ(run.code, 2) << ::testing::PrintToString(args);
        // Nothing may reach standard output, where a caller would take it for a result.
        EXPECT_EQ(run.out, "");
    }
    EXPECT_EQ(Board({"refresh", "42"}, {}, /*withService=*/false).code, 2);
    // With the address from the environment the command gets past the configuration check and
    // fails as an operation, since account 42 does not exist.
    EXPECT_EQ(Board({"refresh", "42"}, {{"SCHOOL_SERVICE_URL", Service().BaseUrl()}}, false).code, 1);
}

}  // namespace
}  // namespace pellowen
