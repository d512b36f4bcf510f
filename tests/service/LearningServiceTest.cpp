/*
 * Tests the service as a whole: starting with good and bad settings, restarting on the same file,
 * addresses, body sizes, logs, parallel clients and file permissions. A test adjusts options_
 * before Start, talks to the service over HTTP, and stops or drops service_ when it needs the
 * database for something else. That order matters because a running service locks its database,
 * and a second start on the same file is refused. Where the state on disk counts, the tests turn
 * to SQLite, the file system or a forked process directly.
 */
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <cstdlib>
#include <mutex>
#include <thread>

#include "service/SqliteStorage.h"
#include "tests/service/ServiceFixture.h"

#include <fstream>

namespace service_test {
namespace {

using ServiceLifecycle = ServiceFixture;

TEST_F(ServiceLifecycle, DataSurvivesARestartOnTheSameFile) {
    Start();
    const std::string id = RegisterParent("Mona", "m@x.org", "pw");
    ASSERT_TRUE(PostScore("words", id, "1", "Ann", 30));
    ASSERT_TRUE(PostScore("words", id, "2", "Ben", 20));
    ASSERT_EQ(Get("/updateProgress.php?username=" + id + "&student=1&points=9&course=a&progress=")->status, 200);
    // The answers are kept as whole texts, so after the restart the order, the positions and every
    // field have to come back exactly alike.
    const std::string page = Get("/all2.php?leaderboard=words&start=0&limit=20")->body;
    const std::string progress = Get("/getProgress.php?username=" + id)->body;

    service_->Stop();
    Start();
    EXPECT_EQ(Login("Mona", "pw"), id);
    EXPECT_EQ(ValueOf(Download(id), "student2"), "Ben");
    EXPECT_EQ(Get("/all2.php?leaderboard=words&start=0&limit=20")->body, page);
    EXPECT_EQ(Get("/getProgress.php?username=" + id)->body, progress);
    // A new account after the restart must not be given an id that is already taken.
    EXPECT_NE(RegisterParent("Ole", "o@x.org", "pw"), id);
}

TEST_F(ServiceLifecycle, ScriptsAnswerUnderTheBasePathWithOneOrTwoSlashes) {
    options_.basePath = "/school/";
    Start();
    EXPECT_EQ(service_->BaseUrl(), "http://127.0.0.1:" + std::to_string(service_->Port()) + "/school/");
    struct Case {
        std::string path;
        int status;
    };
    // One or two slashes may follow the base path, but not three, and not none. A script outside
    // the base path or in a subfolder is unknown and gives 404. checklogin.php exists but does not
    // answer GET, hence 405.
    for (const Case& c : std::vector<Case>{{"/school//getregistrationform.php?&requiredForMobile=1", 200},
                                           {"/school/getregistrationform.php", 200},
                                           {"/school///getregistrationform.php", 404},
                                           {"//getregistrationform.php", 404},
                                           {"/schoolgetregistrationform.php", 404},
                                           {"/school//nothing.php", 404},
                                           {"/school//sub/getregistrationform.php", 404},
                                           {"/school//checklogin.php", 405}}) {
        auto res = client_->Get(c.path.c_str());
        ASSERT_TRUE(res) << c.path;
        EXPECT_EQ(res->status, c.status) << c.path;
        if (c.status != 200) {
            EXPECT_NE(res->body.find("error"), std::string::npos) << c.path;
        }
    }
    // The script refused above with 405 answers a POST: -2, as no such user is registered.
    EXPECT_EQ(client_->Post("/school/checklogin.php", "username=a&password=b", "application/x-www-form-urlencoded")->body,
              "-2");
}

TEST_F(ServiceLifecycle, BodiesUpToOneMebibyteAreReadAndLargerOnesRefused) {
    Start();
    const std::string id = RegisterParent("Mona", "m@x.org", "pw");
    // Far beyond what an HTTP layer's usual small-form limit would take.
    const std::string info = std::string(600 * 1024, 'x');
    EXPECT_EQ(Upload(id, {{"custominfo", info}}), "success: account info saved");
    EXPECT_EQ(ValueOf(Download(id), "custominfo"), info);

    // The value alone fills one mebibyte, so the id and the field names around it push the body
    // over the limit.
    auto res = PostScript("setaccountinfo.php", {{"id", id}, {"info", ClientRecord({{"custominfo", std::string(1024 * 1024, 'y')}})}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 413);
    // The refused body changed nothing: the 600 KiB text from the earlier upload is still there.
    EXPECT_EQ(ValueOf(Download(id), "custominfo"), info);
}

TEST_F(ServiceLifecycle, StartRefusesSettingsItCannotServe) {
    struct Case {
        std::string what;
        std::function<void(learning::ServiceOptions&)> change;
        std::string errorHolds;
    };
    ::unsetenv("SCHOOL_LEADERBOARD_SECRET");
    // The environment variable is removed above, since it could otherwise supply the secret that
    // the first row clears. Each row pairs a change to the options with words its error must hold,
    // so a start refused for another reason fails too.
    for (const Case& c : std::vector<Case>{
             {"no secret", [](auto& o) { o.secret.clear(); }, "secret"},
             {"no database", [](auto& o) { o.db.clear(); }, "database"},
             {"database in a missing folder", [this](auto& o) { o.db = (folder_ / "missing" / "x.db").string(); },
              "cannot open the database"},
             {"activation without outbox", [](auto& o) { o.requireActivation = true, o.outbox.clear(); }, "outbox"},
             {"base path with a query", [](auto& o) { o.basePath = "/x?y"; }, "base path"},
         }) {
        // Each row works on a new copy, so a setting spoiled in one row does not carry over to the
        // next.
        learning::ServiceOptions options = options_;
        c.change(options);
        auto started = learning::LearningService::Start(options);
        EXPECT_FALSE(started) << c.what;
        EXPECT_NE(started.error.find(c.errorHolds), std::string::npos) << c.what << ": " << started.error;
    }

    // A port already in use: the system's reason, and no database file left behind.
    Start();
    learning::ServiceOptions same = options_;
    same.port = service_->Port();
    // A database of its own keeps the lock on the first file out of this case, which leaves the
    // port as the one thing in conflict.
    same.db = (folder_ / "second.db").string();
    auto clash = learning::LearningService::Start(same);
    EXPECT_FALSE(clash);
    EXPECT_NE(clash.error.find("cannot listen"), std::string::npos) << clash.error;
    EXPECT_NE(clash.error.find(std::strerror(EADDRINUSE)), std::string::npos) << clash.error;
    // This holds only if the port is claimed before the database file is created.
    EXPECT_FALSE(std::filesystem::exists(same.db));

    // A second service on the same database file.
    learning::ServiceOptions second = options_;
    // Port 0 lets the system choose a free one, so here the database is all that the two services
    // share.
    second.port = 0;
    auto twice = learning::LearningService::Start(second);
    EXPECT_FALSE(twice);
    EXPECT_NE(twice.error.find("another service is using the database"), std::string::npos) << twice.error;
    service_->Stop();
    EXPECT_TRUE(learning::LearningService::Start(second)) << "the lock ends with the service";
}

TEST_F(ServiceLifecycle, ADatabaseItCannotWriteIsRefusedAtStart) {
    Start();
    ASSERT_GT(std::stoll(RegisterParent("Mona", "m@x.org", "pw")), 0);
    // Ends the service so that its lock is gone and the next start is judged by the file
    // permissions alone.
    service_.reset();
    // Permissions do not hold the superuser back, so the check runs as an ordinary user.
    std::filesystem::permissions(folder_, std::filesystem::perms::all);
    // SQLite may remove the -wal and -shm files when the last connection closes, so those that are
    // missing are skipped.
    for (const char* suffix : {"", "-wal", "-shm", ".lock"}) {
        const std::string file = options_.db + suffix;
        if (!std::filesystem::exists(file)) continue;
        std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                               std::filesystem::perms::others_read);
    }
    // The lock file stays writable, so the start gets past it and fails at the database itself.
    std::filesystem::permissions(options_.db + ".lock", std::filesystem::perms::all);
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    // Giving up the superuser's rights cannot be undone, so it happens in a child process and the
    // test itself keeps its rights.
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(pipeFds[0]);
        // The group has to change first: once the user has changed, the process may no longer have
        // the right to do it. Exit code 2 tells the parent that the rights could not be dropped.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
        auto started = learning::LearningService::Start(options_);
        const std::string error = started ? "(started)" : started.error;
        (void)!::write(pipeFds[1], error.data(), error.size());
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string error;
    char buffer[512];
    // Reading ends when no write end is open any more, which is why the parent closes its own copy
    // first. Reading before waiting also keeps the child from blocking on a full pipe.
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) error.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child that could not drop its rights ends with 2 and stops the test here, before its empty
    // message is judged.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_NE(error.find("cannot be written"), std::string::npos) << error;
}

TEST_F(ServiceLifecycle, TheSecretMayComeFromTheEnvironment) {
    ::setenv("SCHOOL_LEADERBOARD_SECRET", "from the environment", 1);
    // The fixture's own secret is cleared so that the one from the environment, set just above, is
    // used.
    options_.secret.clear();
    Start();
    EXPECT_EQ(service_->Secret(), "from the environment");
    EXPECT_EQ(PostScore("words", "1", "1", "Ann", 5, "from the environment")->status, 200);
    // The fixture's usual secret is refused now, so the value from the environment is the one that
    // counts.
    EXPECT_EQ(PostScore("words", "1", "1", "Ann", 5, kSecret)->status, 403);
}

TEST_F(ServiceLifecycle, ADatabaseFromANewerServiceIsLeftAlone) {
    Start();
    // The service is ended before another connection changes its database.
    service_.reset();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(options_.db.c_str(), &db), SQLITE_OK);
    // Counting from the current schema version keeps this test valid when that number grows.
    const std::string bump =
        "UPDATE schema_version SET version = " + std::to_string(learning::SqliteStorage::SchemaVersion() + 1);
    ASSERT_EQ(sqlite3_exec(db, bump.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    auto started = learning::LearningService::Start(options_);
    EXPECT_FALSE(started);
    EXPECT_NE(started.error.find("newer"), std::string::npos) << started.error;
}

TEST_F(ServiceLifecycle, LogsNameRequestsButHoldNoPasswordDigestHashOrSecret) {
    // The lines and their mutex are shared with the log function, which the service may still call
    // after this test's local variables are gone. The mutex is needed because requests can be
    // logged from several threads.
    auto lines = std::make_shared<std::vector<std::string>>();
    auto mutex = std::make_shared<std::mutex>();
    options_.log = [lines, mutex](const std::string& line) {
        std::lock_guard lock(*mutex);
        lines->push_back(line);
    };
    Start();
    const std::string id = RegisterParent("Mona", "m@x.org", "pass phrase");
    ASSERT_EQ(PostScore("words", id, "1", "Ann", 30)->status, 200);
    Post("requestpasswordreset.php", {{"email", ClientEscape("m@x.org")}});
    // The code is whatever follows "code=" in the mailed link; the 5 is the length of that text.
    const std::string code = OutboxMails().at(0)["link"].get<std::string>().substr(
        OutboxMails().at(0)["link"].get<std::string>().find("code=") + 5);
    Get("/resetpassword.php?code=" + code);
    service_->Stop();

    std::lock_guard lock(*mutex);
    ASSERT_FALSE(lines->empty());
    // Without this a log that names no requests would pass, since it holds no secrets either.
    bool sawLogin = false;
    for (const auto& line : *lines) {
        sawLogin = sawLogin || line.find("checklogin.php") != std::string::npos;
        // The score hash is built from the same user, score and secret as the post above, so it is
        // the very text that stood in that request's address.
        for (const std::string& secret : {Digest("pass phrase"), std::string("pass phrase"), kSecret, code,
                                          learning::LeaderboardScripts::ScoreHash("words", id, "30", kSecret)}) {
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
        }
    }
    EXPECT_TRUE(sawLogin);
}

TEST_F(ServiceLifecycle, ConcurrentClientsAllGetTheirAnswers) {
    options_.registrationsPerMinute = 0;  // eighty registrations from one address
    Start();
    const int port = service_->Port();
    std::vector<std::thread> threads;
    // Each thread writes to its own string, so no lock is needed, and the results are checked in
    // the main thread after all have ended.
    std::vector<std::string> failures(8);
    for (int t = 0; t < 8; ++t) {
        // t is copied because the loop goes on changing it. The rest may be captured by reference,
        // as the threads are joined before those variables go away.
        threads.emplace_back([&, t] {
            httplib::Client client("127.0.0.1", port);
            client.set_url_encode(false);
            for (int i = 0; i < 10; ++i) {
                const std::string user = "u" + std::to_string(t) + "_" + std::to_string(i);
                httplib::Params form{{"newAccountInfo", ClientRecord({{"username", user},
                                                                      {"password", Digest("pw")},
                                                                      {"email", user + "@x.org"}})}};
                auto reg = client.Post("//register.php?&requiredForMobile=1", form);
                if (!reg || reg->body.find("success") == std::string::npos) failures[t] += "register " + user + "; ";
                // No two threads share a score: thread 3 posts 300 to 309, and the highest of all
                // is 7 * 100 + 9 = 709.
                const std::string score = std::to_string(t * 100 + i);
                auto add = client.Get(("//add.php?leaderboard=race&username=" + user + "&student=1&score=" + score +
                                       "&hash=" + learning::LeaderboardScripts::ScoreHash("race", user, score, kSecret))
                                          .c_str());
                if (!add || add->status != 200) failures[t] += "add " + user + "; ";
                auto page = client.Get("//all2.php?leaderboard=race&start=0&limit=5");
                if (!page || page->status != 200) failures[t] += "page " + user + "; ";
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (const auto& f : failures) EXPECT_EQ(f, "");
    auto page = Json(Get("/all2.php?leaderboard=race&start=0&limit=1"));
    // Eight threads with ten users each give 80 entries, so a smaller count means that a post was
    // answered but lost.
    EXPECT_EQ(page["count"], 80);
    EXPECT_NE(page["results"].get<std::string>().find("\"score\":709"), std::string::npos);
}

// Accounts, password hashes, sessions and mailed links: the database, the files beside it and
// the outbox are readable by their owner only, also an outbox that was there before.
TEST_F(ServiceLifecycle, TheDatabaseItsFilesAndTheOutboxAreTheOwnersOnly) {
    {
        std::ofstream existing(options_.outbox);
        existing << "";
    }
    // The outbox is made readable to others on purpose, whatever the default mode for new files,
    // so the service has to tighten a file it did not create.
    std::filesystem::permissions(options_.outbox, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                                      std::filesystem::perms::group_read | std::filesystem::perms::others_read);
    Start();
    RegisterParent("Mona", "m@x.org", "pw");
    // A mailed link makes the service write to the outbox, and the registration before it writes
    // to the database. The files are then checked while the service still runs, as -wal and -shm
    // may vanish when it stops.
    ASSERT_EQ(Post("requestpasswordreset.php", {{"email", ClientEscape("m@x.org")}}),
              "success: a password reset link was mailed");
    const auto ownerOnly = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
    int checked = 0;
    for (const std::string& file : {options_.db, options_.db + "-wal", options_.db + "-shm", options_.db + ".lock",
                                    options_.outbox}) {
        if (!std::filesystem::exists(file)) continue;
        ++checked;
        EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all, ownerOnly) << file;
    }
    // Missing files are skipped above, so this makes sure that all five were there and were really
    // checked.
    EXPECT_EQ(checked, 5);
}

}  // namespace
}  // namespace service_test
