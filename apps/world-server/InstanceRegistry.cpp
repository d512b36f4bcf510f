/*
 * Keeps the list of running world servers in Redis: a hash with an expiry for each instance, plus
 * one set holding their names. Publish writes the hash and the name together, and Live walks the
 * set, reads each hash and removes names whose hash has expired. Choose works on a fresh Live
 * result, so nothing is cached between calls. Every command goes through Run on the one connection
 * that Connect opened; there is no lock, so calls must come from one thread at a time.
 */
#include "apps/world-server/InstanceRegistry.h"

#include <algorithm>
#include <charconv>

#include <hiredis/hiredis.h>

namespace worldserver {

namespace {

// Frees its reply when it leaves scope, even when a caller ignores the result. Ok is false both
// for a null reply, which hiredis gives when the connection fails, and for an error sent by Redis.
struct Reply {
    redisReply* r = nullptr;
    ~Reply() {
        if (r) freeReplyObject(r);
    }
    bool Ok() const { return r && r->type != REDIS_REPLY_ERROR; }
};

// Arguments travel as lengths and bytes: a name is never parsed as part of a command.
Reply Run(redisContext* c, const std::vector<std::string>& words) {
    std::vector<const char*> argv;
    std::vector<size_t> lengths;
    for (const auto& w : words) {
        argv.push_back(w.data());
        lengths.push_back(w.size());
    }
    Reply reply;
    reply.r = static_cast<redisReply*>(redisCommandArgv(c, static_cast<int>(argv.size()), argv.data(), lengths.data()));
    return reply;
}

// Text that does not begin with a number, or whose number overflows an int, gives 0; characters
// after the number are ignored.
int ToInt(const std::string& text) {
    int v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
}

}  // namespace

std::unique_ptr<InstanceRegistry> InstanceRegistry::Connect(const std::string& url, std::string* why, std::string prefix) {
    redisContext* c = nullptr;
    const timeval timeout{2, 0};
    if (url.rfind("unix:", 0) == 0) {
        c = redisConnectUnixWithTimeout(url.substr(5).c_str(), timeout);
    } else if (url.rfind("redis://", 0) == 0) {
        const std::string rest = url.substr(8);
        // Splits at the last colon: "cache:6380" gives host cache and port 6380, while "cache"
        // alone gets port 6379.
        const auto colon = rest.rfind(':');
        const std::string host = colon == std::string::npos ? rest : rest.substr(0, colon);
        const int port = colon == std::string::npos ? 6379 : ToInt(rest.substr(colon + 1));
        c = redisConnectWithTimeout(host.c_str(), port, timeout);
    } else {
        if (why) *why = "not a Redis address (redis://HOST:PORT or unix:PATH): " + url;
        return nullptr;
    }
    // hiredis reports most failures in a context that still has to be freed, so the message is
    // copied out before redisFree.
    if (!c || c->err) {
        if (why) *why = c ? std::string("cannot reach Redis: ") + c->errstr : "cannot reach Redis";
        if (c) redisFree(c);
        return nullptr;
    }
    // The two seconds also limit each later command, so a silent Redis cannot block a caller for
    // ever.
    redisSetTimeout(c, timeout);
    return std::unique_ptr<InstanceRegistry>(new InstanceRegistry(c, std::move(prefix)));
}

InstanceRegistry::~InstanceRegistry() { redisFree(c_); }

bool InstanceRegistry::Publish(const InstanceInfo& info, int expiryMs) {
    if (info.name.empty() || expiryMs <= 0) return false;
    const std::string key = prefix_ + "instance:" + info.name;
    // One transaction: an entry is never seen without its expiry.
    Reply multi = Run(c_, {"MULTI"});
    // Inside MULTI these commands are only queued, so their own replies are dropped; the array
    // from EXEC shows that the transaction ran.
    Run(c_, {"HSET", key, "address", info.address, "players", std::to_string(info.players), "capacity",
             std::to_string(info.capacity), "draining", info.draining ? "1" : "0"});
    Run(c_, {"PEXPIRE", key, std::to_string(expiryMs)});
    // Repeated on each publish, so a name that Live removed comes back with the next refresh.
    Run(c_, {"SADD", prefix_ + "instances", info.name});
    Reply done = Run(c_, {"EXEC"});
    return multi.Ok() && done.Ok() && done.r->type == REDIS_REPLY_ARRAY;
}

bool InstanceRegistry::Withdraw(const std::string& name) {
    // Deleting a missing key is no error in Redis, so withdrawing an unknown name still returns
    // true.
    Reply del = Run(c_, {"DEL", prefix_ + "instance:" + name});
    Reply rem = Run(c_, {"SREM", prefix_ + "instances", name});
    return del.Ok() && rem.Ok();
}

std::vector<InstanceInfo> InstanceRegistry::Live() {
    std::vector<InstanceInfo> out;
    Reply names = Run(c_, {"SMEMBERS", prefix_ + "instances"});
    if (!names.Ok() || names.r->type != REDIS_REPLY_ARRAY) return out;
    for (std::size_t i = 0; i < names.r->elements; ++i) {
        const std::string name(names.r->element[i]->str, names.r->element[i]->len);
        Reply fields = Run(c_, {"HGETALL", prefix_ + "instance:" + name});
        if (!fields.Ok() || fields.r->type != REDIS_REPLY_ARRAY) continue;
        if (fields.r->elements == 0) {
            // Expired: the name in the list is all that is left of it.
            Run(c_, {"SREM", prefix_ + "instances", name});
            continue;
        }
        InstanceInfo info;
        info.name = name;
        // The reply alternates field and value. Unknown fields are skipped, and absent ones keep
        // the defaults of InstanceInfo.
        for (std::size_t f = 0; f + 1 < fields.r->elements; f += 2) {
            const std::string k(fields.r->element[f]->str, fields.r->element[f]->len);
            const std::string v(fields.r->element[f + 1]->str, fields.r->element[f + 1]->len);
            if (k == "address") info.address = v;
            else if (k == "players") info.players = ToInt(v);
            else if (k == "capacity") info.capacity = ToInt(v);
            else if (k == "draining") info.draining = v == "1";
        }
        out.push_back(std::move(info));
    }
    // A Redis set has no order; sorting makes the result, and the ties in Choose, repeatable.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return out;
}

std::optional<InstanceInfo> InstanceRegistry::Choose(const std::string& classmateInstance) {
    std::optional<InstanceInfo> best;
    for (InstanceInfo& info : Live()) {
        if (!info.HasRoom()) continue;
        if (!classmateInstance.empty() && info.name == classmateInstance) return info;
        // Compares free places, not head counts: 10 of 80 (70 free) beats 40 of 100 (60 free). On
        // a tie the earlier name stays.
        if (!best || info.capacity - info.players > best->capacity - best->players) best = info;
    }
    return best;
}

}  // namespace worldserver
