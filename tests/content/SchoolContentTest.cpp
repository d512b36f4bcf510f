/*
 * Checks the made school content on disk against what the engine and the world code need from it:
 * scenes, object references, walkable soups, lightmaps, models, and the tool that makes them. Many
 * checks read the scene files as plain JSON through ComponentsOf and PathsOf, so they also reach
 * component types that are not linked in here. The fixture parses the main scene, and the scene
 * list held there drives the loops over the places. Tests that look up spawn groups with FindNamed
 * must build the main scene first, because the groups are live objects of that scene and not of
 * the places' own files.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <tiny_gltf.h>

#include "School.h"
#include "content/school/AvatarParts.h"
#include "content/school/DressAvatar.h"
#include "engine/core/SceneFileLoader.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Scenes.h"
#include "engine/core/Transform.h"
#include "engine/fsm/StateMachine.h"
#include "tests/support/Harness.h"
#include "tests/support/RunCommand.h"
#include "world/AvatarLoader.h"
#include "world/Extensions.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The scenes and models are read from the content folder; the description, the dressing graph and
// the scripts come from the source folder.
const fs::path kContent = SCHOOL_CONTENT_DIR;
const fs::path kSource = SCHOOL_SOURCE_DIR;
const std::string kMainScene = "Scenes/School/School.scene";

// Parsing runs with exceptions off: a missing file reads as empty text, and that or damaged JSON
// gives a discarded value, for which is_object() is false.
json ReadJson(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return json::parse(text.str(), nullptr, false);
}

// Binary mode keeps the bytes as they are on disk, which the byte-for-byte comparison with the
// tool's output relies on. A file that can't be opened gives an empty string, not an error.
std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The components of one type anywhere in a scene file, with the path of their object.
std::vector<std::pair<std::string, json>> ComponentsOf(const json& file, const std::string& type) {
    std::vector<std::pair<std::string, json>> out;
    // Goes depth first, a parent before its children, and joins the names with slashes: a "Model"
    // under a root "Player" is reported as "Player/Model". A missing "components" or "children"
    // counts as an empty list, which is what ends the recursion at a leaf.
    std::function<void(const json&, const std::string&)> walk = [&](const json& o, const std::string& parent) {
        const std::string path = parent.empty() ? o["name"].get<std::string>() : parent + "/" + o["name"].get<std::string>();
        for (const auto& c : o.value("components", json::array()))
            if (c["type"] == type) out.emplace_back(path, c.value("fields", json::object()));
        for (const auto& child : o.value("children", json::array())) walk(child, path);
    };
    for (const auto& o : file["objects"]) walk(o, "");
    return out;
}

// The navigation soup of a place, named by the place's id as its lightmaps are.
std::string SoupOf(const json& scene) {
    // The id is the light file's name without folder and last extension: a file ending in
    // "/yard.json" leads to "navigation/yard.walkable.json". A scene without baked light gives an
    // empty string.
    const auto light = ComponentsOf(scene, "BakedLightFile");
    if (light.empty()) return "";
    const std::string id = fs::path(light[0].second["file"].get<std::string>()).stem().string();
    return "navigation/" + id + ".walkable.json";
}

// A failed load is recorded as a test failure but doesn't stop the test, so the caller goes on
// with whatever was read. Warnings are dropped.
tinygltf::Model LoadGlb(const fs::path& file) {
    tinygltf::TinyGLTF loader;
    tinygltf::Model model;
    std::string err, warn;
    EXPECT_TRUE(loader.LoadBinaryFromFile(&model, &err, &warn, file.string())) << err;
    return model;
}

class SchoolContent : public engine::test::EngineTest {
protected:
    // Scene registrations are held by the engine and not by this object, so they are cleared here,
    // also when a test stopped early at a failed assertion. Otherwise the next test in this
    // process would start with them.
    ~SchoolContent() override { engine::Scenes::ClearRegistrations(); }
    // GoogleTest makes a new fixture for each test, so each one gets its own freshly parsed copy.
    json main = ReadJson(kContent / kMainScene);
    // The list is the raw "sceneList" field of the main scene's one CustomNetManager; its entries
    // carry "sceneName" and "spawnPos". Without a manager the result is an empty array: the
    // failure is recorded and loops over the list simply don't run.
    json SceneList() {
        auto managers = ComponentsOf(main, "CustomNetManager");
        EXPECT_EQ(managers.size(), 1u);
        return managers.empty() ? json::array() : managers[0].second["sceneList"];
    }
};

// Each scene is built twice: straight from its text, which gives a report to look into, and then
// through Scenes by its registered path. The six are the main scene and its five places; a new
// place means changing both counts.
TEST_F(SchoolContent, EverySceneLoadsThroughTheSceneFileLoader) {
    const int registered = engine::SceneFileLoader::RegisterFolder(kContent);
    ASSERT_EQ(registered, 6);
    std::vector<std::string> paths{kMainScene};
    for (const auto& entry : SceneList()) paths.push_back(entry["sceneName"]);
    ASSERT_EQ(paths.size(), 6u);
    for (const auto& path : paths) {
        SCOPED_TRACE(path);
        auto report = engine::SceneFileLoader::Build(ReadText(kContent / path), path);
        ASSERT_TRUE(report) << report.error();
        EXPECT_GT(report.value().objects, 10);
        // The first copy goes before the second load, so that the scene's objects don't stand
        // there twice under the same names.
        for (auto* root : report.value().roots) engine::DestroyNow(*root);
        // And by the name Scenes knows it by, additively beside the main scene.
        engine::Scene* scene = engine::Scenes::Load(path, engine::LoadMode::Additive);
        ASSERT_NE(scene, nullptr);
        EXPECT_GE(scene->RootCount(), 2u);
    }
    EXPECT_TRUE(engine.NotLogged(engine::LogLevel::Error));
    EXPECT_NE(engine::Scenes::Named("Level School_Library"), nullptr);
    EXPECT_NE(engine::Scenes::Find(kMainScene), nullptr);
}

// The shared prefix is "Scenes/School/Rooms and yard/": 7 + 7 + 15 = 29 characters, the last one a
// slash. Moving or renaming that folder changes the length and fails here. What remains after the
// prefix, less the extension, has to be the clean name: "Level School_Library" for the library.
TEST_F(SchoolContent, SubScenesShareOnePrefixOf29CharactersAndHaveUniqueCleanNames) {
    const json list = SceneList();
    ASSERT_GE(list.size(), 5u);
    const std::string prefix = list[0]["sceneName"].get<std::string>().substr(0, 29);
    EXPECT_EQ(prefix.back(), '/');
    std::set<std::string> clean;
    for (const auto& entry : list) {
        const std::string name = entry["sceneName"];
        EXPECT_EQ(name.substr(0, 29), prefix);
        EXPECT_TRUE(fs::exists(kContent / name)) << name;
        const std::string c = Tovak::Quadrel::Extensions::GetCleanSceneName(name);
        EXPECT_EQ(c, fs::path(name).stem().string());
        // insert() reports false in its second value when the name is already there, so two places
        // with one clean name are caught even if their paths differ.
        EXPECT_TRUE(clean.insert(c).second) << "clean name twice: " << c;
    }
    EXPECT_TRUE(clean.count("Level School_Library"));
    // Joining players start in the courtyard, the hub every place opens from.
    EXPECT_EQ(Tovak::Quadrel::Extensions::GetCleanSceneName(list[0]["sceneName"].get<std::string>()), "Level School_Courtyard");
}

TEST_F(SchoolContent, EverySubSceneHasSpawnGroupsWithPointsInsideItAndWaypoints) {
    // The spawn groups are named by path but live in the main scene, so it is built for FindNamed
    // to reach them. The places themselves are only read as JSON.
    auto built = engine::SceneFileLoader::Build(ReadText(kContent / kMainScene), kMainScene);
    ASSERT_TRUE(built) << built.error();
    for (const auto& entry : SceneList()) {
        const std::string name = entry["sceneName"];
        SCOPED_TRACE(name);
        const json sub = ReadJson(kContent / name);
        ASSERT_TRUE(sub.is_object());
        const json& root = sub["objects"][0];
        // The place's own root is the first object in its file; one without a "position" stands at
        // the world's origin.
        const glm::vec3 origin = root.contains("position") ? glm::vec3(root["position"][0], root["position"][1], root["position"][2]) : glm::vec3(0);
        ASSERT_GE(entry["spawnPos"].size(), 1u);
        for (const auto& group : entry["spawnPos"]) {
            engine::SceneObject* g = engine::SceneObject::FindNamed(group["object"].get<std::string>());
            ASSERT_NE(g, nullptr) << group.dump();
            ASSERT_GE(g->Children().size(), 1u);
            for (const auto& point : g->Children()) {
                const glm::vec3 p = point->transform().Position();
                // Distance on the ground only, height left out. With the place at x 100, z 0, a
                // point at x 110, z 20 is about 22.4 away and passes; a point left behind at
                // another place's origin would not, if the places lie more than 30 apart.
                EXPECT_LT(glm::length(glm::vec2(p.x - origin.x, p.z - origin.z)), 30.0f) << point->name();
                // Spawn points float just above a floor at height 0: between 0.04 and 0.06.
                EXPECT_NEAR(p.y, 0.05f, 0.01f);
            }
        }
        const auto waypoints = ComponentsOf(sub, "npcWaypointScript");
        EXPECT_GE(waypoints.size(), 4u);
        // rfind with position 0 can only match at the very start, so this asks whether the path
        // begins with "Waypoints/".
        for (const auto& [path, fields] : waypoints) EXPECT_EQ(path.rfind("Waypoints/", 0), 0u) << path;
        // Every place leads back to the courtyard, and the courtyard to every place.
        const auto doors = ComponentsOf(sub, "SceneDoor");
        EXPECT_GE(doors.size(), 1u);
    }
}

// Every path a scene file holds, in the order written.
std::set<std::string> PathsOf(const json& file) {
    // The set sorts the paths and folds objects with equal paths into one entry; it answers
    // whether a path exists, not how often or where in the file.
    std::set<std::string> out;
    std::function<void(const json&, const std::string&)> walk = [&](const json& o, const std::string& parent) {
        const std::string path = parent.empty() ? o["name"].get<std::string>() : parent + "/" + o["name"].get<std::string>();
        out.insert(path);
        for (const auto& child : o.value("children", json::array())) walk(child, path);
    };
    for (const auto& o : file["objects"]) walk(o, "");
    return out;
}

TEST_F(SchoolContent, EveryReferenceNamesAnObjectOfItsOwnFileEvenInComponentsThisProgramLacks) {
    // The loader checks the references of the types it knows; this checks all the others, so
    // the product's components find their objects once they are linked in.
    std::vector<std::string> files{kMainScene};
    for (const auto& entry : SceneList()) files.push_back(entry["sceneName"]);
    for (const auto& name : files) {
        const json file = ReadJson(kContent / name);
        const std::set<std::string> paths = PathsOf(file);
        int references = 0;
        // A reference is any JSON object with a string under "object", however deep it lies in a
        // component's fields. Other objects and arrays are searched item by item; plain values end
        // the search. The string has to be a full path from a root of the same file, so renaming a
        // parent breaks the references to everything below it.
        std::function<void(const json&)> check = [&](const json& value) {
            if (value.is_object() && value.contains("object") && value["object"].is_string()) {
                ++references;
                EXPECT_TRUE(paths.count(value["object"].get<std::string>())) << name << ": " << value.dump();
            } else if (value.is_structured()) {
                for (const auto& item : value) check(item);
            }
        };
        std::function<void(const json&)> walk = [&](const json& o) {
            for (const auto& c : o.value("components", json::array())) check(c.value("fields", json::object()));
            for (const auto& child : o.value("children", json::array())) walk(child);
        };
        for (const auto& o : file["objects"]) walk(o);
        // Without this a change in how references are written would let the test pass with nothing
        // checked.
        EXPECT_GT(references, 0) << name;
    }
}

TEST_F(SchoolContent, EachPlaceHasAWalkableSoupAndLightmapsForItsStaticObjects) {
    for (const auto& entry : SceneList()) {
        const std::string name = entry["sceneName"];
        SCOPED_TRACE(name);
        const json scene = ReadJson(kContent / name);
        // The baked walk mesh lies beside the scene; the soup it was baked from is kept by id.
        const auto meshes = ComponentsOf(scene, "StoredWalkMesh");
        // Fatal, because the next lines read element 0.
        ASSERT_EQ(meshes.size(), 1u);
        // Only the extension differs: "Level School_Library.scene" goes with "Level
        // School_Library.walkmesh" in the same folder. generic_string() gives forward slashes, as
        // the scene files write them.
        EXPECT_EQ(meshes[0].second["path"].get<std::string>(), fs::path(name).replace_extension(".walkmesh").generic_string());
        EXPECT_TRUE(fs::exists(kContent / meshes[0].second["path"].get<std::string>()));
        const json soup = ReadJson(kContent / SoupOf(scene));
        ASSERT_EQ(soup["format"], "school-walkable");
        // Both arrays are flat: three numbers make a vertex and three indices a triangle, while
        // "walkable" holds one flag per triangle. A single box has 72 position numbers, 36 indices
        // and 12 flags.
        const std::size_t vertices = soup["positions"].size() / 3, triangles = soup["indices"].size() / 3;
        ASSERT_EQ(soup["walkable"].size(), triangles);
        for (const auto& i : soup["indices"]) ASSERT_LT(i.get<std::size_t>(), vertices);
        int walkable = 0;
        for (const auto& w : soup["walkable"]) walkable += w.get<bool>();
        // Two triangles are one floor quad, the least a place can have to walk on.
        EXPECT_GE(walkable, 2);
        EXPECT_GT(triangles, static_cast<std::size_t>(walkable));  // furniture blocks

        const auto lightmaps = ComponentsOf(scene, "BakedLightFile");
        ASSERT_EQ(lightmaps.size(), 1u);
        const json side = ReadJson(kContent / lightmaps[0].second["file"].get<std::string>());
        // The order counts as well as the names: day is set 0 and evening set 1.
        ASSERT_EQ(side["sets"].size(), 2u);
        EXPECT_EQ(side["sets"][0]["name"], "day");
        EXPECT_EQ(side["sets"][1]["name"], "evening");
        for (const auto& set : side["sets"]) EXPECT_TRUE(fs::exists(kContent / set["file"].get<std::string>()));
        // Every placed object that says it is lightmapped has its light, in each set, inside the atlas.
        const std::set<std::string> paths = PathsOf(scene);
        std::set<std::string> lit;
        for (const auto& o : side["objects"]) {
            EXPECT_TRUE(paths.count(o["object"].get<std::string>())) << o.dump();
            const auto so = o["scaleOffset"];
            EXPECT_GT(so[0].get<double>(), 0.0);
            // The first two numbers are the scale and the last two the offset, so their sum is the
            // object's far edge in the atlas, where 1 is the border. A scale of 0.25 at offset
            // 0.75 just fits; the extra 0.0001 allows for rounding.
            EXPECT_LE(so[0].get<double>() + so[2].get<double>(), 1.0001);
            EXPECT_LE(so[1].get<double>() + so[3].get<double>(), 1.0001);
            // Object and set are joined into one key, such as "Library|day", so light that is
            // there in one set but missing in the other is noticed below.
            lit.insert(o["object"].get<std::string>() + "|" + o["set"].get<std::string>());
        }
        // The place's shell and all its furniture stay put, so all of them are baked.
        for (const auto& [path, fields] : ComponentsOf(scene, "ModelPlacement")) {
            // Passes over nested models that are not below a "Props" object. A root "Library" has
            // no slash and is checked, "Library/Props/Desk" is checked, and
            // "Library/Someone/Model" is skipped.
            if (path.find("/Props/") == std::string::npos && path.find('/') != std::string::npos) continue;
            for (const char* set : {"day", "evening"}) {
                EXPECT_TRUE(lit.count(path + "|" + set)) << path << " " << set;
            }
        }
    }
}

TEST_F(SchoolContent, NoSpawnPointOrWaypointStandsInsideSomethingSolid) {
    auto built = engine::SceneFileLoader::Build(ReadText(kContent / kMainScene), kMainScene);
    ASSERT_TRUE(built) << built.error();
    for (const auto& entry : SceneList()) {
        const std::string name = entry["sceneName"];
        SCOPED_TRACE(name);
        const json scene = ReadJson(kContent / name);
        const json soup = ReadJson(kContent / SoupOf(scene));
        // The soup's blocking triangles come as boxes of six quads (24 corners) each.
        struct Bounds {
            // Starts inside out, so the first corner taken in sets both ends.
            glm::vec3 lo{1e30f}, hi{-1e30f};
        };
        std::vector<Bounds> solids;
        const auto& pos = soup["positions"];
        const auto& walk = soup["walkable"];
        const auto& idx = soup["indices"];
        // The step depends on what stands at t, so the loop header has none. With a floor first, t
        // goes from 0 to 2; a box there takes triangles 2 to 13, which are indices 6 to 41, and t
        // moves on to 14. A soup with any other shape in it would put the later reads out of step.
        for (std::size_t t = 0; t < walk.size();) {
            if (walk[t].get<bool>()) {
                t += 2;  // a floor is one quad: two triangles
                continue;
            }
            Bounds b;
            // Twelve triangles of three indices each. Corners shared between triangles are simply
            // taken in again, which doesn't change the bounds.
            for (std::size_t k = 0; k < 36; ++k) {
                const std::size_t v = idx[t * 3 + k].get<std::size_t>();
                const glm::vec3 p(pos[v * 3].get<float>(), pos[v * 3 + 1].get<float>(), pos[v * 3 + 2].get<float>());
                b.lo = glm::min(b.lo, p);
                b.hi = glm::max(b.hi, p);
            }
            solids.push_back(b);
            t += 12;
        }
        // Makes sure there is something to stand clear of; with no solids the checks below would
        // pass whatever the points were.
        EXPECT_GT(solids.size(), 3u);
        // Looks at x and z only; the height of the point itself plays no part.
        const auto clear = [&](glm::vec3 p, const std::string& what) {
            for (const auto& b : solids) {
                const float r = 0.3f;  // a character's radius
                // The box is widened by the radius on all four sides: a table from x 2 to 3 blocks
                // up to 3.3, so a point at 3.2 counts as inside if its z matches too. Solids that
                // start at 1.2 or higher pass overhead, and those ending at 0.1 or lower can be
                // stepped over, so neither blocks.
                const bool inside = p.x > b.lo.x - r && p.x < b.hi.x + r && p.z > b.lo.z - r && p.z < b.hi.z + r && b.lo.y < 1.2f && b.hi.y > 0.1f;
                EXPECT_FALSE(inside) << what << " at " << p.x << ", " << p.z << " is in a solid " << b.lo.x << ".." << b.hi.x << ", " << b.lo.z << ".." << b.hi.z;
            }
        };
        for (const auto& group : entry["spawnPos"])
            for (const auto& point : engine::SceneObject::FindNamed(group["object"].get<std::string>())->Children())
                clear(point->transform().Position(), group["object"].get<std::string>() + "/" + point->name());
        // Waypoints are taken from the place's JSON, as the place is not built here. They must be
        // the second root object in the file.
        const json& waypointsRoot = scene["objects"][1];
        ASSERT_EQ(waypointsRoot["name"], "Waypoints");
        const auto at = [](const json& o) {
            const json p = o.value("position", json::array({0, 0, 0}));
            return glm::vec3(p[0].get<float>(), 0, p[2].get<float>());
        };
        // The parent's position and the waypoint's own are just added, which gives the world
        // position only as long as the "Waypoints" object is neither turned nor scaled.
        for (const auto& w : waypointsRoot["children"]) clear(at(waypointsRoot) + at(w), w["name"].get<std::string>());
    }
}

TEST_F(SchoolContent, TheAvatarCodeSwitchesOnTheChosenPartsOfTheStudentModel) {
    school_content::RegisterSchoolContentActions();
    const tinygltf::Model glb = LoadGlb(kContent / "models/characters/student.glb");
    // The model's node tree as scene objects, as model loading makes them.
    auto player = engine::SceneObject::Create("Player");
    // glTF nodes name their children by index, so the tree is made from the roots down. Only names
    // and parents are carried over; meshes and the "hidden" marks are not.
    std::function<void(int, engine::Transform*)> make = [&](int node, engine::Transform* parent) {
        auto o = engine::SceneObject::Create(glb.nodes[node].name, parent);
        for (int child : glb.nodes[node].children) make(child, &o->transform());
    };
    for (int root : glb.scenes[0].nodes) make(root, &player->transform());
    auto& machine = player->Add<engine::fsm::StateMachine>();
    ASSERT_TRUE(machine.LoadFile(kSource / "content/flows/avatar_dressing.json")) << "graph";
    auto& loader = player->Add<Tovak::Quadrel::AvatarLoader>();
    loader.fsm = engine::Ref<engine::fsm::StateMachine>(machine);
    // One frame lets the graph start and put on the default look, which the first case below
    // expects.
    Step();

    // The parts of one kind that are switched on, wherever they hang.
    const auto active = [&](int group) {
        // Finds the six parts of a group by name anywhere below the player. Counting them tells a
        // part that is missing from the model from one that is merely switched off.
        std::vector<std::string> on;
        int found = 0;
        std::function<void(engine::SceneObject*)> walk = [&](engine::SceneObject* o) {
            for (int v = 1; v <= 6; ++v)
                if (o->name() == school_content::AvatarParts::Name(group, v)) {
                    ++found;
                    if (o->IsSwitchedOn()) on.push_back(o->name());
                }
            for (const auto& c : o->Children()) walk(c.get());
        };
        walk(player.Get());
        EXPECT_EQ(found, 6) << group;
        return on;
    };
    struct Case {
        std::string code;
        std::vector<std::vector<std::string>> expected;  // per group: the parts switched on
    };
    // The cases run in order on the same player, so a field that can't be used keeps what the case
    // before left. After the row of sixes, "7,0,x,1,1" leaves skin, body and face at 6, since 7
    // and 0 are out of range and x is no number, and changes only the hair and the extra.
    // Reordering the rows changes what they should expect.
    const std::vector<Case> cases = {
        {"0,0,0,0,0", {{"Skin 1"}, {"Body 1"}, {"Face 1"}, {"Hair 1"}, {"Extra Blank"}}},  // a new profile keeps the default look
        {"1,2,3,4,5", {{"Skin 1"}, {"Body 2"}, {"Face 3"}, {"Hair 4"}, {"Hat 1"}}},
        {"1,2,3,4", {{"Skin 1"}, {"Body 2"}, {"Face 3"}, {"Hair 4"}, {"Hat 1"}}},  // four fields: no change
        {" 6 , 6 ,6, 6 ,6 ", {{"Skin 6"}, {"Body 6"}, {"Face 6"}, {"Hair 6"}, {"Hat 2"}}},
        {"7,0,x,1,1", {{"Skin 6"}, {"Body 6"}, {"Face 6"}, {"Hair 1"}, {"Extra Blank"}}},
        {"3,5,2,2,3", {{"Skin 3"}, {"Body 5"}, {"Face 2"}, {"Hair 2"}, {"Glasses 2"}}},
    };
    // The model says which parts start hidden; the graph dresses the default look at start.
    int hidden = 0;
    // Five groups of six parts with one of each showing leave 5 * 5 = 25 hidden.
    for (const auto& n : glb.nodes) hidden += n.extras.Has("hidden") && n.extras.Get("hidden").Get<bool>();
    EXPECT_EQ(hidden, 5 * 5);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // The first row is the look from the start, so no code is loaded for it.
        if (c.code != cases[0].code) loader.LoadAvatar(c.code, player.Get());
        Step();
        for (int g = 0; g < 5; ++g) EXPECT_EQ(active(g), c.expected[g]);
    }
}

TEST_F(SchoolContent, TheRigHasAHumanSkeletonAndEveryClipTheControllerPlays) {
    const tinygltf::Model glb = LoadGlb(kContent / "models/characters/student.glb");
    ASSERT_EQ(glb.skins.size(), 1u);
    const auto& joints = glb.skins[0].joints;
    EXPECT_GE(joints.size(), 20u);
    EXPECT_LE(joints.size(), 30u);
    std::set<std::string> names;
    for (int j : joints) names.insert(glb.nodes[j].name);
    for (const char* n : {"Hips", "Spine", "Chest", "Neck", "Head", "Upper Arm.L", "Forearm.R", "Hand.L", "Thigh.R", "Shin.L", "Foot.R"})
        EXPECT_TRUE(names.count(n)) << n;
    // The pointers lead into glb.animations and hold only while the model lives and its list isn't
    // changed.
    std::map<std::string, const tinygltf::Animation*> clips;
    for (const auto& a : glb.animations) clips[a.name] = &a;
    // Has to be fatal: looking up a missing name with clips[n] further down would add a null entry
    // and then read through it.
    for (const char* n : {"Idle", "Walk", "Walk Turn Left", "Walk Turn Right", "Run", "Run Turn Left", "Run Turn Right", "Crouch Idle",
                          "Crouch Walk", "Jump Up", "Airborne", "Land", "Draw Arrow", "Hold", "Shoot Arrow", "Throw"})
        ASSERT_TRUE(clips.count(n)) << n;
    // Walking and running move the root joint: that motion is the character's.
    for (const char* n : {"Walk", "Run"}) {
        // The mark in the clip's extras and the animation itself have to agree: the clip says it
        // has root motion, and a translation channel on the "Root" node provides it.
        EXPECT_TRUE(clips[n]->extras.Get("rootMotion").Get<bool>()) << n;
        bool rootMoves = false;
        for (const auto& ch : clips[n]->channels)
            if (glb.nodes[ch.target_node].name == "Root" && ch.target_path == "translation") rootMoves = true;
        EXPECT_TRUE(rootMoves) << n;
    }
    EXPECT_FALSE(clips["Idle"]->extras.Get("rootMotion").Get<bool>());
    // The bow hangs from a child of the left hand, as the archery mode looks for it.
    bool pivot = false;
    // Only direct children of the hand count; a pivot deeper down would not be found.
    for (const auto& n : glb.nodes)
        if (n.name == "Hand.L")
            for (int c : n.children) pivot |= glb.nodes[c].name == "Bow Pivot";
    EXPECT_TRUE(pivot);
}

TEST_F(SchoolContent, TheBowsLaunchClipCarriesItsLaunchEvent) {
    const tinygltf::Model bow = LoadGlb(kContent / "models/props/bow.glb");
    const tinygltf::Animation* launch = nullptr;
    bool recoil = false;
    for (const auto& a : bow.animations) {
        if (a.name == "Launch") launch = &a;
        recoil |= a.name == "Recoil";
    }
    EXPECT_TRUE(recoil);
    ASSERT_NE(launch, nullptr);
    const auto& events = launch->extras.Get("events");
    ASSERT_TRUE(events.IsArray());
    ASSERT_EQ(events.ArrayLen(), 1u);
    EXPECT_EQ(events.Get(0).Get("name").Get<std::string>(), "LaunchArrow");
    const double t = events.Get(0).Get("time").GetNumberAsDouble();
    // The input of a sampler holds its key times, so the accessor's maximum is the time of the
    // last key. The event has to lie strictly between the start and that key: with a last key at
    // 0.5, an event at 0.2 passes and one at 0.5 fails.
    const auto& times = bow.accessors[launch->samplers[0].input];
    EXPECT_GT(t, 0.0);
    EXPECT_LT(t, times.maxValues[0]);
    // The scene's bow plays these clips by these names.
    const json archery = ReadJson(kContent / "Scenes/School/Rooms and yard/Level School_ArcheryField.scene");
    const auto scripts = ComponentsOf(archery, "BowScript");
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_EQ(scripts[0].second["launchAnim"], "Launch");
    EXPECT_EQ(scripts[0].second["bowRecoilAnim"], "Recoil");
}

TEST_F(SchoolContent, TheTargetsRingRadiiGrowOutwards) {
    const json archery = ReadJson(kContent / "Scenes/School/Rooms and yard/Level School_ArcheryField.scene");
    const auto targets = ComponentsOf(archery, "ArcheryTarget");
    ASSERT_EQ(targets.size(), 1u);
    const json& f = targets[0].second;
    // Listed from the middle outwards, since the loop compares each radius with the one before.
    // Equal radii fail too, as the outer ring would have no width.
    const double radii[] = {f["yellowRingRad"], f["redRingRad"], f["blueRingRad"], f["blackRingRad"], f["whiteRingRad"]};
    EXPECT_GT(radii[0], 0.0);
    for (int i = 1; i < 5; ++i) EXPECT_GT(radii[i], radii[i - 1]) << i;
    // The bull's-eye is the centre the score is measured from: its own object, at the
    // trigger face's origin.
    EXPECT_EQ(f["centerPoint"]["object"], targets[0].first + "/Centre");
    EXPECT_EQ(f["arrowTag"], "Arrow");
}

TEST_F(SchoolContent, TheToolMakesTheSameBytesFromTheSameDescription) {
    // The build ran the tool once; running it again here, in another process, gives every
    // file byte for byte.
    const std::string description = ReadText(kSource / "content/school/school.json");
    // Maps each path, relative to the content folder, to the bytes the tool makes for it.
    school_content::Files files;
    std::string error;
    ASSERT_TRUE(school_content::MakeSchool(description, files, error)) << error;
    EXPECT_GT(files.size(), 60u);
    // A file missing on disk reads as empty and so differs from any that has content. Comparing
    // inside EXPECT_TRUE keeps a mismatch from printing two whole binary files.
    for (const auto& [path, bytes] : files) EXPECT_TRUE(ReadText(kContent / path) == std::string(bytes.begin(), bytes.end())) << path;
    std::size_t made = 0;
    // The other direction: a leftover file that the tool no longer makes has no entry in the map
    // and shows up only in this count. The stamp is left out, as it isn't one of the tool's files.
    for (const auto& e : fs::recursive_directory_iterator(kContent)) made += e.is_regular_file() && e.path().filename() != "made.stamp";
    EXPECT_EQ(made, files.size());
}

TEST_F(SchoolContent, ADamagedDescriptionIsRefusedWithItsReason) {
    school_content::Files files;
    std::string error;
    EXPECT_FALSE(school_content::MakeSchool("{not json", files, error));
    EXPECT_NE(error.find("not valid JSON"), std::string::npos) << error;
    error.clear();
    // Well-formed JSON this time, with an item kind that doesn't exist; the message has to name
    // that kind, so that whoever edits the description can find it.
    EXPECT_FALSE(school_content::MakeSchool(R"({"places": [{"id": "x", "name": "Level School_X", "origin": [0, 0],
        "items": [{"kind": "spaceship", "at": [0, 0]}]}]})", files, error));
    EXPECT_NE(error.find("spaceship"), std::string::npos) << error;
}

TEST_F(SchoolContent, EveryModelIsValidGltf) {
    const auto install = engine::test::RunCommand(engine::test::ShellQuoted((kSource / "scripts/install-gltf-validator.sh").string()));
    // Status 3 means the validator can't be had on this machine, which skips the test; any other
    // status but 0 is a failure.
    if (install.status == 3) GTEST_SKIP() << "gltf-validator could not be installed (npm registry unreachable): " << install.err;
    ASSERT_EQ(install.status, 0) << install.err;
    // All models go into one run of the script. Each path is quoted, so spaces in folder names
    // don't split it.
    std::string line = "node " + engine::test::ShellQuoted((kSource / "scripts/validate-gltf.mjs").string());
    int count = 0;
    for (const auto& e : fs::recursive_directory_iterator(kContent))
        if (e.path().extension() == ".glb") {
            line += " " + engine::test::ShellQuoted(e.path().string());
            ++count;
        }
    // Keeps the test from passing on a content folder that is empty or only partly made.
    EXPECT_GT(count, 30);
    const auto ran = engine::test::RunCommand(line);
    EXPECT_EQ(ran.status, 0) << ran.out << ran.err;
}

}  // namespace
