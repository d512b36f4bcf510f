/*
 * Turns comma-separated avatar codes into five layer pictures and follows such a code through a
 * state machine, a shared data object and a network message. The icon tests build their object
 * with Icon(), call SetAvatar and compare Shown() with picture names. Those names come from
 * comparing sprite pointers with what AvatarPictures::Load returns, so the checks need Load to
 * give the same sprite for the same name each time. The built-in pictures live in the engine's
 * resources, which one test changes and puts back.
 */
#include <array>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Resources.h"
#include "engine/core/SceneObject.h"
#include "engine/fsm/Graph.h"
#include "engine/fsm/StateMachine.h"
#include "engine/net/Decoder.h"
#include "engine/net/Encoder.h"
#include "engine/ui/Image.h"
#include "tests/support/Harness.h"
#include "world/Avatar.h"
#include "world/AvatarLoader.h"
#include "world/AvatarPictures.h"
#include "world/AvatarPicturesBuiltIn.h"
#include "world/AvatarScript.h"
#include "world/UserData.h"

namespace Tovak::Quadrel {
namespace {

using engine::SceneObject;
using engine::graphics::Sprite;
using engine::graphics::SpritePtr;
using engine::ui::Image;

class AvatarTest : public engine::test::EngineTest {
protected:
    // The picture every layer shows before a code applies (set in the scene).
    SpritePtr editorPicture = std::make_shared<Sprite>();
    engine::Ref<SceneObject> iconObject;

    // An icon whose five layers are the images of its first five children.
    Avatar& Icon() {
        // Each call builds a new icon and points iconObject at it, so a test that still needs an
        // earlier icon's object must hold its own reference.
        iconObject = SceneObject::Create("Avatar icon");
        // Creation order is layer order: the first field of a code reaches the first child and the
        // fifth field the last. All five start with editorPicture, so an untouched layer can be
        // told from a dressed one.
        for (const char* name : {"BG", "Body", "Face", "Hair", "Extra"})
            SceneObject::Create(name, &iconObject->transform())->Add<Image>().sprite = editorPicture;
        return iconObject->Add<Avatar>();
    }

    // What each layer shows: a picture's name, or "-" for the editor's picture.
    static std::array<std::string, 5> Shown(Avatar& a) {
        // Every pointer here is dereferenced below, so the icon must have all five images. The
        // icon with only two layers is checked through its single layers instead.
        Image* layers[] = {a.BGIcon(), a.BodyIcon(), a.FaceIcon(), a.HairIcon(), a.ExtraIcon()};
        std::array<std::string, 5> names;
        for (int i = 0; i < 5; ++i) names[i] = NameOf(layers[i]->sprite);
        return names;
    }

    // Searches the built-in names for the one whose loaded sprite is this very object. Anything
    // that matches none gives "-", so an emptied layer is tested by its null sprite and not by
    // this name.
    static std::string NameOf(const SpritePtr& sprite) {
        for (const auto& p : BuiltIn())
            if (AvatarPictures::Load(p) == sprite) return p;
        return "-";
    }

    // Walks the digits 1 to 6 for each layer. PictureName returns an optional-like value that is
    // dereferenced unchecked, so each of these digits must have a picture in every layer.
    static std::vector<std::string> BuiltIn() {
        std::vector<std::string> names;
        for (int layer = 0; layer < AvatarPictures::kLayers; ++layer)
            for (char d = '1'; d <= '6'; ++d) names.push_back(*AvatarPictures::PictureName(layer, std::string(1, d)));
        return names;
    }
};

TEST_F(AvatarTest, CodesChooseTheirLayerPictures) {
    using Names = std::array<std::string, 5>;
    // A field counts when it is one digit from 1 to 6 after blanks and tabs are trimmed; any other
    // field leaves just its own layer alone. In "5,,12, ,4" the middle three layers keep the
    // editor's picture while the first and last change. The extra layer has its own naming: 1 is
    // Extra Blank, 2 to 4 are Glasses 1 to 3, and 5 and 6 are Hat 1 and Hat 2.
    const struct {
        const char* code;
        Names shown;
    } cases[] = {
        {"1,2,3,4,5", {"BG 1", "Body 2", "Face 3", "Hair 4", "Hat 1"}},
        {" 6 , 6 ,6,\t6, 6 ", {"BG 6", "Body 6", "Face 6", "Hair 6", "Hat 2"}},
        {"2,3,4,5,2", {"BG 2", "Body 3", "Face 4", "Hair 5", "Glasses 1"}},
        {"3,1,1,1,3,9,x", {"BG 3", "Body 1", "Face 1", "Hair 1", "Glasses 2"}},  // fields after the fifth
        {"7,0,x,1,1", {"-", "-", "-", "Hair 1", "Extra Blank"}},
        {"5,,12, ,4", {"BG 5", "-", "-", "-", "Glasses 3"}},
        {"1,2,3,4", {"-", "-", "-", "-", "-"}},  // too few fields: nothing changes
        {"0,0,0,0,0", {"-", "-", "-", "-", "-"}},
        {"", {"-", "-", "-", "-", "-"}},
        {"1;2;3;4;5", {"-", "-", "-", "-", "-"}},
    };
    for (const auto& c : cases) {
        // A new icon for each case, so "-" means that this code set nothing, not that an earlier
        // one did.
        Avatar& avatar = Icon();
        avatar.SetAvatar(c.code);
        EXPECT_EQ(Shown(avatar), c.shown) << "code \"" << c.code << "\"";
    }
}

TEST_F(AvatarTest, ALaterCodeShowsItsOwnPicturesAndKeepsTheLayersItDoesNotSet) {
    // A list row filled again for another student must not keep the first student's avatar.
    Avatar& avatar = Icon();
    avatar.SetAvatar("1,2,3,4,5");
    // Holding the pointer keeps the first sprite alive, so the later comparison cannot succeed
    // through a new sprite at a reused address.
    const SpritePtr firstBody = avatar.body_sprite;
    // Fields four and five, "0" and "x", choose nothing, so Hair 4 and Hat 1 stay from the first
    // code.
    avatar.SetAvatar("6,2,1,0,x");
    EXPECT_EQ(Shown(avatar), (std::array<std::string, 5>{"BG 6", "Body 2", "Face 1", "Hair 4", "Hat 1"}));
    EXPECT_EQ(avatar.body_sprite, firstBody);  // the same picture is not loaded again
    EXPECT_EQ(avatar.bg_sprite, AvatarPictures::Load("BG 6"));
}

TEST_F(AvatarTest, LayersComeFromTheFieldsBeforeTheChildren) {
    auto& own = SceneObject::Create("Own background")->Add<Image>();
    Avatar& avatar = Icon();
    // Only the background field is set. It wins over the first child, which keeps the editor's
    // picture, while the other layers still come from the children at their usual positions: the
    // body is child 1, not child 0.
    avatar.bg = own;
    avatar.SetAvatar("4,4,4,4,4");
    EXPECT_EQ(NameOf(own.sprite), "BG 4");
    EXPECT_EQ(iconObject->Children()[0]->Find<Image>()->sprite, editorPicture);
    EXPECT_EQ(NameOf(iconObject->Children()[1]->Find<Image>()->sprite), "Body 4");
    EXPECT_EQ(avatar.BodyIcon(), iconObject->Children()[1]->Find<Image>());
}

TEST_F(AvatarTest, AnIconShortOfLayersAndAMissingPictureAreLoggedFailures) {
    auto object = SceneObject::Create("Two layers");
    SceneObject::Create("BG", &object->transform())->Add<Image>();
    // The child is there but carries no Image, so the body layer is null. The background is
    // dressed all the same and the gap is only warned about.
    SceneObject::Create("Body", &object->transform());  // no image
    Avatar& avatar = object->Add<Avatar>();
    avatar.SetAvatar("2,2,2,2,2");
    EXPECT_EQ(NameOf(avatar.BGIcon()->sprite), "BG 2");
    EXPECT_EQ(avatar.BodyIcon(), nullptr);
    EXPECT_TRUE(Logged(engine::LogLevel::Warning, "no image for its body layer"));

    // Registering comes first so that Unregister has an entry to take away.
    AvatarPictures::RegisterBuiltIn();
    engine::Resources::Unregister("Avatar/Hat 2.png");
    Avatar& icon = Icon();
    // A missing picture empties its layer: what the layer showed before is not what this code
    // asks for (in a list row, it is the previous student's picture).
    icon.SetAvatar("1,1,1,1,6");
    EXPECT_EQ(Shown(icon)[3], "Hair 1");
    EXPECT_EQ(icon.ExtraIcon()->sprite, nullptr);
    EXPECT_EQ(icon.extra_sprite, nullptr);
    EXPECT_TRUE(Logged(engine::LogLevel::Error, "no avatar picture Avatar/Hat 2"));
    // A real picture goes on in between, so the second missing one has something to clear; the
    // first time there was only the editor's picture.
    icon.SetAvatar("1,1,1,1,5");
    EXPECT_EQ(Shown(icon)[4], "Hat 1");
    icon.SetAvatar("1,1,1,1,6");
    EXPECT_EQ(icon.ExtraIcon()->sprite, nullptr);
    EXPECT_EQ(icon.extra_sprite, nullptr);
    // Puts the picture back for later tests in the same process that load all the built-in ones.
    // The checks above are EXPECTs, so a failed one does not skip this.
    for (const auto& p : BuiltInAvatarPictures())
        if (p.name == "Hat 2") engine::Resources::RegisterBytes("Avatar/Hat 2.png", {p.bytes.begin(), p.bytes.end()});
}

TEST_F(AvatarTest, EveryLayerPictureIsBuiltInAndTheyDiffer) {
    std::set<std::vector<uint32_t>> seen;
    for (const auto& name : BuiltIn()) {
        const SpritePtr sprite = AvatarPictures::Load(name);
        ASSERT_TRUE(sprite && sprite->texture()) << name;
        const auto& t = *sprite->texture();
        EXPECT_EQ(t.width(), 256) << name;
        EXPECT_EQ(t.height(), 256) << name;
        std::vector<uint32_t> pixels;
        // Packs a pixel into one number with red lowest and alpha highest. The cast makes the
        // alpha shift unsigned, because 255 << 24 does not fit a signed int.
        for (auto p : t.Pixels()) pixels.push_back(p.r | p.g << 8 | p.b << 16 | static_cast<uint32_t>(p.a) << 24);
        // The set refuses an equal vector, so second is false when two pictures have the same
        // pixels.
        EXPECT_TRUE(seen.insert(std::move(pixels)).second) << name << " looks like another picture";
    }
    // Only the background covers the corners' inside; the layers above let it show through.
    EXPECT_EQ(AvatarPictures::Load("BG 3")->texture()->GetPixel(20, 128).a, 255);
    for (const char* above : {"Body 1", "Face 1", "Hair 1", "Glasses 1", "Hat 1", "Extra Blank"})
        EXPECT_EQ(AvatarPictures::Load(above)->texture()->GetPixel(20, 128).a, 0) << above;
}

// Problem() is stricter than SetAvatar about the count: a sixth field is an error here but ignored
// there. A 0 is well formed although it shows no picture, and an empty code counts as one field.
// Fields are numbered from 1 in the text.
TEST(AvatarCodeTest, ProblemsOfMalformedCodesAreNamed) {
    const struct {
        const char* code;
        const char* problem;  // a part of the reason; empty when well formed
    } cases[] = {
        {"1,2,3,4,5", ""},
        {"0,0,0,0,0", ""},
        {" 6, 6 ,6,6 ,6", ""},
        {"1,2,3,4", "has 4"},
        {"1,2,3,4,5,6", "has 6"},
        {"", "has 1"},
        {"1,2,7,4,5", "field 3 (face) of the avatar code is \"7\""},
        {"1,2,3,x,5", "field 4 (hair)"},
        {"1,2,3,4,", "field 5 (extra) of the avatar code is \"\""},
        {"11,2,3,4,5", "field 1 (background)"},
    };
    for (const auto& c : cases) {
        const std::string problem = AvatarPictures::Problem(c.code);
        // The empty case is compared exactly, because find("") succeeds in any text and would let
        // every message pass.
        if (*c.problem == 0)
            EXPECT_EQ(problem, "") << c.code;
        else
            EXPECT_NE(problem.find(c.problem), std::string::npos) << c.code << ": " << problem;
    }
}

TEST_F(AvatarTest, TheLoaderHandsTheCodeAndPlayerToTheDressingMachine) {
    auto model = SceneObject::Create("Model");
    auto& machine = model->Add<engine::fsm::StateMachine>();
    // The variable names and the LOADED event are the agreement with the loader: it fills
    // AvatarCode and Player and sends the event that leaves "waiting". The machine gets one frame
    // to start before that and one to react after it.
    auto graph = engine::fsm::GraphBuilder("dressing")
                     .Text("AvatarCode")
                     .SceneObject("Player")
                     .State("waiting")
                     .On("LOADED", "dressing")
                     .State("dressing")
                     .Build();
    ASSERT_TRUE(machine.Use(graph));
    Step();
    auto& loader = model->Add<AvatarLoader>();
    loader.fsm = machine;
    auto player = SceneObject::Create("Player 7");
    loader.LoadAvatar("3,3,2,1,6", player.Get());
    Step();
    EXPECT_EQ(machine.Variables().GetText("AvatarCode"), "3,3,2,1,6");
    EXPECT_EQ(machine.Variables().GetSceneObject("Player")->Get(), player.Get());
    EXPECT_EQ(machine.ActiveStateName(), "dressing");

    // Its fsm is never set, so the call ends in a logged error.
    auto& lost = SceneObject::Create("No machine")->Add<AvatarLoader>();
    lost.LoadAvatar("1,1,1,1,1", player.Get());
    EXPECT_TRUE(Logged(engine::LogLevel::Error, "no dressing state machine"));
}

TEST_F(AvatarTest, TheChosenStudentsCodeIsKeptAndTravelsInTheJoinMessage) {
    auto shared = std::make_shared<AvatarData>("AvatarData");
    auto& script = SceneObject::Create("Student picker")->Add<AvatarScript>();
    script.avatar = shared;
    script.SaveAvatar("2,4,6,1,3");
    EXPECT_EQ(shared->data.avatarCode, "2,4,6,1,3");

    engine::net::Encoder e;
    UserData{"mira", shared->data.avatarCode}.Write(e);
    engine::net::Decoder d(e.bytes());
    UserData back;
    ASSERT_TRUE(back.Read(d));
    EXPECT_EQ(back.userName, "mira");
    EXPECT_EQ(back.avatarCode, "2,4,6,1,3");
    // Nothing may be left over: Read has to take exactly the bytes that Write produced, or
    // whatever follows in a message would be read from the wrong place.
    EXPECT_TRUE(d.AtEnd());

    auto& unset = SceneObject::Create("No data")->Add<AvatarScript>();
    unset.SaveAvatar("1,1,1,1,1");
    EXPECT_TRUE(Logged(engine::LogLevel::Warning, "no avatar data"));
}

}  // namespace
}  // namespace Tovak::Quadrel
