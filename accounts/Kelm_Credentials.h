#pragma once

#include <string>
#include <string_view>

#include "accounts/Kelm_LogType.h"

// Where the learning service's account scripts live.
class Kelm_Credentials {
public:
    // The service base URL, an absolute address ending in "/". Taken from configuration when
    // first read: the environment variable SCHOOL_SERVICE_URL when not empty, else the
    // "service_url" entry of the client's settings in its app folder, else empty (then no
    // request is sent).
    static const std::string& phpScriptsLocation();
    // For whoever configures the client from elsewhere (its command line, tests); an empty
    // address is kept as empty.
    static void SetPhpScriptsLocation(std::string location);

private:
    static std::string& Storage();
    static void Log(Kelm_LogType, std::string_view) {}
};
