#pragma once
// One per scene: applies the profile in force to every camera's render options and loads the
// matching baked lighting scenario, 0.1 s after it is enabled and whenever the profile changes.

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/sdk/LightingScenarios.h"

class LoadLight : public engine::Component {
public:
    engine::Ref<engine::sdk::LightingScenarios> lightMapData;
    int32_t lightIndexHigh = 0;
    int32_t lightIndexLow = 0;
    engine::Event<> onLightLoad;  // never raised

    void Load();

protected:
    void OnEnabled() override;
    void OnDisabled() override;

private:
    engine::Routine Apply();
};
