// Requests per second of the learning service over loopback, with its default settings: a
// leaderboard of 100,000 scores read in pages of 20 and posted to, account downloads through
// each account's session, logins (slow by design: every login computes one argon2id hash),
// and pages read while slow clients trickle their requests in (and are cut at the deadline).
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <unistd.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "service/AccountFields.h"
#include "service/LearningService.h"
#include "service/PasswordHasher.h"
#include "service/LeaderboardScripts.h"
#include "service/SqliteStorage.h"
#include "service/WireText.h"

namespace {

constexpr int kScores = 100000;
constexpr int kAccounts = 1000;
const std::string kSecret = "bench secret";
const std::string kLeaderboard = "bench";

struct Bench {
    std::filesystem::path folder;
    std::unique_ptr<learning::LearningService> service;
    std::string digest = learning::PasswordHasher::ClientDigest("bench password");
    std::vector<std::pair<std::int64_t, std::string>> sessions;  // account id, its session cookie

    Bench() {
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
                auto id = storage->CreateAccount(account, true);
                if (!id) Die("account");
                // Signed in, as a client that downloads its record is.
                const std::string token = learning::NewCode();
                if (!storage->StoreSession(learning::CodeDigest(token), id.value, std::time(nullptr) + 86400)) Die("session");
                sessions.emplace_back(id.value, "school_session_" + std::to_string(id.value) + "=" + token);
            }
            std::vector<learning::ScoreSubmission> scores(kScores);
            std::mt19937 random(7);
            for (int i = 0; i < kScores; ++i) {
                auto& s = scores[static_cast<std::size_t>(i)];
                s.leaderboard = kLeaderboard;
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
        learning::ServiceOptions options;
        options.db = db;
        options.secret = kSecret;
        // Clients that keep their connections, as a busy standalone service sees them; every
        // other setting is the service's default.
        options.keepAliveSeconds = 5;
        auto started = learning::LearningService::Start(options);
        if (!started) Die(started.error);
        service = std::move(started.service);
    }
    ~Bench() {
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
        const auto& [id, cookie] = Shared().sessions[random() % Shared().sessions.size()];
        httplib::Params form{{"id", std::to_string(id)}};
        const httplib::Headers headers{{"Cookie", cookie}};
        auto res = Resending([&] { return client.Post("//getaccountinfo.php?&requiredForMobile=1", headers, form); });
        Check(state, res);
        if (res && res->body.find("error") != std::string::npos) state.SkipWithError("download refused");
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

// Posts to the 100,000-score leaderboard: each moves one entry in the order and answers its
// place, without counting the entries ahead of it.
void BM_AddScore(benchmark::State& state) {
    auto client = Client();
    std::mt19937 random(static_cast<unsigned>(state.thread_index()) + 11);
    for (auto _ : state) {
        const int entry = static_cast<int>(random() % kScores);
        const std::string user = std::to_string(entry / 5 + 1), points = std::to_string(random() % 1000000);
        const std::string path = "//add.php?leaderboard=" + kLeaderboard + "&username=" + user +
                                 "&student=" + std::to_string(entry % 5 + 1) + "&student_name=S&country=N&avatar=A" +
                                 "&score=" + points + "&hash=" +
                                 learning::LeaderboardScripts::ScoreHash(kLeaderboard, user, points, kSecret);
        Check(state, Resending([&] { return client.Get(path.c_str()); }));
    }
    state.SetItemsProcessed(state.iterations());
}

// Pages read while 500 slow clients each trickle one byte of a request line every half second:
// they cost the readers little, and the service cuts each at its request deadline (10 s by
// default). The counters say how many were cut by the end of the run.
void BM_All2WhileSlowClientsTrickle(benchmark::State& state) {
    constexpr int kSlow = 500;
    std::atomic<bool> done{false};
    std::atomic<int> cut{0}, opened{0};
    std::thread trickler;
    if (state.thread_index() == 0) {
        trickler = std::thread([&] {
            std::vector<int> sockets;
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(static_cast<std::uint16_t>(Shared().service->Port()));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            for (int i = 0; i < kSlow; ++i) {
                const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
                if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
                    if (fd >= 0) ::close(fd);
                    continue;
                }
                sockets.push_back(fd);
            }
            opened = static_cast<int>(sockets.size());
            const std::string line = "GET //all2.php?leaderboard=bench&start=0&limit=20&padding=";
            for (std::size_t sent = 0; !done; ++sent) {
                for (int& fd : sockets) {
                    if (fd < 0) continue;
                    const char byte = sent < line.size() ? line[sent] : 'x';
                    if (::send(fd, &byte, 1, MSG_NOSIGNAL) != 1) {
                        ::close(fd);
                        fd = -1;
                        ++cut;
                    }
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
            }
            for (int fd : sockets)
                if (fd >= 0) ::close(fd);
        });
    }
    All2Pages(state, true);
    if (state.thread_index() == 0) {
        done = true;
        trickler.join();
        state.counters["slow_clients"] = opened.load();
        state.counters["slow_clients_cut"] = cut.load();
    }
}

void Setup(const benchmark::State&) {
    // The first post loads the leaderboard's order; that is setup, not a post.
    auto client = Client();
    const std::string points = "1";
    (void)client.Get(("//add.php?leaderboard=" + kLeaderboard + "&username=1&student=1&score=1&hash=" +
                      learning::LeaderboardScripts::ScoreHash(kLeaderboard, "1", points, kSecret))
                         .c_str());
}

BENCHMARK(BM_All2FirstPage)->Setup(Setup)->Threads(8)->UseRealTime()->MinTime(2);
BENCHMARK(BM_All2AnyPage)->Setup(Setup)->Threads(8)->UseRealTime()->MinTime(2);
BENCHMARK(BM_GetAccountInfo)->Setup(Setup)->Threads(8)->UseRealTime()->MinTime(2);
BENCHMARK(BM_Login)->Setup(Setup)->Threads(8)->UseRealTime()->MinTime(2);
BENCHMARK(BM_AddScore)->Setup(Setup)->Threads(8)->UseRealTime()->MinTime(2);
BENCHMARK(BM_AddScore)->Setup(Setup)->Threads(1)->UseRealTime()->MinTime(2);
BENCHMARK(BM_All2WhileSlowClientsTrickle)->Setup(Setup)->Threads(8)->UseRealTime()->MinTime(14);

}  // namespace

BENCHMARK_MAIN();
