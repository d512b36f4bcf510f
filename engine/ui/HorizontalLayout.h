/*
 * Makes the stack layout it derives from answer false to vertical().
 */
#pragma once

#include "engine/ui/ChildLayout.h"

namespace engine::ui {

class HorizontalLayout : public StackLayout {
public:
    bool vertical() const override { return false; }
};

}  // namespace engine::ui
