#include "service/LearningService.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <microhttpd.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <ctime>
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
#include "service/RateLimiter.h"
#include "service/SqliteStorage.h"
#include "service/TaskPool.h"
#include "service/WireText.h"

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
constexpr std::size_t kMaxQueuedPasswordWorkPerClient = 32;
constexpr std::size_t kMaxQueuedWork = 4096;
constexpr std::size_t kMaxQueuedWorkPerClient = 256;
// One cookie per account signed in on a device ("school_session_<id>"), so that a family
// device may keep two parents signed in; more than a few are not looked at.
constexpr std::string_view kSessionCookie = "school_session_";
constexpr std::size_t kMaxSessionsPerRequest = 8;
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

// Who sent a request: the client's address (the proxy's word for it only when the proxy is
// trusted) and the tokens of the session cookies it sent, one per account.
struct Caller {
    std::string client;
    std::vector<std::pair<std::int64_t, std::string>> sessions;  // account, token of its cookie
};

// Whether both databases keep a value as sent: UTF-8 text without a NUL byte.
bool ReadableText(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == 0) return false;
        std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > text.size()) return false;
        std::uint32_t point = length == 1 ? c : length == 2 ? c & 0x1F : length == 3 ? c & 0x0F : c & 0x07;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            point = (point << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and points past U+10FFFF are not UTF-8.
        const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (point < least[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return false;
        i += length;
    }
    return true;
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
    // A script gets the account whose session sent the request when its route asks for it.
    using Script = std::function<Reply(const Params&, const std::vector<std::int64_t>& sessions)>;
    // Scripts that read or change one account's record, progress or course name it in one
    // value; they answer only that account's session. An id that names no account is nobody's
    // (`strict` false: progress kept under it answers anyone, as it identifies nobody).
    struct Owner {
        std::string param;
        bool escaped = false;  // the client escapes it once more (account forms)
        bool strict = true;
    };
    struct Route {
        std::string name;
        std::string method;
        Script script;
        Work work;
        std::optional<Owner> owner;
        bool wantsSession = false;
        bool accountReply = true;  // answers 200 with an error text; leaderboard scripts use statuses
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
    std::unique_ptr<TaskPool> workPool;
    RateLimiter limits;
    bool secureCookie = false;
    std::string cookiePath;  // where the client sees the scripts: the public address's path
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

    Route& AddRoute(const std::string& name, const std::string& method, Script script, Work work = Work::Quick) {
        auto& list = routes[name];
        list.push_back({name, method, std::move(script), work, std::nullopt, false, true});
        return list.back();
    }

    void BuildRoutes() {
        AccountScripts& a = *accounts;
        LeaderboardScripts& l = *leaderboards;
        auto plain = [](auto object, Reply (std::remove_pointer_t<decltype(object)>::*method)(const Params&)) {
            return [object, method](const Params& p, const std::vector<std::int64_t>&) { return (object->*method)(p); };
        };
        AddRoute("checklogin.php", "POST", plain(&a, &AccountScripts::CheckLogin), Work::Password);
        AddRoute("getregistrationform.php", "GET", plain(&a, &AccountScripts::GetRegistrationForm));
        AddRoute("register.php", "POST", plain(&a, &AccountScripts::Register), Work::Password);
        AddRoute("requestpasswordreset.php", "POST", plain(&a, &AccountScripts::RequestPasswordReset));
        AddRoute("getaccountinfo.php", "POST", plain(&a, &AccountScripts::GetAccountInfo)).owner = Owner{"id", true, true};
        AddRoute("setaccountinfo.php", "POST", plain(&a, &AccountScripts::SetAccountInfo), Work::Password).owner =
            Owner{"id", true, true};
        AddRoute("getsimilaraccounts.php", "POST",
                 [&a](const Params& p, const std::vector<std::int64_t>& sessions) { return a.GetSimilarAccounts(p, sessions); })
            .wantsSession = true;
        AddRoute("activate.php", "GET", plain(&a, &AccountScripts::Activate));
        AddRoute("resetpassword.php", "GET", plain(&a, &AccountScripts::ResetPasswordForm));
        AddRoute("resetpassword.php", "POST", plain(&a, &AccountScripts::ResetPassword), Work::Password);
        auto board = [&](const std::string& name, Reply (LeaderboardScripts::*method)(const Params&),
                         std::optional<Owner> owner = std::nullopt) {
            Route& route = AddRoute(name, "GET", plain(&l, method));
            route.accountReply = false;
            route.owner = std::move(owner);
        };
        board("add.php", &LeaderboardScripts::Add);
        board("get.php", &LeaderboardScripts::Get);
        board("all2.php", &LeaderboardScripts::All2);
        board("update.php", &LeaderboardScripts::Update, Owner{"user", false, false});
        board("updateCourse.php", &LeaderboardScripts::UpdateCourse, Owner{"username", false, false});
        board("updateProgress.php", &LeaderboardScripts::UpdateProgress, Owner{"username", false, false});
        board("getProgress.php", &LeaderboardScripts::GetProgress, Owner{"username", false, false});
        // A ticket for the account whose session asks: the sign-in already proved who it is.
        AddRoute("getjointicket.php", "POST",
                 [this](const Params& form, const std::vector<std::int64_t>&) { return IssueTicket(form); })
            .owner = Owner{"id", false, true};
    }

    Reply IssueTicket(const Params& form) {
        JoinTicketSettings settings{options.ticketKey, options.worldServer};
        if (settings.signingKey.empty())
            if (const char* key = std::getenv("SCHOOL_TICKET_SECRET_KEY")) settings.signingKey = key;
        const auto id = form.find("id");
        return JoinTicketReply(
            settings, Reply::Text(id == form.end() ? std::string() : id->second),
            [this](std::int64_t account) { return StoredTicketAccount(*storage, account); },
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                .count());
    }

    Reply Refuse(const Route& route, std::string text, int status) const {
        return route.accountReply && status != 429 ? Reply::Text(std::move(text)) : Reply::Text(std::move(text), status);
    }

    // Whether the caller holds a live session of the account.
    bool SignedIn(const Caller& caller, std::int64_t account) {
        for (const auto& [id, token] : caller.sessions) {
            if (id != account || !LooksLikeCode(token)) continue;
            auto found = storage->SessionAccount(CodeDigest(token), std::time(nullptr));
            if (!found) Log("storage failure: " + found.detail);
            return found && found.value == account;
        }
        return false;
    }

    void StartSession(Reply& reply) {
        const std::string token = NewCode();
        const std::int64_t seconds = std::int64_t{options.sessionDays > 0 ? options.sessionDays : 1} * 86400;
        auto stored = storage->StoreSession(CodeDigest(token), reply.signedIn, std::time(nullptr) + seconds);
        if (!stored) {
            // The sign-in stands; only the session's scripts will ask for another.
            Log("storage failure: " + stored.detail);
            return;
        }
        reply.setCookie = std::string(kSessionCookie) + std::to_string(reply.signedIn) + "=" + token + "; Path=" + cookiePath + "; Max-Age=" +
                          std::to_string(seconds) + "; HttpOnly; SameSite=Strict" + (secureCookie ? "; Secure" : "");
    }

    // Runs a script on a work thread: the checks every request passes, the owner's session,
    // the limits, the script, and the session a sign-in starts.
    Reply Run(const Route& route, const Params& params, const Caller& caller) {
        for (const auto& [key, value] : params) {
            if (!ReadableText(key) || !ReadableText(value))
                return Refuse(route, "error: a value holds a NUL byte or is not UTF-8 text", 400);
        }
        std::optional<std::int64_t> owner;
        if (route.owner) {
            std::string text = Param(params, route.owner->param);
            if (route.owner->escaped) text = UnescapeOnce(text);
            owner = ParseDecimal(text);
            if (owner && !SignedIn(caller, *owner)) {
                bool nobodys = false;
                if (!route.owner->strict) {
                    auto account = storage->GetAccount(*owner);
                    if (account.error == StoreError::NotFound) nobodys = true;
                    else if (!account) {
                        Log("storage failure: " + account.detail);
                        return Refuse(route, "error: the leaderboard database failed", 500);
                    }
                }
                if (!nobodys) return Refuse(route, "error: sign in to this account first", 403);
            }
        }
        const std::string& client = caller.client;
        auto tooMany = [&](const std::string& what) {
            return Refuse(route, "error: too many " + what + "; try again in a minute", 429);
        };
        const std::string& name = route.name;
        const ServiceOptions& o = options;
        if (name == "checklogin.php" && limits.Spent("login:" + client, o.loginAttemptsPerMinute)) {
            // The owner's own device, still signed in, is let through whoever guesses.
            bool owners = false;
            if (!caller.sessions.empty()) {
                auto candidates = storage->FindLogin(Param(params, "username"));
                for (const auto& candidate : candidates.value) owners = owners || SignedIn(caller, candidate.id);
            }
            if (!owners) return tooMany("failed logins from this address");
        }
        if (name == "register.php" && !limits.Take("register:" + client, o.registrationsPerMinute))
            return tooMany("registrations from this address");
        if (name == "requestpasswordreset.php") {
            std::string email = UnescapeOnce(Param(params, "email"));
            std::transform(email.begin(), email.end(), email.begin(), [](unsigned char c) { return std::tolower(c); });
            if (!limits.Take("reset:" + client, o.resetMailsPerMinute) ||
                !limits.Take("reset-to:" + email, o.resetMailsPerAccountPerMinute))
                return tooMany("password reset mails");
        }
        if (name == "setaccountinfo.php" && owner &&
            (!limits.Take("change:" + std::to_string(*owner), o.accountChangesPerMinute) ||
             !limits.Take("change-from:" + client, 2 * o.accountChangesPerMinute)))
            return tooMany("account changes");
        if (name == "getsimilaraccounts.php" && !limits.Take("similar:" + client, o.similarLookupsPerMinute))
            return tooMany("lookups of similar accounts");

        std::vector<std::int64_t> sessions;
        if (route.wantsSession) {
            for (const auto& [id, token] : caller.sessions)
                if (SignedIn(caller, id)) sessions.push_back(id);
        }
        Reply reply = route.script(params, sessions);
        if (name == "checklogin.php" && reply.body == "-2" && o.loginAttemptsPerMinute > 0)
            limits.Count("login:" + client);
        if (reply.signedIn != 0) StartSession(reply);
        return reply;
    }

    std::string ClientOf(MHD_Connection* connection) const {
        const auto* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
        if (!info || !info->client_addr) return {};
        char text[INET6_ADDRSTRLEN] = {};
        const sockaddr* a = info->client_addr;
        if (a->sa_family == AF_INET6)
            inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(a)->sin6_addr, text, sizeof text);
        else
            inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a)->sin_addr, text, sizeof text);
        std::string address = text;
        if (options.trustedProxy.empty() || address != options.trustedProxy) return address;
        // The proxy appends the address it was reached from; what comes before is the client's word.
        const char* forwarded = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "X-Forwarded-For");
        if (!forwarded) return address;
        std::string_view list(forwarded);
        std::string_view last = list.substr(list.rfind(',') == std::string_view::npos ? 0 : list.rfind(',') + 1);
        while (!last.empty() && last.front() == ' ') last.remove_prefix(1);
        while (!last.empty() && last.back() == ' ') last.remove_suffix(1);
        return last.empty() ? address : std::string(last);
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

    MHD_Result Send(MHD_Connection* connection, const Exchange& exchange, const Reply& reply) {
        MHD_Response* response = MHD_create_response_from_buffer(
            reply.body.size(), const_cast<char*>(reply.body.data()), MHD_RESPMEM_MUST_COPY);
        if (!response) return MHD_NO;
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, reply.contentType.c_str());
        if (!reply.setCookie.empty()) MHD_add_response_header(response, MHD_HTTP_HEADER_SET_COOKIE, reply.setCookie.c_str());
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
        Caller caller;
        caller.client = ClientOf(connection);
        MHD_get_connection_values(
            connection, MHD_COOKIE_KIND,
            [](void* cls, MHD_ValueKind, const char* key, const char* value) {
                auto& sessions = *static_cast<std::vector<std::pair<std::int64_t, std::string>>*>(cls);
                const std::string_view name(key);
                if (!value || name.substr(0, kSessionCookie.size()) != kSessionCookie) return MHD_YES;
                auto id = ParseDecimal(name.substr(kSessionCookie.size()));
                if (id && sessions.size() < kMaxSessionsPerRequest) sessions.emplace_back(*id, value);
                return MHD_YES;
            },
            &caller.sessions);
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
        // Every script runs off the event threads: they only move bytes, so a slow database or
        // a hash in progress never holds up another connection.
        TaskPool& pool = route.work == Work::Password ? *passwordPool : *workPool;
        const Route* script = &route;
        const std::string client = caller.client;
        bool queued = pool.TrySubmit(
            [this, finish, script, params = std::move(params), caller = std::move(caller)](bool stopping) {
                finish(stopping ? Reply::Text("error: the service is stopping", 503) : Run(*script, params, caller));
            },
            client);
        if (!queued)
            finish(Reply::Text(route.work == Work::Password
                                   ? "error: too many logins and registrations at once; try again"
                                   : "error: the service is busy; try again",
                               503));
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
        // What waits for a thread is answered 503 at once; what runs, finishes.
        passwordPool->Stop();
        workPool->Stop();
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
        impl->lockFd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (impl->lockFd < 0) {
            started.error = "cannot open the database " + o.db + ": " + std::strerror(errno);
            return started;
        }
        if (flock(impl->lockFd, LOCK_EX | LOCK_NB) != 0) {
            started.error = errno == EWOULDBLOCK ? "another service is using the database " + o.db
                                                 : "cannot lock the database " + o.db + ": " + std::strerror(errno);
            return started;
        }
        // Accounts, password hashes, sessions and mailed codes: the database and the files
        // beside it are the owner's alone, also when they were made before with other modes.
        // SQLite gives its -wal and -shm files the database's mode.
        (void)fchmod(impl->lockFd, 0600);
        if (int fd = open(o.db.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600); fd >= 0) {
            (void)fchmod(fd, 0600);
            close(fd);
        }
        for (const char* suffix : {"-wal", "-shm"}) (void)chmod((o.db + suffix).c_str(), 0600);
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
    // An outbox made before (by hand, or with another mode) holds reset links: the owner's only.
    if (!o.outbox.empty()) (void)chmod(o.outbox.c_str(), 0600);
    impl->outbox = std::make_unique<Outbox>(o.outbox);
    impl->mails = std::make_unique<MailQueue>(*impl->storage, *impl->outbox, log, o.faultPoint);
    // Mails a stopped service had committed but not written yet.
    if (impl->outbox->CanSend()) impl->mails->SendQueued();
    AccountSettings settings;
    // Mailed links point where clients reach the service, which is not the bind address
    // behind a proxy or on 0.0.0.0.
    settings.baseUrl = impl->baseUrl;
    if (!o.publicUrl.empty()) {
        settings.baseUrl = o.publicUrl;
        if (settings.baseUrl.back() != '/') settings.baseUrl += '/';
    }
    impl->secureCookie = o.publicUrl.rfind("https://", 0) == 0;
    // Behind a proxy the client's path to the scripts may differ from the one served here.
    impl->cookiePath = impl->basePrefix + "/";
    if (const auto scheme = o.publicUrl.find("://"); scheme != std::string::npos) {
        const auto path = o.publicUrl.find('/', scheme + 3);
        impl->cookiePath = path == std::string::npos ? "/" : o.publicUrl.substr(path);
        if (impl->cookiePath.back() != '/') impl->cookiePath += '/';
    }
    settings.requireActivation = o.requireActivation;
    settings.fault = o.faultPoint;
    impl->accounts = std::make_unique<AccountScripts>(*impl->storage, *impl->outbox, *impl->mails, *impl->hasher,
                                                      settings, log);
    impl->leaderboards = std::make_unique<LeaderboardScripts>(*impl->storage, impl->secret, log);
    impl->passwordPool =
        std::make_unique<TaskPool>(static_cast<std::size_t>(o.passwordThreads > 0 ? o.passwordThreads : 1),
                                   kMaxQueuedPasswordWork, kMaxQueuedPasswordWorkPerClient);
    impl->workPool = std::make_unique<TaskPool>(static_cast<std::size_t>(o.workThreads > 0 ? o.workThreads : 1),
                                                kMaxQueuedWork, kMaxQueuedWorkPerClient);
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
