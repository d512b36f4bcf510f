#include "service/LearningService.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <microhttpd.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <variant>

#include "service/AccountScripts.h"
#include "service/FormText.h"
#include "service/JoinTickets.h"
#include "service/LeaderboardScripts.h"
#include "service/MailQueue.h"
#include "service/Outbox.h"
#include "service/PasswordHasher.h"
#include "service/PostgresStorage.h"
#include "service/SqliteStorage.h"
#include "service/TaskPool.h"

namespace learning {
namespace {

constexpr std::size_t kMaxBody = 1024 * 1024;
// A progress upload travels in the query string. The library clears each connection's whole
// memory, so every open connection costs all of it; and memory over 32 KiB it maps anew for
// each connection, which waits for the process's address-space lock behind password hashing
// (argon2id maps and unmaps 64 MiB per hash), so that a login flood slowed every new
// connection by tens of milliseconds. 32 KiB keeps 10,000 open connections near 330 MiB and
// leaves a request line three times what the client's largest course needs.
constexpr std::size_t kConnectionMemory = 32 * 1024;
constexpr std::size_t kMaxRequestLine = 24 * 1024;
constexpr std::size_t kMaxHeader = 4 * 1024;
constexpr std::size_t kMaxHeaderBlock = 6 * 1024;
// The rest holds the reply's header.
static_assert(kMaxRequestLine + kMaxHeaderBlock + 2 * 1024 <= kConnectionMemory);
constexpr std::size_t kDiscardedBody = 8 * kMaxBody;
constexpr std::size_t kMaxQueuedPasswordWork = 256;
constexpr const char* kSecretVariable = "SCHOOL_LEADERBOARD_SECRET";

using Clock = std::chrono::steady_clock;

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

// "/" gives "", "/school/" and "school" give "/school". Nothing when the path holds
// characters that have a meaning of their own in an address.
std::optional<std::string> NormaliseBasePath(const std::string& path) {
    std::string out = "/";
    for (char c : path) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '_' || c == '.' || c == '~' || c == '/';
        if (!plain) return std::nullopt;
        if (c == '/' && out.back() == '/') continue;
        out += c;
    }
    while (!out.empty() && out.back() == '/') out.pop_back();
    return out;
}

// Request lines come from anyone; a log line must not be split or forged by them.
std::string Printable(std::string_view text) {
    std::string out;
    for (char c : text) out += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
    return out;
}

// The listening socket is made here rather than by the HTTP library so that a failure
// carries the system's reason (the port is taken, the address is not this machine's).
int Listen(const std::string& address, int port, int& boundPort, bool& ipv6, std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (int rc = getaddrinfo(address.c_str(), service.c_str(), &hints, &found); rc != 0) {
        error = gai_strerror(rc);
        return -1;
    }
    int fd = -1;
    error = "no address to listen on";
    for (addrinfo* a = found; a; a = a->ai_next) {
        fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0) {
            error = std::strerror(errno);
            continue;
        }
        // Address reuse lets a restarted service take its port back at once. No port
        // sharing: a second service must not quietly receive half of the requests.
        int yes = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (bind(fd, a->ai_addr, a->ai_addrlen) == 0 && listen(fd, 4096) == 0) {
            ipv6 = a->ai_family == AF_INET6;
            break;
        }
        error = std::strerror(errno);
        close(fd);
        fd = -1;
    }
    freeaddrinfo(found);
    if (fd < 0) return -1;
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length);
    boundPort = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                                  : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    return fd;
}

// One request as it comes in; lives from its request line to the end of its reply.
struct Exchange {
    std::string rawPath;  // as sent, before any decoding; without the query string
    std::size_t requestLine = 0;
    bool started = false;
    bool tooLarge = false;
    std::string method;
    std::string body;
    std::optional<Reply> reply;  // answered off the event threads
};

// When each connection's current request began, so that one trickling a byte at a time is
// cut at the deadline: the library's own timeout only counts silence.
struct ConnectionState {
    int fd = -1;
    std::atomic<std::int64_t> since{0};
};

enum class Work { Quick, Password };

}  // namespace

struct LearningService::Impl {
    using Script = std::function<Reply(const Params&)>;
    struct Route {
        std::string method;
        Script script;
        Work work;
    };

    ServiceOptions options;
    std::string basePrefix;
    std::string secret;
    std::string baseUrl;
    int port = 0;
    int listenFd = -1;
    int lockFd = -1;

    std::unique_ptr<Storage> storage;
    std::unique_ptr<PasswordHasher> hasher;
    std::unique_ptr<Outbox> outbox;
    std::unique_ptr<MailQueue> mails;
    std::unique_ptr<AccountScripts> accounts;
    std::unique_ptr<LeaderboardScripts> leaderboards;
    std::unique_ptr<TaskPool> passwordPool;
    // Script name -> the methods it answers.
    std::unordered_map<std::string, std::vector<Route>> routes;

    MHD_Daemon* daemon = nullptr;
    bool stopped = false;

    // Connections waiting for a password thread. The library must not be stopped while one
    // is suspended, so stopping waits for them and no new one is suspended after it began.
    std::mutex suspendMutex;
    std::condition_variable suspendDone;
    int suspended = 0;
    bool stopping = false;
    // Once stopping, new connections are closed as they are accepted. (The library's own
    // way to stop accepting races with its event threads and can abort the process.)
    std::atomic<bool> accepting{true};

    std::mutex connectionsMutex;
    std::unordered_set<ConnectionState*> connections;
    std::thread reaper;
    std::mutex reaperMutex;
    std::condition_variable reaperWake;
    bool reaperStop = false;

    std::mutex loginMutex;
    std::unordered_map<std::string, std::pair<std::int64_t, int>> loginWindows;  // address -> minute, count

    std::mutex logMutex;

    ~Impl() {
        CloseDatabase();
        if (listenFd >= 0) close(listenFd);
    }

    // The lock last: the next service may open the file once it is closed here.
    void CloseDatabase() {
        accounts.reset();
        leaderboards.reset();
        mails.reset();
        storage.reset();
        if (lockFd >= 0) close(lockFd);
        lockFd = -1;
    }

    // Whole lines, one at a time: request threads log at once.
    void Log(const std::string& line) {
        if (!options.log) return;
        std::lock_guard lock(logMutex);
        options.log(line);
    }

    void AddRoute(const std::string& name, const std::string& method, Script script, Work work = Work::Quick) {
        routes[name].push_back({method, std::move(script), work});
    }

    void BuildRoutes() {
        using std::placeholders::_1;
        AccountScripts& a = *accounts;
        LeaderboardScripts& l = *leaderboards;
        AddRoute("checklogin.php", "POST", std::bind(&AccountScripts::CheckLogin, &a, _1), Work::Password);
        AddRoute("getregistrationform.php", "GET", std::bind(&AccountScripts::GetRegistrationForm, &a, _1));
        AddRoute("register.php", "POST", std::bind(&AccountScripts::Register, &a, _1), Work::Password);
        AddRoute("requestpasswordreset.php", "POST", std::bind(&AccountScripts::RequestPasswordReset, &a, _1));
        AddRoute("getaccountinfo.php", "POST", std::bind(&AccountScripts::GetAccountInfo, &a, _1));
        AddRoute("setaccountinfo.php", "POST", std::bind(&AccountScripts::SetAccountInfo, &a, _1), Work::Password);
        AddRoute("getsimilaraccounts.php", "POST", std::bind(&AccountScripts::GetSimilarAccounts, &a, _1));
        AddRoute("activate.php", "GET", std::bind(&AccountScripts::Activate, &a, _1));
        AddRoute("resetpassword.php", "GET", std::bind(&AccountScripts::ResetPasswordForm, &a, _1));
        AddRoute("resetpassword.php", "POST", std::bind(&AccountScripts::ResetPassword, &a, _1), Work::Password);
        AddRoute("add.php", "GET", std::bind(&LeaderboardScripts::Add, &l, _1));
        AddRoute("get.php", "GET", std::bind(&LeaderboardScripts::Get, &l, _1));
        AddRoute("all2.php", "GET", std::bind(&LeaderboardScripts::All2, &l, _1));
        AddRoute("update.php", "GET", std::bind(&LeaderboardScripts::Update, &l, _1));
        AddRoute("updateCourse.php", "GET", std::bind(&LeaderboardScripts::UpdateCourse, &l, _1));
        AddRoute("updateProgress.php", "GET", std::bind(&LeaderboardScripts::UpdateProgress, &l, _1));
        AddRoute("getProgress.php", "GET", std::bind(&LeaderboardScripts::GetProgress, &l, _1));
        AddRoute("getjointicket.php", "POST", [this, &a](const Params& form) { return IssueTicket(a, form); },
                 Work::Password);
    }

    // The login form's name and password, checked as a login is; then a ticket for the account.
    Reply IssueTicket(AccountScripts& a, const Params& form) {
        JoinTicketSettings settings{options.ticketKey, options.worldServer};
        if (settings.signingKey.empty())
            if (const char* key = std::getenv("SCHOOL_TICKET_SECRET_KEY")) settings.signingKey = key;
        return JoinTicketReply(
            settings, a.CheckLogin(form), [this](std::int64_t id) { return StoredTicketAccount(*storage, id); },
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                .count());
    }

    // Scripts sit under the base path with one or two slashes before their name: the
    // client's base address ends in "/" and its paths begin with one. The path is taken as
    // sent: an escaped character in it ("%2f") names no script.
    std::variant<Reply, const Route*> Find(const std::string& method, std::string_view path) const {
        const Reply none = Reply::Text("error: no such script", 404);
        if (path.compare(0, basePrefix.size(), basePrefix) != 0) return none;
        std::string_view rest = path.substr(basePrefix.size());
        std::size_t slashes = 0;
        while (slashes < rest.size() && rest[slashes] == '/') ++slashes;
        if (slashes < 1 || slashes > 2) return none;
        auto known = routes.find(std::string(rest.substr(slashes)));
        if (known == routes.end()) return none;
        for (const Route& route : known->second) {
            if (route.method == method) return &route;
        }
        return Reply::Text("error: " + known->first + " does not answer " + Printable(method), 405);
    }

    // Fixed one-minute windows per client address.
    bool LoginAllowed(MHD_Connection* connection) {
        if (options.loginAttemptsPerMinute <= 0) return true;
        const auto* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
        if (!info || !info->client_addr) return true;
        std::string address;
        const sockaddr* a = info->client_addr;
        if (a->sa_family == AF_INET6) {
            const auto* v6 = reinterpret_cast<const sockaddr_in6*>(a);
            address.assign(reinterpret_cast<const char*>(&v6->sin6_addr), sizeof v6->sin6_addr);
        } else {
            const auto* v4 = reinterpret_cast<const sockaddr_in*>(a);
            address.assign(reinterpret_cast<const char*>(&v4->sin_addr), sizeof v4->sin_addr);
        }
        const std::int64_t minute = NowMs() / 60000;
        std::lock_guard lock(loginMutex);
        if (loginWindows.size() > 100000) {
            for (auto it = loginWindows.begin(); it != loginWindows.end();)
                it = it->second.first == minute ? std::next(it) : loginWindows.erase(it);
        }
        auto& [window, count] = loginWindows[address];
        if (window != minute) window = minute, count = 0;
        return ++count <= options.loginAttemptsPerMinute;
    }

    MHD_Result Send(MHD_Connection* connection, const Exchange& exchange, const Reply& reply) {
        MHD_Response* response = MHD_create_response_from_buffer(
            reply.body.size(), const_cast<char*>(reply.body.data()), MHD_RESPMEM_MUST_COPY);
        if (!response) return MHD_NO;
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, reply.contentType.c_str());
        MHD_Result queued = MHD_queue_response(connection, static_cast<unsigned>(reply.status), response);
        MHD_destroy_response(response);
        // Only the method, the path and the status: query strings and bodies carry
        // password digests, score hashes and mailed codes.
        Log(Printable(exchange.method) + " " + Printable(exchange.rawPath) + " " + std::to_string(reply.status));
        return queued;
    }

    static std::optional<Reply> HeaderProblem(MHD_Connection* connection) {
        struct Sizes {
            std::size_t total = 0;
            bool tooLong = false;
        } sizes;
        MHD_get_connection_values_n(
            connection, MHD_HEADER_KIND,
            [](void* cls, MHD_ValueKind, const char*, std::size_t keySize, const char*, std::size_t valueSize) {
                auto* s = static_cast<Sizes*>(cls);
                const std::size_t line = keySize + valueSize + 4;
                s->total += line;
                s->tooLong = s->tooLong || line > kMaxHeader;
                return MHD_YES;
            },
            &sizes);
        if (sizes.tooLong) return Reply::Text("error: a request header is longer than 4 KiB", 431);
        if (sizes.total > kMaxHeaderBlock) return Reply::Text("error: the request headers are longer than 6 KiB", 431);
        return std::nullopt;
    }

    static Params QueryParams(MHD_Connection* connection) {
        Params params;
        MHD_get_connection_values_n(
            connection, MHD_GET_ARGUMENT_KIND,
            [](void* cls, MHD_ValueKind, const char* key, std::size_t keySize, const char* value,
               std::size_t valueSize) {
                static_cast<Params*>(cls)->emplace(std::string(key, keySize),
                                                   value ? std::string(value, valueSize) : std::string());
                return MHD_YES;
            },
            &params);
        return params;
    }

    MHD_Result Answer(MHD_Connection* connection, const char* method, const char* upload, std::size_t* uploadSize,
                      void** context) {
        auto* exchange = static_cast<Exchange*>(*context);
        if (!exchange) return MHD_NO;  // every request line makes one; refuse rather than guess
        if (!exchange->started) {
            exchange->started = true;
            exchange->method = method;
            if (exchange->requestLine > kMaxRequestLine)
                return Send(connection, *exchange, Reply::Text("error: the request line is longer than 24 KiB", 414));
            if (auto problem = HeaderProblem(connection)) return Send(connection, *exchange, *problem);
            // A body a little over the limit is read and dropped, so that the client, still
            // sending, gets to read the refusal; a far larger one is refused before a byte of
            // it is read.
            const char* length = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Content-Length");
            if (length && std::strtoull(length, nullptr, 10) > kDiscardedBody)
                return Send(connection, *exchange, Reply::Text("error: the request body is larger than 1 MiB", 413));
            return MHD_YES;
        }
        if (*uploadSize != 0) {
            if (exchange->body.size() + *uploadSize > kMaxBody) exchange->tooLarge = true;
            if (!exchange->tooLarge) exchange->body.append(upload, *uploadSize);
            *uploadSize = 0;
            return MHD_YES;
        }
        if (exchange->reply) return Send(connection, *exchange, *exchange->reply);
        if (exchange->tooLarge)
            return Send(connection, *exchange, Reply::Text("error: the request body is larger than 1 MiB", 413));

        auto found = Find(exchange->method, exchange->rawPath);
        if (auto* refused = std::get_if<Reply>(&found)) return Send(connection, *exchange, *refused);
        const Route& route = *std::get<const Route*>(found);
        Params params = QueryParams(connection);
        if (exchange->method == "POST") {
            const char* type = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Content-Type");
            if (!type || std::string_view(type).rfind("application/x-www-form-urlencoded", 0) == 0)
                ParseFormText(exchange->body, params);
        }
        if (route.work == Work::Quick) return Send(connection, *exchange, route.script(params));

        if (exchange->rawPath.find("checklogin.php") != std::string::npos && !LoginAllowed(connection))
            return Send(connection, *exchange,
                        Reply::Text("error: too many login attempts from this address; try again in a minute", 429));
        {
            std::lock_guard lock(suspendMutex);
            if (stopping)
                return Send(connection, *exchange, Reply::Text("error: the service is stopping", 503));
            ++suspended;
            MHD_suspend_connection(connection);
        }
        auto finish = [this, connection, exchange](Reply reply) {
            exchange->reply = std::move(reply);
            std::lock_guard lock(suspendMutex);
            MHD_resume_connection(connection);
            if (--suspended == 0) suspendDone.notify_all();
        };
        const Script* script = &route.script;
        bool queued = passwordPool->TrySubmit([finish, script, params = std::move(params)](bool stopping) {
            finish(stopping ? Reply::Text("error: the service is stopping", 503) : (*script)(params));
        });
        if (!queued) finish(Reply::Text("error: too many logins and registrations at once; try again", 503));
        return MHD_YES;
    }

    void ReapSlowRequests() {
        const std::int64_t deadline = std::int64_t{options.requestDeadlineSeconds} * 1000;
        std::unique_lock wait(reaperMutex);
        while (!reaperStop) {
            reaperWake.wait_for(wait, std::chrono::milliseconds(200));
            const std::int64_t now = NowMs();
            std::lock_guard lock(connectionsMutex);
            for (ConnectionState* state : connections) {
                if (now - state->since.load() <= deadline) continue;
                // The library sees the connection end and closes it on its own thread; the
                // descriptor stays ours to touch until it says the connection is closed.
                shutdown(state->fd, SHUT_RDWR);
                state->since = std::numeric_limits<std::int64_t>::max() / 2;
            }
        }
    }

    bool StartDaemon(std::string& error) {
        unsigned flags = MHD_USE_EPOLL_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME | MHD_USE_ITC;
        bool ipv6 = options.bind.find(':') != std::string::npos;
        if (ipv6) flags |= MHD_USE_IPv6;
        const unsigned threads = static_cast<unsigned>(options.threads > 0 ? options.threads : 8);
        const unsigned idle = static_cast<unsigned>(options.keepAliveSeconds > 0 ? options.keepAliveSeconds : 1);
        auto answer = [](void* cls, MHD_Connection* connection, const char*, const char* method, const char*,
                         const char* upload, std::size_t* uploadSize, void** context) {
            return static_cast<Impl*>(cls)->Answer(connection, method, upload, uploadSize, context);
        };
        auto requestLine = [](void* cls, const char* uri, MHD_Connection* connection) -> void* {
            auto* exchange = new Exchange;
            const std::string_view line(uri);
            exchange->rawPath = line.substr(0, line.find('?'));
            exchange->requestLine = line.size();
            if (auto* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT)) {
                if (auto* state = static_cast<ConnectionState*>(info->socket_context)) state->since = NowMs();
            }
            (void)cls;
            return exchange;
        };
        auto completed = [](void*, MHD_Connection* connection, void** context, MHD_RequestTerminationCode) {
            delete static_cast<Exchange*>(*context);
            *context = nullptr;
            if (auto* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT)) {
                if (auto* state = static_cast<ConnectionState*>(info->socket_context)) state->since = NowMs();
            }
        };
        auto notify = [](void* cls, MHD_Connection* connection, void** socketContext, MHD_ConnectionNotificationCode code) {
            auto* self = static_cast<Impl*>(cls);
            if (code == MHD_CONNECTION_NOTIFY_STARTED) {
                auto* state = new ConnectionState;
                if (auto* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD))
                    state->fd = info->connect_fd;
                int yes = 1;
                // Replies are small; without this each waits for the peer's delayed acknowledgement.
                setsockopt(state->fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
                state->since = NowMs();
                *socketContext = state;
                std::lock_guard lock(self->connectionsMutex);
                self->connections.insert(state);
            } else {
                auto* state = static_cast<ConnectionState*>(*socketContext);
                if (!state) return;
                {
                    std::lock_guard lock(self->connectionsMutex);
                    self->connections.erase(state);
                }
                delete state;
                *socketContext = nullptr;
            }
        };
        auto admit = [](void* cls, const sockaddr*, socklen_t) {
            return static_cast<Impl*>(cls)->accepting.load() ? MHD_YES : MHD_NO;
        };
        daemon = MHD_start_daemon(
            flags, 0, +admit, this, +answer, this,
            MHD_OPTION_LISTEN_SOCKET, listenFd,
            MHD_OPTION_THREAD_POOL_SIZE, threads,
            MHD_OPTION_CONNECTION_LIMIT, static_cast<unsigned>(options.maxConnections),
            MHD_OPTION_PER_IP_CONNECTION_LIMIT, static_cast<unsigned>(options.connectionsPerAddress),
            MHD_OPTION_CONNECTION_MEMORY_LIMIT, kConnectionMemory,
            MHD_OPTION_CONNECTION_TIMEOUT, idle,
            MHD_OPTION_URI_LOG_CALLBACK, +requestLine, this,
            MHD_OPTION_NOTIFY_COMPLETED, +completed, this,
            MHD_OPTION_NOTIFY_CONNECTION, +notify, this,
            MHD_OPTION_END);
        if (!daemon) {
            error = "the HTTP layer could not start";
            return false;
        }
        listenFd = -1;  // the library owns it now
        reaper = std::thread([this] { ReapSlowRequests(); });
        return true;
    }

    void StopDaemon() {
        if (!daemon) return;
        {
            std::lock_guard lock(suspendMutex);
            stopping = true;
        }
        accepting = false;
        // What waits for a password thread is answered 503 at once; what runs, finishes.
        passwordPool->Stop();
        {
            std::unique_lock lock(suspendMutex);
            suspendDone.wait(lock, [this] { return suspended == 0; });
        }
        MHD_stop_daemon(daemon);
        daemon = nullptr;
        {
            std::lock_guard lock(reaperMutex);
            reaperStop = true;
        }
        reaperWake.notify_all();
        if (reaper.joinable()) reaper.join();
        CloseDatabase();
    }
};

LearningService::LearningService(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

LearningService::~LearningService() { Stop(); }

LearningService::Started LearningService::Start(ServiceOptions options) {
    Started started;
    auto impl = std::make_unique<Impl>();
    if (options.db.empty()) {
        started.error = "no database file given";
        return started;
    }
    auto base = NormaliseBasePath(options.basePath);
    if (!base) {
        started.error = "the base path may hold only letters, digits, '-', '_', '.', '~' and '/'";
        return started;
    }
    impl->basePrefix = *base;
    impl->secret = options.secret;
    if (impl->secret.empty()) {
        const char* fromEnvironment = std::getenv(kSecretVariable);
        if (fromEnvironment) impl->secret = fromEnvironment;
    }
    if (impl->secret.empty()) {
        started.error = std::string("no leaderboard secret: give one with --secret or in ") + kSecretVariable;
        return started;
    }
    if (options.requireActivation && options.outbox.empty()) {
        started.error = "requiring activation needs an outbox for the activation mails";
        return started;
    }
    impl->options = std::move(options);
    const ServiceOptions& o = impl->options;

    // The port first: a service that cannot listen leaves no database file behind.
    std::string error;
    bool ipv6 = false;
    impl->listenFd = Listen(o.bind, o.port, impl->port, ipv6, error);
    if (impl->listenFd < 0) {
        started.error = "cannot listen on " + o.bind + ":" + std::to_string(o.port) + ": " + error;
        return started;
    }
    if (PostgresStorage::IsAddress(o.db)) {
        // Many processes share a server database; nothing of it is kept in this one's memory.
        PostgresSettings settings;
        settings.url = o.db;
        settings.redisUrl = o.redis;
        settings.redisPrefix = o.redisPrefix;
        settings.fault = o.faultPoint;
        impl->storage = PostgresStorage::Open(settings, error);
        if (!impl->storage) {
            started.error = "cannot open the database " + PostgresStorage::Redacted(o.db) + ": " + error;
            return started;
        }
    } else {
        if (!o.redis.empty()) {
            started.error = "leaderboards in Redis need a PostgreSQL database (--db postgresql://...)";
            return started;
        }
        // Each service keeps leaderboard orders in memory in step with its own writes only, so
        // a second one on the same file would serve stale pages.
        const std::string lockPath = o.db + ".lock";
        impl->lockFd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (impl->lockFd < 0) {
            started.error = "cannot open the database " + o.db + ": " + std::strerror(errno);
            return started;
        }
        if (flock(impl->lockFd, LOCK_EX | LOCK_NB) != 0) {
            started.error = errno == EWOULDBLOCK ? "another service is using the database " + o.db
                                                 : "cannot lock the database " + o.db + ": " + std::strerror(errno);
            return started;
        }
        auto sqlite = SqliteStorage::Open(o.db, error);
        if (!sqlite) {
            started.error = "cannot open the database " + o.db + ": " + error;
            return started;
        }
        if (o.faultPoint) sqlite->SetFaultPoint(o.faultPoint);
        impl->storage = std::move(sqlite);
    }
    const std::string host = ipv6 ? "[" + o.bind + "]" : o.bind;
    impl->baseUrl = "http://" + host + ":" + std::to_string(impl->port) + impl->basePrefix + "/";

    auto log = [raw = impl.get()](const std::string& line) { raw->Log(line); };
    impl->hasher = std::make_unique<PasswordHasher>(o.fastPasswordHashing);
    impl->outbox = std::make_unique<Outbox>(o.outbox);
    impl->mails = std::make_unique<MailQueue>(*impl->storage, *impl->outbox, log, o.faultPoint);
    // Mails a stopped service had committed but not written yet.
    if (impl->outbox->CanSend()) impl->mails->SendQueued();
    AccountSettings settings;
    settings.baseUrl = impl->baseUrl;
    settings.requireActivation = o.requireActivation;
    settings.fault = o.faultPoint;
    impl->accounts = std::make_unique<AccountScripts>(*impl->storage, *impl->outbox, *impl->mails, *impl->hasher,
                                                      settings, log);
    impl->leaderboards = std::make_unique<LeaderboardScripts>(*impl->storage, impl->secret, log);
    impl->passwordPool = std::make_unique<TaskPool>(
        static_cast<std::size_t>(o.passwordThreads > 0 ? o.passwordThreads : 1), kMaxQueuedPasswordWork);
    impl->BuildRoutes();
    if (!impl->StartDaemon(started.error)) return started;

    started.service.reset(new LearningService(std::move(impl)));
    return started;
}

int LearningService::Port() const { return impl_->port; }

std::string LearningService::BaseUrl() const { return impl_->baseUrl; }

const std::string& LearningService::Secret() const { return impl_->secret; }

void LearningService::Stop() {
    if (!impl_ || impl_->stopped) return;
    impl_->stopped = true;
    impl_->StopDaemon();
}

}  // namespace learning
