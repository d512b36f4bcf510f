// The 3D world drawn offscreen and read back: light by angle, shadows, skinning, culling,
// world text, lightmap sets, cameras.
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "engine/animation/SkinPose.h"
#include "engine/camera/Camera.h"
#include "engine/camera/LineDrawing.h"
#include "engine/camera/WorldText.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedDevice.h"
#include "engine/render/Atmosphere.h"
#include "engine/render/LightmapSets.h"
#include "engine/render/MeshDrawing.h"
#include "engine/render/OffscreenTarget.h"
#include "engine/render/Renderer.h"
#include "engine/render/SkinnedMeshDrawing.h"
#include "engine/render/Sunlight.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScreenRect.h"
#include "tests/engine/assets/TestModels.h"
#include "tests/support/Harness.h"

namespace engine::render {
namespace {

using graphics::Color;
using graphics::Color32;

// Mean of the three colour channels on the 0 to 255 scale, alpha left out: pure red (255, 0, 0)
// gives 85. The brightness thresholds in these tests are in the same units.
float Brightness(Color32 c) { return (static_cast<float>(c.r) + c.g + c.b) / 3.0f; }

// A test calls Open first, since LookFrom, Shot and AtWorld use the eye, renderer and cam that it
// fills in. It then places its objects, takes a Shot, which runs one frame, and probes the picture
// at world points with AtWorld.
class SceneRenderTest : public test::EngineTest {
protected:
    void Open(glm::ivec2 size = {320, 240}, GlFlavour flavour = GlFlavour::DesktopCore) {
        // The camera's screen size has to equal the target's size, because AtWorld uses the
        // camera's projected position directly as a pixel position in the picture read back.
        camera::Camera::SetScreenSize(size.x, size.y);
        auto t = OffscreenTarget::Create(size, flavour);
        ASSERT_TRUE(t) << t.error();
        target = std::move(*t);
        auto r = Renderer::Create(*target);
        ASSERT_TRUE(r) << r.error();
        renderer = std::move(*r);
        renderer->clearColor = Color(0, 0, 0, 1);
        // Lets the Step inside Shot draw the scene; no test tells the renderer to draw directly.
        renderer->AttachToFrameLoop();
        eye = SceneObject::Create("camera");
        eye->SetTag("MainCamera");
        // A plain pointer into the component held by eye's object, good for as long as that object
        // lives.
        cam = &eye->Add<camera::Camera>();
    }
    void LookFrom(glm::vec3 from, glm::vec3 at) {
        eye->transform().SetPosition(from);
        eye->transform().LookAt(at);
    }
    // Puts the directional light and the ambient light on one object. The direction is handed to
    // LookAt as a point, which works because the new object stands at the origin; its length does
    // not matter, so callers pass unit vectors and others alike. The returned light can be changed
    // later, and tests reach the Atmosphere through FindInScenes.
    Sunlight& Sun(glm::vec3 direction) {
        SceneObject& o = *SceneObject::Create("sun");
        o.transform().LookAt(direction);
        auto& s = o.Add<Sunlight>();
        auto& air = o.Add<Atmosphere>();
        air.skyLight = Color(0.2f, 0.2f, 0.2f);
        air.groundLight = Color(0.1f, 0.1f, 0.1f);
        return s;
    }
    // Gives the object a mesh and a material of its own, so a test can change materials[0] of one
    // thing without touching another. Tests that need sharing build their objects themselves.
    MeshDrawing& Thing(const char* name, assets::MeshData mesh, glm::vec3 at, Color colour = Color::White()) {
        SceneObject& o = *SceneObject::Create(name);
        o.transform().SetPosition(at);
        auto& d = o.Add<MeshDrawing>();
        d.mesh = std::make_shared<assets::MeshData>(std::move(mesh));
        auto m = std::make_shared<camera::Material>("Lit", colour);
        // With the rim light off, a face's brightness depends on the lights the test sets up and
        // not on the viewing angle.
        m->rim = 0;
        d.materials.push_back(m);
        return d;
    }
    // Steps one frame, then reads back what it drew. The checks are EXPECTs because an ASSERT
    // needs a function that returns void; after a failed read the result is null, which callers
    // can catch with ASSERT_TRUE before probing.
    std::shared_ptr<graphics::Texture> Shot() {
        Step();
        EXPECT_EQ(renderer->lastError(), std::nullopt);
        auto p = renderer->ReadPixels();
        EXPECT_TRUE(p) << p.error();
        return p ? *p : nullptr;
    }
    // At a world point, as the camera projects it (screen pixels from the bottom-left).
    Color32 AtWorld(const graphics::Texture& t, glm::vec3 world) {
        const glm::vec3 s = cam->ScreenFromWorld(world);
        // Screen y counts up from the bottom while texture rows count down from the top: in a
        // picture 240 high, y = 0 is row 239. The casts drop the fraction.
        return t.GetPixel(static_cast<int>(s.x), t.height() - 1 - static_cast<int>(s.y));
    }

    // Declared before the renderer, which is created from *target. Members are destroyed in
    // reverse order, so the renderer goes first while its target still exists.
    std::unique_ptr<OffscreenTarget> target;
    std::unique_ptr<Renderer> renderer;
    Ref<SceneObject> eye;
    camera::Camera* cam = nullptr;
};

// Adds a GlFlavour parameter to the fixture, which the TEST_P bodies pass to Open. The TEST_F
// tests leave Open at its default, DesktopCore.
class EveryGl3D : public SceneRenderTest, public ::testing::WithParamInterface<GlFlavour> {};

// The same shaders on the desktop's GL and on the phones' GL ES.
TEST_P(EveryGl3D, CubeFacesAreLitByTheirAngleToTheSun) {
    Open({320, 240}, GetParam());
    // Sun from above, from the right and a little from behind: top brightest, right next,
    // front darkest.
    Sun(glm::normalize(glm::vec3(-0.55f, -1.0f, 0.25f)));
    // Box takes half extents, so this cube runs from -1 to 1 and the points probed below are the
    // centres of three faces. The camera at (3, 3, -4) sees those three.
    Thing("cube", test::Box(glm::vec3(1)), glm::vec3(0));
    LookFrom({3, 3, -4}, {0, 0, 0});
    auto shot = Shot();
    ASSERT_TRUE(shot);
    // The light's direction is about 1.17 long before normalising, so the cosines between the way
    // to the sun and the face normals are about 0.86 for the top, 0.47 for the right and 0.21 for
    // the front. The margin of 10 keeps small rounding from deciding the order.
    const float top = Brightness(AtWorld(*shot, {0, 1, 0}));
    const float right = Brightness(AtWorld(*shot, {1, 0, 0}));
    const float front = Brightness(AtWorld(*shot, {0, 0, -1}));
    EXPECT_GT(top, right + 10) << top << " " << right;
    EXPECT_GT(right, front + 10) << right << " " << front;
    EXPECT_GT(front, 0.0f);  // the ambient light still shows the face turned away
    EXPECT_EQ(renderer->scene().stats().objectsSubmitted, 1u);
}


TEST_P(EveryGl3D, ShadowFallsOnTheFloorBehindAnOccluder) {
    Open({320, 240}, GetParam());
    auto& sun = Sun(glm::normalize(glm::vec3(0, -1, 1)));  // down and forward, along +Z
    Thing("floor", test::Floor(10), glm::vec3(0));
    // The block stands on the floor, 2 high, with its back edge at z = 0.5. Light falling at 45
    // degrees carries its shadow 2 further, to z = 2.5, so z = 1.5 is in shadow. The point at z =
    // -1.5 is on the sunny side, and x = -2.5 is beside the strip.
    Thing("block", test::Box(glm::vec3(0.5f, 1, 0.5f)), glm::vec3(0, 1, 0));
    LookFrom({7, 6, -1}, {0, 0, 1});
    auto shot = Shot();
    ASSERT_TRUE(shot);
    const float behind = Brightness(AtWorld(*shot, {0, 0.01f, 1.5f}));
    const float before = Brightness(AtWorld(*shot, {0, 0.01f, -1.5f}));
    const float aside = Brightness(AtWorld(*shot, {-2.5f, 0.01f, 1.5f}));
    EXPECT_LT(behind + 30, before) << behind << " " << before;
    EXPECT_LT(behind + 30, aside) << behind << " " << aside;
    EXPECT_GT(renderer->scene().stats().shadowDrawCalls, 0u);

    // Without casting, the floor behind is as bright as beside it.
    sun.castsShadows = false;
    // The light is the one already in the scene, so the two shots differ in this flag alone.
    shot = Shot();
    EXPECT_NEAR(Brightness(AtWorld(*shot, {0, 0.01f, 1.5f})), Brightness(AtWorld(*shot, {-2.5f, 0.01f, 1.5f})), 3.0f);
}

// Shadow edges shimmer if the light's matrix slides by part of a texel when the camera moves.
// LightMatrix is called directly here, so the test needs no Open and draws nothing.
TEST_F(SceneRenderTest, ShadowEdgesStayPutWhileTheCameraMoves) {
    const int resolution = 1024;
    SceneObject& s = *SceneObject::Create("sun");
    s.transform().LookAt(glm::vec3(0.3f, -1, 0.4f));
    auto& sun = s.Add<Sunlight>();
    SceneObject& c = *SceneObject::Create("cam");
    auto& view = c.Add<camera::Camera>();
    c.transform().SetPosition({0, 5, -10});
    const glm::mat4 a = ShadowPass::LightMatrix(sun, view, 16.0f / 9.0f, resolution);
    // Moved a fraction of a texel and turned: the map's texels land on the same world points.
    c.transform().SetPosition({0.013f, 5, -9.7f});
    c.transform().SetEulerAngles({10, 25, 0});
    const glm::mat4 b = ShadowPass::LightMatrix(sun, view, 16.0f / 9.0f, resolution);
    const glm::vec3 p(1.234f, 0.5f, 2.345f);
    // Takes the point to the light's clip space, then from -1..1 to 0..1 and on to texels: clip 0
    // becomes texel 512 of 1024. There is no division by w, which holds for a parallel projection,
    // where w stays 1.
    const glm::vec2 ta = (glm::vec2(a * glm::vec4(p, 1)) * 0.5f + 0.5f) * static_cast<float>(resolution);
    const glm::vec2 tb = (glm::vec2(b * glm::vec4(p, 1)) * 0.5f + 0.5f) * static_cast<float>(resolution);
    const glm::vec2 d = ta - tb;
    // A shift by whole texels is allowed, so the nearest whole number is taken off: 3.004 leaves
    // 0.004 and passes, 3.4 leaves 0.4 and fails.
    EXPECT_NEAR(d.x - std::round(d.x), 0.0f, 1e-2f);
    EXPECT_NEAR(d.y - std::round(d.y), 0.0f, 1e-2f);
}

TEST_P(EveryGl3D, SkinnedArmBendsWhenItsJointTurns) {
    Open({320, 240}, GetParam());
    Sun(glm::vec3(0, 0, 1));
    cam->projection = camera::Projection::Orthographic;
    cam->halfHeight = 2.5f;
    LookFrom({0, 1, -5}, {0, 1, 0});
    SceneObject& o = *SceneObject::Create("arm");
    auto& d = o.Add<SkinnedMeshDrawing>();
    d.mesh = std::make_shared<assets::MeshData>(test::Arm());
    d.materials.push_back(std::make_shared<camera::Material>("Lit", Color::White()));
    // The palette is left as it comes for the first shot, which expects the arm in its bind shape.
    auto& pose = o.Add<animation::SkinPose>();
    auto shot = Shot();
    ASSERT_TRUE(shot);
    EXPECT_GT(Brightness(AtWorld(*shot, {0, 1.8f, 0})), 40.0f);  // the upper arm, straight up
    EXPECT_LT(Brightness(AtWorld(*shot, {-0.8f, 1.0f, 0})), 5.0f);

    // The elbow (at y = 1) turns the upper arm a quarter round towards -X.
    const glm::mat4 elbow = glm::translate(glm::mat4(1), glm::vec3(0, 1, 0)) *
                            glm::rotate(glm::mat4(1), glm::radians(90.0f), glm::vec3(0, 0, 1)) *
                            glm::translate(glm::mat4(1), glm::vec3(0, -1, 0));
    // The first matrix leaves the lower arm alone and the second turns the upper arm. Read from
    // right to left, elbow moves the joint to the origin, turns, and moves back: (0, 1.8, 0)
    // becomes (0, 0.8, 0), then (-0.8, 0, 0), then (-0.8, 1, 0), the point probed below.
    pose.palette = {glm::mat4(1), elbow};
    // Marks the palette as changed. Both skinning tests raise the version right after writing the
    // palette and before the next shot.
    ++pose.version;
    shot = Shot();
    EXPECT_LT(Brightness(AtWorld(*shot, {0, 1.8f, 0})), 5.0f);
    EXPECT_GT(Brightness(AtWorld(*shot, {-0.8f, 1.0f, 0})), 40.0f);
    EXPECT_GT(Brightness(AtWorld(*shot, {0, 0.5f, 0})), 40.0f);  // the lower arm stays
}

TEST_F(SceneRenderTest, ASkinnedMeshIsCulledAroundItsPosedJointsNotItsBindPose) {
    Open();
    Sun(glm::vec3(0, 0, 1)).castsShadows = false;
    SceneObject& o = *SceneObject::Create("arm");
    auto& d = o.Add<SkinnedMeshDrawing>();
    d.mesh = std::make_shared<assets::MeshData>(test::Arm());
    d.materials.push_back(std::make_shared<camera::Material>("Lit", Color::White()));
    auto skeleton = std::make_shared<animation::Skeleton>();
    skeleton->joints.resize(2);
    skeleton->joints[1].parent = 0;
    skeleton->joints[1].position = {0, 1, 0};
    // Undoes the joint's own offset of (0, 1, 0), so in the bind pose the joint's position and its
    // inverse cancel out and the mesh stays where it was modelled.
    skeleton->joints[1].inverseBind = glm::translate(glm::mat4(1), glm::vec3(0, -1, 0));
    auto& pose = o.Add<animation::SkinPose>();
    pose.skeleton = skeleton;
    // The camera looks only at a spot ten units aside, where the upper arm is carried.
    LookFrom({10, 1.5f, -4}, {10, 1.5f, 0});
    // Narrow enough that an arm at x = 0, ten units aside and four ahead, is outside the view.
    cam->verticalAngle = 20;
    Shot();
    EXPECT_EQ(renderer->scene().stats().objectsSubmitted, 0u);  // in its bind pose it is out of view
    // Carries the upper arm to x = 10 and leaves the lower arm at the origin. The object itself
    // has not moved, so culling by its place or its bind shape would still drop it.
    pose.palette = {glm::mat4(1), glm::translate(glm::mat4(1), glm::vec3(10, 0, 0))};
    ++pose.version;
    auto shot = Shot();
    ASSERT_TRUE(shot);
    EXPECT_EQ(renderer->scene().stats().objectsSubmitted, 1u);
    EXPECT_GT(Brightness(AtWorld(*shot, {10, 1.5f, 0})), 40.0f);
}

TEST_F(SceneRenderTest, CulledAndMaskedObjectsAreNotSubmitted) {
    Open();
    Sun(glm::vec3(0, -1, 0.2f)).castsShadows = false;
    LookFrom({0, 0, -10}, {0, 0, 0});
    auto mesh = std::make_shared<assets::MeshData>(test::Box(glm::vec3(0.3f)));
    auto material = std::make_shared<camera::Material>("Lit", Color::White());
    // The boxes share one mesh and one material through the captured pointers, which the single
    // draw call expected below depends on. Thing would give each box its own.
    auto place = [&](glm::vec3 at, int layer = 0) {
        SceneObject& o = *SceneObject::Create("box");
        o.SetLayer(layer);
        o.transform().SetPosition(at);
        auto& d = o.Add<MeshDrawing>();
        d.mesh = mesh;
        d.materials = {material};
        return &o;
    };
    for (int i = 0; i < 6; ++i) place({static_cast<float>(i) - 2.5f, 0, 0});      // in view
    for (int i = 0; i < 4; ++i) place({0, 0, -20.0f - static_cast<float>(i)});     // behind the camera
    place({200, 0, 0});                                                            // far aside
    SceneObject* hidden = place({0, 1, 0}, 5);
    // Clears bit 5 and keeps the rest, so the box on layer 5 is hidden although it stands in view.
    cam->seenLayers = ~(1u << 5);
    Shot();
    const SceneStats& st = renderer->scene().stats();
    EXPECT_EQ(st.objectsSubmitted, 6u);
    // Four boxes behind and one far aside. The twelfth box is left out by its layer and counts
    // neither as submitted nor as culled.
    EXPECT_EQ(st.objectsCulled, 5u);
    EXPECT_EQ(st.drawCalls, 1u);  // one mesh, one material: one instanced draw

    // An inactive object is not drawn; activating it brings it back.
    cam->seenLayers = 0xFFFFFFFFu;
    // The mask was opened to all layers just above, so from here on the active flag alone decides
    // whether the seventh box is drawn.
    hidden->Activate(false);
    Shot();
    EXPECT_EQ(renderer->scene().stats().objectsSubmitted, 6u);
    hidden->Activate(true);
    Shot();
    EXPECT_EQ(renderer->scene().stats().objectsSubmitted, 7u);
}

TEST_F(SceneRenderTest, WorldTextLandsWhereItsObjectProjects) {
    Open();
    LookFrom({0, 0, -10}, {0, 0, 0});
    const glm::vec3 at(2.0f, 1.0f, 0.0f);
    SceneObject& o = *SceneObject::Create("label");
    o.transform().SetPosition(at);
    auto& text = o.Add<camera::WorldText>();
    text.text = "HH";
    text.color = Color(1, 1, 0, 1);
    text.characterSize = 1.0f;
    text.faceCamera = true;
    auto shot = Shot();
    ASSERT_TRUE(shot);
    const glm::vec3 s = cam->ScreenFromWorld(at);
    // Counts yellowish pixels in a square around the centre; radius 12 gives 25 by 25, or 625
    // pixels. The loose limits also accept letter edges that are partly blended with the black
    // background.
    auto yellowNear = [&](glm::vec2 centre, int radius) {
        int n = 0;
        for (int y = -radius; y <= radius; ++y)
            for (int x = -radius; x <= radius; ++x) {
                const Color32 c = shot->GetPixel(static_cast<int>(centre.x) + x, shot->height() - 1 - (static_cast<int>(centre.y) + y));
                if (c.r > 150 && c.g > 150 && c.b < 80) ++n;
            }
        return n;
    };
    EXPECT_GT(yellowNear(s, 12), 20);
    // The same point flipped in both x and y. Text drawn there would mean the label's projection
    // is turned round.
    const glm::vec3 mirror = cam->ScreenFromWorld({-at.x, -at.y, 0});
    EXPECT_EQ(yellowNear(mirror, 12), 0);
}

TEST_F(SceneRenderTest, SwitchingTheLightmapSetChangesThePicture) {
    Open();
    LookFrom({0, 5, -5}, {0, 0, 0});
    auto& floor = Thing("floor", test::Floor(3), glm::vec3(0));
    // An index into the pictures of the current lightmap set, so switching sets changes the
    // floor's light without touching the floor.
    floor.lightmapPicture = 0;
    // A plain one-colour map gives the same light wherever the floor's texture coordinates fall.
    auto map = [](Color32 c) {
        auto t = std::make_shared<graphics::Texture>(4, 4);
        t->Fill(c);
        return t;
    };
    SceneObject& store = *SceneObject::Create("lighting");
    auto& sets = store.Add<LightmapSets>();
    // The first shot is taken before any Switch and is expected to show the first set, so "day" is
    // in use from the start.
    sets.sets = {{"day", {map({255, 230, 180, 255})}}, {"night", {map({40, 50, 120, 255})}}};
    auto day = Shot();
    ASSERT_TRUE(day);
    const Color32 a = AtWorld(*day, {0, 0, 0});
    EXPECT_TRUE(sets.Switch("night"));
    // An unknown name is refused and must leave the current set alone: the shot after it still has
    // to show "night".
    EXPECT_FALSE(sets.Switch("dusk"));
    auto night = Shot();
    const Color32 b = AtWorld(*night, {0, 0, 0});
    // The scene has no Sun, so the maps make the difference: red is 255 by day against 40 by
    // night, and the night map has more blue than red.
    EXPECT_GT(a.r, b.r + 100);
    EXPECT_GT(b.b, b.r);
}

TEST_F(SceneRenderTest, CamerasDrawInOrderIntoTheirViewportsAndWipeAsTold) {
    Open({200, 100});
    Sun(glm::vec3(0, 0, 1));
    cam->background = Color(0, 0, 1, 1);
    LookFrom({0, 0, -5}, {0, 0, 0});
    Thing("box", test::Box(glm::vec3(0.5f)), glm::vec3(0));
    SceneObject& second = *SceneObject::Create("inset");
    second.transform().SetPosition({0, 0, -5});
    auto& inset = second.Add<camera::Camera>();
    inset.drawOrder = 1;
    // The right half of the picture, x from 100 to 199. The first camera covers the whole target,
    // so the inset has to be drawn after it to show at all.
    inset.viewport = {0.5f, 0, 0.5f, 1};
    inset.background = Color(0, 1, 0, 1);
    inset.seenLayers = 0;  // sees nothing: only its background
    auto shot = Shot();
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->GetPixel(10, 50), (Color32{0, 0, 255, 255}));
    EXPECT_EQ(shot->GetPixel(190, 50), (Color32{0, 255, 0, 255}));
    EXPECT_EQ(renderer->scene().stats().cameras, 2u);
    inset.wipe = camera::ScreenWipe::DepthOnly;  // draws over the first camera's picture
    shot = Shot();
    // With its colour no longer wiped and nothing in its layers, the inset leaves the first
    // camera's blue standing at this pixel.
    EXPECT_EQ(shot->GetPixel(190, 50), (Color32{0, 0, 255, 255}));
}

TEST_F(SceneRenderTest, FogHidesTheFarEdgeAndSeeThroughSurfacesBlendFarToNear) {
    Open();
    auto& sun = Sun(glm::vec3(0, 0, 1));
    sun.castsShadows = false;
    // The Atmosphere that Sun put on its object.
    auto& air = *FindInScenes<Atmosphere>();
    air.haze = true;
    air.hazeColor = Color(0, 1, 0);
    air.hazeStart = 20;
    air.hazeEnd = 40;
    LookFrom({0, 0, -10}, {0, 0, 0});
    // Its near face is at z = 52, 62 units in front of the camera and well past hazeEnd, so the
    // pixel must be exactly the haze colour with no red left. The sheets, 10 and 11 units away,
    // are nearer than hazeStart.
    Thing("far", test::Box(glm::vec3(8)), glm::vec3(10, 0, 60), Color(1, 0, 0));
    // Two see-through sheets over each other, the nearer one blue: blue must end up on top
    // whatever order they were made in.
    auto& nearSheet = Thing("near", test::Box(glm::vec3(1, 1, 0.01f)), glm::vec3(-2, 0, 0), Color(0, 0, 1, 0.5f));
    // Made after the nearer sheet, so drawing in order of creation would put red on top. Blended
    // far to near over black, red is halved twice to about 64 while blue stays near 128.
    auto& farSheet = Thing("behind", test::Box(glm::vec3(1, 1, 0.01f)), glm::vec3(-2, 0, 1), Color(1, 0, 0, 0.5f));
    for (MeshDrawing* d : {&nearSheet, &farSheet}) {
        d->materials[0]->transparent = true;
        // Unlit keeps the sun's angle out of the colours, so the blend order alone decides them.
        d->materials[0]->shading = camera::Shading::Unlit;
    }
    auto shot = Shot();
    ASSERT_TRUE(shot);
    EXPECT_EQ(AtWorld(*shot, {10, 0, 52}), (Color32{0, 255, 0, 255}));  // wholly in the fog
    const Color32 sheets = AtWorld(*shot, {-2, 0, -0.02f});
    EXPECT_GT(sheets.b, sheets.r + 40) << int(sheets.r) << " " << int(sheets.b);
}

TEST_F(SceneRenderTest, AMeshWithIndicesPastItsVerticesIsRefusedNotDrawn) {
    Open();
    LookFrom({0, 0, -5}, {0, 0, 0});
    assets::MeshData bad = test::Box(glm::vec3(1));
    bad.name = "broken";
    // The box has 24 vertices, so valid indices are 0 to 23. One bad index is enough to refuse the
    // whole mesh.
    bad.indices[5] = 9999;
    Thing("broken", std::move(bad), glm::vec3(0), Color(1, 0, 0));
    auto shot = Shot();
    ASSERT_TRUE(shot);
    // The middle of the box's front face, which must show the black clear colour.
    EXPECT_EQ(AtWorld(*shot, {0, 0, -1}), (Color32{0, 0, 0, 255}));
    Shot();
    EXPECT_TRUE(Logged(LogLevel::Error, "mesh 'broken' has indices past its 24 vertices"));
    EXPECT_EQ(log().Count(LogLevel::Error), 1u);  // told once, not every frame
}

TEST_F(SceneRenderTest, TheUiIsDrawnOverTheWorld) {
    auto device = std::make_shared<input::ScriptedDevice>();
    // The same size goes to the scripted device and to Open, so that interface and world agree on
    // where a pixel is.
    device->SetScreen({200, 100});
    input::Input::UseDevice(device);
    Open({200, 100});
    Sun(glm::vec3(0, 0, 1));
    LookFrom({0, 0, -5}, {0, 0, 0});
    Thing("box", test::Box(glm::vec3(3)), glm::vec3(0), Color(1, 0, 0));
    SceneObject& canvas = ui::ScreenRect::Create("canvas").sceneObject();
    canvas.Add<ui::Canvas>();
    auto& r = ui::ScreenRect::Create("panel", &canvas.transform());
    // Anchors and pivot in the lower left corner, an offset of 10 and a size of 40 by 30 put the
    // panel at x 10 to 50 and y 10 to 40 from the bottom. The pixel tested, 20 in and 20 up, lies
    // inside it.
    r.SetAnchors({0, 0}, {0, 0});
    r.SetPivot({0, 0});
    r.SetAnchorOffset({10, 10});
    r.SetExtraSize({40, 30});
    r.sceneObject().Add<ui::Image>().SetColor(Color(0, 1, 0, 1));
    auto shot = Shot();
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->GetPixel(20, 100 - 1 - 20), (Color32{0, 255, 0, 255}));  // the panel
    const Color32 world = shot->GetPixel(120, 50);
    EXPECT_GT(world.r, 100);  // the box around it
    EXPECT_LT(world.g, 60);
}

// A small friendly scene: a floor, shapes in the picture-book light (banded, rim), their
// shadows, a sign, a name label and a guide line. Written as a PNG into the folder named by
// SCHOOL_RENDER_SHOTS when that is set, for people to look at.
TEST_F(SceneRenderTest, AFriendlySceneWithShadowsTextAndLines) {
    Open({640, 360});
    renderer->clearColor = Color(0.62f, 0.8f, 0.95f, 1);
    auto& sun = Sun(glm::normalize(glm::vec3(0.5f, -1.0f, 0.7f)));
    sun.shadowDarkness = 0.6f;
    auto& air = *FindInScenes<Atmosphere>();
    air.skyLight = Color(0.45f, 0.5f, 0.62f);
    air.groundLight = Color(0.3f, 0.26f, 0.22f);
    air.haze = true;
    // The same colour as the clear colour, so the distant floor fades into the background without
    // a visible edge.
    air.hazeColor = Color(0.62f, 0.8f, 0.95f);
    air.hazeStart = 15;
    air.hazeEnd = 40;
    Thing("floor", test::Floor(30), glm::vec3(0), Color(0.55f, 0.8f, 0.45f));
    auto& red = Thing("red", test::Box(glm::vec3(0.8f)), glm::vec3(-2.2f, 0.8f, 1), Color(0.95f, 0.35f, 0.3f));
    red.materials[0]->bands = 3;
    red.materials[0]->rim = 0.3f;
    auto& blue = Thing("tower", test::Box(glm::vec3(0.5f, 1.6f, 0.5f)), glm::vec3(0.3f, 1.6f, 2.5f), Color(0.35f, 0.55f, 0.95f));
    blue.materials[0]->rim = 0.35f;
    blue.transform().SetEulerAngles({0, 30, 0});
    Thing("crate", test::Box(glm::vec3(0.6f), glm::vec4(1, 0.85f, 0.3f, 1)), glm::vec3(2.6f, 0.6f, 0.5f), Color::White())
        .transform()
        .SetEulerAngles({0, -20, 0});
    SceneObject& label = *SceneObject::Create("label");
    label.transform().SetPosition({-2.2f, 2.2f, 1});
    auto& text = label.Add<camera::WorldText>();
    text.text = "Ada";
    text.color = Color(0.2f, 0.2f, 0.35f);
    text.characterSize = 0.8f;
    text.faceCamera = true;
    SceneObject& path = *SceneObject::Create("path");
    auto& line = path.Add<camera::LineDrawing>();
    line.depthTested = true;
    line.widthAtStart = line.widthAtEnd = 0.12f;
    line.SetColor(Color(1, 1, 1, 1));
    // Held 0.05 above the floor because the line is depth tested; at floor height the two would
    // compete for the same pixels. The second point is the one probed below.
    line.SetAllPoints({{-3.5f, 0.05f, -1.5f}, {-1, 0.05f, -1}, {1.5f, 0.05f, -1.3f}, {3.5f, 0.05f, -0.8f}});
    LookFrom({0, 4.5f, -7.5f}, {0, 0.8f, 1.5f});
    auto shot = Shot();
    ASSERT_TRUE(shot);
    // The line shows white on the floor; the label's letters are dark over the red box's top.
    const Color32 onLine = AtWorld(*shot, {-1, 0.05f, -1});
    EXPECT_GT(Brightness(onLine), 200.0f);
    // The floor, the red box, the tower and the crate make four.
    EXPECT_GT(renderer->scene().stats().shadowCasters, 3u);
    // Without the variable the test still runs its checks and writes nothing. The folder must
    // already exist, since ofstream creates a file but no folders.
    if (const char* dir = std::getenv("SCHOOL_RENDER_SHOTS")) {
        auto png = shot->EncodeToPng();
        ASSERT_TRUE(png);
        std::ofstream(std::string(dir) + "/friendly-scene.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
    }
}

// Runs the three TEST_P tests once per flavour, six runs in total. Without this line their bodies
// would not run.
INSTANTIATE_TEST_SUITE_P(Flavours, EveryGl3D, ::testing::Values(GlFlavour::DesktopCore, GlFlavour::Embedded));

}  // namespace
}  // namespace engine::render
