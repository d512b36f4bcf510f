#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/data/Record.h"

namespace engine {
class SceneObject;
}

enum class Kelm_PlayerClass : int32_t { Warrior = 0, Rogue = 1, Mage = 2, Priest = 3 };
ENGINE_ENUM(Kelm_PlayerClass, Warrior, Rogue, Mage, Priest);

class Kelm_LevelInfo {
public:
    bool show = false;
    std::string name;
    int32_t score = 0;

    Kelm_LevelInfo() = default;
    Kelm_LevelInfo(std::string name_, int32_t score_) : name(std::move(name_)), score(score_) {}
    bool operator==(const Kelm_LevelInfo&) const = default;
};
ENGINE_RECORD(Kelm_LevelInfo, show, name, score);

class Kelm_StatInfo {
public:
    bool show = false;
    std::string name;
    int32_t value = 0;

    Kelm_StatInfo() = default;
    Kelm_StatInfo(std::string name_, int32_t value_) : name(std::move(name_)), value(value_) {}
    bool operator==(const Kelm_StatInfo&) const = default;
};
ENGINE_RECORD(Kelm_StatInfo, show, name, value);

// Game data that rides, as XML, inside an account's "custominfo" field. This client carries
// it through registration, download and upload without changing its content.
class Kelm_CustomInfo {
public:
    // A scene object is not data: it is never written to the XML form (nor read back), which
    // is also what an absent reference gives.
    engine::Ref<engine::SceneObject> someObject;
    Kelm_PlayerClass playerClass = Kelm_PlayerClass::Mage;
    std::vector<Kelm_LevelInfo> levels{{"Funky Town", 5}, {"Spooky Town", 2}};
    std::vector<Kelm_StatInfo> stats{{"Stamina", 40}, {"Intelligence", 75}, {"Agility", 20}};
};
ENGINE_RECORD(Kelm_CustomInfo, playerClass, levels, stats);
