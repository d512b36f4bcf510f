#include "service/LearningService.h"

#include <httplib.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <unordered_map>

#include "service/AccountScripts.h"
#include "service/LeaderboardScripts.h"
#include "service/Outbox.h"
#include "service/PasswordHasher.h"
#include "service/SqliteStorage.h"

namespace learning {
namespace {

constexpr std::size_t kMaxBody = 1024 * 1024;
constexpr const char* kSecretVariable = "SCHOOL_LEADERBOARD_SECRET";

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
std::string Printable(const std::string& text) {
    std::string out;
    for (char c : text) out += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
    return out;
}

}  // namespace

struct LearningService::Impl {
    using Script = std::function<Reply(const Params&)>;

    ServiceOptions options;
    std::string basePrefix;
    std::string secret;
    std::string baseUrl;
    int port = 0;

    std::unique_ptr<SqliteStorage> storage;
    std::unique_ptr<PasswordHasher> hasher;
    std::unique_ptr<Outbox> outbox;
    std::unique_ptr<AccountScripts> accounts;
    std::unique_ptr<LeaderboardScripts> leaderboards;
    // Script name -> the methods it answers.
    std::unordered_map<std::string, std::vector<std::pair<std::string, Script>>> routes;

    httplib::Server server;
    std::thread listener;
    std::atomic<bool> listenerEnded{false};
    bool stopped = false;

    void Log(const std::string& line) const {
        if (options.log) options.log(line);
    }

    void AddRoute(const std::string& name, const std::string& method, Script script) {
        routes[name].emplace_back(method, std::move(script));
    }

    void BuildRoutes() {
        using std::placeholders::_1;
        AccountScripts& a = *accounts;
        LeaderboardScripts& l = *leaderboards;
        AddRoute("checklogin.php", "POST", std::bind(&AccountScripts::CheckLogin, &a, _1));
        AddRoute("getregistrationform.php", "GET", std::bind(&AccountScripts::GetRegistrationForm, &a, _1));
        AddRoute("register.php", "POST", std::bind(&AccountScripts::Register, &a, _1));
        AddRoute("requestpasswordreset.php", "POST", std::bind(&AccountScripts::RequestPasswordReset, &a, _1));
        AddRoute("getaccountinfo.php", "POST", std::bind(&AccountScripts::GetAccountInfo, &a, _1));
        AddRoute("setaccountinfo.php", "POST", std::bind(&AccountScripts::SetAccountInfo, &a, _1));
        AddRoute("getsimilaraccounts.php", "POST", std::bind(&AccountScripts::GetSimilarAccounts, &a, _1));
        AddRoute("activate.php", "GET", std::bind(&AccountScripts::Activate, &a, _1));
        AddRoute("resetpassword.php", "GET", std::bind(&AccountScripts::ResetPasswordForm, &a, _1));
        AddRoute("resetpassword.php", "POST", std::bind(&AccountScripts::ResetPassword, &a, _1));
        AddRoute("add.php", "GET", std::bind(&LeaderboardScripts::Add, &l, _1));
        AddRoute("get.php", "GET", std::bind(&LeaderboardScripts::Get, &l, _1));
        AddRoute("all2.php", "GET", std::bind(&LeaderboardScripts::All2, &l, _1));
        AddRoute("update.php", "GET", std::bind(&LeaderboardScripts::Update, &l, _1));
        AddRoute("updateCourse.php", "GET", std::bind(&LeaderboardScripts::UpdateCourse, &l, _1));
        AddRoute("updateProgress.php", "GET", std::bind(&LeaderboardScripts::UpdateProgress, &l, _1));
        AddRoute("getProgress.php", "GET", std::bind(&LeaderboardScripts::GetProgress, &l, _1));
    }

    // Scripts sit under the base path with one or two slashes before their name: the
    // client's base address ends in "/" and its paths begin with one.
    Reply Dispatch(const std::string& method, const std::string& path, const Params& params) const {
        if (path.compare(0, basePrefix.size(), basePrefix) != 0) return Reply::Text("error: no such script", 404);
        std::string_view rest = std::string_view(path).substr(basePrefix.size());
        std::size_t slashes = 0;
        while (slashes < rest.size() && rest[slashes] == '/') ++slashes;
        if (slashes < 1 || slashes > 2) return Reply::Text("error: no such script", 404);
        auto known = routes.find(std::string(rest.substr(slashes)));
        if (known == routes.end()) return Reply::Text("error: no such script", 404);
        for (const auto& [answers, script] : known->second) {
            if (answers == method) return script(params);
        }
        return Reply::Text("error: " + known->first + " does not answer " + method, 405);
    }

    static void Send(httplib::Response& res, const Reply& reply) {
        res.status = reply.status;
        res.set_content(reply.body, reply.contentType.c_str());
    }

    void Serve() {
        server.set_payload_max_length(kMaxBody);
        // Address reuse lets a restarted service take its port back at once; port sharing
        // (the HTTP layer's default) would let a second service start on a taken port and
        // quietly receive half of the requests.
        server.set_socket_options([](int sock) {
            int yes = 1;
            setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        });
        server.set_keep_alive_max_count(1000);
        server.set_keep_alive_timeout(options.keepAliveSeconds > 0 ? options.keepAliveSeconds : 1);
        // Replies go out as header and body writes; without this each small reply waits
        // for the peer's delayed acknowledgement.
        server.set_tcp_nodelay(true);
        const int threads = options.threads > 0 ? options.threads : 16;
        server.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };

        server.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            Send(res, Dispatch("GET", req.path, req.params));
        });
        // Form bodies are read here rather than by the HTTP layer, which would refuse any
        // form longer than a few kilobytes; the service's own limit is 1 MiB.
        server.Post(".*", [this](const httplib::Request& req, httplib::Response& res,
                                 const httplib::ContentReader& reader) {
            std::string body;
            bool tooLarge = false;
            bool read = reader([&](const char* data, std::size_t length) {
                if (body.size() + length > kMaxBody) {
                    tooLarge = true;
                    return false;
                }
                body.append(data, length);
                return true;
            });
            if (tooLarge || res.status == 413) {
                Send(res, Reply::Text("error: the request body is larger than 1 MiB", 413));
                return;
            }
            if (!read) {
                Send(res, Reply::Text("error: the request body could not be read", 400));
                return;
            }
            Params params = req.params;
            const std::string type = req.get_header_value("Content-Type");
            if (type.empty() || type.rfind("application/x-www-form-urlencoded", 0) == 0)
                httplib::detail::parse_query_text(body, params);
            Send(res, Dispatch("POST", req.path, params));
        });
        server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
            if (res.body.empty())
                res.set_content("error: HTTP status " + std::to_string(res.status), "text/plain; charset=utf-8");
        });
        // Only the method, the path and the status: query strings and bodies carry
        // password digests, score hashes and mailed codes.
        server.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
            Log(req.method + " " + Printable(req.path) + " " + std::to_string(res.status));
        });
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

    std::string error;
    impl->storage = SqliteStorage::Open(options.db, error);
    if (!impl->storage) {
        started.error = "cannot open the database " + options.db + ": " + error;
        return started;
    }
    impl->options = std::move(options);
    const ServiceOptions& o = impl->options;

    impl->Serve();
    impl->port = o.port == 0 ? impl->server.bind_to_any_port(o.bind) : (impl->server.bind_to_port(o.bind, o.port) ? o.port : -1);
    if (impl->port <= 0) {
        started.error = "cannot listen on " + o.bind + ":" + std::to_string(o.port);
        return started;
    }
    const std::string host = o.bind.find(':') != std::string::npos ? "[" + o.bind + "]" : o.bind;
    impl->baseUrl = "http://" + host + ":" + std::to_string(impl->port) + impl->basePrefix + "/";

    impl->hasher = std::make_unique<PasswordHasher>(o.fastPasswordHashing);
    impl->outbox = std::make_unique<Outbox>(o.outbox);
    auto log = [raw = impl.get()](const std::string& line) { raw->Log(line); };
    impl->accounts = std::make_unique<AccountScripts>(
        *impl->storage, *impl->outbox, *impl->hasher, AccountSettings{impl->baseUrl, o.requireActivation}, log);
    impl->leaderboards = std::make_unique<LeaderboardScripts>(*impl->storage, impl->secret, log);
    impl->BuildRoutes();

    // The socket is bound and listening already; waiting for the accept loop to run
    // makes a Stop() right after Start() reliable.
    impl->listener = std::thread([raw = impl.get()] {
        raw->server.listen_after_bind();
        raw->listenerEnded = true;
    });
    while (!impl->server.is_running() && !impl->listenerEnded) std::this_thread::yield();

    started.service.reset(new LearningService(std::move(impl)));
    return started;
}

int LearningService::Port() const { return impl_->port; }

std::string LearningService::BaseUrl() const { return impl_->baseUrl; }

const std::string& LearningService::Secret() const { return impl_->secret; }

void LearningService::Stop() {
    if (!impl_ || impl_->stopped) return;
    impl_->stopped = true;
    impl_->server.stop();
    if (impl_->listener.joinable()) impl_->listener.join();
}

}  // namespace learning
