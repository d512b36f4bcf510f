// The shared 3D school: the made school's main scene, hosted in this process (a server and
// this device's player at once, as on a family's own machine), with the signed-in student's
// name and avatar. The courtyard is where everybody arrives; "school-library", "school-hall"
// and "school-field" send the student on to that place once the student stands in the
// courtyard, as walking through its door would.
//
// The keyboard (WASD or the arrows, Space, C) and the on-screen stick reach the character
// through the virtual input layer; the follow camera is the scene's own. Leaving (the button,
// or the back key through the flow) stops the game and unloads the school.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <system_error>

#include "apps/school/Look.h"
#include "content/school/DressAvatar.h"
#include "engine/fsm/GraphFile.h"
#include "apps/school/ScreenRegistry.h"
#include "apps/school/Session.h"
#include "apps/school/screens/AppScreens.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneFileLoader.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Scenes.h"
#include "engine/net/Client.h"
#include "engine/net/Networked.h"
#include "engine/ui/TouchControls.h"
// The components the school's scene files name: including their headers registers them in
// this program, so that the scene loader can make them.
#include "engine/animation/Performer.h"
#include "engine/assets/BakedLightFile.h"
#include "engine/assets/ModelPlacement.h"
#include "engine/camera/Camera.h"
#include "engine/camera/OrbitBody.h"
#include "engine/camera/ShoulderBody.h"
#include "engine/camera/ViewDirector.h"
#include "engine/camera/Viewpoint.h"
#include "engine/camera/WorldText.h"
#include "engine/fsm/StateMachine.h"
#include "engine/navigation/StoredWalkMesh.h"
#include "engine/navigation/WalkSurface.h"
#include "engine/navigation/Walker.h"
#include "engine/physics/Body.h"
#include "engine/physics/Shapes.h"
#include "minigames/ArcheryMode.h"
#include "minigames/ArcheryTarget.h"
#include "minigames/ArrowScript.h"
#include "minigames/BasketBallMode.h"
#include "minigames/BowAnimHelper.h"
#include "minigames/BowScript.h"
#include "minigames/HoopTrigger.h"
#include "world/AnimatorHelper.h"
#include "world/AvatarLoader.h"
#include "world/CameraAxisInput.h"
#include "world/CameraManager.h"
#include "world/CustomStaticCamera.h"
#include "world/LeaveGameButton.h"
#include "world/LookAtCamera.h"
#include "world/NetworkPlayerInterpolation.h"
#include "world/NonNetObjectDisabler.h"
#include "world/OrientationSynchronizer.h"
#include "world/PlayerHandler.h"
#include "world/ThirdPersonCharacter.h"
#include "world/ThirdPersonUserControl.h"
#include "world/npcFactory.h"
#include "world/npcIndividual.h"
#include "world/npcWaypointScript.h"
#include "world/AvatarData.h"
#include "world/CustomNetManager.h"
#include "world/NetSceneSwitch.h"

// The camera manager's views are named in the main scene by their objects' paths.
ENGINE_SCENE_FIELD_TYPES(engine::Ref<engine::camera::Viewpoint>);

namespace school {

namespace {

namespace fs = std::filesystem;
using engine::graphics::Color;
using engine::ui::ScreenRect;
using Tovak::Quadrel::CustomNetManager;

constexpr const char* kMainScene = "Scenes/School/School";

// The made school: SCHOOL_WORLD when set, else the build's own.
fs::path WorldFolder() {
    if (const char* set = std::getenv("SCHOOL_WORLD"); set && *set) return set;
    return SCHOOL_WORLD_DIR;
}

// Holds the visit while the screen is shown; its end takes the game and the school down.
class SchoolVisit : public engine::Component {
public:
    engine::Ref<CustomNetManager> manager;
    engine::Ref<engine::Scene> mainScene;
    std::string place;       // the place to go on to from the courtyard; empty to stay
    fs::path folderBefore;   // the working folder to go back to

protected:
    void OnFrame() override {
        LayFloors();
        DressArrivals();
        if (place.empty() || !manager || !manager->client()) return;
        engine::SceneObject* player = manager->client()->LocalPlayer();
        if (!player || !placed_) {
            // Seated, then placed at a courtyard spawn point half a second later.
            if (player && ++waited_ > 60) placed_ = true;
            return;
        }
        if (auto* door = player->Find<Tovak::Quadrel::NetSceneSwitch>()) door->SendPlayer(place);
        place.clear();
    }
    void OnDestroyed() override {
        if (manager) {
            manager->LeaveRoom();
            manager.Reset();
        }
        if (mainScene) engine::Scenes::Unload(*mainScene);
        std::error_code ignored;
        if (!folderBefore.empty()) fs::current_path(folderBefore, ignored);
    }

private:
    // The places' walls, hedges and furniture are solid; what the character stands on is a
    // floor laid here under each place as it loads (each place has a physics world of its
    // own, so the floors of places side by side never meet).
    void LayFloors() {
        if (!manager) return;
        for (auto& [name, place] : manager->loadedScenes) {
            if (!place || floored_.count(name)) continue;
            const auto roots = place->RootObjects();
            if (roots.empty()) continue;
            floored_.insert(name);
            auto floor = engine::SceneObject::Create("floor", &roots.front()->transform());
            floor->transform().SetLocalPosition({0.0f, -0.5f, 0.0f});
            floor->Add<engine::physics::BoxHull>().SetSize({1000.0f, 1.0f, 1000.0f});
        }
    }

    // A player is dressed as it is made, before its model has arrived from its file: once the
    // model is in, the same code dresses it again.
    void DressArrivals() {
        for (auto* handler : engine::FindAllInScenes<Tovak::Quadrel::PlayerHandler>()) {
            if (dressed_.count(handler->NetId())) continue;
            auto* model = handler->sceneObject().FindBelow<engine::assets::ModelPlacement>();
            if (!model || !model->placed()) continue;
            dressed_.insert(handler->NetId());
            handler->OnSpawnInit(handler->username, handler->avatarCode);
        }
    }

    std::set<std::uint32_t> dressed_;
    std::set<std::string> floored_;
    int waited_ = 0;
    bool placed_ = false;
};

// The scene's templates sit under an inactive object, where finding by name does not look.
engine::SceneObject* Below(engine::SceneObject& parent, std::string_view name) {
    for (const auto& child : parent.Children())
        if (child->name() == name) return child.get();
    return nullptr;
}
engine::SceneObject* Below(engine::Scene& scene, std::string_view root, std::string_view name) {
    for (engine::SceneObject* object : scene.RootObjects())
        if (object->name() == root) return Below(*object, name);
    return nullptr;
}

void Problem(ScreenContext& screen, const std::string& why) {
    engine::Log::Error("The school cannot open: " + why);
    ScreenRect& root = screen.root();
    Look::Backdrop(root);
    Look::Text(Look::Element(root, "problem", {0, 0.4f}, {1, 0.7f}, {40, 0}, {-40, 0}),
               "The school is not here yet.", TextSizes::Heading, Palette::SoftInk);
    ScreenRect& back = Look::Box(root, "leave", {0.5f, 0}, {280, 84}, {0, 120});
    Look::Button(back, "Back home", Palette::Coral).clicked.Add([&screen] { screen.Go("BACK"); });
}

void OpenSchool(ScreenContext& screen, const std::string& place) {
    const fs::path folder = WorldFolder();
    std::error_code error;
    if (!fs::is_regular_file(folder / (std::string(kMainScene) + ".scene"), error)) {
        Problem(screen, folder.string() + " holds no made school");
        return;
    }
    // Scene files name their models, pictures and walk meshes from the content's own root.
    auto visitObject = engine::SceneObject::Create("school visit");
    auto& visit = visitObject->Add<SchoolVisit>();
    screen.Keep(*visitObject);
    visit.folderBefore = fs::current_path(error);
    fs::current_path(folder, error);
    if (error) {
        Problem(screen, "cannot read " + folder.string() + ": " + error.message());
        return;
    }
    if (!engine::Scenes::IsRegistered(kMainScene)) {
        engine::SceneFileLoader::RegisterFolder(folder);
        // The characters' choreographies are read by resource path from the same folder.
        engine::Resources::Mount(fs::absolute(folder, error).string());
    }
    engine::Scene* scene = engine::Scenes::Load(kMainScene, engine::LoadMode::Additive);
    if (!scene) {
        Problem(screen, "its main scene did not load");
        return;
    }
    visit.mainScene = engine::Ref<engine::Scene>(scene);
    // The scene's camera is the one the school is seen through (the camera manager and the
    // player's controls look for the main camera).
    for (engine::SceneObject* object : scene->RootObjects())
        if (object->Find<engine::camera::ViewDirector>()) object->SetTag("MainCamera");
    CustomNetManager* manager = nullptr;
    for (auto* m : engine::FindAllInScenes<CustomNetManager>(true))
        if (m->sceneObject().scene() == scene) manager = m;
    if (!manager) {
        Problem(screen, "its main scene has no connection manager");
        return;
    }
    // Players are copies of the scene's own player (the character, its controls and model).
    engine::SceneObject* player = Below(*scene, "Templates", "Player");
    if (player) {
        // A networked object, with its pose carried to the others, as the manager's own template is.
        if (!player->Find<engine::net::Networked>()) player->Add<engine::net::Networked>().kind = "Player";
        if (!player->Find<Tovak::Quadrel::NetworkPlayerInterpolation>()) player->Add<Tovak::Quadrel::NetworkPlayerInterpolation>();
        manager->playerTemplate = player;
    }
    // Players are dressed by their avatar code: the model's dressing graph picks one part of
    // each kind (the scene names the graph; the app builds it from its own content).
    if (auto* model = player ? Below(*player, "Model") : nullptr; model && !model->Find<Tovak::Quadrel::AvatarLoader>()) {
        school_content::RegisterSchoolContentActions();
        auto graph = engine::fsm::GraphFile::Load(fs::path(SCHOOL_CONTENT_DIR) / "flows/avatar_dressing.json");
        if (graph) {
            auto& dressing = model->Add<engine::fsm::StateMachine>();
            if (dressing.Use(*graph)) model->Add<Tovak::Quadrel::AvatarLoader>().fsm = dressing;
        } else {
            engine::Log::Error("The avatar dressing graph did not load: " + graph.error());
        }
    }
    // The student who plays enters under the name the family gave, dressed by the avatar
    // code. The host's own player brings no ticket; its name is the one given here.
    const Session& s = screen.session();
    manager->m_debugSkipUserAuth = true;
    manager->m_debugName = s.studentName.empty() ? "Student" : s.studentName;
    manager->data = std::make_shared<Tovak::Quadrel::AvatarData>("student");
    manager->data->data.avatarCode = s.avatarCode;
    manager->data->data.userName = manager->m_debugName;
    manager->port = 0;  // any free port: a second app on the machine hosts its own school
    manager->StartHost();
    if (!manager->isConnected()) {
        Problem(screen, "it could not be hosted here");
        return;
    }
    visit.manager = engine::Ref<CustomNetManager>(*manager);
    visit.place = place;

    ScreenRect& root = screen.root();
    engine::ui::TouchControls::Build(root);
    ScreenRect& leave = Look::Box(root, "leave", {1, 1}, {220, 84}, {-134, -66});
    Look::Button(leave, "Home", Palette::Coral).clicked.Add([&screen] { screen.Go("BACK"); });
}

}  // namespace

void RegisterSchoolScreens() {
    ScreenRegistry::Register("school", [](ScreenContext& screen) { OpenSchool(screen, ""); });
    ScreenRegistry::Register("school-library", [](ScreenContext& screen) { OpenSchool(screen, "Level School_Library"); });
    ScreenRegistry::Register("school-hall", [](ScreenContext& screen) { OpenSchool(screen, "Level School_SportsHall"); });
    ScreenRegistry::Register("school-field", [](ScreenContext& screen) { OpenSchool(screen, "Level School_ArcheryField"); });
}

}  // namespace school
