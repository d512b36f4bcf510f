/*
 * Replaces the menu's options with copies of the CountryName texts.
 */
#include "accounts/CountryDropdown.h"

#include <string>
#include <vector>

void CountryDropdown::OnFirstFrame() {
    RemoveAllOptions();
    AddTextOptions(std::vector<std::string>(CountryName.begin(), CountryName.end()));
}
