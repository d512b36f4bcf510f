#include "engine/sdk/Connectivity.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/core/Workers.h"

namespace engine::sdk {

namespace {
struct State {
    // Empty means Reach asks the system; a value set by OverrideReach wins.
    std::optional<NetworkReach> reach;
    std::string host = "example.com";
    int port = 80;
    bool manual = false;
    std::vector<ProbeRecord> probes;
    std::vector<std::weak_ptr<HostProbe>> open;  // connecting, checked each frame
    bool hooked = false;
};
State& S() {
    // Allocated once and never deleted, so it stays usable while other statics are destroyed at
    // exit.
    static State* s = new State();
    return *s;
}
}  // namespace

// Being nested in HostProbe, it can reach the private constructor, Connect and Finish on behalf of
// Connectivity.
struct HostProbe::Access {
    static HostProbePtr Make(std::string host, int port) { return HostProbePtr(new HostProbe(std::move(host), port)); }
    static void Connect(HostProbe& p, const sockaddr* a, unsigned n) { p.Connect(a, n); }
    static void Finish(HostProbe& p, int ms) { p.Finish(ms); }
    static int Socket(const HostProbe& p) { return p.socket_; }
    static std::chrono::steady_clock::time_point Started(const HostProbe& p) { return p.started_; }

    // The poll step: connections that were made or refused, and probes that took too long.
    static void Poll() {
        auto& open = S().open;
        const auto now = std::chrono::steady_clock::now();
        for (auto& weak : open) {
            HostProbePtr p = weak.lock();
            if (!p || p->finished_) continue;
            if (p->socket_ >= 0) {
                // A zero timeout only asks for the present state, so the frame never waits here.
                pollfd fd{p->socket_, POLLOUT, 0};
                if (poll(&fd, 1, 0) > 0) {
                    int error = 0;
                    socklen_t length = sizeof error;
                    // The socket also polls ready when the connection was refused; SO_ERROR tells
                    // the two apart, with 0 meaning connected.
                    getsockopt(p->socket_, SOL_SOCKET, SO_ERROR, &error, &length);
                    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - p->started_).count();
                    p->Finish(error == 0 ? static_cast<int>(ms) : -1);
                    continue;
                }
            }
            // Also ends probes whose name is still being looked up: they have no socket yet, but
            // their clock has run since construction.
            if (now - p->started_ >= Connectivity::kProbeLimit) p->Finish(-1);
        }
        // Removal waits until the loop is over, since erasing inside it would invalidate its
        // iterators. Probes dropped by their callers go too.
        std::erase_if(open, [](const std::weak_ptr<HostProbe>& w) {
            auto p = w.lock();
            return !p || p->finished_;
        });
    }
};

HostProbe::~HostProbe() {
    if (socket_ >= 0) close(socket_);
}

// The first result stands and later calls do nothing. Any negative time is stored as -1, and
// clearing socket_ keeps the destructor from closing the descriptor a second time.
void HostProbe::Finish(int roundTripMs) {
    if (finished_) return;
    finished_ = true;
    roundTripMs_ = roundTripMs < 0 ? -1 : roundTripMs;
    if (socket_ >= 0) close(socket_);
    socket_ = -1;
}

void HostProbe::Answer(int roundTripMs) { Finish(roundTripMs); }

void HostProbe::Connect(const sockaddr* address, unsigned length) {
    socket_ = socket(address->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (socket_ < 0) return Finish(-1);
    if (connect(socket_, address, length) == 0) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started_);
        return Finish(static_cast<int>(ms.count()));
    }
    // EINPROGRESS is the normal case for a non-blocking connect: the probe stays open and Poll
    // settles it.
    if (errno != EINPROGRESS) return Finish(-1);
}

NetworkReach Connectivity::Reach() {
    if (S().reach) return *S().reach;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return NetworkReach::None;
    NetworkReach reach = NetworkReach::None;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        // getifaddrs may list an interface without an address, so the null test must come before
        // sa_family is read.
        if (!i->ifa_addr || (i->ifa_flags & IFF_LOOPBACK) || !(i->ifa_flags & IFF_UP) || !(i->ifa_flags & IFF_RUNNING))
            continue;
        if (i->ifa_addr->sa_family == AF_INET || i->ifa_addr->sa_family == AF_INET6) reach = NetworkReach::LocalNetwork;
    }
    freeifaddrs(list);
    return reach;
}

void Connectivity::OverrideReach(std::optional<NetworkReach> reach) { S().reach = reach; }

void Connectivity::SetProbeHost(std::string host, int port) {
    S().host = std::move(host);
    S().port = port;
}
const std::string& Connectivity::ProbeHost() { return S().host; }
int Connectivity::ProbePort() { return S().port; }

HostProbePtr Connectivity::Probe() { return Probe(S().host, S().port); }

HostProbePtr Connectivity::Probe(std::string host, int port) {
    State& s = S();
    s.probes.push_back({host, port});
    HostProbePtr probe = HostProbe::Access::Make(host, port);
    if (s.manual) return probe;
    if (!s.hooked) {
        s.hooked = true;
        Engine::AddTransportPoller(&HostProbe::Access::Poll);
    }
    if (host.empty() || port < 1 || port > 65535) {
        HostProbe::Access::Finish(*probe, -1);
        return probe;
    }
    s.open.push_back(probe);
    // A numeric address connects at once; a name is looked up on a worker first.
    sockaddr_in v4{};
    sockaddr_in6 v6{};
    if (inet_pton(AF_INET, host.c_str(), &v4.sin_addr) == 1) {
        v4.sin_family = AF_INET;
        v4.sin_port = htons(static_cast<uint16_t>(port));
        HostProbe::Access::Connect(*probe, reinterpret_cast<sockaddr*>(&v4), sizeof v4);
    } else if (inet_pton(AF_INET6, host.c_str(), &v6.sin6_addr) == 1) {
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(static_cast<uint16_t>(port));
        HostProbe::Access::Connect(*probe, reinterpret_cast<sockaddr*>(&v6), sizeof v6);
    } else {
        std::weak_ptr<HostProbe> weak = probe;
        Workers::Run([weak, host, port] {
            addrinfo hints{};
            hints.ai_socktype = SOCK_STREAM;
            addrinfo* found = nullptr;
            sockaddr_storage address{};
            socklen_t length = 0;
            const std::string service = std::to_string(port);
            if (getaddrinfo(host.c_str(), service.c_str(), &hints, &found) == 0 && found) {
                // IPv4 first: a name like "localhost" may list an IPv6 address the host does not serve on.
                const addrinfo* pick = found;
                for (const addrinfo* a = found; a; a = a->ai_next)
                    if (a->ai_family == AF_INET) {
                        pick = a;
                        break;
                    }
                length = static_cast<socklen_t>(std::min<std::size_t>(pick->ai_addrlen, sizeof address));
                std::memcpy(&address, pick->ai_addr, length);
            }
            if (found) freeaddrinfo(found);
            MainThread::Post([weak, address, length] {
                HostProbePtr p = weak.lock();
                if (!p || p->Finished()) return;
                if (length == 0) return HostProbe::Access::Finish(*p, -1);
                HostProbe::Access::Connect(*p, reinterpret_cast<const sockaddr*>(&address), length);
            });
        }, WorkKind::Blocking);
    }
    return probe;
}

void Connectivity::UseManualProbes(bool manual) { S().manual = manual; }
const std::vector<ProbeRecord>& Connectivity::Probes() { return S().probes; }

void Connectivity::Reset() {
    State& s = S();
    // Finish leaves the open list alone, so it can be called while walking it.
    for (auto& weak : s.open)
        if (auto p = weak.lock()) HostProbe::Access::Finish(*p, -1);
    s.open.clear();
    s.reach.reset();
    s.host = "example.com";
    s.port = 80;
    s.manual = false;
    s.probes.clear();
}

}  // namespace engine::sdk
