#include "engine/assets/ModelLoader.h"

#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/assets/GltfReader.h"
#include "engine/core/MainThread.h"
#include "engine/core/Workers.h"

namespace engine::assets {

namespace {

// Main-thread state only: workers never touch it, they post their result back.
struct Loads {
    std::unordered_map<std::string, std::weak_ptr<const Model>> loaded;
    std::unordered_map<std::string, std::vector<ModelLoader::Done>> waiting;
};

Loads& State() {
    static Loads loads;
    return loads;
}

}  // namespace

void ModelLoader::Load(const std::string& path, Done done) {
    Loads& s = State();
    if (auto it = s.loaded.find(path); it != s.loaded.end()) {
        if (ModelPtr model = it->second.lock()) {
            // Still one frame later, as a fresh load would be, so callers see one order of events.
            MainThread::Post([model, done = std::move(done)] { done(model); });
            return;
        }
        s.loaded.erase(it);
    }
    auto [at, first] = s.waiting.try_emplace(path);
    at->second.push_back(std::move(done));
    if (!first) return;
    Workers::Run([path] {
        auto result = std::make_shared<Result<ModelPtr>>(GltfReader::ReadFile(path));
        MainThread::Post([path, result] {
            Loads& st = State();
            auto node = st.waiting.extract(path);
            if (*result) st.loaded[path] = **result;
            if (node.empty()) return;
            for (Done& d : node.mapped()) d(*result);
        });
    });
}

std::size_t ModelLoader::Pending() { return State().waiting.size(); }

}  // namespace engine::assets
