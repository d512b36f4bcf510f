#pragma once
// The two scenes of letter tracing, built from the content folder: "AlphabetMenu" (every
// letter as a sprite button) and "AlphabetWriting" (the stage with one big letter at a time).
// An app that shows them as screens of its own builds each under an object it owns and takes
// the game's scene changes itself.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/graphics/Color.h"

class LetterTracingScenes {
public:
    // Registers both scene builders; the content folder holds letters/, sounds/.
    static void Register(const std::filesystem::path& contentFolder);

    // Where an app puts the game: its objects go under `parent` (a root object of the app's),
    // and while that object lives the game's changes of scene ("AlphabetMenu" after a letter
    // or on the back key, "AlphabetWriting" for a chosen letter, with
    // WritingHandler::currentLetterIndex set) go to `open` instead of loading a scene.
    struct Host {
        engine::SceneObject* parent = nullptr;
        std::function<void(const std::string& scene)> open;
    };
    static void BuildMenu(const std::filesystem::path& contentFolder, const Host& host);
    static void BuildWriting(const std::filesystem::path& contentFolder, const Host& host);

    // A change of scene asked by the game: to the host that took it, else a scene load.
    static void Open(std::string_view scene);

    // World units per unit of the stroke font, and the stage's camera.
    static constexpr float kLetterScale = 0.28f;
    static constexpr float kCameraHalfHeight = 5.0f;
    // The stage is laid out this wide (16:9 at the camera's half height); narrower screens
    // see more of it upwards and downwards instead of losing its sides.
    static constexpr float kStageHalfWidth = 8.9f;
    static constexpr float kPointRadius = 0.36f;
    // The tracing points' colours: where a stroke starts, and the others.
    static constexpr engine::graphics::Color kStartColour{0.2f, 0.72f, 0.35f, 1};
    static constexpr engine::graphics::Color kPointColour{0.35f, 0.55f, 0.95f, 1};
};
