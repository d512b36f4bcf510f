// Several services on one PostgreSQL database and one Redis server answer as one service
// would, also while they post at once, and leaderboards keep answering from the database
// when Redis is down, behind or emptied.
#include <hiredis/hiredis.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "tests/service/ServiceFixture.h"

namespace service_test {
namespace {

class ServiceStores : public ServiceFixture {
protected:
    // Passing options_ unchanged gives a second service on the same database and Redis keys. The
    // caller owns it, and as a local of the test it is gone before TearDown drops the schema.
    std::unique_ptr<learning::LearningService> Another(learning::ServiceOptions options) {
        auto started = learning::LearningService::Start(std::move(options));
        EXPECT_TRUE(started) << started.error;
        return std::move(started.service);
    }

    // Board and user go in unescaped, so they must be plain words. The hash is made from the same
    // `points` text as the query.
    static std::string AddPath(const std::string& board, const std::string& user, int score) {
        const std::string points = std::to_string(score);
        return "//add.php?leaderboard=" + board + "&username=" + user + "&student=1&student_name=S&score=" + points +
               "&hash=" + learning::LeaderboardScripts::ScoreHash(board, user, points, kSecret);
    }

    // Scores of a page in order; counts entries out of order or with a wrong position.
    static std::vector<int> Scores(const nlohmann::json& page, int& faults) {
        std::vector<int> scores;
        // `results` is a text of JSON objects joined by bars, not an array, so it is cut at each
        // bar and parsed piece by piece. A bar inside a name would break the cut.
        const std::string results = page["results"];
        std::size_t start = 0;
        while (start < results.size()) {
            const std::size_t end = results.find('|', start);
            // For the last piece `end` is npos; the length is then larger than what is left, and
            // substr clips it.
            auto entry = nlohmann::json::parse(results.substr(start, end - start));
            // Equal neighbours are fine: 50, 50, 40 has no fault, 40, 50 has one. `faults` is
            // added to, not reset, so it can run over many pages.
            if (!scores.empty() && entry["score"].get<int>() > scores.back()) ++faults;
            scores.push_back(entry["score"]);
            // After the push the size is this entry's rank counted from 1, which fits only pages
            // that start at 0.
            if (entry["position"].get<std::size_t>() != scores.size()) ++faults;
            if (end == std::string::npos) break;
            start = end + 1;
        }
        return scores;
    }

    // Opens a client of its own, so any service's port can be asked. No answer fails the test and
    // gives an empty text.
    std::string Body(int port, const std::string& path) {
        httplib::Client client("127.0.0.1", port);
        client.set_url_encode(false);
        auto res = client.Get(path.c_str());
        EXPECT_TRUE(res) << path;
        return res ? res->body : "";
    }

    // Runs a command on the tests' Redis server.
    redisReply* Redis(const std::vector<std::string>& words) {
        // Drops the scheme and splits at the last colon, so host:7000 becomes "host" and 7000. The
        // address must end in its port.
        const std::string url = stores_.redis.substr(std::string("redis://").size());
        redisContext* c = redisConnect(url.substr(0, url.rfind(':')).c_str(), std::stoi(url.substr(url.rfind(':') + 1)));
        std::vector<const char*> argv;
        std::vector<std::size_t> lengths;
        for (const auto& w : words) argv.push_back(w.data()), lengths.push_back(w.size());
        auto* reply = static_cast<redisReply*>(
            redisCommandArgv(c, static_cast<int>(argv.size()), argv.data(), lengths.data()));
        // The reply outlives the connection; the caller has to release it with freeReplyObject.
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
    for (int i = 0; i < kEntries; ++i)
        ASSERT_EQ(Get(AddPath("race", "u" + std::to_string(i), i).substr(1))->status, 200);

    std::atomic<bool> posting{true};
    std::mutex bestMutex;
    std::vector<int> best(kEntries);
    // The seeding posts gave entry i the score i, so that is the lowest its best can be.
    for (int i = 0; i < kEntries; ++i) best[static_cast<std::size_t>(i)] = i;
    std::vector<std::thread> posters;
    for (int t = 0; t < 4; ++t) {
        // `t` is copied because the loop goes on changing it. The rest is captured by reference,
        // so the threads must be joined before these locals end.
        posters.emplace_back([&, t] {
            // Posters 0 and 2 use the first service, 1 and 3 the second.
            httplib::Client client("127.0.0.1", ports[static_cast<std::size_t>(t % 2)]);
            std::mt19937 random(static_cast<unsigned>(t));
            while (posting) {
                const int entry = static_cast<int>(random() % kEntries);
                const int score = static_cast<int>(random() % 5000);
                auto res = client.Get(AddPath("race", "u" + std::to_string(entry), score).c_str());
                // Only posts answered with 200 count. The maximum mirrors the rule under test,
                // that a lower later score does not replace a higher one.
                if (res && res->status == 200) {
                    std::lock_guard lock(bestMutex);
                    auto& b = best[static_cast<std::size_t>(entry)];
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
            // The emails differ, so only the name can clash.
            const std::string email = "race" + std::to_string(t) + "@x.org";
            httplib::Params form{{"newAccountInfo", ClientRecord({{"username", "Race"}, {"password", Digest("pw")},
                                                                  {"email", email}})}};
            auto res = client.Post("//register.php", form);
            replies[t] = res ? res->body : "(no answer)";
        });
    }
    int faults = 0;
    // Reads alternate between the services while the posters run. Posts only change entries that
    // exist already, so each page must show all 40.
    for (int read = 0; read < 300; ++read) {
        auto page = nlohmann::json::parse(Body(ports[static_cast<std::size_t>(read % 2)],
                                               "//all2.php?leaderboard=race&start=0&limit=" +
                                                   std::to_string(kEntries)));
        EXPECT_EQ(page["count"], kEntries);
        Scores(page, faults);
    }
    // Must come before the joins, since the posters loop until it is cleared.
    posting = false;
    for (auto& thread : posters) thread.join();
    for (auto& thread : registrations) thread.join();
    EXPECT_EQ(faults, 0) << "entries out of order or at a wrong position";

    const std::string whole = "//all2.php?leaderboard=race&start=0&limit=100";
    EXPECT_EQ(Body(ports[0], whole), Body(ports[1], whole));
    std::vector<int> expected = best;
    // Sorting through reverse iterators leaves the highest score first.
    std::sort(expected.rbegin(), expected.rend());
    EXPECT_EQ(Scores(nlohmann::json::parse(Body(ports[1], whole)), faults), expected) << "a best score was lost";

    // Exactly one of the eight registrations may win; the others must get the duplicate text.
    EXPECT_EQ(std::count(replies.begin(), replies.end(), "success: new account registered"), 1);
    for (const auto& reply : replies) {
        if (reply.find("success") == std::string::npos) {
            EXPECT_EQ(reply, "MySQL error 1062: Duplicate entry 'Race' for key 'username')");
        }
    }
}

TEST_F(ServiceStores, LeaderboardsAnswerFromTheDatabaseWhenRedisIsDownBehindOrEmptied) {
    Start();
    // Scores run from 0 to 6 over 30 entries, so the page also depends on how ties are ordered.
    for (int i = 0; i < 30; ++i) ASSERT_EQ(PostScore("words", "u" + std::to_string(i), "1", "S", i % 7)->status, 200);
    const std::string page = "//all2.php?leaderboard=words&start=3&limit=12";
    const std::string rank = "//get.php?leaderboard=words&username=u9&student=1";
    const std::string pageBefore = Body(service_->Port(), page);
    const std::string rankBefore = Body(service_->Port(), rank);

    // A service that cannot reach Redis answers the same, and its posts leave Redis behind.
    learning::ServiceOptions down = options_;
    // Only the Redis address differs; database and key prefix stay shared.
    down.redis = "redis://127.0.0.1:1";
    auto blind = Another(down);
    ASSERT_TRUE(blind);
    EXPECT_EQ(Body(blind->Port(), page), pageBefore);
    EXPECT_EQ(Body(blind->Port(), rank), rankBefore);
    httplib::Client client("127.0.0.1", blind->Port());
    // Scores 130 to 139 beat the old best of 6 and take the top ten places. The page from 3 with
    // limit 12 then holds seven new entries and five old ones.
    for (int i = 30; i < 40; ++i) ASSERT_EQ(client.Get(AddPath("words", "u" + std::to_string(i), 100 + i).c_str())->status, 200);
    const std::string pageAfter = Body(blind->Port(), page);
    EXPECT_NE(pageAfter, pageBefore);
    EXPECT_EQ(Body(service_->Port(), page), pageAfter) << "the service with Redis did not see the missed posts";
    EXPECT_EQ(Body(service_->Port(), rank), Body(blind->Port(), rank));

    // It noticed and rebuilt the order in Redis: the whole leaderboard is there again.
    redisReply* count = Redis({"ZCARD", options_.redisPrefix + "order:words"});
    ASSERT_TRUE(count);
    // 30 entries from the first service and 10 from the one without Redis.
    EXPECT_EQ(count->integer, 40);
    freeReplyObject(count);

    // Redis emptied (a restart without its data): rebuilt when next asked.
    freeReplyObject(Redis({"DEL", options_.redisPrefix + "order:words", options_.redisPrefix + "members:words",
                           options_.redisPrefix + "version:words"}));
    EXPECT_EQ(Body(service_->Port(), page), pageAfter);
    // u0 had 0 points and 1000 beats the 139 at the top, so this shows that the rebuilt order
    // takes new posts.
    ASSERT_EQ(PostScore("words", "u0", "1", "S", 1000)->status, 200);
    auto top = nlohmann::json::parse(Body(service_->Port(), "//all2.php?leaderboard=words&start=0&limit=1"));
    // `results` is a text, so the name is searched for in its JSON as written.
    EXPECT_NE(std::string(top["results"]).find("\"username\":\"u0\""), std::string::npos) << top.dump();
    EXPECT_EQ(Body(blind->Port(), page), Body(service_->Port(), page));
}

}  // namespace
}  // namespace service_test
