#pragma once
// The graphics quality levels the app offers, by number and name. The stand-in keeps the
// level in force and records every change asked for.

#include <string>
#include <vector>

#include "engine/core/Result.h"

namespace engine::sdk {

class QualityLevels {
public:
    // "Low", "Medium", "High" unless set; setting them keeps the level when it still exists.
    static void SetNames(std::vector<std::string> names);
    static const std::vector<std::string>& Names();
    static int Level();  // the highest unless changed
    static const std::string& LevelName();
    // A number outside the levels is a failure and changes nothing.
    static Status SetLevel(int level);
    static Status SetLevel(std::string_view name);
    static const std::vector<int>& Requests();
    static void Reset();
};

}  // namespace engine::sdk
