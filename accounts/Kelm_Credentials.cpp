#include "accounts/Kelm_Credentials.h"

#include <cstdlib>
#include <utility>

#include "engine/core/Settings.h"

std::string& Kelm_Credentials::Storage() {
    static std::string location = [] {
        // An empty variable is how a shell unsets one for a single command; it configures nothing.
        const char* fromEnvironment = std::getenv("SCHOOL_SERVICE_URL");
        if (fromEnvironment && *fromEnvironment) return std::string(fromEnvironment);
        return engine::Settings::GetString("service_url");
    }();
    return location;
}

const std::string& Kelm_Credentials::phpScriptsLocation() { return Storage(); }

void Kelm_Credentials::SetPhpScriptsLocation(std::string location) { Storage() = std::move(location); }
