/*
 * Parses the phrase list from JSON, keeps one shared book for the process and tests text against
 * it by exact comparison. School builds that book on its first call.
 */
#include "world/PhraseBook.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"

namespace Tovak::Quadrel {

std::optional<PhraseBook> PhraseBook::FromJson(std::string_view json) {
    // The false argument turns exceptions off, so malformed JSON comes back as a discarded value.
    const nlohmann::json doc = nlohmann::json::parse(json, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
    const auto greet = doc.find("greet");
    const auto reply = doc.find("greetReply");
    const auto phrases = doc.find("phrases");
    if (greet == doc.end() || !greet->is_string() || reply == doc.end() || !reply->is_string() ||
        phrases == doc.end() || !phrases->is_array())
        return std::nullopt;
    PhraseBook book;
    book.greet = greet->get<std::string>();
    book.greetReply = reply->get<std::string>();
    for (const auto& p : *phrases) {
        // One entry that is not a string rejects the whole list rather than shortening it.
        if (!p.is_string()) return std::nullopt;
        book.phrases.push_back(p.get<std::string>());
    }
    return book;
}

const PhraseBook& PhraseBook::School() {
    static const PhraseBook book = [] {
        auto read = FromJson(SchoolPhrasesJson());
        if (!read) engine::Log::Error("the school's phrase list does not parse");
        return read.value_or(PhraseBook{});
    }();
    return book;
}

bool PhraseBook::Allows(std::string_view text) const {
    // The fallback book from School has an empty greet and greetReply, which an empty message
    // would otherwise match.
    if (text.empty()) return false;
    return text == greet || text == greetReply || std::find(phrases.begin(), phrases.end(), text) != phrases.end();
}

}  // namespace Tovak::Quadrel
