#pragma once
// What the on-screen controls share: whether they show on this platform, and following one
// finger (or the mouse) from the frame it comes down.

#include <cstdint>
#include <optional>

#include <glm/glm.hpp>

#include "engine/ui/ScreenRect.h"

namespace engine::ui::detail {

inline constexpr int32_t kTouchMouse = -1;

// A finger that came down inside `area` this frame (a touch id, or kTouchMouse for the
// primary mouse button while no finger is down); none otherwise.
std::optional<int32_t> FingerComingDown(const PixelRect& area);
// Where that finger is while it stays down; none once it lifted or was taken away.
std::optional<glm::vec2> FingerStillDown(int32_t finger);
// Whether controls meant for touch screens show here.
bool TouchScreenHere();

}  // namespace engine::ui::detail
