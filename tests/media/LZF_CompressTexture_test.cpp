/*
 * Checks the LZF compressor against fixed streams, a separate decompressor and a slow version of
 * the same algorithm. Make and PictureFiles supply repeatable input from fixed seeds. Restore
 * shows that a stream decodes to its input, while Tokens and ExpectShape check properties a
 * decompressor would not notice. Compress returns a stream of exact size; lzf_compress fills the
 * caller's buffer and returns the length, or 0 if the space runs out. Further tests cover the
 * spare byte in the buffer, the reach of back-references and independence from earlier calls.
 */
#include "media/LZF_CompressTexture.h"

#include <gtest/gtest.h>
#include <lzf.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/graphics/Texture.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Of(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Reads two digits and skips the one character after them, so "00 78" gives the bytes 0x00 and
// 0x78. Pairs must be separated by exactly one character.
Bytes Hex(std::string_view hex) {
    Bytes out;
    for (size_t i = 0; i + 1 < hex.size(); i += 3) out.push_back(static_cast<uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return out;
}

// The reference decompressor is a separate implementation of the format.
Bytes Restore(const Bytes& compressed, size_t originalSize) {
    // Empty input compresses to no bytes at all, which the decompressor is not asked to handle.
    if (compressed.empty()) return {};
    // The spare byte makes a stream that decodes to one byte too many show up as a longer result.
    // If even that space is too small, the result is 0 bytes and still differs from the input.
    Bytes out(originalSize + 1);
    const unsigned got = lzf_decompress(compressed.data(), static_cast<unsigned>(compressed.size()), out.data(),
                                        static_cast<unsigned>(out.size()));
    out.resize(got);
    return out;
}

// One step of the stream: either a run of bytes copied as they are or a reference to earlier
// output. Lengths and positions count output bytes, not stream bytes.
struct Token {
    bool literal;
    size_t length;
    size_t distance;  // back-references only
    size_t at;        // output position where the token starts
};

// Splits a stream without decoding it. For 03 61 62 63 61 80 02 01 62 63: control 3 means 4
// literals at position 0; 0x80 has 4 in its top bits, so length 4 + 2 = 6, and distance 2 + 1 = 3,
// at position 4; control 1 means 2 literals at position 10, which makes 12 bytes in all.
std::vector<Token> Tokens(const Bytes& c) {
    std::vector<Token> tokens;
    size_t i = 0, at = 0;
    while (i < c.size()) {
        const uint8_t control = c.at(i++);
        if (control < 32) {
            tokens.push_back({true, control + 1u, 0, at});
            i += control + 1u;
            at += control + 1u;
            continue;
        }
        size_t length = control >> 5;
        // 7 in the top three bits marks the long form, where one more byte adds to the length. It
        // comes before the low distance byte, so the two reads must stay in this order. The
        // longest match is 7 + 255 + 2 = 264.
        if (length == 7) length += c.at(i++);
        length += 2;
        // Five bits of the control byte and one further byte hold the distance less one, so
        // distances run from 1 to 8192.
        const size_t distance = ((control & 31u) << 8 | c.at(i++)) + 1;
        tokens.push_back({false, length, distance, at});
        at += length;
    }
    return tokens;
}

// What this compressor promises beyond a valid stream: the first input byte is never a
// match source, the last two bytes are literals, and literal runs are as long as they can be.
void ExpectShape(const Bytes& compressed, size_t n) {
    // The worst case is all literals, with one control byte for each run of up to 32. For n = 33
    // that is 33 + 2 = 35 bytes.
    EXPECT_LE(compressed.size(), n + (n + 31) / 32);
    const auto tokens = Tokens(compressed);
    if (n == 0) {
        EXPECT_TRUE(tokens.empty());
        return;
    }
    ASSERT_FALSE(tokens.empty());
    EXPECT_TRUE(tokens.back().literal);
    for (size_t k = 0; k < tokens.size(); ++k) {
        const Token& t = tokens[k];
        if (!t.literal) {
            EXPECT_GE(t.at - t.distance, 1u) << "match source at input position 0, token " << k;
            EXPECT_LE(t.at + t.length + 2, n) << "match covers one of the last two bytes, token " << k;
        } else if (k + 1 < tokens.size() && tokens[k + 1].literal) {
            // A literal run followed directly by another must be full at 32 bytes, otherwise the
            // two could have shared a control byte.
            EXPECT_EQ(t.length, 32u) << "literal run split early, token " << k;
        }
    }
}

enum class Kind { Random, Repetitive, Text, Runs, Zeros };

const char* Name(Kind kind) {
    switch (kind) {
        case Kind::Random: return "random";
        case Kind::Repetitive: return "repetitive";
        case Kind::Text: return "text";
        case Kind::Runs: return "runs";
        case Kind::Zeros: return "zeros";
    }
    return "?";
}

// The same kind, length and seed give the same bytes again within a build. The length is mixed
// into the seed, so a longer input is not just a shorter one continued.
Bytes Make(Kind kind, size_t n, uint32_t seed = 7) {
    std::mt19937 rng(seed + static_cast<uint32_t>(n));
    Bytes out;
    out.reserve(n);
    switch (kind) {
        case Kind::Random:
            while (out.size() < n) out.push_back(static_cast<uint8_t>(rng()));
            break;
        case Kind::Repetitive: {
            // A pattern of 1 to 40 bytes is repeated, and about one byte in 64 is overwritten at
            // random, so that matches break off at irregular places.
            Bytes motif(1 + rng() % 40);
            for (auto& b : motif) b = static_cast<uint8_t>(rng());
            while (out.size() < n) {
                out.push_back(motif[out.size() % motif.size()]);
                if (rng() % 64 == 0) out.back() = static_cast<uint8_t>(rng());
            }
            break;
        }
        case Kind::Text: {
            static const char* const words[] = {"the", "school", "student", "learns", "letters", "and", "words",
                                                "with", "a", "friendly", "owl", "in", "class", "today,", "reading."};
            while (out.size() < n) {
                // Both loops stop at n, so the last word may be cut short and the length still
                // comes out exact.
                for (const char* w = words[rng() % std::size(words)]; *w && out.size() < n; ++w) out.push_back(*w);
                if (out.size() < n) out.push_back(rng() % 12 == 0 ? '\n' : ' ');
            }
            break;
        }
        case Kind::Runs:
            // The last run is cut to the space left, so the output never passes n. C++ does not
            // fix which of the two rng() calls comes first, so no test may expect particular bytes
            // from this kind.
            while (out.size() < n) out.insert(out.end(), std::min<size_t>(1 + rng() % 300, n - out.size()),
                                              static_cast<uint8_t>(rng()));
            break;
        case Kind::Zeros:
            out.assign(n, 0);
            break;
    }
    return out;
}

// Streams worked out byte by byte. For "hello hello hello hello", 06 brings the 7 literals "hello
// h", then E0 05 05 copies 7 + 5 + 2 = 14 bytes from distance 6, and 01 brings the last two: 7 +
// 14 + 2 = 23. For 300 times 'a' the lengths are 2 + 264 + 32 + 2.
TEST(LzfCompress, ProducesTheKnownStreams) {
    const struct {
        Bytes input;
        Bytes expected;
    } cases[] = {
        {Of(""), {}},
        {Of("x"), Hex("00 78")},
        {Of("ab"), Hex("01 61 62")},
        {Of("abcabcabcabc"), Hex("03 61 62 63 61 80 02 01 62 63")},
        {Bytes(40, 'a'), Hex("01 61 61 E0 1B 00 01 61 61")},
        {Of("hello hello hello hello"), Hex("06 68 65 6C 6C 6F 20 68 E0 05 05 01 6C 6F")},
        // Longest match first, then the rest of the run in the long form again.
        {Bytes(300, 'a'), Hex("01 61 61 E0 FF 00 E0 17 00 01 61 61")},
        // "abc" after a zero has the same hash context as the input's start, but position 0
        // is never a match source.
        {Bytes{'a', 'b', 'c', 0, 'a', 'b', 'c', 'd', 'e'}, Hex("08 61 62 63 00 61 62 63 64 65")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.input.begin(), c.input.end()));
        EXPECT_EQ(LZF_CompressTexture::Compress(c.input), c.expected);
        // Longer than any stream for this input, even one of literals only, so the direct call
        // cannot run out of space.
        Bytes out(c.input.size() * 2 + 8);
        const int32_t written = LZF_CompressTexture::lzf_compress(c.input, out);
        out.resize(static_cast<size_t>(written));
        EXPECT_EQ(out, c.expected);
    }
}

// Every space check keeps one byte free, so an attempt succeeds exactly when the buffer is
// longer than the stream, and a failed attempt is reported as 0 wherever it runs out.
TEST(LzfCompress, AttemptNeedsOneByteMoreThanTheStream) {
    std::vector<Bytes> inputs = {Of("x"), Of("ab"), Of("abcabcabcabc"), Bytes(300, 'a')};
    // Inputs stay short because every buffer size up to the stream length gets its own attempt:
    // 3000 random bytes already mean about 3100 calls.
    for (Kind kind : {Kind::Random, Kind::Repetitive, Kind::Text, Kind::Runs})
        for (size_t n : {33, 700, 3000}) inputs.push_back(Make(kind, n));
    for (const Bytes& input : inputs) {
        const Bytes expected = LZF_CompressTexture::Compress(input);
        SCOPED_TRACE(testing::Message() << input.size() << " bytes into " << expected.size());
        // The upper limit is included: a buffer of exactly the stream's length must fail too.
        for (size_t cap = 0; cap <= expected.size(); ++cap) {
            Bytes out(cap);
            ASSERT_EQ(LZF_CompressTexture::lzf_compress(input, out), 0) << "buffer of " << cap;
        }
        Bytes out(expected.size() + 1);
        ASSERT_EQ(LZF_CompressTexture::lzf_compress(input, out), static_cast<int32_t>(expected.size()));
        // Takes off the spare byte that the call needed but did not count in its result.
        out.pop_back();
        EXPECT_EQ(out, expected);
    }
}

// Encoded files of a generated texture: a gradient with a checker corner and a little noise.
std::vector<std::pair<std::string, Bytes>> PictureFiles() {
    // Three sizes, 16x12, 200x150 and 700x525, each as one PNG and three JPEGs, give 12 files.
    // Encoded pictures are already compressed, so they offer the compressor few repeats.
    std::vector<std::pair<std::string, Bytes>> files;
    std::mt19937 rng(3);
    for (int side : {16, 200, 700}) {
        engine::graphics::Texture texture(side, side * 3 / 4);
        for (int y = 0; y < texture.height(); ++y)
            for (int x = 0; x < texture.width(); ++x) {
                const bool checker = x < side / 3 && y < side / 3 && (x / 8 + y / 8) % 2 == 0;
                const auto noise = static_cast<uint8_t>(rng() % 6);
                texture.SetPixel(x, y, engine::graphics::Color32{static_cast<uint8_t>(checker ? 240 : x * 255 / side + noise),
                                                                 static_cast<uint8_t>(checker ? 240 : y * 255 / side),
                                                                 static_cast<uint8_t>(120 + noise), 255});
            }
        const std::string size = std::to_string(texture.width()) + "x" + std::to_string(texture.height());
        files.emplace_back("png " + size, texture.EncodeToPng().value());
        for (int quality : {30, 75, 100})
            files.emplace_back("jpg q" + std::to_string(quality) + " " + size, texture.EncodeToJpg(quality).value());
    }
    return files;
}

TEST(LzfCompress, RoundTripsThroughAnIndependentDecompressor) {
    std::vector<std::pair<std::string, Bytes>> inputs = PictureFiles();
    // Lengths on both sides of the limits: 32 for a literal run, 8192 for the reach of a reference
    // and 65536, plus one input of more than 3 million bytes.
    const size_t sizes[] = {0,    1,    2,    3,     4,     5,     31,    32,    33,     34,
                            64,   65,   100,  8191,  8192,  8193,  8194,  65535, 65536,  65537,
                            (3u << 20) + 5};
    for (Kind kind : {Kind::Random, Kind::Repetitive, Kind::Text, Kind::Runs, Kind::Zeros})
        for (size_t n : sizes) inputs.emplace_back(std::string(Name(kind)) + " " + std::to_string(n), Make(kind, n));
    for (const auto& [name, input] : inputs) {
        SCOPED_TRACE(name);
        const Bytes compressed = LZF_CompressTexture::Compress(input);
        // Stops at the first stream that does not restore, since the shape check below assumes a
        // valid one.
        ASSERT_EQ(Restore(compressed, input.size()), input);
        ExpectShape(compressed, input.size());
    }
}

// The algorithm one byte at a time, exactly as written down for the format, with no shortcut:
// the compressor's word compares, block copies and split loops must not change a single byte.
Bytes PlainCompress(const Bytes& in) {
    const size_t n = in.size();
    if (n == 0) return {};
    // Each slot holds the last input position seen with that hash. 0 also stands for an empty
    // slot, which is why position 0 can never serve as a match source.
    std::vector<int64_t> table(16384, 0);
    // Unsigned arithmetic wraps on purpose and the mask keeps the shift within 0 to 31. For h = 1:
    // 1 ^ 32 = 33, the shift is 10 - 5 = 5, and 33 >> 5 gives slot 1.
    auto slot = [](uint32_t h) { return ((h ^ (h << 5)) >> ((10u - 5u * h) & 31u)) & 16383u; };
    Bytes out;
    size_t lit = 0, p = 0;
    // Rolls along the input: at p it covers the bytes from p - 1 to p + 2, with older ones pushed
    // out at the top. The same three bytes can therefore land in different slots when the byte
    // before them differs.
    uint32_t h = n >= 2 ? in[0] * 256u + in[1] : 0;
    // Writes the lit bytes that end just before p, so it has to run before p moves on past a
    // match. It needs lit to be at least 1, because the control byte holds lit - 1.
    auto literals = [&] {
        out.push_back(static_cast<uint8_t>(lit - 1));
        for (size_t k = p - lit; k < p; ++k) out.push_back(in[k]);
        lit = 0;
    };
    for (;;) {
        if (p + 2 < n) {
            h = h * 256u + in[p + 2];
            const uint32_t s = slot(h);
            const int64_t r = table[s];
            table[s] = static_cast<int64_t>(p);
            // The distance less one, as the stream stores it. Values below 8192 fit its 13 bits.
            const int64_t off = static_cast<int64_t>(p) - r - 1;
            // p + 4 < n leaves room for the shortest match of three bytes and two literals after
            // it. r > 0 is tested before the input is read at r, and the slot is updated whether
            // or not a match follows.
            if (off < 8192 && p + 4 < n && r > 0 && in[r] == in[p] && in[r + 1] == in[p + 1] && in[r + 2] == in[p + 2]) {
                // Stops two bytes before the end, so the stream always finishes with literals, and
                // at 264, the most the long form can hold.
                const size_t maxlen = std::min<size_t>(n - p - 2, 264);
                size_t len = 3;
                while (len < maxlen && in[r + len] == in[p + len]) ++len;
                if (lit > 0) literals();
                // Lengths 3 to 8 fit the top three bits as 1 to 6. From 9 on, those bits are 7
                // (224 = 7 * 32) and a second byte holds len - 9, which is 0 to 255. For length 14
                // and off 5 this gives E0 05 05.
                if (len - 2 < 7) {
                    out.push_back(static_cast<uint8_t>((len - 2) * 32 + off / 256));
                } else {
                    out.push_back(static_cast<uint8_t>(224 + off / 256));
                    out.push_back(static_cast<uint8_t>(len - 9));
                }
                out.push_back(static_cast<uint8_t>(off % 256));
                // Only the last two positions of the match are entered in the table, not those
                // inside it. The first hash starts afresh from three bytes. Reading in[p + len +
                // 1] stays inside the input because maxlen kept two bytes free.
                const uint32_t h1 = in[p + len - 2] * 65536u + in[p + len - 1] * 256u + in[p + len];
                table[slot(h1)] = static_cast<int64_t>(p + len - 2);
                h = h1 * 256u + in[p + len + 1];
                table[slot(h)] = static_cast<int64_t>(p + len - 1);
                p += len;
                continue;
            }
        }
        if (p == n) break;
        ++lit;
        ++p;
        // A control byte for literals can stand for 32 at most, so a full run is written at once
        // and a new one begins.
        if (lit == 32) literals();
    }
    if (lit > 0) literals();
    return out;
}

TEST(LzfCompress, MatchesThePlainAlgorithmByteForByte) {
    std::vector<std::pair<std::string, Bytes>> inputs = PictureFiles();
    // 5 kinds, 15 lengths and 3 seeds make 225 inputs besides the pictures. The lengths from 263
    // to 267 lie around the longest match. Zeros ignore the seed, so they repeat.
    for (Kind kind : {Kind::Random, Kind::Repetitive, Kind::Text, Kind::Runs, Kind::Zeros})
        for (size_t n : {0, 1, 2, 5, 11, 12, 13, 40, 263, 264, 265, 266, 267, 5000, 100000})
            for (uint32_t seed : {1u, 2u, 3u})
                inputs.emplace_back(std::string(Name(kind)) + " " + std::to_string(n), Make(kind, n, seed));
    for (const auto& [name, input] : inputs) {
        SCOPED_TRACE(name);
        ASSERT_EQ(LZF_CompressTexture::Compress(input), PlainCompress(input));
    }
}

// A repeat 8192 bytes back is still found; one byte further it is out of reach.
TEST(LzfCompress, ReachesBackAtMostTheWindow) {
    for (size_t distance : {size_t{8192}, size_t{8193}}) {
        SCOPED_TRACE(distance);
        // Random bytes hold next to no repeats, so the 200 bytes copied from the start are the
        // only real match. Position 0 cannot be a source, so the match begins with the second
        // copied byte.
        Bytes input = Make(Kind::Random, distance);
        input.insert(input.end(), input.begin(), input.begin() + 200);
        const Bytes compressed = LZF_CompressTexture::Compress(input);
        ASSERT_EQ(Restore(compressed, input.size()), input);
        bool usedWindowEdge = false;
        for (const Token& t : Tokens(compressed)) usedWindowEdge |= !t.literal && t.distance == 8192;
        EXPECT_EQ(usedWindowEdge, distance == 8192);
        // The size if nothing matched. For distance 8192 that is 8392 + 263 = 8655 bytes; finding
        // the repeat saves nearly 200, missing it saves almost nothing, and 150 separates the two.
        const size_t allLiterals = input.size() + (input.size() + 31) / 32;
        EXPECT_EQ(compressed.size() < allLiterals - 150, distance == 8192) << compressed.size();
    }
}

// Slots left over from an earlier input would offer matches that this input never had.
TEST(LzfCompress, ForgetsEarlierInputs) {
    // This input leaves position 1 in the slot for "abc" after "Z". The later one also has "abc"
    // at position 1, but after "X", and "Zabc" further on. A leftover slot would turn that second
    // "abc" into a match with distance 4, where a fresh table finds none and writes 13 literals.
    const Bytes earlier = Of("Zabcdefgh");
    const Bytes later = Of("XabcZabcdefgh");
    const Bytes alone = Hex("0C 58 61 62 63 5A 61 62 63 64 65 66 67 68");
    LZF_CompressTexture::Compress(earlier);
    EXPECT_EQ(LZF_CompressTexture::Compress(later), alone);
    Bytes out(64);
    // Fills the table again, so that the direct call is tested after an earlier input just as
    // Compress was.
    LZF_CompressTexture::Compress(earlier);
    out.resize(static_cast<size_t>(LZF_CompressTexture::lzf_compress(later, out)));
    EXPECT_EQ(out, alone);
}

}  // namespace
