/*
 * Turns a video id into an address and plays it on a screen attached to a scene object. AddressOf
 * looks in the configured addresses first and then for a file in the video folder; Show builds on
 * it, records the outcome and starts the screen. Folder, addresses and records share one
 * process-wide state that Reset replaces whole.
 */
#include "engine/sdk/VideoService.h"

#include <filesystem>
#include <map>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/video/VideoScreen.h"

namespace engine::sdk {

namespace {
struct State {
    std::string folder = "content/videos";
    // std::less<> lets find() take a string_view without building a string.
    std::map<std::string, std::string, std::less<>> addresses;
    std::vector<VideoRequest> requests;
};
State& S() {
    static State* s = new State();
    return *s;
}

// Ids name files, so only plain names pass: nothing that could leave the folder.
bool PlainName(std::string_view id) {
    // The empty test comes first because front() and back() need at least one character.
    if (id.empty() || id.size() > 128 || id.front() == '.' || id.back() == '.') return false;
    for (char c : id)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
              c == '.'))
            return false;
    // Dots inside are allowed, so "shapes.v2" passes while "a..b" does not.
    return id.find("..") == std::string_view::npos;
}
}  // namespace

void VideoService::SetVideoFolder(std::string folder) { S().folder = std::move(folder); }
const std::string& VideoService::VideoFolder() { return S().folder; }

void VideoService::SetAddress(std::string id, std::string address) {
    if (address.empty())
        S().addresses.erase(id);
    else
        S().addresses[std::move(id)] = std::move(address);
}

Result<std::string> VideoService::AddressOf(std::string_view id) {
    const State& s = S();
    // A configured id skips the plain-name rule, since it is not used to build a path.
    if (auto it = s.addresses.find(id); it != s.addresses.end()) return it->second;
    if (!PlainName(id)) return Fail("unknown video id \"" + std::string(id) + "\"");
    // With the default folder, "lesson-shapes" gives content/videos/lesson-shapes.mp4.
    const std::filesystem::path file = std::filesystem::path(s.folder) / (std::string(id) + ".mp4");
    std::error_code ec;
    // The error_code overload reports a file system error as false instead of throwing, so it ends
    // as an unknown id.
    if (!std::filesystem::is_regular_file(file, ec)) return Fail("unknown video id \"" + std::string(id) + "\"");
    return file.string();
}

Result<video::VideoScreen*> VideoService::Show(std::string_view id, SceneObject& target) {
    Result<std::string> address = AddressOf(id);
    // Recorded before the failure check, so unknown ids are listed with an empty address.
    S().requests.push_back({std::string(id), address.value_or(std::string())});
    if (!address) {
        Log::Error("The video service cannot play: " + address.error(), &target);
        return address.failure();
    }
    video::VideoScreen* player = target.Find<video::VideoScreen>();
    if (!player) player = &target.Add<video::VideoScreen>();
    // An existing screen may still be playing another video, so it is halted before its address
    // changes.
    player->Halt();
    player->address = std::move(address.value());
    player->Begin();
    return player;
}

const std::vector<VideoRequest>& VideoService::Requests() { return S().requests; }

void VideoService::Reset() { S() = State(); }

}  // namespace engine::sdk
