#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Tovak::Quadrel {

// The school's phrases: the only things players may say to each other. The chat window offers
// them, and the server relays nothing else (a phrase travels as its exact text).
class PhraseBook {
public:
    std::string greet;
    std::string greetReply;
    std::vector<std::string> phrases;

    // The school's own list (content/chat/phrases.json, built into the library).
    static const PhraseBook& School();
    // Reads the JSON form: {"greet": "...", "greetReply": "...", "phrases": ["...", ...]}.
    // Nothing when it does not parse or lacks one of them.
    static std::optional<PhraseBook> FromJson(std::string_view json);

    // True when the text is the greeting, the reply or one of the phrases, exactly.
    bool Allows(std::string_view text) const;
};

// The JSON text of the school's list.
std::string_view SchoolPhrasesJson();

}  // namespace Tovak::Quadrel
