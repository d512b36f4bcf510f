#pragma once

#include <string_view>

namespace demo {

// The text of content/flows/parent_session.json, built into the program so that the demo
// runs from any folder.
std::string_view ParentSessionFlow();

}  // namespace demo
