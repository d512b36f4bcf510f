#pragma once
// A scene's baked lighting scenarios (lightmaps and light probes made ahead of time), kept
// in one store per scene and switched by number. The stand-in holds the scenarios' names,
// knows which is loaded and records every load asked for.

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Result.h"

namespace engine::sdk {

class LightingScenarios : public Component {
public:
    std::vector<std::string> scenarios;  // by number, from 0

    // Loads scenario `number`; a number outside the store is logged, returned as a failure,
    // and changes nothing.
    Status SwitchTo(int number);
    int Loaded() const { return loaded_; }  // -1 before the first load
    const std::vector<int>& Requests() const { return requests_; }

    Event<LightingScenarios&, int> switched;

private:
    int loaded_ = -1;
    std::vector<int> requests_;
};

}  // namespace engine::sdk
