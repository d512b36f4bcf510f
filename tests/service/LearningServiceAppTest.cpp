// The command-line program: it says where it listens, serves, and ends cleanly on a signal.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/service/RawConnection.h"

namespace {

// A launched program and the read end of the pipe on its output. A failed pipe or fork leaves pid
// at -1. Whoever launches must both wait for pid and close out.
struct Child {
    pid_t pid = -1;
    FILE* out = nullptr;
};

// `withErrors`: stderr goes into the same pipe as stdout.
Child Launch(const std::vector<std::string>& args, bool secretInEnvironment, bool withErrors = false) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        if (withErrors) dup2(pipeFds[1], STDERR_FILENO);
        else if (FILE* quiet = std::freopen("/dev/null", "w", stderr)) (void)quiet;
        // The copies on the standard streams remain; without these closes the program would
        // inherit the original descriptors too.
        close(pipeFds[0]);
        close(pipeFds[1]);
        // Set or removed explicitly, so that a value in the environment running the tests cannot
        // change the outcome.
        if (secretInEnvironment) setenv("SCHOOL_LEADERBOARD_SECRET", "app secret", 1);
        else unsetenv("SCHOOL_LEADERBOARD_SECRET");
        std::vector<char*> argv;
        // The pointers refer to strings in args, which stay alive until execv replaces the
        // process; the list must end in a null pointer.
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit ends the forked copy without running exit handlers
        // or flushing buffers inherited from the test program.
        _exit(127);
    }
    // While the parent held this end open, a reader would never see end of file, and ReadAll would
    // hang after the child had gone.
    close(pipeFds[1]);
    return {pid, fdopen(pipeFds[0], "r")};
}

// Blocks until the child ends. Death by a signal becomes 128 plus its number, such as 143 for
// SIGTERM, so it cannot be mistaken for a clean 0.
int Wait(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Gives each test a temporary folder for its database files. The random suffix keeps runs at the
// same time apart, and TearDown deletes the folder with its contents.
class ServiceApp : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device random;
        folder_ = std::filesystem::temp_directory_path() / ("learning-service-app-" + std::to_string(random()));
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::filesystem::path folder_;
};

TEST_F(ServiceApp, PrintsItsAddressServesAndStopsCleanlyOnEitherSignal) {
    // Both rounds use the same app.db, so the first service must also leave its database fit for
    // the second to open.
    for (int signal : {SIGTERM, SIGINT}) {
        Child child = Launch({LEARNING_SERVICE_BINARY, "--db", (folder_ / "app.db").string(), "--port", "0",
                              "--base-path", "/school"},
                             true);
        ASSERT_GT(child.pid, 0);
        char line[256] = {};
        // Blocks until the program prints its line or ends, so no sleep is needed before
        // connecting.
        ASSERT_NE(std::fgets(line, sizeof line, child.out), nullptr);
        std::string text(line);
        const std::string prefix = "listening on http://127.0.0.1:";
        ASSERT_EQ(text.rfind(prefix, 0), 0u) << text;
        // Port 0 lets the system choose, so the real port has to come from the line; stoi stops at
        // the "/" after the digits.
        const int port = std::stoi(text.substr(prefix.size()));
        EXPECT_NE(text.find("/school/\n"), std::string::npos) << text;

        httplib::Client client("127.0.0.1", port);
        auto res = client.Get("/school//getregistrationform.php?&requiredForMobile=1");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);

        kill(child.pid, signal);
        EXPECT_EQ(Wait(child.pid), 0);
        std::fclose(child.out);
    }
}

TEST_F(ServiceApp, RefusesToStartWithoutWhatItNeeds) {
    struct Case {
        std::vector<std::string> args;
        bool secret;
        int exit;
    };
    const std::string db = (folder_ / "app.db").string();
    // Exit code 1 is for the missing secret, 2 for a command line that is incomplete, out of range
    // (ports end at 65535) or holds an unknown option.
    for (const Case& c : std::vector<Case>{{{"--db", db, "--port", "0"}, false, 1},  // no secret anywhere
                                           {{"--port", "0"}, true, 2},
                                           {{"--db", db}, true, 2},
                                           {{"--db", db, "--port", "70000"}, true, 2},
                                           {{"--db", db, "--port", "0", "--frobnicate"}, true, 2}}) {
        std::vector<std::string> args = {LEARNING_SERVICE_BINARY};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Child child = Launch(args, c.secret);
        ASSERT_GT(child.pid, 0);
        EXPECT_EQ(Wait(child.pid), c.exit) << ::testing::PrintToString(c.args);
        std::fclose(child.out);
    }
}

std::string ReadAll(FILE* in) {
    std::string text;
    char buffer[4096];
    // fread returns 0 at end of file, which comes once the child and its copies of the write end
    // are gone.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) text.append(buffer, n);
    return text;
}

// Reads the first line of output and returns the port in it, or -1 if the program ended silently
// or printed something else.
int Port(FILE* out) {
    char line[256] = {};
    if (!std::fgets(line, sizeof line, out)) return -1;
    const std::string text(line);
    const std::string prefix = "listening on http://127.0.0.1:";
    if (text.rfind(prefix, 0) != 0) return -1;
    return std::stoi(text.substr(prefix.size()));
}

TEST_F(ServiceApp, StopsOnASignalWhileClientsTrickle) {
    Child child = Launch({LEARNING_SERVICE_BINARY, "--db", (folder_ / "app.db").string(), "--port", "0",
                          "--request-deadline", "600", "--idle-timeout", "600"},
                         true);
    ASSERT_GT(child.pid, 0);
    const int port = Port(child.out);
    ASSERT_GT(port, 0);
    std::vector<std::unique_ptr<service_test::RawConnection>> slow;
    for (int i = 0; i < 20; ++i) {
        slow.push_back(std::make_unique<service_test::RawConnection>(port));
        // No blank line ends the headers, so the request stays unfinished and each "a" sent later
        // only lengthens the X-Slow value.
        slow.back()->Send("GET //all2.php?leaderboard=a HTTP/1.1\r\nHost: x\r\nX-Slow: a");
    }
    // One more that waits for a reply it will not read.
    slow.push_back(std::make_unique<service_test::RawConnection>(port));
    slow.back()->Send("GET //getregistrationform.php HTTP/1.1\r\nHost: x\r\n\r\n");
    // Leaves the service time to accept the connections, so that the signal finds them open.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    kill(child.pid, SIGTERM);
    // Without the deadline or the idle timeout to help (both ten minutes here).
    int status = -1;
    // Up to 100 polls, 100 ms apart, make about ten seconds. Each poll sends one more byte on
    // every connection, so that none falls idle.
    for (int i = 0; i < 100 && status < 0; ++i) {
        for (auto& connection : slow) connection->Send("a");
        int raw = 0;
        // WNOHANG returns at once while the child still runs, which lets the trickle go on between
        // checks.
        if (waitpid(child.pid, &raw, WNOHANG) == child.pid) status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128;
        else std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // A child that did not stop is killed and reaped, so that it does not outlive the test.
    if (status < 0) kill(child.pid, SIGKILL), Wait(child.pid);
    EXPECT_EQ(status, 0) << "still running 10 s after SIGTERM";
    std::fclose(child.out);
}

TEST_F(ServiceApp, SaysWhyItCannotStart) {
    // Runs through the whole table, holding both its port and a.db: the first row collides with
    // the port, the second with the database.
    Child first = Launch({LEARNING_SERVICE_BINARY, "--db", (folder_ / "a.db").string(), "--port", "0"}, true);
    const int port = Port(first.out);
    ASSERT_GT(port, 0);
    struct Case {
        std::vector<std::string> args;
        int exit;
        std::string says;
    };
    const std::string db = (folder_ / "b.db").string();
    for (const Case& c : std::vector<Case>{
             {{"--db", db, "--port", std::to_string(port)}, 1, "Address already in use"},
             {{"--db", (folder_ / "a.db").string(), "--port", "0"}, 1, "another service is using the database"},
             {{"--db", db, "--port", "0", "extra"}, 2, "extra"},
             {{"--db", db, "--port", "many"}, 2, "--port"},
             {{"--db", db}, 2, "--port is required"},
             {{"--help"}, 0, "--require-activation"},
             {{"-h"}, 0, "--outbox"},
             {{"--version"}, 0, "learning-service 1."},
         }) {
        std::vector<std::string> args = {LEARNING_SERVICE_BINARY};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Child child = Launch(args, true, true);
        // Output is read to its end before waiting, because a child blocked on a full pipe would
        // never exit.
        const std::string said = ReadAll(child.out);
        EXPECT_EQ(Wait(child.pid), c.exit) << said;
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
        std::fclose(child.out);
    }
    EXPECT_FALSE(std::filesystem::exists(db)) << "no database file from a service that could not listen";
    kill(first.pid, SIGTERM);
    EXPECT_EQ(Wait(first.pid), 0);
    std::fclose(first.out);
}

}  // namespace
