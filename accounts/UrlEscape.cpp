/*
 * Delegates to the engine's query-value encoding, so both give identical bytes.
 */
#include "accounts/UrlEscape.h"

#include "engine/web/PercentEncoding.h"

std::string UrlEscape(std::string_view text) { return engine::web::PercentEncoding::QueryValue().Encode(text); }
