#pragma once
// On the country list's row template: the separator row cannot be chosen.

#include "engine/core/Component.h"

class CountryDropdownItem : public engine::Component {
public:
    static constexpr const char* kSeparator = "--------------";

protected:
    void OnFirstFrame() override;
};
