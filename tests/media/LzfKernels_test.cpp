#include "media/LzfKernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "media/LZF_CompressTexture.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Kind = LzfKernels::Kind;
using Table = std::array<int64_t, LZF_CompressTexture::HSIZETEX>;

struct Attempt {
    size_t written;
    Bytes out;  // the written bytes only: the rest of the buffer is scratch
    Table table;
};

Attempt Attempted(Kind kind, const Bytes& in, size_t cap) {
    Attempt a{};
    a.out.assign(cap, 0xA5);
    // A table left dirty, so that a kind that forgot to clear it shows.
    a.table.fill(12345);
    a.written = LzfKernels::Compress(kind, in.data(), in.size(), a.out.data(), cap, a.table.data());
    a.out.resize(a.written);
    return a;
}

// Inputs that lead the fast kinds through their every branch: literal runs of every length
// (none at all between two matches too), matches of every length up to the cap, short and long
// references, the window's edge, the "empty slot" test near the start, and inputs ending in
// every phase.
std::vector<std::pair<std::string, Bytes>> Inputs() {
    std::vector<std::pair<std::string, Bytes>> inputs;
    std::mt19937 rng(11);
    auto add = [&](std::string name, Bytes b) { inputs.emplace_back(std::move(name), std::move(b)); };
    for (size_t n = 0; n <= 40; ++n) {
        Bytes b(n);
        for (auto& x : b) x = static_cast<uint8_t>("abcab"[rng() % 5]);
        add("small abc " + std::to_string(n), b);
        add("small zeros " + std::to_string(n), Bytes(n, 0));
    }
    for (size_t n : {100, 1000, 8191, 8192, 8193, 8197, 8200, 20000, 70000}) {
        Bytes random(n), text, runs, mixed;
        for (auto& x : random) x = static_cast<uint8_t>(rng());
        while (text.size() < n) {
            static const char* const words[] = {"owl ", "letter ", "a ", "school ", "reads ", "writes\n", "x"};
            for (const char* w = words[rng() % std::size(words)]; *w; ++w) text.push_back(static_cast<uint8_t>(*w));
        }
        text.resize(n);
        while (runs.size() < n) runs.insert(runs.end(), 1 + rng() % 400, static_cast<uint8_t>(rng() % 3));
        runs.resize(n);
        // Random stretches between repeats of earlier stretches, some near the window's edge.
        while (mixed.size() < n) {
            if (mixed.size() > 300 && rng() % 2) {
                const size_t back = rng() % 3 == 0 ? std::min(mixed.size(), size_t{8190} + rng() % 6)
                                                   : 1 + rng() % std::min<size_t>(mixed.size(), 8192);
                const size_t len = 3 + rng() % 300;
                for (size_t k = 0; k < len; ++k) mixed.push_back(mixed[mixed.size() - back]);
            } else {
                const size_t len = 1 + rng() % 70;
                for (size_t k = 0; k < len; ++k) mixed.push_back(static_cast<uint8_t>(rng()));
            }
        }
        mixed.resize(n);
        const std::string size = " " + std::to_string(n);
        add("random" + size, random);
        add("text" + size, text);
        add("runs" + size, runs);
        add("repeats" + size, mixed);
        add("zeros" + size, Bytes(n, 0));
    }
    return inputs;
}

// Every kind this machine can run against the plain one: the same count, the same bytes and the
// same table, for buffers from one too small for the stream (every space check failing in turn)
// to roomy.
TEST(LzfKernels, EveryKindAgreesWithThePlainOneOnBytesCountAndTable) {
    ASSERT_TRUE(LzfKernels::Supported(Kind::Plain));
    ASSERT_TRUE(LzfKernels::Supported(Kind::Portable));
    int kindsRun = 0;
    for (Kind kind : LzfKernels::kAll) {
        if (kind == Kind::Plain || !LzfKernels::Supported(kind)) continue;
        ++kindsRun;
        SCOPED_TRACE(LzfKernels::Name(kind));
        for (const auto& [name, input] : Inputs()) {
            SCOPED_TRACE(name);
            const size_t n = input.size();
            const size_t needed = Attempted(Kind::Plain, input, 2 * n + 8).written;
            std::vector<size_t> caps = {0, 1, 2, n, n + 1, n + n / 32 + 2, 2 * n + 8};
            for (size_t c = needed > 40 ? needed - 40 : 0; c <= needed + 2; ++c) caps.push_back(c);
            for (size_t cap : caps) {
                const Attempt plain = Attempted(Kind::Plain, input, cap);
                const Attempt fast = Attempted(kind, input, cap);
                ASSERT_EQ(fast.written, plain.written) << "buffer of " << cap;
                ASSERT_EQ(fast.out, plain.out) << "buffer of " << cap;
                ASSERT_TRUE(fast.table == plain.table) << "buffer of " << cap;
            }
        }
    }
    EXPECT_GE(kindsRun, 1);
}

// The compressor uses the fastest kind: its public table ends as the plain kind's does.
TEST(LzfKernels, TheCompressorLeavesThePlainKindsTable) {
    Bytes input(50000);
    std::mt19937 rng(5);
    for (size_t i = 0; i < input.size(); ++i) input[i] = static_cast<uint8_t>(i % 700 < 350 ? rng() % 4 : i / 7);
    const Attempt plain = Attempted(Kind::Plain, input, 2 * input.size());
    EXPECT_EQ(LZF_CompressTexture::Compress(input), plain.out);
    EXPECT_TRUE(std::equal(plain.table.begin(), plain.table.end(), LZF_CompressTexture::HashTable));
    EXPECT_TRUE(LzfKernels::Supported(LzfKernels::Fastest()));
    EXPECT_NE(LzfKernels::Fastest(), Kind::Plain);
}

}  // namespace
