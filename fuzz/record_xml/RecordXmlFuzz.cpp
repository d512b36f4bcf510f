// The XML record reader against any text. A document that reads writes a document that reads
// back to the same record: writing the second record gives the very text the first one gave
// (texts are compared, since a NaN field is never equal to itself).

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/data/Xml.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/SampleRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto first = engine::data::FromXml<fuzz::Sample>(text);
    if (!first) return 0;
    const std::string written = engine::data::ToXml(*first);
    auto second = engine::data::FromXml<fuzz::Sample>(written);
    FUZZ_REQUIRE(second, second.error() + "\n" + written);
    FUZZ_REQUIRE(engine::data::ToXml(*second) == written, written);
    return 0;
}
