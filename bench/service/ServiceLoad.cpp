// A small load-balancing client for the benchmarks: CLIENTS threads, each on a kept-alive
// connection to one of the given services in turn, ask for a leaderboard page (or a rank, or
// post a score) at a random place for SECONDS and report requests per second and latency.
//
//   service-load SECONDS CLIENTS PATH-KIND SCORES PORT...
//   PATH-KIND: page (all2 at a random place), rank (get for a random entry) or post (add for a
//   random entry; the score hash's secret comes from SCHOOL_LEADERBOARD_SECRET)
#include <httplib.h>
#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string Md5Hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(text.data(), text.size(), digest, &size, EVP_md5(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < size; ++i) out += {hex[digest[i] >> 4], hex[digest[i] & 0xF]};
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr, "usage: %s SECONDS CLIENTS page|rank SCORES PORT...\n", argv[0]);
        return 2;
    }
    const double seconds = std::atof(argv[1]);
    const int clients = std::atoi(argv[2]);
    const std::string kind = argv[3];
    const long scores = std::atol(argv[4]);
    std::vector<int> ports;
    for (int i = 5; i < argc; ++i) ports.push_back(std::atoi(argv[i]));

    const char* secretText = std::getenv("SCHOOL_LEADERBOARD_SECRET");
    const std::string secret = secretText ? secretText : "";
    std::atomic<long> failures{0};
    std::vector<std::vector<double>> latencies(static_cast<std::size_t>(clients));
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            httplib::Client client("127.0.0.1", ports[static_cast<std::size_t>(c) % ports.size()]);
            client.set_keep_alive(true);
            std::mt19937_64 random(static_cast<unsigned>(c) * 7919u + 1);
            auto& mine = latencies[static_cast<std::size_t>(c)];
            while (std::chrono::steady_clock::now() < end) {
                std::string path;
                if (kind == "post") {
                    const long entry = static_cast<long>(random() % static_cast<unsigned long>(scores));
                    const std::string user = std::to_string(entry / 5 + 1);
                    const std::string points = std::to_string(random() % 1000000);
                    path = "//add.php?leaderboard=bench&username=" + user + "&student=" + std::to_string(entry % 5 + 1) +
                           "&student_name=S&country=N&avatar=A&score=" + points +
                           "&hash=" + Md5Hex("bench" + user + points + secret);
                } else if (kind == "rank") {
                    const long entry = static_cast<long>(random() % static_cast<unsigned long>(scores));
                    path = "//get.php?leaderboard=bench&username=" + std::to_string(entry / 5 + 1) +
                           "&student=" + std::to_string(entry % 5 + 1);
                } else {
                    const long start = static_cast<long>(random() % static_cast<unsigned long>(scores - 20));
                    path = "//all2.php?leaderboard=bench&start=" + std::to_string(start) + "&limit=20";
                }
                const auto t0 = std::chrono::steady_clock::now();
                auto res = client.Get(path.c_str());
                const auto t1 = std::chrono::steady_clock::now();
                if (!res || res->status != 200) {
                    ++failures;
                    continue;
                }
                mine.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
            }
        });
    }
    for (auto& t : threads) t.join();
    std::vector<double> all;
    for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
    std::sort(all.begin(), all.end());
    if (all.empty()) {
        std::printf("no answers (%ld failures)\n", failures.load());
        return 1;
    }
    std::printf("%.0f req/s, p50 %.2f ms, p99 %.2f ms, %ld failures\n", static_cast<double>(all.size()) / seconds,
                all[all.size() / 2], all[all.size() * 99 / 100], failures.load());
    return failures.load() == 0 ? 0 : 1;
}
