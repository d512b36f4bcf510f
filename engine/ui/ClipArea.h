#pragma once

#include "engine/core/Component.h"

namespace engine::ui {

// What lies below its element is drawn and hit only inside the element's rectangle: the
// viewport of a scroll view, so that rows scrolled out of it can be neither seen nor clicked.
class ClipArea : public Component {
protected:
    void OnEnabled() override;
    void OnDisabled() override;
};

}  // namespace engine::ui
