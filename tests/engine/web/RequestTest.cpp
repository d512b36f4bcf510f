/*
 * Runs the web request API end to end against a loopback HTTP server, stepping engine frames until
 * a request reports its end. The fixture owns the server and the stepping helpers; a case sets up
 * replies, starts requests, steps, then checks outcome, callbacks and what the server received.
 * Picture requests pass through a worker between transfer and callback, and HeldWorkers blocks
 * that stage so that order and cancellation can be checked at a chosen point. Cancel cases leave
 * other requests running to the end, which tells a callback that was dropped from one that is
 * merely late.
 */
#include "engine/web/Request.h"

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/MainThread.h"
#include "engine/core/Workers.h"
#include "engine/core/SceneObject.h"
#include "engine/graphics/Texture.h"
#include "engine/web/PictureLimits.h"
#include "engine/web/Transport.h"
#include "tests/support/Harness.h"
#include "tests/support/LoopbackServer.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine::web {
namespace {

using namespace std::chrono_literals;
using engine::test::LoopbackServer;

// A port on which nothing listens: one a server held a moment ago.
int ClosedPort() {
    // The port number is read while the server still lives; its destructor has run by the time the
    // caller gets the number, so a connection there finds no listener.
    LoopbackServer server;
    return server.Port();
}

// GoogleTest builds a new fixture for each test, so registered replies and the log of received
// requests start over. Members outlive the locals of a test body, so request handles are gone
// before the server is.
class WebRequest : public engine::test::EngineTest {
protected:
    // A fatal failure in SetUp keeps the test body from running, so a server that did not start is
    // reported here and not as a row of timeouts.
    void SetUp() override { ASSERT_TRUE(server.Running()); }

    // Steps frames (with a short pause so loopback traffic can move) until the condition holds,
    // for at most ten seconds.
    bool StepUntil(const std::function<bool()>& condition) {
        // The condition is looked at before the first step and again after each one, so a
        // condition that already holds costs no frame. A timeout is returned, not asserted, which
        // lets a caller clean up first; the deadline is checked between frames only, so a long
        // step can overrun it.
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            Step();
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    // For cases where nothing more should happen: it gives a second callback or a late reply time
    // to show itself before the counts are checked.
    void StepFor(std::chrono::milliseconds duration) {
        const auto end = std::chrono::steady_clock::now() + duration;
        while (std::chrono::steady_clock::now() < end) {
            Step();
            std::this_thread::sleep_for(1ms);
        }
    }

    LoopbackServer server;
};

TEST_F(WebRequest, SuccessCarriesStatusBodyAndOneCallback) {
    // Seven characters in ten bytes: the accented letter takes two and the check mark three, so
    // text handled as single-byte characters would not compare equal.
    server.Reply("GET", "/hello.php", 200, "h\xC3\xA9llo \xE2\x9C\x93");
    int calls = 0;
    std::string seenText;
    auto request = Request::Get(server.Url("/hello.php")).OnDone([&](const Request& done) {
        ++calls;
        seenText = done.Text();
    });
    // No frame has been stepped since the start, so the request must still be open, however fast
    // the server answered.
    EXPECT_FALSE(request.Done());
    ASSERT_TRUE(StepUntil([&] { return request.Done(); }));
    // More frames after the end: a callback that ran a second time would raise the count to 2.
    StepFor(20ms);

    EXPECT_TRUE(request.Succeeded());
    EXPECT_FALSE(request.Failed());
    EXPECT_EQ(request.Error(), "");
    EXPECT_EQ(request.Status(), 200);
    EXPECT_EQ(request.Text(), "h\xC3\xA9llo \xE2\x9C\x93");
    EXPECT_EQ(std::string(request.Bytes().begin(), request.Bytes().end()), request.Text());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seenText, request.Text());
    // An ended request leaves the transport even though a handle to it is still held here.
    EXPECT_EQ(Transport::PendingCount(), 0u);

    // A callback given after the end runs at once.
    int lateCalls = 0;
    request.OnDone([&](const Request&) { ++lateCalls; });
    EXPECT_EQ(lateCalls, 1);
}

// The border lies between 399 and 400, and both sides of it are tried. A failure takes its error
// from the status line and leaves the body readable, so a script's own message, as in the 500 row,
// is not lost.
TEST_F(WebRequest, StatusesOfFourHundredAndUpFailWithTheStatusLineAndKeepTheBody) {
    struct Case {
        int status;
        const char* body;
        bool failed;
        const char* error;
    };
    const std::vector<Case> cases = {
        {200, "ok", false, ""},
        {201, "made", false, ""},
        {204, "", false, ""},
        {399, "odd but fine", false, ""},
        {400, "bad input", true, "HTTP/1.1 400 Bad Request"},
        {404, "no such script", true, "HTTP/1.1 404 Not Found"},
        {500, "MySQL error 1045 (access denied)", true, "HTTP/1.1 500 Internal Server Error"},
        {503, "", true, "HTTP/1.1 503 Service Unavailable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // Each status has its own path, such as /status404, so a reply registered in an earlier
        // round cannot answer a later one.
        const std::string path = "/status" + std::to_string(c.status);
        server.Reply("GET", path, c.status, c.body);
        int calls = 0;
        auto request = Request::Get(server.Url(path)).OnDone([&](const Request&) { ++calls; });
        ASSERT_TRUE(StepUntil([&] { return request.Done(); }));
        EXPECT_EQ(request.Failed(), c.failed);
        EXPECT_EQ(request.Succeeded(), !c.failed);
        EXPECT_EQ(request.Error(), c.error);
        EXPECT_EQ(request.Status(), c.status);
        EXPECT_EQ(request.Text(), c.body);
        EXPECT_EQ(calls, 1);
    }
}

TEST_F(WebRequest, RedirectsAreFollowedWithinTheWebOnly) {
    server.On("GET", "/moved", [](const httplib::Request&, httplib::Response& response) {
        response.set_redirect("/final");
    });
    server.Reply("GET", "/final", 200, "arrived");
    // The target of a redirect is the server's choice. Following one into the file scheme would
    // let a remote reply make the client read the local disk, so this request has to end as a
    // failure.
    server.On("GET", "/to-file", [](const httplib::Request&, httplib::Response& response) {
        response.set_redirect("file:///etc/hostname");
    });

    auto moved = Request::Get(server.Url("/moved"));
    auto toFile = Request::Get(server.Url("/to-file"));
    ASSERT_TRUE(StepUntil([&] { return moved.Done() && toFile.Done(); }));
    EXPECT_TRUE(moved.Succeeded());
    // The status is that of the last response; the redirect's own 3xx does not show.
    EXPECT_EQ(moved.Status(), 200);
    EXPECT_EQ(moved.Text(), "arrived");
    EXPECT_TRUE(toFile.Failed());
    EXPECT_NE(toFile.Error(), "");
}

TEST_F(WebRequest, NoResponseIsAFailureWithCurlsErrorText) {
    // Addresses that end without any HTTP response: one where the connection is refused, and
    // others the transport does not fetch.
    const std::vector<std::string> addresses = {
        "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/checklogin.php?",
        "",
        "gopher://127.0.0.1/",
    };
    for (const std::string& address : addresses) {
        SCOPED_TRACE(address);
        int calls = 0;
        auto request = Request::Get(address).OnDone([&](const Request&) { ++calls; });
        ASSERT_TRUE(StepUntil([&] { return request.Done(); }));
        EXPECT_TRUE(request.Failed());
        // Failing and being cancelled are separate ends: a failed request still calls back once, a
        // cancelled one does not.
        EXPECT_FALSE(request.Cancelled());
        EXPECT_NE(request.Error(), "");
        // With no status line received the status stays 0, which tells this kind of failure from a
        // 4xx or 5xx reply.
        EXPECT_EQ(request.Status(), 0);
        EXPECT_EQ(request.Text(), "");
        EXPECT_EQ(calls, 1);
    }
}

// Doubled slashes, dot segments and a leading "&" in the query must reach the server unchanged,
// though curl by default folds "/./" and "/../". An escape already present stays as it is:
// encoding "%2B" again would send "%252B" and change the value.
TEST_F(WebRequest, TheAddressIsSentAsGiven) {
    struct Case {
        const char* given;
        const char* received;
    };
    const std::vector<Case> cases = {
        {"//checklogin.php?&requiredForMobile=12345", "//checklogin.php?&requiredForMobile=12345"},
        {"//get.php?leaderboard=a&username=x%2By", "//get.php?leaderboard=a&username=x%2By"},
        {"/a/./b/../c//d", "/a/./b/../c//d"},
        // Bytes that cannot travel raw are the only ones encoded.
        {"/get.php?username=ann lee", "/get.php?username=ann%20lee"},
        {"/get.php?student=\xC3\xA9", "/get.php?student=%C3%A9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        // The server's log grows through the loop, so the count taken here shows that exactly one
        // request was added and that the last entry belongs to this round.
        const std::size_t before = server.RequestCount();
        // No reply is registered for these paths; what counts is the target the server recorded,
        // so the outcome of the request is not checked.
        auto request = Request::Get(server.Url(c.given));
        ASSERT_TRUE(StepUntil([&] { return request.Done(); }));
        const auto requests = server.Requests();
        ASSERT_EQ(requests.size(), before + 1);
        EXPECT_EQ(requests.back().target, c.received);
    }
}

// Fields go out in the order they were added: "aaa" comes last here, where a sorted container
// would have put it first.
TEST_F(WebRequest, FormPostKeepsFieldOrderAndUsesTheStandardEncoding) {
    server.Reply("POST", "//register.php", 200, "success");
    const std::string longValue(3000, 'x');  // large enough for curl to want a 100-continue
    Form form;
    form.Add("username", "ann lee")
        .Add("password", "A+B&C=D/?")
        .Add("email", "ann%40example.org")
        .Add("empty", "")
        .Add("\xC3\xBC", "\xC3\x9F~-._*")
        .Add("aaa", longValue);
    auto request = Request::PostForm(server.Url("//register.php?&requiredForMobile=7"), form);
    ASSERT_TRUE(StepUntil([&] { return request.Done(); }));
    EXPECT_TRUE(request.Succeeded()) << request.Error();
    EXPECT_EQ(request.Text(), "success");

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& sent = requests[0];
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.target, "//register.php?&requiredForMobile=7");
    EXPECT_EQ(sent.Header("Content-Type"), "application/x-www-form-urlencoded");
    // For a larger body curl may add "Expect: 100-continue" and hold the body back for an interim
    // answer, which costs a delay with servers that send none. The header must therefore be
    // absent.
    EXPECT_EQ(sent.Header("Expect"), "");
    // A space becomes "+" and a real "+" becomes "%2B", so the two stay apart. The value
    // "ann%40example.org" is taken literally: its "%" turns into "%25", giving "ann%2540", and the
    // server decodes back exactly what was added. "~", "-", "." and "_" pass through, while "*"
    // becomes "%2A".
    EXPECT_EQ(sent.body,
              "username=ann+lee&password=A%2BB%26C%3DD%2F%3F&email=ann%2540example.org&empty="
              "&%C3%BC=%C3%9F~-._%2A&aaa=" + longValue);
}

TEST_F(WebRequest, FormEncodingOfAnEmptyForm) {
    EXPECT_EQ(Form().Encode(), "");
    // A field with an empty value keeps its name and equals sign, so the receiver can tell it from
    // a field that was not sent.
    EXPECT_EQ(Form().Add("a", "").Encode(), "a=");
    // Escapes are made byte by byte with two upper-case hex digits: tab (9) gives "%09" and
    // newline (10) gives "%0A".
    EXPECT_EQ(Form::Escape(" \t\n%+"), "+%09%0A%25%2B");
}

// Width and height differ, so swapped dimensions show. The two set pixels lie in opposite corners,
// so a flipped picture shows too, and the alpha of 128 reveals a lost or forced opaque channel.
std::shared_ptr<graphics::Texture> SamplePicture() {
    auto texture = std::make_shared<graphics::Texture>(3, 2);
    texture->SetPixel(0, 0, graphics::Color32{255, 0, 0, 255});
    texture->SetPixel(2, 1, graphics::Color32{0, 0, 255, 128});
    return texture;
}

// A PNG whose header claims `width` x `height` pixels, with the one pixel of a 1 x 1 picture
// as its data: a few dozen bytes that ask a decoder for any amount of memory.
std::string ClaimingPng(std::uint32_t width, std::uint32_t height) {
    const auto one = graphics::Texture(1, 1).EncodeToPng();
    std::string bytes(one->begin(), one->end());
    // Signature (8), IHDR length (4), "IHDR" (4), width and height (4 + 4) ..., its CRC at 29.
    for (int i = 0; i < 4; ++i) {
        // PNG stores numbers with the high byte first. For 8192 (0x2000) the shifts of 24, 16, 8
        // and 0 give the bytes 00 00 20 00.
        bytes[16 + i] = static_cast<char>(width >> (24 - 8 * i));
        bytes[20 + i] = static_cast<char>(height >> (24 - 8 * i));
    }
    // The CRC covers the chunk type and its 13 data bytes, offsets 12 to 28, but not the length
    // before them. It has to be computed again after the size is changed, or a decoder could
    // refuse the file as damaged before its size is judged.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (int i = 12; i < 29; ++i) {
        crc ^= static_cast<std::uint8_t>(bytes[i]);
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is mixed in only for a set bit, without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    crc ^= 0xFFFFFFFFu;
    for (int i = 0; i < 4; ++i) bytes[29 + i] = static_cast<char>(crc >> (24 - 8 * i));
    return bytes;
}

// Restores the process-wide picture limits when a case that changed them ends.
struct LimitsKept {
    // Being a destructor, this also runs when a failed ASSERT leaves the case early, so later
    // cases do not meet the small limits. It sets a default-made value, not a saved copy of the
    // earlier limits.
    ~LimitsKept() { PictureLimits::Set({}); }
};

TEST_F(WebRequest, PicturesPastTheLimitsAreRefusedBeforeDecodingAndLongBodiesAreCutOff) {
    LimitsKept kept;
    // 8192 x 8192 claims 67,108,864 pixels, 256 MiB at four bytes each. This request runs before
    // any limit is changed, so the defaults have to refuse it.
    server.Reply("GET", "/bomb.png", 200, ClaimingPng(8192, 8192), "image/png");
    auto bomb = Request::GetTexture(server.Url("/bomb.png"));
    ASSERT_TRUE(StepUntil([&] { return bomb.Done(); }));
    EXPECT_TRUE(bomb.Failed());
    EXPECT_NE(bomb.Error().find("too large"), std::string::npos) << bomb.Error();

    // Both limits come to 4096, but of different things. 65 x 64 is 4160 pixels and goes over; 64
    // x 64 is exactly 4096 and must pass, so the pixel limit is inclusive.
    PictureLimits::Set({.maxBytes = 4096, .maxPixels = 64 * 64});
    const auto big = graphics::Texture(65, 64).EncodeToPng();
    const auto fits = graphics::Texture(64, 64).EncodeToPng();
    server.Reply("GET", "/big.png", 200, std::string(big->begin(), big->end()), "image/png");
    server.Reply("GET", "/fits.png", 200, std::string(fits->begin(), fits->end()), "image/png");
    // The start of this body is the same valid picture that passes above; the 5000 bytes behind it
    // take the body past 4096 whatever the PNG's own size, so only the byte limit can refuse it.
    server.Reply("GET", "/long.png", 200, std::string(fits->begin(), fits->end()) + std::string(5000, '\0'),
                 "image/png");
    auto tooMany = Request::GetTexture(server.Url("/big.png"));
    auto fitting = Request::GetTexture(server.Url("/fits.png"));
    auto tooLong = Request::GetTexture(server.Url("/long.png"));
    ASSERT_TRUE(StepUntil([&] { return tooMany.Done() && fitting.Done() && tooLong.Done(); }));
    EXPECT_TRUE(tooMany.Failed());
    EXPECT_NE(tooMany.Error().find("too large"), std::string::npos) << tooMany.Error();
    ASSERT_TRUE(fitting.Succeeded()) << fitting.Error();
    EXPECT_EQ(fitting.Texture()->width(), 64);
    EXPECT_TRUE(tooLong.Failed());
    EXPECT_NE(tooLong.Error().find("larger than 4096 bytes"), std::string::npos) << tooLong.Error();
    // What was received before the cut may stay readable, but never more than the limit, which
    // also bounds the memory a long body takes.
    EXPECT_LE(tooLong.Bytes().size(), 4096u);
}

// Sends good, damaged and missing pictures through the same call. Success needs both a good status
// and a body that decodes; a failure of either leaves no texture.
TEST_F(WebRequest, PictureDownloadDecodesIntoATexture) {
    const auto picture = SamplePicture();
    const auto png = picture->EncodeToPng();
    const auto jpeg = picture->EncodeToJpg(90);
    ASSERT_TRUE(png.ok() && jpeg.ok());
    server.Reply("GET", "/pic.png", 200, std::string(png->begin(), png->end()), "image/png");
    server.Reply("GET", "/pic.jpg", 200, std::string(jpeg->begin(), jpeg->end()), "image/jpeg");
    // The transfer itself succeeds with 200, so the failure can only come from the decode.
    server.Reply("GET", "/not-a-picture", 200, "<html>sorry</html>", "text/html");
    server.Reply("GET", "/missing.png", 404, "gone");

    auto fromPng = Request::GetTexture(server.Url("/pic.png"));
    auto fromJpeg = Request::GetTexture(server.Url("/pic.jpg"));
    auto damaged = Request::GetTexture(server.Url("/not-a-picture"));
    auto missing = Request::GetTexture(server.Url("/missing.png"));
    // A picture the app keeps on disk is read through a door of its own; a picture address from
    // outside cannot reach the disk.
    const std::string cached = engine.dataDir() + "/cached picture.png";
    {
        // The inner scope closes the stream, which flushes it, before a request opens the file.
        std::ofstream file(cached, std::ios::binary);
        file.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
    }
    // The path keeps its raw space, so the file loader has to cope with an address that is not
    // percent-encoded.
    auto fromFile = Request::LoadTextureFile("file://" + cached);
    // Same address and same bytes as the request before it; only the entry point differs, so a
    // failure here comes from refusing the scheme and not from the file.
    auto fileAsAddress = Request::GetTexture("file://" + cached);
    ASSERT_TRUE(StepUntil([&] {
        return fromPng.Done() && fromJpeg.Done() && damaged.Done() && missing.Done() && fromFile.Done() &&
               fileAsAddress.Done();
    }));
    EXPECT_TRUE(fileAsAddress.Failed());
    EXPECT_FALSE(fileAsAddress.Texture());

    ASSERT_TRUE(fromPng.Succeeded()) << fromPng.Error();
    ASSERT_TRUE(fromPng.Texture());
    EXPECT_EQ(fromPng.Texture()->width(), 3);
    EXPECT_EQ(fromPng.Texture()->height(), 2);
    EXPECT_EQ(fromPng.Texture()->GetPixel(0, 0), (graphics::Color32{255, 0, 0, 255}));
    EXPECT_EQ(fromPng.Texture()->GetPixel(2, 1), (graphics::Color32{0, 0, 255, 128}));
    // The encoded body is kept beside the decoded texture, so a caller can store the download
    // without encoding it again.
    EXPECT_EQ(fromPng.Bytes().size(), png->size());

    ASSERT_TRUE(fromJpeg.Succeeded()) << fromJpeg.Error();
    ASSERT_TRUE(fromJpeg.Texture());
    // JPEG is lossy and carries no alpha, so the colours are not compared.
    EXPECT_EQ(fromJpeg.Texture()->width(), 3);

    ASSERT_TRUE(fromFile.Succeeded()) << fromFile.Error();
    ASSERT_TRUE(fromFile.Texture());
    EXPECT_EQ(fromFile.Texture()->GetPixel(2, 1), (graphics::Color32{0, 0, 255, 128}));

    EXPECT_TRUE(damaged.Failed());
    EXPECT_FALSE(damaged.Texture());
    EXPECT_NE(damaged.Error().find("picture"), std::string::npos) << damaged.Error();
    // The body survives a failed decode, which lets a caller see what the server sent instead of a
    // picture.
    EXPECT_EQ(damaged.Text(), "<html>sorry</html>");

    EXPECT_TRUE(missing.Failed());
    EXPECT_FALSE(missing.Texture());
    // "gone" is no picture either, so the status must be judged before the decode; otherwise the
    // error would speak of the picture and hide the 404.
    EXPECT_EQ(missing.Error(), "HTTP/1.1 404 Not Found");
}

// Occupies every worker until released, so that a test decides when a decode may run. The
// jobs share their state with it rather than pointing at it: a released worker may wake only
// after the holder is gone, and the holder waits (bounded) for every job to leave, so that no
// test ends, and no process exits, with a worker still inside one.
class HeldWorkers {
public:
    // A job stays inside its worker until released, so no worker can take two, and as many jobs as
    // there are threads pin them all.
    HeldWorkers() : shared_(std::make_shared<Shared>()) {
        for (std::size_t i = 0; i < Workers::ThreadCount(); ++i)
            Workers::Run([shared = shared_] {
                std::unique_lock lock(shared->mutex);
                ++shared->holding;
                shared->changed.notify_all();
                // The wait gives up the mutex while it sleeps, so the other jobs can enter and be
                // counted. The predicate lets a job that starts after the release go straight
                // through.
                shared->changed.wait(lock, [&] { return shared->released; });
                --shared->holding;
                shared->changed.notify_all();
            });
        std::unique_lock lock(shared_->mutex);
        // The result is stored because a fatal ASSERT cannot be used in a constructor; the test
        // must check HoldingAll() before it relies on the hold.
        holdingAll_ = shared_->changed.wait_for(lock, 10s, [this] { return shared_->holding == Workers::ThreadCount(); });
    }
    ~HeldWorkers() {
        // The release has to come before the wait, or no job could leave and the wait would run
        // its full ten seconds. A second release after an explicit one changes nothing, as the
        // flag is merely set again.
        Release();
        std::unique_lock lock(shared_->mutex);
        shared_->changed.wait_for(lock, 10s, [this] { return shared_->holding == 0; });
    }
    // A copy would share the state, and the first of the two to be destroyed would release the
    // workers for both.
    HeldWorkers(const HeldWorkers&) = delete;
    HeldWorkers& operator=(const HeldWorkers&) = delete;

    // False when the workers did not all take a hold within ten seconds.
    bool HoldingAll() const { return holdingAll_; }

    void Release() {
        {
            // The flag is set under the mutex so that a job cannot test it, miss the change and
            // then sleep through the notification.
            std::lock_guard lock(shared_->mutex);
            shared_->released = true;
        }
        shared_->changed.notify_all();
    }

private:
    // holding counts the jobs now inside and falls back to zero after the release; released goes
    // from false to true once. Both are guarded by the mutex, and one condition variable serves
    // the jobs and the holder, hence notify_all.
    struct Shared {
        std::mutex mutex;
        std::condition_variable changed;
        std::size_t holding = 0;
        bool released = false;
    };
    std::shared_ptr<Shared> shared_;
    bool holdingAll_ = false;
};

TEST_F(WebRequest, APictureIsDecodedOnAWorkerAndArrivesInThePollStep) {
    const auto png = SamplePicture()->EncodeToPng();
    ASSERT_TRUE(png.ok());
    server.Reply("GET", "/pic.png", 200, std::string(png->begin(), png->end()), "image/png");
    server.Reply("GET", "/text", 200, "plain");

    auto held = std::make_unique<HeldWorkers>();
    ASSERT_TRUE(held->HoldingAll());
    std::vector<std::string> calls;
    bool calledInFrame = false;
    std::thread::id calledOn;
    auto picture = Request::GetTexture(server.Url("/pic.png")).OnDone([&](const Request& done) {
        calls.push_back(done.Succeeded() ? "picture" : "failed: " + done.Error());
        calledInFrame = Engine::InFrame();
        calledOn = std::this_thread::get_id();
    });
    auto text = Request::Get(server.Url("/text")).OnDone([&](const Request&) { calls.push_back("text"); });
    // The picture's body arrives, but with every worker held nobody decodes it: the frame loop
    // does not do it in their place. (The two transfers end in either order.)
    ASSERT_TRUE(StepUntil([&] { return text.Done() && Workers::BusyCount() == Workers::ThreadCount() + 1; }));
    // BusyCount includes queued jobs: with four workers held, 5 means that the decode is waiting
    // behind them. Fifty more milliseconds of frames must not change that.
    StepFor(50ms);
    EXPECT_FALSE(picture.Done());
    // The transfer is over, yet the request stays pending until its picture is decoded and
    // delivered.
    EXPECT_EQ(Transport::PendingCount(), 1u);
    EXPECT_EQ(Workers::BusyCount(), Workers::ThreadCount() + 1);

    held->Release();
    ASSERT_TRUE(StepUntil([&] { return picture.Done(); }));
    // This order is certain although the transfers race: the picture could not end before the
    // release, and the text had already ended by then.
    EXPECT_EQ(calls, (std::vector<std::string>{"text", "picture"}));
    EXPECT_TRUE(calledInFrame);
    // The decode ran on a worker, but the callback comes on the thread that steps the frames, so
    // it may touch engine objects.
    EXPECT_EQ(calledOn, std::this_thread::get_id());
    ASSERT_TRUE(picture.Texture());
    EXPECT_EQ(picture.Texture()->GetPixel(2, 1), (graphics::Color32{0, 0, 255, 128}));
    EXPECT_EQ(picture.Bytes().size(), png->size());
    EXPECT_EQ(Transport::PendingCount(), 0u);
}

TEST_F(WebRequest, APictureCancelledWhileItDecodesCallsNobodyBack) {
    enum class Way { Cancel, LastHandleDropped, OwnerDestroyed };
    const std::vector<std::pair<Way, const char*>> ways = {
        {Way::Cancel, "Cancel()"}, {Way::LastHandleDropped, "last handle dropped"}, {Way::OwnerDestroyed, "owner destroyed"}};
    const auto png = SamplePicture()->EncodeToPng();
    ASSERT_TRUE(png.ok());
    server.Reply("GET", "/pic.png", 200, std::string(png->begin(), png->end()), "image/png");
    for (const auto& [way, name] : ways) {
        SCOPED_TRACE(name);
        auto held = std::make_unique<HeldWorkers>();
        ASSERT_TRUE(held->HoldingAll());
        auto owner = SceneObject::Create("owner");
        int calls = 0, controlCalls = 0;
        auto request = Request::GetTexture(server.Url("/pic.png")).OnDone([&](const Request&) { ++calls; });
        if (way == Way::OwnerDestroyed) request.OwnedBy(owner);
        // The control goes through the same reply and the same queue; when it arrives, the
        // released workers are known to deliver, and a silent first request means cancelled and
        // not slow.
        auto control = Request::GetTexture(server.Url("/pic.png")).OnDone([&](const Request&) { ++controlCalls; });
        // Both bodies are in and wait for a worker.
        ASSERT_TRUE(StepUntil([&] { return Workers::BusyCount() == Workers::ThreadCount() + 2; }));

        // Three ways to lose interest in a request: an explicit call, giving up its sole handle by
        // assigning an empty one, and destroying the object it is tied to.
        switch (way) {
            case Way::Cancel: request.Cancel(); break;
            case Way::LastHandleDropped: request = Request(); break;
            case Way::OwnerDestroyed: Destroy(*owner); break;
        }
        // One frame runs before the release, so whatever the cancel leaves to the frame loop is
        // settled before a decode can finish.
        Step();
        held->Release();
        // Waiting for an idle pool as well as the control means the cancelled request's job has
        // left too, whether it ran or was skipped, so nothing of it spills into the next round.
        ASSERT_TRUE(StepUntil([&] { return control.Done() && Workers::BusyCount() == 0; }));
        StepFor(20ms);
        EXPECT_EQ(MainThread::PostedCount(), 0u);
        EXPECT_EQ(controlCalls, 1);
        EXPECT_TRUE(control.Succeeded()) << control.Error();
        EXPECT_EQ(calls, 0);
        // After its handle was dropped the variable is empty, so only the other two ways leave a
        // request to ask.
        if (request) {
            EXPECT_TRUE(request.Cancelled());
            EXPECT_FALSE(request.Texture());
        }
        EXPECT_EQ(Transport::PendingCount(), 0u);
        if (way != Way::OwnerDestroyed) Destroy(*owner);
        Step();
    }
}

TEST_F(WebRequest, PicturesCancelledAtAnyPointOfTheirDecodeEndOnce) {
    // Large enough that some cancels land while a worker is decoding; which ones do is up to
    // the scheduler, and every outcome must hold either way.
    auto big = std::make_shared<graphics::Texture>(1024, 1024);
    // The casts wrap at 256, so x = 300 gives red 44. The changing pattern keeps the JPEG from
    // shrinking to a trivial one that decodes at once.
    for (std::int32_t y = 0; y < 1024; ++y)
        for (std::int32_t x = 0; x < 1024; ++x)
            big->SetPixel(x, y, graphics::Color32{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                                                  static_cast<std::uint8_t>(x ^ y), 255});
    const auto jpeg = big->EncodeToJpg(80);
    ASSERT_TRUE(jpeg.ok());
    server.Reply("GET", "/big.jpg", 200, std::string(jpeg->begin(), jpeg->end()), "image/jpeg");

    constexpr int kRequests = 24;
    std::vector<Request> requests;
    // Sized in advance and indexed by i, so the callbacks do not depend on the elements of
    // requests, which may move as that vector grows.
    std::vector<int> calls(kRequests, 0);
    for (int i = 0; i < kRequests; ++i)
        requests.push_back(Request::GetTexture(server.Url("/big.jpg?i=" + std::to_string(i))).OnDone([&calls, i](const Request& done) {
            ++calls[i];
            EXPECT_TRUE(done.Succeeded()) << done.Error();
        }));
    // Every other request is cancelled, one a frame, while the others arrive and decode. One
    // that has already ended keeps its one outcome; the others have none.
    std::vector<bool> endedBeforeCancel(kRequests, false);
    int cancelledPending = 0;
    for (int i = 1; i < kRequests; i += 2) {
        Step();
        std::this_thread::sleep_for(2ms);
        // Read just before the cancel with no step in between: a request ends in a step, so this
        // answer still holds when the cancel lands.
        endedBeforeCancel[i] = requests[i].Done();
        if (!requests[i].Done()) ++cancelledPending;
        // Alternates the two ways: 1, 5, 9 and so on call Cancel(), while 3, 7, 11 and so on drop
        // the handle, six of each.
        if (i % 4 == 1) {
            requests[i].Cancel();
        } else {
            requests[i] = Request();
        }
    }
    // Guards against an empty test: if every request had ended before its cancel, the checks below
    // would say nothing about cancelling.
    EXPECT_GT(cancelledPending, 0);
    ASSERT_TRUE(StepUntil([&] { return Transport::PendingCount() == 0 && Workers::BusyCount() == 0; }));
    StepFor(20ms);
    for (int i = 0; i < kRequests; ++i) {
        SCOPED_TRACE(i);
        // Even requests are left alone and call back once. An odd one, say 3, has one call if it
        // ended before its cancel and none otherwise.
        EXPECT_EQ(calls[i], i % 2 == 0 || endedBeforeCancel[i] ? 1 : 0);
        if (i % 2 == 0) {
            ASSERT_TRUE(requests[i].Texture());
            EXPECT_EQ(requests[i].Texture()->width(), 1024);
        }
    }
}

// Runs one request inside a routine and leaves the result in public fields for the test to read.
// url must be set before the object's first frame, because the routine starts there.
class Fetcher : public Component {
public:
    std::string url;
    std::string outcome;
    bool finished = false;

    Routine Fetch() {
        // The routine's own frame holds the sole handle, so stopping the routine drops it and
        // thereby cancels the request.
        auto request = Request::Get(url);
        // Resumes after success and failure alike; a failed request does not throw here, so the
        // outcome has to be asked for afterwards.
        co_await request;
        outcome = request.Failed() ? "failed: " + request.Error() : request.Text();
        // Set last, so a test that waits for it finds the outcome already filled in.
        finished = true;
    }

protected:
    void OnFirstFrame() override { StartRoutine(Fetch()); }
};

TEST_F(WebRequest, ARoutineAwaitsARequest) {
    server.Reply("GET", "/progress", 200, "{\"ok\":true}");
    server.Reply("GET", "/broken", 500, "");
    auto good = SceneObject::Create("good");
    auto& goodFetcher = good->Add<Fetcher>();
    goodFetcher.url = server.Url("/progress");
    auto bad = SceneObject::Create("bad");
    auto& badFetcher = bad->Add<Fetcher>();
    badFetcher.url = server.Url("/broken");

    ASSERT_TRUE(StepUntil([&] { return goodFetcher.finished && badFetcher.finished; }));
    EXPECT_EQ(goodFetcher.outcome, "{\"ok\":true}");
    // The 500 reply has an empty body, so this text can only come from the status line.
    EXPECT_EQ(badFetcher.outcome, "failed: HTTP/1.1 500 Internal Server Error");
}

TEST_F(WebRequest, ABurstBeyondTheInFlightLimitWaitsItsTurn) {
    server.Reply("GET", "/n", 200, "ok");
    // With a limit of 6 this makes 17 requests: two full rounds and five more, so the last two lie
    // far behind those that may start at once.
    const std::size_t count = 2 * Transport::DefaultMaxInFlight + 5;
    std::vector<Request> requests;
    std::vector<int> calls(count, 0);
    for (std::size_t i = 0; i < count; ++i)
        requests.push_back(Request::Get(server.Url("/n?i=" + std::to_string(i))).OnDone([&calls, i](const Request&) {
            ++calls[i];
        }));
    // Both are still waiting for their turn: neither ever reaches the server.
    requests[count - 1].Cancel();
    requests[count - 2] = Request();

    ASSERT_TRUE(StepUntil([&] { return Transport::PendingCount() == 0; }));
    for (std::size_t i = 0; i < count - 2; ++i) {
        EXPECT_TRUE(requests[i].Succeeded()) << i;
        EXPECT_EQ(calls[i], 1) << i;
    }
    EXPECT_EQ(calls[count - 1] + calls[count - 2], 0);
    std::vector<std::string> targets;
    for (const auto& request : server.Requests()) targets.push_back(request.target);
    // Exactly count - 2 arrivals: none of the waiting requests was lost, and none was sent twice.
    EXPECT_EQ(targets.size(), count - 2);
    EXPECT_EQ(std::count(targets.begin(), targets.end(), "/n?i=" + std::to_string(count - 1)), 0);
    EXPECT_EQ(std::count(targets.begin(), targets.end(), "/n?i=" + std::to_string(count - 2)), 0);
}

TEST_F(WebRequest, ACallbackMayStartTheNextRequest) {
    server.Reply("GET", "/first", 200, "/second");
    server.Reply("GET", "/second", 200, "done");
    // Declared outside the callback because a handle local to it would be the last one, and
    // leaving the callback would cancel the new request.
    Request second;
    auto first = Request::Get(server.Url("/first")).OnDone([&](const Request& done) {
        second = Request::Get(server.Url(done.Text()));
    });
    // second is empty until the first callback has run, so it is tested before it is asked whether
    // it is done.
    ASSERT_TRUE(StepUntil([&] { return second && second.Done(); }));
    EXPECT_EQ(second.Text(), "done");
}

TEST_F(WebRequest, AnOwnedRequestNeedsNoHandle) {
    server.Reply("GET", "/fire-and-forget", 200, "kept");
    auto owner = SceneObject::Create("owner");
    std::string seen;
    // The temporary handle dies at the end of this statement. Without the owner that would be the
    // last handle dropped and the request would be cancelled; the owner keeps it going instead.
    Request::Get(server.Url("/fire-and-forget")).OwnedBy(owner).OnDone([&](const Request& done) {
        seen = done.Text();
    });
    ASSERT_TRUE(StepUntil([&] { return !seen.empty(); }));
    EXPECT_EQ(seen, "kept");
    EXPECT_EQ(Transport::PendingCount(), 0u);
}

TEST_F(WebRequest, CancelledRequestsCallNobodyBack) {
    enum class Way { OwnerDestroyed, OwnerComponentDestroyed, Cancel, LastHandleDropped, AwaitingRoutineStopped };
    const std::vector<std::pair<Way, const char*>> ways = {
        {Way::OwnerDestroyed, "owner destroyed"},
        {Way::OwnerComponentDestroyed, "owner behaviour destroyed"},
        {Way::Cancel, "Cancel()"},
        {Way::LastHandleDropped, "last handle dropped"},
        {Way::AwaitingRoutineStopped, "awaiting routine stopped"},
    };
    server.Reply("GET", "/slow", 200, "late");
    for (const auto& [way, name] : ways) {
        SCOPED_TRACE(name);
        // The server takes requests in but holds its answers back, so each cancel lands while the
        // request is under way.
        server.HoldReplies();
        const std::size_t before = server.RequestCount();
        auto owner = SceneObject::Create("owner");
        auto& fetcher = owner->Add<Fetcher>();
        int calls = 0;
        Request request;
        if (way == Way::AwaitingRoutineStopped) {
            // Here the request belongs to the fetcher's routine, which sends it in its first
            // frame; request stays empty and calls stays 0.
            fetcher.url = server.Url("/slow");
        } else {
            // The disabled fetcher serves merely as a possible owner. If it ran its own routine, a
            // further request would upset the count waited for below.
            fetcher.SetEnabled(false);
            request = Request::Get(server.Url("/slow")).OnDone([&](const Request&) { ++calls; });
            if (way == Way::OwnerDestroyed) request.OwnedBy(owner);
            if (way == Way::OwnerComponentDestroyed) request.OwnedBy(fetcher);
        }
        // The one that is not cancelled shows that replies do arrive once released.
        int controlCalls = 0;
        auto control = Request::Get(server.Url("/slow")).OnDone([&](const Request&) { ++controlCalls; });
        // Two arrivals, the request under test and the control, show that both have left the
        // client before anything is cancelled.
        ASSERT_TRUE(StepUntil([&] { return server.RequestCount() == before + 2; }));

        switch (way) {
            case Way::OwnerDestroyed:
            case Way::AwaitingRoutineStopped: Destroy(*owner); break;
            case Way::OwnerComponentDestroyed: Destroy(fetcher); break;
            case Way::Cancel: request.Cancel(); break;
            case Way::LastHandleDropped: request = Request(); break;
        }
        Step();
        Step();
        // Checked before the replies are released: the cancelled request must already have left
        // the transport, leaving only the control.
        EXPECT_EQ(Transport::PendingCount(), 1u);
        server.ReleaseReplies();
        ASSERT_TRUE(StepUntil([&] { return control.Done(); }));
        // Time for the held reply to the cancelled request to come in as well, should it still be
        // taken.
        StepFor(30ms);

        EXPECT_EQ(controlCalls, 1);
        EXPECT_EQ(calls, 0);
        if (request) {
            EXPECT_TRUE(request.Cancelled());
            // A cancelled request counts as done, so code that waits for Done() does not hang on
            // it.
            EXPECT_TRUE(request.Done());
            EXPECT_EQ(request.Text(), "");
        }
        if (way == Way::Cancel || way == Way::LastHandleDropped) Destroy(*owner);
        Step();
    }
}

// A self-signed certificate: what an impostor on the path could present.
struct SelfSignedCertificate {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* certificate = X509_new();

    SelfSignedCertificate() {
        // The field counts from zero, so 2 means an X.509 version 3 certificate.
        X509_set_version(certificate, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
        // Valid from a minute ago until an hour ahead, so the refusal cannot be put down to an
        // expired or not yet valid certificate.
        X509_gmtime_adj(X509_getm_notBefore(certificate), -60);
        X509_gmtime_adj(X509_getm_notAfter(certificate), 3600);
        X509_set_pubkey(certificate, key);
        X509_NAME* name = X509_get_subject_name(certificate);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                                   -1, -1, 0);
        // Issuer and subject are the same name, and the signature below uses the certificate's own
        // key; together they make it self-signed.
        X509_set_issuer_name(certificate, name);
        // Signing comes last because the signature covers the fields set above; a later change
        // would invalidate it.
        X509_sign(certificate, key, EVP_sha256());
    }
    ~SelfSignedCertificate() {
        // The certificate took its own reference to the key when the key was set, so both need
        // their own free.
        X509_free(certificate);
        EVP_PKEY_free(key);
    }
};

TEST_F(WebRequest, HttpsRefusesACertificateNobodyVouchesFor) {
    SelfSignedCertificate identity;
    httplib::SSLServer tls(identity.certificate, identity.key);
    ASSERT_TRUE(tls.is_valid());
    // Atomic because the handler runs on a server thread while the test reads the flag from its
    // own.
    std::atomic<bool> reached = false;
    tls.Get("/secret", [&](const httplib::Request&, httplib::Response& response) {
        reached = true;
        response.set_content("secret", "text/plain");
    });
    // Binding before the thread starts makes the port known here and lets a failed bind end the
    // test while there is no thread to join.
    const int port = tls.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread thread([&] { tls.listen_after_bind(); });
    // stop() only takes effect once the accept loop runs.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!tls.is_running() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
    // Stored and asserted only after the join: a failed ASSERT here would return with the thread
    // still joinable, and destroying such a std::thread ends the process.
    const bool started = tls.is_running();

    auto request = Request::Get("https://127.0.0.1:" + std::to_string(port) + "/secret");
    const bool done = StepUntil([&] { return request.Done(); });
    tls.stop();
    thread.join();

    ASSERT_TRUE(started) << "the TLS server did not start";
    ASSERT_TRUE(done);
    EXPECT_TRUE(request.Failed());
    EXPECT_NE(request.Error().find("certificate"), std::string::npos) << request.Error();
    EXPECT_EQ(request.Text(), "");
    // The refusal has to fall within the handshake, before the request is sent, so the handler
    // never runs.
    EXPECT_FALSE(reached);
}

}  // namespace
}  // namespace engine::web
