/*
 * Keeps each leaderboard in three Redis keys: a sorted set of member texts, a hash from entry id
 * to the member now in that set, and a stamp. Page, Position, Move and MoveAll each send one Lua
 * script, which Redis runs as a single step, so the stamp belongs to the order read or changed
 * with it. Rebuild writes a fresh set and hash under other names and swaps them in. Operations
 * take a connection from Lease and hand it back through Return, which pools it or, after an error,
 * starts a pause during which operations give up at once.
 */
#include "service/RedisRankings.h"

#include <hiredis/hiredis.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace learning {
namespace {

using Clock = std::chrono::steady_clock;
// Redis answers within a millisecond on a sane network: one that takes longer than this is
// hung, and every request waiting on it would wait as long.
constexpr timeval kTimeout{0, 250000};

// Keys: order (sorted set), members (entry id -> member), version.
// A post applies only onto the version it follows, so a Redis that missed a post never
// claims to be current again until it is rebuilt.
constexpr const char* kMoveScript = R"lua(
local current = redis.call('GET', KEYS[3])
if current ~= ARGV[3] then return -1 end
local old = redis.call('HGET', KEYS[2], ARGV[1])
if old then redis.call('ZREM', KEYS[1], old) end
redis.call('ZADD', KEYS[1], 0, ARGV[2])
redis.call('HSET', KEYS[2], ARGV[1], ARGV[2])
redis.call('SET', KEYS[3], ARGV[4])
return redis.call('ZRANK', KEYS[1], ARGV[2])
)lua";

// ARGV holds the expected stamp, the new stamp, then pairs of entry id and member from index 3:
// two entries make six arguments, read at i = 3 and i = 5. The stamp is compared before the first
// write, so -1 means nothing changed.
constexpr const char* kMoveAllScript = R"lua(
local current = redis.call('GET', KEYS[3])
if current ~= ARGV[1] then return -1 end
for i = 3, #ARGV, 2 do
  local old = redis.call('HGET', KEYS[2], ARGV[i])
  if old then redis.call('ZREM', KEYS[1], old) end
  redis.call('ZADD', KEYS[1], 0, ARGV[i + 1])
  redis.call('HSET', KEYS[2], ARGV[i], ARGV[i + 1])
end
redis.call('SET', KEYS[3], ARGV[2])
return 1
)lua";

// Keys: order, members, stamp, the new order and members written aside.
constexpr const char* kSwapScript = R"lua(
redis.call('DEL', KEYS[1], KEYS[2])
if redis.call('EXISTS', KEYS[4]) == 1 then redis.call('RENAME', KEYS[4], KEYS[1]) end
if redis.call('EXISTS', KEYS[5]) == 1 then redis.call('RENAME', KEYS[5], KEYS[2]) end
redis.call('PERSIST', KEYS[1])
redis.call('PERSIST', KEYS[2])
redis.call('SET', KEYS[3], ARGV[1])
return 1
)lua";

// A negative index counts from the end in ZRANGE, so an empty range must not reach it: start 0
// with limit 0 arrives as 0 and -1, which would return the whole board. The first 24 characters of
// a member are score and time, so the id begins at character 25.
constexpr const char* kPageScript = R"lua(
local version = redis.call('GET', KEYS[3]) or ''
local count = redis.call('ZCARD', KEYS[1])
local ids = {}
if tonumber(ARGV[2]) >= tonumber(ARGV[1]) then
  for _, member in ipairs(redis.call('ZRANGE', KEYS[1], ARGV[1], ARGV[2])) do
    ids[#ids + 1] = string.sub(member, 25)
  end
end
return {version, count, ids}
)lua";

// A missing member shortens the answer to one element, which Position reads as no position. Rank 0
// counts as true in Lua, so the top entry still gets its second element.
constexpr const char* kRankScript = R"lua(
local version = redis.call('GET', KEYS[3]) or ''
local rank = redis.call('ZRANK', KEYS[1], ARGV[1])
if rank then return {version, rank} end
return {version}
)lua";

// Accepts digits only: empty text, a sign or a trailing letter gives nothing, so "6380" is read
// and "-1" or "63x" is refused.
std::optional<std::int64_t> Number(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Reads back the id that Member wrote, so only lower-case digits count. Leading zeros are
// harmless: "000000000000002a" gives 42. The sum is unsigned so that all 64 bits can be filled.
std::optional<std::int64_t> HexNumber(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0) return std::nullopt;
        value = value * 16 + static_cast<std::uint64_t>(digit);
    }
    return static_cast<std::int64_t>(value);
}

}  // namespace

// Owns one hiredis connection and closes it when it goes, whether it was pooled, refused or
// dropped.
struct RedisRankings::Context {
    redisContext* c = nullptr;
    ~Context() {
        if (c) redisFree(c);
    }
};

// One reply, freed when it goes.
struct RedisReply {
    redisReply* r = nullptr;
    explicit RedisReply(void* reply) : r(static_cast<redisReply*>(reply)) {}
    ~RedisReply() {
        if (r) freeReplyObject(r);
    }
    // Two copies would free the same reply twice.
    RedisReply(const RedisReply&) = delete;
    RedisReply& operator=(const RedisReply&) = delete;
    // False both for a null reply (the connection failed) and for an error the server answered
    // with. After the second kind the connection can still be used.
    bool ok() const { return r && r->type != REDIS_REPLY_ERROR; }
};

namespace {

// The view points into the reply's own memory, so it must not outlive the RedisReply. A nil,
// integer or array reply gives an empty view.
std::string_view Text(const redisReply* r) {
    return r && (r->type == REDIS_REPLY_STRING || r->type == REDIS_REPLY_STATUS) ? std::string_view(r->str, r->len)
                                                                                   : std::string_view();
}

// Runs one command given as words; a reply of null means the connection failed.
void* Command(redisContext* c, const std::vector<std::string>& words) {
    std::vector<const char*> argv;
    std::vector<std::size_t> lengths;
    for (const auto& w : words) {
        argv.push_back(w.data());
        lengths.push_back(w.size());
    }
    // The pointers refer to the strings in `words`. Lengths go along, so spaces or zero bytes in a
    // leaderboard name stay part of one argument.
    return redisCommandArgv(c, static_cast<int>(argv.size()), argv.data(), lengths.data());
}

}  // namespace

// Takes the address apart from the outside in: ":PASSWORD@HOST:6380/2" loses the password first,
// then database 2, then port 6380, and what is left is the host. No connection is made here; that
// waits for the first Lease.
std::unique_ptr<RedisRankings> RedisRankings::Create(const std::string& url, std::string prefix, std::string& error) {
    constexpr std::string_view scheme = "redis://";
    if (url.rfind(scheme, 0) != 0) {
        error = "a Redis address begins with redis://";
        return nullptr;
    }
    std::string rest = url.substr(scheme.size());
    std::unique_ptr<RedisRankings> r(new RedisRankings);
    // Cut at the last '@' and before the other parts, so that '@', '/' or ':' inside a password is
    // not taken for a separator. Text before the first ':' is dropped; without a ':' all of it is
    // the password.
    if (auto at = rest.rfind('@'); at != std::string::npos) {
        std::string user = rest.substr(0, at);
        r->password_ = user.substr(user.find(':') == std::string::npos ? 0 : user.find(':') + 1);
        rest = rest.substr(at + 1);
    }
    // A closing '/' with nothing after it is accepted and means database 0.
    if (auto slash = rest.find('/'); slash != std::string::npos) {
        auto db = Number(rest.substr(slash + 1));
        if (rest.size() > slash + 1 && !db) {
            error = "the Redis database after '/' must be a number";
            return nullptr;
        }
        r->database_ = static_cast<int>(db.value_or(0));
        rest = rest.substr(0, slash);
    }
    // Only a colon after the closing bracket starts a port: "[a:b]:6380" has one, while in "[a:b]"
    // the last colon belongs to the host.
    const auto colon = rest.rfind(':');
    const auto bracket = rest.find(']');
    if (colon != std::string::npos && (bracket == std::string::npos || bracket < colon)) {
        auto port = Number(rest.substr(colon + 1));
        if (!port || *port < 1 || *port > 65535) {
            error = "the Redis port must be a number from 1 to 65535";
            return nullptr;
        }
        r->port_ = static_cast<int>(*port);
        rest = rest.substr(0, colon);
    }
    if (rest.size() > 2 && rest.front() == '[' && rest.back() == ']') rest = rest.substr(1, rest.size() - 2);
    if (rest.empty()) {
        error = "the Redis address names no host";
        return nullptr;
    }
    r->host_ = rest;
    r->prefix_ = std::move(prefix);
    return r;
}

// Cuts at the last '@' as Create does, so a password that itself holds '@' leaves no tail in the
// message.
std::string RedisRankings::Redacted(const std::string& url) {
    auto at = url.rfind('@');
    if (at == std::string::npos) return url;
    return "redis://…@" + url.substr(at + 1);
}

// Defined here because destroying the idle connections needs the complete Context, which the
// header only declares.
RedisRankings::~RedisRankings() = default;

// Gives a connection that is ready for commands, or null during the pause or when the set-up
// fails. Connecting happens after the lock is released, so a slow server does not hold up threads
// that only want the pool.
std::unique_ptr<RedisRankings::Context> RedisRankings::Lease() {
    {
        std::lock_guard lock(mutex_);
        // Checked before the pool, since a connection that was out when another failed may have
        // been returned to it during the pause.
        if (Clock::now() < retryAfter_) return nullptr;
        if (!idle_.empty()) {
            auto c = std::move(idle_.back());
            idle_.pop_back();
            return c;
        }
    }
    auto context = std::make_unique<Context>();
    context->c = redisConnectWithTimeout(host_.c_str(), port_, kTimeout);
    bool ready = context->c && !context->c->err && redisSetTimeout(context->c, kTimeout) == REDIS_OK;
    // AUTH goes before SELECT, because a server that wants a password refuses other commands until
    // it has it.
    if (ready && !password_.empty()) {
        RedisReply auth(Command(context->c, {"AUTH", password_}));
        ready = auth.ok();
    }
    if (ready && database_ != 0) {
        RedisReply select(Command(context->c, {"SELECT", std::to_string(database_)}));
        ready = select.ok();
    }
    if (!ready) {
        Failed();
        return nullptr;
    }
    return context;
}

// Starts the pause: after a failure at second 10, Lease gives null until second 12. It locks the
// mutex itself, so callers must not hold it.
void RedisRankings::Failed() {
    std::lock_guard lock(mutex_);
    retryAfter_ = Clock::now() + kPause;
    // The others were opened to the same server: none is trusted any more.
    idle_.clear();
}

void RedisRankings::Return(std::unique_ptr<Context> context) {
    if (!context) return;
    // A connection that failed once (a time-out, a dropped link) is not trusted with the next
    // command, and the server is left alone for a while.
    if (context->c->err) {
        Failed();
        return;
    }
    std::lock_guard lock(mutex_);
    idle_.push_back(std::move(context));
}

// Fixed-width hex makes byte order the ranking order. Score 5 becomes 80000005 after the flip and
// 7ffffffa after the inversion; score -1 becomes 7fffffff and then 80000000, so 5 sorts ahead.
// Equal scores fall through to the earlier time, then the lower id.
std::string RedisRankings::Member(const RankKey& key) {
    // Higher scores first: the score's bits with the sign flipped sort as unsigned, and
    // inverted they sort high scores low.
    const auto score = static_cast<std::uint32_t>(static_cast<std::int32_t>(key.score)) ^ 0x80000000u;
    // 8 + 16 + 16 digits and the closing zero. kPageScript cuts the id out by position, so these
    // widths and its 25 must change together.
    char text[41];
    std::snprintf(text, sizeof text, "%08" PRIx32 "%016" PRIx64 "%016" PRIx64, 0xFFFFFFFFu - score,
                  static_cast<std::uint64_t>(key.reached), static_cast<std::uint64_t>(key.id));
    return text;
}

// Expands to three words in the order the scripts number their KEYS: order, members, version. The
// key count given to EVAL has to match.
#define REDIS_KEYS(board) prefix_ + "order:" + board, prefix_ + "members:" + board, prefix_ + "version:" + board

std::optional<RedisRankings::PageRead> RedisRankings::Page(const std::string& leaderboard, std::int64_t start,
                                                           std::int64_t limit) {
    auto context = Lease();
    if (!context) return std::nullopt;
    // ZRANGE takes an inclusive end: start 20 with limit 10 ends at 29. A limit of 0 or less puts
    // the end before the start, which the script answers with no ids; a huge limit is cut before
    // it is added.
    const std::int64_t last = limit <= 0 ? start - 1 : start + std::min<std::int64_t>(limit, INT32_MAX) - 1;
    RedisReply reply(Command(context->c, {"EVAL", kPageScript, "3", REDIS_KEYS(leaderboard), std::to_string(start),
                                          std::to_string(last)}));
    // The reply owns its memory, so the connection can go back to the pool before the reply is
    // read.
    Return(std::move(context));
    if (!reply.ok() || reply.r->type != REDIS_REPLY_ARRAY || reply.r->elements != 3) return std::nullopt;
    PageRead page;
    if (auto stamp = Text(reply.r->element[0]); !stamp.empty()) page.version = std::string(stamp);
    page.count = reply.r->element[1]->integer;
    const redisReply* ids = reply.r->element[2];
    for (std::size_t i = 0; i < ids->elements; ++i) {
        auto id = HexNumber(Text(ids->element[i]));
        // One unreadable member discards the whole page, since a shorter list would shift the
        // places after it.
        if (!id) return std::nullopt;
        page.ids.push_back(*id);
    }
    return page;
}

std::optional<RedisRankings::RankRead> RedisRankings::Position(const std::string& leaderboard, const RankKey& key) {
    auto context = Lease();
    if (!context) return std::nullopt;
    RedisReply reply(Command(context->c, {"EVAL", kRankScript, "3", REDIS_KEYS(leaderboard), Member(key)}));
    Return(std::move(context));
    if (!reply.ok() || reply.r->type != REDIS_REPLY_ARRAY || reply.r->elements < 1) return std::nullopt;
    RankRead read;
    if (auto stamp = Text(reply.r->element[0]); !stamp.empty()) read.version = std::string(stamp);
    // ZRANK counts from 0 and positions from 1.
    if (reply.r->elements > 1) read.position = reply.r->element[1]->integer + 1;
    return read;
}

std::optional<std::int64_t> RedisRankings::Move(const std::string& leaderboard, const RankKey& key,
                                                const std::string& previous, const std::string& next) {
    auto context = Lease();
    if (!context) return std::nullopt;
    RedisReply reply(Command(context->c, {"EVAL", kMoveScript, "3", REDIS_KEYS(leaderboard), std::to_string(key.id),
                                          Member(key), previous, next}));
    Return(std::move(context));
    // The script's -1 for a different stamp ends here like an unreachable server: the caller gets
    // no position.
    if (!reply.ok() || reply.r->type != REDIS_REPLY_INTEGER || reply.r->integer < 0) return std::nullopt;
    return reply.r->integer + 1;
}

// With no keys the script only replaces the stamp.
bool RedisRankings::MoveAll(const std::string& leaderboard, const std::vector<RankKey>& keys,
                            const std::string& previous, const std::string& next) {
    auto context = Lease();
    if (!context) return false;
    std::vector<std::string> words{"EVAL", kMoveAllScript, "3", REDIS_KEYS(leaderboard), previous, next};
    for (const auto& key : keys) {
        words.push_back(std::to_string(key.id));
        words.push_back(Member(key));
    }
    RedisReply reply(Command(context->c, words));
    Return(std::move(context));
    return reply.ok() && reply.r->type == REDIS_REPLY_INTEGER && reply.r->integer == 1;
}

// Swaps in the new order whatever stamp Redis held before, which is how a board that Move refuses
// becomes current again.
bool RedisRankings::Rebuild(const std::string& leaderboard, const std::vector<RankKey>& keys,
                            const std::string& stamp) {
    auto context = Lease();
    if (!context) return false;
    const std::vector<std::string> names{REDIS_KEYS(leaderboard)};
    // Written aside under names of this rebuild's own, which expire should it never finish.
    char tag[17];
    // Clock ticks mixed with the connection's address keep rebuilds running at the same moment
    // apart, since each holds a connection of its own.
    std::snprintf(tag, sizeof tag, "%016" PRIx64, static_cast<std::uint64_t>(Clock::now().time_since_epoch().count()) ^
                                                      reinterpret_cast<std::uintptr_t>(context.get()));
    const std::string asideOrder = prefix_ + "rebuild:" + tag + ":order:" + leaderboard;
    const std::string asideMembers = prefix_ + "rebuild:" + tag + ":members:" + leaderboard;
    // Commands go out in batches without waiting for each answer; every answer is read.
    std::size_t pending = 0;
    // Each queued command owes one answer, counted in `pending`; an answer left unread would be
    // taken for the reply to a later command.
    auto send = [&](const std::vector<std::string>& words) {
        std::vector<const char*> argv;
        std::vector<std::size_t> lengths;
        for (const auto& w : words) argv.push_back(w.data()), lengths.push_back(w.size());
        redisAppendCommandArgv(context->c, static_cast<int>(argv.size()), argv.data(), lengths.data());
        ++pending;
    };
    // An error reply marks the batch as failed but reading goes on, which keeps the connection in
    // step. Only a failed connection stops it early.
    auto drain = [&] {
        bool ok = true;
        for (; pending > 0; --pending) {
            void* raw = nullptr;
            if (redisGetReply(context->c, &raw) != REDIS_OK) return false;
            RedisReply reply(raw);
            ok = ok && reply.ok();
        }
        return ok;
    };
    send({"DEL", asideOrder, asideMembers});
    constexpr std::size_t kBatch = 1000;
    bool ok = true;
    for (std::size_t i = 0; ok && i < keys.size(); i += kBatch) {
        std::vector<std::string> zadd{"ZADD", asideOrder};
        std::vector<std::string> hset{"HSET", asideMembers};
        for (std::size_t j = i; j < std::min(keys.size(), i + kBatch); ++j) {
            std::string member = Member(keys[j]);
            zadd.push_back("0");
            zadd.push_back(member);
            hset.push_back(std::to_string(keys[j].id));
            hset.push_back(std::move(member));
        }
        send(zadd);
        send(hset);
        send({"EXPIRE", asideOrder, "600"});
        send({"EXPIRE", asideMembers, "600"});
        // Each batch of 1000 entries adds four commands, so with the first DEL the count reaches
        // 65 after 16 batches and the answers are read then. This bounds the unread replies on a
        // long board.
        if (pending >= 64) ok = drain();
    }
    // For an empty board nothing was written aside, so the script just removes the old order and
    // sets the stamp.
    if (ok) send({"EVAL", kSwapScript, "5", names[0], names[1], names[2], asideOrder, asideMembers, stamp});
    // drain comes first so that it runs even when an earlier batch failed.
    ok = drain() && ok;
    // The leftovers are removed at once if the connection still works; otherwise their expiry
    // removes them.
    if (!ok && !context->c->err) {
        RedisReply cleared(Command(context->c, {"DEL", asideOrder, asideMembers}));
    }
    Return(std::move(context));
    return ok;
}

std::optional<std::optional<std::string>> RedisRankings::Version(const std::string& leaderboard) {
    auto context = Lease();
    if (!context) return std::nullopt;
    RedisReply reply(Command(context->c, {"GET", prefix_ + "version:" + leaderboard}));
    Return(std::move(context));
    if (!reply.ok()) return std::nullopt;
    // The inner optional is spelled out because a plain nullopt would mean that Redis could not be
    // reached.
    if (reply.r->type != REDIS_REPLY_STRING) return std::optional<std::string>();
    return std::optional<std::string>(std::string(Text(reply.r)));
}

#undef REDIS_KEYS

}  // namespace learning
