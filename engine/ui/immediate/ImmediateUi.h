#pragma once

#include <string>
#include <string_view>

#include <glm/glm.hpp>

struct ImDrawData;

namespace engine::ui {

// The immediate-mode layer (account and debug panels) on one Dear ImGui context. Each
// frame it is fed from engine::input, runs every enabled ImmediatePanel in the order they
// were enabled, and keeps the draw lists for the renderer. Works without a window.
class ImmediateUi {
public:
    // Runs one frame now, unless one already ran in this engine frame.
    static void RunFrame();
    // Draw lists of this frame; null when no panel drew in it. Valid until the next frame.
    static const ImDrawData* DrawData();
    // The font atlas as RGBA pixels, for the renderer to upload once.
    static void FontAtlas(const unsigned char*& pixels, int& width, int& height);
    // Whether the last frame's panels want the pointer or the keyboard (so the retained UI
    // and the game leave them alone).
    static bool WantsPointer();
    static bool WantsKeyboard();
    // Drops the context; the next frame makes a new one.
    static void Shutdown();
};

// Thin helpers over Dear ImGui that speak std::string and screen pixels (origin at the
// top-left corner, as the panel layer draws).
namespace immediate {
// A window at a fixed place; size (0, 0) fits the content. Always pair with EndWindow.
bool BeginWindow(const char* title, glm::vec2 topLeft, glm::vec2 size = {0, 0});
void EndWindow();
void Label(std::string_view text);
bool Button(const char* label, float width = 0.0f);
bool TextField(const char* label, std::string& text);
// Shows dots instead of the text; the text is never kept by the panel layer itself.
bool SecretField(const char* label, std::string& text);
bool CheckBox(const char* label, bool& value);
// A framed group of rows; always pair with EndBox.
void BeginBox(const char* id, glm::vec2 size = {0, 0});
void EndBox();
}  // namespace immediate

}  // namespace engine::ui
