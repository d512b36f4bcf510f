// The school-client lzf command, run as the real executable.
#include <gtest/gtest.h>
#include <lzf.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "engine/data/Base64.h"
#include "engine/graphics/Texture.h"
#include "media/LZF_CompressTexture.h"
#include "tests/support/RunCommand.h"

namespace {

using Bytes = std::vector<uint8_t>;

using engine::test::Ran;

// The arguments are appended as they are, so a caller has to quote paths that may contain spaces.
Ran Client(const std::string& arguments) { return engine::test::RunCommand(std::string(SCHOOL_CLIENT) + " " + arguments); }

std::string WriteFile(const std::string& name, const Bytes& bytes) {
    const std::string path = testing::TempDir() + "lzf-command-" + name;
    // The stream is a temporary that closes at the end of the statement, so the bytes are on disk
    // before the path goes to another process. Writing the same name again replaces the file.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
}

Bytes Restore(const Bytes& compressed, size_t size) {
    // The spare byte exposes a stream that restores to one byte too many; an exact buffer would
    // make lzf_decompress return 0 instead. The result is cut to the length that call returns.
    Bytes out(size + 1);
    out.resize(lzf_decompress(compressed.data(), static_cast<unsigned>(compressed.size()), out.data(),
                              static_cast<unsigned>(out.size())));
    return out;
}

engine::graphics::Texture Picture() {
    engine::graphics::Texture texture(40, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            texture.SetPixel(x, y, engine::graphics::Color32{static_cast<uint8_t>(x * 6), static_cast<uint8_t>(y * 8), 90, 255});
    return texture;
}

TEST(LzfCommand, CompressWritesTheStreamOrItsBase64) {
    Bytes input;
    // Each block of 1000 bytes repeats the eleven characters, raised by the block's number: byte
    // 1003 is 'h' + 1 = 'i'. The repeats inside a block give the compressor something to shorten.
    for (int i = 0; i < 5000; ++i) input.push_back(static_cast<uint8_t>("school bus "[i % 11] + i / 1000));
    const std::string path = WriteFile("input", input);
    const Bytes expected = LZF_CompressTexture::Compress(input);

    const Ran raw = Client("lzf compress '" + path + "'");
    ASSERT_EQ(raw.status, 0);
    // The raw stream may contain zero bytes, so it is compared over its full length and without a
    // trailing newline; only the Base64 form ends in one.
    EXPECT_EQ(Bytes(raw.out.begin(), raw.out.end()), expected);
    EXPECT_EQ(Restore(expected, input.size()), input);

    const Ran text = Client("lzf compress --base64 '" + path + "'");
    ASSERT_EQ(text.status, 0);
    EXPECT_EQ(text.out, engine::data::Base64Encode(expected) + "\n");

    // An empty file is valid input: success with no output at all.
    const Ran empty = Client("lzf compress '" + WriteFile("empty", {}) + "'");
    EXPECT_EQ(empty.status, 0);
    EXPECT_EQ(empty.out, "");
}

TEST(LzfCommand, TexturePrintsWhatTheStateActionMakes) {
    const auto picture = Picture();
    const std::string path = WriteFile("picture.png", picture.EncodeToPng().value());
    // The file's picture is decoded and encoded again, as the action encodes its texture.
    const auto loaded = engine::graphics::Texture::FromPng(picture.EncodeToPng().value()).value();
    // The first JPEG case passes no quality and so fixes the default at 75. The last one checks
    // that --quality=90 is accepted with an equals sign and ahead of --jpg.
    const struct {
        const char* arguments;
        Bytes encoded;
    } cases[] = {
        {"--png", loaded->EncodeToPng().value()},
        {"--jpg", loaded->EncodeToJpg(75).value()},
        {"--jpg --quality 40", loaded->EncodeToJpg(40).value()},
        {"--quality=90 --jpg", loaded->EncodeToJpg(90).value()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const Ran run = Client(std::string("lzf texture ") + c.arguments + " '" + path + "'");
        ASSERT_EQ(run.status, 0);
        // The order matters: the picture is encoded first, that file's bytes are compressed, and
        // the result becomes Base64.
        EXPECT_EQ(run.out, engine::data::Base64Encode(LZF_CompressTexture::Compress(c.encoded)) + "\n");
    }
}

// A stream cut between two of its elements is a whole, shorter stream to any reader: it
// restores to the first part of the bytes, and the help says that the format cannot tell.
TEST(LzfCommand, AStreamCutBetweenElementsRestoresItsStartAndTheHelpSaysSo) {
    Bytes data;
    for (int i = 0; i < 40; ++i) data.push_back(static_cast<uint8_t>(i * 37 + 11));
    // Forty bytes without a repeat are literal runs of at most 32: the first element is its
    // header byte and 32 bytes.
    Bytes stream(data.size() * 2 + 16);
    stream.resize(lzf_compress(data.data(), static_cast<unsigned>(data.size()), stream.data(),
                               static_cast<unsigned>(stream.size())));
    // The remaining eight bytes need an element of their own, so the full stream is 33 + 9 = 42
    // bytes and the cut at 33 falls exactly between the two.
    ASSERT_GT(stream.size(), 33u);
    const std::string cut = WriteFile("cut.lzf", Bytes(stream.begin(), stream.begin() + 33));
    const Ran r = Client("lzf decompress " + cut);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, std::string(data.begin(), data.begin() + 32));
    const Ran help = Client("lzf decompress --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("cut between two of its"), std::string::npos) << help.out;
}

TEST(LzfCommand, RefusesWrongUseAndUnreadableFiles) {
    const std::string text = WriteFile("text", {'h', 'i'});
    const std::string picture = WriteFile("picture.png", Picture().EncodeToPng().value());
    // Status 2 stands for a wrong command line, such as --quality without --jpg or outside 1 to
    // 100. Status 1 stands for a correct command whose file is missing, is a directory or holds no
    // picture.
    const struct {
        std::string arguments;
        int status;
    } cases[] = {
        {"lzf", 2},
        {"lzf squash '" + text + "'", 2},
        {"lzf compress", 2},
        {"lzf compress --zip '" + text + "'", 2},
        {"lzf compress '" + text + "' '" + text + "'", 2},
        {"lzf compress '" + testing::TempDir() + "lzf-command-missing'", 1},
        {"lzf compress '" + testing::TempDir() + "'", 1},
        {"lzf texture '" + picture + "'", 2},
        {"lzf texture --png --jpg '" + picture + "'", 2},
        {"lzf texture --png --quality 50 '" + picture + "'", 2},
        {"lzf texture --jpg --quality 0 '" + picture + "'", 2},
        {"lzf texture --jpg --quality 101 '" + picture + "'", 2},
        {"lzf texture --jpg --quality high '" + picture + "'", 2},
        {"lzf texture --jpg '" + text + "'", 1},
    };
    for (const auto& c : cases) {
        const Ran run = Client(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments;
        // Nothing may reach standard output on failure, so a caller that redirects it never takes
        // an error text for data.
        EXPECT_EQ(run.out, "") << c.arguments;
    }
}

}  // namespace
