// The made school as the game sees it: each place built from its scene file through the
// loader, its models placed, its walk mesh installed, its baked light on, and drawn offscreen.
// With SCHOOL_SHOTS_DIR set, pictures of every place are written there to be looked at.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <chrono>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/assets/BakedLightFile.h"
#include "engine/assets/ModelLoader.h"
#include "engine/assets/ModelPlacement.h"
#include "engine/camera/Camera.h"
#include "engine/camera/OrbitBody.h"
#include "engine/camera/ShoulderBody.h"
#include "engine/camera/ViewDirector.h"
#include "engine/camera/Viewpoint.h"
#include "engine/camera/WorldText.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneFileLoader.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Scenes.h"
#include "engine/navigation/StoredWalkMesh.h"
#include "engine/navigation/WalkMesh.h"
#include "engine/navigation/Walker.h"
#include "engine/physics/Body.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Shapes.h"
#include "engine/render/Atmosphere.h"
#include "engine/render/LightmapSets.h"
#include "engine/render/MeshDrawing.h"
#include "engine/render/OffscreenTarget.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sunlight.h"
#include "tests/support/Harness.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const fs::path kContent = SCHOOL_CONTENT_DIR;
const std::string kFolder = "Scenes/School/Rooms and yard/";

// The components of the product that are not part of this program yet; everything else a
// scene names must be made.
const std::set<std::string> kProductTypes = {
    "WordSearch", "Letters", "ArcheryTarget", "BowScript", "BowAnimHelper", "ArrowScript", "ArcheryStation",
    "BasketballStation", "SceneDoor", "npcWaypointScript", "npcFactory", "npcIndividual", "LoadLight", "CustomStaticCamera"};

std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

glm::vec3 V3(const json& j) { return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()}; }

const json* Named(const json& list, const std::string& name) {
    for (const auto& o : list)
        if (o["name"] == name) return &o;
    return nullptr;
}

// Where the first player of a place appears (the first point of its first spawn group in the
// main scene), and the way it faces.
struct Spawn {
    glm::vec3 at{0};
    glm::vec3 forward{0, 0, 1};
};
Spawn FirstSpawn(const std::string& clean) {
    const json main = json::parse(ReadText(kContent / "Scenes/School/School.scene"));
    Spawn s;
    const json* points = Named(main["objects"], "Spawn Points");
    const json* place = points ? Named((*points)["children"], clean) : nullptr;
    if (!place) return s;
    const json& group = (*place)["children"][0];
    const json& point = group["children"][0];
    s.at = V3(group["position"]) + V3(point.value("position", json::array({0, 0, 0})));
    s.at.y = 0;
    if (point.contains("rotation")) {
        const json& q = point["rotation"];  // x, y, z, w
        s.forward = glm::quat(q[3].get<float>(), q[0].get<float>(), q[1].get<float>(), q[2].get<float>()) * glm::vec3(0, 0, 1);
    }
    return s;
}

class SchoolWorld : public engine::test::EngineTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        // Scene files name models, pictures and meshes from the content's own root.
        before_ = fs::current_path();
        fs::current_path(kContent);
        // The characters' choreography is a resource of the content, as the game mounts it.
        engine::Resources::Mount(kContent.string());
    }
    void TearDown() override {
        for (auto& r : roots) if (r) engine::DestroyNow(*r);
        renderer.reset();
        target.reset();
        fs::current_path(before_);
    }

    std::string Clean() const { return std::string("Level School_") + GetParam(); }

    // Builds the place and runs frames until every model is placed and lit.
    engine::SceneFileReport Build() {
        const std::string path = kFolder + Clean() + ".scene";
        auto report = engine::SceneFileLoader::Build(ReadText(kContent / path), path);
        EXPECT_TRUE(report) << report.error();
        if (!report) return {};
        for (auto* r : report->roots) roots.emplace_back(r);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!AllPlaced() && std::chrono::steady_clock::now() < until) {
            Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        Step();  // the light follows the last placement
        return *report;
    }
    bool AllPlaced() const {
        std::size_t count = 0;
        for (const auto& r : roots)
            for (auto* p : r->FindAllBelow<engine::assets::ModelPlacement>()) {
                if (!p->placed()) return false;
                ++count;
            }
        return count > 0;
    }
    template <class T>
    std::vector<T*> All(bool inactive = false) const {
        std::vector<T*> out;
        for (const auto& r : roots)
            for (T* t : r->FindAllBelow<T>(inactive)) out.push_back(t);
        return out;
    }
    glm::vec3 Origin() const { return roots.empty() ? glm::vec3(0) : roots[0]->transform().Position(); }

    void Open(glm::ivec2 size) {
        renderer.reset();
        target.reset();
        engine::camera::Camera::SetScreenSize(size.x, size.y);
        auto t = engine::render::OffscreenTarget::Create(size);
        ASSERT_TRUE(t) << t.error();
        target = std::move(*t);
        auto r = engine::render::Renderer::Create(*target);
        ASSERT_TRUE(r) << r.error();
        renderer = std::move(*r);
        renderer->AttachToFrameLoop();
        if (!eye) {
            eye = engine::SceneObject::Create("eye");
            eye->SetTag("MainCamera");
            auto& cam = eye->Add<engine::camera::Camera>();
            cam.verticalAngle = 55;
            cam.nearDistance = 0.1f;
            cam.farDistance = 200;
            cam.background = engine::graphics::Color(0xBF / 255.0f, 0xE3 / 255.0f, 0xF7 / 255.0f);
            roots.push_back(eye);
        }
    }
    void LookFrom(glm::vec3 from, glm::vec3 at) {
        eye->transform().SetPosition(from);
        eye->transform().LookAt(at);
    }
    std::shared_ptr<engine::graphics::Texture> Shot() {
        // A few frames: the sun's shadow map and the uploads settle on the new view.
        StepFrames(3);
        EXPECT_EQ(renderer->lastError(), std::nullopt);
        auto p = renderer->ReadPixels();
        EXPECT_TRUE(p) << p.error();
        return p ? *p : nullptr;
    }

    std::vector<engine::Ref<engine::SceneObject>> roots;
    engine::Ref<engine::SceneObject> eye;
    std::unique_ptr<engine::render::OffscreenTarget> target;
    std::unique_ptr<engine::render::Renderer> renderer;

private:
    fs::path before_;
};

TEST_P(SchoolWorld, LoadsAsADrawnSolidWalkableLitPlace) {
    const engine::SceneFileReport report = Build();
    for (const auto& type : report.missingTypes) EXPECT_TRUE(kProductTypes.count(type)) << "skipped engine type " << type;
    for (const auto& field : report.unsetFields) ADD_FAILURE() << "field not set: " << field;

    // Drawn: the place's shell and its furniture have their meshes.
    const auto drawings = All<engine::render::MeshDrawing>();
    EXPECT_GT(drawings.size(), 10u);
    // Solid: walls, hedges and furniture have hulls; doors and stations have triggers.
    const auto boxes = All<engine::physics::BoxHull>(true);
    EXPECT_GT(boxes.size(), 5u);
    EXPECT_TRUE(std::any_of(boxes.begin(), boxes.end(), [](auto* b) { return b->trigger; }));
    // Walkable: the baked mesh came with the scene, and the first player stands on it.
    const engine::Scene* scene = roots[0]->scene();
    ASSERT_NE(scene, nullptr);
    engine::navigation::WalkMesh* mesh = engine::navigation::WalkMesh::Of(*scene);
    ASSERT_NE(mesh, nullptr);
    const Spawn spawn = FirstSpawn(Clean());
    const auto onMesh = mesh->NearestPoint(spawn.at, 1.0f);
    ASSERT_TRUE(onMesh.has_value()) << spawn.at.x << " " << spawn.at.z;
    EXPECT_LT(glm::length(*onMesh - spawn.at), 0.6f);
    // Lit: every object the bake lit has its picture and area.
    const auto light = All<engine::assets::BakedLightFile>();
    ASSERT_EQ(light.size(), 1u);
    EXPECT_EQ(light[0]->problem(), "");
    EXPECT_GT(light[0]->ObjectCount(), 1u);
    EXPECT_EQ(light[0]->AppliedCount(), light[0]->ObjectCount());
    const auto lit = std::count_if(drawings.begin(), drawings.end(), [](auto* d) { return d->lightmapPicture >= 0; });
    EXPECT_GT(lit, 5);
    EXPECT_TRUE(engine.NotLogged(engine::LogLevel::Error));
}

// The main scene: the cameras, the player and ball templates; the network side is the product's.
TEST(SchoolMainScene, NamesOnlyEngineTypesOrTheProductsOwn) {
    engine::test::Harness harness;
    const std::string path = "Scenes/School/School.scene";
    auto report = engine::SceneFileLoader::Build(ReadText(kContent / path), path);
    ASSERT_TRUE(report) << report.error();
    const std::set<std::string> product = {"CustomNetManager", "CameraManager", "CameraAxisInput", "PlayerHandler", "NetSceneSwitch",
                                           "ThirdPersonCharacter", "ThirdPersonUserControl", "ArcheryMode", "BasketBallMode",
                                           "AnimatorHelper", "AvatarLoader", "StateMachine", "LookAtCamera"};
    for (const auto& type : report->missingTypes) EXPECT_TRUE(product.count(type)) << "skipped engine type " << type;
    for (const auto& field : report->unsetFields) ADD_FAILURE() << "field not set: " << field;
}

// Damaged light files and a missing walk mesh are refused with their reason, logged, and
// leave the scene as it was.
TEST(SchoolWorldFiles, DamagedLightFilesAndAMissingWalkMeshAreRefusedWithTheirReason) {
    engine::test::Harness harness;
    const fs::path dir = harness.dataDir();
    const struct {
        const char* text;
        const char* reason;
    } cases[] = {
        {"not json", "not a lightmap file"},
        {R"({"format": "school-lightmaps", "version": 2, "sets": []})", "another version"},
        {R"({"format": "school-lightmaps", "version": 1, "sets": [], "objects": []})", "no lighting sets"},
        {R"({"format": "school-lightmaps", "version": 1, "sets": [{"name": "day", "file": "x"}],
            "objects": [{"object": "A", "set": "night", "file": "x", "scaleOffset": [1, 1, 0, 0]}]})", "names no set"},
        {R"({"format": "school-lightmaps", "version": 1, "sets": [{"name": "day", "file": "x", "sun": [1, 1, 1]}],
            "objects": []})", "but not all"},
        {R"({"format": "school-lightmaps", "version": 1, "sets": [{"name": "day", "file": "x"}],
            "objects": [{"object": "A", "set": "day", "file": "missing.png", "scaleOffset": [1, 1, 0, 0]}]})", "cannot open"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const fs::path file = dir / ("light-" + std::to_string(++n) + ".json");
        std::ofstream(file) << c.text;
        auto o = engine::SceneObject::Create("Lighting");
        auto& light = o->Add<engine::assets::BakedLightFile>();
        light.file = file.string();
        light.SetEnabled(false);
        light.SetEnabled(true);
        EXPECT_NE(light.problem().find(c.reason), std::string::npos) << light.problem();
        EXPECT_FALSE(light.Switch("day"));
        EXPECT_TRUE(harness.Logged(engine::LogLevel::Error, "baked light"));
        engine::DestroyNow(*o);
    }

    auto nav = engine::SceneObject::Create("Navigation");
    auto& stored = nav->Add<engine::navigation::StoredWalkMesh>();
    stored.path = (dir / "nowhere.walkmesh").string();
    stored.SetEnabled(false);
    stored.SetEnabled(true);
    EXPECT_FALSE(stored.installed());
    EXPECT_EQ(engine::navigation::WalkMesh::Of(*nav->scene()), nullptr);
    EXPECT_TRUE(harness.Logged(engine::LogLevel::Error, "walk mesh"));
}

INSTANTIATE_TEST_SUITE_P(Places, SchoolWorld, ::testing::Values("Courtyard", "Library", "Classroom", "SportsHall", "ArcheryField"),
                         [](const auto& param) { return std::string(param.param); });

class SchoolPicture : public SchoolWorld {};

TEST_P(SchoolPicture, EveningLightChangesTheDayPicture) {
    Build();
    Open({160, 90});
    const Spawn s = FirstSpawn(Clean());
    LookFrom(s.at - s.forward * 4.5f + glm::vec3(0, 2.2f, 0), s.at + glm::vec3(0, 1, 0) + s.forward * 2.0f);
    auto day = Shot();
    ASSERT_TRUE(day);
    const auto suns = All<engine::render::Sunlight>();
    ASSERT_EQ(suns.size(), 1u);
    const engine::graphics::Color daySun = suns[0]->color;
    const glm::vec3 dayForward = suns[0]->transform().Forward();
    ASSERT_TRUE(All<engine::assets::BakedLightFile>()[0]->Switch("evening"));
    EXPECT_FALSE(All<engine::assets::BakedLightFile>()[0]->Switch("midnight"));
    // The sun that lights the players sets with the baked light: lower, and warmer.
    EXPECT_LT(suns[0]->color.b, daySun.b - 0.1f);
    EXPECT_GT(suns[0]->transform().Forward().y, dayForward.y + 0.2f);
    auto evening = Shot();
    ASSERT_TRUE(evening);
    int changed = 0;
    for (int y = 0; y < day->height(); ++y)
        for (int x = 0; x < day->width(); ++x) {
            const auto a = day->GetPixel(x, y), b = evening->GetPixel(x, y);
            changed += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 24;
        }
    EXPECT_GT(changed, day->width() * day->height() / 5);
}

// Not a check: the pictures a person judges the look by.
TEST_P(SchoolPicture, WritesPicturesFromAChildsEyeAndTheFollowCamera) {
    const char* out = std::getenv("SCHOOL_SHOTS_DIR");
    if (!out) GTEST_SKIP() << "set SCHOOL_SHOTS_DIR to write the pictures";
    Build();
    const Spawn s = FirstSpawn(Clean());
    // The player at the spawn point, for the follow camera's pictures.
    auto player = engine::SceneObject::Create("Player");
    player->transform().SetPosition(s.at);
    player->transform().LookAt(s.at + s.forward);
    player->Add<engine::assets::ModelPlacement>().path = "models/characters/student.glb";
    roots.push_back(player);
    for (int i = 0; i < 2000 && !player->Find<engine::assets::ModelPlacement>()->placed(); ++i) {
        Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Dressed as one student would be (the avatar graph does this in the game): one part of
    // each kind, a sun hat for the extra.
    const std::set<std::string> wearing = {"Skin 2", "Body 3", "Face 1", "Hair 2", "Hat 1"};
    std::function<void(engine::SceneObject&)> dress = [&](engine::SceneObject& o) {
        for (const char* kind : {"Skin ", "Body ", "Face ", "Hair ", "Glasses ", "Hat ", "Extra Blank"})
            if (o.name().rfind(kind, 0) == 0) o.Activate(wearing.count(o.name()) > 0);
        for (const auto& child : o.Children()) dress(*child);
    };
    dress(*player);
    // The follow camera comes in front of a wall between it and the player, as the orbit's
    // probe does in the game.
    glm::vec3 followFrom = s.at - s.forward * 4.5f + glm::vec3(0, 2.2f, 0);
    {
        const glm::vec3 head = s.at + glm::vec3(0, 1.4f, 0), back = followFrom - head;
        auto& physics = engine::physics::PhysicsWorld::Of(*roots[0]->scene());
        if (auto hit = physics.CastRayFirst(head, glm::normalize(back), glm::length(back), {0xFFFFFFFFu, false}))
            followFrom = head + glm::normalize(back) * std::max(hit->distance - 0.3f, 1.0f);
    }
    struct View {
        const char* name;
        glm::vec3 from, at;
    };
    const View views[] = {
        {"eye", s.at - s.forward * 0.6f + glm::vec3(0, 1.1f, 0), s.at + s.forward * 10.0f + glm::vec3(0, 1.0f, 0)},
        {"follow", followFrom, s.at + glm::vec3(0, 1.0f, 0) + s.forward * 2.0f},
    };
    for (glm::ivec2 size : {glm::ivec2(1280, 720), glm::ivec2(720, 1280)}) {
        Open(size);
        for (const auto& v : views) {
            for (const char* set : {"day", "evening"}) {
                if (size.x < size.y && std::string(set) == "evening") continue;
                ASSERT_TRUE(All<engine::assets::BakedLightFile>()[0]->Switch(set));
                player->Activate(std::string(v.name) == "follow");
                LookFrom(v.from, v.at);
                auto shot = Shot();
                ASSERT_TRUE(shot);
                auto png = shot->EncodeToPng();
                ASSERT_TRUE(png);
                const std::string name = std::string(GetParam()) + "-" + v.name + "-" + set + "-" + std::to_string(size.x) + "x" +
                                         std::to_string(size.y) + ".png";
                std::ofstream(fs::path(out) / name, std::ios::binary).write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Places, SchoolPicture, ::testing::Values("Courtyard", "Library", "Classroom", "SportsHall", "ArcheryField"),
                         [](const auto& param) { return std::string(param.param); });

}  // namespace
