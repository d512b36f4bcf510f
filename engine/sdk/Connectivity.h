#pragma once
// Whether the device can reach the internet, and probes that time a TCP connection to a
// host (an answer without needing ICMP, which ordinary apps may not send). The host probed by
// default is a setting, so a deployment can point it at its own service.
//
//   auto probe = Connectivity::Probe();          // the configured host
//   ... each frame: if (probe->Finished()) online = probe->RoundTripMs() >= 0;

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct sockaddr;

namespace engine::sdk {

enum class NetworkReach { None, MobileData, LocalNetwork };

class HostProbe {
public:
    ~HostProbe();
    HostProbe(const HostProbe&) = delete;
    HostProbe& operator=(const HostProbe&) = delete;

    bool Finished() const { return finished_; }
    // Milliseconds from the start until the connection was made; -1 while open and when it failed.
    int RoundTripMs() const { return finished_ ? roundTripMs_ : -1; }
    const std::string& host() const { return host_; }
    int port() const { return port_; }
    // Plays the network's part for a manual probe (see Connectivity::UseManualProbes):
    // finishes it with that round trip (negative: failed). No effect on a finished probe.
    void Answer(int roundTripMs);

    struct Access;

private:
    HostProbe(std::string host, int port) : host_(std::move(host)), port_(port) {}
    void Finish(int roundTripMs);
    void Connect(const ::sockaddr* address, unsigned length);

    std::string host_;
    int port_ = 0;
    int socket_ = -1;
    bool finished_ = false;
    int roundTripMs_ = -1;
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
};
using HostProbePtr = std::shared_ptr<HostProbe>;

struct ProbeRecord {
    std::string host;
    int port = 0;
};

class Connectivity {
public:
    // Longest a probe stays open before it counts as failed.
    static constexpr std::chrono::seconds kProbeLimit{10};

    // What the device reports: a network interface other than loopback that is up, unless
    // overridden (tests, or a phone's own report).
    static NetworkReach Reach();
    static void OverrideReach(std::optional<NetworkReach> reach);

    // The host probed by Probe(); "example.com", port 80 unless set.
    static void SetProbeHost(std::string host, int port);
    static const std::string& ProbeHost();
    static int ProbePort();

    // Starts a TCP connection to the host; it finishes in the poll step of a later frame.
    // Names are looked up on an engine worker, so nothing waits on the main thread.
    static HostProbePtr Probe();
    static HostProbePtr Probe(std::string host, int port);
    // Probes from now on touch no network and finish only at HostProbe::Answer.
    static void UseManualProbes(bool manual);
    static const std::vector<ProbeRecord>& Probes();

    // Back to the defaults, with no records; open probes finish as failed.
    static void Reset();
};

}  // namespace engine::sdk
