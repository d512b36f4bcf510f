// The saved-variables reader against any bytes. A file either loads completely or is refused:
// whatever loads writes back to exactly the bytes it was read from (nothing dropped, nothing
// altered), and every shorter prefix of it is refused.
//
// Random bytes rarely carry the right checksum, so besides the input itself each run also
// reads a sealed form of it: an input that starts like a variables file keeps its header (the
// fuzzer may damage the version and the length) and gets its checksum recomputed; any other
// input becomes the body of a file with a correct header and checksum.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/data/Digest.h"
#include "engine/fsm/VariablesFile.h"
#include "fuzz/support/FuzzCheck.h"

namespace {

using engine::fsm::VariablesFile;

constexpr std::string_view kMagic("FSMVARS\x1A", 8);
constexpr size_t kDigestSize = 16;

void AppendU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(char(v >> (8 * i)));
}

void AppendDigest(std::string& out) {
    auto digest = engine::data::Md5(std::span(reinterpret_cast<const uint8_t*>(out.data()), out.size()));
    out.append(reinterpret_cast<const char*>(digest.data()), digest.size());
}

std::string Sealed(std::string_view input) {
    std::string file;
    if (input.starts_with(kMagic) && input.size() >= kMagic.size() + kDigestSize) {
        file.assign(input.substr(0, input.size() - kDigestSize));
    } else {
        file.assign(kMagic);
        file.push_back(char(VariablesFile::kVersion & 0xFF));
        file.push_back(char(VariablesFile::kVersion >> 8));
        AppendU32(file, uint32_t(input.size()));
        file.append(input);
    }
    AppendDigest(file);
    return file;
}

void CheckFile(std::string_view bytes) {
    auto record = VariablesFile::Decode(bytes);
    if (!record) {
        FUZZ_REQUIRE(!record.error().empty());
        return;
    }
    auto encoded = VariablesFile::Encode(*record);
    FUZZ_REQUIRE(encoded, encoded.error());
    const std::string_view written(reinterpret_cast<const char*>(encoded->data()), encoded->size());
    // Compared as bytes rather than as records, since a NaN float is never equal to itself.
    FUZZ_REQUIRE(written == bytes, "the loaded record does not write back to the file it came from");
    for (size_t length = 0; length < bytes.size(); ++length)
        FUZZ_REQUIRE(!VariablesFile::Decode(bytes.substr(0, length)), "a truncated file was accepted");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    CheckFile(input);
    CheckFile(Sealed(input));
    return 0;
}
