#pragma once
// The reference learning service, runnable inside a process: tests and the demo start it
// on a free port, talk HTTP to BaseUrl(), and stop it.
//
//   learning::ServiceOptions options;
//   options.db = folder / "service.db";
//   options.secret = "test secret";
//   auto started = learning::LearningService::Start(options);
//   if (!started) { /* started.error says why */ }
//   std::string base = started.service->BaseUrl();   // "http://127.0.0.1:PORT/"
//   started.service->Stop();                         // also done by the destructor

#include <functional>
#include <memory>
#include <string>

namespace learning {

struct ServiceOptions {
    // A SQLite file, created when missing, for one service process; or a PostgreSQL address
    // ("postgresql://…") that many service processes share.
    std::string db;
    // With a PostgreSQL database: a Redis server ("redis://HOST:PORT") that holds the
    // leaderboard orders for every process; keys go under `redisPrefix`. Empty: the database
    // ranks on its own.
    std::string redis;
    std::string redisPrefix = "school:";
    std::string secret;              // score hash secret; empty: $SCHOOL_LEADERBOARD_SECRET
    std::string bind = "127.0.0.1";
    int port = 0;                    // 0: any free port, read back with Port()
    std::string basePath = "/";      // the scripts live under it
    // The address clients reach the service at, as mailed links begin ("https://school.example/");
    // empty: the address it listens on. With https the session cookie is sent over TLS only.
    std::string publicUrl;
    std::string outbox;              // file that receives mails; empty: mails cannot be sent
    bool requireActivation = false;  // new accounts wait for their mailed activation link
    bool fastPasswordHashing = false;  // cheapest argon2id settings; for tests only
    // Threads that read and write connections and run the quick scripts. Connections wait
    // in the event loop, so an idle or slow one costs memory, never a thread.
    int threads = 8;
    int passwordThreads = 2;         // argon2id work (logins, registrations) queues for these
    // Threads that run the other scripts and wait on the database, so that a slow database
    // never holds up the event threads.
    int workThreads = 16;
    // Open at once (needs as many open files). Every kept connection costs its 32 KiB of
    // memory and more while it works: 10,000 keep the service within 512 MiB even while
    // logins are hashed.
    int maxConnections = 10000;
    int connectionsPerAddress = 500;
    // How long a connection may sit without any traffic. Stop() does not wait for it. A
    // client's next request on a kept connection can cross the service closing it; at a second
    // that happened to busy clients on a loaded machine, so it is the standalone service's 5.
    int keepAliveSeconds = 5;
    // A whole request, from its first byte to the end of its reply, however slowly it trickles.
    int requestDeadlineSeconds = 10;
    // Limits per client address (and, where named, per account), in uses a minute; 0: none.
    // Failed logins from an address; a client holding a session of the account it signs
    // in to is never refused, so the owner is not locked out by someone guessing.
    int loginAttemptsPerMinute = 0;
    int registrationsPerMinute = 30;
    int resetMailsPerMinute = 10;             // per address
    int resetMailsPerAccountPerMinute = 2;    // per e-mail address asked for
    int accountChangesPerMinute = 60;         // per account, counted once its session is checked
    int similarLookupsPerMinute = 60;
    // A proxy in front of the service whose X-Forwarded-For names the client; requests from
    // any other address are taken from the address they come from.
    std::string trustedProxy;
    int sessionDays = 30;  // how long a sign-in lasts
    // The secret key join tickets are signed with; empty: $SCHOOL_TICKET_SECRET_KEY, and
    // without either the join-ticket script answers with an error.
    std::string ticketKey;
    std::string worldServer = "school";  // the world server join tickets are for
    // Named steps of multi-step writes call it before the next step ("account-written",
    // "code-written", "mail-queued", "registration-committed", and on PostgreSQL a post's
    // "score-written" before its commit and "score-committed" before Redis moves, and a
    // rebuild's "ranking-read"); tests end the process there or hold it up. The program takes
    // it from SCHOOL_SERVICE_FAULT=STEP:N (ends the process the N-th time STEP is reached).
    std::function<void(const char* step)> faultPoint;
    std::function<void(const std::string&)> log;  // one line per request and per failure; null: quiet
};

class LearningService {
public:
    struct Started {
        std::unique_ptr<LearningService> service;
        std::string error;
        explicit operator bool() const { return service != nullptr; }
    };

    // Opens the database and returns once the port is accepting connections.
    static Started Start(ServiceOptions options);

    ~LearningService();
    LearningService(const LearningService&) = delete;
    LearningService& operator=(const LearningService&) = delete;

    int Port() const;
    // The service base address as the client configures it: "http://ADDR:PORT/BASE/",
    // always ending in "/".
    std::string BaseUrl() const;
    // The secret score hashes are checked against (for tests that post scores).
    const std::string& Secret() const;
    // Stops accepting connections, answers what waits for a password thread with 503, lets
    // running requests finish, closes every connection and the database. Safe to call twice.
    void Stop();

private:
    struct Impl;
    explicit LearningService(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace learning
