/*
 * Sorts service replies by words found in a lower-cased copy and turns errors into short messages
 * for the user. HandleError tries "mysql" before "php", so a text naming both is treated as a
 * database error.
 */
#include "accounts/Kelm_ErrorHandling.h"

#include "accounts/AccountText.h"
#include "accounts/Kelm_Methods.h"

using accounts_text::Contains;
using accounts_text::Lower;
using accounts_text::Split;

// A plain substring test, so no success text may contain "error", even inside a longer word.
bool Kelm_ErrorHandling::IsAnError(std::string_view errorString) { return Contains(Lower(errorString), "error"); }

std::string Kelm_ErrorHandling::HandleError(std::string_view errorString) {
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
