// The reference learning service as a program: flags to options, a signal to a clean stop.
#include <sys/resource.h>

#include <malloc.h>

#include <CLI/CLI.hpp>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <pthread.h>
#include <string>

#include "service/LearningService.h"
#include "service/PostgresStorage.h"
#include "service/SqliteStorage.h"

namespace {

// Many open connections need as many open files; the soft limit is often far below the hard one.
void RaiseOpenFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
}

// Each password hash maps and fills 64 MiB while holding the process's address-space lock for
// reading; meanwhile any thread that maps, grows or trims memory waits. So the request threads'
// allocator keeps what it took instead of handing it back and taking it again for every
// connection, and maps nothing anew below a few mebibytes.
void KeepAllocatedMemory() {
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_TOP_PAD, 16 * 1024 * 1024);
    mallopt(M_MMAP_THRESHOLD, 8 * 1024 * 1024);
}

}  // namespace

int main(int argc, char** argv) {
    learning::ServiceOptions options;
    // A standalone service serves clients that reuse their connections between requests.
    options.keepAliveSeconds = 5;

    CLI::App app{"The reference learning service: every account, leaderboard and progress script of the school "
                 "client, over HTTP, on one database file.",
                 "learning-service"};
    app.set_version_flag("--version",
                         "learning-service 1.0 (database schema " + std::to_string(learning::SqliteStorage::SchemaVersion()) +
                             ", PostgreSQL schema " + std::to_string(learning::PostgresStorage::SchemaVersion()) + ")");
    app.add_option("--db", options.db,
                   "database: a SQLite file, created when missing, or a PostgreSQL address (postgresql://...) that "
                   "several services share; give its password in PGPASSWORD or a password file, not in the address")
        ->required();
    app.add_option("--redis", options.redis,
                   "Redis server holding the leaderboard orders for every service on a PostgreSQL database "
                   "(redis://HOST:PORT[/DB])");
    app.add_option("--redis-prefix", options.redisPrefix, "prefix of this service's keys in Redis")
        ->capture_default_str();
    app.add_option("--port", options.port, "port to listen on; 0 picks a free one")
        ->required()
        ->check(CLI::Range(0, 65535));
    app.add_option("--secret", options.secret,
                   "score hash secret; without it the secret is read from SCHOOL_LEADERBOARD_SECRET (which keeps it "
                   "out of the process list)");
    app.add_option("--bind", options.bind, "address to listen on")->capture_default_str();
    app.add_option("--base-path", options.basePath, "path the scripts are served under")->capture_default_str();
    app.add_option("--outbox", options.outbox, "file that receives the mails (one JSON object per line)");
    app.add_flag("--require-activation", options.requireActivation,
                 "new accounts wait for their mailed activation link (needs --outbox)");
    app.add_option("--threads", options.threads, "HTTP event threads")->check(CLI::Range(1, 256))->capture_default_str();
    app.add_option("--password-threads", options.passwordThreads, "threads for password hashing")
        ->check(CLI::Range(1, 64))
        ->capture_default_str();
    app.add_option("--max-connections", options.maxConnections, "connections open at once")
        ->check(CLI::Range(1, 1000000))
        ->capture_default_str();
    app.add_option("--connections-per-address", options.connectionsPerAddress, "connections open at once per client")
        ->check(CLI::Range(1, 1000000))
        ->capture_default_str();
    app.add_option("--idle-timeout", options.keepAliveSeconds, "seconds a connection may stay silent")
        ->check(CLI::Range(1, 3600))
        ->capture_default_str();
    app.add_option("--request-deadline", options.requestDeadlineSeconds,
                   "seconds a whole request may take, however it trickles in")
        ->check(CLI::Range(1, 3600))
        ->capture_default_str();
    app.add_option("--public-url", options.publicUrl,
                   "address clients reach the service at, which mailed links begin with (https: cookies over TLS only)");
    app.add_option("--trusted-proxy", options.trustedProxy,
                   "address of a proxy whose X-Forwarded-For header names the client");
    app.add_option("--work-threads", options.workThreads, "threads that run the scripts and wait on the database")
        ->check(CLI::Range(1, 1024))
        ->capture_default_str();
    struct Limit {
        const char* flag;
        int* value;
        const char* what;
    };
    for (const Limit& limit : {Limit{"--login-attempts-per-minute", &options.loginAttemptsPerMinute,
                                     "failed logins per minute per client address; 0: no limit"},
                               Limit{"--registrations-per-minute", &options.registrationsPerMinute,
                                     "registrations per minute per client address; 0: no limit"},
                               Limit{"--reset-mails-per-minute", &options.resetMailsPerMinute,
                                     "password reset requests per minute per client address; 0: no limit"},
                               Limit{"--reset-mails-per-account-per-minute", &options.resetMailsPerAccountPerMinute,
                                     "password reset mails per minute per e-mail address; 0: no limit"},
                               Limit{"--account-changes-per-minute", &options.accountChangesPerMinute,
                                     "account uploads per minute per account; 0: no limit"},
                               Limit{"--similar-lookups-per-minute", &options.similarLookupsPerMinute,
                                     "similar-account lookups per minute per client address; 0: no limit"}})
        app.add_option(limit.flag, *limit.value, limit.what)->check(CLI::Range(0, 1000000))->capture_default_str();
    app.footer("When ready it prints \"listening on http://ADDR:PORT/BASE/\". SIGINT or SIGTERM stop it cleanly.");

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::cerr << "learning-service: " << e.what() << "\nRun with --help for more information.\n";
        return 2;
    }
    options.log = [](const std::string& line) {
        const std::string whole = line + "\n";
        std::fwrite(whole.data(), 1, whole.size(), stderr);
    };
    RaiseOpenFileLimit();
    KeepAllocatedMemory();

    // The signals are taken by sigwait below instead of a handler, so shutting down runs
    // as ordinary code on the main thread. Blocked before any thread starts, so that every
    // worker inherits the mask.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    // For crash tests: "STEP:N" ends the process at once, as a kill would, the N-th time a
    // write reaches the named step (see Storage::FaultPoint).
    if (const char* fault = std::getenv("SCHOOL_SERVICE_FAULT"); fault && *fault) {
        const std::string text = fault;
        const std::string step = text.substr(0, text.find(':'));
        const long nth = text.find(':') == std::string::npos ? 1 : std::atol(text.c_str() + text.find(':') + 1);
        auto reached = std::make_shared<std::atomic<long>>(0);
        options.faultPoint = [step, nth, reached](const char* at) {
            if (step == at && ++*reached == nth) raise(SIGKILL);
        };
    }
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
