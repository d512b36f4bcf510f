/*
 * Maps each switch to an integer in the engine's settings and keeps one rule between two of them:
 * e-mail activation is not left on while asking for an e-mail is off. The setters change the
 * stored values; Save is a separate call.
 */
#include "accounts/Kelm_Preferences.h"

#include "engine/core/Settings.h"

bool Kelm_Preferences::Read(std::string_view key) {
    if (!engine::Settings::HasKey(key)) engine::Settings::SetInt(key, 0);
    // Just the value 1 counts as on, so a stored 2 reads as off.
    return engine::Settings::GetInt(key, 0) == 1;
}

void Kelm_Preferences::Write(std::string_view key, bool value) { engine::Settings::SetInt(key, value ? 1 : 0); }

bool Kelm_Preferences::askUserForEmail() { return Read(askUserForEmailKey); }

void Kelm_Preferences::askUserForEmail(bool value) {
    Write(askUserForEmailKey, value);
    // Turning the switch on leaves activation as it was.
    if (!value) Write(requireEmailActivationKey, false);
}

bool Kelm_Preferences::requireEmailActivation() { return Read(requireEmailActivationKey); }

void Kelm_Preferences::requireEmailActivation(bool value) {
    Write(requireEmailActivationKey, value);
    if (value) Write(askUserForEmailKey, true);
}

bool Kelm_Preferences::overrideExistingTables() { return Read(overrideExistingTablesKey); }

void Kelm_Preferences::overrideExistingTables(bool value) { Write(overrideExistingTablesKey, value); }

void Kelm_Preferences::Save() { (void)engine::Settings::Save(); }  // a failure is logged
