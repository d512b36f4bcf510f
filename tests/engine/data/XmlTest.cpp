/*
 * Records described by macros are written to XML and read back without hand-written code for each
 * type. The first test fixes the exact output, the second sends a filled object through both
 * directions, and the last two feed the reader unusual and broken documents. Reading starts from a
 * default-constructed object, so the defaults of Profile show through wherever a document is
 * silent.
 */
#include "engine/data/Xml.h"

#include <gtest/gtest.h>

namespace game {

enum class Role { Warrior = 0, Rogue = 1, Mage = 2, Priest = 3 };
// The enumerator names listed here are the text found in the document; the numbers are not
// written.
ENGINE_ENUM(Role, Warrior, Rogue, Mage, Priest);

struct LevelInfo {
    bool show = false;
    std::string name;
    std::int32_t score = 0;
};
ENGINE_RECORD(LevelInfo, show, name, score);

struct Marker {
    std::string label;
};
// The given name replaces the type's own where the record is a list item. As a field, a Marker is
// written under the field's name, such as someObject.
ENGINE_RECORD_NAMED(Marker, "MarkerObject", label);

struct Profile {
    std::shared_ptr<Marker> someObject;
    Role playerClass = Role::Mage;
    // The two default items let the tests tell a list that was read from one that was left alone.
    std::vector<LevelInfo> levels{{false, "Funky Town", 5}, {false, "Spooky Town", 2}};
    std::optional<float> speed;
    std::vector<std::int32_t> numbers;
    std::vector<std::shared_ptr<Marker>> markers;
    std::string motto;
    double weight = 0;
};
// Elements are written in the order of this list, so reordering it changes the expected text
// below.
ENGINE_RECORD(Profile, someObject, playerClass, levels, speed, numbers, markers, motto, weight);

}  // namespace game

namespace engine::data {
namespace {

using game::Profile;

TEST(Xml, WritesTheObjectSerializerLayout) {
    Profile profile;
    profile.levels[1].show = true;
    profile.numbers = {3, -4};
    // A null pointer and an empty optional leave no element at all, which is why someObject and
    // speed are absent. An empty list and an empty string still appear, as self-closing elements.
    EXPECT_EQ(ToXml(profile),
              "<?xml version=\"1.0\" encoding=\"utf-16\"?>\n"
              "<Profile xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
              "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">\n"
              "  <playerClass>Mage</playerClass>\n"
              "  <levels>\n"
              "    <LevelInfo>\n"
              "      <show>false</show>\n"
              "      <name>Funky Town</name>\n"
              "      <score>5</score>\n"
              "    </LevelInfo>\n"
              "    <LevelInfo>\n"
              "      <show>true</show>\n"
              "      <name>Spooky Town</name>\n"
              "      <score>2</score>\n"
              "    </LevelInfo>\n"
              "  </levels>\n"
              "  <numbers>\n"
              "    <int>3</int>\n"
              "    <int>-4</int>\n"
              "  </numbers>\n"
              "  <markers />\n"
              "  <motto />\n"
              "  <weight>0</weight>\n"
              "</Profile>");
}

TEST(Xml, RoundTripsPresentReferencesEscapesAndNumbers) {
    Profile profile;
    profile.someObject = std::make_shared<game::Marker>(game::Marker{"<tree & \"rock\">"});
    profile.playerClass = game::Role::Priest;
    profile.levels = {{true, "  spaced  ", -7}};
    profile.speed = 0.1f;
    // A null in a list cannot simply be left out as a null field is, or the list would come back
    // with one item instead of two. It is written as an element marked nil.
    profile.markers = {std::make_shared<game::Marker>(game::Marker{"m"}), nullptr};
    // XML readers turn a raw carriage return and newline into a single newline, so the return must
    // be written as an escape to survive.
    profile.motto = "line\r\none\ttab \xD0\x94\xF0\x9F\x98\x80";
    profile.weight = 1e-300;
    std::string xml = ToXml(profile);
    EXPECT_NE(xml.find("<someObject>\n    <label>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<MarkerObject xsi:nil=\"true\" />"), std::string::npos) << xml;

    auto back = FromXml<Profile>(xml);
    ASSERT_TRUE(back) << back.error();
    // Writing the object again must give the same text, which also covers fields not compared one
    // by one below.
    EXPECT_EQ(ToXml(*back), xml);
    ASSERT_TRUE(back->someObject);
    EXPECT_EQ(back->someObject->label, "<tree & \"rock\">");
    ASSERT_EQ(back->levels.size(), 1u);
    EXPECT_EQ(back->levels[0].name, "  spaced  ");
    EXPECT_EQ(back->speed, 0.1f);
    ASSERT_EQ(back->markers.size(), 2u);
    EXPECT_FALSE(back->markers[1]);
    EXPECT_EQ(back->motto, profile.motto);
    EXPECT_EQ(back->weight, 1e-300);
}

TEST(Xml, ReadsLooseLayoutsAndKeepsDefaultsForMissingElements) {
    // UTF-16 declared on UTF-8 text, other namespace declarations, no indentation, unknown
    // elements, a namespaced root, CDATA, blanks around numbers.
    const char* text =
        "<?xml version=\"1.0\" encoding=\"utf-16\"?>"
        "<p:Profile xmlns:p=\"urn:x\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"><unknown><a/></unknown>"
        "<levels><LevelInfo><score> 9 </score><name><![CDATA[a<b]]></name></LevelInfo></levels>"
        "<playerClass> Rogue </playerClass><weight>2.5E+3</weight></p:Profile>";
    auto profile = FromXml<Profile>(text);
    ASSERT_TRUE(profile) << profile.error();
    EXPECT_EQ(profile->playerClass, game::Role::Rogue);
    ASSERT_EQ(profile->levels.size(), 1u);  // the document's items replace the default two
    EXPECT_EQ(profile->levels[0].score, 9);
    EXPECT_EQ(profile->levels[0].name, "a<b");
    // The item has no show element, so the field keeps the record's own default.
    EXPECT_FALSE(profile->levels[0].show);
    EXPECT_EQ(profile->weight, 2500.0);
    EXPECT_FALSE(profile->someObject);

    auto bare = FromXml<Profile>("<Profile/>");
    ASSERT_TRUE(bare) << bare.error();
    // With no levels element the two default items stay, whereas a document that has one replaces
    // them.
    EXPECT_EQ(bare->levels.size(), 2u);
    EXPECT_EQ(bare->playerClass, game::Role::Mage);
}

TEST(Xml, RefusesMalformedDocumentsAndWrongValues) {
    // The first five rows are not well-formed documents with a single root, and the sixth has the
    // wrong root name. The others are well-formed but hold a value the field cannot take: an
    // unknown enumerator, a non-number, an integer one past the limit, a word that is no boolean,
    // and a double that overflows.
    const std::string_view bad[] = {
        "",
        "not xml",
        "<Profile>",
        "<Profile><levels></Profile>",
        "<Profile></Profile><Profile/>",
        "<Other/>",
        "<Profile><playerClass>Bard</playerClass></Profile>",
        "<Profile><levels><LevelInfo><score>x</score></LevelInfo></levels></Profile>",
        "<Profile><levels><LevelInfo><score>2147483648</score></LevelInfo></levels></Profile>",
        "<Profile><levels><LevelInfo><show>yes</show></LevelInfo></levels></Profile>",
        "<Profile><weight>1e999</weight></Profile>",
    };
    for (std::string_view text : bad) {
        SCOPED_TRACE(text);
        auto profile = FromXml<Profile>(text);
        EXPECT_FALSE(profile);
        // A refusal must also carry a message, though its wording is left open.
        EXPECT_FALSE(profile.error().empty());
    }
}

}  // namespace
}  // namespace engine::data
