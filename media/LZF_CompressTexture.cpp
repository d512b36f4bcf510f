#include "media/LZF_CompressTexture.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>

int64_t LZF_CompressTexture::HashTable[LZF_CompressTexture::HSIZETEX];

namespace {

constexpr size_t kMaxLit = LZF_CompressTexture::MAX_LITTEX;
constexpr size_t kMaxOff = LZF_CompressTexture::MAX_OFFTEX;
constexpr size_t kMaxRef = LZF_CompressTexture::MAX_REFTEX;

// The shift amount depends on h itself (its low five bits), which spreads the slots unevenly.
// It stays: every output byte depends on the slot choice, and compressed texts must come out
// identical to the ones produced before.
inline uint32_t Slot(uint32_t h) {
    constexpr uint32_t shiftBase = 24u - static_cast<uint32_t>(LZF_CompressTexture::HLOGTEX);
    return ((h ^ (h << 5)) >> ((shiftBase - h * 5u) & 31u)) &
           static_cast<uint32_t>(LZF_CompressTexture::HSIZETEX - 1);
}

inline uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline uint64_t Load64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The first three bytes of a and b are equal (four bytes readable at both).
inline bool SameThree(const uint8_t* a, const uint8_t* b) {
    constexpr uint32_t mask = std::endian::native == std::endian::little ? 0x00FFFFFFu : 0xFFFFFF00u;
    return ((Load32(a) ^ Load32(b)) & mask) == 0;
}

// Length of the match of ref against cur, known to be at least 3, capped at maxLen;
// compares a word at a time, which gives the same length as the byte loop.
inline size_t MatchLength(const uint8_t* ref, const uint8_t* cur, size_t maxLen) {
    size_t len = 3;
    while (len + 8 <= maxLen) {
        const uint64_t diff = Load64(ref + len) ^ Load64(cur + len);
        if (diff != 0) {
            const int equalBits = std::endian::native == std::endian::little ? std::countr_zero(diff)
                                                                             : std::countl_zero(diff);
            return len + static_cast<size_t>(equalBits >> 3);
        }
        len += 8;
    }
    while (len < maxLen && ref[len] == cur[len]) ++len;
    return len;
}

inline size_t PutLiterals(uint8_t* out, size_t o, const uint8_t* from, size_t count) {
    out[o++] = static_cast<uint8_t>(count - 1);
    std::memcpy(out + o, from, count);
    return o + count;
}

// A pending run before a match is short and of any length; where buffer and input allow,
// a fixed 32-byte copy beats a sized one, and the bytes past the run are overwritten next.
inline size_t PutPendingLiterals(uint8_t* out, size_t o, size_t cap, const uint8_t* in, size_t n, size_t p,
                                 size_t lit) {
    if (o + 1 + kMaxLit > cap || p - lit + kMaxLit > n) return PutLiterals(out, o, in + p - lit, lit);
    out[o] = static_cast<uint8_t>(lit - 1);
    std::memcpy(out + o + 1, in + p - lit, kMaxLit);
    return o + 1 + lit;
}

inline size_t PutMatch(uint8_t* out, size_t o, size_t len, size_t off) {
    if (len - 2 < 7) {
        out[o++] = static_cast<uint8_t>(((len - 2) << 5) | (off >> 8));
    } else {
        out[o++] = static_cast<uint8_t>(224 | (off >> 8));
        out[o++] = static_cast<uint8_t>(len - 9);
    }
    out[o++] = static_cast<uint8_t>(off & 255);
    return o;
}

// One pass over the input into out[0..cap). Literal bytes are only counted while scanning
// and copied as a block when their run is written.
size_t CompressInto(const uint8_t* in, size_t n, uint8_t* out, size_t cap) {
    int64_t* const table = LZF_CompressTexture::HashTable;
    std::memset(table, 0, sizeof LZF_CompressTexture::HashTable);

    size_t o = 0;
    size_t lit = 0;
    size_t p = 0;
    // A one-byte input never hashes (p + 2 < n never holds), so it needs no second byte.
    uint32_t h = n >= 2 ? (static_cast<uint32_t>(in[0]) << 8 | in[1]) : 0u;

    // While p + 4 < n every read of a match test stays inside the input, so the test's parts
    // are combined without short-circuits: which part fails is data-dependent, and each
    // extra branch would add mispredictions, the main cost of this loop.
    while (p + 4 < n) {
        h = h << 8 | in[p + 2];
        const uint32_t s = Slot(h);
        const size_t ref = static_cast<size_t>(table[s]);
        table[s] = static_cast<int64_t>(p);
        const size_t off = p - ref - 1;
        // Slot value 0 doubles as "empty", so position 0 is never a match source.
        if ((ref != 0) & (off < kMaxOff) & SameThree(in + ref, in + p)) {
            if (o + lit + 4 >= cap) return 0;
            const size_t len = MatchLength(in + ref, in + p, std::min(n - p - 2, kMaxRef));
            if (lit > 0) o = PutPendingLiterals(out, o, cap, in, n, p, lit);
            o = PutMatch(out, o, len, off);
            p += len;
            lit = 0;
            // Only the last two positions of the match enter the table.
            const uint32_t h1 = static_cast<uint32_t>(in[p - 2]) << 16 | static_cast<uint32_t>(in[p - 1]) << 8 | in[p];
            table[Slot(h1)] = static_cast<int64_t>(p - 2);
            h = h1 << 8 | in[p + 1];
            table[Slot(h)] = static_cast<int64_t>(p - 1);
            continue;
        }
        ++lit;
        ++p;
        if (lit == kMaxLit) {
            if (o + kMaxLit + 1 >= cap) return 0;
            o = PutLiterals(out, o, in + p - kMaxLit, kMaxLit);
            lit = 0;
        }
    }
    // The last four bytes can no longer start a match; they still pass through the table.
    for (; p < n; ++p) {
        if (p + 2 < n) {
            h = h << 8 | in[p + 2];
            table[Slot(h)] = static_cast<int64_t>(p);
        }
        if (++lit == kMaxLit) {
            if (o + kMaxLit + 1 >= cap) return 0;
            o = PutLiterals(out, o, in + p + 1 - kMaxLit, kMaxLit);
            lit = 0;
        }
    }

    if (lit == 0) return o;
    if (o + lit + 1 >= cap) return 0;
    return PutLiterals(out, o, in + p - lit, lit);
}

}  // namespace

int32_t LZF_CompressTexture::lzf_compress(const std::vector<uint8_t>& input, std::vector<uint8_t>& output) {
    // The count must fit the return type, so a larger buffer is only used up to that size.
    const size_t cap = std::min(output.size(), static_cast<size_t>(std::numeric_limits<int32_t>::max()));
    return static_cast<int32_t>(CompressInto(input.data(), input.size(), output.data(), cap));
}

std::vector<uint8_t> LZF_CompressTexture::Compress(const std::vector<uint8_t>& input) {
    // An empty input writes nothing, which the retry below would take for "too small" forever.
    if (input.empty()) return {};
    size_t cap = input.size() * 2;
    for (;;) {
        // Scratch space is never read before written, so it is left uninitialised.
        auto buffer = std::make_unique_for_overwrite<uint8_t[]>(cap);
        const size_t written = CompressInto(input.data(), input.size(), buffer.get(), cap);
        if (written != 0) return std::vector<uint8_t>(buffer.get(), buffer.get() + written);
        cap *= 2;
    }
}
