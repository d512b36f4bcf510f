#pragma once

#include <cstdint>

namespace Tovak::Quadrel {

// Which ball or bow game the character is switched into on a range or court.
enum class GameMode : int32_t {
    Archery = 0,
    BasketBall = 1,
};

}  // namespace Tovak::Quadrel
