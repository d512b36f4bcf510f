#pragma once
// The two scenes of letter tracing, built from the content folder: "AlphabetMenu" (every
// letter as a sprite button) and "AlphabetWriting" (the stage with one big letter at a time).

#include <filesystem>

class LetterTracingScenes {
public:
    // Registers both scene builders; the content folder holds letters/, sounds/.
    static void Register(const std::filesystem::path& contentFolder);

    // World units per unit of the stroke font, and the stage's camera.
    static constexpr float kLetterScale = 0.28f;
    static constexpr float kCameraHalfHeight = 5.0f;
    static constexpr float kPointRadius = 0.36f;
};
