// LZF_CompressTexture (with the underscore): the static LZF compressor. The state action that
// encodes a picture, compresses it with this class and writes the result as Base64 is
// LZFCompressTexture (no underscore), in LZFCompressTexture.h.
#pragma once

#include <cstdint>
#include <vector>

// LZF block compressor for encoded pictures. The stream is the plain LZF format (literal runs
// and back-references), so any LZF decompressor restores the input; the exact choices below
// (hash, table size, space checks) fix every output byte. Which processor instructions do the
// work is chosen at run time (LzfKernels.h); that never changes a byte.
class LZF_CompressTexture {
public:
    LZF_CompressTexture() = delete;

    static constexpr int32_t HLOGTEX = 14;
    static constexpr int32_t HSIZETEX = 1 << HLOGTEX;
    static constexpr int32_t MAX_LITTEX = 1 << 5;
    static constexpr int32_t MAX_OFFTEX = 1 << 13;
    static constexpr int32_t MAX_REFTEX = (1 << 8) + (1 << 3);

    // Input position last seen per hash slot; 0 means empty. One table for the whole
    // process, cleared at the start of every compression, so compression is not reentrant.
    static int64_t HashTable[HSIZETEX];

    // The whole compressed stream, exactly as long as needed. Empty input gives empty output.
    static std::vector<uint8_t> Compress(const std::vector<uint8_t>& input);
    // The same stream into result, whose storage is reused when it is large enough, so that a
    // caller compressing again and again allocates nothing per call.
    static void Compress(const std::vector<uint8_t>& input, std::vector<uint8_t>& result);

    // One attempt into output (its size is the buffer): the number of bytes written, or 0
    // when the buffer is too small. At least one byte of the buffer always stays free; bytes
    // past the returned count are scratch. Buffers beyond INT32_MAX bytes are used up to that.
    static int32_t lzf_compress(const std::vector<uint8_t>& input, std::vector<uint8_t>& output);
};
