// The texture compressor against any bytes. Its stream restores the input through an
// independent LZF decompressor (liblzf's), byte for byte and to exactly the input's length;
// a single attempt into a buffer of some other size either reports "too small" or writes the
// very stream the whole compression gives, always leaving a byte of the buffer free.

#include <cstdint>
#include <vector>

#include <lzf.h>

#include "fuzz/support/FuzzCheck.h"
#include "media/LZF_CompressTexture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> input(data, data + size);
    const std::vector<uint8_t> stream = LZF_CompressTexture::Compress(input);
    if (input.empty()) {
        FUZZ_REQUIRE(stream.empty());
        return 0;
    }
    FUZZ_REQUIRE(!stream.empty());

    // One byte more than needed, so that a stream that would restore too much is noticed.
    std::vector<uint8_t> restored(input.size() + 1);
    const unsigned int length = lzf_decompress(stream.data(), unsigned(stream.size()), restored.data(),
                                               unsigned(restored.size()));
    FUZZ_REQUIRE(length == input.size(), "the stream does not restore the input's length");
    restored.resize(length);
    FUZZ_REQUIRE(restored == input, "the stream does not restore the input");

    // A buffer size taken from the input's own bytes, from far too small to roomy.
    const size_t cap = 1 + (size_t(data[0]) * (stream.size() + 40)) / 200;
    std::vector<uint8_t> buffer(cap);
    const int32_t written = LZF_CompressTexture::lzf_compress(input, buffer);
    FUZZ_REQUIRE(written >= 0 && size_t(written) < cap);
    if (written > 0) {
        buffer.resize(size_t(written));
        FUZZ_REQUIRE(buffer == stream, "a single attempt wrote another stream than the whole compression");
    }
    return 0;
}
