/*
 * Streams the typed text only if it contains one of three address schemes; other text, or a
 * missing input field, is ignored without a message.
 */
#include "media/example.h"

#include <string>

#include "engine/core/Scenes.h"
#include "engine/sdk/MusicPlayer.h"

void example::loadNextScene() { engine::Scenes::Load("example_scene_2"); }

void example::loadMusicFromURL() {
    if (!_input) return;
    const std::string& address = _input->text();
    if (address.find("http://") == std::string::npos && address.find("https://") == std::string::npos &&
        address.find("file://") == std::string::npos)
        return;
    engine::sdk::MusicPlayer::Stream(address, false, 1.0f, {});
}
