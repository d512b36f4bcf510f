#pragma once
// A real HTTP server on 127.0.0.1 for tests: an ephemeral port, a thread of its own, canned or
// scripted replies per path, and a record of every request exactly as it arrived (raw target,
// headers, body). Link the test with deps::httplib.

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <charconv>
#include <chrono>
#include <filesystem>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace engine::test {

struct RecordedRequest {
    std::string method;
    std::string target;  // path and query as sent, nothing decoded
    std::string path;    // decoded path, no query
    std::string body;
    httplib::Headers headers;

    std::string Header(const std::string& name) const {
        const auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
};

class LoopbackServer {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    // threads: worker threads of the server. keepAlive: connections stay open between requests;
    // each open connection then holds a worker, and stopping waits up to five seconds for idle
    // ones, so by default every reply closes its connection.
    explicit LoopbackServer(int threads = 8, bool keepAlive = false) {
        server_.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
        server_.set_keep_alive_max_count(keepAlive ? 100 : 1);
        // Without it a reply written in two parts waits for the peer's delayed acknowledgement.
        server_.set_tcp_nodelay(true);
        const Handler dispatch = [this](const httplib::Request& request, httplib::Response& response) {
            Dispatch(request, response);
        };
        server_.Get(".*", dispatch);
        server_.Post(".*", dispatch);
        server_.Put(".*", dispatch);
        server_.Delete(".*", dispatch);
        port_ = server_.bind_to_any_port("127.0.0.1");
        if (port_ > 0) {
            WidenBacklog(port_);
            thread_ = std::thread([this] { server_.listen_after_bind(); });
            // stop() only takes effect once the accept loop runs.
            while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    ~LoopbackServer() {
        ReleaseReplies();
        if (thread_.joinable()) {
            server_.stop();
            thread_.join();
        }
    }

    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int Port() const { return port_; }
    bool Running() const { return port_ > 0; }
    // "http://127.0.0.1:<port>" followed by the given path and query, unchanged.
    std::string Url(const std::string& pathAndQuery = "") const {
        return "http://127.0.0.1:" + std::to_string(port_) + pathAndQuery;
    }

    // Handles requests of `method` whose decoded path is `path`. Anything unhandled gets 404.
    void On(const std::string& method, const std::string& path, Handler handler) {
        std::lock_guard lock(mutex_);
        handlers_[{method, path}] = std::move(handler);
    }
    void Reply(const std::string& method, const std::string& path, int status, std::string body,
               std::string contentType = "text/plain") {
        On(method, path, [status, body = std::move(body), contentType = std::move(contentType)](
                             const httplib::Request&, httplib::Response& response) {
            response.status = status;
            response.set_content(body, contentType.c_str());
        });
    }

    // While held, replies wait (requests are still recorded at once): a request stays in flight
    // for as long as the test needs. A held reply is sent at the latest when the server stops.
    void HoldReplies() {
        std::lock_guard lock(mutex_);
        held_ = true;
    }
    void ReleaseReplies() {
        {
            std::lock_guard lock(mutex_);
            held_ = false;
        }
        released_.notify_all();
    }

    std::vector<RecordedRequest> Requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    std::size_t RequestCount() const {
        std::lock_guard lock(mutex_);
        return requests_.size();
    }

private:
    // The server library listens with a backlog of 5: a burst of connections would see dropped
    // handshakes and retries a second later. Widen it on the listening socket, found by port.
    static void WidenBacklog(int port) {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
            const std::string name = entry.path().filename().string();
            int fd = -1;
            if (std::from_chars(name.data(), name.data() + name.size(), fd).ec != std::errc()) continue;
            sockaddr_in address{};
            socklen_t length = sizeof address;
            int listening = 0;
            socklen_t flagLength = sizeof listening;
            if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
                address.sin_family == AF_INET && ntohs(address.sin_port) == port &&
                getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &flagLength) == 0 && listening)
                ::listen(fd, SOMAXCONN);
        }
    }

    void Dispatch(const httplib::Request& request, httplib::Response& response) {
        Handler handler;
        {
            std::unique_lock lock(mutex_);
            requests_.push_back({request.method, request.target, request.path, request.body, request.headers});
            const auto it = handlers_.find({request.method, request.path});
            if (it != handlers_.end()) handler = it->second;
            released_.wait(lock, [this] { return !held_; });
        }
        if (handler) {
            handler(request, response);
        } else {
            response.status = 404;
            response.set_content("not found", "text/plain");
        }
    }

    httplib::Server server_;
    std::thread thread_;
    int port_ = -1;
    mutable std::mutex mutex_;
    std::condition_variable released_;
    bool held_ = false;
    std::map<std::pair<std::string, std::string>, Handler> handlers_;
    std::vector<RecordedRequest> requests_;
};

}  // namespace engine::test
