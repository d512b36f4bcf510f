/*
 * Writes values with an Encoder and reads the bytes back with a Decoder, checking exact values,
 * damaged input and the rounding of poses. The bytes carry no marks of type, so reads must follow
 * the order and types of the writes. A read that fails marks the Decoder as failed instead of
 * throwing, and Ok() tells.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "engine/net/Decoder.h"
#include "engine/net/Encoder.h"
#include "engine/net/Quantise.h"

namespace {

using namespace engine::net;

TEST(WireTest, ValuesRoundTrip) {
    Encoder e;
    e.U8(200);
    e.U16(65000);
    e.U32(4000000000u);
    e.Varint(0);
    e.Varint(300);
    e.Varint(~uint64_t{0});
    e.I32(-1);
    e.I32(std::numeric_limits<int32_t>::min());
    e.F32(-2.5f);
    e.Bool(true);
    e.Text("Grüße");
    e.Text("");
    e.Vec3({1, -2, 3.5f});
    Decoder d(e.bytes());
    EXPECT_EQ(d.U8(), 200);
    EXPECT_EQ(d.U16(), 65000);
    EXPECT_EQ(d.U32(), 4000000000u);
    EXPECT_EQ(d.Varint(), 0u);
    EXPECT_EQ(d.Varint(), 300u);
    EXPECT_EQ(d.Varint(), ~uint64_t{0});
    EXPECT_EQ(d.I32(), -1);
    EXPECT_EQ(d.I32(), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(d.F32(), -2.5f);
    EXPECT_TRUE(d.Bool());
    EXPECT_EQ(d.Text(), "Grüße");
    EXPECT_EQ(d.Text(), "");
    EXPECT_EQ(d.Vec3(), glm::vec3(1, -2, 3.5f));
    EXPECT_TRUE(d.Ok());
    // Every byte written was read, so no value took more or fewer bytes than it was given.
    EXPECT_TRUE(d.AtEnd());
}

TEST(WireTest, DamagedInputFailsTheDecoder) {
    Encoder longText;
    // A length one above the limit, with no text behind it.
    longText.Varint(Decoder::kMaxText + 1);
    Encoder nan;
    nan.F32(std::numeric_limits<float>::quiet_NaN());
    Encoder badBool;
    badBool.U8(2);
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        std::function<void(Decoder&)> read;
    } cases[] = {
        {"truncated u32", {1, 2, 3}, [](Decoder& d) { d.U32(); }},
        {"text longer than the packet", {5, 'a'}, [](Decoder& d) { d.Text(); }},
        {"text over the limit", longText.bytes(), [](Decoder& d) { d.Text(); }},
        {"endless varint", std::vector<uint8_t>(11, 0xff), [](Decoder& d) { d.Varint(); }},
        {"not a number", nan.bytes(), [](Decoder& d) { d.F32(); }},
        {"bool that is neither", badBool.bytes(), [](Decoder& d) { d.Bool(); }},
        {"empty", {}, [](Decoder& d) { d.U8(); }},
    };
    for (const auto& c : cases) {
        Decoder d(c.bytes);
        c.read(d);
        EXPECT_FALSE(d.Ok()) << c.what;
        // Reads after a failure give zero, even where bytes are left, as in {5, 'a'}. A caller can
        // therefore read a whole message and ask Ok() once.
        EXPECT_EQ(d.U32(), 0u) << c.what;  // and stays failed
    }
}

TEST(WireTest, PosesAreTenBytesWithinTheirStatedPrecision) {
    const glm::vec3 positions[] = {{0, 0, 0}, {1.23f, -4.56f, 7.89f}, {511.9f, -511.9f, 0.01f}, {-0.004f, 250, -100}};
    for (const auto& p : positions) {
        Encoder e;
        e.Position(p);
        ASSERT_EQ(e.size(), 6u);
        Decoder d(e.bytes());
        const glm::vec3 back = d.Position();
        // Rounding to the nearest step is off by at most half a step; the small extra covers float
        // arithmetic.
        for (int i = 0; i < 3; ++i) EXPECT_LE(std::fabs(back[i] - p[i]), Quantise::kPositionStep / 2 + 1e-5f);
    }
    {
        Encoder e;
        e.Position({5000, -5000, 0});  // beyond the range: clamped, not wrapped
        Decoder d(e.bytes());
        const glm::vec3 back = d.Position();
        EXPECT_NEAR(back.x, Quantise::kPositionLimit, 1e-3f);
        EXPECT_NEAR(back.y, -Quantise::kPositionLimit, 1e-3f);
    }
    const glm::quat rotations[] = {
        glm::quat(1, 0, 0, 0),
        glm::angleAxis(3.1f, glm::normalize(glm::vec3(1, 2, 3))),
        glm::angleAxis(-1.0f, glm::vec3(0, 1, 0)),
        glm::quat(-0.5f, 0.5f, -0.5f, 0.5f),
        glm::quat(0, 0, 0, -1),
    };
    for (const auto& q : rotations) {
        Encoder e;
        e.Rotation(q);
        ASSERT_EQ(e.size(), 4u);
        Decoder d(e.bytes());
        const glm::quat back = d.Rotation();
        // q and -q are the same rotation, so the sign is dropped: (0, 0, 0, -1) may come back as
        // (0, 0, 0, 1), with a dot of -1.
        const float dot = std::fabs(glm::dot(back, glm::normalize(q)));
        // Rounding can lift the dot above 1, where acos gives NaN. A dot of 0.999999 is about 0.16
        // degrees, just within the limit.
        const float angleDegrees = glm::degrees(2.0f * std::acos(std::min(1.0f, dot)));
        EXPECT_LT(angleDegrees, 0.2f);
    }
}

}  // namespace
