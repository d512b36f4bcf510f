// Our LZF compressor against the reference library's compressor, on the same inputs in the
// same run: a 16 MiB mixed corpus in one call, each kind of block of that corpus on its own
// (and long runs of zeros), the corpus as 64 KiB pieces (one call each, which adds the
// per-call table clear), the PNG and JPEG files of one generated texture, which is what the
// product compresses, and the state action's whole path (compression into a kept buffer, then
// Base64). Repetitions run interleaved at random, so that a slow moment of a shared machine
// does not fall on one side only; the closing table compares the medians. Counters: MB of
// input per second and the compression ratio (input bytes per output byte).
#include "engine/graphics/Texture.h"
#include "media/LZF_CompressTexture.h"
#include "media/LzfKernels.h"

#include <benchmark/benchmark.h>
#include <lzf.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/data/Base64.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The sizes fit each other: the corpus is 64 blocks, so each of its four kinds gets 16 of them, or
// 4 MiB, which is also the size of a single-kind input. Cut into pieces, the corpus gives 256.
constexpr size_t kCorpusSize = size_t{16} << 20;
constexpr size_t kPieceSize = size_t{64} << 10;
constexpr size_t kKindSize = size_t{4} << 20;
constexpr size_t kBlock = size_t{256} << 10;  // the kinds alternate in blocks of this size

// A landscape: sky gradient, a sun, hills, a tiled sprite sheet corner and sensor-like noise.
engine::graphics::Texture MakeTexture(int width, int height, uint32_t seed) {
    // The picture depends only on the size and the seed. One number is drawn per pixel, row by
    // row, so changing the loop order or adding a draw changes the noise of every later pixel.
    std::mt19937 rng(seed);
    engine::graphics::Texture texture(width, height);
    const float sunX = static_cast<float>(width) * 0.7f, sunY = static_cast<float>(height) * 0.25f;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const float fy = static_cast<float>(y) / static_cast<float>(height);
            // Two waves around 0.6 put the skyline between 0.48 and 0.72 of the height. The seed
            // shifts the first wave, so textures with different seeds differ in shape and not just
            // in noise.
            const float hill = 0.6f + 0.08f * std::sin(static_cast<float>(x) * 0.013f + static_cast<float>(seed)) +
                               0.04f * std::sin(static_cast<float>(x) * 0.041f);
            engine::graphics::Color c{0.35f + 0.3f * fy, 0.55f + 0.2f * fy, 0.95f, 1.0f};
            const float dx = static_cast<float>(x) - sunX, dy = static_cast<float>(y) - sunY;
            // A disc with a radius of a tenth of the width, about 102 pixels at 1024. From here on
            // each shape paints over the ones before it, so the hills cover the sun and the tiles
            // cover both.
            if (dx * dx + dy * dy < static_cast<float>(width * width) / 100.0f) c = {1.0f, 0.85f, 0.3f, 1.0f};
            if (fy > hill) c = {0.2f, 0.55f - 0.3f * (fy - hill), 0.2f, 1.0f};
            if (x < width / 4 && y < height / 4 && ((x / 16 + y / 16) % 2 == 0)) c = {0.9f, 0.9f, 0.9f, 1.0f};
            // From -4 to 4 steps of 1/255, the same for red, green and blue, so only the
            // brightness wavers; alpha is left alone.
            const float noise = (static_cast<float>(rng() % 9) - 4.0f) / 255.0f;
            c = c + engine::graphics::Color{noise, noise, noise, 0.0f};
            texture.SetPixel(x, y, c);
        }
    }
    return texture;
}

// An encoder failure comes back as an empty vector. The callers rely on that: AppendPictureFiles
// stops on it and OneCall reports it as an error.
Bytes Encoded(const engine::graphics::Texture& texture, bool png) {
    auto bytes = png ? texture.EncodeToPng() : texture.EncodeToJpg(75);
    return bytes.ok() ? std::move(bytes).value() : Bytes{};
}

void AppendText(Bytes& out, size_t n, std::mt19937& rng) {
    static const char* const words[] = {
        "the", "a", "student", "teacher", "school", "lesson", "letter", "word", "reads", "writes", "learns",
        "plays", "with", "and", "of", "in", "on", "today", "tomorrow", "quickly", "quietly", "friendly",
        "owl", "basket", "arrow", "score", "level", "course", "progress", "profile", "avatar", "picture",
        "video", "music", "garden", "library", "number", "colour", "shape", "story", "question", "answer"};
    const size_t end = out.size() + n;
    while (out.size() < end) {
        std::string line;
        // About one line in five is a JSON record; the others are sentences of 4 to 17 words.
        if (rng() % 5 == 0) {
            line = "{\"id\":" + std::to_string(rng() % 100000) + ",\"name\":\"" + words[rng() % std::size(words)] +
                   "\",\"score\":" + std::to_string(rng() % 1000) + ",\"active\":" + (rng() % 2 ? "true" : "false") +
                   "}\n";
        } else {
            const unsigned count = 4 + rng() % 14;
            for (unsigned i = 0; i < count; ++i) {
                line += words[rng() % std::size(words)];
                line += i + 1 < count ? " " : ".\n";
            }
            // This arithmetic holds because every entry in the word list starts with a lower-case
            // ASCII letter: 't' becomes 'T'.
            line[0] = static_cast<char>(line[0] - 'a' + 'A');
        }
        // The last line is cut to fit, so exactly n bytes are added: with 25 bytes left, a line of
        // 40 gives its first 25.
        out.insert(out.end(), line.begin(), line.begin() + std::min(line.size(), end - out.size()));
    }
}

// Records with counters, slowly moving floats and a few flag values, then a stretch of
// noise as stored media would give.
void AppendBinary(Bytes& out, size_t n, std::mt19937& rng) {
    const size_t end = out.size() + n;
    // Three quarters of the space goes to records. For a 256 KiB block that is 196,608 bytes,
    // exactly 8192 records of 24, followed by 64 KiB of random bytes.
    const size_t recordsEnd = out.size() + n * 3 / 4;
    uint32_t id = rng();
    float x = 0, y = 0;
    while (out.size() + 24 <= recordsEnd) {
        // Cleared first because the fields leave gaps: bytes 14 to 15 and 20 to 23 are never
        // written and stay zero in each record, which gives the compressor short repeats.
        uint8_t record[24] = {};
        ++id;
        // Grows by at most 0.099 per record, so neighbouring records hold close values and y moves
        // smoothly between -50 and 50.
        x += static_cast<float>(rng() % 100) / 1000.0f;
        y = std::sin(x) * 50.0f;
        const uint16_t flags = static_cast<uint16_t>(1u << (rng() % 4));
        const uint32_t noise = rng();
        std::memcpy(record, &id, 4);
        std::memcpy(record + 4, &x, 4);
        std::memcpy(record + 8, &y, 4);
        std::memcpy(record + 12, &flags, 2);
        std::memcpy(record + 16, &noise, 4);
        out.insert(out.end(), record, record + sizeof record);
    }
    while (out.size() < end) out.push_back(static_cast<uint8_t>(rng()));
}

// RGBA rows of a picture: a smooth gradient with a little noise, flat shapes and a
// transparent border, the way textures look before encoding.
void AppendPicture(Bytes& out, size_t n, std::mt19937& rng) {
    const size_t end = out.size() + n;
    const int width = 512;
    for (int row = 0; out.size() < end; ++row) {
        for (int col = 0; col < width && out.size() + 4 <= end; ++col) {
            uint8_t px[4];
            const bool border = col < 16 || col >= width - 16;
            // Tiles of 64 × 64 pixels, flat wherever the tile column plus the tile row is
            // divisible by three, which puts them on diagonals: 0 and 3 in the first row, 2 and 5
            // in the second.
            const bool shape = ((col / 64) + (row / 64)) % 3 == 0;
            if (border) {
                px[0] = px[1] = px[2] = px[3] = 0;
            } else if (shape) {
                px[0] = 230; px[1] = 120; px[2] = 40; px[3] = 255;
            } else {
                const int noise = static_cast<int>(rng() % 5) - 2;
                // Red runs from 0 to 255 over the 512 columns. Without the clamp, noise of -2 at a
                // value of 0 would wrap to 254 and put a bright speck in the dark end.
                px[0] = static_cast<uint8_t>(std::clamp(col / 2 + noise, 0, 255));
                px[1] = static_cast<uint8_t>(std::clamp(row % 256 + noise, 0, 255));
                px[2] = static_cast<uint8_t>(std::clamp(128 + noise, 0, 255));
                px[3] = 255;
            }
            out.insert(out.end(), px, px + 4);
        }
        // When fewer than four bytes are left no pixel fits and the inner loop adds nothing, so
        // the outer loop would never end. The remainder is filled with zeros instead.
        if (out.size() + 4 > end) out.resize(end, 0);
    }
}

// PNG and JPEG files of generated textures, one after the other.
void AppendPictureFiles(Bytes& out, size_t n, std::mt19937& rng) {
    const size_t end = out.size() + n;
    while (out.size() < end) {
        const Bytes file = Encoded(MakeTexture(256, 256, rng()), rng() % 2 == 0);
        // An empty file adds nothing, so carrying on could loop for ever if encoding keeps
        // failing.
        if (file.empty()) break;
        out.insert(out.end(), file.begin(), file.begin() + static_cast<std::ptrdiff_t>(std::min(file.size(), end - out.size())));
    }
    // Changes nothing after a normal run, which ends exactly at the target. After the early exit
    // it pads with zeros, so callers still get the n bytes they count on.
    out.resize(end, 0);
}

// The numeric values matter: OfKind derives its seed from them, so reordering the list changes the
// single-kind inputs.
enum class Kind { Text, Binary, Rgba, PictureFiles, Zeros };

void Append(Kind kind, Bytes& out, size_t n, std::mt19937& rng) {
    switch (kind) {
        case Kind::Text: AppendText(out, n, rng); break;
        case Kind::Binary: AppendBinary(out, n, rng); break;
        case Kind::Rgba: AppendPicture(out, n, rng); break;
        case Kind::PictureFiles: AppendPictureFiles(out, n, rng); break;
        case Kind::Zeros: out.resize(out.size() + n, 0); break;
    }
}

const Bytes& Corpus() {
    // Built on the first call and kept for the whole run, so every contender gets the very same
    // bytes and the returned reference stays valid.
    static const Bytes corpus = [] {
        std::mt19937 rng(20240611);
        Bytes out;
        out.reserve(kCorpusSize);
        // Zeros are left out of the mix, since long runs of them would lift the ratio and speed of
        // the whole corpus; they are measured as a case of their own.
        constexpr Kind mixed[] = {Kind::Text, Kind::Binary, Kind::Rgba, Kind::PictureFiles};
        for (size_t k = 0; out.size() < kCorpusSize; k = (k + 1) % std::size(mixed))
            Append(mixed[k], out, std::min(kBlock, kCorpusSize - out.size()), rng);
        return out;
    }();
    return corpus;
}

// 4 MiB of one kind, made of blocks as the corpus has them.
const Bytes& OfKind(Kind kind) {
    // A std::map does not move its elements when others are added, so references handed out
    // earlier stay valid as further kinds are built.
    static std::map<Kind, Bytes> inputs;
    Bytes& input = inputs[kind];
    if (input.empty()) {
        // Each kind has its own seed, 7 for Text up to 11 for Zeros, so its bytes do not depend on
        // which cases ran before it.
        std::mt19937 rng(7 + static_cast<uint32_t>(kind));
        input.reserve(kKindSize);
        while (input.size() < kKindSize) Append(kind, input, kBlock, rng);
    }
    return input;
}

const Bytes& TextureFile(bool png) {
    // The first call encodes both files, whichever was asked for, from the same texture; the two
    // cases differ only in file format.
    static const engine::graphics::Texture texture = MakeTexture(1024, 1024, 5);
    static const Bytes pngFile = Encoded(texture, true);
    static const Bytes jpgFile = Encoded(texture, false);
    return png ? pngFile : jpgFile;
}

const std::vector<Bytes>& Pieces() {
    // Each piece is a copy in a vector of its own, because a Compressor takes a whole vector. The
    // copying happens once, outside any timed loop.
    static const std::vector<Bytes> pieces = [] {
        std::vector<Bytes> out;
        const Bytes& corpus = Corpus();
        for (size_t at = 0; at < corpus.size(); at += kPieceSize)
            out.emplace_back(corpus.begin() + static_cast<std::ptrdiff_t>(at),
                             corpus.begin() + static_cast<std::ptrdiff_t>(std::min(at + kPieceSize, corpus.size())));
        return out;
    }();
    return pieces;
}

using Compressor = size_t (*)(const Bytes&, Bytes&);

size_t Ours(const Bytes& input, Bytes& out) {
    return static_cast<size_t>(LZF_CompressTexture::lzf_compress(input, out));
}

// The kind is a template argument so that each instance is an ordinary function and fits the
// Compressor pointer. This calls the chosen kernel directly, and every kind is given the same hash
// table.
template <LzfKernels::Kind K>
size_t OursAs(const Bytes& input, Bytes& out) {
    return LzfKernels::Compress(K, input.data(), input.size(), out.data(), out.size(), LZF_CompressTexture::HashTable);
}

// The library takes its lengths as unsigned int, which the largest case here, 16 MiB in and 32 MiB
// of room, fits easily. It returns 0 when the result does not fit the output.
size_t Reference(const Bytes& input, Bytes& out) {
    return lzf_compress(input.data(), static_cast<unsigned>(input.size()), out.data(),
                        static_cast<unsigned>(out.size()));
}

// Both sizes are for one iteration. SetBytesProcessed wants the total, hence the multiplication,
// while the MB counter is scaled by the library. MB means 10^6 bytes, so the 16 MiB corpus in 100
// ms reads about 168. A ratio of 2 means the output is half the input.
void Report(benchmark::State& state, size_t inBytes, size_t outBytes) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * inBytes));
    state.counters["MB"] = benchmark::Counter(static_cast<double>(inBytes) / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
    state.counters["ratio"] = static_cast<double>(inBytes) / static_cast<double>(outBytes);
}

void OneCall(benchmark::State& state, const Bytes& input, Compressor compress) {
    // Twice the input leaves room for data that does not shrink, since LZF adds control bytes
    // between literals. It is allocated before the loop so that the allocation is not timed.
    Bytes out(input.size() * 2);
    size_t written = 0;
    for (auto _ : state) {
        written = compress(input, out);
        // Nothing reads the output, so these two calls make the compiler treat it as used and
        // written; otherwise it could drop work from the loop.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // Zero covers two cases: a texture that could not be encoded, which arrives as an empty input,
    // and a result that did not fit. Returning here also avoids dividing by zero in the ratio.
    if (written == 0) {
        state.SkipWithError("no input, or the output buffer is too small");
        return;
    }
    Report(state, input.size(), written);
}

void Pieces64KiB(benchmark::State& state, Compressor compress) {
    const auto& pieces = Pieces();
    Bytes out(kPieceSize * 2);
    size_t inBytes = 0, outBytes = 0;
    for (auto _ : state) {
        // The totals start again on each iteration, so after the loop they describe one pass over
        // the corpus, as Report expects.
        inBytes = outBytes = 0;
        for (const Bytes& piece : pieces) {
            outBytes += compress(piece, out);
            inBytes += piece.size();
            benchmark::DoNotOptimize(out.data());
            benchmark::ClobberMemory();
        }
    }
    Report(state, inBytes, outBytes);
}

// What the state action does with an encoded picture: compress into the action's kept
// buffer, then write the Base64 text.
void ActionPath(benchmark::State& state, const Bytes& input, bool ours) {
    Bytes compressed;
    // Only the reference needs a buffer sized beforehand; our compressor writes straight into the
    // kept vector, so its scratch stays empty.
    Bytes scratch(ours ? 0 : input.size() * 2);
    size_t written = 0;
    for (auto _ : state) {
        if (ours) {
            LZF_CompressTexture::Compress(input, compressed);
        } else {
            // The reference result is copied into the same kind of vector, so both sides hand
            // Base64 the same input type. That copy is part of the reference's measured time.
            compressed.assign(scratch.begin(), scratch.begin() + static_cast<std::ptrdiff_t>(Reference(input, scratch)));
        }
        std::string text = engine::data::Base64Encode(compressed);
        // The size has to be read before the clear on the next line. Clearing keeps the vector's
        // capacity, so the buffer's memory is there for the next iteration.
        written = compressed.size();
        compressed.clear();
        benchmark::DoNotOptimize(text.data());
    }
    Report(state, input.size(), written);
}

struct Contender {
    const char* name;
    Compressor compress;
};

// "ours" is what the product runs (the kind chosen for this processor); the kinds are also
// measured one by one, as far as this processor runs them, "plain" (the byte-at-a-time
// reference) showing where the compressor started from.
std::vector<Contender> Contenders() {
    std::vector<Contender> all = {{"ours", Ours}, {"liblzf", Reference}};
    // A kernel is listed only if this processor can run it, because calling unsupported
    // instructions would end the whole benchmark.
    if (LzfKernels::Supported(LzfKernels::Kind::Avx2)) all.push_back({"avx2", OursAs<LzfKernels::Kind::Avx2>});
    if (LzfKernels::Supported(LzfKernels::Kind::Neon)) all.push_back({"neon", OursAs<LzfKernels::Kind::Neon>});
    all.push_back({"portable", OursAs<LzfKernels::Kind::Portable>});
    all.push_back({"plain", OursAs<LzfKernels::Kind::Plain>});
    return all;
}

void RegisterAll() {
    // The table holds functions rather than data, so an input is built when a case first asks for
    // it, and a filtered run does not pay for the others.
    const struct {
        const char* name;
        const Bytes& (*input)();
    } oneCall[] = {
        {"Corpus16MiB", Corpus},
        {"Text", []() -> const Bytes& { return OfKind(Kind::Text); }},
        {"RgbaRows", []() -> const Bytes& { return OfKind(Kind::Rgba); }},
        {"BinaryRecords", []() -> const Bytes& { return OfKind(Kind::Binary); }},
        {"PictureFiles", []() -> const Bytes& { return OfKind(Kind::PictureFiles); }},
        {"Zeros", []() -> const Bytes& { return OfKind(Kind::Zeros); }},
        {"TextureJpg", []() -> const Bytes& { return TextureFile(false); }},
        {"TexturePng", []() -> const Bytes& { return TextureFile(true); }},
    };
    // Names must have the form case/contender, with the reference called "liblzf": RatioReporter
    // splits them at the slash and looks that name up for its comparison.
    for (const auto& c : oneCall)
        for (const Contender& who : Contenders())
            benchmark::RegisterBenchmark((std::string(c.name) + "/" + who.name).c_str(),
                                         [input = c.input, compress = who.compress](benchmark::State& state) {
                                             // The input is fetched before OneCall starts, so
                                             // building it stays out of the timed loop. The lambda
                                             // holds its own copies of the function pointers,
                                             // because the table is gone by the time the
                                             // benchmarks run.
                                             OneCall(state, input(), compress);
                                         })
                ->Unit(benchmark::kMillisecond);
    for (const Contender& who : Contenders())
        benchmark::RegisterBenchmark((std::string("Pieces64KiB/") + who.name).c_str(),
                                     [compress = who.compress](benchmark::State& state) { Pieces64KiB(state, compress); })
            ->Unit(benchmark::kMillisecond);
    // The whole path is compared only between the product's compressor and the library; the single
    // kernels are not registered here.
    for (bool ours : {true, false}) {
        const char* who = ours ? "ours" : "liblzf";
        benchmark::RegisterBenchmark((std::string("ActionJpg/") + who).c_str(),
                                     [ours](benchmark::State& state) { ActionPath(state, TextureFile(false), ours); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("ActionCorpus16MiB/") + who).c_str(),
                                     [ours](benchmark::State& state) { ActionPath(state, Corpus(), ours); })
            ->Unit(benchmark::kMillisecond);
    }
}

// Prints as usual, keeps the median time of every case and contender, and closes with one
// line per case: each contender's MB/s and its speed relative to liblzf.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            // With several repetitions only the median line is kept. With a single one there are
            // no aggregates, so the plain run takes its place.
            if (!median && !(run.run_type == Run::RT_Iteration && run.repetitions <= 1)) continue;
            const std::string& name = run.run_name.function_name;
            // "Text/ours" becomes the case "Text" and the contender "ours"; a name without a slash
            // is left out of the table.
            const size_t slash = name.find('/');
            if (slash == std::string::npos) continue;
            Case& c = cases_[name.substr(0, slash)];
            // Despite the field's name this is in the benchmark's own unit, milliseconds here. The
            // table only divides two such values, so the unit cancels, provided that all
            // contenders of a case use the same one.
            c.seconds[name.substr(slash + 1)] = run.GetAdjustedRealTime();
            const auto mb = run.counters.find("MB");
            if (mb != run.counters.end() && median) c.mbPerSecond[name.substr(slash + 1)] = mb->second.value;
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-18s %-10s %10s %8s\n", "case", "who", "MB/s", "vs liblzf");
        for (const auto& [name, c] : cases_) {
            // A filter may have left the reference out; the speed column then stays empty.
            const auto base = c.seconds.find("liblzf");
            for (const auto& [who, seconds] : c.seconds) {
                const auto mb = c.mbPerSecond.find(who);
                std::printf("%-18s %-10s %10.1f", name.c_str(), who.c_str(), mb == c.mbPerSecond.end() ? 0.0 : mb->second);
                // Reference time over contender time, so above 1 is faster: 10 ms for liblzf
                // against 5 ms prints 2.00x.
                if (base != c.seconds.end() && who != "liblzf") std::printf(" %7.2fx", base->second / seconds);
                std::printf("\n");
            }
        }
    }

private:
    struct Case {
        std::map<std::string, double> seconds;
        std::map<std::string, double> mbPerSecond;
    };
    std::map<std::string, Case> cases_;
};

}  // namespace

// Unless told otherwise: 11 interleaved repetitions of 0.2 s each, reported as aggregates.
int main(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    // Matches by prefix so that "--benchmark_repetitions=3" counts as given. It looks only at the
    // user's own arguments, not at the defaults added below.
    auto given = [&](std::string_view flag) {
        for (int i = 1; i < argc; ++i)
            if (std::string_view(argv[i]).starts_with(flag)) return true;
        return false;
    };
    // These are named strings because args keeps raw pointers into them; they have to live at
    // least until Initialize has read the arguments.
    std::string repetitions = "--benchmark_repetitions=11";
    std::string minTime = "--benchmark_min_time=0.2";
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    std::string aggregates = "--benchmark_report_aggregates_only=true";
    if (!given("--benchmark_repetitions")) args.push_back(repetitions.data());
    if (!given("--benchmark_min_time")) args.push_back(minTime.data());
    if (!given("--benchmark_enable_random_interleaving")) args.push_back(interleave.data());
    if (!given("--benchmark_report_aggregates_only")) args.push_back(aggregates.data());
    int count = static_cast<int>(args.size());
    // Initialize takes out the flags it knows and lowers count, so what is left for the next check
    // is what it did not recognise.
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    // The cases have to be registered before RunSpecifiedBenchmarks, which picks from those that
    // exist when it is called.
    RegisterAll();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
