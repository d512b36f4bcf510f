#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine::ui {

class Toggle;

// At most one of its toggles is on; with allowNone false, clicking the one that is on
// leaves it on.
class ToggleSet : public Component {
public:
    bool allowNone = false;
    Toggle* CheckedToggle() const;
    std::vector<Toggle*> Toggles() const;

private:
    friend class Toggle;
    void TurnedOn(Toggle& toggle);
    void Join(Toggle& t);
    void Leave(Toggle& t);
    std::vector<Ref<Toggle>> toggles_;
};

}  // namespace engine::ui
