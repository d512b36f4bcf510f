/*
 * Runs the LZFCompressTexture action inside a small state machine and checks the text it writes,
 * the lines it logs and that the graph moves on. Each case builds a machine with given fields,
 * puts a picture in its variable, steps one frame and reads the variables and the log. Expected
 * text is built from the same encoder, compressor and Base64 steps, then unpacked again by a
 * separate decompressor. The size formatter is tested on its own. The current culture is shared
 * state that affects its output, so it is set before any size is formatted.
 */
#include "media/LZFCompressTexture.h"

#include <gtest/gtest.h>
#include <lzf.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/data/Base64.h"
#include "engine/data/Culture.h"
#include "engine/fsm/Graph.h"
#include "engine/fsm/StateMachine.h"
#include "engine/graphics/Texture.h"
#include "media/LZF_CompressTexture.h"
#include "tests/support/Harness.h"

namespace {

using Bytes = std::vector<uint8_t>;
using engine::LogLevel;
using engine::fsm::StateMachine;
using engine::fsm::Var;
using engine::graphics::Texture;
using nlohmann::json;

// Compared as part of the logged text, markup included, so a change of wording or colour in the
// action has to be repeated here.
constexpr const char* kEmptyInput =
    "<b>[LZFCompressionTexture]</b><color=#FF9900ff> Empty Input - Please review!</color>";
constexpr const char* kStringSize = "<b>[LZFCompressionTexture]</b><color=#5E9DC8ff> String Size: </color>";

// 96 by 64 opaque pixels: red rises with x up to 190, green with y up to 189, and blue alternates
// between 200 and 40 in squares of 8 pixels. The highest values fit a byte, so nothing wraps.
std::shared_ptr<Texture> Picture() {
    auto texture = std::make_shared<Texture>(96, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 96; ++x)
            texture->SetPixel(x, y, engine::graphics::Color32{static_cast<uint8_t>(x * 2), static_cast<uint8_t>(y * 3),
                                                              static_cast<uint8_t>((x / 8 + y / 8) % 2 ? 200 : 40), 255});
    return texture;
}

// What a reader of the text gets back: Base64 decoded, then LZF-decompressed by the
// independent decompressor.
std::optional<Bytes> Unpack(const std::string& text) {
    auto packed = engine::data::Base64Decode(text);
    if (!packed || packed->empty()) return std::nullopt;
    // The unpacked size is not stored in the text, so the buffer is a generous guess.
    // lzf_decompress returns 0 both for a stream that does not fit and for a damaged one, and
    // either becomes nullopt.
    Bytes out(packed->size() * 64 + 1024);
    const unsigned n = lzf_decompress(packed->data(), static_cast<unsigned>(packed->size()), out.data(),
                                      static_cast<unsigned>(out.size()));
    if (n == 0) return std::nullopt;
    out.resize(n);
    return out;
}

class LZFCompressTextureTest : public engine::test::EngineTest {
protected:
    // The actions are registered before any graph is used, because the graph names its action by
    // text. The culture fixes the decimal point.
    void SetUp() override {
        RegisterMediaActions();
        engine::data::SetCurrentCulture("en-US");
    }

    // A machine on the scene object "painter" whose first state holds the action, set up by
    // name as a graph file would, and moves on to "done" once the action finishes.
    StateMachine& Machine(json fields) {
        auto graph = engine::fsm::GraphBuilder("compress picture")
                         .Texture("picture")
                         .Text("text", "before")
                         .State("compress")
                         .Action("LZFCompressTexture")
                         .On("FINISHED", "done")
                         .State("done")
                         .Build();
        // Build leaves the action without fields, so they are put in here, before Use reads the
        // graph.
        graph.states[0].actions[0].fields = std::move(fields);
        // Each call creates one more object called "painter", so a test that loops over cases ends
        // up with several.
        auto& machine = engine::SceneObject::Create("painter")->Add<StateMachine>();
        EXPECT_TRUE(machine.Use(graph).ok());
        return machine;
    }

    // Works only while "compress" has this action as its first one. An empty list makes at()
    // throw, and an action of another type would give a null pointer.
    static LZFCompressTexture& ActionOf(StateMachine& machine) {
        return *dynamic_cast<LZFCompressTexture*>(machine.ActionsOf("compress").at(0));
    }
};

TEST_F(LZFCompressTextureTest, WritesTheCompressedPictureAsBase64) {
    const auto picture = Picture();
    // The first case sets no quality and expects the bytes of quality 75, which pins the default.
    // The expected bytes come from encoding the same picture again, so the encoder has to give
    // equal output for equal input.
    const struct {
        const char* name;
        json extra;
        Bytes expected;
        bool png;
    } cases[] = {
        {"jpg at the default quality", json::object(), picture->EncodeToJpg(75).value(), false},
        {"jpg at quality 20", {{"jpgQuality", 20}}, picture->EncodeToJpg(20).value(), false},
        {"png", {{"imageType", "Png"}}, picture->EncodeToPng().value(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        json fields = {{"textureInput", Var("picture")}, {"stringOutput", Var("text")}};
        // Adds the case's own fields to the two common ones; a key present in both would take the
        // case's value.
        fields.update(c.extra);
        auto& machine = Machine(fields);
        // The variables come from the graph, so the picture can be set only after Use, and it has
        // to be there before the frame runs.
        machine.Variables().SetTexture("picture", picture);
        Step();

        EXPECT_EQ(machine.ActiveStateName(), "done");
        const std::string text = machine.Variables().GetText("text").value();
        EXPECT_EQ(text, engine::data::Base64Encode(LZF_CompressTexture::Compress(c.expected)));
        // The comparison above uses the same compressor on both sides and would miss an error in
        // it. Unpacking with the other implementation catches that.
        EXPECT_EQ(Unpack(text), c.expected);
        const auto& action = ActionOf(machine);
        // Only the array of the chosen format keeps the encoded picture. The other one stays
        // empty, and the compressed bytes are no longer held once the text is written.
        EXPECT_EQ(c.png ? action.pngByte : action.jpgByte, c.expected);
        EXPECT_TRUE((c.png ? action.jpgByte : action.pngByte).empty());
        EXPECT_TRUE(action.compressed.empty());
    }
    EXPECT_TRUE(engine.NotLogged(LogLevel::Warning));
}

TEST_F(LZFCompressTextureTest, LogsTheTextSizeWhenAsked) {
    for (bool sizeDebug : {true, false}) {
        // Without this, the line logged in the round with sizeDebug on would still be found in the
        // round with it off.
        log().Clear();
        auto& machine = Machine({{"textureInput", Var("picture")}, {"stringOutput", Var("text")},
                                 {"imageType", "Png"}, {"sizeDebug", sizeDebug}});
        machine.Variables().SetTexture("picture", Picture());
        Step();
        // The reported size is the length of the Base64 text, not of the compressed bytes, which
        // are about a quarter smaller.
        const auto size = static_cast<int64_t>(machine.Variables().GetText("text")->size());
        const std::string line = kStringSize + LZFCompressTexture::BytesToString(size);
        bool found = false;
        // Level, text and object name must all match in one and the same line.
        for (const auto& l : log().Lines()) found |= l.level == LogLevel::Info && l.text == line && l.context == "painter";
        EXPECT_EQ(found, sizeDebug) << line;
    }
}

// Without a picture, or with one whose pixels may not be read, the action says so, leaves
// the output alone and still finishes, so the graph moves on.
TEST_F(LZFCompressTextureTest, ReportsAMissingOrUnreadablePicture) {
    auto unreadable = Picture();
    unreadable->SetReadable(false);
    // The first case gives the field a JSON null instead of a variable, the second names a
    // variable that holds no picture. Both must end in the same warning, while the unreadable
    // picture is an error.
    const struct {
        const char* name;
        json textureInput;
        std::shared_ptr<Texture> picture;
        LogLevel level;
        const char* text;
    } cases[] = {
        {"unset", nullptr, nullptr, LogLevel::Warning, kEmptyInput},
        {"no picture in the variable", Var("picture"), nullptr, LogLevel::Warning, kEmptyInput},
        {"unreadable picture", Var("picture"), unreadable, LogLevel::Error, "not readable"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log().Clear();
        auto& machine = Machine({{"textureInput", c.textureInput}, {"stringOutput", Var("text")}});
        machine.Variables().SetTexture("picture", c.picture);
        Step();
        EXPECT_EQ(machine.ActiveStateName(), "done");
        // "before" is the value the graph gave the variable, so finding it shows that the action
        // wrote nothing.
        EXPECT_EQ(machine.Variables().GetText("text"), "before");
        // Stops the test here if the log is empty, because the next line takes element 0. It also
        // rules out a second message about the same problem.
        ASSERT_EQ(log().Lines().size(), 1u);
        const auto& line = log().Lines()[0];
        EXPECT_EQ(line.level, c.level);
        EXPECT_NE(line.text.find(c.text), std::string::npos) << line.text;
        EXPECT_EQ(line.context, "painter");
    }
}

TEST(BytesToString, WritesOneDecimalOfTheLargestFittingUnit) {
    engine::data::SetCurrentCulture("en-US");
    // 64-bit arithmetic is needed, as EB is 2 to the power 60. The largest int64_t is one less
    // than 8 EB and rounds up to it; the smallest has no positive counterpart, so the formatter
    // cannot simply negate it.
    const int64_t KB = 1024, MB = KB * KB, EB = MB * MB * MB;
    const struct {
        int64_t count;
        const char* text;
    } cases[] = {
        {0, "0B"},
        {1, "1B"},
        {1000, "1000B"},
        {1023, "1023B"},
        {KB, "1KB"},
        {1536, "1.5KB"},
        {-1536, "-1.5KB"},
        {1126, "1.1KB"},       // 1.0996 rounds up
        {1075, "1KB"},         // 1.0498 rounds down
        {1280, "1.2KB"},       // 1.25: a tie goes to the even tenth
        {1792, "1.8KB"},       // 1.75: a tie goes to the even tenth
        {MB - 1, "1024KB"},    // still below one MB, rounded up to a whole 1024
        {MB, "1MB"},           // exact powers of 1024 take the larger unit
        {5 * MB + MB / 2, "5.5MB"},
        {EB, "1EB"},
        {std::numeric_limits<int64_t>::max(), "8EB"},
        {std::numeric_limits<int64_t>::min(), "-8EB"},
    };
    for (const auto& c : cases) EXPECT_EQ(LZFCompressTexture::BytesToString(c.count), c.text) << c.count;

    // Only the decimal sign changes with the culture: 1536 / 1024 is 1.5 and is written with a
    // comma. This comes last because the cases above need the point.
    engine::data::SetCurrentCulture("de-DE");
    EXPECT_EQ(LZFCompressTexture::BytesToString(1536), "1,5KB");
}

}  // namespace
