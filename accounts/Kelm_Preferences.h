#pragma once

#include <string_view>

#include "accounts/Kelm_LogType.h"

// Switches of the account screens, kept in the engine's stored settings (1 on, 0 off). Reading
// a switch that was never stored stores it as off.
class Kelm_Preferences {
public:
    static constexpr std::string_view askUserForEmailKey = "Kelm_AskUserForEmail";
    static constexpr std::string_view requireEmailActivationKey = "Kelm_RequireEmailActivation";
    static constexpr std::string_view overrideExistingTablesKey = "Kelm_OverrideExistingTables";

    // The sign-up check requires and checks an e-mail only when on. Turning it off also turns
    // off the e-mail activation.
    static bool askUserForEmail();
    static void askUserForEmail(bool value);
    // Turning it on also turns on askUserForEmail.
    static bool requireEmailActivation();
    static void requireEmailActivation(bool value);
    static bool overrideExistingTables();
    static void overrideExistingTables(bool value);
    // Password recovery is not offered by this client; the setter changes nothing.
    static bool enablePasswordRecovery() { return _enablePasswordRecovery; }
    static void enablePasswordRecovery(bool) {}

    // Writes the stored settings to disk.
    static void Save();

private:
    static constexpr bool _enablePasswordRecovery = false;
    static bool Read(std::string_view key);
    static void Write(std::string_view key, bool value);
    static void Log(Kelm_LogType, std::string_view) {}
};
