#pragma once

#include <string_view>

namespace school {

// The text of content/flows/school.json, built into the program so that it runs from any folder.
std::string_view SchoolFlow();

}  // namespace school
