/*
 * Feeds JSON scene texts to SceneFileLoader and checks the objects, fields and handles that come
 * out, or the reason a text is refused. The component classes at the top are the targets: their
 * macros tie field names to members, and the "fields" entries of the JSON are matched to those
 * names. Texts take one of two routes: written below the harness's data folder, registered and
 * opened through Scenes::Load, or passed straight to Build, whose result holds either the roots
 * with a report or an error. Scene registrations are shared by all cases, so the fixture clears
 * them when it goes.
 */
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Component.h"
#include "engine/core/ComponentType.h"
#include "engine/core/SceneFieldReaders.h"
#include "engine/core/SceneFileLoader.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Scenes.h"
#include "engine/core/Transform.h"
#include "tests/support/Harness.h"

namespace engine {
namespace {

class Beacon : public Component {
public:
    float brightness = 1.0f;
    std::string label;
};
ENGINE_COMPONENT(Beacon, brightness, label);

// Covers the kinds of value a field can hold: number, vector, object handle, list of handles and
// component handle. The JSON may name the component, as it does for light, or leave it out, as it
// does for anchor; the field's own type then decides which component of the target object is
// taken.
class Signpost : public Component {
public:
    int32_t count = 0;
    glm::vec3 offset{};
    Ref<SceneObject> pointsAt;
    std::vector<Ref<SceneObject>> along;
    Ref<Beacon> light;
    Ref<Transform> anchor;
};
ENGINE_COMPONENT(Signpost, count, offset, pointsAt, along, light, anchor);
// Ref<Beacon> exists as a field type only because Beacon is defined here, so it is listed here.
// The other field types of Signpost get by without such a line.
ENGINE_SCENE_FIELD_TYPES(Ref<Beacon>);

// Shaped like a list of sub-scenes with their spawn groups: records holding handles, in a list.
struct Stop {
    std::string sceneName;
    std::vector<Ref<SceneObject>> spawnPos;
};
// Makes a plain record readable member by member, although it is no component and has no type name
// in the JSON.
ENGINE_FIELDS(Stop, sceneName, spawnPos);

class Timetable : public Component {
public:
    std::vector<Stop> stops;
};
ENGINE_COMPONENT(Timetable, stops);
// The type listed is that of the whole field, the list, and not that of its element.
ENGINE_SCENE_FIELD_TYPES(std::vector<Stop>);

// Holds five objects under two roots. Some entries are meant to fail softly: ModelPlacement is no
// type of this program and "colour" is no field of Signpost, and the cases below count on both
// being skipped while the rest is built. Rotations are quaternions in x, y, z, w order, so
// 0.7071068 in y and w is a turn of 90 degrees about y.
constexpr const char* kYard = R"({
  "format": "school-scene", "version": 1,
  "objects": [
    {"name": "Yard", "tag": "Ground", "layer": 3, "position": [1, 2, 3], "rotation": [0, 0.7071068, 0, 0.7071068],
     "scale": [2, 2, 2],
     "components": [{"type": "ModelPlacement", "fields": {"model": "models/yard.glb"}},
                    {"type": "ModelPlacement", "fields": {"model": "models/yard-trees.glb"}}],
     "children": [
       {"name": "Lamp", "components": [{"type": "Beacon", "fields": {"brightness": 2.5, "label": "north"}}]},
       {"name": "Gate", "active": false, "children": [{"name": "Hinge", "position": [0, 1, 0]}]}]},
    {"name": "Sign",
     "components": [{"type": "Signpost", "fields": {
        "count": 2, "offset": [0.5, 0, -1], "pointsAt": {"object": "Yard/Gate/Hinge"},
        "along": [{"object": "Yard/Lamp"}, {"object": "Yard"}],
        "light": {"object": "Yard/Lamp", "component": "Beacon"}, "anchor": {"object": "Yard/Gate"},
        "colour": "red"}}]}
  ]})";

class SceneFiles : public test::EngineTest {
protected:
    std::filesystem::path root = std::filesystem::path(engine.dataDir()) / "content";
    ~SceneFiles() override { Scenes::ClearRegistrations(); }
    // The stream is a temporary, so the file is flushed and closed when the statement ends, before
    // the loader opens it.
    void Write(const std::string& relative, const std::string& text) {
        auto path = root / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
};

// One registered file must answer to its bare name, its path without extension and its full path.
// Each round replaces the scene of the round before, which is why there are two roots every time
// and not four or six.
TEST_F(SceneFiles, BuildsObjectsComponentsFieldsAndReferencesByNameOrPath) {
    Write("Scenes/School/Yard.scene", kYard);
    Write("Scenes/School/notes.txt", "not a scene");
    // Two files were written, but notes.txt is not taken for a scene, hence 1.
    ASSERT_EQ(SceneFileLoader::RegisterFolder(root), 1);
    for (const char* name : {"Yard", "Scenes/School/Yard", "Scenes/School/Yard.scene"}) {
        SCOPED_TRACE(name);
        Scene* scene = Scenes::Load(name);
        ASSERT_NE(scene, nullptr);
        ASSERT_EQ(scene->RootCount(), 2u);
        SceneObject* yard = scene->RootObjects()[0];
        EXPECT_EQ(yard->name(), "Yard");
        EXPECT_TRUE(yard->HasTag("Ground"));
        EXPECT_EQ(yard->layer(), 3);
        EXPECT_EQ(yard->transform().LocalPosition(), glm::vec3(1, 2, 3));
        EXPECT_NEAR(yard->transform().LocalEulerAngles().y, 90.0f, 0.01f);
        EXPECT_EQ(yard->transform().LocalScale(), glm::vec3(2));
        SceneObject* lamp = yard->Children()[0].get();
        SceneObject* gate = yard->Children()[1].get();
        SceneObject* hinge = gate->Children()[0].get();
        EXPECT_FALSE(gate->IsSwitchedOn());
        // Hinge has no "active" entry of its own; it is inactive because its parent Gate is
        // switched off.
        EXPECT_FALSE(hinge->IsActive());
        ASSERT_NE(lamp->Find<Beacon>(), nullptr);
        EXPECT_FLOAT_EQ(lamp->Find<Beacon>()->brightness, 2.5f);
        EXPECT_EQ(lamp->Find<Beacon>()->label, "north");

        Signpost* sign = scene->RootObjects()[1]->Find<Signpost>();
        ASSERT_NE(sign, nullptr);
        EXPECT_EQ(sign->count, 2);
        EXPECT_EQ(sign->offset, glm::vec3(0.5f, 0, -1));
        // The path starts at a root object and names one child per level. An inactive object is
        // found like any other.
        EXPECT_EQ(sign->pointsAt.Get(), hinge);
        ASSERT_EQ(sign->along.size(), 2u);
        EXPECT_EQ(sign->along[0].Get(), lamp);
        EXPECT_EQ(sign->along[1].Get(), yard);
        EXPECT_EQ(sign->light.Get(), lamp->Find<Beacon>());
        EXPECT_EQ(sign->anchor.Get(), &gate->transform());
    }
    // The missing type is reported once however many entries it has; the unknown field too.
    EXPECT_TRUE(Logged(LogLevel::Warning, "\"ModelPlacement\" is not part of this program"));
    EXPECT_TRUE(Logged(LogLevel::Warning, "Signpost.colour"));
}

// Manager comes before Spawns in the text, so its handles name objects described further on. They
// can be resolved only when the objects of the whole text are known.
TEST_F(SceneFiles, ReadsListsOfRecordsWhoseFieldsAreHandles) {
    auto built = SceneFileLoader::Build(R"({"format": "school-scene", "version": 1, "objects": [
        {"name": "Manager", "components": [{"type": "Timetable", "fields": {"stops": [
            {"sceneName": "Scenes/A.scene", "spawnPos": [{"object": "Spawns/A/Gate"}, {"object": "Spawns/A/Hall"}]},
            {"sceneName": "Scenes/B.scene", "spawnPos": [{"object": "Spawns/B"}]}]}}]},
        {"name": "Spawns", "children": [{"name": "A", "children": [{"name": "Gate"}, {"name": "Hall"}]}, {"name": "B"}]}]})",
                                        "timetable");
    ASSERT_TRUE(built) << built.error();
    Timetable* t = built.value().roots[0]->Find<Timetable>();
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->stops.size(), 2u);
    EXPECT_EQ(t->stops[0].sceneName, "Scenes/A.scene");
    ASSERT_EQ(t->stops[0].spawnPos.size(), 2u);
    EXPECT_EQ(t->stops[0].spawnPos[1]->name(), "Hall");
    EXPECT_EQ(t->stops[1].spawnPos[0]->name(), "B");
    // A handle in a record is checked like any other.
    auto broken = SceneFileLoader::Build(R"({"format": "school-scene", "version": 1, "objects": [
        {"name": "Manager", "components": [{"type": "Timetable", "fields": {"stops": [{"spawnPos": [{"object": "Nowhere"}]}]}}]}]})",
                                         "timetable");
    ASSERT_FALSE(broken);
    // The message gives the index at both list levels, so a bad handle can be found in a long
    // file.
    EXPECT_NE(broken.error().find("stops[0].spawnPos[0]: no object \"Nowhere\""), std::string::npos) << broken.error();
}

TEST_F(SceneFiles, ReportsWhatItSkipped) {
    auto report = SceneFileLoader::Build(kYard, "yard");
    ASSERT_TRUE(report) << report.error();
    EXPECT_EQ(report.value().missingTypes, std::vector<std::string>{"ModelPlacement"});
    EXPECT_EQ(report.value().unsetFields, std::vector<std::string>{"Signpost.colour"});
    // Objects of every level count: Yard, Lamp, Gate, Hinge and Sign.
    EXPECT_EQ(report.value().objects, 5);
    // Beacon and Signpost. The two skipped ModelPlacement entries are not counted, nor are the
    // transforms.
    EXPECT_EQ(report.value().components, 2);
    EXPECT_EQ(report.value().roots.size(), 2u);
}

TEST_F(SceneFiles, RefusesDamagedFilesWithTheirReasonAndBuildsNothing) {
    struct Case {
        std::string text, reason;
    };
    // Leaves the outer object open: each case adds the value of "objects" and the closing brace.
    const std::string head = R"({"format": "school-scene", "version": 1, "objects": )";
    const std::vector<Case> cases = {
        {"{\"format\": \"school-scene\", ", "not valid JSON"},
        {R"({"format": "other", "version": 1, "objects": []})", "not a scene file"},
        {R"({"format": "school-scene", "version": 7, "objects": []})", "version 7"},
        {head + R"({}})", "\"objects\" must be an array"},
        {head + R"([{"tag": "x"}]})", "needs a name"},
        {head + R"([{"name": "a", "position": [1, 2]}]})", "array of 3 numbers"},
        {head + R"([{"name": "a", "components": [{"type": "Beacon", "fields": {"brightness": "high"}}]}]})",
         "Beacon.brightness: expected a number"},
        {head + R"([{"name": "a", "components": [{"type": "Signpost", "fields": {"pointsAt": {"object": "b"}}}]}]})",
         "no object \"b\""},
        {head + R"([{"name": "a", "children": [{"name": "c"}]},
                    {"name": "b", "components": [{"type": "Signpost", "fields": {"light": {"object": "a/c"}}}]}]})",
         "no component of the field's type"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto built = SceneFileLoader::Build(c.text, "broken.scene");
        ASSERT_FALSE(built);
        EXPECT_NE(built.error().find("broken.scene"), std::string::npos) << built.error();
        EXPECT_NE(built.error().find(c.reason), std::string::npos) << built.error();
        // This holds for the last two cases as well, whose objects are well formed and which fail
        // only on a handle.
        EXPECT_EQ(Scenes::Active().RootCount(), 0u);
    }
}

// Unlike Build, Scenes::Load still returns a scene here. Registering does not reject the file
// either, so the fault shows up only on loading, as a log line.
TEST_F(SceneFiles, ARefusedFileLeavesItsSceneEmptyAndSaysWhy) {
    Write("Broken.scene", R"({"format": "school-scene", "version": 1, "objects": [{"name": 3}]})");
    ASSERT_EQ(SceneFileLoader::RegisterFolder(root), 1);
    Scene* scene = Scenes::Load("Broken");
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->RootCount(), 0u);
    EXPECT_TRUE(Logged(LogLevel::Error, "needs a name"));
}

}  // namespace
}  // namespace engine
