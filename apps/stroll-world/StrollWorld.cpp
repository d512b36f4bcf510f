/*
 * Builds the sub-scenes and the player template of a load test, answers join and move messages on
 * the server, and drives a crowd of bot clients that measure it. Build runs on both sides, so
 * server and bots work from the same template; Serve then creates a player for each join message.
 * A walking bot encodes the clock in its x, and the other bots turn that x back into a delay which
 * goes into a histogram. RunBots first gets the bots seated, then measures for a set time, and
 * reports rates from counter differences and totals from the whole run.
 */
#include "apps/stroll-world/StrollWorld.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scenes.h"
#include "engine/net/Client.h"
#include "engine/net/JoinTicket.h"
#include "engine/net/Networked.h"
#include "engine/net/Server.h"
#include "apps/stroll-world/Stroller.h"

namespace stroll {

using namespace engine;
using namespace engine::net;

namespace {

// A static inside the function is made on first use, so the slot exists whichever caller comes
// first. Build fills it once and it stays filled for the life of the process.
Ref<SceneObject>& TemplateSlot() {
    static Ref<SceneObject> slot;
    return slot;
}

// Bots walk along x at a speed that turns position into the time it was reported at, so a
// receiver in another process reads the delay off the pose itself: the monotonic clock is
// the same for every process on the machine.
constexpr double kPeriodMs = 60000;
// One period covers 60000 × 0.008 = 480 units, and the offset of half that centres the walk on
// zero: x runs from -240 up to 240, then jumps back.
constexpr double kSpeed = 8.0 / 1000;  // units per millisecond
constexpr double kOffset = 240;

double ClockMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// At 90000 ms the remainder is 30000, which gives 240 - 240 = 0. DelayMs inverts this formula, so
// the two must change together.
float PositionAt(double ms) { return static_cast<float>(std::fmod(ms, kPeriodMs) * kSpeed - kOffset); }

// Undoes PositionAt, then takes the difference modulo the period, so that a pose sent just before
// the jump still reads right: sent at 59990 and read at 60010, it gives 10 - 59990 + 60000 = 20
// ms. A delay of a whole period or more can't be told from a short one.
double DelayMs(float x, double nowMs) {
    const double sentAt = (x + kOffset) / kSpeed;
    return std::fmod(std::fmod(nowMs, kPeriodMs) - sentAt + kPeriodMs, kPeriodMs);
}

// Delays in 0.25 ms bins up to 2 s; the rest in the last bin.
class Histogram {
public:
    // 3.1 ms lands in bin 12, which covers 3.0 up to 3.25. A negative delay counts as zero, and
    // anything from 2 s up shares the last bin, while max_ keeps the exact value.
    void Add(double ms) {
        ++bins_[std::min<std::size_t>(kBins - 1, static_cast<std::size_t>(std::max(0.0, ms) * 4))];
        ++count_;
        max_ = std::max(max_, ms);
    }
    // Walks the bins until they hold the asked share of samples and returns the upper edge of that
    // bin. With 10 samples and q = 0.5 the fifth smallest decides; if it lies in bin 12 the answer
    // is 13 / 4 = 3.25 ms. The result can therefore be up to 0.25 ms above the true value, and it
    // reads 2000 for whatever falls in the last bin.
    double Quantile(double q) const {
        if (count_ == 0) return 0;
        const auto target = static_cast<uint64_t>(std::ceil(q * static_cast<double>(count_)));
        uint64_t seen = 0;
        for (std::size_t i = 0; i < kBins; ++i) {
            seen += bins_[i];
            if (seen >= target) return (static_cast<double>(i) + 1) / 4;
        }
        return max_;
    }
    uint64_t count() const { return count_; }
    double max() const { return max_; }

private:
    static constexpr std::size_t kBins = 8000;
    std::array<uint64_t, kBins> bins_{};
    uint64_t count_ = 0;
    double max_ = 0;
};

}  // namespace

std::string StrollWorld::SubSceneName(int index) { return "Stroll/Level " + std::to_string(index); }

// Can be called again at no harm: a scene already registered or loaded is skipped, and so is a
// template that exists. A later call with a higher count adds just the missing sub-scenes.
void StrollWorld::Build(int subScenes) {
    for (int i = 0; i < subScenes; ++i) {
        const std::string name = SubSceneName(i);
        if (!Scenes::IsRegistered(name)) Scenes::Register(name, [](Scene&) {});
        if (!Scenes::Find(name)) Scenes::Load(name, LoadMode::Additive);
    }
    if (!TemplateSlot()) {
        TemplateSlot() = SceneObject::CreateTemplate("Stroller");
        TemplateSlot()->Add<Networked>().kind = "Stroller";
        TemplateSlot()->Add<Stroller>();
    }
}

// A count of zero loads no sub-scene but still makes the template, so the slot is filled before it
// is dereferenced.
SceneObject& StrollWorld::PlayerTemplate() {
    Build(0);
    return *TemplateSlot();
}

// Needs at least one sub-scene, as the clamps below require an upper bound that is not under zero.
void StrollWorld::Serve(Server& server, int subScenes) {
    Build(subScenes);
    server.Handle<StrollerJoin>([&server, subScenes](Link& link, StrollerJoin& join) {
        if (link.Player()) return;  // one player per connection
        // The number comes from the client, so it is forced into range: with 10 sub-scenes, a wish
        // for 12 becomes 9.
        const int index = std::clamp(join.subScene, 0, subScenes - 1);
        Scene* scene = Scenes::Find(SubSceneName(index));
        if (!scene) return;
        // The copy is put in its scene and given its name and sub-scene before SeatPlayer receives
        // it, so no player is seated with the default subScene of -1.
        SceneObject& player = Copy(PlayerTemplate());
        Scenes::Move(player, *scene);
        auto& stroller = *player.Find<Stroller>();
        stroller.userName = link.UserName();  // the name the ticket proves, not one the client claims
        stroller.subScene = index;
        server.SeatPlayer(link, player);
    });
    // Moves the existing player instead of making a new one. A message from a link without a
    // player, or one naming the sub-scene it is already in, changes nothing. Scene and subScene
    // change together, since the bots judge by that field whom they ought to see.
    server.Handle<StrollerMove>([subScenes](Link& link, StrollerMove& move) {
        SceneObject* player = link.Player();
        if (!player) return;
        const int index = std::clamp(move.subScene, 0, subScenes - 1);
        Scene* scene = Scenes::Find(SubSceneName(index));
        auto* stroller = player->Find<Stroller>();
        if (!scene || !stroller || stroller->subScene == index) return;
        Scenes::Move(*player, *scene);
        stroller->subScene = index;
    });
}

std::string BotFigures::ToText() const {
    char line[512];
    // The casts match %llu on platforms where uint64_t is another type than unsigned long long.
    std::snprintf(line, sizeof line,
                  "bots joined %d seated %d; pose delay p50 %.1f ms p99 %.1f ms max %.1f ms over %llu poses; "
                  "players seen across sub-scenes %llu; received %.0f bytes per client per second; "
                  "%.1f frames per second; chat lines heard %d; moves %d; poses received %.1f per client per second; "
                  "run totals: pose entries %llu wire bytes %llu datagrams %llu",
                  joined, seated, delayP50Ms, delayP99Ms, delayMaxMs, static_cast<unsigned long long>(posesTimed),
                  static_cast<unsigned long long>(crossSceneObjects), bytesPerClientPerSecond, framesPerSecond,
                  chatsHeard, moves, posesPerClientPerSecond, static_cast<unsigned long long>(poseEntries),
                  static_cast<unsigned long long>(wireBytes), static_cast<unsigned long long>(datagrams));
    std::string text = line;
    if (misplaced > 0)
        text += "\nwarning: the server seated " + std::to_string(misplaced) +
                " bots in another sub-scene than they asked for: do the server's and the bots' --sub-scenes agree?";
    return text;
}

// Blocks until the measurement is over. If a ticket can't be issued or a connection can't be
// started, the whole run ends with empty figures.
BotFigures RunBots(const BotOptions& options) {
    StrollWorld::Build(options.subScenes);
    struct Bot {
        std::unique_ptr<Client> client;
        std::string name;
        int32_t account = 0;
        int subScene = 0;
        bool started = false;
        bool joined = false;
        enum class Role { Stand, Walk, Switch } role = Role::Walk;
        double nextMoveMs = 0;
        // The start value lies far in the past, so the 2 s grace after a move doesn't apply to a
        // bot that has not moved yet.
        double movedAtMs = -1e12;  // spawns of the new sub-scene may come before word that it moved
        bool turnedAway = false;  // left before it joined: tries again after a pause
        bool refused = false;     // its ticket was refused: gives up
        double retryAtMs = 0;
        double nextChatMs = 0;
    };
    // Sized once and not resized after: the handlers below keep references to the elements, and
    // the frame loop works out a bot's index from its address.
    std::vector<Bot> bots(static_cast<std::size_t>(std::max(0, options.count)));
    Histogram delays;
    bool measuring = false;
    uint64_t cross = 0;
    const auto start = ClockMs();
    for (std::size_t i = 0; i < bots.size(); ++i) {
        Bot& bot = bots[i];
        const int index = options.firstIndex + static_cast<int>(i);
        bot.name = "bot" + std::to_string(index);
        bot.account = 1000000 + index;
        bot.subScene = 0;  // everyone comes in at the entry
        // Roles by a stride, so that every process of a run has the same mix.
        const double share = static_cast<double>((index * 37) % 100) / 100;
        // 37 shares no factor with 100, so any hundred consecutive indices give each share once:
        // by default 30 stand, 20 switch and 50 walk. Index 1 gives 0.37 and switches; index 2
        // gives 0.74 and walks.
        bot.role = share < options.standShare                         ? Bot::Role::Stand
                   : share < options.standShare + options.switchShare ? Bot::Role::Switch
                                                                      : Bot::Role::Walk;
        bot.nextMoveMs = 0;
        // First words spread over the first interval, so that a short run hears them too.
        bot.nextChatMs = start + options.chatSeconds * 1000 * static_cast<double>(index % 97 + 1) / 97;
        bot.client = std::make_unique<Client>();
        Client& client = *bot.client;
        client.RegisterTemplate(StrollWorld::PlayerTemplate());
        // Joined means that the connection was accepted; the server makes the player on receiving
        // this message, so a bot is seated somewhat later than it is joined.
        client.Joined().Add([&bot, &client] {
            bot.joined = true;
            client.Send(StrollerJoin{bot.subScene});
        });
        // Matters only before joining. A bot that drops out later is not connected again and still
        // counts as joined.
        client.Left().Add([&bot, &client] {
            if (bot.joined) return;
            // Turned away as the address was busy, or no answer: another try. A refused
            // ticket would be refused again.
            const auto why = client.RefusedFor();
            if (why && *why != Refusal::Crowded) {
                bot.refused = true;
                Log::Error("bot " + bot.name + " was refused: " + ToString(*why));
            }
            // Set for a refused bot as well, but startSome looks at refused first, so that one
            // gets no further try.
            bot.turnedAway = true;
            bot.retryAtMs = ClockMs() + 50;
        });
        // The instance is being emptied: a bot only notes it (a player would be sent elsewhere).
        client.Handle<InstanceDraining>([](InstanceDraining&) { Log::Info("the world server is draining"); });
        client.Arrived().Add([&bot, &cross](Networked& n) {
            if (auto* s = n.Find<Stroller>(); s && !n.IsMine() && s->subScene != bot.subScene && ClockMs() - bot.movedAtMs > 2000)
                ++cross;
        });
        // Times the poses of other players only, and none before the measurement starts, so the
        // rush of joining stays out of the quantiles.
        client.onPoses = [&bot, &delays, &measuring, &cross](Networked& n, uint32_t) {
            if (!measuring || n.IsMine()) return;
            auto* s = n.Find<Stroller>();
            if (!s) return;
            if (s->subScene != bot.subScene && ClockMs() - bot.movedAtMs > 2000) ++cross;
            // Only walkers carry the time in their position; those standing stand past the walk.
            if (s->position.x <= kOffset + 1) delays.Add(DelayMs(s->position.x, ClockMs()));
        };
    }
    // A fresh ticket for every try: a ticket is accepted once.
    const auto connect = [&options](Bot& bot) {
        JoinTicket contents;
        contents.accountId = bot.account;
        contents.userName = bot.name;
        contents.serverName = options.serverName;
        const std::string ticket = JoinTicket::Issue(options.ticketSecret, contents, JoinTicket::Now(), 3600);
        bot.started = true;
        bot.turnedAway = false;
        if (ticket.empty() || !bot.client->Connect(options.server, options.port, ticket)) {
            Log::Error("bot " + bot.name + " cannot connect (is the ticket key a signing key?)");
            return false;
        }
        return true;
    };
    // Keeps at most `connecting` bots between connecting and joined.
    const auto startSome = [&]() {
        int inFlight = 0;
        // A bot turned away gives up its place, so others can connect during its 50 ms pause.
        for (const Bot& bot : bots) inFlight += bot.started && !bot.joined && !bot.turnedAway && !bot.refused;
        const double now = ClockMs();
        for (Bot& bot : bots) {
            // At least one may connect at a time, or an option of zero would leave every bot
            // waiting.
            if (inFlight >= std::max(1, options.connecting)) break;
            if (bot.joined || bot.refused || (bot.started && !bot.turnedAway) || (bot.turnedAway && now < bot.retryAtMs))
                continue;
            if (!connect(bot)) return false;
            ++inFlight;
        }
        return true;
    };
    if (!startSome()) return {};
    const double frameMs = 1000.0 / std::max(1.0, options.fps);
    double last = ClockMs();
    double measureStart = 0, measureEnd = 0;
    uint64_t bytesAtStart = 0, posesAtStart = 0;
    uint64_t frames = 0;
    BotFigures figures;
    for (;;) {
        const double now = ClockMs();
        Engine::Step(static_cast<float>((now - last) / 1000));
        last = now;
        if (!startSome()) return {};
        int seated = 0;
        for (Bot& bot : bots) {
            SceneObject* player = bot.client->LocalPlayer();
            if (!player) continue;
            ++seated;
            auto* me = player->Find<Stroller>();
            const double t = ClockMs();
            // Counted across processes, so that bots with different indices get different lanes:
            // index 0 walks at -400, index 1 at -399.5, and 1600 is back at -400.
            const int index = options.firstIndex + static_cast<int>(&bot - bots.data());
            // Side by side half a unit apart, the same walk for all: near and far are lanes.
            const float lane = static_cast<float>(index % 1600) * 0.5f - 400.0f;
            // Every frame reports a pose, as a player's does; one standing still reports the same.
            if (bot.role == Bot::Role::Stand)
                me->Command("ReportPose", glm::vec3(kOffset + 20, 0.0f, lane), glm::quat(1, 0, 0, 0));
            else
                me->Command("ReportPose", glm::vec3(PositionAt(t), 0.0f, lane),
                            glm::angleAxis(static_cast<float>(std::fmod(t / 1000, 6.28)), glm::vec3(0, 1, 0)));
            // The sub-scene the server has it in is the one it should hear from.
            if (me->subScene >= 0) bot.subScene = me->subScene;
            if (bot.role == Bot::Role::Switch && options.subScenes > 1 && measuring) {
                // Zero stands for not yet planned. The first move is spread over the interval by
                // index: with 60 s, index 15 goes after 15 s.
                if (bot.nextMoveMs == 0)
                    bot.nextMoveMs = t + options.switchSeconds * 1000 * static_cast<double>(index % 60) / 60;
                if (t >= bot.nextMoveMs) {
                    bot.nextMoveMs = t + options.switchSeconds * 1000;
                    // The step is between 1 and subScenes - 1, so the target is never the
                    // sub-scene it is in. From 3 of 10 with index 14: 3 + 1 + 14 % 9 = 9. The
                    // check for more than one sub-scene also keeps the modulo from being by zero.
                    const int to = (bot.subScene + 1 + index % (options.subScenes - 1)) % options.subScenes;
                    bot.client->Send(StrollerMove{to});
                    bot.movedAtMs = t;
                    ++figures.moves;
                }
            }
            if (options.chatSeconds > 0 && t >= bot.nextChatMs) {
                bot.nextChatMs = t + options.chatSeconds * 1000;
                me->Command("Chat", std::string("hello"));
            }
            bot.client->Flush();
        }
        // Bots that are not seated by joinSeconds don't hold up the run; the figures then show
        // fewer seated than asked for.
        if (!measuring && (seated == static_cast<int>(bots.size()) || now - start > options.joinSeconds * 1000)) {
            measuring = true;
            measureStart = now;
            measureEnd = now + options.seconds * 1000;
            // The clients' counters run from the start, so their values are noted here and
            // subtracted at the end; cross is simply reset, dropping what was counted during
            // joining.
            cross = 0;
            for (Bot& bot : bots) {
                bytesAtStart += bot.client->figures().bytesReceived;
                posesAtStart += bot.client->figures().poseEntries;
            }
            figures.seated = seated;
            for (Bot& bot : bots)
                if (SceneObject* player = bot.client->LocalPlayer())
                    if (auto* me = player->Find<Stroller>(); me && me->subScene != bot.subScene) ++figures.misplaced;
        }
        if (measuring) {
            ++frames;
            if (now >= measureEnd) break;
        }
        // Sleeps for what is left of the frame. After a frame that took too long the next one
        // starts at once, and the lost time is not made up.
        const double sleep = frameMs - (ClockMs() - now);
        if (sleep > 0) std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(sleep));
    }
    // Uses the time really passed, as the last frame can run beyond the planned end; the floor
    // keeps the divisions below from dividing by zero.
    const double seconds = std::max(1e-3, (ClockMs() - measureStart) / 1000);
    uint64_t bytes = 0;
    uint64_t poses = 0;
    for (Bot& bot : bots) {
        bytes += bot.client->figures().bytesReceived;
        poses += bot.client->figures().poseEntries;
        figures.joined += bot.joined;
    }
    // Adds up every Stroller in this process, so one spoken line counts once for each copy that
    // heard it. Lines heard before the measurement are included.
    for (Stroller* s : FindAllInScenes<Stroller>()) figures.chatsHeard += s->chatsHeard;
    figures.posesTimed = delays.count();
    figures.delayP50Ms = delays.Quantile(0.50);
    figures.delayP99Ms = delays.Quantile(0.99);
    figures.delayMaxMs = delays.max();
    figures.crossSceneObjects = cross;
    figures.bytesPerClientPerSecond = bots.empty() ? 0 : static_cast<double>(bytes - bytesAtStart) / bots.size() / seconds;
    figures.posesPerClientPerSecond = bots.empty() ? 0 : static_cast<double>(poses - posesAtStart) / bots.size() / seconds;
    figures.framesPerSecond = static_cast<double>(frames) / seconds;
    // Comes after the rates, so what this last Poll brings in adds to the totals without changing
    // them. The counters are read before the client disconnects.
    for (Bot& bot : bots) {
        bot.client->Poll();
        figures.poseEntries += bot.client->figures().poseEntries;
        figures.wireBytes += bot.client->figures().wireBytesReceived;
        figures.datagrams += bot.client->figures().datagramsReceived;
        bot.client->Disconnect();
    }
    return figures;
}

}  // namespace stroll
