#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

struct redisContext;

namespace worldserver {

// One copy of the school as the registry knows it.
struct InstanceInfo {
    std::string name;      // what join tickets name
    std::string address;   // HOST:PORT clients connect to
    int players = 0;
    int capacity = 500;
    bool draining = false; // takes nobody new; those inside are asked to move
    bool HasRoom() const { return !draining && players < capacity; }
};

// The world-server instances, in the Redis the learning service uses: each instance keeps
// its entry fresh, and an entry not refreshed within its expiry vanishes on its own, so a
// dead instance is never chosen for long.
class InstanceRegistry {
public:
    // "redis://HOST:PORT" or "unix:PATH". Null (with the reason) when it cannot connect.
    static std::unique_ptr<InstanceRegistry> Connect(const std::string& url, std::string* why = nullptr,
                                                     std::string prefix = "school:world:");
    ~InstanceRegistry();
    InstanceRegistry(const InstanceRegistry&) = delete;
    InstanceRegistry& operator=(const InstanceRegistry&) = delete;

    // Writes the entry with an expiry; false when Redis did not take it.
    bool Publish(const InstanceInfo& info, int expiryMs);
    bool Withdraw(const std::string& name);
    // Every entry still alive, by name.
    std::vector<InstanceInfo> Live();
    // Where a player goes: the classmate's instance when it has room, else the one with the
    // most room; none when every instance is full or draining.
    std::optional<InstanceInfo> Choose(const std::string& classmateInstance = {});

private:
    InstanceRegistry(redisContext* c, std::string prefix) : c_(c), prefix_(std::move(prefix)) {}
    redisContext* c_;
    std::string prefix_;
};

}  // namespace worldserver
