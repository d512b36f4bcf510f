#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "accounts/Kelm_AccountInfo.h"
#include "accounts/Kelm_CoroutineCaller.h"
#include "accounts/Kelm_LogType.h"
#include "engine/routine/Routine.h"

// The requests that let a user in: login, registration form, registration and password
// recovery. Each routine sends one request (none when the location is empty) and reports
// exactly once through `resultCallback`. An absent `hostUrl` means the configured base.
class Kelm_Login {
public:
    static constexpr std::string_view loginPhp = "/checklogin.php?";
    static constexpr std::string_view getRegFormPhP = "/getregistrationform.php?";
    static constexpr std::string_view registerPhp = "/register.php?";
    static constexpr std::string_view passResetPhp = "/requestpasswordreset.php?";

    // Reports the account id as decimal text on success.
    static engine::Routine TryToLogin(std::string username, std::string password, Kelm_ResultCallback resultCallback,
                                      std::optional<std::string> hostUrl);
    // Replaces the form's field list with the service's (its custom info stays).
    static engine::Routine TryToDownloadRegistrationForm(std::shared_ptr<Kelm_AccountInfo> registrationForm,
                                                         Kelm_ResultCallback resultCallback,
                                                         std::optional<std::string> hostUrl);
    // Changes the caller's record before sending: "password" becomes its digest, "isactive"
    // becomes "TRUE", the custom info is written into "custominfo".
    static engine::Routine TryToRegister(std::shared_ptr<Kelm_AccountInfo> newAccountInfo,
                                         Kelm_ResultCallback resultCallback, std::optional<std::string> hostUrl);
    static engine::Routine TryToRecoverPassword(std::string email, Kelm_ResultCallback resultCallback,
                                                std::optional<std::string> hostUrl);

    // The checks the sign-up screen runs before registering; the message is shown as it is.
    static bool CheckFields(const Kelm_AccountInfo& regInfo, std::string_view passwordConfirm,
                            std::string_view emailConfirm, std::string& errorMessage);

    // The e-mail pattern of CheckFields: word characters of any script and the usual
    // punctuation, "@", then a dotted host ending in two to four letters, or four numbers.
    static bool IsValidEmail(std::string_view email);

private:
    static void Log(Kelm_LogType, std::string_view) {}
};
