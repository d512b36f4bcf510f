#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine::ui {

class Toggle;

// At most one of its toggles is on; with allowSwitchOff false, clicking the one that is on
// leaves it on.
class ToggleGroup : public Component {
public:
    bool allowSwitchOff = false;
    Toggle* ActiveToggle() const;
    std::vector<Toggle*> Toggles() const;

private:
    friend class Toggle;
    void TurnedOn(Toggle& toggle);
    void Join(Toggle& t);
    void Leave(Toggle& t);
    std::vector<Ref<Toggle>> toggles_;
};

}  // namespace engine::ui
