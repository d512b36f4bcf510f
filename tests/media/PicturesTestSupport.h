#pragma once
// What the picture tests share: pictures made here, a loopback server whose replies can be
// held per path, and frames stepped until a condition holds.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Workers.h"
#include "engine/graphics/Texture.h"
#include "engine/sdk/Connectivity.h"
#include "tests/support/Harness.h"
#include "tests/support/LoopbackServer.h"

namespace media_test {

// A w × h picture in two colours, so a decoded copy can be told from another picture.
inline engine::graphics::TexturePtr Checks(int w, int h, engine::graphics::Color32 a) {
    auto texture = std::make_shared<engine::graphics::Texture>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) texture->SetPixel(x, y, (x + y) % 2 ? a : engine::graphics::Color32{0, 0, 0, 255});
    return texture;
}

inline std::string AsText(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// Replies to a gated path wait until the test opens its gate (or the server stops).
class GatedServer {
public:
    engine::test::LoopbackServer server;

    ~GatedServer() { OpenAll(); }

    void Serve(const std::string& path, std::string body, std::string type, int status = 200, bool gated = false) {
        if (gated) {
            std::lock_guard lock(mutex_);
            closed_.insert(path);
        }
        server.On("GET", path, [this, path, body, type, status](const httplib::Request&, httplib::Response& response) {
            std::unique_lock lock(mutex_);
            opened_.wait(lock, [&] { return !closed_.contains(path); });
            response.status = status;
            response.set_content(body, type.c_str());
        });
    }
    void Open(const std::string& path) {
        {
            std::lock_guard lock(mutex_);
            closed_.erase(path);
        }
        opened_.notify_all();
    }
    void OpenAll() {
        {
            std::lock_guard lock(mutex_);
            closed_.clear();
        }
        opened_.notify_all();
    }
    std::size_t CountFor(const std::string& path) const {
        std::size_t n = 0;
        for (const auto& r : server.Requests()) n += r.path == path;
        return n;
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    std::set<std::string> closed_;
};

class PictureTest : public engine::test::EngineTest {
protected:
    GatedServer web;
    engine::graphics::TexturePtr png = Checks(6, 4, {250, 20, 20, 255});
    engine::graphics::TexturePtr jpeg = Checks(16, 8, {20, 20, 250, 255});
    std::string pngBytes = AsText(png->EncodeToPng().value());
    std::string jpegBytes = AsText(jpeg->EncodeToJpg(90).value());

    PictureTest() {
        engine::sdk::Connectivity::Reset();
        engine::sdk::Connectivity::OverrideReach(engine::sdk::NetworkReach::LocalNetwork);
    }
    ~PictureTest() override { engine::sdk::Connectivity::Reset(); }

    // The network and the picture workers run in real time: a frame that finds them busy lets
    // them get on first.
    template <class Done>
    bool StepUntil(Done done, int limit = 10000) {
        for (int i = 0; i < limit && !done(); ++i) {
            std::this_thread::sleep_for(std::chrono::microseconds(300));
            Step();
        }
        return done();
    }
};

}  // namespace media_test
