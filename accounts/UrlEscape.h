#pragma once

#include <string>
#include <string_view>

// Escapes a value for the learning service's query strings and for the form values the
// service unescapes a second time: UTF-8 bytes, space as "+", control and non-ASCII bytes and
// the reserved punctuation as "%" with two lowercase hex digits. The service relies on this
// exact set; it is the engine's query-value encoding (engine/web/PercentEncoding.h), which the
// leaderboard and progress client uses directly.
std::string UrlEscape(std::string_view text);
