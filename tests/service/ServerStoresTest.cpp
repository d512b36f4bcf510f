// Several services on one PostgreSQL database and one Redis server answer as one service
// would, also while they post at once, and leaderboards keep answering from the database
// when Redis is down, behind or emptied.
#include <hiredis/hiredis.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string_view>
#include <thread>

#include "tests/service/ServiceFixture.h"

namespace service_test {
namespace {

// Runs two or more services against one PostgreSQL database and one Redis prefix, and checks their
// HTTP replies against each other and against what SQL and Redis commands report directly. The
// usual path is to start a service, post scores, disturb Redis or a service, then read pages and
// ranks again. The database order is the expected result, while the Redis copy may lag and is
// polled until it catches up. Services started here share the fixture's options, so a test that
// changes an option does so before starting the service that needs it.
class ServiceStores : public ServiceFixture {
protected:
    // The caller owns the returned service. A failed start is only recorded by EXPECT_TRUE and
    // does not end the test, so callers check the pointer with ASSERT_TRUE before using it.
    std::unique_ptr<learning::LearningService> Another(learning::ServiceOptions options) {
        auto started = learning::LearningService::Start(std::move(options));
        EXPECT_TRUE(started) << started.error;
        return std::move(started.service);
    }

    // Builds a signed score post. The same decimal text goes into the query and the hash, so the
    // two agree. Board and user are inserted without URL escaping, so pass plain characters only.
    // The student is fixed at 1, which is why the rank queries for these users also ask for
    // student=1.
    static std::string AddPath(const std::string& board, const std::string& user, int score) {
        const std::string points = std::to_string(score);
        return "//add.php?leaderboard=" + board + "&username=" + user + "&student=1&student_name=S&score=" + points +
               "&hash=" + learning::LeaderboardScripts::ScoreHash(board, user, points, kSecret);
    }

    // Scores of a page in order; counts entries out of order or with a wrong position.
    static std::vector<int> Scores(const nlohmann::json& page, int& faults) {
        std::vector<int> scores;
        // The page is JSON, but its results field is a string holding one JSON object per entry,
        // joined by '|'. It therefore has to be split and each piece parsed again.
        const std::string results = page["results"];
        std::size_t start = 0;
        while (start < results.size()) {
            const std::size_t end = results.find('|', start);
            // For the last entry `end` is npos, and the huge length that results is cut by substr
            // to what remains of the string.
            auto entry = nlohmann::json::parse(results.substr(start, end - start));
            // Equal neighbours are fine and only a rise is a fault: 30, 30, 20 counts none, while
            // 20, 30 counts one.
            if (!scores.empty() && entry["score"].get<int>() > scores.back()) ++faults;
            scores.push_back(entry["score"]);
            // The score was just added, so the size is the expected position counted from 1. This
            // holds only for pages requested with start=0.
            if (entry["position"].get<std::size_t>() != scores.size()) ++faults;
            if (end == std::string::npos) break;
            start = end + 1;
        }
        return scores;
    }

    std::string Body(int port, const std::string& path) {
        httplib::Client client("127.0.0.1", port);
        // Sends the path exactly as written, including the doubled leading slash and the
        // parameters already in it.
        client.set_url_encode(false);
        auto res = client.Get(path.c_str());
        EXPECT_TRUE(res) << path;
        // A failed request is recorded as a test failure and yields an empty string, which a plain
        // json::parse in the caller would then reject with an exception.
        return res ? res->body : "";
    }

    long long ZCard(const std::string& board) {
        redisReply* count = Redis({"ZCARD", options_.redisPrefix + "order:" + board});
        // Redis answers 0 for a key that does not exist, so -1 is kept apart to mean that no reply
        // came at all.
        const long long n = count ? count->integer : -1;
        if (count) freeReplyObject(count);
        return n;
    }
    std::string RedisText(const std::vector<std::string>& words) {
        redisReply* reply = Redis(words);
        // A missing key, an error or a reply of another type gives an empty string, so callers
        // that need a value must check for that.
        std::string text = reply && reply->type == REDIS_REPLY_STRING ? std::string(reply->str, reply->len) : "";
        if (reply) freeReplyObject(reply);
        return text;
    }
    // Polls for about three seconds, plus the time the condition itself takes. The condition can
    // run up to 301 times, so it should only look and not change anything.
    static bool Eventually(const std::function<bool()>& condition) {
        for (int i = 0; i < 300; ++i) {
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return condition();
    }

    // The leaderboard as the database holds it: user names best first.
    std::vector<std::string> Truth(const std::string& board) {
        std::vector<std::string> names;
        PGconn* c = PQconnectdb(options_.db.c_str());
        // Ties go to whoever reached the score first, then to the lower id. The temporary array of
        // parameters lives until the end of this full expression, which covers the call.
        PGresult* r = PQexecParams(c, "SELECT username FROM scores WHERE leaderboard = $1 ORDER BY score DESC, reached, id",
                                   1, nullptr, std::vector<const char*>{board.c_str()}.data(), nullptr, nullptr, 0);
        // A failed connection or query has no rows and so gives an empty list, the same as an
        // empty leaderboard.
        for (int i = 0; i < PQntuples(r); ++i) names.emplace_back(PQgetvalue(r, i, 0));
        PQclear(r);
        PQfinish(c);
        return names;
    }
    // The user names of a whole page, in the order served.
    std::vector<std::string> Served(int port, const std::string& board) {
        std::vector<std::string> names;
        // The last argument turns off parse exceptions: a reply that is not JSON becomes a
        // discarded value, fails the is_object check and gives an empty list. The limit of 100 has
        // to stay above the size of the boards tested, or the page would not be whole.
        auto page = nlohmann::json::parse(Body(port, "//all2.php?leaderboard=" + board + "&start=0&limit=100"), nullptr, false);
        if (!page.is_object()) return names;
        const std::string results = page["results"];
        for (std::size_t start = 0; start < results.size();) {
            const std::size_t end = results.find('|', start);
            names.push_back(nlohmann::json::parse(results.substr(start, end - start))["username"]);
            if (end == std::string::npos) break;
            start = end + 1;
        }
        return names;
    }

    // Runs a command on the tests' Redis server.
    redisReply* Redis(const std::vector<std::string>& words) {
        const std::string url = stores_.redis.substr(std::string("redis://").size());
        redisContext* c = redisConnect(url.substr(0, url.rfind(':')).c_str(), std::stoi(url.substr(url.rfind(':') + 1)));
        std::vector<const char*> argv;
        std::vector<std::size_t> lengths;
        // Lengths travel with the pointers, so a word containing spaces or zero bytes still
        // arrives as one argument. The pointers refer into `words`, which outlives the call.
        for (const auto& w : words) argv.push_back(w.data()), lengths.push_back(w.size());
        auto* reply = static_cast<redisReply*>(
            redisCommandArgv(c, static_cast<int>(argv.size()), argv.data(), lengths.data()));
        // The reply does not belong to the connection and stays valid after this. The caller must
        // release it with freeReplyObject.
        redisFree(c);
        return reply;
    }
};

TEST_F(ServiceStores, TwoServicesPostingAtOnceKeepOneOrderEveryBestScoreAndOneAccountPerName) {
    Start();
    auto other = Another(options_);
    ASSERT_TRUE(other);
    const std::vector<int> ports{service_->Port(), other->Port()};
    constexpr int kEntries = 40;
    // Every user exists before the threads start, so the later posts only change scores and the
    // board keeps exactly 40 entries.
    for (int i = 0; i < kEntries; ++i)
        ASSERT_EQ(Get(AddPath("race", "u" + std::to_string(i), i).substr(1))->status, 200);

    std::atomic<bool> posting{true};
    std::mutex bestMutex;
    std::vector<int> best(kEntries);
    // Starts from the seeded scores, because a random post below the seed must not lower what is
    // expected.
    for (int i = 0; i < kEntries; ++i) best[static_cast<std::size_t>(i)] = i;
    std::vector<std::thread> posters;
    for (int t = 0; t < 4; ++t) {
        posters.emplace_back([&, t] {
            // Threads 0 and 2 post to the first service, 1 and 3 to the second, so both write to
            // the same entries at once.
            httplib::Client client("127.0.0.1", ports[static_cast<std::size_t>(t % 2)]);
            std::mt19937 random(static_cast<unsigned>(t));
            while (posting) {
                const int entry = static_cast<int>(random() % kEntries);
                const int score = static_cast<int>(random() % 5000);
                auto res = client.Get(AddPath("race", "u" + std::to_string(entry), score).c_str());
                if (res && res->status == 200) {
                    std::lock_guard lock(bestMutex);
                    auto& b = best[static_cast<std::size_t>(entry)];
                    // Only a higher score replaces the stored one: 4000 followed by 1200 leaves
                    // 4000. Keeping a maximum also makes the order in which threads take the lock
                    // irrelevant.
                    b = std::max(b, score);
                }
            }
        });
    }
    // The same name registered through both services at once.
    std::vector<std::string> replies(8);
    std::vector<std::thread> registrations;
    for (std::size_t t = 0; t < replies.size(); ++t) {
        registrations.emplace_back([&, t] {
            httplib::Client client("127.0.0.1", ports[t % 2]);
            // Each thread has its own email, so the user name is the only thing the registrations
            // can clash on.
            const std::string email = "race" + std::to_string(t) + "@x.org";
            httplib::Params form{{"newAccountInfo", ClientRecord({{"username", "Race"}, {"password", Digest("pw")},
                                                                  {"email", email}})}};
            auto res = client.Post("//register.php", form);
            // Each thread writes only its own slot of a vector that is never resized, so no lock
            // is needed.
            replies[t] = res ? res->body : "(no answer)";
        });
    }
    int faults = 0;
    // These reads alternate between the services while the posters are still running, so a page
    // caught halfway through a move would show up as a fault.
    for (int read = 0; read < 300; ++read) {
        auto page = nlohmann::json::parse(Body(ports[static_cast<std::size_t>(read % 2)],
                                               "//all2.php?leaderboard=race&start=0&limit=" +
                                                   std::to_string(kEntries)));
        EXPECT_EQ(page["count"], kEntries);
        Scores(page, faults);
    }
    // The flag must drop before the joins, or the posters would never finish. Once they are
    // joined, `best` can be read without the mutex.
    posting = false;
    for (auto& thread : posters) thread.join();
    for (auto& thread : registrations) thread.join();
    EXPECT_EQ(faults, 0) << "entries out of order or at a wrong position";

    const std::string whole = "//all2.php?leaderboard=race&start=0&limit=100";
    EXPECT_EQ(Body(ports[0], whole), Body(ports[1], whole));
    std::vector<int> expected = best;
    // Sorting through reverse iterators leaves the scores highest first, as the page lists them.
    std::sort(expected.rbegin(), expected.rend());
    EXPECT_EQ(Scores(nlohmann::json::parse(Body(ports[1], whole)), faults), expected) << "a best score was lost";

    EXPECT_EQ(std::count(replies.begin(), replies.end(), "success: new account registered"), 1);
    for (const auto& reply : replies) {
        if (reply.find("success") == std::string::npos) {
            // The data is in PostgreSQL, yet a taken name is expected to be reported in MySQL's
            // wording, down to the closing parenthesis.
            EXPECT_EQ(reply, "MySQL error 1062: Duplicate entry 'Race' for key 'username')");
        }
    }
}

TEST_F(ServiceStores, LeaderboardsAnswerFromTheDatabaseWhenRedisIsDownBehindOrEmptied) {
    Start();
    // Taking i % 7 makes many ties. Four users share the top score of 6, so a page from start=3
    // begins inside a tie and also tests the order among equals.
    for (int i = 0; i < 30; ++i) ASSERT_EQ(PostScore("words", "u" + std::to_string(i), "1", "S", i % 7)->status, 200);
    const std::string page = "//all2.php?leaderboard=words&start=3&limit=12";
    const std::string rank = "//get.php?leaderboard=words&username=u9&student=1";
    const std::string pageBefore = Body(service_->Port(), page);
    const std::string rankBefore = Body(service_->Port(), rank);

    // A service that cannot reach Redis answers the same, and its posts leave Redis behind.
    learning::ServiceOptions down = options_;
    // Only the Redis address changes. Database and key prefix stay shared, so posts made through
    // this service reach the other one only by way of the database.
    down.redis = "redis://127.0.0.1:1";
    auto blind = Another(down);
    ASSERT_TRUE(blind);
    EXPECT_EQ(Body(blind->Port(), page), pageBefore);
    EXPECT_EQ(Body(blind->Port(), rank), rankBefore);
    httplib::Client client("127.0.0.1", blind->Port());
    // Scores from 130 to 139 beat all the earlier ones, so these ten users take the top and push
    // the others down the requested page.
    for (int i = 30; i < 40; ++i) ASSERT_EQ(client.Get(AddPath("words", "u" + std::to_string(i), 100 + i).c_str())->status, 200);
    const std::string pageAfter = Body(blind->Port(), page);
    // Without a visible change here, the comparison that follows would pass even if the other
    // service still served its old order.
    EXPECT_NE(pageAfter, pageBefore);
    EXPECT_EQ(Body(service_->Port(), page), pageAfter) << "the service with Redis did not see the missed posts";
    EXPECT_EQ(Body(service_->Port(), rank), Body(blind->Port(), rank));

    // It noticed and rebuilt the order in Redis, in the background: the whole leaderboard is
    // there again.
    EXPECT_TRUE(Eventually([&] { return ZCard("words") == 40; }));

    // Redis emptied (a restart without its data): rebuilt when next asked.
    freeReplyObject(Redis({"DEL", options_.redisPrefix + "order:words", options_.redisPrefix + "members:words",
                           options_.redisPrefix + "version:words"}));
    EXPECT_EQ(Body(service_->Port(), page), pageAfter);
    ASSERT_EQ(PostScore("words", "u0", "1", "S", 1000)->status, 200);
    auto top = nlohmann::json::parse(Body(service_->Port(), "//all2.php?leaderboard=words&start=0&limit=1"));
    // The entry is JSON text inside a string, so the name is searched for as text rather than read
    // as a field.
    EXPECT_NE(std::string(top["results"]).find("\"username\":\"u0\""), std::string::npos) << top.dump();
    EXPECT_EQ(Body(blind->Port(), page), Body(service_->Port(), page));
}

// The database is the record: a Redis that is ahead of it, or holds another order under a
// stamp of the same count (a post that moved Redis and then died before its commit, with
// another committed in its place), is noticed by the next read, which answers from the
// database, and is written anew.
TEST_F(ServiceStores, ARedisAheadOfTheDatabaseOrHoldingAnotherOrderIsNoticedAndRepaired) {
    Start();
    for (int i = 0; i < 12; ++i) ASSERT_EQ(PostScore("words", "u" + std::to_string(i), "1", "S", 10 + i)->status, 200);
    const std::vector<std::string> truth = Truth("words");
    ASSERT_EQ(Served(service_->Port(), "words"), truth);
    const std::string version = options_.redisPrefix + "version:words";
    // Saved while Redis and the database agree. No scores are posted during the damage cases, so a
    // completed repair must bring back exactly this value.
    const std::string stamp = RedisText({"GET", version});
    ASSERT_FALSE(stamp.empty());
    // The stamp is a count, a colon and a further part. The cases below forge one part or the
    // other.
    const std::string count = stamp.substr(0, stamp.find(':'));

    struct Case {
        const char* what;
        std::function<void()> damage;
    };
    // The cases run in turn, and the loop waits for the repair after each, so the second damages a
    // correct order again.
    const Case cases[] = {
        {"ahead", [&] { freeReplyObject(Redis({"SET", version, std::to_string(std::stoll(count) + 1) + ":feedfacefeedface"})); }},
        {"another order of the same count", [&] {
             // The real leader gone, a stranger in first place.
             redisReply* first = Redis({"ZRANGE", options_.redisPrefix + "order:words", "0", "0"});
             // The lowest rank in the sorted set is the leader. A failed ASSERT leaves only this
             // lambda, not the whole test.
             ASSERT_TRUE(first && first->elements == 1);
             freeReplyObject(Redis({"ZREM", options_.redisPrefix + "order:words", first->element[0]->str}));
             // Freed only now, because the ZREM above still reads the member's text from this
             // reply.
             freeReplyObject(first);
             // One member out and one in keeps the set at 12, so its size does not give the damage
             // away.
             freeReplyObject(Redis({"ZADD", options_.redisPrefix + "order:words", "0", "0000000000000000000000000000000000000001"}));
             freeReplyObject(Redis({"SET", version, count + ":0123456789abcdef"}));
         }},
    };
    for (const Case& c : cases) {
        c.damage();
        // This is the first read after the damage. It must already be right, before any repair has
        // had time to finish.
        EXPECT_EQ(Served(service_->Port(), "words"), truth) << c.what;
        EXPECT_EQ(Json(Get("/get.php?leaderboard=words&username=u11&student=1"))["position"], 1) << c.what;
        // The size alone would not do, since the second case leaves 12 members, so the stamp has
        // to match as well.
        EXPECT_TRUE(Eventually([&] { return RedisText({"GET", version}) == stamp && ZCard("words") == 12; })) << c.what;
        EXPECT_EQ(Served(service_->Port(), "words"), truth) << c.what;
    }
    // Later posts land in the repaired order.
    ASSERT_EQ(PostScore("words", "u0", "1", "S", 1000)->status, 200);
    EXPECT_EQ(Served(service_->Port(), "words").front(), "u0");
    EXPECT_EQ(Served(service_->Port(), "words"), Truth("words"));
}

// A Redis that takes connections and never answers (stopped, not closed): requests wait on it
// a quarter of a second once, then it is left alone for a while, and the database answers.
TEST_F(ServiceStores, AHungRedisCostsAMomentNotEveryRequest) {
    Start();
    for (int i = 0; i < 20; ++i) ASSERT_EQ(PostScore("words", "u" + std::to_string(i), "1", "S", i)->status, 200);
    auto results = [&](int port) {
        return nlohmann::json::parse(Body(port, "//all2.php?leaderboard=words&start=5&limit=5"))["results"];
    };
    const auto page = results(service_->Port());

    // The address is bound with port 0, so the system picks a free one, and getsockname then tells
    // which.
    const int hung = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(hung, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(hung, 128), 0);  // connections complete in the backlog; nothing reads them
    socklen_t length = sizeof address;
    ::getsockname(hung, reinterpret_cast<sockaddr*>(&address), &length);
    learning::ServiceOptions stalled = options_;
    stalled.redis = "redis://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    auto service = Another(stalled);
    ASSERT_TRUE(service);

    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(results(service->Port()), page);
        // Scores run from 19 down to 0, so 16 users are ahead of u3 and it stands at 17. The posts
        // below score 1 and land beneath it, so neither this rank nor the page moves.
        EXPECT_NE(Body(service->Port(), "//get.php?leaderboard=words&username=u3&student=1").find("\"position\":17"),
                  std::string::npos);
        httplib::Client client("127.0.0.1", service->Port());
        EXPECT_EQ(client.Get(AddPath("words", "v" + std::to_string(i), 1).c_str())->status, 200);
    }
    const auto spent = std::chrono::steady_clock::now() - start;
    // If each of the 60 requests waited a quarter of a second, the loop would take 15 seconds. The
    // limit leaves room for a few such waits and the normal work.
    EXPECT_LT(spent, std::chrono::milliseconds(1500)) << "60 requests behind a hung Redis";
    // The service is stopped while the silent socket is still open, so Redis stays hung rather
    // than closed for as long as the service runs.
    service->Stop();
    ::close(hung);
}

// Rebuilding a leaderboard's order in Redis runs in the background, however long it takes:
// meanwhile pages, ranks and posts are answered from the database at once.
TEST_F(ServiceStores, ARebuildOfTheOrderInRedisHoldsUpNoRequest) {
    // Atomic because the test thread sets it while the service may read it from its own threads
    // through the hook.
    std::atomic<bool> slow{false};
    // Set before Start() so that the service is started with the hook in its options.
    options_.faultPoint = [&slow](const char* step) {
        if (slow && std::string_view(step) == "ranking-read") std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    };
    Start();
    for (int i = 0; i < 30; ++i) ASSERT_EQ(PostScore("words", "u" + std::to_string(i), "1", "S", i)->status, 200);
    const std::vector<std::string> truth = Truth("words");
    // Switched on only after the seeding, so that the posts above are not slowed by it.
    slow = true;
    // Redis lost its data: the next read hands the leaderboard to the (slow) rebuild.
    freeReplyObject(Redis({"DEL", options_.redisPrefix + "order:words", options_.redisPrefix + "members:words",
                           options_.redisPrefix + "version:words"}));
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(Served(service_->Port(), "words"), truth);
        EXPECT_EQ(Json(Get("/get.php?leaderboard=words&username=u29&student=1"))["position"], 1);
    }
    ASSERT_EQ(PostScore("words", "late", "1", "S", 100)->status, 200);
    // The limit is below the 1500 ms pause, so a single request that waited for the rebuild would
    // exceed it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000)) << "waited on the rebuild";
    // The order key is still absent, which shows that the answers above were given without it and
    // not after a quick rebuild.
    EXPECT_EQ(ZCard("words"), 0) << "the rebuild was still under way";
    // Then it lands, with the post made meanwhile.
    EXPECT_TRUE(Eventually([&] { return ZCard("words") == 31; }));
    EXPECT_EQ(Served(service_->Port(), "words"), Truth("words"));
    EXPECT_EQ(Served(service_->Port(), "words").front(), "late");
}

#ifdef LEARNING_SERVICE_BINARY
// A service process that dies between a post's steps (after its commit, before Redis moves;
// or before its commit) while another process keeps posting: every page and every position,
// from either process, stays the database's order.
TEST_F(ServiceStores, TwoProcessesPostingWithCrashesBetweenTheStepsKeepTheDatabasesOrder) {
    // The defaults stand for a failed launch. A port of 0 is what the ASSERT_GT checks catch.
    struct Process {
        pid_t pid = -1;
        int port = 0;
    };
    // Starts the service binary with its standard output on a pipe and waits for the first line it
    // prints, which ends in the port it listens on.
    auto launch = [&](const std::string& fault) {
        int out[2];
        if (pipe(out) != 0) return Process{};
        const pid_t pid = fork();
        if (pid == 0) {
            dup2(out[1], STDOUT_FILENO);
            if (FILE* quiet = std::freopen("/dev/null", "w", stderr)) (void)quiet;
            close(out[0]);
            close(out[1]);
            // Set after the fork, so the variables reach this child only and not the test or the
            // other process.
            setenv("SCHOOL_SERVICE_FAULT", fault.c_str(), 1);
            setenv("SCHOOL_LEADERBOARD_SECRET", kSecret.c_str(), 1);
            // Port 0 lets the system choose, so two processes never compete for one and the parent
            // has to read the number from the output.
            execl(LEARNING_SERVICE_BINARY, LEARNING_SERVICE_BINARY, "--db", options_.db.c_str(), "--redis",
                  options_.redis.c_str(), "--redis-prefix", options_.redisPrefix.c_str(), "--port", "0",
                  static_cast<char*>(nullptr));
            // Reached only if exec failed. _exit skips the exit handlers and buffered output
            // copied from the test process.
            _exit(127);
        }
        // The parent must give up its write end, or a child that dies without printing would leave
        // fgets waiting forever instead of seeing the end of the stream.
        close(out[1]);
        FILE* in = fdopen(out[0], "r");
        char line[256] = {};
        Process p{pid, 0};
        if (std::fgets(line, sizeof line, in)) {
            const std::string text = line;
            const auto colon = text.rfind(':');
            // A line ending in :41873 gives 41873. With no colon, npos + 1 wraps to 0 and the
            // number is read from the start of the line.
            p.port = std::atoi(text.c_str() + colon + 1);
        }
        std::fclose(in);
        return p;
    };
    auto gone = [](Process& p) {
        int status = 0;
        // Does not block: waitpid returns 0 while the process runs. Once it has ended, this call
        // also reaps it, so the answer is true only once per process.
        return waitpid(p.pid, &status, WNOHANG) == p.pid;
    };
    const char* faults[] = {"score-committed:3", "score-written:4", "score-committed:2"};
    std::mt19937 random(7);
    Process a = launch(faults[0]);
    Process b = launch("");
    ASSERT_GT(a.port, 0);
    ASSERT_GT(b.port, 0);
    int crashes = 0;
    // Even posts go to `a`, which is relaunched when it dies, and odd ones to `b`, which must
    // survive throughout. The loop ends early after six crashes.
    for (int post = 0; post < 60 && crashes < 6; ++post) {
        Process& to = post % 2 ? b : a;
        const std::string user = "u" + std::to_string(random() % 25);
        httplib::Client client("127.0.0.1", to.port);
        // Short timeouts keep a post to a dying process from stalling the test. Its result is
        // ignored, since the process may end before it answers.
        client.set_connection_timeout(2);
        client.set_read_timeout(2);
        (void)client.Get(AddPath("race", user, static_cast<int>(random() % 1000)).c_str());
        // A process that has not quite ended yet is noticed after a later even post, and the posts
        // in between simply fail.
        if (post % 2 == 0 && gone(a)) {
            ++crashes;
            a = launch(faults[crashes % 3]);
            ASSERT_GT(a.port, 0);
        }
    }
    // The faults are taken in turn, so three crashes mean that each of them has been used once.
    EXPECT_GE(crashes, 3);
    // Read from the database rather than tracked by the test, because a post that got no answer
    // may or may not have been committed.
    const std::vector<std::string> truth = Truth("race");
    ASSERT_FALSE(truth.empty());
    for (int port : {a.port, b.port}) {
        EXPECT_EQ(Served(port, "race"), truth) << "port " << port;
        // Checks every rank and not just the page, since get.php answers for one user at a time:
        // truth[0] must be at position 1.
        for (std::size_t i = 0; i < truth.size(); ++i) {
            auto entry = nlohmann::json::parse(Body(port, "//get.php?leaderboard=race&username=" + truth[i] + "&student=1"));
            EXPECT_EQ(entry["position"], i + 1) << truth[i];
        }
    }
    // And Redis is brought back in step.
    EXPECT_TRUE(Eventually([&] { return ZCard("race") == static_cast<long long>(truth.size()); }));
    EXPECT_EQ(Served(b.port, "race"), truth);
    // At this point `a` is the latest relaunched process. Waiting after the signal reaps both and
    // makes sure they have ended before the test returns.
    for (Process* p : {&a, &b}) {
        kill(p->pid, SIGTERM);
        waitpid(p->pid, nullptr, 0);
    }
}
#endif

}  // namespace
}  // namespace service_test
