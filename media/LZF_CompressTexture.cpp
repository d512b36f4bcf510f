// LZF_CompressTexture (with the underscore): the static LZF compressor itself. The state action
// that encodes a picture and hands the compressed bytes on as Base64 is LZFCompressTexture, in
// LZFCompressTexture.cpp.
#include "media/LZF_CompressTexture.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <memory>

#include "media/LzfKernels.h"

int64_t LZF_CompressTexture::HashTable[LZF_CompressTexture::HSIZETEX];

namespace {

size_t Attempt(const uint8_t* in, size_t n, uint8_t* out, size_t cap) {
    return LzfKernels::Compress(LzfKernels::Fastest(), in, n, out, cap, LZF_CompressTexture::HashTable);
}

// Scratch output kept from one compression to the next, so that a call neither allocates nor
// touches fresh pages for its trial buffer; compression runs on one thread only, like the
// table. Very large buffers are given back after the call rather than held for the process.
class Scratch {
public:
    uint8_t* Get(size_t size) {
        if (size > size_) {
            bytes_ = std::make_unique_for_overwrite<uint8_t[]>(size);  // never read before written
            size_ = size;
        }
        return bytes_.get();
    }

    void Trim() {
        if (size_ > kKept) {
            bytes_.reset();
            size_ = 0;
        }
    }

private:
    static constexpr size_t kKept = size_t{64} << 20;
    std::unique_ptr<uint8_t[]> bytes_;
    size_t size_ = 0;
};

Scratch scratch;

}  // namespace

int32_t LZF_CompressTexture::lzf_compress(const std::vector<uint8_t>& input, std::vector<uint8_t>& output) {
    // The count must fit the return type, so a larger buffer is only used up to that size.
    const size_t cap = std::min(output.size(), static_cast<size_t>(std::numeric_limits<int32_t>::max()));
    return static_cast<int32_t>(Attempt(input.data(), input.size(), output.data(), cap));
}

void LZF_CompressTexture::Compress(const std::vector<uint8_t>& input, std::vector<uint8_t>& result) {
    result.clear();
    // An empty input writes nothing, which the retry below would take for "too small" forever.
    if (input.empty()) return;
    // Trial buffers of 2n, 4n, ... as the algorithm has them, carved from the kept scratch.
    size_t cap = input.size() * 2;
    for (;;) {
        const size_t written = Attempt(input.data(), input.size(), scratch.Get(cap), cap);
        if (written != 0) {
            const uint8_t* bytes = scratch.Get(cap);
            result.assign(bytes, bytes + written);
            break;
        }
        cap *= 2;
    }
    scratch.Trim();
}

std::vector<uint8_t> LZF_CompressTexture::Compress(const std::vector<uint8_t>& input) {
    std::vector<uint8_t> result;
    Compress(input, result);
    return result;
}
