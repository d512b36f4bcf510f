// The command-line program: it says where it listens, serves, and ends cleanly on a signal.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

namespace {

struct Child {
    pid_t pid = -1;
    FILE* out = nullptr;
};

Child Launch(const std::vector<std::string>& args, bool secretInEnvironment) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        if (FILE* quiet = std::freopen("/dev/null", "w", stderr)) (void)quiet;
        close(pipeFds[0]);
        close(pipeFds[1]);
        if (secretInEnvironment) setenv("SCHOOL_LEADERBOARD_SECRET", "app secret", 1);
        else unsetenv("SCHOOL_LEADERBOARD_SECRET");
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(pipeFds[1]);
    return {pid, fdopen(pipeFds[0], "r")};
}

int Wait(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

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
    for (int signal : {SIGTERM, SIGINT}) {
        Child child = Launch({LEARNING_SERVICE_BINARY, "--db", (folder_ / "app.db").string(), "--port", "0",
                              "--base-path", "/school"},
                             true);
        ASSERT_GT(child.pid, 0);
        char line[256] = {};
        ASSERT_NE(std::fgets(line, sizeof line, child.out), nullptr);
        std::string text(line);
        const std::string prefix = "listening on http://127.0.0.1:";
        ASSERT_EQ(text.rfind(prefix, 0), 0u) << text;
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

}  // namespace
