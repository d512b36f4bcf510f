// The wandering characters of the made school: they come with their places, play the standard
// choreography from the content, walk the baked mesh from waypoint to waypoint, and each place's
// characters keep to that place's own waypoints when several places are loaded side by side.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/animation/Performer.h"
#include "engine/assets/BakedLightFile.h"
#include "engine/assets/ModelPlacement.h"
#include "engine/camera/Camera.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneFileLoader.h"
#include "engine/core/SceneObject.h"
#include "engine/navigation/StoredWalkMesh.h"
#include "engine/navigation/WalkMesh.h"
#include "engine/physics/Body.h"
#include "engine/navigation/Walker.h"
#include "engine/physics/Shapes.h"
#include "engine/render/Atmosphere.h"
#include "engine/render/LightmapSets.h"
#include "engine/render/OffscreenTarget.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sunlight.h"
#include "tests/support/Harness.h"
#include "world/AnimatorHelper.h"
#include "world/ThirdPersonCharacter.h"
#include "world/npcFactory.h"
#include "world/npcIndividual.h"
#include "world/npcWaypointScript.h"

namespace {

namespace fs = std::filesystem;

const fs::path kContent = SCHOOL_CONTENT_DIR;
const std::string kFolder = "Scenes/School/Rooms and yard/Level School_";

std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

float Flat(const glm::vec3& a, const glm::vec3& b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }

class SchoolCharacters : public engine::test::EngineTest {
protected:
    void SetUp() override {
        before_ = fs::current_path();
        fs::current_path(kContent);  // scene files name their files from the content's root
        engine::Resources::Mount(kContent.string());
    }
    void TearDown() override {
        for (auto& r : roots)
            if (r) engine::DestroyNow(*r);
        renderer.reset();
        target.reset();
        fs::current_path(before_);
    }

    std::vector<engine::SceneObject*> Build(const std::string& place) {
        const std::string path = kFolder + place + ".scene";
        auto report = engine::SceneFileLoader::Build(ReadText(kContent / path), path);
        EXPECT_TRUE(report) << report.error();
        if (!report) return {};
        for (const auto& field : report->unsetFields) ADD_FAILURE() << "field not set: " << field;
        for (const auto& type : report->missingTypes)
            EXPECT_NE(type.rfind("npc", 0), 0u) << "the characters' type " << type << " was skipped";
        for (auto* r : report->roots) roots.emplace_back(r);
        // The place brings its walk mesh, light, sun, sky and hulls with it.
        std::size_t meshes = 0, light = 0, suns = 0, skies = 0, boxes = 0, capsules = 0;
        for (auto* r : report->roots) {
            meshes += r->FindAllBelow<engine::navigation::StoredWalkMesh>(true).size();
            light += r->FindAllBelow<engine::assets::BakedLightFile>(true).size();
            suns += r->FindAllBelow<engine::render::Sunlight>(true).size();
            skies += r->FindAllBelow<engine::render::Atmosphere>(true).size() + r->FindAllBelow<engine::render::LightmapSets>(true).size();
            boxes += r->FindAllBelow<engine::physics::BoxHull>(true).size();
            capsules += r->FindAllBelow<engine::physics::CapsuleHull>(true).size();
        }
        EXPECT_EQ(meshes, 1u);
        EXPECT_EQ(light, 1u);
        EXPECT_EQ(suns, 1u);
        EXPECT_GT(skies, 0u);
        EXPECT_GT(boxes, 0u);
        EXPECT_GT(capsules, 0u);  // the characters are solid
        return report->roots;
    }
    // Frames until every model is placed (they load on a worker).
    void WaitPlaced() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        const auto placed = [&] {
            for (const auto& r : roots)
                for (auto* p : r->FindAllBelow<engine::assets::ModelPlacement>())
                    if (!p->placed()) return false;
            return true;
        };
        while (!placed() && std::chrono::steady_clock::now() < until) {
            Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        Step();
    }
    std::vector<npcIndividual*> Walking() const {
        std::vector<npcIndividual*> out;
        for (const auto& r : roots)
            for (auto* c : r->FindAllBelow<npcIndividual>()) out.push_back(c);
        return out;
    }

    std::vector<engine::Ref<engine::SceneObject>> roots;
    std::unique_ptr<engine::render::OffscreenTarget> target;
    std::unique_ptr<engine::render::Renderer> renderer;

private:
    fs::path before_;
};

engine::SceneObject* Named(const std::vector<engine::SceneObject*>& list, const std::string& name) {
    for (auto* o : list)
        if (o->name() == name) return o;
    return nullptr;
}

// Over twenty seconds the courtyard's gardener and teacher play the standard walk, stay on the
// walk mesh every frame, keep the model with its walker, and head for more than one of the
// courtyard's waypoints.
TEST_F(SchoolCharacters, CourtyardCharactersWalkTheMeshBetweenItsWaypoints) {
    const auto made = Build("Courtyard");
    engine::SceneObject* waypoints = Named(made, "Waypoints");
    ASSERT_NE(waypoints, nullptr);
    std::vector<glm::vec3> points;
    for (const auto& w : waypoints->Children())
        if (w->Find<npcWaypointScript>()) points.push_back(w->transform().Position());
    ASSERT_GE(points.size(), 2u);
    WaitPlaced();

    const auto characters = Walking();
    ASSERT_EQ(characters.size(), 2u);  // the templates are switched off
    std::set<std::string> looks;
    for (auto* c : characters) looks.insert(c->sceneObject().name());
    EXPECT_EQ(looks, (std::set<std::string>{"Gardener", "Teacher 1"}));
    const engine::navigation::WalkMesh* mesh = engine::navigation::WalkMesh::Of(*made[0]->scene());
    ASSERT_NE(mesh, nullptr);

    struct Seen {
        glm::vec3 start{0};
        float farthest = 0;
        float worstOffMesh = 0;
        float worstDrift = 0;
        bool walked = false;
        std::set<int> headedFor;
    };
    std::vector<Seen> seen(characters.size());
    for (std::size_t i = 0; i < characters.size(); ++i) seen[i].start = characters[i]->transform().Position();
    for (int frame = 0; frame < 20 * 60; ++frame) {
        Step();
        for (std::size_t i = 0; i < characters.size(); ++i) {
            npcIndividual& c = *characters[i];
            const glm::vec3 at = c.transform().Position();
            Seen& s = seen[i];
            s.farthest = std::max(s.farthest, Flat(at, s.start));
            const auto onMesh = mesh->NearestPoint(at, 2.0f);
            s.worstOffMesh = std::max(s.worstOffMesh, onMesh ? Flat(*onMesh, at) : 99.0f);
            s.worstDrift = std::max(s.worstDrift, Flat(at, c.sceneObject().Find<engine::navigation::Walker>()->WalkPosition()));
            auto* performer = c.sceneObject().Find<engine::animation::Performer>();
            s.walked = s.walked || (performer->IsReady() && performer->IsInState("Walk"));
            for (std::size_t w = 0; w < points.size(); ++w)
                if (Flat(c.Destination(), points[w]) < 0.6f) s.headedFor.insert(static_cast<int>(w));
        }
    }
    for (std::size_t i = 0; i < characters.size(); ++i) {
        SCOPED_TRACE(characters[i]->sceneObject().name());
        EXPECT_TRUE(seen[i].walked);
        EXPECT_GT(seen[i].farthest, 3.0f);
        EXPECT_LT(seen[i].worstOffMesh, 0.05f);
        EXPECT_LT(seen[i].worstDrift, 0.5f);  // the model follows the route, it does not wander off it
        EXPECT_GE(seen[i].headedFor.size(), 2u);
    }

    // The factory copies a template onto the mesh as one more wandering character.
    npcFactory* factory = nullptr;
    for (auto* r : made)
        if (!factory) factory = r->FindBelow<npcFactory>();
    ASSERT_NE(factory, nullptr);
    engine::SceneObject* extra = factory->CreateNPC();
    ASSERT_NE(extra, nullptr);
    extra->Activate(true);
    StepFrames(3 * 60);
    EXPECT_EQ(Walking().size(), 3u);
    const auto onMesh = mesh->NearestPoint(extra->transform().Position(), 1.0f);
    ASSERT_TRUE(onMesh.has_value());
    EXPECT_LT(Flat(*onMesh, extra->transform().Position()), 0.05f);
    EXPECT_TRUE(engine.NotLogged(engine::LogLevel::Error));
    for (const char* about : {"Animator", "NavMeshAgent", "waypoint", "Performer"})
        EXPECT_FALSE(engine.Logged(engine::LogLevel::Warning, about)) << about;
}

// With two places loaded side by side each character names its own place's waypoints.
TEST_F(SchoolCharacters, EachPlacesCharactersUseThatPlacesWaypoints) {
    const auto courtyard = Build("Courtyard");
    const auto library = Build("Library");
    for (const auto* made : {&courtyard, &library}) {
        engine::SceneObject* waypoints = Named(*made, "Waypoints");
        ASSERT_NE(waypoints, nullptr);
        int characters = 0;
        for (auto* r : *made)
            for (auto* c : r->FindAllBelow<npcIndividual>(true)) {
                EXPECT_EQ(c->waypointParent.Get(), waypoints) << c->sceneObject().name();
                ++characters;
            }
        EXPECT_GT(characters, 0);
    }
}

// Not a check: the courtyard with its characters walking, for a person to judge.
TEST_F(SchoolCharacters, WritesACourtyardPictureWithItsCharacters) {
    const char* out = std::getenv("SCHOOL_SHOTS_DIR");
    if (!out) GTEST_SKIP() << "set SCHOOL_SHOTS_DIR to write the picture";
    const auto made = Build("Courtyard");
    WaitPlaced();
    StepSeconds(3.0f);
    const auto characters = Walking();
    ASSERT_FALSE(characters.empty());
    glm::vec3 middle(0);
    for (auto* c : characters) middle += c->transform().Position();
    middle /= static_cast<float>(characters.size());

    const glm::ivec2 size(1280, 720);
    engine::camera::Camera::SetScreenSize(size.x, size.y);
    auto t = engine::render::OffscreenTarget::Create(size);
    ASSERT_TRUE(t) << t.error();
    target = std::move(*t);
    auto r = engine::render::Renderer::Create(*target);
    ASSERT_TRUE(r) << r.error();
    renderer = std::move(*r);
    renderer->AttachToFrameLoop();
    auto eye = engine::SceneObject::Create("eye");
    eye->SetTag("MainCamera");
    auto& cam = eye->Add<engine::camera::Camera>();
    cam.verticalAngle = 55;
    cam.nearDistance = 0.1f;
    cam.farDistance = 200;
    cam.background = engine::graphics::Color(0xBF / 255.0f, 0xE3 / 255.0f, 0xF7 / 255.0f);
    roots.push_back(eye);
    // From the courtyard's south side at a child's height plus a little, towards the walkers.
    const glm::vec3 origin = made[0]->transform().Position();
    const glm::vec3 from = origin + glm::vec3(0, 1.6f, -15.0f);
    eye->transform().SetPosition(from);
    eye->transform().LookAt(middle + glm::vec3(0, 0.9f, 0));
    StepFrames(3);
    ASSERT_EQ(renderer->lastError(), std::nullopt);
    auto shot = renderer->ReadPixels();
    ASSERT_TRUE(shot) << shot.error();
    auto png = (*shot)->EncodeToPng();
    ASSERT_TRUE(png);
    std::ofstream(fs::path(out) / "Courtyard-characters-1280x720.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
}

}  // namespace

// The student of the main scene's player template plays its own choreography from the
// content: asked to go forward on a floor it walks away on the clips' root motion in the
// grounded state, crouching takes it to the crouching state and a jump through the airborne one.
TEST_F(SchoolCharacters, TheStudentWalksForwardAndCrouchesOnItsChoreography) {
    const std::string path = "Scenes/School/School.scene";
    auto report = engine::SceneFileLoader::Build(ReadText(kContent / path), path);
    ASSERT_TRUE(report) << report.error();
    engine::SceneObject* templateModel = nullptr;
    std::function<void(engine::SceneObject&)> find = [&](engine::SceneObject& o) {
        if (o.name() == "Model" && o.Parent() && o.Parent()->name() == "Player") templateModel = &o;
        for (const auto& child : o.Children()) find(*child);
    };
    for (auto* r : report->roots) find(*r);
    ASSERT_NE(templateModel, nullptr);
    const auto* chosen = templateModel->Find<engine::animation::Performer>();
    const auto* modelFile = templateModel->Find<engine::assets::ModelPlacement>();
    const bool moved = templateModel->Parent()->Find<Tovak::Quadrel::ThirdPersonCharacter>() != nullptr;
    const std::string choreography = chosen ? chosen->choreographyPath : "", file = modelFile ? modelFile->path : "";
    // Only the template's settings are wanted: the rest of the main scene is the game's.
    for (auto* r : report->roots) engine::DestroyNow(*r);
    ASSERT_NE(chosen, nullptr) << "the student's model has no performer";
    EXPECT_EQ(choreography, "Animation/Student");
    EXPECT_TRUE(engine::Resources::Exists(choreography));
    ASSERT_FALSE(file.empty());
    ASSERT_TRUE(moved);

    // A floor and the student on it, put together as the template is.
    auto floor = engine::SceneObject::Create("floor");
    floor->transform().SetPosition({0, -0.5f, 0});
    floor->Add<engine::physics::BoxHull>().SetSize({60, 1, 60});
    roots.emplace_back(floor);
    auto player = engine::SceneObject::Create("student");
    roots.emplace_back(player);
    auto& capsule = player->Add<engine::physics::CapsuleHull>();
    capsule.SetRadius(0.3f);
    capsule.SetHeight(1.3f);
    capsule.SetCentre({0, 0.7f, 0});
    auto& body = player->Add<engine::physics::Body>();
    body.SetMass(30);
    body.SetSurface(0, 0);
    auto& motor = player->Add<Tovak::Quadrel::ThirdPersonCharacter>();
    auto model = engine::SceneObject::Create("Model", &player->transform());
    model->Add<engine::assets::ModelPlacement>().path = file;
    auto& performer = model->Add<engine::animation::Performer>();
    performer.choreographyPath = choreography;
    model->Add<Tovak::Quadrel::AnimatorHelper>();
    WaitPlaced();

    const glm::vec3 start = player->transform().Position();
    for (int i = 0; i < 150; ++i) {  // three seconds
        motor.Move({0, 0, 1}, false, false);
        Step();
    }
    EXPECT_EQ(performer.StateName(), "Grounded");
    const glm::vec3 walked = player->transform().Position() - start;
    EXPECT_GT(walked.z, 1.5f) << walked.x << " " << walked.y << " " << walked.z;
    EXPECT_LT(std::abs(walked.x), 0.5f);
    for (int i = 0; i < 50; ++i) {
        motor.Move({0, 0, 0}, true, false);
        Step();
    }
    EXPECT_EQ(performer.StateName(), "Crouching");
    for (int i = 0; i < 50; ++i) {
        motor.Move({0, 0, 0}, false, false);
        Step();
    }
    EXPECT_EQ(performer.StateName(), "Grounded");
    // A jump leaves the floor through the airborne state and lands back on the ground.
    motor.Move({0, 0, 0}, false, true);
    Step();
    bool flew = false;
    float highest = 0;
    for (int i = 0; i < 100; ++i) {
        motor.Move({0, 0, 0}, false, false);
        Step();
        flew = flew || performer.StateName() == "Airborne";
        highest = std::max(highest, player->transform().Position().y);
    }
    EXPECT_TRUE(flew);
    EXPECT_GT(highest, 0.3f);
    EXPECT_EQ(performer.StateName(), "Grounded");
    EXPECT_TRUE(engine.NotLogged(engine::LogLevel::Error));
}
