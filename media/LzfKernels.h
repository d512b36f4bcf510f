#pragma once

#include <cstddef>
#include <cstdint>

// The ways this build can run one LZF texture compression attempt. Every kind writes the same
// bytes, returns the same count and leaves the same hash table as the plain one on every input
// and buffer size; they differ only in speed. The fastest kind the processor supports is chosen
// once, at the first compression, so one binary runs on any x86-64 and still uses AVX2 where
// there is one; an AArch64 build always has NEON.
class LzfKernels {
public:
    LzfKernels() = delete;

    enum class Kind {
        Plain,     // byte at a time, exactly as the algorithm is written down: the reference
        Portable,  // word loads and block copies, for any processor
        Avx2,      // matches measured 32 bytes at a time (x86-64 with AVX2)
        Neon,      // matches measured 16 bytes at a time (AArch64)
    };

    static constexpr Kind kAll[] = {Kind::Plain, Kind::Portable, Kind::Avx2, Kind::Neon};

    static const char* Name(Kind kind);

    // Built into this binary and runnable on this processor.
    static bool Supported(Kind kind);

    // The kind the compressor uses here.
    static Kind Fastest();

    // One attempt of in[0..n) into out[0..cap) with the given 16384-slot table, which is
    // cleared first: the bytes written, or 0 when the buffer is too small (one byte of it always
    // stays free). Bytes of out past the count are scratch. The kind must be supported.
    static size_t Compress(Kind kind, const uint8_t* in, size_t n, uint8_t* out, size_t cap, int64_t* table);
};
