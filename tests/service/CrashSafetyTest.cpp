// What a crash in the middle of a write leaves, and pages read while scores are posted.
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tests/service/ServiceFixture.h"

namespace service_test {
namespace {

using ServiceCrash = ServiceFixture;

// Registers Mona in a child process that ends itself at `step`, as a crash would.
void RegisterAndDieAt(learning::ServiceOptions options, const std::string& step) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        options.faultPoint = [step](const char* reached) {
            if (step == reached) ::_exit(0);
        };
        auto started = learning::LearningService::Start(options);
        if (!started) ::_exit(2);
        httplib::Client client("127.0.0.1", started.service->Port());
        // A slow build (sanitizers, a busy machine) must not give up on the answer first: a
        // request the client abandons may never reach the step.
        client.set_connection_timeout(60);
        client.set_read_timeout(60);
        client.set_write_timeout(60);
        httplib::Params form{{"newAccountInfo", ClientRecord({{"username", "Mona"}, {"password", Digest("pw")},
                                                               {"email", "m@x.org"}})}};
        (void)client.Post("//register.php", form);
        // The mail is written by the queue after the answer; give it time to get there.
        for (int i = 0; i < 3000; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ::_exit(3);  // the step was never reached
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the registration never reached " << step;
}

TEST_F(ServiceCrash, ARegistrationCutAtAnyStepLeavesNothingTakenOrItsMailSentOnRestart) {
    options_.requireActivation = true;
    struct Case {
        std::string step;
        bool committed;
    };
    for (const Case& c : std::vector<Case>{{"account-written", false},
                                           {"code-written", false},
                                           {"mail-queued", false},
                                           {"registration-committed", true},
                                           {"mail-written", true}}) {
        SCOPED_TRACE(c.step);
        FreshStore();
        RegisterAndDieAt(options_, c.step);

        Start();
        const auto mails = OutboxMails();
        if (!c.committed) {
            EXPECT_TRUE(mails.empty());
            EXPECT_EQ(Register({{"username", "Mona"}, {"password", Digest("pw")}, {"email", "m@x.org"}}),
                      "success: new account registered");
            continue;
        }
        // Sent once more rather than never when the crash came after the outbox had it.
        ASSERT_GE(mails.size(), 1u);
        EXPECT_EQ(Login("Mona", "pw"), "-1");
        const std::string link = mails.back()["link"];
        EXPECT_EQ(Get("/activate.php?code=" + link.substr(link.find("code=") + 5))->status, 200);
        EXPECT_GT(std::stoll(Login("Mona", "pw")), 0);
        service_.reset();
        Start();
        EXPECT_EQ(OutboxMails().size(), mails.size()) << "a sent mail stays sent";
    }
}

TEST_F(ServiceCrash, PagesReadWhilePostingAreAlwaysInOrder) {
    Start();
    for (int i = 0; i < 50; ++i) ASSERT_EQ(PostScore("race", "u" + std::to_string(i), "1", "S", i)->status, 200);
    std::atomic<bool> posting{true};
    std::vector<std::thread> posters;
    for (int t = 0; t < 4; ++t) {
        posters.emplace_back([&, t, port = service_->Port()] {
            httplib::Client client("127.0.0.1", port);
            for (int i = 0; posting; ++i) {
                const std::string user = "u" + std::to_string((i * 7 + t) % 50);
                const std::string score = std::to_string(50 + i * 4 + t);
                (void)client.Get(("//add.php?leaderboard=race&username=" + user + "&student=1&score=" + score +
                                  "&hash=" + learning::LeaderboardScripts::ScoreHash("race", user, score, kSecret))
                                     .c_str());
            }
        });
    }
    int disordered = 0;
    // As many reads as fit in a few seconds, so a slow build (sanitizers) still ends in time.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(4);
    for (int read = 0; read < 600 && std::chrono::steady_clock::now() < until; ++read) {
        auto page = Json(Get("/all2.php?leaderboard=race&start=0&limit=50"));
        std::string results = page["results"];
        int previous = std::numeric_limits<int>::max();
        std::size_t start = 0;
        while (start < results.size()) {
            std::size_t end = results.find('|', start);
            auto entry = nlohmann::json::parse(results.substr(start, end - start));
            if (entry["score"].get<int>() > previous) ++disordered;
            previous = entry["score"];
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }
    posting = false;
    for (auto& thread : posters) thread.join();
    EXPECT_EQ(disordered, 0);
}

}  // namespace
}  // namespace service_test
