/*
 * Turns the names of parameters, layers and states into indices by a linear search that returns
 * the first match, or -1 when there is none.
 */
#include "engine/animation/Choreography.h"

namespace engine::animation {

int Choreography::FindParameter(std::string_view name) const {
    for (std::size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == name) return static_cast<int>(i);
    return -1;
}

int Choreography::FindLayer(std::string_view name) const {
    for (std::size_t i = 0; i < layers.size(); ++i)
        if (layers[i].name == name) return static_cast<int>(i);
    return -1;
}

int Choreography::FindState(int layer, std::string_view name) const {
    // Accepts the -1 of a failed FindLayer, so the two lookups can be chained without a check
    // between.
    if (layer < 0 || static_cast<std::size_t>(layer) >= layers.size()) return -1;
    const auto& states = layers[static_cast<std::size_t>(layer)].states;
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name) return static_cast<int>(i);
    return -1;
}

}  // namespace engine::animation
