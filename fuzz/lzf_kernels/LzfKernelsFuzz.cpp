// The fast compression kinds against the plain one on any bytes: for output buffers around the
// input's size and around the stream's own length (where the space checks decide), every kind
// this processor runs returns the same count, writes the same bytes, leaves the same table and
// writes nothing past the buffer (the buffers are exactly sized, so the sanitizer sees it).
//
// The first input byte picks the buffer sizes; the rest is the input to compress.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz/support/FuzzCheck.h"
#include "media/LZF_CompressTexture.h"
#include "media/LzfKernels.h"

namespace {

using Table = std::array<int64_t, LZF_CompressTexture::HSIZETEX>;

struct Attempt {
    size_t written = 0;
    std::vector<uint8_t> out;
    Table table{};
};

Attempt Run(LzfKernels::Kind kind, const uint8_t* in, size_t n, size_t cap) {
    Attempt a;
    // A heap block of exactly cap bytes: a write past it is a sanitizer report.
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[cap == 0 ? 1 : cap]);
    std::memset(buffer.get(), 0x5A, cap == 0 ? 1 : cap);
    a.table.fill(-7);  // a kind that forgets to clear the table shows
    a.written = LzfKernels::Compress(kind, in, n, buffer.get(), cap, a.table.data());
    a.out.assign(buffer.get(), buffer.get() + std::min(a.written, cap));
    return a;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t pick = data[0];
    const uint8_t* in = data + 1;
    const size_t n = size - 1;

    const size_t needed = Run(LzfKernels::Kind::Plain, in, n, 2 * n + 64).written;
    const auto around = [](size_t base, int delta) {
        return delta < 0 && size_t(-delta) > base ? size_t{0} : size_t(int64_t(base) + delta);
    };
    const int delta = int(pick & 15) - 8;
    const size_t caps[] = {around(n, delta), around(needed, delta), needed, needed + 1, size_t(pick) * n / 64 + 1};

    for (const size_t cap : caps) {
        const Attempt plain = Run(LzfKernels::Kind::Plain, in, n, cap);
        FUZZ_REQUIRE(plain.written < std::max<size_t>(cap, 1), "the plain kind filled its buffer");
        for (const LzfKernels::Kind kind : LzfKernels::kAll) {
            if (kind == LzfKernels::Kind::Plain || !LzfKernels::Supported(kind)) continue;
            const Attempt fast = Run(kind, in, n, cap);
            FUZZ_REQUIRE(fast.written == plain.written, LzfKernels::Name(kind));
            FUZZ_REQUIRE(fast.out == plain.out, LzfKernels::Name(kind));
            FUZZ_REQUIRE(fast.table == plain.table, LzfKernels::Name(kind));
        }
    }
    return 0;
}
