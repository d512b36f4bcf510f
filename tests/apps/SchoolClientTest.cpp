// school-client as a child process: its help, its time limit and the reasons it gives.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "service/LearningService.h"
#include "tests/support/RunCommand.h"

namespace {

using engine::test::Ran;

using engine::test::ShellQuoted;

// Runs the real school-client binary and checks its exit status, stdout and stderr, with 0 for
// success, 2 for a command line it rejects and 1 for work that failed. Each test gets a folder of
// its own, which holds the client's data, the service's database and any password files. Tests
// that need a live server call StartService() first and then pass service_->BaseUrl() through
// --service. Client() does the running, except in the password prompt test, which needs a terminal
// and forks the binary itself.
class SchoolClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name together keep test processes that run at the same
        // time out of each other's folders.
        folder_ = std::filesystem::temp_directory_path() /
                  ("school-client-test-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are reused, so a folder left by an earlier run that died could carry the
        // same name.
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override {
        // The service goes first because its database file lies in the folder removed next.
        service_.reset();
        std::filesystem::remove_all(folder_);
    }

    // Call this before using service_, which is null until the start has succeeded. The ASSERT
    // leaves only this function, with the reason in the test's output.
    void StartService() {
        learning::ServiceOptions options;
        options.db = (folder_ / "service.db").string();
        options.secret = "client test secret";
        options.fastPasswordHashing = true;
        auto started = learning::LearningService::Start(options);
        ASSERT_TRUE(started) << started.error;
        service_ = std::move(started.service);
    }

    // Runs the client with `args`; `input` is its standard input.
    Ran Client(const std::vector<std::string>& args, const std::string& input = "") {
        // The two variables are unset so that the developer's own environment can't supply an
        // address or a secret; the test that expects "no service address" depends on this. The
        // line goes through a shell, hence the quoting: an argument such as a|b would otherwise
        // become a pipe. --data stands before the arguments, so a test can still begin its own
        // with global options such as --service.
        std::string line = "env -u SCHOOL_SERVICE_URL -u SCHOOL_LEADERBOARD_SECRET " + ShellQuoted(SCHOOL_CLIENT) +
                           " --data " + ShellQuoted((folder_ / "client").string());
        for (const auto& arg : args) line += " " + ShellQuoted(arg);
        return engine::test::RunCommand(line, input);
    }

    std::filesystem::path folder_;
    std::unique_ptr<learning::LearningService> service_;
};

TEST_F(SchoolClientTest, EveryCommandAndSubcommandHasHelpAndTheToolAVersion) {
    const std::vector<std::vector<std::string>> commands = {
        {},
        {"version"},
        {"account"},
        {"account", "login"},
        {"account", "form"},
        {"account", "register"},
        {"account", "recover"},
        {"account", "download"},
        {"account", "upload"},
        {"account", "similar"},
        {"board"},
        {"board", "post"},
        {"board", "get"},
        {"board", "page"},
        {"board", "course"},
        {"board", "progress"},
        {"board", "fetch-progress"},
        {"board", "refresh"},
        {"lzf"},
        {"lzf", "compress"},
        {"lzf", "decompress"},
        {"lzf", "texture"},
    };
    // 22 command paths with two flags each make 44 runs of the client.
    for (const auto& command : commands) {
        for (const char* flag : {"--help", "-h"}) {
            std::vector<std::string> args = command;
            args.push_back(flag);
            const Ran ran = Client(args);
            // The expected usage line grows from the command's words: {"board", "post"} must print
            // "Usage: school-client board post", so a subcommand that shows its parent's help
            // fails here.
            std::string name = "school-client";
            for (const auto& word : command) name += " " + word;
            SCOPED_TRACE(name + " " + flag);
            EXPECT_EQ(ran.status, 0);
            EXPECT_NE(ran.out.find("Usage: " + name), std::string::npos) << ran.out;
            EXPECT_EQ(ran.err, "");
        }
    }
    const Ran board = Client({"board", "--help"});
    EXPECT_NE(board.out.find("COURSE is"), std::string::npos);
    EXPECT_NE(board.out.find("PROGRESS is"), std::string::npos);

    // The second case leaves out the user name that login needs, so the version flag has to be
    // handled before missing arguments are reported.
    for (const auto& args : std::vector<std::vector<std::string>>{{"--version"}, {"account", "login", "--version"}}) {
        const Ran ran = Client(args);
        EXPECT_EQ(ran.status, 0);
        EXPECT_NE(ran.out.find("1.0"), std::string::npos) << ran.out;
    }
}

TEST_F(SchoolClientTest, AWrongCommandLineExitsWithTwoAndSaysWhyOnStderr) {
    // Each case is wrong in another way: no command, an unknown one, an argument too few, one too
    // many, a word where a number belongs, a bad option value and two options that exclude each
    // other. In the last, "--" ends the options, so -x and -y count as two inputs to a command
    // that takes one.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate"},
        {"account", "login"},
        {"account", "recover", "a@example.com", "b@example.com"},
        {"board", "page", "Archery", "first", "10"},
        {"--timeout", "soon", "version"},
        {"--quiet", "--verbose", "version"},
        {"lzf", "compress", "--", "-x", "-y"},
    };
    for (const auto& args : cases) {
        const Ran ran = Client(args);
        SCOPED_TRACE(::testing::PrintToString(args));
        EXPECT_EQ(ran.status, 2);
        EXPECT_EQ(ran.out, "");
        // rfind with position 0 can match only at the very start, so this asks whether stderr
        // begins with the prefix; nothing may be printed before it.
        EXPECT_EQ(ran.err.rfind("school-client: error: ", 0), 0u) << ran.err;
        EXPECT_NE(ran.err.find("--help"), std::string::npos) << ran.err;
    }
}

// A server that takes connections and never answers: the kernel completes the handshake for
// a listening socket, so nothing needs to accept.
TEST_F(SchoolClientTest, AServiceThatNeverAnswersFailsAtTheTimeout) {
    const int listening = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listening, 0);
    // The zeroed address leaves the port at 0, which lets the kernel pick a free one.
    // getsockname() then reads back which port it was, for the URL.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Neither client run is ever accepted, so both connections may sit in the queue; 16 leaves
    // room for them.
    ASSERT_EQ(::listen(listening, 16), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(::getsockname(listening, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/";

    // The global options come before the command in one case and after it in the other, and the
    // limit must hold in both places.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--service", url, "--timeout", "0.5", "account", "form"},
             {"board", "fetch-progress", "42", "--service", url, "--timeout", "0.5"}}) {
        const Ran ran = Client(args);
        SCOPED_TRACE(::testing::PrintToString(args));
        EXPECT_EQ(ran.status, 1);
        EXPECT_NE(ran.err.find("school-client: error: no reply from the learning service within 0.5 seconds"),
                  std::string::npos)
            << ran.err;
    }
    ::close(listening);
}

TEST_F(SchoolClientTest, TheServicesReasonForARefusalReachesStderr) {
    StartService();
    const std::string url = service_->BaseUrl();
    struct Case {
        std::vector<std::string> args;
        std::string reason;  // on stderr
    };
    // These command lines are well formed, so the refusals end with 1, not 2. The first two cases
    // differ only in --json, which must not hide the reason.
    const std::vector<Case> cases = {
        {{"board", "progress", "42", "1", "3", "a|b", "not json"}, "the progress is not a progress record"},
        {{"board", "progress", "42", "1", "3", "a|b", "not json", "--json"}, "the progress is not a progress record"},
        {{"board", "get", "Archery", "42", "1"}, "board get: nothing came back: "},
        {{"board", "refresh", "42"}, "board refresh: nothing came back: HTTP"},
        {{"account", "login", "ann", "--password-file", (folder_ / "password").string()},
         "school-client: error: Invalid Username / Password"},
    };
    // The table above holds only the path, so writing the file here is early enough: the client
    // first reads it in the loop. No account has been registered in this test, so the login is
    // refused.
    std::ofstream(folder_ / "password") << "not ann's\n";
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--service", url};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Ran ran = Client(args);
        SCOPED_TRACE(::testing::PrintToString(c.args));
        EXPECT_EQ(ran.status, 1);
        EXPECT_NE(ran.err.find("school-client: error: "), std::string::npos) << ran.err;
        EXPECT_NE(ran.err.find(c.reason), std::string::npos) << ran.err;
    }
    // The first case once more, now for what the loop leaves out: stdout stays empty and the HTTP
    // status is named beside the reason.
    const Ran upload = Client({"--service", url, "board", "progress", "42", "1", "3", "a|b", "not json"});
    EXPECT_EQ(upload.out, "");
    EXPECT_NE(upload.err.find("400"), std::string::npos) << upload.err;
}

TEST_F(SchoolClientTest, PasswordsComeFromStdinOrAFileAndOnTheCommandLineOnlyWithAWarning) {
    StartService();
    const std::string url = service_->BaseUrl();
    const auto file = folder_ / "password";
    std::ofstream(file) << "secret words\n";
    // Registering takes the password from standard input too, and must do so without a warning.
    Ran ran = Client({"--service", url, "account", "register", "username=ann", "email=ann@example.com"},
                     "secret words\n");
    ASSERT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(ran.err, "");

    // All three ways must yield the same password. The input and the file end in a newline while
    // the argument has none, so the login works in each case only if the line ending is not taken
    // as part of the password.
    const struct {
        std::vector<std::string> args;
        std::string input;
        bool warned;
    } cases[] = {
        {{"account", "login", "ann"}, "secret words\n", false},
        {{"account", "login", "ann", "--password-file", file.string()}, "", false},
        {{"account", "login", "ann", "secret words"}, "", true},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--service", url};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ran = Client(args, c.input);
        SCOPED_TRACE(::testing::PrintToString(c.args));
        EXPECT_EQ(ran.status, 0) << ran.err;
        EXPECT_FALSE(ran.out.empty());
        // Comparing with c.warned checks both directions: the warning must appear for the argument
        // and must be absent for the other two.
        EXPECT_EQ(ran.err.find("school-client: warning: a password on the command line") != std::string::npos,
                  c.warned)
            << ran.err;
    }
    // Input that ends at once counts as a missing password, a wrong command line with status 2,
    // and not as a login the service refused.
    ran = Client({"--service", url, "account", "login", "ann"}, "");
    EXPECT_EQ(ran.status, 2);
    EXPECT_NE(ran.err.find("no password"), std::string::npos) << ran.err;
}

TEST_F(SchoolClientTest, EmptyPasswordsAndWhatTheSignUpScreenRefusesAreRefusedBeforeAnythingIsSent) {
    StartService();
    const std::string url = service_->BaseUrl();
    const auto empty = folder_ / "empty";
    // A lone newline is an empty password once the line ending is dropped.
    std::ofstream(empty) << "\n";
    // The third case has a usable password, so only the address without an @ can be the cause.
    // Status 2 throughout shows that the client itself refused; a refusal by the service would
    // give 1.
    const struct {
        std::vector<std::string> args;
        std::string input;
        std::string reason;
    } cases[] = {
        {{"account", "register", "username=bob", "email=bob@example.com"}, "\n", "no password"},
        {{"account", "register", "username=bob", "email=bob@example.com", "password="}, "", "the password is empty"},
        {{"account", "register", "username=bob", "email=bob"}, "secret words\n", "Invalid email..!"},
        {{"account", "login", "bob"}, "\n", "no password"},
        {{"account", "login", "bob", "--password-file", empty.string()}, "", "holds no password"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--service", url};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Ran ran = Client(args, c.input);
        SCOPED_TRACE(::testing::PrintToString(c.args));
        EXPECT_EQ(ran.status, 2) << ran.err;
        EXPECT_NE(ran.err.find(c.reason), std::string::npos) << ran.err;
    }
    // Nothing was registered on the way.
    EXPECT_NE(Client({"--service", url, "account", "login", "bob"}, "secret words\n").status, 0);
}

TEST_F(SchoolClientTest, AnInterruptAtThePasswordPromptGivesTheTerminalItsEchoBack) {
    int master = -1;
    // forkpty() makes the new terminal the child's controlling terminal. The client needs that to
    // prompt with echo switched off, and the kernel needs it to turn a typed Ctrl-C into a signal;
    // the pipes of an ordinary run give neither.
    const pid_t child = ::forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::execl(SCHOOL_CLIENT, SCHOOL_CLIENT, "--service", "http://127.0.0.1:9/", "account", "login", "ann", nullptr);
        ::_exit(127);
    }
    // Wait for the prompt, then type Ctrl-C as a person would.
    std::string seen;
    char buffer[256];
    // The prompt may arrive in pieces, so the text is collected until it holds the whole word.
    // With no output at all, 500 waits of 20 ms give up after about ten seconds.
    for (int i = 0; i < 500 && seen.find("Password:") == std::string::npos; ++i) {
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, 20) > 0) {
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n <= 0) break;
            seen.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ASSERT_NE(seen.find("Password:"), std::string::npos) << seen;
    termios during{};
    // The settings belong to the terminal, not to one end of it, so the master side shows what the
    // client has set. Echo must be off by now, or the check after the interrupt would prove
    // nothing.
    ASSERT_EQ(::tcgetattr(master, &during), 0);
    EXPECT_FALSE(during.c_lflag & ECHO);
    // Byte 3 is what Ctrl-C sends. The terminal turns it into SIGINT for the foreground process
    // group, which here is the client.
    ASSERT_EQ(::write(master, "\x03", 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The client has to die of the signal itself. Exiting with a code after restoring the echo
    // would fail here, since a calling shell could then not tell that it was interrupted.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    // Read after waitpid(), when the client can no longer change anything, and before the master
    // is closed.
    termios after{};
    ASSERT_EQ(::tcgetattr(master, &after), 0);
    EXPECT_TRUE(after.c_lflag & ECHO);
    ::close(master);
}

TEST_F(SchoolClientTest, EngineLogLinesFollowQuietAndVerbose) {
    // Nothing at the address: the account form's failure is logged at info level only.
    const std::string url = "http://127.0.0.1:1/";
    const Ran normal = Client({"--service", url, "board", "page", "A", "0", "1"});
    const Ran quiet = Client({"--quiet", "--service", url, "board", "page", "A", "0", "1"});
    const Ran verbose = Client({"--verbose", "--service", url, "board", "page", "A", "0", "1"});
    for (const Ran* ran : {&normal, &quiet, &verbose}) EXPECT_EQ(ran->status, 1);
    // Two kinds of line are told apart: "[error]" marks the engine's log, while "school-client:
    // error: " is the tool's own message. --quiet silences the first but must keep the second, or
    // a failure would go unexplained.
    EXPECT_NE(normal.err.find("[error]"), std::string::npos) << normal.err;
    EXPECT_EQ(quiet.err.find("[error]"), std::string::npos) << quiet.err;
    EXPECT_NE(quiet.err.find("school-client: error: "), std::string::npos) << quiet.err;
    EXPECT_NE(verbose.err.find("[error]"), std::string::npos) << verbose.err;
}

TEST_F(SchoolClientTest, LzfReadsStandardInputAndRestoresWhatItCompressed) {
    // 5000 equal bytes shrink greatly, so the size check below is certain to hold; short or random
    // data might not get smaller.
    const std::string text(5000, 'a');
    const auto in = folder_ / "in.txt", packed = folder_ / "packed.lzf", back = folder_ / "back.txt";
    std::ofstream(in) << text;
    // "-" names standard input, and --output keeps the binary result out of the captured stdout.
    Ran ran = Client({"lzf", "compress", "-", "--output", packed.string()}, text);
    ASSERT_EQ(ran.status, 0) << ran.err;
    EXPECT_LT(std::filesystem::file_size(packed), text.size());
    ran = Client({"lzf", "decompress", packed.string(), "-o", back.string()});
    ASSERT_EQ(ran.status, 0) << ran.err;
    std::stringstream restored;
    restored << std::ifstream(back).rdbuf();
    EXPECT_EQ(restored.str(), text);

    const Ran base64 = Client({"lzf", "compress", "--base64", in.string()});
    ASSERT_EQ(base64.status, 0);
    // The encoded text goes straight from one run's stdout to the next one's stdin, and the result
    // must match to the byte, with no newline added.
    ran = Client({"lzf", "decompress", "--base64", "-"}, base64.out);
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(ran.out, text);

    // in.txt holds the plain text, so it serves as input that was never compressed. The command
    // line is fine, hence 1 and not 2, as for the missing file below.
    ran = Client({"lzf", "decompress", in.string()});
    EXPECT_EQ(ran.status, 1);
    EXPECT_NE(ran.err.find("not an LZF stream"), std::string::npos) << ran.err;
    ran = Client({"lzf", "compress", (folder_ / "missing").string()});
    EXPECT_EQ(ran.status, 1);
    EXPECT_NE(ran.err.find("No such file or directory"), std::string::npos) << ran.err;
}

// The account commands speak as the board commands do: no address is a wrong command line
// with what to do, and the service's reason is shown once, where the account messages would
// drop it or repeat "error:".
TEST_F(SchoolClientTest, AccountFailuresKeepTheServicesReasonInOneWording) {
    // This runs before StartService() and without --service, so the client has no address from
    // anywhere.
    const Ran nowhere = Client({"account", "recover", "ann@family.example"});
    EXPECT_EQ(nowhere.status, 2);
    EXPECT_NE(nowhere.err.find("no service address: give --service URL or set SCHOOL_SERVICE_URL"), std::string::npos)
        << nowhere.err;

    StartService();  // without an outbox: it cannot send mails
    const std::string url = service_->BaseUrl();
    std::ofstream(folder_ / "password") << "ann's garden\n";
    const Ran made = Client({"--service", url, "account", "register", "--password-file", (folder_ / "password").string(),
                             "username=ann", "email=ann@family.example", "country=Ireland", "student1=Al"});
    ASSERT_EQ(made.status, 0) << made.err;
    // The account exists by now, so the refusal can only concern the mail.
    const Ran reset = Client({"--service", url, "account", "recover", "ann@family.example"});
    EXPECT_EQ(reset.status, 1);
    // The whole of stderr is compared, so a second "error:" or an extra line would fail the test.
    EXPECT_EQ(reset.err, "school-client: error: mail is not configured on this service\n");
    const Ran missing = Client({"--service", url, "account", "download", "999"});
    EXPECT_EQ(missing.status, 1);
    // Without the account's session the service tells no one whether an id exists.
    EXPECT_EQ(missing.err, "school-client: error: sign in to this account first\n");
}

}  // namespace
