/*
 * Checks Base64 encoding and decoding against known pairs, over all byte values, and on damaged
 * text. Decoding returns a result that holds either the bytes or an error message, so refusals are
 * tested without exceptions.
 */
#include "engine/data/Base64.h"

#include <gtest/gtest.h>

namespace engine::data {
namespace {

std::string AsText(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

TEST(Base64, EncodesAndDecodesTheStandardVectors) {
    // RFC 4648, section 10.
    const std::pair<std::string_view, std::string_view> vectors[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (auto [plain, encoded] : vectors) {
        SCOPED_TRACE(plain);
        EXPECT_EQ(Base64Encode(plain), encoded);
        auto decoded = Base64Decode(encoded);
        ASSERT_TRUE(decoded) << decoded.error();
        EXPECT_EQ(AsText(*decoded), plain);
    }
}

TEST(Base64, RoundTripsEveryByteValueWithoutLineBreaks) {
    std::vector<std::uint8_t> bytes;
    // 256 leaves a remainder of 1 when divided by 3, so each repeat starts at another place in the
    // three-byte groups than the one before it.
    for (int repeat = 0; repeat < 4; ++repeat)
        for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<std::uint8_t>(b));
    std::string text = Base64Encode(bytes);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_TRUE(text.find('+') != std::string::npos && text.find('/') != std::string::npos);
    auto decoded = Base64Decode(text);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, bytes);
}

TEST(Base64, SkipsWhiteSpaceAndRefusesDamagedText) {
    auto spaced = Base64Decode(" Zm9v\r\nYmFy \n");
    ASSERT_TRUE(spaced);
    EXPECT_EQ(AsText(*spaced), "foobar");

    // In order: two lengths that are not multiples of four, a foreign character, too much padding,
    // padding in the middle, padding in front, the URL-style alphabet, and data after the padding.
    for (std::string_view bad : {"Zm9", "Zm9vY", "Zm$v", "Z===", "Zm=v", "=Zm9", "Zm9v-_==", "Zg==Zg=="}) {
        SCOPED_TRACE(bad);
        auto decoded = Base64Decode(bad);
        EXPECT_FALSE(decoded);
        EXPECT_FALSE(decoded.error().empty());
    }
}

}  // namespace
}  // namespace engine::data
