/*
 * Checks the SHA-512 and MD5 functions, which return the digest as hex text, against known results
 * and for equal treatment of text and raw bytes. Each table row is tried in lower case, the
 * default, and in upper case.
 */
#include "engine/data/Digest.h"

#include <gtest/gtest.h>

namespace engine::data {
namespace {

struct DigestCase {
    std::string_view input;
    // Expected digests are in lower case: 128 digits for SHA-512, which the table splits over two
    // literals, and 32 for MD5.
    std::string_view sha512;
    std::string_view md5;
};

// Published test vectors (FIPS 180-2 for SHA-512, RFC 1321 for MD5).
const DigestCase kVectors[] = {
    {"abc",
     "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd"
     "454d4423643ce80e2a9ac94fa54ca49f",
     "900150983cd24fb0d6963f7d28e17f72"},
    {"",
     "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2877eec2f"
     "63b931bd47417a81a538327af927da3e",
     "d41d8cd98f00b204e9800998ecf8427e"},
    {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrs"
     "mnopqrstnopqrstu",
     "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018501d289e4900f7e4331b99dec4b5433a"
     "c7d329eeb6dd26545e96e55b874be909",
     "03dd8807a93175fb062dfb55dc7d359c"},
};

std::string Upper(std::string_view hex) {
    std::string out(hex);
    // The cast to unsigned char is needed because toupper is undefined for negative values.
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

TEST(Digest, MatchesPublishedVectorsInBothCases) {
    for (const auto& v : kVectors) {
        SCOPED_TRACE(v.input);
        EXPECT_EQ(Sha512Hex(v.input), v.sha512);
        EXPECT_EQ(Md5Hex(v.input), v.md5);
        EXPECT_EQ(Sha512Hex(v.input, HexCase::Upper), Upper(v.sha512));
        EXPECT_EQ(Md5Hex(v.input, HexCase::Upper), Upper(v.md5));
    }
}

TEST(Digest, HashesTextAsItsUtf8BytesAndBytesAsGiven) {
    const std::uint8_t bytes[] = {0xD0, 0xB4, 0x00, 0xFF};
    // The length is passed explicitly; built from the pointer alone, the string would end at the
    // zero byte.
    std::string text(reinterpret_cast<const char*>(bytes), sizeof bytes);
    EXPECT_EQ(Md5Hex(std::span<const std::uint8_t>(bytes)), Md5Hex(text));
    EXPECT_EQ(Sha512Hex(std::span<const std::uint8_t>(bytes)), Sha512Hex(text));
    // A function that stopped at the zero would hash just the first two bytes and give the same
    // digest for both.
    EXPECT_NE(Md5Hex(text), Md5Hex(text.substr(0, 2)));  // the embedded zero byte is hashed
}

}  // namespace
}  // namespace engine::data
