// Requests per second of the learning service over loopback: a leaderboard of 100,000
// scores read in pages of 20, account downloads, and logins (slow by design: every login
// computes one argon2id hash).
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <unistd.h>

#include <filesystem>
#include <random>

#include "service/AccountFields.h"
#include "service/LearningService.h"
#include "service/PasswordHasher.h"
#include "service/SqliteStorage.h"

namespace {

// Seeds one SQLite database, starts the service on it inside this process and lets eight client
// threads per benchmark send it HTTP requests. The Setup hook builds the shared fixture, then each
// thread opens its own client and loops over one kind of request. Replies pass through a
// single-retry helper and a status check, so a failed request marks the run as an error. The
// counts below set both the seeded rows and the ranges the random requests are drawn from, so the
// two stay in step.
constexpr int kScores = 100000;
constexpr int kAccounts = 1000;
const std::string kLeaderboard = "bench";

// Owns the database folder and the running service. The digest is kept because logins must send
// the same value that the seeded hash was made from.
struct Bench {
    std::filesystem::path folder;
    std::unique_ptr<learning::LearningService> service;
    std::string digest = learning::PasswordHasher::ClientDigest("bench password");

    Bench() {
        // The process id keeps two benchmark runs at the same time out of each other's database;
        // leftovers under the same id are removed first.
        folder = std::filesystem::temp_directory_path() / ("learning-service-bench-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        const std::string db = (folder / "bench.db").string();
        std::string error;
        {
            // Seeded through the storage layer in one transaction each: going over HTTP
            // would measure the seeding, not the reads.
            auto storage = learning::SqliteStorage::Open(db, error);
            if (!storage) Die(error);
            learning::PasswordHasher hasher;  // the real cost, as logins will verify it
            // Hashed once and shared by all accounts, since a slow hash for each of the 1,000
            // would dominate the setup. Any parentN can therefore log in with the one digest.
            auto hash = hasher.Hash(digest);
            for (int i = 1; i <= kAccounts; ++i) {
                learning::AccountChanges account;
                using learning::AccountFieldIndex;
                account.values = {{AccountFieldIndex("username"), "parent" + std::to_string(i)},
                                  {AccountFieldIndex("email"), "parent" + std::to_string(i) + "@x.org"},
                                  {AccountFieldIndex("country"), "Norway"},
                                  {AccountFieldIndex("students"), "5"},
                                  {AccountFieldIndex("student1"), "Ann"},
                                  {AccountFieldIndex("avatar1"), "1,2,3,4,5"}};
                account.passwordHash = hash;
                if (!storage->CreateAccount(account, true)) Die("account");
            }
            std::vector<learning::ScoreSubmission> scores(kScores);
            // The fixed seed gives the same scores in every run, so results can be compared.
            std::mt19937 random(7);
            for (int i = 0; i < kScores; ++i) {
                auto& s = scores[static_cast<std::size_t>(i)];
                s.leaderboard = kLeaderboard;
                // Five consecutive entries share a username, one per student: entry 7 becomes
                // username 2, student 3.
                s.username = std::to_string(i / 5 + 1);
                s.student = std::to_string(i % 5 + 1);
                s.studentName = "Student " + std::to_string(i);
                s.country = "Norway";
                s.avatar = "1,1,1,1,1";
                s.avatars = {"1,2,3,4,5", "0,0,0,0,0", "0,0,0,0,0", "0,0,0,0,0", "0,0,0,0,0"};
                s.score = static_cast<std::int32_t>(random() % 1000000);
            }
            if (!storage->SubmitScores(scores)) Die("scores");
        }
        // The seeding storage went out of scope at the brace above, before the service opens the
        // same file.
        learning::ServiceOptions options;
        options.db = db;
        options.secret = "bench secret";
        // Clients that keep their connections, as a busy standalone service sees them.
        options.keepAliveSeconds = 5;
        auto started = learning::LearningService::Start(options);
        if (!started) Die(started.error);
        service = std::move(started.service);
    }
    ~Bench() {
        // The service has to stop before the folder holding its database is deleted.
        service.reset();
        std::filesystem::remove_all(folder);
    }
    [[noreturn]] static void Die(const std::string& why) {
        std::fprintf(stderr, "bench setup failed: %s\n", why.c_str());
        std::exit(1);
    }
};

// Built on the first call and kept until the process exits, so all benchmarks read the same data.
// Initialisation of a local static is thread-safe.
Bench& Shared() {
    static Bench bench;
    return bench;
}

httplib::Client Client() {
    httplib::Client client("127.0.0.1", Shared().service->Port());
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    client.set_url_encode(false);
    return client;
}

// The server closes a kept connection after its request limit; the HTTP library's client
// then fails the one request it had already sent on it, where a browser or curl would
// quietly resend. Resend it once, as they do.
template <class Send>
httplib::Result Resending(Send send) {
    // May run twice, so the callable has to build the same request each time. Only a read error is
    // retried, and only once; other errors go back to the caller.
    auto res = send();
    if (!res && res.error() == httplib::Error::Read) res = send();
    return res;
}

void Check(benchmark::State& state, const httplib::Result& res) {
    if (!res || res->status != 200) state.SkipWithError("request failed");
}

void All2Pages(benchmark::State& state, bool anywhere) {
    auto client = Client();
    std::mt19937 random(static_cast<unsigned>(state.thread_index()));
    for (auto _ : state) {
        // Starts run from 0 to 99,979, so even the last page has its full 20 rows.
        const int start = anywhere ? static_cast<int>(random() % (kScores - 20)) : 0;
        const std::string path =
            "//all2.php?leaderboard=" + kLeaderboard + "&start=" + std::to_string(start) + "&limit=20";
        auto res = Resending([&] { return client.Get(path.c_str()); });
        Check(state, res);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_All2FirstPage(benchmark::State& state) { All2Pages(state, false); }
void BM_All2AnyPage(benchmark::State& state) { All2Pages(state, true); }

void BM_GetAccountInfo(benchmark::State& state) {
    auto client = Client();
    std::mt19937 random(static_cast<unsigned>(state.thread_index()));
    for (auto _ : state) {
        httplib::Params form{{"id", std::to_string(random() % kAccounts + 1)}};
        Check(state, Resending([&] { return client.Post("//getaccountinfo.php?&requiredForMobile=1", form); }));
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Login(benchmark::State& state) {
    auto client = Client();
    std::mt19937 random(static_cast<unsigned>(state.thread_index()));
    for (auto _ : state) {
        httplib::Params form{{"username", "parent" + std::to_string(random() % kAccounts + 1)},
                             {"password", Shared().digest}};
        auto res = Resending([&] { return client.Post("//checklogin.php?&requiredForMobile=1", form); });
        Check(state, res);
        // A refused login is told apart by its body, which the status check alone would not
        // notice.
        if (res && res->body == "-2") state.SkipWithError("login refused");
    }
    state.SetItemsProcessed(state.iterations());
}

// Runs before the threads start, which keeps the seeding out of the timings.
void Setup(const benchmark::State&) { Shared(); }

// Real time is used because the clients mostly wait for replies, which their CPU time would not
// show.
BENCHMARK(BM_All2FirstPage)->Setup(Setup)->Threads(8)->UseRealTime()->MinTime(2);
BENCHMARK(BM_All2AnyPage)->Setup(Setup)->Threads(8)->UseRealTime()->MinTime(2);
BENCHMARK(BM_GetAccountInfo)->Setup(Setup)->Threads(8)->UseRealTime()->MinTime(2);
BENCHMARK(BM_Login)->Setup(Setup)->Threads(8)->UseRealTime()->MinTime(2);

}  // namespace

BENCHMARK_MAIN();
