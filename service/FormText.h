#pragma once
// Form bodies ("a=1&b=two+words&c=%40"), decoded the way the HTTP layer decodes query strings.

#include <string>
#include <string_view>

#include "service/Reply.h"

namespace learning {

// "+" as a space, then "%XX" escapes.
std::string DecodeFormValue(std::string_view piece);

// Adds every name and value of `text` to `out`; a piece without "=" is a name with an empty
// value.
void ParseFormText(std::string_view text, Params& out);

}  // namespace learning
