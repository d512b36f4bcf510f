// Our LZF compressor against the reference library's compressor, on the same inputs in the
// same run: a 16 MiB mixed corpus in one call, the same corpus as 64 KiB pieces (one call
// each, which adds the per-call table clear), and the PNG and JPEG files of one generated
// texture, which is what the product compresses. Counters: MB of input per second and the
// compression ratio (input bytes per output byte).
#include "engine/graphics/Texture.h"
#include "media/LZF_CompressTexture.h"

#include <benchmark/benchmark.h>
#include <lzf.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t kCorpusSize = size_t{16} << 20;
constexpr size_t kPieceSize = size_t{64} << 10;
constexpr size_t kBlock = size_t{256} << 10;  // the kinds alternate in blocks of this size

// A landscape: sky gradient, a sun, hills, a tiled sprite sheet corner and sensor-like noise.
engine::graphics::Texture MakeTexture(int width, int height, uint32_t seed) {
    std::mt19937 rng(seed);
    engine::graphics::Texture texture(width, height);
    const float sunX = static_cast<float>(width) * 0.7f, sunY = static_cast<float>(height) * 0.25f;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const float fy = static_cast<float>(y) / static_cast<float>(height);
            const float hill = 0.6f + 0.08f * std::sin(static_cast<float>(x) * 0.013f + static_cast<float>(seed)) +
                               0.04f * std::sin(static_cast<float>(x) * 0.041f);
            engine::graphics::Color c{0.35f + 0.3f * fy, 0.55f + 0.2f * fy, 0.95f, 1.0f};
            const float dx = static_cast<float>(x) - sunX, dy = static_cast<float>(y) - sunY;
            if (dx * dx + dy * dy < static_cast<float>(width * width) / 100.0f) c = {1.0f, 0.85f, 0.3f, 1.0f};
            if (fy > hill) c = {0.2f, 0.55f - 0.3f * (fy - hill), 0.2f, 1.0f};
            if (x < width / 4 && y < height / 4 && ((x / 16 + y / 16) % 2 == 0)) c = {0.9f, 0.9f, 0.9f, 1.0f};
            const float noise = (static_cast<float>(rng() % 9) - 4.0f) / 255.0f;
            c = c + engine::graphics::Color{noise, noise, noise, 0.0f};
            texture.SetPixel(x, y, c);
        }
    }
    return texture;
}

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
            line[0] = static_cast<char>(line[0] - 'a' + 'A');
        }
        out.insert(out.end(), line.begin(), line.begin() + std::min(line.size(), end - out.size()));
    }
}

// Records with counters, slowly moving floats and a few flag values, then a stretch of
// noise as stored media would give.
void AppendBinary(Bytes& out, size_t n, std::mt19937& rng) {
    const size_t end = out.size() + n;
    const size_t recordsEnd = out.size() + n * 3 / 4;
    uint32_t id = rng();
    float x = 0, y = 0;
    while (out.size() + 24 <= recordsEnd) {
        uint8_t record[24] = {};
        ++id;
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
            const bool shape = ((col / 64) + (row / 64)) % 3 == 0;
            if (border) {
                px[0] = px[1] = px[2] = px[3] = 0;
            } else if (shape) {
                px[0] = 230; px[1] = 120; px[2] = 40; px[3] = 255;
            } else {
                const int noise = static_cast<int>(rng() % 5) - 2;
                px[0] = static_cast<uint8_t>(std::clamp(col / 2 + noise, 0, 255));
                px[1] = static_cast<uint8_t>(std::clamp(row % 256 + noise, 0, 255));
                px[2] = static_cast<uint8_t>(std::clamp(128 + noise, 0, 255));
                px[3] = 255;
            }
            out.insert(out.end(), px, px + 4);
        }
        if (out.size() + 4 > end) out.resize(end, 0);
    }
}

// PNG and JPEG files of generated textures, one after the other.
void AppendPictureFiles(Bytes& out, size_t n, std::mt19937& rng) {
    const size_t end = out.size() + n;
    while (out.size() < end) {
        const Bytes file = Encoded(MakeTexture(256, 256, rng()), rng() % 2 == 0);
        if (file.empty()) break;
        out.insert(out.end(), file.begin(), file.begin() + static_cast<std::ptrdiff_t>(std::min(file.size(), end - out.size())));
    }
    out.resize(end, 0);
}

const Bytes& Corpus() {
    static const Bytes corpus = [] {
        std::mt19937 rng(20240611);
        Bytes out;
        out.reserve(kCorpusSize);
        for (int kind = 0; out.size() < kCorpusSize; kind = (kind + 1) % 4) {
            const size_t n = std::min(kBlock, kCorpusSize - out.size());
            if (kind == 0) AppendText(out, n, rng);
            else if (kind == 1) AppendBinary(out, n, rng);
            else if (kind == 2) AppendPicture(out, n, rng);
            else AppendPictureFiles(out, n, rng);
        }
        return out;
    }();
    return corpus;
}

const Bytes& TextureFile(bool png) {
    static const engine::graphics::Texture texture = MakeTexture(1024, 1024, 5);
    static const Bytes pngFile = Encoded(texture, true);
    static const Bytes jpgFile = Encoded(texture, false);
    return png ? pngFile : jpgFile;
}

const std::vector<Bytes>& Pieces() {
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

size_t Ours(const Bytes& input, Bytes& out) {
    return static_cast<size_t>(LZF_CompressTexture::lzf_compress(input, out));
}

size_t Reference(const Bytes& input, Bytes& out) {
    return lzf_compress(input.data(), static_cast<unsigned>(input.size()), out.data(),
                        static_cast<unsigned>(out.size()));
}

void Report(benchmark::State& state, size_t inBytes, size_t outBytes) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * inBytes));
    state.counters["MB"] = benchmark::Counter(static_cast<double>(inBytes) / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
    state.counters["ratio"] = static_cast<double>(inBytes) / static_cast<double>(outBytes);
}

template <size_t (*Compressor)(const Bytes&, Bytes&)>
void BM_Corpus16MiB(benchmark::State& state) {
    const Bytes& input = Corpus();
    Bytes out(input.size() * 2);
    size_t written = 0;
    for (auto _ : state) {
        written = Compressor(input, out);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    if (written == 0) state.SkipWithError("output buffer too small");
    Report(state, input.size(), written);
}

template <size_t (*Compressor)(const Bytes&, Bytes&), bool Png>
void BM_TextureFile(benchmark::State& state) {
    const Bytes& input = TextureFile(Png);
    Bytes out(input.size() * 2);
    size_t written = 0;
    for (auto _ : state) {
        written = Compressor(input, out);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    if (written == 0) state.SkipWithError("no texture file");
    Report(state, input.size(), written);
}

template <size_t (*Compressor)(const Bytes&, Bytes&)>
void BM_Pieces64KiB(benchmark::State& state) {
    const auto& pieces = Pieces();
    Bytes out(kPieceSize * 2);
    size_t inBytes = 0, outBytes = 0;
    for (auto _ : state) {
        inBytes = outBytes = 0;
        for (const Bytes& piece : pieces) {
            outBytes += Compressor(piece, out);
            inBytes += piece.size();
            benchmark::DoNotOptimize(out.data());
            benchmark::ClobberMemory();
        }
    }
    Report(state, inBytes, outBytes);
}

// The whole call as the state action makes it, with its buffer allocation and final copy.
void BM_Corpus16MiB_CompressCall(benchmark::State& state) {
    const Bytes& input = Corpus();
    size_t written = 0;
    for (auto _ : state) {
        Bytes result = LZF_CompressTexture::Compress(input);
        written = result.size();
        benchmark::DoNotOptimize(result.data());
    }
    Report(state, input.size(), written);
}

BENCHMARK_TEMPLATE(BM_Corpus16MiB, Ours)->Name("Corpus16MiB/ours")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Corpus16MiB, Reference)->Name("Corpus16MiB/liblzf")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Pieces64KiB, Ours)->Name("Pieces64KiB/ours")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Pieces64KiB, Reference)->Name("Pieces64KiB/liblzf")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_TextureFile, Ours, false)->Name("TextureJpg/ours")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_TextureFile, Reference, false)->Name("TextureJpg/liblzf")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_TextureFile, Ours, true)->Name("TexturePng/ours")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_TextureFile, Reference, true)->Name("TexturePng/liblzf")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Corpus16MiB_CompressCall)->Name("Corpus16MiB/ours_Compress")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
