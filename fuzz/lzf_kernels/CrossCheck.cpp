// Runs the kernels' fuzz property without libFuzzer, for builds that have no libFuzzer, such
// as a cross build for AArch64 run under an emulator: the seed corpus given on the command
// line, then generated inputs (noise, few symbols, repeats, runs) of sizes up to 40000 bytes.
// Every kind the processor runs is checked against the plain one; a difference aborts.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "media/LzfKernels.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
    size_t inputs = 0;
    for (int i = 1; i < argc; ++i) {
        for (const auto& entry : std::filesystem::directory_iterator(argv[i])) {
            std::ifstream file(entry.path(), std::ios::binary);
            const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
            LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
            ++inputs;
        }
    }
    std::mt19937 rng(3);
    for (int i = 0; i < 4000; ++i) {
        const size_t n = 1 + (i < 2000 ? rng() % 600 : rng() % 40000);
        std::vector<uint8_t> d(n);
        const unsigned mode = rng() % 4;
        for (size_t k = 0; k < n; ++k) {
            if (mode == 0) d[k] = static_cast<uint8_t>(rng());
            else if (mode == 1) d[k] = static_cast<uint8_t>(rng() % 3);
            else if (mode == 2) d[k] = k > 300 && rng() % 8 ? d[k - 1 - rng() % 290] : static_cast<uint8_t>(rng());
            else d[k] = (k / (1 + rng() % 60)) % 2 ? 0 : static_cast<uint8_t>(rng());
        }
        LLVMFuzzerTestOneInput(d.data(), d.size());
        ++inputs;
    }
    std::printf("kinds checked against the plain one (fastest here: %s) on %zu inputs\n",
                LzfKernels::Name(LzfKernels::Fastest()), inputs);
    return 0;
}
