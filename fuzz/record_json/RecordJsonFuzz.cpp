// The JSON record reader against any text. A text that reads writes a text that reads back to
// the same record: writing the second record gives the very text the first one gave.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/data/Json.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/SampleRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto first = engine::data::FromJson<fuzz::Sample>(text);
    if (!first) return 0;
    const std::string written = engine::data::ToJson(*first);
    auto second = engine::data::FromJson<fuzz::Sample>(written);
    FUZZ_REQUIRE(second, second.error() + "\n" + written);
    FUZZ_REQUIRE(engine::data::ToJson(*second) == written, written);
    return 0;
}
