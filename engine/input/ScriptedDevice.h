#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/input/DeviceFrame.h"

namespace engine::input {

// Input played from a script, for tests and scripted screenshots. Frames are counted by
// reads: frame 0 is the first frame the device is read in. Calls are scheduled at a
// cursor that At() places and Then() moves on, so a script reads top to bottom:
//
//   device.At(0).Click({100, 40}).Then(3).Type("abc").Then().Tap(Key::Tab);
class ScriptedDevice final : public InputDevice {
public:
    ScriptedDevice& At(int frame);
    ScriptedDevice& Then(int frames = 1);   // moves the cursor on
    ScriptedDevice& Now();                  // the cursor at the next frame to be read
    int cursor() const { return cursor_; }
    int NextFrame() const { return frame_; }
    int LastScriptedFrame() const;          // -1 when nothing is scheduled
    bool Finished() const { return LastScriptedFrame() < frame_; }

    ScriptedDevice& Press(Key key);
    ScriptedDevice& Release(Key key);
    ScriptedDevice& Tap(Key key);           // down at the cursor, up one frame later
    ScriptedDevice& Type(std::string utf8); // typed text arrives at the cursor

    ScriptedDevice& MoveMouse(glm::vec2 position);
    ScriptedDevice& PressMouse(int button = 0);
    ScriptedDevice& ReleaseMouse(int button = 0);
    // Moves there and presses at the cursor, releases one frame later.
    ScriptedDevice& Click(glm::vec2 position, int button = 0);
    // Presses at `from` on the cursor frame, moves in `steps` equal steps, one per frame,
    // reaching `to`, and releases on the frame after.
    ScriptedDevice& Drag(glm::vec2 from, glm::vec2 to, int steps, int button = 0);
    ScriptedDevice& Wheel(glm::vec2 notches);
    ScriptedDevice& RemoveMouse(bool present = false);

    // One point per frame from the cursor; the finger lifts on the frame after the last.
    ScriptedDevice& TouchPath(int id, std::vector<glm::vec2> path);
    ScriptedDevice& CancelTouch(int id);

    ScriptedDevice& SetScreen(glm::ivec2 size, float dpi = 96.0f);
    ScriptedDevice& SetOrientation(Orientation orientation);

    void Read(DeviceFrame& frame) override;

private:
    enum class Kind { KeyDown, KeyUp, Text, MouseMove, MouseDown, MouseUp, WheelTurn, MousePresence,
                      TouchAt, TouchLift, TouchCancel, Screen, Turn };
    struct Step {
        explicit Step(Kind k, Key keyToUse = Key::None) : kind(k), key(keyToUse) {}
        Kind kind;
        Key key = Key::None;
        int number = 0;  // mouse button or touch id
        glm::vec2 point{0.0f};
        std::string text;
        Orientation orientation = Orientation::Unknown;
    };
    ScriptedDevice& Schedule(int frame, Step step);

    std::multimap<int, Step> script_;
    int frame_ = 0;
    int cursor_ = 0;

    // What holds between frames.
    std::bitset<kKeyCount> held_;
    std::array<bool, kMouseButtonCount> mouseHeld_{};
    glm::vec2 mouse_{0.0f};
    bool mousePresent_ = true;
    struct Finger {
        int id;
        glm::vec2 position;
    };
    std::vector<Finger> fingers_;
    glm::ivec2 screen_{1280, 720};
    float dpi_ = 96.0f;
    Orientation orientation_ = Orientation::LandscapeLeft;
};

}  // namespace engine::input
