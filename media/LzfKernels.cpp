#include "media/LzfKernels.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define LZF_HAVE_AVX2 1
#else
#define LZF_HAVE_AVX2 0
#endif

#if defined(__aarch64__) && defined(__ARM_NEON) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#include <arm_neon.h>
#define LZF_HAVE_NEON 1
#else
#define LZF_HAVE_NEON 0
#endif

#include "media/LZF_CompressTexture.h"

namespace {

constexpr size_t kSlots = LZF_CompressTexture::HSIZETEX;
constexpr size_t kMaxLit = LZF_CompressTexture::MAX_LITTEX;
constexpr size_t kMaxOff = LZF_CompressTexture::MAX_OFFTEX;
constexpr size_t kMaxRef = LZF_CompressTexture::MAX_REFTEX;
constexpr uint32_t kSlotMask = static_cast<uint32_t>(kSlots - 1);
constexpr uint32_t kShiftBase = 24u - static_cast<uint32_t>(LZF_CompressTexture::HLOGTEX);

// The shift amount depends on h itself (its low five bits), which spreads the slots unevenly.
// It stays: every output byte depends on the slot choice, and compressed texts must come out
// identical to the ones produced before.
inline uint32_t Slot(uint32_t h) { return ((h ^ (h << 5)) >> ((kShiftBase - h * 5u) & 31u)) & kSlotMask; }

// ---------------------------------------------------------------------------------------------
// The plain kind: the algorithm step by step, one byte at a time, kept as the yardstick that
// the fast kinds are tested against.

size_t CompressPlain(const uint8_t* in, size_t n, uint8_t* out, size_t cap, int64_t* table) {
    std::fill(table, table + kSlots, int64_t{0});
    size_t o = 0, lit = 0, p = 0;
    // A one-byte input never hashes (p + 2 < n never holds), so it needs no second byte.
    uint32_t h = n >= 2 ? (static_cast<uint32_t>(in[0]) << 8 | in[1]) : 0u;
    auto putLiterals = [&] {
        out[o++] = static_cast<uint8_t>(lit - 1);
        for (size_t k = p - lit; k < p; ++k) out[o++] = in[k];
        lit = 0;
    };
    for (;;) {
        if (p + 2 < n) {
            h = h << 8 | in[p + 2];
            const uint32_t s = Slot(h);
            const int64_t r = table[s];
            table[s] = static_cast<int64_t>(p);
            const int64_t off = static_cast<int64_t>(p) - r - 1;
            if (off < static_cast<int64_t>(kMaxOff) && p + 4 < n && r > 0 && in[r] == in[p] && in[r + 1] == in[p + 1] &&
                in[r + 2] == in[p + 2]) {
                const auto ref = static_cast<size_t>(r);
                const size_t maxLen = std::min(n - p - 2, kMaxRef);
                if (o + lit + 4 >= cap) return 0;
                size_t len = 3;
                while (len < maxLen && in[ref + len] == in[p + len]) ++len;
                if (lit > 0) putLiterals();
                const auto distance = static_cast<size_t>(off);
                if (len - 2 < 7) {
                    out[o++] = static_cast<uint8_t>((len - 2) * 32 + distance / 256);
                } else {
                    out[o++] = static_cast<uint8_t>(224 + distance / 256);
                    out[o++] = static_cast<uint8_t>(len - 9);
                }
                out[o++] = static_cast<uint8_t>(distance % 256);
                const uint32_t h1 = static_cast<uint32_t>(in[p + len - 2]) << 16 |
                                    static_cast<uint32_t>(in[p + len - 1]) << 8 | in[p + len];
                table[Slot(h1)] = static_cast<int64_t>(p + len - 2);
                h = h1 << 8 | in[p + len + 1];
                table[Slot(h)] = static_cast<int64_t>(p + len - 1);
                p += len;
                continue;
            }
        }
        if (p == n) break;
        ++lit;
        ++p;
        if (lit == kMaxLit) {
            if (o + kMaxLit + 1 >= cap) return 0;
            putLiterals();
        }
    }
    if (lit == 0) return o;
    if (o + lit + 1 >= cap) return 0;
    putLiterals();
    return o;
}

// ---------------------------------------------------------------------------------------------
// The fast kinds share one scan; they differ in how the slot of a position is found and how a
// match is measured. The scan relies on three facts of the algorithm:
//  - h at position q >= 1 is always the four bytes in[q-1..q+2], the oldest on top (after a
//    match too), so it is one byte-swapped load rather than a value carried along the scan;
//  - position 0 stores 0 into a cleared table, which changes nothing, and never matches;
//  - a slot value of 0 (empty) is more than a window back from every position past the window,
//    so only positions up to the window's length need the "empty" test.

#define LZF_INLINE inline __attribute__((always_inline))

LZF_INLINE uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

LZF_INLINE uint64_t Load64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// in[q-1..q+2] as h holds them at position q.
LZF_INLINE uint32_t Window(const uint8_t* in, size_t q) {
    const uint32_t v = Load32(in + q - 1);
    return std::endian::native == std::endian::little ? __builtin_bswap32(v) : v;
}

// The first three bytes of a and b are equal (four bytes readable at both).
LZF_INLINE bool SameThree(const uint8_t* a, const uint8_t* b) {
    constexpr uint32_t mask = std::endian::native == std::endian::little ? 0x00FFFFFFu : 0xFFFFFF00u;
    return ((Load32(a) ^ Load32(b)) & mask) == 0;
}

// Length of the match of ref against cur from `from` on, capped at maxLen; a word at a time
// gives the same length as the byte loop.
LZF_INLINE size_t MatchTail(const uint8_t* ref, const uint8_t* cur, size_t from, size_t maxLen) {
    size_t len = from;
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

LZF_INLINE size_t PutLiterals(uint8_t* out, size_t o, const uint8_t* from, size_t count) {
    out[o++] = static_cast<uint8_t>(count - 1);
    std::memcpy(out + o, from, count);
    return o + count;
}

// A pending run before a match is short and of any length; where buffer and input allow,
// a fixed 32-byte copy beats a sized one, and the bytes past the run are overwritten next.
// No run at all (two matches in a row) is as likely as any length on pictures, so that case
// is no branch either: the header and copy are written anyway and not counted.
LZF_INLINE size_t PutPendingLiterals(uint8_t* out, size_t o, size_t cap, const uint8_t* in, size_t n, size_t p,
                                     size_t lit) {
    if (o + 1 + kMaxLit > cap || p - lit + kMaxLit > n) return lit > 0 ? PutLiterals(out, o, in + p - lit, lit) : o;
    out[o] = static_cast<uint8_t>(lit - 1);
    std::memcpy(out + o + 1, in + p - lit, kMaxLit);
    return o + lit + static_cast<size_t>(lit != 0);
}

// Short and long references written with selects rather than a branch (three bytes of room).
LZF_INLINE size_t PutMatch(uint8_t* out, size_t o, size_t len, size_t off) {
    const bool isLong = len >= 9;
    const auto low = static_cast<uint8_t>(off & 255);
    out[o] = static_cast<uint8_t>((isLong ? 224 : (len - 2) << 5) | (off >> 8));
    out[o + 1] = isLong ? static_cast<uint8_t>(len - 9) : low;
    out[o + 2] = low;
    return o + 2 + static_cast<size_t>(isLong);
}

// Scans positions [q, stop) for the first match; returns its position (ref set) or stop.
// Every position scanned enters the table, as in the plain kind.
//
// On RGBA rows this loop is what costs, and our slot formula leaves more positions to scan
// than a well-spread hash would (about a third more), with matches that come at irregular
// distances, so the match branch is mispredicted about once per reference. Measured without
// gain there: not reading a candidate out of the window (the position's own bytes stand in,
// one branch still); a predicted branch for three-byte references before measuring (a few
// per cent on RGBA rows, 10-17 % lost on text); a 16-bit working table, which fits the L1
// cache (no change, so the table's misses are not the limit); groups of eight positions in
// AVX2 registers with gathered table entries and candidates, exact with a shared-slot test,
// but half as fast on every kind.
template <bool NearStart, class Entry, class Slots>
LZF_INLINE size_t FindMatch(const uint8_t* in, Entry* table, const Slots& slots, size_t q, size_t stop,
                            size_t& ref) {
    for (; q < stop; ++q) {
        const uint32_t s = slots.At(q);
        const auto r = static_cast<size_t>(table[s]);
        table[s] = static_cast<Entry>(q);
        const size_t off = q - r - 1;
        // Both parts of the test are evaluated: which one fails is data-dependent, and a
        // second branch would add mispredictions, the main cost of this loop.
        bool hit = (off < kMaxOff) & SameThree(in + r, in + q);
        if constexpr (NearStart) hit &= r != 0;
        if (hit) {
            ref = r;
            return q;
        }
    }
    return q;
}

// Slots computed one position at a time, straight from the input.
class ScalarSlots {
public:
    explicit ScalarSlots(const uint8_t* in) : in_(in) {}
    LZF_INLINE size_t Limit(size_t /*p*/, size_t stop) { return stop; }
    LZF_INLINE uint32_t At(size_t q) const { return Slot(Window(in_, q)); }
    LZF_INLINE bool Known(size_t /*q*/) const { return false; }
    static LZF_INLINE size_t MatchLength(const uint8_t* ref, const uint8_t* cur, size_t maxLen) {
        return MatchTail(ref, cur, 3, maxLen);
    }

private:
    const uint8_t* in_;
};

// The scan proper. Literal bytes are only counted while scanning and copied as a block when
// their run is written; each stretch of positions has one bound (the end of the literal run,
// of the known slots, of the window's start or of the positions that may match).
template <class Entry, class Slots>
LZF_INLINE size_t CompressFast(const uint8_t* in, size_t n, uint8_t* out, size_t cap, Entry* table,
                               Slots& slots) {
    std::memset(table, 0, kSlots * sizeof(Entry));
    if (n == 0) return 0;
    size_t o = 0;
    size_t lit = 1;
    size_t p = 1;
    // A match may start only where p + 4 < n.
    const size_t matchEnd = n > 4 ? n - 4 : 0;

    while (p < matchEnd) {
        size_t stop = slots.Limit(p, std::min(matchEnd, p + (kMaxLit - lit)));
        size_t ref = 0;
        size_t q;
        if (p <= kMaxOff) {
            stop = std::min(stop, kMaxOff + 1);
            q = FindMatch<true>(in, table, slots, p, stop, ref);
        } else {
            q = FindMatch<false>(in, table, slots, p, stop, ref);
        }
        lit += q - p;
        p = q;
        if (q == stop) {
            if (lit == kMaxLit) {
                if (o + kMaxLit + 1 >= cap) return 0;
                o = PutLiterals(out, o, in + p - kMaxLit, kMaxLit);
                lit = 0;
            }
            continue;
        }

        if (o + lit + 4 >= cap) return 0;
        const size_t off = p - ref - 1;
        const size_t len = Slots::MatchLength(in + ref, in + p, std::min(n - p - 2, kMaxRef));
        o = PutPendingLiterals(out, o, cap, in, n, p, lit);
        o = PutMatch(out, o, len, off);
        // Only the last two positions of the match enter the table; the first of them with h
        // holding three bytes only (its top byte zero), which are the top three of the last's.
        const size_t last = p + len - 1;
        const uint32_t hLast = Window(in, last);
        table[Slot(hLast >> 8)] = static_cast<Entry>(last - 1);
        table[slots.Known(last) ? slots.At(last) : Slot(hLast)] = static_cast<Entry>(last);
        p += len;
        lit = 0;
    }

    // The last positions can no longer start a match; those with two bytes after them still
    // pass through the table.
    for (; p < n; ++p) {
        if (p + 2 < n) table[Slot(Window(in, p))] = static_cast<Entry>(p);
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

// Positions of inputs below 4 GiB fit 32 bits: the scan works on a table of half the size,
// which stays closer in the cache, and hands the positions over widened when it ends.
template <class Slots>
size_t CompressNarrow(const uint8_t* in, size_t n, uint8_t* out, size_t cap, int64_t* table) {
    Slots slots(in);
    if (n > UINT32_MAX) return CompressFast(in, n, out, cap, table, slots);
    alignas(64) uint32_t work[kSlots];
    const size_t written = CompressFast(in, n, out, cap, work, slots);
    std::copy(work, work + kSlots, table);
    return written;
}

size_t CompressPortable(const uint8_t* in, size_t n, uint8_t* out, size_t cap, int64_t* table) {
    return CompressNarrow<ScalarSlots>(in, n, out, cap, table);
}

#if LZF_HAVE_AVX2

#define LZF_AVX2 __attribute__((target("avx2,bmi,bmi2")))

// Slots computed one position at a time, as in the portable kind, and matches measured 32
// bytes at a time. Computing the slots of the positions ahead in vector registers was tried
// and measured: it pays only where matches are rare (stored pictures, noise); where they are
// dense (text, RGBA rows) a match mostly jumps past the slots computed ahead, and even a scan
// that switches between both ways per stretch lost more on text than it won on pictures.
class Avx2Slots : public ScalarSlots {
public:
    using ScalarSlots::ScalarSlots;

    // Most matches end within their first word, which is tested here; longer ones go on
    // 32 bytes at a time.
    static LZF_INLINE size_t MatchLength(const uint8_t* ref, const uint8_t* cur, size_t maxLen) {
        if (3 + 8 > maxLen) return MatchTail(ref, cur, 3, maxLen);
        const uint64_t diff = Load64(ref + 3) ^ Load64(cur + 3);
        if (diff != 0) {
            const int equalBits = std::endian::native == std::endian::little ? std::countr_zero(diff)
                                                                             : std::countl_zero(diff);
            return 3 + static_cast<size_t>(equalBits >> 3);
        }
        return LongMatch(ref, cur, 11, maxLen);
    }

private:
    static __attribute__((noinline)) LZF_AVX2 size_t LongMatch(const uint8_t* ref, const uint8_t* cur, size_t len,
                                                                  size_t maxLen) {
        while (len + 32 <= maxLen) {
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ref + len));
            const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cur + len));
            const auto equal = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, b)));
            if (equal != 0xFFFFFFFFu) return len + static_cast<size_t>(std::countr_one(equal));
            len += 32;
        }
        return MatchTail(ref, cur, len, maxLen);
    }
};

size_t CompressAvx2(const uint8_t* in, size_t n, uint8_t* out, size_t cap, int64_t* table) {
    return CompressNarrow<Avx2Slots>(in, n, out, cap, table);
}

bool CpuHasAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
}

#endif  // LZF_HAVE_AVX2

#if LZF_HAVE_NEON

// Slots as in the portable kind; matches measured 16 bytes at a time. Every AArch64 processor
// has these instructions, so the kind needs no test at run time.
class NeonSlots : public ScalarSlots {
public:
    using ScalarSlots::ScalarSlots;

    // Most matches end within their first word, which is tested here; longer ones go on
    // 16 bytes at a time.
    static LZF_INLINE size_t MatchLength(const uint8_t* ref, const uint8_t* cur, size_t maxLen) {
        if (3 + 8 > maxLen) return MatchTail(ref, cur, 3, maxLen);
        const uint64_t diff = Load64(ref + 3) ^ Load64(cur + 3);
        if (diff != 0) return 3 + static_cast<size_t>(std::countr_zero(diff) >> 3);
        return LongMatch(ref, cur, 11, maxLen);
    }

private:
    static __attribute__((noinline)) size_t LongMatch(const uint8_t* ref, const uint8_t* cur, size_t len,
                                                       size_t maxLen) {
        while (len + 16 <= maxLen) {
            const uint8x16_t equal = vceqq_u8(vld1q_u8(ref + len), vld1q_u8(cur + len));
            // Four bits per byte, in byte order: all ones while the sixteen bytes agree.
            const uint64_t bits =
                vget_lane_u64(vreinterpret_u64_u8(vshrn_n_u16(vreinterpretq_u16_u8(equal), 4)), 0);
            if (bits != ~uint64_t{0}) return len + static_cast<size_t>(std::countr_one(bits) >> 2);
            len += 16;
        }
        return MatchTail(ref, cur, len, maxLen);
    }
};

size_t CompressNeon(const uint8_t* in, size_t n, uint8_t* out, size_t cap, int64_t* table) {
    return CompressNarrow<NeonSlots>(in, n, out, cap, table);
}

#endif  // LZF_HAVE_NEON

}  // namespace

const char* LzfKernels::Name(Kind kind) {
    switch (kind) {
        case Kind::Plain: return "plain";
        case Kind::Portable: return "portable";
        case Kind::Avx2: return "avx2";
        case Kind::Neon: return "neon";
    }
    return "?";
}

bool LzfKernels::Supported(Kind kind) {
    switch (kind) {
        case Kind::Plain:
        case Kind::Portable: return true;
        case Kind::Avx2:
#if LZF_HAVE_AVX2
        {
            static const bool has = CpuHasAvx2();
            return has;
        }
#else
            return false;
#endif
        case Kind::Neon: return LZF_HAVE_NEON != 0;
    }
    return false;
}

LzfKernels::Kind LzfKernels::Fastest() {
    static const Kind fastest = Supported(Kind::Avx2)   ? Kind::Avx2
                                : Supported(Kind::Neon) ? Kind::Neon
                                                        : Kind::Portable;
    return fastest;
}

size_t LzfKernels::Compress(Kind kind, const uint8_t* in, size_t n, uint8_t* out, size_t cap, int64_t* table) {
    switch (kind) {
        case Kind::Plain: return CompressPlain(in, n, out, cap, table);
        case Kind::Portable: return CompressPortable(in, n, out, cap, table);
        case Kind::Avx2:
#if LZF_HAVE_AVX2
            if (Supported(Kind::Avx2)) return CompressAvx2(in, n, out, cap, table);
#endif
            break;
        case Kind::Neon:
#if LZF_HAVE_NEON
            return CompressNeon(in, n, out, cap, table);
#endif
            break;
    }
    return CompressPortable(in, n, out, cap, table);
}
