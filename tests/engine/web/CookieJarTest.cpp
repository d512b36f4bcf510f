#include "engine/web/Request.h"
#include "engine/web/Transport.h"
#include "service/LearningService.h"
#include "service/PasswordHasher.h"
#include "tests/support/Harness.h"
#include "tests/support/LoopbackServer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

namespace engine::web {
namespace {

using namespace std::chrono_literals;
using engine::test::LoopbackServer;

class CookieJar : public engine::test::EngineTest {
protected:
    bool StepUntil(const std::function<bool()>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            Step();
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
    Request Finished(Request request) {
        EXPECT_TRUE(StepUntil([&] { return request.Done(); }));
        return request;
    }
    std::string JarPath() const { return engine.dataDir() + "/" + Transport::CookieFileName; }
};

// A cookie a service sets comes back on later requests to it, and waits in the app's data
// folder, readable by its owner only, for the next run.
TEST_F(CookieJar, ACookieTheServiceSetsIsSentBackAndKeptForTheOwnerOnly) {
    LoopbackServer server;
    std::mutex mutex;
    std::vector<std::string> seen;
    server.On("POST", "/login.php", [](const httplib::Request&, httplib::Response& response) {
        response.set_header("Set-Cookie", "session=abc123; Path=/; Max-Age=3600; HttpOnly; SameSite=Strict");
        response.set_content("7", "text/plain");
    });
    server.On("GET", "/mine.php", [&](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard lock(mutex);
        seen.push_back(request.get_header_value("Cookie"));
        response.set_content("ok", "text/plain");
    });
    EXPECT_TRUE(Finished(Request::Get(server.Url("/mine.php"))).Succeeded());
    EXPECT_TRUE(Finished(Request::PostForm(server.Url("/login.php"), Form().Add("username", "a"))).Succeeded());
    EXPECT_TRUE(Finished(Request::Get(server.Url("/mine.php"))).Succeeded());
    {
        std::lock_guard lock(mutex);
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[0], "") << "nothing before the service set it";
        EXPECT_EQ(seen[1], "session=abc123");
    }
    struct stat info {};
    ASSERT_EQ(::stat(JarPath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    std::ifstream in(JarPath());
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("abc123"), std::string::npos);

    // Another host (the same machine by another name) is not sent it.
    LoopbackServer other;
    std::string otherSaw = "unset";
    other.On("GET", "/x.php", [&](const httplib::Request& request, httplib::Response& response) {
        otherSaw = request.get_header_value("Cookie");
        response.set_content("ok", "text/plain");
    });
    EXPECT_TRUE(Finished(Request::Get("http://localhost:" + std::to_string(other.Port()) + "/x.php")).Succeeded());
    EXPECT_EQ(otherSaw, "");
}

// The next run of the app starts with the cookies the last one kept: a parent stays signed in.
TEST_F(CookieJar, CookiesKeptByAnEarlierRunAreSentBack) {
    LoopbackServer server;
    {
        std::ofstream jar(JarPath());
        jar << "# Netscape HTTP Cookie File\n"
            << "#HttpOnly_127.0.0.1\tFALSE\t/\tFALSE\t4102444800\tsession\tearlier\n"
            << "127.0.0.1\tFALSE\t/\tFALSE\t1000\texpired\tlong-ago\n";
    }
    std::string seen = "unset";
    server.On("GET", "/mine.php", [&](const httplib::Request& request, httplib::Response& response) {
        seen = request.get_header_value("Cookie");
        response.set_content("ok", "text/plain");
    });
    EXPECT_TRUE(Finished(Request::Get(server.Url("/mine.php"))).Succeeded());
    EXPECT_EQ(seen, "session=earlier");
}

// The school client's own requests, unchanged, are served through the session its sign-in
// started: the account scripts send only an id, and the cookie travels with them.
TEST_F(CookieJar, TheLearningServiceServesTheSignedInAccountThroughTheCookie) {
    learning::ServiceOptions options;
    options.db = engine.dataDir() + "/../service-" + std::to_string(::getpid()) + ".db";
    options.secret = "secret";
    options.fastPasswordHashing = true;
    auto started = learning::LearningService::Start(options);
    ASSERT_TRUE(started) << started.error;
    const std::string base = started.service->BaseUrl();
    const std::string digest = learning::PasswordHasher::ClientDigest("pw");
    const std::string fields = "$#@(_fields_separator_*&%^", nameValue = "$#@(_field_name_value_separator_*&%^";
    const std::string record = "username" + nameValue + "Mona" + fields + "password" + nameValue + digest + fields +
                               "email" + nameValue + "m@x.org";
    auto registered = Finished(Request::PostForm(base + "/register.php?&requiredForMobile=1",
                                                 Form().Add("newAccountInfo", record).Add("requireEmailActivation", "false")));
    ASSERT_NE(registered.Text().find("success"), std::string::npos) << registered.Text();
    auto login = Finished(Request::PostForm(base + "/checklogin.php?&requiredForMobile=2",
                                            Form().Add("username", "Mona").Add("password", digest)));
    const std::string id = login.Text();
    ASSERT_GT(std::stoll(id), 0) << id;

    auto download = Finished(Request::PostForm(base + "/getaccountinfo.php?&requiredForMobile=3", Form().Add("id", id)));
    EXPECT_NE(download.Text().find("m@x.org"), std::string::npos) << download.Text();
    auto progress = Finished(Request::Get(base + "/updateProgress.php?username=" + id + "&student=1&points=3&course=&progress="));
    EXPECT_TRUE(progress.Succeeded()) << progress.Error();
    auto back = Finished(Request::Get(base + "/getProgress.php?username=" + id));
    EXPECT_NE(back.Text().find("\"points\":\"3\""), std::string::npos) << back.Text();
    EXPECT_TRUE(Transport::CloseIdleConnections());
    started.service->Stop();
    for (const char* suffix : {"", "-wal", "-shm", ".lock"}) std::remove((options.db + suffix).c_str());
}

}  // namespace
}  // namespace engine::web
