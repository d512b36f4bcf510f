// learning-service --db FILE --port N --secret S [--bind ADDR] [--base-path PATH]
//                  [--outbox FILE] [--require-activation]
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <pthread.h>
#include <string>
#include <string_view>

#include "service/LearningService.h"

namespace {

constexpr std::string_view kUsage =
    "usage: learning-service --db FILE --port N [--secret S] [--bind ADDR] [--base-path PATH]\n"
    "                        [--outbox FILE] [--require-activation]\n"
    "  --port 0 picks a free port; without --secret the secret is read from SCHOOL_LEADERBOARD_SECRET\n";

int Fail(const std::string& message) {
    std::cerr << "learning-service: " << message << "\n" << kUsage;
    return 2;
}

bool ParsePort(const std::string& text, int& port) {
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    port = std::stoi(text);
    return port <= 65535;
}

}  // namespace

int main(int argc, char** argv) {
    learning::ServiceOptions options;
    // A standalone service serves clients that reuse their connections between requests.
    options.keepAliveSeconds = 5;
    bool portGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string text;
        if (arg == "--db") {
            if (!value(options.db)) return Fail("--db needs a file");
        } else if (arg == "--port") {
            if (!value(text) || !ParsePort(text, options.port)) return Fail("--port needs a number from 0 to 65535");
            portGiven = true;
        } else if (arg == "--secret") {
            if (!value(options.secret)) return Fail("--secret needs a value");
        } else if (arg == "--bind") {
            if (!value(options.bind)) return Fail("--bind needs an address");
        } else if (arg == "--base-path") {
            if (!value(options.basePath)) return Fail("--base-path needs a path");
        } else if (arg == "--outbox") {
            if (!value(options.outbox)) return Fail("--outbox needs a file");
        } else if (arg == "--require-activation") {
            options.requireActivation = true;
        } else if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        } else {
            return Fail("unknown argument " + std::string(arg));
        }
    }
    if (options.db.empty()) return Fail("--db is required");
    if (!portGiven) return Fail("--port is required");
    options.log = [](const std::string& line) { std::cerr << line << "\n"; };

    // The signals are taken by sigwait below instead of a handler, so shutting down runs
    // as ordinary code on the main thread. Blocked before any thread starts, so that every
    // worker inherits the mask.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    auto started = learning::LearningService::Start(std::move(options));
    if (!started) {
        std::cerr << "learning-service: " << started.error << "\n";
        return 1;
    }
    std::cout << "listening on " << started.service->BaseUrl() << std::endl;

    int received = 0;
    sigwait(&signals, &received);
    std::cerr << "learning-service: stopping\n";
    started.service->Stop();
    return 0;
}
