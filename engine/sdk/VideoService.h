#pragma once
// The lesson-video service as the client sees it: videos are asked for by id and played
// through an engine video screen on a chosen object. The real service is a video host outside
// the client; this stand-in serves an id from `<folder>/<id>.mp4` (the lesson videos kept with
// the content) or from an address configured for it, and records every request.
//
//   VideoService::SetVideoFolder(contentFolder + "/videos");
//   auto player = VideoService::Show("lesson-shapes", *screen);   // a failure for an unknown id

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Result.h"

namespace engine {
class SceneObject;
namespace video {
class VideoScreen;
}
}  // namespace engine

namespace engine::sdk {

struct VideoRequest {
    std::string id;
    std::string address;  // empty when the id was not known
};

class VideoService {
public:
    // Where ids are looked up as files; "content/videos" unless set.
    static void SetVideoFolder(std::string folder);
    static const std::string& VideoFolder();
    // Serves `id` from `address` (a file path or an http(s) address) instead of the folder;
    // an empty address removes the entry.
    static void SetAddress(std::string id, std::string address);

    // The address an id plays from. An id is a plain name (letters, digits, '-', '_', '.'
    // inside); anything else, or a name with no video, is unknown.
    static Result<std::string> AddressOf(std::string_view id);

    // Plays the video on `target`'s video screen, adding one when it has none. An unknown id
    // is logged and returned as a failure, and nothing plays.
    static Result<video::VideoScreen*> Show(std::string_view id, SceneObject& target);

    static const std::vector<VideoRequest>& Requests();
    // Back to the default folder, no addresses, no records.
    static void Reset();
};

}  // namespace engine::sdk
