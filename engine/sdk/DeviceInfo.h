#pragma once
// What the client may ask about the device: its platform, model, how it is held, and its
// screen. On the desktop the model comes from the system and the rest from what the app
// sets (the window); tests set what a phone would report. Orientation requests are recorded.

#include <string>
#include <vector>

#include "engine/core/Platform.h"

namespace engine::sdk {

enum class DeviceTurn { Unknown, Upright, UpsideDown, TurnedLeft, TurnedRight, FaceUp, FaceDown };

struct ScreenInfo {
    int width = 1280;
    int height = 720;
    float dotsPerInch = 96;
    friend bool operator==(const ScreenInfo&, const ScreenInfo&) = default;
};

class DeviceInfo {
public:
    static PlatformKind Platform() { return engine::Platform::Current(); }
    static std::string PlatformName() { return std::string(engine::Platform::Name()); }
    // The machine and system ("x86_64 Linux 6.1.0"), unless set.
    static const std::string& Model();
    static void SetModel(std::string model);

    // How the device is held, as it reports it; Unknown on the desktop.
    static DeviceTurn Turn();
    static void ReportTurn(DeviceTurn turn);
    // The client asks the screen to keep to a turn; recorded, and the screen follows when
    // the turn is Upright, UpsideDown, TurnedLeft or TurnedRight.
    static void AskScreenTurn(DeviceTurn turn);
    static const std::vector<DeviceTurn>& ScreenTurnRequests();
    static DeviceTurn ScreenTurn();

    static ScreenInfo Screen();
    static void SetScreen(ScreenInfo screen);

    static void Reset();
};

}  // namespace engine::sdk
