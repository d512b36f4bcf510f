// The mapping of the service's error replies to user messages, against any reply text (the
// account requests hand it whatever body arrived). Every message begins with "Error: ", so
// the callers' one success test sees it as a failure, whatever the reply held.

#include <cstdint>
#include <string>
#include <string_view>

#include "accounts/Kelm_ErrorHandling.h"
#include "fuzz/support/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view reply(reinterpret_cast<const char*>(data), size);
    const std::string message = Kelm_ErrorHandling::HandleError(reply);
    FUZZ_REQUIRE(message.starts_with("Error: "), message);
    FUZZ_REQUIRE(Kelm_ErrorHandling::IsAnError(message), message);
    // Both halves of the mapping answer any text, also one that names neither kind.
    FUZZ_REQUIRE(!Kelm_ErrorHandling::HandleMySQLError(reply).empty());
    FUZZ_REQUIRE(!Kelm_ErrorHandling::HandlePHPError(reply).empty());
    return 0;
}
