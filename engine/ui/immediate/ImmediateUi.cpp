/*
 * Runs Dear ImGui inside the engine's frame. Panels add themselves to a shared list when enabled,
 * and the first one to do so registers the layout system that calls RunFrame. RunFrame creates the
 * context if needed, feeds it the input, lets the running panels draw and closes the frame;
 * DrawData then hands out the result for that frame only. The helpers at the end need an open
 * ImGui frame, so they belong inside OnPanel.
 */
#include "engine/ui/immediate/ImmediateUi.h"

#include <algorithm>
#include <vector>

#include <imgui.h>
#include <imgui_stdlib.h>

#include "engine/core/Ref.h"
#include "engine/core/Systems.h"
#include "engine/core/FrameClock.h"
#include "engine/input/Input.h"
#include "engine/ui/immediate/ImmediatePanel.h"

namespace engine::ui {

namespace {
// A lastFrame of -1 means that no frame has run on this context. The panels are Refs, so a
// destroyed one reads as null until it is swept out.
struct State {
    ImGuiContext* context = nullptr;
    int64_t lastFrame = -1;
    bool hasDrawData = false;
    std::vector<Ref<ImmediatePanel>> panels;
};
State& S() {
    // Never freed, so a panel destroyed while the process exits can still reach the list.
    static State* state = new State();
    return *state;
}

// Keys the panel layer reads, in the order of ImGui's key map.
constexpr std::pair<ImGuiKey_, input::Key> kKeys[] = {
    {ImGuiKey_Tab, input::Key::Tab},           {ImGuiKey_LeftArrow, input::Key::Left},
    {ImGuiKey_RightArrow, input::Key::Right},  {ImGuiKey_UpArrow, input::Key::Up},
    {ImGuiKey_DownArrow, input::Key::Down},    {ImGuiKey_PageUp, input::Key::PageUp},
    {ImGuiKey_PageDown, input::Key::PageDown}, {ImGuiKey_Home, input::Key::Home},
    {ImGuiKey_End, input::Key::End},           {ImGuiKey_Insert, input::Key::Insert},
    {ImGuiKey_Delete, input::Key::Delete},     {ImGuiKey_Backspace, input::Key::Backspace},
    {ImGuiKey_Space, input::Key::Space},       {ImGuiKey_Enter, input::Key::Enter},
    {ImGuiKey_Escape, input::Key::Escape},     {ImGuiKey_A, input::Key::A},
    {ImGuiKey_C, input::Key::C},               {ImGuiKey_V, input::Key::V},
    {ImGuiKey_X, input::Key::X},               {ImGuiKey_Y, input::Key::Y},
    {ImGuiKey_Z, input::Key::Z},
};

ImGuiContext* Context() {
    State& s = S();
    if (!s.context) {
        s.context = ImGui::CreateContext();
        ImGui::SetCurrentContext(s.context);
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;  // panels are placed by code; nothing is written to disk
        io.LogFilename = nullptr;
        // Tells ImGui which KeysDown slot belongs to each of its keys. The slot is the engine's
        // own key number, which FeedInput must use as well and which has to fit in that array.
        for (const auto& [imKey, key] : kKeys) io.KeyMap[imKey] = static_cast<int>(key);
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        // The pixels are not used here; the call builds the font atlas, which must exist before
        // NewFrame.
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    }
    // ImGui's calls act on a global current context, so it is chosen again on each use.
    ImGui::SetCurrentContext(s.context);
    return s.context;
}

void FeedInput() {
    using input::Input;
    ImGuiIO& io = ImGui::GetIO();
    const glm::ivec2 screen = Input::ScreenSize();
    io.DisplaySize = ImVec2(static_cast<float>(screen.x), static_cast<float>(screen.y));
    // ImGui requires a positive time step, so a frame of zero length counts as 0.0001 seconds.
    io.DeltaTime = std::max(FrameClock::RealFrameSeconds(), 1e-4f);
    const glm::vec2 m = Input::MousePosition();
    // Input counts y from the bottom and ImGui from the top: on a screen 1080 high, 1000 becomes
    // 80. With no mouse, the position is the far negative one that ImGui takes as none.
    if (Input::MousePresent()) io.MousePos = ImVec2(m.x, static_cast<float>(screen.y) - m.y);
    else io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
    // The pressed test lets a click that began and ended within one frame still show as down.
    for (int b = 0; b < 3; ++b) io.MouseDown[b] = Input::MouseHeld(b) || Input::MousePressed(b);
    // A finger stands for the primary button where there is no mouse.
    if (!Input::Touches().empty()) {
        const auto& t = Input::Touches()[0];
        io.MousePos = ImVec2(t.position.x, static_cast<float>(screen.y) - t.position.y);
        // On the frame the finger lifts, the position is still given with the button up, so ImGui
        // sees the release over the widget that was touched.
        io.MouseDown[0] = t.phase != input::TouchPoint::Phase::Ended && t.phase != input::TouchPoint::Phase::Cancelled;
    }
    io.MouseWheel = Input::Wheel().y;
    io.MouseWheelH = Input::Wheel().x;
    for (const auto& [imKey, key] : kKeys) io.KeysDown[static_cast<int>(key)] = Input::Held(key) || Input::Pressed(key);
    io.KeyShift = Input::ShiftHeld();
    io.KeyCtrl = Input::ControlHeld();
    io.KeyAlt = Input::Held(input::Key::LeftAlt) || Input::Held(input::Key::RightAlt);
    if (!Input::TypedText().empty()) io.AddInputCharactersUTF8(Input::TypedText().c_str());
}
}  // namespace

void ImmediateUi::RunFrame() {
    State& s = S();
    if (s.lastFrame == FrameClock::FrameNumber()) return;
    // Set before the panels run, so a call to RunFrame from inside a panel returns at once instead
    // of opening a second ImGui frame.
    s.lastFrame = FrameClock::FrameNumber();
    Context();
    FeedInput();
    ImGui::NewFrame();
    std::erase_if(s.panels, [](const Ref<ImmediatePanel>& p) { return !p; });
    // A panel may enable or disable others while it draws: walk a copy.
    const std::vector<Ref<ImmediatePanel>> panels = s.panels;
    // Each panel is tested again just before its turn, since an earlier one may have destroyed or
    // disabled it. A panel enabled during the walk waits for the next frame.
    for (const auto& p : panels)
        if (p && p->IsRunning()) p->OnPanel();
    ImGui::Render();
    s.hasDrawData = true;
}

const ImDrawData* ImmediateUi::DrawData() {
    State& s = S();
    // Draw lists of an earlier frame would show panels that are gone.
    if (!s.context || !s.hasDrawData || s.lastFrame != FrameClock::FrameNumber()) return nullptr;
    ImGui::SetCurrentContext(s.context);
    return ImGui::GetDrawData();
}

void ImmediateUi::FontAtlas(const unsigned char*& pixels, int& width, int& height) {
    // Makes the context if there is none, so the atlas can be fetched before the first frame. The
    // pixels belong to the atlas and do not outlive Shutdown.
    Context();
    unsigned char* p = nullptr;
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&p, &width, &height);
    pixels = p;
}

// Without a context the answer is false, and none is created just to ask.
bool ImmediateUi::WantsPointer() { return S().context && (ImGui::SetCurrentContext(S().context), ImGui::GetIO().WantCaptureMouse); }
bool ImmediateUi::WantsKeyboard() { return S().context && (ImGui::SetCurrentContext(S().context), ImGui::GetIO().WantCaptureKeyboard); }

// Registered panels stay in the list, so they draw again on the next context. Resetting lastFrame
// allows a new run even within the same engine frame. Draw data obtained earlier is no longer
// valid.
void ImmediateUi::Shutdown() {
    State& s = S();
    if (s.context) ImGui::DestroyContext(s.context);
    s.context = nullptr;
    s.hasDrawData = false;
    s.lastFrame = -1;
}

// ---- panels -----------------------------------------------------------------------

ImmediatePanel::~ImmediatePanel() = default;

void ImmediatePanel::OnEnabled() {
    // In the layout phase after the retained UI's events (order 100), on the same input.
    static const SystemId running = Systems::Add(Phase::Layout, 200, [] {
        // With no panels registered, no ImGui frame runs and no context is made.
        if (!S().panels.empty()) ImmediateUi::RunFrame();
    });
    (void)running;
    auto& panels = S().panels;
    // A panel is listed once. Disabling removes it, so one that is enabled again draws after the
    // others.
    if (std::find(panels.begin(), panels.end(), Ref<ImmediatePanel>(this)) == panels.end()) panels.emplace_back(this);
}

void ImmediatePanel::OnDisabled() {
    auto& panels = S().panels;
    // Sweeps out destroyed panels as well. RunFrame walks a copy, so this may happen while panels
    // are drawing.
    std::erase_if(panels, [this](const Ref<ImmediatePanel>& p) { return !p || p.Get() == this; });
}


// ---- helpers ----------------------------------------------------------------------

namespace immediate {

bool BeginWindow(const char* title, glm::vec2 topLeft, glm::vec2 size) {
    ImGui::SetNextWindowPos(ImVec2(topLeft.x, topLeft.y));
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove;
    // Both sides must be positive for a fixed size; (300, 0) also fits the content.
    if (size.x > 0 && size.y > 0) ImGui::SetNextWindowSize(ImVec2(size.x, size.y));
    else flags |= ImGuiWindowFlags_AlwaysAutoResize;
    // False means the window is collapsed or fully clipped, so its content can be skipped, but
    // EndWindow is still due.
    return ImGui::Begin(title, nullptr, flags);
}
void EndWindow() { ImGui::End(); }
// The end is passed explicitly, so the view needs no terminating zero, and percent signs are
// printed as they are.
void Label(std::string_view text) { ImGui::TextUnformatted(text.data(), text.data() + text.size()); }
bool Button(const char* label, float width) { return ImGui::Button(label, ImVec2(width, 0)); }
bool TextField(const char* label, std::string& text) { return ImGui::InputText(label, &text); }
bool SecretField(const char* label, std::string& text) {
    return ImGui::InputText(label, &text, ImGuiInputTextFlags_Password);
}
bool CheckBox(const char* label, bool& value) { return ImGui::Checkbox(label, &value); }
// A zero side takes up the space left in the window.
void BeginBox(const char* id, glm::vec2 size) { ImGui::BeginChild(id, ImVec2(size.x, size.y), true); }
void EndBox() { ImGui::EndChild(); }

}  // namespace immediate

}  // namespace engine::ui
