/*
 * A stack layout that reports its direction as vertical.
 */
#pragma once

#include "engine/ui/ChildLayout.h"

namespace engine::ui {

class VerticalLayout : public StackLayout {
public:
    bool vertical() const override { return true; }
};

}  // namespace engine::ui
