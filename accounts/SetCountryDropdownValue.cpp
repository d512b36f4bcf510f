/*
 * Compares the name with CountryDropdown::CountryName from the front and finishes within OnEnter,
 * with no request to wait for.
 */
#include "accounts/SetCountryDropdownValue.h"

#include "accounts/CountryDropdown.h"

namespace pellowen::Action {

SetCountryDropdownValue::SetCountryDropdownValue() {
    Bind("country", country);
    Bind("countryIndex", countryIndex);
}

void SetCountryDropdownValue::Reset() {
    country = {};
    // Starts at 0 rather than unset, so an empty country after a reset leaves the first entry
    // selected.
    countryIndex = engine::fsm::Int(0);
}

void SetCountryDropdownValue::OnEnter() {
    const std::string& name = country.Value();
    if (!name.empty()) {
        int32_t index = -1;
        for (size_t i = 0; i < CountryDropdown::CountryName.size(); ++i) {
            if (CountryDropdown::CountryName[i] == name) {
                index = static_cast<int32_t>(i);
                break;
            }
        }
        countryIndex.Set(index);
    }
    Finish();
}

}  // namespace pellowen::Action
