#pragma once

#include <string>
#include <string_view>

// Classifies the callback texts of the account requests and turns the service's error
// replies into the messages shown to the user.
class Kelm_ErrorHandling {
public:
    // The only success test of an account callback: the lower-cased text contains "error".
    static bool IsAnError(std::string_view errorString);
    // Every result begins with "Error: ".
    static std::string HandleError(std::string_view errorString);
    static std::string HandleMySQLError(std::string_view errorString);
    static std::string HandlePHPError(std::string_view errorString);

    // The fixed messages above say little where the service said more ("PHP Error!" for
    // "mail is not configured on this service"). Given a message HandleError made from the
    // last reply it saw, this gives the service's own reason in its place, in the same
    // "Error: " form; any other text comes back as it is.
    static std::string WithServiceReason(std::string_view shown);
};
