/*
 * Keeps what is known about the device in one State: the model read from uname on first use, and
 * the turns and screen size that callers report.
 */
#include "engine/sdk/DeviceInfo.h"

#include <sys/utsname.h>

namespace engine::sdk {

namespace {
std::string SystemModel() {
    utsname u{};
    if (uname(&u) != 0) return "unknown";
    return std::string(u.machine) + " " + u.sysname + " " + u.release;
}

struct State {
    std::string model = SystemModel();
    DeviceTurn turn = DeviceTurn::Unknown;
    DeviceTurn screenTurn = DeviceTurn::Unknown;
    std::vector<DeviceTurn> requests;
    ScreenInfo screen;
};
State& S() {
    static State* s = new State();
    return *s;
}
}  // namespace

const std::string& DeviceInfo::Model() { return S().model; }
void DeviceInfo::SetModel(std::string model) { S().model = std::move(model); }
DeviceTurn DeviceInfo::Turn() { return S().turn; }
void DeviceInfo::ReportTurn(DeviceTurn turn) { S().turn = turn; }

// Each request is recorded, but FaceUp, FaceDown and Unknown leave the screen's turn as it was.
void DeviceInfo::AskScreenTurn(DeviceTurn turn) {
    S().requests.push_back(turn);
    if (turn == DeviceTurn::Upright || turn == DeviceTurn::UpsideDown || turn == DeviceTurn::TurnedLeft ||
        turn == DeviceTurn::TurnedRight)
        S().screenTurn = turn;
}
const std::vector<DeviceTurn>& DeviceInfo::ScreenTurnRequests() { return S().requests; }
DeviceTurn DeviceInfo::ScreenTurn() { return S().screenTurn; }

ScreenInfo DeviceInfo::Screen() { return S().screen; }
// Keeps both sides at 1 or more: a reported 0 x 720 is stored as 1 x 720.
void DeviceInfo::SetScreen(ScreenInfo screen) {
    if (screen.width < 1) screen.width = 1;
    if (screen.height < 1) screen.height = 1;
    S().screen = screen;
}

// A fresh State runs SystemModel again, so a model given to SetModel is replaced by the system's.
void DeviceInfo::Reset() { S() = State(); }

}  // namespace engine::sdk
