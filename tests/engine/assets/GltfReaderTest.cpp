// glTF files made here with tinygltf's writer, read back, placed in a scene and drawn.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "engine/assets/GltfReader.h"
#include "engine/assets/ModelObjects.h"
#include "engine/assets/ModelPlacement.h"
#include "engine/camera/Camera.h"
#include "engine/render/MeshDrawing.h"
#include "engine/render/OffscreenTarget.h"
#include "engine/render/Renderer.h"
#include "engine/render/SkinnedMeshDrawing.h"
#include "tests/engine/assets/TestModels.h"
#include "tests/support/Harness.h"

namespace engine::assets {
namespace {

// A body with a two-part box (red and see-through blue), and a skinned arm of two joints
// with a clip bending the elbow.
test::GltfWriter Sample() {
    // Nodes are added parent first, and the tests rely on that order: body is 0, shoulder 1, elbow
    // 2 and armMesh 3.
    test::GltfWriter w;
    const int red = w.Material({1, 0, 0, 1});
    const int blue = w.Material({0, 0, 1, 0.5f}, true);
    // Only the red material becomes double-sided, so the read-back test can tell that the flag is
    // kept per material.
    w.model.materials[static_cast<std::size_t>(red)].doubleSided = true;
    MeshData box = test::Box(glm::vec3(1));
    // The box's 36 indices are split into halves of 18, one for each of the two materials passed
    // to Mesh below.
    box.parts = {{0, 18}, {18, 18}};
    const int boxMesh = w.Mesh(box, {red, blue}, "box");
    const int armMesh = w.Mesh(test::Arm(), {red}, "arm");
    const int body = w.Node("body", boxMesh, -1, {1, 2, 3});
    const int shoulder = w.Node("shoulder", -1, body, {0, 0, 0});
    const int elbow = w.Node("elbow", -1, shoulder, {0, 1, 0});
    const int arm = w.Node("armMesh", armMesh, body);
    // The elbow sits one unit up from the shoulder, so its inverse bind matrix moves by -1 in y to
    // bring vertices back into the joint's own space. The order given here makes the shoulder
    // joint 0 and the elbow joint 1.
    w.model.nodes[static_cast<std::size_t>(arm)].skin =
        w.Skin({shoulder, elbow}, {glm::mat4(1), glm::translate(glm::mat4(1), glm::vec3(0, -1, 0))});
    w.TurnClip("bend", elbow, 90, 1.0f);
    return w;
}

TEST(GltfReader, ReadsMeshesMaterialsNodesSkinsAndClips) {
    test::GltfWriter w = Sample();
    const auto glb = w.Glb();
    const std::string json = w.Json();
    // The binary and the JSON form of the same model go through the same checks, so both
    // containers have to give the same result.
    for (const auto& bytes : {glb, std::vector<std::uint8_t>(json.begin(), json.end())}) {
        auto read = GltfReader::ReadBytes(bytes, "sample");
        ASSERT_TRUE(read) << read.error();
        const Model& m = **read;
        ASSERT_EQ(m.meshes.size(), 2u);
        const MeshData& box = *m.meshes[0];
        EXPECT_EQ(box.positions.size(), 24u);
        EXPECT_EQ(box.normals.size(), 24u);
        EXPECT_EQ(box.uv.size(), 24u);
        EXPECT_EQ(box.uv2.size(), 24u);
        EXPECT_EQ(box.colors.size(), 24u);
        ASSERT_EQ(box.parts.size(), 2u);
        // The second part starts where the first one's 18 indices end, so both halves share one
        // index list in a single mesh.
        EXPECT_EQ(box.parts[1].firstIndex, 18u);
        // Mirrored back into the engine's axes: the same box, its first normal still +X.
        EXPECT_EQ(box.normals[0], glm::vec3(1, 0, 0));
        EXPECT_EQ(box.positions[0], test::Box(glm::vec3(1)).positions[0]);
        ASSERT_EQ(m.materials.size(), 2u);
        EXPECT_EQ(m.materials[0]->color().r, 1.0f);
        EXPECT_TRUE(m.materials[1]->transparent);
        EXPECT_TRUE(m.materials[0]->twoSided);
        EXPECT_FALSE(m.materials[1]->twoSided);
        ASSERT_EQ(m.nodes.size(), 4u);
        EXPECT_EQ(m.nodes[0].name, "body");
        EXPECT_EQ(m.nodes[0].position, glm::vec3(1, 2, 3));
        // A parent comes before its children, with a root's parent below 0. One forward pass over
        // the nodes can therefore rely on the parent having been handled already.
        for (std::size_t i = 0; i < m.nodes.size(); ++i) EXPECT_LT(m.nodes[i].parent, static_cast<int>(i));
        EXPECT_EQ(m.nodes[0].materials, (std::vector<int>{0, 1}));
        ASSERT_EQ(m.skins.size(), 1u);
        const animation::Skeleton& sk = *m.skins[0].skeleton;
        ASSERT_EQ(sk.joints.size(), 2u);
        EXPECT_EQ(sk.joints[1].name, "elbow");
        EXPECT_EQ(sk.joints[1].parent, 0);
        // glm matrices are indexed by column first, so [3][1] is the y part of the translation.
        EXPECT_NEAR(sk.joints[1].inverseBind[3][1], -1.0f, 1e-6f);
        EXPECT_TRUE(m.meshes[1]->skinned());
        ASSERT_EQ(m.clips.size(), 1u);
        const animation::Clip& clip = *m.clips[0];
        EXPECT_EQ(clip.name, "bend");
        EXPECT_FLOAT_EQ(clip.duration, 1.0f);
        ASSERT_EQ(clip.curves.size(), 1u);
        // A curve names its joint by place in the skeleton, not by node: the elbow is node 2 but
        // joint 1.
        EXPECT_EQ(clip.curves[0].joint, 1);
        const glm::quat want = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1));
        // A quarter turn about z has z = sin 45° and w = cos 45°, both about 0.707. Comparing the
        // parts also fixes the sign: the negated quaternion is the same rotation but would fail
        // here.
        EXPECT_NEAR(clip.curves[0].values[1].z, want.z, 1e-5f);
        EXPECT_NEAR(clip.curves[0].values[1].w, want.w, 1e-5f);
    }
}

TEST(GltfReader, DamagedOrTruncatedFilesAreRefusedWithTheirReason) {
    const auto good = Sample().Glb();
    struct Case {
        const char* what;
        // A function instead of ready bytes, so each damaged file is built only when the loop
        // reaches its case.
        std::function<std::vector<std::uint8_t>()> bytes;
        const char* reason;
    };
    // The edit is captured by value because the returned function runs after this call has ended.
    // Each call starts from a fresh sample, so one case's damage never reaches another.
    auto edited = [](std::function<void(tinygltf::Model&)> edit) {
        return [edit] {
            test::GltfWriter w = Sample();
            edit(w.model);
            return w.Glb();
        };
    };
    // Each case breaks one thing and expects words from the matching message. In the node cycle,
    // the elbow (2) gets its own parent, the shoulder (1), as a child. The body already lists the
    // shoulder, so this shows up as a second parent.
    const Case cases[] = {
        {"empty", [] { return std::vector<std::uint8_t>(); }, "is empty"},
        {"not JSON", [] { const std::string s = "{ this is not"; return std::vector<std::uint8_t>(s.begin(), s.end()); }, "not a readable glTF"},
        {"truncated", [&] { return std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<long>(good.size() / 2)); }, "not a readable glTF"},
        {"accessor past its buffer", edited([](tinygltf::Model& m) { m.accessors[0].count = 100000; }), "reaches past"},
        {"index past the vertices", edited([](tinygltf::Model& m) {
             // Index values live in the buffer's bytes, not in the JSON, so the way leads from
             // primitive to accessor to view to the raw data. The accessor and view stay within
             // bounds; only a look at the values themselves can find 9999 in a mesh of 24
             // vertices.
             const auto& a = m.accessors[static_cast<std::size_t>(m.meshes[0].primitives[0].indices)];
             auto& v = m.bufferViews[static_cast<std::size_t>(a.bufferView)];
             std::uint32_t big = 9999;
             std::memcpy(m.buffers[0].data.data() + v.byteOffset, &big, 4);
         }), "past its"},
        {"node cycle", edited([](tinygltf::Model& m) { m.nodes[2].children.push_back(1); }), "more than one parent"},
        {"missing joint", edited([](tinygltf::Model& m) { m.skins[0].joints[1] = 42; }), "does not exist"},
        {"extension it lacks", edited([](tinygltf::Model& m) { m.extensionsRequired.push_back("EXT_squeezed_meshes"); }),
         "needs the extension 'EXT_squeezed_meshes'"},
    };
    for (const Case& c : cases) {
        auto read = GltfReader::ReadBytes(c.bytes(), "broken");
        ASSERT_FALSE(read) << c.what;
        EXPECT_NE(read.error().find(c.reason), std::string::npos) << c.what << ": " << read.error();
    }
}

// Bytes flipped and files cut short anywhere: every read either succeeds or says why, and
// never reads outside what it was given (the sanitizer builds check that part).
TEST(GltfReader, RandomDamageIsRefusedOrReadNeverCrashes) {
    const auto good = Sample().Glb();
    // The fixed seed makes the same damage on every run, so a failing round can be repeated.
    std::mt19937 random(12345);
    int refused = 0;
    for (int round = 0; round < 400; ++round) {
        std::vector<std::uint8_t> bytes = good;
        // One to eight single-bit flips. Two may hit the same bit and cancel out, which is fine
        // because a successful read is allowed too.
        const int flips = 1 + static_cast<int>(random() % 8);
        for (int f = 0; f < flips; ++f) bytes[random() % bytes.size()] ^= static_cast<std::uint8_t>(1u << (random() % 8));
        // Every third round, 134 of the 400, also cuts the file to between 0 and size - 1 bytes,
        // so an empty file can occur.
        if (round % 3 == 0) bytes.resize(random() % bytes.size());
        auto read = GltfReader::ReadBytes(bytes, "shaken");
        if (!read) {
            ++refused;
            EXPECT_FALSE(read.error().empty());
        }
    }
    // Guards against a loop that proves nothing because the damage was hardly ever noticed.
    EXPECT_GT(refused, 100);
}

TEST(GltfReader, ExternalFilesAreReadOnlyFromTheModelsFolder) {
    test::Harness h;
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(h.dataDir()) / "models";
    fs::create_directories(dir);
    test::GltfWriter w = Sample();
    { std::ofstream(fs::path(h.dataDir()) / "secret.bin", std::ios::binary) << std::string(w.model.buffers[0].data.begin(), w.model.buffers[0].data.end()); }
    w.model.buffers[0].uri = "../secret.bin";
    std::string json = w.Json();
    // The writer embedded the bytes; point the buffer outside the folder instead.
    const auto at = json.find("data:application/octet-stream;base64,");
    ASSERT_NE(at, std::string::npos);
    // Base64 text contains no quote, so the next one closes the value. The quotes themselves stay
    // in place and the JSON remains well formed.
    const auto end = json.find('"', at);
    json.replace(at, end - at, "../secret.bin");
    { std::ofstream(dir / "escape.gltf") << json; }
    // Each temporary stream above closes at the end of its statement, so the files are complete on
    // disk before the read. The outside file holds the full buffer, so a wrong size cannot be the
    // reason for the refusal.
    auto read = GltfReader::ReadFile((dir / "escape.gltf").string());
    // The file outside exists, but the reader does not see it.
    ASSERT_FALSE(read);
    EXPECT_NE(read.error().find("../secret.bin"), std::string::npos) << read.error();

    // The same bytes beside the model, named by a plain relative name, are read.
    fs::create_directories(dir / "parts");
    fs::copy_file(fs::path(h.dataDir()) / "secret.bin", dir / "parts" / "body.bin");
    std::string inside = json;
    inside.replace(inside.find("../secret.bin"), std::string("../secret.bin").size(), "parts/body.bin");
    { std::ofstream(dir / "inside.gltf") << inside; }
    auto fine = GltfReader::ReadFile((dir / "inside.gltf").string());
    ASSERT_TRUE(fine) << fine.error();
    EXPECT_EQ((*fine)->meshes.size(), 2u);
}

class ModelSceneTest : public test::EngineTest {
protected:
    // ASSERT macros need a function returning void, and a failure in here leaves only Open, not
    // the test that called it.
    void Open() {
        camera::Camera::SetScreenSize(160, 120);
        auto t = render::OffscreenTarget::Create({160, 120});
        ASSERT_TRUE(t) << t.error();
        target = std::move(*t);
        auto r = render::Renderer::Create(*target);
        ASSERT_TRUE(r) << r.error();
        renderer = std::move(*r);
        // Opaque black, which the test of the damaged model later expects in every pixel.
        renderer->clearColor = graphics::Color(0, 0, 0, 1);
        renderer->AttachToFrameLoop();
        SceneObject& eye = *SceneObject::Create("camera");
        eye.SetTag("MainCamera");
        eye.Add<camera::Camera>();
        eye.transform().SetPosition({0, 8, -30});
        eye.transform().LookAt({0, 0, 0});
    }
    // Frames until the worker's result has been handed back (the file is read on a worker, so
    // real time must pass), for at most a few seconds.
    template <class Done>
    bool StepUntil(Done done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The condition is tested before the first step, so one that already holds returns true
        // without running a frame.
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Declared before the renderer, which was created on it: members are destroyed in reverse
    // order, so the renderer goes first.
    std::unique_ptr<render::OffscreenTarget> target;
    std::unique_ptr<render::Renderer> renderer;
};

TEST_F(ModelSceneTest, ACopiedTemplateSharesItsMeshAndUploadsItOnce) {
    Open();
    auto read = GltfReader::ReadBytes(Sample().Glb(), "sample");
    ASSERT_TRUE(read) << read.error();
    SceneObject& model = MakeModelTemplate(*read);
    // A grid of ten by ten, 3 units apart, with integer division picking the row: copy 37 lands at
    // x = 7 * 3 - 15 = 6 and z = 3 * 3 = 9.
    for (int i = 0; i < 100; ++i) Copy(model, glm::vec3(static_cast<float>(i % 10) * 3 - 15, 0, static_cast<float>(i / 10) * 3), glm::quat(1, 0, 0, 0));
    Step();
    ASSERT_EQ(renderer->lastError(), std::nullopt);
    std::vector<render::MeshDrawing*> drawings = FindAllInScenes<render::MeshDrawing>();
    // Exactly two for each of the 100 copies, so the template's own drawings are not among those
    // found.
    ASSERT_EQ(drawings.size(), 200u);  // a box and an arm in each copy
    for (auto* d : drawings) EXPECT_TRUE(d->mesh == (*read)->meshes[0] || d->mesh == (*read)->meshes[1]);
    EXPECT_EQ(renderer->scene().meshes().uploads(), 2u);  // one per mesh of the model
    EXPECT_EQ(FindAllInScenes<animation::SkinPose>().size(), 100u);
    auto* pose = FindInScenes<animation::SkinPose>();
    ASSERT_EQ(pose->jointObjects.size(), 2u);
    EXPECT_TRUE(pose->jointObjects[1]->IsWithin(pose->transform().Root()));  // the copy's own joints
    // The first material is shared: one colour change reaches every copy; an own copy does not.
    drawings[0]->materials[0]->SetColor(graphics::Color::Green());
    EXPECT_EQ(drawings[2]->materials[0]->color().g, 1.0f);
    // The shared material is green by now, with no blue in it, so any blue in the other drawing
    // would mean the change had leaked.
    drawings[0]->OwnMaterial(0)->SetColor(graphics::Color::Blue());
    EXPECT_EQ(drawings[2]->materials[0]->color().b, 0.0f);
}

TEST_F(ModelSceneTest, APlacedModelLoadsOnAWorkerAndADamagedOneDrawsNothing) {
    Open();
    namespace fs = std::filesystem;
    const auto good = Sample().Glb();
    const fs::path ok = fs::path(engine.dataDir()) / "good.glb", bad = fs::path(engine.dataDir()) / "bad.glb";
    { std::ofstream(ok, std::ios::binary).write(reinterpret_cast<const char*>(good.data()), static_cast<long>(good.size())); }
    { std::ofstream(bad, std::ios::binary).write(reinterpret_cast<const char*>(good.data()), static_cast<long>(good.size() / 3)); }
    SceneObject& broken = *SceneObject::Create("broken");
    auto& b = broken.Add<ModelPlacement>();
    bool failed = false;
    std::string reason;
    // The listener is added before the path is set, so the result cannot arrive unheard. It writes
    // to this test's locals by reference, and the reason is copied for the checks after the wait.
    b.finished.Add([&](bool placed, const std::string& why) { failed = !placed; reason = why; });
    b.path = bad.string();
    EXPECT_TRUE(StepUntil([&] { return failed; }));
    EXPECT_NE(reason.find("not a readable glTF"), std::string::npos) << reason;
    EXPECT_TRUE(Logged(LogLevel::Error, "'bad' is not a readable glTF"));
    EXPECT_TRUE(FindAllInScenes<render::MeshDrawing>().empty());
    auto shot = renderer->ReadPixels();
    ASSERT_TRUE(shot);
    // ASSERT stops at the first wrong pixel instead of reporting up to 19200 of them.
    for (const auto& p : (*shot)->Pixels()) ASSERT_EQ(p, (graphics::Color32{0, 0, 0, 255}));

    SceneObject& fine = *SceneObject::Create("fine");
    auto& f = fine.Add<ModelPlacement>();
    f.path = ok.string();
    ASSERT_TRUE(StepUntil([&] { return f.placed(); }));
    EXPECT_EQ(fine.FindAllBelow<render::MeshDrawing>().size(), 2u);
    // One more frame after the placement, so that the statistics come from a frame in which the
    // model was there to be drawn.
    Step();
    EXPECT_GT(renderer->scene().stats().objectsSubmitted, 0u);
}

}  // namespace
}  // namespace engine::assets
