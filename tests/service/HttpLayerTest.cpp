// The HTTP layer under clients that do not behave: trickling, oversized, odd.
#include <atomic>
#include <mutex>
#include <thread>

#include <sqlite3.h>

#include "tests/service/RawConnection.h"
#include "tests/service/ServiceFixture.h"

namespace service_test {
namespace {

using ServiceHttp = ServiceFixture;

// A page that needs no session, so tests use it to see whether the service still answers.
const std::string kPage = "//all2.php?leaderboard=words&start=0&limit=20";

TEST_F(ServiceHttp, TricklingClientsTakeNoThreadFromAFastOne) {
    options_.threads = 1;  // one event thread: a worker per slow client would leave none
    options_.keepAliveSeconds = 30;
    options_.requestDeadlineSeconds = 30;
    Start();
    // Holding the connections here keeps all 32 open until the test ends.
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < 32; ++i) {
        slow.push_back(std::make_unique<RawConnection>(service_->Port()));
        // The header line is left without its end, so the request stays incomplete and the service
        // has to go on waiting for it.
        ASSERT_TRUE(slow.back()->Send("GET " + kPage + " HTTP/1.1\r\nHost: x\r\nX-Slow: "));
    }
    for (int round = 0; round < 3; ++round) {
        for (auto& connection : slow) ASSERT_TRUE(connection->Send("a"));
        // Turns a blocked service into a failed test after 5 seconds. That is well below the
        // 30-second deadline, so a fast client is not answered merely because the slow ones were
        // cut.
        client_->set_read_timeout(5, 0);
        auto res = client_->Get(kPage.c_str());
        ASSERT_TRUE(res) << "a fast client was not answered while slow ones trickle";
        EXPECT_EQ(res->status, 200);
    }
}

TEST_F(ServiceHttp, ARequestThatTricklesIsCutAtTheDeadline) {
    // Kept long on purpose: with 30 seconds of allowed idling, only the 1-second deadline can
    // explain an early cut.
    options_.keepAliveSeconds = 30;
    options_.requestDeadlineSeconds = 1;
    Start();
    RawConnection slow(service_->Port());
    ASSERT_TRUE(slow.Send("GET " + kPage + " HTTP/1.1\r\nHost: x\r\n"));
    // A byte every 100 ms is never silent long enough for an idle timeout.
    bool cut = false;
    // Up to 100 rounds of 0.1 seconds give the service about 10 seconds to apply a deadline of 1.
    // The read serves as the pause and notices the closing; after the comma, Closed() supplies the
    // result. A failed send counts as a cut too.
    for (int i = 0; i < 100 && !cut; ++i) {
        cut = !slow.Send("X") || (slow.ReadUntilClosed(0.1), slow.Closed());
    }
    EXPECT_TRUE(cut);
    // The deadline counts from each request's start, so a kept connection is not cut for its age.
    RawConnection kept(service_->Port());
    // The connection stays open, so each read lasts its full 0.6 seconds. Three of them take about
    // 1.8 seconds, more than the deadline, and the last request is still answered.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(kept.Send("GET " + kPage + " HTTP/1.1\r\nHost: x\r\n\r\n"));
        EXPECT_EQ(RawConnection::Status(kept.ReadUntilClosed(0.6)), 200) << "request " << i;
    }
}

// Each limit has its own status, and a refused request must not harm the service for the clients
// that follow.
TEST_F(ServiceHttp, OversizedRequestsAreRefused) {
    Start();
    struct Case {
        std::string what;
        std::string request;
        int status;
    };
    std::string manyLines;
    for (int i = 0; i < 100000; ++i) manyLines += "X-" + std::to_string(i) + ": 1\r\n";
    std::string block;
    // Three headers of about 2,500 bytes make over 7,500 together. Each stays below the 4 KiB for
    // one header, so only the limit of 6 KiB for the whole block can refuse them.
    for (int i = 0; i < 3; ++i) block += "X-Part" + std::to_string(i) + ": " + std::string(2500, 'b') + "\r\n";
    const std::string path = Prefix() + kPage.substr(1);
    for (const Case& c : std::vector<Case>{
             {"one header over 4 KiB", "GET " + path + " HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(5000, 'a') + "\r\n\r\n", 431},
             {"a header block over 6 KiB", "GET " + path + " HTTP/1.1\r\nHost: x\r\n" + block + "\r\n", 431},
             {"a request line over 24 KiB", "GET " + path + "&x=" + std::string(24 * 1024 + 1, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n", 414},
             {"a body declared far over 1 MiB", "POST //checklogin.php HTTP/1.1\r\nHost: x\r\nContent-Length: 300000000\r\n\r\n", 413},
         }) {
        // A new connection for each case, since the refusal may close it. For the body of
        // 300,000,000 bytes only the length is sent, so the refusal has to come from the
        // declaration and not from counting what arrives.
        RawConnection connection(service_->Port());
        connection.Send(c.request);
        EXPECT_EQ(RawConnection::Status(connection.ReadUntilClosed(3)), c.status) << c.what;
    }
    {
        RawConnection connection(service_->Port());
        connection.Send("GET " + path + " HTTP/1.1\r\nHost: x\r\n" + manyLines + "\r\n");
        // Any error status will do here; what matters is that the service stops reading and closes
        // the connection.
        const int status = RawConnection::Status(connection.ReadUntilClosed(3));
        EXPECT_GE(status, 400) << "100,000 header lines";
        EXPECT_TRUE(connection.Closed());
    }
    EXPECT_EQ(client_->Get(kPage.c_str())->status, 200);  // and the service goes on
}

// A request for many overlapping ranges could make the reply far larger than the page, so the
// header is ignored and the page is sent once.
TEST_F(ServiceHttp, RangesAreNotServed) {
    Start();
    const std::string id = RegisterParent("Mona", "m@x.org", "pw");
    ASSERT_EQ(Get("/updateProgress.php?username=" + id + "&student=1&points=9&course=a&progress=")->status, 200);
    const std::string whole = Get("/getProgress.php?username=" + id)->body;
    std::string ranges = "bytes=0-0";
    // Gives 600 ranges in about 2,900 characters, below the 4 KiB for one header, so the request
    // is not refused for its size instead.
    for (int i = 1; i < 600; ++i) ranges += ",0-" + std::to_string(i % 50);  // within the header limit
    auto headers = SessionOf(id);
    headers.emplace("Range", ranges);
    auto res = client_->Get(("//getProgress.php?username=" + id).c_str(), headers);
    ASSERT_TRUE(res);
    // 200 and not 206: the answer is the ordinary whole page.
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, whole);
    EXPECT_FALSE(res->has_header("Content-Range"));
}

TEST_F(ServiceHttp, MethodsAndEscapedPathsAnswerAsDocumented) {
    Start();
    struct Case {
        std::string method, path;
        int status;
    };
    // An unknown script is 404 even with PUT, so the path is looked up before the method is
    // judged. An escaped slash or dot is not decoded to find the script, which leaves one spelling
    // for each path.
    for (const Case& c : std::vector<Case>{{"PUT", "//all2.php", 405},
                                           {"DELETE", "//all2.php", 405},
                                           {"PATCH", "//checklogin.php", 405},
                                           {"OPTIONS", "//checklogin.php", 405},
                                           {"PUT", "//nothing.php", 404},
                                           {"GET", "/%2fall2.php?leaderboard=words", 404},
                                           {"GET", "//all2%2ephp?leaderboard=words", 404},
                                           {"GET", "//all2.php?leaderboard=words", 200}}) {
        // Written by hand so that the escapes reach the service as they stand here, with no client
        // library changing them.
        RawConnection connection(service_->Port());
        // Asking for the close lets the read end with the reply instead of waiting out its 3
        // seconds.
        connection.Send(c.method + " " + c.path + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        EXPECT_EQ(RawConnection::Status(connection.ReadUntilClosed(3)), c.status) << c.method << " " << c.path;
    }
}

TEST_F(ServiceHttp, LogLinesArriveWhole) {
    // The sink itself takes no lock: the service hands it one line at a time.
    auto text = std::make_shared<std::string>();
    // Yielding after every character invites other threads in, so two calls at the same time would
    // mix their letters and break the comparison below.
    options_.log = [text](const std::string& line) {
        for (char c : line) {
            text->push_back(c);
            std::this_thread::yield();
        }
        text->push_back('\n');
    };
    Start();
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // The port is copied into the thread, which then needs nothing from the fixture.
        threads.emplace_back([port = service_->Port()] {
            httplib::Client client("127.0.0.1", port);
            for (int i = 0; i < 20; ++i) (void)client.Get(kPage.c_str());
        });
    }
    for (auto& thread : threads) thread.join();
    // Has to come before the text is read: once the service has stopped, no thread still appends
    // to it.
    service_->Stop();
    std::istringstream lines(*text);
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count)
        EXPECT_EQ(line, "GET //all2.php 200");
    // 8 threads with 20 requests each. The expected line holds the path without its query.
    EXPECT_EQ(count, 160);
}

TEST_F(ServiceHttp, FailedLoginsPerAddressMayBeLimitedWithoutLockingTheOwnerOut) {
    // Two failures use up the minute, so the third guess is the first to be refused.
    options_.loginAttemptsPerMinute = 2;
    Start();
    const std::string id = RegisterParent("Mona", "m@x.org", "pw");  // a login that worked counts nothing
    EXPECT_EQ(Login("Mona", "pw"), id);
    // Someone guessing from the same address uses the minute up...
    auto guesser = Stranger();
    auto guess = [&](const std::string& password) {
        return guesser->Post("//checklogin.php?&requiredForMobile=1",
                             httplib::Params{{"username", "Mona"}, {"password", Digest(password)}});
    };
    EXPECT_EQ(guess("a")->body, "-2");
    EXPECT_EQ(guess("b")->body, "-2");
    // The right password, to show that the limit and not the password decides: without it this
    // would be a login.
    auto refused = guess("pw");  // refused before the password is even looked at
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 429);
    EXPECT_NE(refused->body.find("error"), std::string::npos);
    // ...while the owner's device, signed in, still signs in.
    EXPECT_EQ(Login("Mona", "pw"), id);
    EXPECT_EQ(client_->Get(kPage.c_str())->status, 200);  // other scripts are not limited
}

// Password hashing is slow by design. Were it done on the event threads, a handful of logins would
// stop every page.
TEST_F(ServiceHttp, ALoginFloodQueuesForItsOwnThreadsOnly) {
    options_.fastPasswordHashing = false;  // the real cost
    options_.passwordThreads = 1;
    options_.threads = 2;
    Start();
    RegisterParent("Mona", "m@x.org", "pw");
    std::atomic<bool> flooding{true};
    std::vector<std::thread> flood;
    for (int t = 0; t < 8; ++t) {
        flood.emplace_back([&, port = service_->Port()] {
            httplib::Client client("127.0.0.1", port);
            // The right password, so every request goes through the full hashing.
            httplib::Params form{{"username", "Mona"}, {"password", Digest("pw")}};
            while (flooding) (void)client.Post("//checklogin.php", form);
        });
    }
    // Eight logins queue for one hashing thread; pages still have both event threads.
    client_->set_read_timeout(5, 0);
    for (int i = 0; i < 20; ++i) {
        auto res = client_->Get(kPage.c_str());
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
    }
    // Has to be cleared before the joins, as the threads loop until they see it.
    flooding = false;
    for (auto& thread : flood) thread.join();
}

// Registrations, reset mails, account changes and similar-account lookups are limited per
// address and per account, and what a stranger is refused never counts against the owner.
TEST_F(ServiceHttp, RegistrationsResetMailsChangesAndLookupsAreLimited) {
    // Mona, Ole and Per use up the three registrations, which makes Kai's the fourth and refused.
    options_.registrationsPerMinute = 3;
    options_.accountChangesPerMinute = 2;
    options_.similarLookupsPerMinute = 2;
    Start();
    const std::string id = RegisterParent("Mona", "m@x.org", "pw");
    RegisterParent("Ole", "o@x.org", "pw");
    RegisterParent("Per", "p@x.org", "pw");
    auto fourth = PostScript("register.php", {{"newAccountInfo", ClientRecord({{"username", "Kai"}, {"password", Digest("pw")},
                                                                             {"email", "k@x.org"}})}});
    ASSERT_TRUE(fourth);
    EXPECT_EQ(fourth->status, 429);

    // Two hundred reset requests for one address mail it twice.
    int mailed = 0, refused = 0;
    for (int i = 0; i < 200; ++i) {
        auto res = PostScript("requestpasswordreset.php", {{"email", ClientEscape("m@x.org")}});
        ASSERT_TRUE(res);
        // Adds 1 when the text was found and 0 otherwise; 2 successes and 198 refusals account for
        // all 200 requests.
        mailed += res->body.find("success") != std::string::npos;
        refused += res->status == 429;
    }
    EXPECT_EQ(mailed, 2);
    EXPECT_EQ(refused, 198);
    // The outbox agrees with the replies: a refused request mails nothing.
    EXPECT_EQ(OutboxMails().size(), 2u);

    // A stranger's refused uploads use up nothing of the owner's.
    auto stranger = Stranger();
    // Five tries are more than the limit of 2. If they counted against the account, the owner's
    // two uploads below would be refused.
    for (int i = 0; i < 5; ++i) {
        auto res = stranger->Post("//setaccountinfo.php?&requiredForMobile=1",
                                  httplib::Params{{"id", id}, {"info", ClientRecord({{"country", "x"}})}});
        EXPECT_EQ(res->body, "error: sign in to this account first");
    }
    EXPECT_EQ(Upload(id, {{"country", "Peru"}}), "success: account info saved");
    EXPECT_EQ(Upload(id, {{"country", "Chad"}}), "success: account info saved");
    auto third = PostScript("setaccountinfo.php", {{"id", id}, {"info", ClientRecord({{"country", "Mali"}})}});
    EXPECT_EQ(third->status, 429);
    // The last accepted value; the upload refused with 429 stored nothing.
    EXPECT_EQ(ValueOf(Download(id), "country"), "Chad");

    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(PostScript("getsimilaraccounts.php", {{"fieldNameToCheck", "country"}, {"fieldValueToMatch", "Norway"},
                                                        {"fieldNameToReturn", "country"}})->status, 200);
    EXPECT_EQ(PostScript("getsimilaraccounts.php", {{"fieldNameToCheck", "country"}, {"fieldValueToMatch", "Norway"},
                                                    {"fieldNameToReturn", "country"}})->status, 429);
}

// Scripts wait on the database off the event threads: a write stuck behind a lock for a second
// holds up neither the one event thread nor the other clients it serves.
TEST_F(ServiceHttp, AStuckDatabaseWriteHoldsUpNoOtherClient) {
    options_.threads = 1;
    Start();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(options_.db.c_str(), &db), SQLITE_OK);
    // A second connection takes the exclusive lock on the database file, so the service's write
    // has to wait until the COMMIT below.
    ASSERT_EQ(sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    std::thread post([&] {
        httplib::Client poster("127.0.0.1", service_->Port());
        const std::string points = "5";
        auto res = poster.Get(("//add.php?leaderboard=words&username=u&student=1&score=5&hash=" +
                               learning::LeaderboardScripts::ScoreHash("words", "u", points, kSecret))
                                  .c_str());
        EXPECT_TRUE(res && res->status == 200);
    });
    // Gives the post time to reach the lock; without the pause the requests below might run before
    // anything is stuck.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the post waits on the lock
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 20; ++i) {
        httplib::Client other("127.0.0.1", service_->Port());
        auto res = other.Get("//getregistrationform.php");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
    }
    // The lock is still held at this point, so 20 answers within half a second cannot have waited
    // for it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // Releases the lock, and must come before the join: the posting thread only ends once its
    // write went through.
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    post.join();
}

}  // namespace
}  // namespace service_test
