#include "accounts/Kelm_ErrorHandling.h"

#include "accounts/AccountText.h"
#include "accounts/Kelm_Methods.h"

using accounts_text::Contains;
using accounts_text::Lower;
using accounts_text::Split;

// A plain substring test, so no success text may contain "error", even inside a longer word.
bool Kelm_ErrorHandling::IsAnError(std::string_view errorString) { return Contains(Lower(errorString), "error"); }

namespace {
std::string& LastHandled() {
    static std::string* text = new std::string();
    return *text;
}
}  // namespace

std::string Kelm_ErrorHandling::HandleError(std::string_view errorString) {
    LastHandled() = std::string(errorString);
    const std::string lower = Lower(errorString);
    if (Contains(lower, "mysql")) return "Error: " + HandleMySQLError(errorString);
    if (Contains(lower, "php")) return "Error: " + HandlePHPError(errorString);
    return "Error: Unspecified error";
}

std::string Kelm_ErrorHandling::HandleMySQLError(std::string_view errorString) {
    const std::string lower = Lower(errorString);
    if (Contains(errorString, "1062")) {
        // "... for key 'username')" is cut at "')" and then after "for key '", leaving "username",
        // shown as "Username".
        const auto pieces = Split(lower, "')", true);
        if (pieces.empty()) return "Duplicate entry!";
        const auto keyParts = Split(pieces.front(), "for key '", true);
        if (keyParts.size() < 2) return "Duplicate entry!";
        return "There is an existing account with that " + Kelm_Methods::UppercaseFirst(keyParts[1]);
    }
    if (Contains(lower, "could not find the specified email")) return "Could not find an account with that email";
    // "MySQL Error 1045 (28000)" is cut to "mysql error 1045" and then to "1045", giving "Database
    // error (MySQL Error 1045)".
    const auto pieces = Split(lower, " (", true);
    if (pieces.empty()) return "Database error!";
    const auto errorParts = Split(pieces.front(), "error ", true);
    if (errorParts.size() < 2) return "Database error!";
    return "Database error (MySQL Error " + errorParts[1] + ")";
}

std::string Kelm_ErrorHandling::HandlePHPError(std::string_view errorString) {
    if (Contains(Lower(errorString), "could not send")) {
        return "Could not email you a reset link - make sure this is a valid email or try again later.";
    }
    return "PHP Error!";
}

std::string Kelm_ErrorHandling::WithServiceReason(std::string_view shown) {
    const std::string reply = LastHandled();  // a copy: HandleError below writes the original
    if (reply.empty() || shown.empty()) return std::string(shown);
    const std::string mapped = HandleError(reply);
    if (shown != mapped) return std::string(shown);
    // Only the messages that drop what the service said; the others say it in their words.
    const bool generic = mapped == "Error: PHP Error!" || mapped == "Error: Unspecified error" ||
                         mapped == "Error: Database error!" || mapped.rfind("Error: Database error (MySQL Error", 0) == 0;
    if (!generic) return mapped;
    // "PHP error: ", "MySQL error 1048: ", "error: " go: the reason is what follows them.
    std::string reason = reply;
    for (bool cut = true; cut;) {
        cut = false;
        const std::string lower = Lower(reason);
        for (std::string_view head : {"php error", "mysql error", "error"}) {
            if (lower.rfind(head, 0) != 0) continue;
            std::size_t at = head.size();
            while (at < reason.size() && reason[at] >= '0' && reason[at] <= '9') ++at;
            while (at < reason.size() && reason[at] == ' ') ++at;
            if (at < reason.size() && reason[at] == ':') ++at;
            while (at < reason.size() && reason[at] == ' ') ++at;
            if (at == head.size()) continue;  // a word that starts so, not a heading
            reason.erase(0, at);
            cut = true;
            break;
        }
    }
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' ')) reason.pop_back();
    if (reason.empty()) return mapped;
    return "Error: " + reason;
}
