/*
 * Builds furniture and game props from rounded boxes, cylinders, spheres and rings, and hands each
 * out as a model with its file path and the boxes that stand for it. PropFor is the way in: it
 * looks in a cache that lives as long as the program and, on a miss, runs the matching builder,
 * whose mesh passes through Static or Moving to become a one-node model. Bow is put together by
 * hand instead, since it has joints and clips. AllProps lists what the cache has made, so call it
 * after the last PropFor whose model must be written.
 */
#include "Props.h"

#include <cmath>
#include <map>
#include <memory>

#include <glm/gtc/matrix_transform.hpp>

#include "Palette.h"

namespace school_content {

// The header declares this extern, which gives the constant external linkage: the rings drawn here
// and the scoring radii written by School.cpp read one object.
const TargetRings kTargetRings{};

namespace {

constexpr float kPi = 3.14159265358979f;

glm::mat4 At(glm::vec3 p, glm::vec3 euler = {}, glm::vec3 scale = glm::vec3(1.0f)) { return Place(p, euler, scale); }

// Wraps a finished mesh as a model with one mesh and one node, both under the given name. The
// atlas is laid out first, because the mesh is then moved into the model. The solids stay in the
// prop's own space, before placing or scaling.
Prop Static(const std::string& name, const std::string& file, Mesh mesh, std::vector<Box> solids) {
    Prop p;
    p.file = file;
    p.model.name = name;
    mesh.LayOutLightmapAtlas();
    ModelNode n;
    n.name = name;
    n.mesh = p.model.AddMesh({name, std::move(mesh), false, true});
    p.model.AddNode(n);
    p.solids = std::move(solids);
    return p;
}

// Starts from Static and clears two flags: the mesh's own, which goes with the model, and the
// prop's, which keeps BuildPlace from adding it to the light bake. Index 0 is enough because
// Static adds a single mesh.
Prop Moving(const std::string& name, const std::string& file, Mesh mesh, std::vector<Box> solids) {
    Prop p = Static(name, file, std::move(mesh), std::move(solids));
    p.model.meshes[0].lightmapped = false;
    p.lightmapped = false;
    return p;
}

glm::vec4 C(unsigned hex) { return Rgb(hex); }

// The trunk's box is 0.6 wide and 2.2 high, while the crown's box spans heights 2.1 to 4.3, so a
// child 1.3 high passes under the leaves and is stopped by the trunk alone.
Prop Tree() {
    Mesh m;
    m.Append(RoundedCylinder(0.28f, 2.2f, 0.1f, C(palette::kDarkWood), 10));
    m.Append(Sphere(1.5f, C(palette::kLeaf), 14, 9), At({0, 2.8f, 0}));
    m.Append(Sphere(1.1f, C(palette::kGrass), 12, 8), At({0.6f, 3.7f, 0.3f}));
    m.Append(Sphere(0.9f, C(palette::kLeaf), 12, 8), At({-0.5f, 3.9f, -0.4f}));
    return Static("Tree", "models/props/tree.glb", std::move(m), {{{0, 1.1f, 0}, {0.6f, 2.2f, 0.6f}}, {{0, 3.2f, 0}, {2.6f, 2.2f, 2.6f}}});
}

Prop Bench() {
    Mesh m;
    m.Append(RoundedBox({1.8f, 0.12f, 0.55f}, 0.05f, C(palette::kWood)), At({0, 0.48f, 0}));
    m.Append(RoundedBox({1.8f, 0.45f, 0.1f}, 0.05f, C(palette::kWood)), At({0, 0.85f, -0.24f}, {-8, 0, 0}));
    for (float x : {-0.75f, 0.75f}) m.Append(RoundedBox({0.14f, 0.5f, 0.5f}, 0.05f, C(palette::kCoral)), At({x, 0.24f, 0}));
    return Static("Bench", "models/props/bench.glb", std::move(m), {{{0, 0.55f, 0}, {1.8f, 1.1f, 0.6f}}});
}

Prop Fountain() {
    Mesh m;
    m.Append(RoundedCylinder(2.0f, 0.2f, 0.08f, C(palette::kStone), 24));
    m.Append(Torus(1.8f, 0.22f, C(palette::kStone), 28, 8), At({0, 0.45f, 0}));
    m.Append(RoundedCylinder(1.75f, 0.5f, 0.05f, C(palette::kWater), 24), At({0, 0.05f, 0}));
    m.Append(RoundedCylinder(0.3f, 1.3f, 0.1f, C(palette::kStone), 12));
    m.Append(Lathe({{0, 0}, {0.3f, 0}, {0.8f, 0.25f}, {0.85f, 0.35f}, {0, 0.35f}}, 16, C(palette::kStone)), At({0, 1.3f, 0}));
    m.Append(Sphere(0.35f, C(palette::kWater), 12, 8), At({0, 1.75f, 0}));
    return Static("Fountain", "models/props/fountain.glb", std::move(m), {{{0, 0.5f, 0}, {4.0f, 1.0f, 4.0f}}, {{0, 1.2f, 0}, {0.8f, 1.2f, 0.8f}}});
}

// The pale panel's front is at 0.07 + 0.025 = 0.095. BuildPlace puts the text at 0.11 and height
// 1.75, so the two must move together. The solid covers the post, not the wide board.
Prop Sign(const std::string& color, unsigned hex) {
    Mesh m;
    m.Append(RoundedCylinder(0.09f, 1.6f, 0.04f, C(palette::kWood), 10));
    m.Append(RoundedBox({1.6f, 0.7f, 0.14f}, 0.12f, C(hex)), At({0, 1.75f, 0}));
    m.Append(RoundedBox({1.4f, 0.5f, 0.05f}, 0.08f, C(palette::kBackground)), At({0, 1.75f, 0.07f}));
    return Static("Sign", "models/props/sign-" + color + ".glb", std::move(m), {{{0, 1.0f, 0}, {0.3f, 2.0f, 0.3f}}});
}

// The pillars' boxes reach in to 1.9 - 0.4 = 1.5 on each side, leaving 3.0 clear, the width of the
// door trigger BuildPlace sets between them. The pale panels end at 0.42 + 0.1 = 0.52, just behind
// the labels at 0.53.
Prop Arch(const std::string& color, unsigned hex) {
    Mesh m;
    for (float x : {-1.9f, 1.9f}) {
        m.Append(RoundedBox({0.7f, 3.4f, 0.7f}, 0.2f, C(hex)), At({x, 1.7f, 0}));
        m.Append(Sphere(0.45f, C(palette::kSun), 12, 8), At({x, 3.75f, 0}));
    }
    m.Append(RoundedBox({4.6f, 0.7f, 0.8f}, 0.25f, C(hex)), At({0, 3.3f, 0}));
    for (float z : {0.42f, -0.42f}) m.Append(RoundedBox({2.2f, 0.7f, 0.2f}, 0.15f, C(palette::kBackground)), At({0, 3.3f, z}));
    return Static("Arch", "models/props/arch-" + color + ".glb", std::move(m),
                  {{{-1.9f, 1.7f, 0}, {0.8f, 3.4f, 0.8f}}, {{1.9f, 1.7f, 0}, {0.8f, 3.4f, 0.8f}}, {{0, 3.3f, 0}, {4.6f, 0.7f, 0.8f}}});
}

Prop Shelf() {
    Mesh m;
    m.Append(RoundedBox({2.0f, 2.1f, 0.5f}, 0.06f, C(palette::kWood)), At({0, 1.05f, -0.05f}));
    const unsigned books[] = {palette::kCoral, palette::kSky, palette::kSun, palette::kTeal, palette::kPlum, palette::kLeaf};
    for (int row = 0; row < 4; ++row) {
        float x = -0.88f;
        // The last book starts before 0.8 and is at most 0.16 wide, so a row ends before 0.96 and
        // stays within the shelf's half width of 1.0.
        for (int k = 0; x < 0.8f; ++k) {
            // Arithmetic instead of random numbers gives the same shelf on each run. The width
            // depends on k alone, as row * 3 leaves no remainder by 3: 0.10, 0.13, 0.16 and round
            // again. Fourteen books take a row from -0.88 to 0.91.
            const float w = 0.1f + 0.03f * static_cast<float>((k * 7 + row * 3) % 3);
            const float h = 0.32f + 0.04f * static_cast<float>((k * 5 + row) % 3);
            m.Append(RoundedBox({w - 0.01f, h, 0.34f}, 0.025f, C(books[(k + row * 2) % 6])), At({x + w / 2, 0.12f + row * 0.5f + h / 2, 0.2f}));
            x += w;
        }
    }
    return Static("Shelf", "models/props/shelf.glb", std::move(m), {{{0, 1.05f, 0}, {2.0f, 2.1f, 0.55f}}});
}

// Each smaller disc is 0.01 thicker than the one around it, so their tops do not share a plane.
// There are no solids: the rug is walked over.
Prop Rug() {
    Mesh m = RoundedCylinder(2.2f, 0.04f, 0.02f, C(palette::kSun), 28);
    m.Append(RoundedCylinder(1.5f, 0.05f, 0.02f, C(palette::kCoral), 24));
    m.Append(RoundedCylinder(0.8f, 0.06f, 0.02f, C(palette::kBackground), 20));
    return Static("Rug", "models/props/rug.glb", std::move(m), {});
}

Prop Beanbag(const std::string& color, unsigned hex) {
    Mesh m = Ellipsoid({0.55f, 0.35f, 0.55f}, C(hex), 14, 8);
    Mesh out;
    out.Append(m, At({0, 0.3f, 0}));
    out.Append(Ellipsoid({0.4f, 0.3f, 0.15f}, C(hex), 12, 6), At({0, 0.55f, -0.35f}));
    return Static("Beanbag", "models/props/beanbag-" + color + ".glb", std::move(out), {{{0, 0.35f, 0}, {1.1f, 0.7f, 1.1f}}});
}

Prop RoundTable() {
    Mesh m;
    m.Append(RoundedCylinder(0.8f, 0.1f, 0.04f, C(palette::kWood), 20), At({0, 0.6f, 0}));
    m.Append(RoundedCylinder(0.12f, 0.6f, 0.04f, C(palette::kDarkWood), 10));
    m.Append(RoundedCylinder(0.45f, 0.06f, 0.03f, C(palette::kDarkWood), 16));
    return Static("Round Table", "models/props/round-table.glb", std::move(m), {{{0, 0.35f, 0}, {1.6f, 0.7f, 1.6f}}});
}

Prop Desk() {
    Mesh m;
    m.Append(RoundedBox({1.2f, 0.08f, 0.7f}, 0.03f, C(palette::kWood)), At({0, 0.66f, 0}));
    for (float x : {-0.52f, 0.52f})
        for (float z : {-0.28f, 0.28f}) m.Append(RoundedBox({0.08f, 0.64f, 0.08f}, 0.03f, C(palette::kTeal)), At({x, 0.32f, z}));
    return Static("Desk", "models/props/desk.glb", std::move(m), {{{0, 0.36f, 0}, {1.2f, 0.72f, 0.7f}}});
}

Prop Chair(const std::string& color, unsigned hex) {
    Mesh m;
    m.Append(RoundedBox({0.45f, 0.07f, 0.45f}, 0.03f, C(hex)), At({0, 0.4f, 0}));
    m.Append(RoundedBox({0.45f, 0.4f, 0.07f}, 0.03f, C(hex)), At({0, 0.65f, -0.2f}));
    for (float x : {-0.19f, 0.19f})
        for (float z : {-0.19f, 0.19f}) m.Append(RoundedBox({0.06f, 0.4f, 0.06f}, 0.025f, C(palette::kInk)), At({x, 0.2f, z}));
    return Static("Chair", "models/props/chair-" + color + ".glb", std::move(m), {{{0, 0.45f, 0}, {0.5f, 0.9f, 0.5f}}});
}

Prop Blackboard() {
    Mesh m;
    m.Append(RoundedBox({4.2f, 2.0f, 0.12f}, 0.06f, C(palette::kWood)), At({0, 1.9f, 0}));
    m.Append(RoundedBox({3.9f, 1.7f, 0.06f}, 0.04f, C(0x2F5D50)), At({0, 1.9f, 0.05f}));
    m.Append(RoundedBox({4.0f, 0.08f, 0.18f}, 0.03f, C(palette::kWood)), At({0, 0.98f, 0.1f}));
    // Big chalk letters A B C, as soft blocks a child can read from across the room.
    const unsigned chalk[] = {palette::kSun, palette::kCoral, palette::kSky};
    for (int k = 0; k < 3; ++k) m.Append(RoundedBox({0.5f, 0.5f, 0.03f}, 0.1f, C(chalk[k])), At({-1.0f + k * 1.0f, 2.2f, 0.09f}));
    return Static("Blackboard", "models/props/blackboard.glb", std::move(m), {{{0, 1.9f, 0}, {4.2f, 2.0f, 0.3f}}});
}

// Unlike the standing props, its origin is its own centre, so an item has to give a "y" to hang it
// at window height.
Prop Window() {
    Mesh m;
    m.Append(RoundedBox({1.6f, 1.3f, 0.1f}, 0.08f, C(palette::kBackground)));
    m.Append(RoundedBox({1.4f, 1.1f, 0.06f}, 0.06f, C(0xBFE3F5)), At({0, 0, 0.04f}));
    m.Append(RoundedBox({0.08f, 1.1f, 0.08f}, 0.03f, C(palette::kBackground)), At({0, 0, 0.06f}));
    return Static("Window", "models/props/window.glb", std::move(m), {});
}

// The ring's height of 2.6 and its 0.3 in front are relied on in School.cpp: the score trigger
// hangs just below it and the basketball camera aims at its height. Pole and backboard are solid,
// the ring is not, so a ball can drop through.
Prop HoopStand() {
    // A pole, the backboard with its square and the orange ring, at the official 3.05 height
    // scaled down for children: ring at 2.6.
    Mesh m;
    m.Append(RoundedCylinder(0.12f, 3.4f, 0.05f, C(palette::kInk), 12), At({0, 0, -0.9f}));
    m.Append(RoundedBox({0.25f, 0.2f, 0.9f}, 0.06f, C(palette::kInk)), At({0, 3.1f, -0.5f}));
    m.Append(RoundedBox({1.8f, 1.1f, 0.08f}, 0.08f, C(palette::kWhite)), At({0, 3.05f, -0.05f}));
    m.Append(RoundedBox({0.6f, 0.45f, 0.03f}, 0.05f, C(palette::kCoral)), At({0, 2.85f, 0.0f}));
    m.Append(RoundedBox({0.45f, 0.3f, 0.04f}, 0.04f, C(palette::kWhite)), At({0, 2.85f, 0.01f}));
    m.Append(Torus(0.25f, 0.025f, C(palette::kCoral), 24, 8), At({0, 2.6f, 0.3f}));
    m.Append(RoundedBox({0.08f, 0.05f, 0.1f}, 0.02f, C(palette::kCoral)), At({0, 2.6f, 0.02f}));
    return Static("Hoop", "models/props/hoop.glb", std::move(m), {{{0, 1.7f, -0.9f}, {0.3f, 3.4f, 0.3f}}, {{0, 3.05f, -0.05f}, {1.8f, 1.1f, 0.1f}}});
}

// Ring radii, centre height and face distance come from the header's constants, which BuildPlace
// also uses for the scoring and the trigger, so the drawn target and the scored one agree.
Prop Target() {
    Mesh m;
    // Straw boss on a wooden easel, facing +Z.
    for (float x : {-0.45f, 0.45f}) m.Append(RoundedBox({0.1f, 1.9f, 0.1f}, 0.04f, C(palette::kWood)), At({x, 0.95f, -0.2f}, {10, 0, 0}));
    m.Append(RoundedBox({0.1f, 1.6f, 0.1f}, 0.04f, C(palette::kWood)), At({0, 0.8f, -0.55f}, {-25, 0, 0}));
    m.Append(RoundedCylinder(0.68f, 0.16f, 0.05f, C(0xE6CF8F), 28), At({0, kTargetCentreHeight, -0.07f}, {90, 0, 0}));
    const TargetRings& r = kTargetRings;
    // From the outside in. Each ring's inner radius is the next one's outer, from 0.48 to 0.6 for
    // white down to 0 to 0.12 for yellow, so no gap opens between them.
    const struct {
        float inner, outer;
        unsigned hex;
    } rings[] = {{r.black, r.white, palette::kWhite}, {r.blue, r.black, palette::kBlack}, {r.red, r.blue, palette::kSky},
                 {r.yellow, r.red, palette::kCoral}, {0.0f, r.yellow, 0xF7D23E}};
    // Each ring lies 0.002 in front of the one before, from 0.09 for white to 0.098 for yellow.
    float lift = kTargetFaceZ;
    for (const auto& ring : rings) {
        m.Append(FlatRing(ring.inner, ring.outer, lift, C(ring.hex), 36), At({0, kTargetCentreHeight, 0}));
        lift += 0.002f;
    }
    return Static("Target", "models/props/target.glb", std::move(m), {{{0, kTargetCentreHeight, 0}, {1.4f, 1.4f, 0.2f}}, {{0, 0.5f, -0.3f}, {1.0f, 1.0f, 0.6f}}});
}

Prop BowStand() {
    Mesh m;
    m.Append(RoundedBox({1.2f, 0.12f, 0.5f}, 0.05f, C(palette::kWood)), At({0, 0.06f, 0}));
    for (float x : {-0.45f, 0.45f}) m.Append(RoundedBox({0.12f, 1.2f, 0.12f}, 0.05f, C(palette::kWood)), At({x, 0.6f, 0}));
    m.Append(RoundedBox({1.1f, 0.1f, 0.14f}, 0.04f, C(palette::kCoral)), At({0, 1.15f, 0}));
    m.Append(RoundedBox({1.1f, 0.1f, 0.14f}, 0.04f, C(palette::kCoral)), At({0, 0.75f, 0}));
    return Static("Bow Stand", "models/props/bow-stand.glb", std::move(m), {{{0, 0.6f, 0}, {1.2f, 1.2f, 0.5f}}});
}

Prop Lamp() {
    Mesh m;
    // A thick teal post on a round foot: a friendly colour of the app's, and no thin dark
    // line to alias at a distance or to stand out black against the grass.
    m.Append(RoundedCylinder(0.13f, 2.6f, 0.06f, C(palette::kTeal), 12));
    m.Append(RoundedCylinder(0.24f, 0.3f, 0.08f, C(palette::kTeal), 12));
    m.Append(Sphere(0.3f, C(palette::kSun), 12, 8), At({0, 2.85f, 0}));
    return Static("Lamp", "models/props/lamp.glb", std::move(m), {{{0, 1.3f, 0}, {0.25f, 2.6f, 0.25f}}});
}

Prop FlowerBed() {
    Mesh m;
    m.Append(RoundedBox({2.4f, 0.35f, 1.0f}, 0.12f, C(palette::kDarkWood)), At({0, 0.17f, 0}));
    const unsigned flowers[] = {palette::kCoral, palette::kSun, palette::kPlum, palette::kWhite};
    for (int k = 0; k < 6; ++k) {
        // Six flowers run evenly from -0.95 to -0.95 + 5 * 0.38 = 0.95, alternating between front
        // and back.
        const float x = -0.95f + 0.38f * static_cast<float>(k);
        m.Append(RoundedCylinder(0.04f, 0.35f, 0.015f, C(palette::kLeaf), 6), At({x, 0.3f, (k % 2) ? 0.2f : -0.2f}));
        m.Append(Sphere(0.14f, C(flowers[k % 4]), 10, 6), At({x, 0.7f, (k % 2) ? 0.2f : -0.2f}));
    }
    return Static("Flower Bed", "models/props/flower-bed.glb", std::move(m), {{{0, 0.3f, 0}, {2.4f, 0.6f, 1.0f}}});
}

// A big soft wall panel in one colour with a lighter shape on it: it makes a bare wall read
// as a children's place from across the room.
Prop Banner(const std::string& color, unsigned hex) {
    // Centred on its own origin, so the item's "y" sets its height. The sphere is squashed to 0.45
    // * 0.15 = 0.0675 in depth, which makes it a shallow round badge.
    Mesh m;
    m.Append(RoundedBox({2.2f, 1.6f, 0.1f}, 0.3f, C(hex)));
    m.Append(Sphere(0.45f, C(palette::kBackground), 14, 8), At({0, 0.1f, 0.05f}, {}, {1, 1, 0.15f}));
    m.Append(RoundedBox({1.4f, 0.18f, 0.06f}, 0.08f, C(palette::kBackground)), At({0, -0.55f, 0.05f}));
    return Static("Banner", "models/props/banner-" + color + ".glb", std::move(m), {});
}

Prop Ball() {
    Mesh m = Sphere(0.12f, C(palette::kCourt), 16, 10);
    m.Append(Torus(0.12f, 0.008f, C(palette::kDarkWood), 24, 4), At({0, 0, 0}, {90, 0, 0}));
    m.Append(Torus(0.12f, 0.008f, C(palette::kDarkWood), 24, 4));
    return Moving("Ball", "models/props/ball.glb", std::move(m), {{{0, 0, 0}, {0.24f, 0.24f, 0.24f}}});
}

Prop Arrow() {
    // Points along +Z, the way it flies; its origin is the nock.
    Mesh m;
    m.Append(RoundedCylinder(0.014f, 0.72f, 0.006f, C(palette::kWood), 8), At({0, 0, 0}, {90, 0, 0}));
    // The tip starts at 0.7, inside the shaft's last 0.02, and ends at 0.8, the length of the
    // solid and of the hull BuildPlace writes for the arrow template.
    m.Append(Cone(0.035f, 0.1f, C(palette::kInk), 8), At({0, 0, 0.7f}, {90, 0, 0}));
    // The right-hand matrix acts first: a vane is lifted 0.03 off the axis, then swung round Z by
    // 0, 120 or 240 degrees.
    for (int k = 0; k < 3; ++k)
        m.Append(RoundedBox({0.01f, 0.06f, 0.12f}, 0.004f, C(palette::kCoral)),
                 At({0, 0, 0.08f}, {0, 0, 120.0f * static_cast<float>(k)}) * At({0, 0.03f, 0}));
    return Moving("Arrow", "models/props/arrow.glb", std::move(m), {{{0, 0, 0.4f}, {0.06f, 0.06f, 0.8f}}});
}

Prop Tile() {
    // One letter tile of the word-search wall, one unit square, facing +Z; the letter is
    // 3D text placed on its face by the scene.
    Mesh m = RoundedBox({0.92f, 0.92f, 0.2f}, 0.12f, C(palette::kWhite));
    return Moving("Letter Tile", "models/props/letter-tile.glb", std::move(m), {{{0, 0, 0}, {1.0f, 1.0f, 0.2f}}});
}

Prop Board() {
    // The word-search board's background: a soft frame in sky blue with a cream face, sized
    // for 8 × 6 tiles; the board scales it to its grid.
    Mesh m;
    m.Append(RoundedBox({9.8f, 7.8f, 0.3f}, 0.6f, C(palette::kSky)));
    m.Append(RoundedBox({8.6f, 6.6f, 0.1f}, 0.3f, C(palette::kBackground)), At({0, 0, 0.13f}));
    return Moving("Board Background", "models/props/word-board.glb", std::move(m), {{{0, 0, 0}, {9.8f, 7.8f, 0.35f}}});
}

// The bow: a grip with two limbs and a string, skinned on four joints so the limbs bend and
// the string comes back when it is drawn. Clips: "Recoil" (drawn as an arrow is nocked) and
// "Launch" (the string snaps forward; its "LaunchArrow" event is the moment the arrow leaves).
Prop Bow() {
    // Made without Moving, because the mesh is skinned and the model carries joints and clips.
    // Node order matters: joints first, then the arrow rest, then the body.
    Prop p;
    p.file = "models/props/bow.glb";
    p.lightmapped = false;
    Model& model = p.model;
    model.name = "Bow";
    // These numbers serve at once as joint index, node index and index into names and offsets.
    // That holds because the joints are the first nodes added, in this order.
    enum { Grip, Upper, Lower, Nock };
    const char* names[] = {"Bow Grip", "Upper Limb", "Lower Limb", "String Nock"};
    const glm::vec3 offsets[] = {{0, 0, 0}, {0, 0.08f, 0}, {0, -0.08f, 0}, {0, 0, -0.12f}};
    for (int j = 0; j < 4; ++j) {
        ModelNode n;
        n.name = names[j];
        n.translation = offsets[j];
        model.AddNode(n, j == 0 ? -1 : Grip);
        model.joints.push_back(j);
    }
    // Taken while the joints are the sole nodes. A joint's rest matrix times its inverse is the
    // identity, so the unposed mesh looks just as it is modelled below.
    const auto world = RestWorldMatrices(model);
    for (int j = 0; j < 4; ++j) model.inverseBind.push_back(glm::inverse(world[j]));
    ModelNode rest;
    rest.name = "Arrow Rest";
    // Hangs from the nock, so it travels with the string, but it is not a joint and no vertex is
    // bound to it.
    model.AddNode(rest, Nock);

    Mesh mesh;
    Mesh grip = RoundedBox({0.05f, 0.18f, 0.06f}, 0.02f, C(palette::kCoral));
    grip.BindTo(Grip);
    mesh.Append(grip);
    // Each limb: a chain of soft segments curving back towards the archer.
    const float len = 0.5f;
    for (int side = 0; side < 2; ++side) {
        const float s = side == 0 ? 1.0f : -1.0f;
        const int steps = 6;
        for (int k = 0; k < steps; ++k) {
            // The limb follows z = -0.12 * t * t. Its tip is at height 0.08 + 0.5 = 0.58 and 0.12
            // back, as far back as the nock, so the string at rest is a straight upright line.
            const float t0 = static_cast<float>(k) / steps, t1 = static_cast<float>(k + 1) / steps;
            const glm::vec3 a(0, s * (0.08f + t0 * len), -0.12f * t0 * t0), b(0, s * (0.08f + t1 * len), -0.12f * t1 * t1);
            const glm::vec3 mid = (a + b) * 0.5f;
            const float angle = std::atan2(b.z - a.z, (b.y - a.y) * s);
            Mesh seg = RoundedBox({0.035f, glm::length(b - a) + 0.02f, 0.03f}, 0.012f, C(palette::kWood));
            Mesh placed;
            placed.Append(seg, At(mid, {glm::degrees(-angle) * s, 0, 0}));
            placed.BindTo(static_cast<uint8_t>(side == 0 ? Upper : Lower));
            mesh.Append(placed);
        }
        // The string: from the limb tip to the nock, its near half following the nock.
        const glm::vec3 tip(0, s * (0.08f + len), -0.12f);
        const glm::vec3 nock(0, 0, -0.12f);
        for (int half = 0; half < 2; ++half) {
            const glm::vec3 a = half == 0 ? tip : (tip + nock) * 0.5f, b = half == 0 ? (tip + nock) * 0.5f : nock;
            Mesh string = RoundedBox({0.012f, glm::length(b - a), 0.012f}, 0.005f, C(palette::kBackground));
            Mesh placed;
            placed.Append(string, At((a + b) * 0.5f));
            for (auto& v : placed.vertices) {
                // Weight passes from limb to nock along the string: at the tip, y = 0.58, t is 0;
                // at 0.29 it is 0.5; at the middle it is 1. Both sides meet there with full weight
                // on the nock, so the string does not part when drawn. The two weights add up to
                // 1.
                const float t = glm::clamp(1.0f - std::abs(v.position.y) / (0.08f + len), 0.0f, 1.0f);
                v.joints = {static_cast<uint8_t>(side == 0 ? Upper : Lower), Nock, 0, 0};
                v.weights = {1.0f - t, t, 0, 0};
            }
            mesh.Append(placed);
        }
    }
    // Added after the joints, which must keep node numbers 0 to 3 for the clip channels.
    ModelNode body;
    body.name = "Bow Body";
    body.mesh = model.AddMesh({"Bow Body", std::move(mesh), true, false});
    body.skinned = true;
    model.AddNode(body);

    const auto channel = [](int node, ClipChannel::Path path, std::vector<float> times, std::vector<glm::vec4> values) {
        ClipChannel c;
        c.node = node;
        c.path = path;
        c.times = std::move(times);
        c.values = std::move(values);
        return c;
    };
    const auto bend = [](float degrees) {
        const glm::quat q(glm::radians(glm::vec3(degrees, 0, 0)));
        return glm::vec4(q.x, q.y, q.z, q.w);
    };
    Clip recoil;
    recoil.name = "Recoil";
    // Key values replace the joint's rest translation and are not added to it, which is why the
    // first key repeats offsets[Nock].
    recoil.channels.push_back(channel(Nock, ClipChannel::Translation, {0, 0.25f, 0.6f}, {glm::vec4(offsets[Nock], 0), glm::vec4(0, 0, -0.3f, 0), glm::vec4(0, 0, -0.42f, 0)}));
    recoil.channels.push_back(channel(Upper, ClipChannel::Rotation, {0, 0.6f}, {bend(0), bend(-14)}));
    recoil.channels.push_back(channel(Lower, ClipChannel::Rotation, {0, 0.6f}, {bend(0), bend(14)}));
    model.clips.push_back(recoil);
    // Begins in the pose Recoil ends in, nock at -0.42 and limbs at 14 degrees, and finishes in
    // the rest pose, so the clips join without a jump. On the way the string overshoots to 0,
    // swings back to -0.16 and settles at -0.12.
    Clip launch;
    launch.name = "Launch";
    launch.channels.push_back(channel(Nock, ClipChannel::Translation, {0, 0.06f, 0.12f, 0.3f},
                                      {glm::vec4(0, 0, -0.42f, 0), glm::vec4(0, 0, 0.0f, 0), glm::vec4(0, 0, -0.16f, 0), glm::vec4(offsets[Nock], 0)}));
    launch.channels.push_back(channel(Upper, ClipChannel::Rotation, {0, 0.06f, 0.15f, 0.3f}, {bend(-14), bend(4), bend(-2), bend(0)}));
    launch.channels.push_back(channel(Lower, ClipChannel::Rotation, {0, 0.06f, 0.15f, 0.3f}, {bend(14), bend(-4), bend(2), bend(0)}));
    // Falls on the key where the nock reaches 0, its foremost point.
    launch.events.push_back({0.06f, "LaunchArrow"});
    model.clips.push_back(launch);
    return p;
}

// byKey owns the props and order lists them as they were made. Each prop has its own allocation,
// so pointers handed out stay valid while the map grows.
struct Cache {
    std::map<std::string, std::unique_ptr<Prop>> byKey;
    std::vector<const Prop*> order;
};
Cache& TheCache() {
    static Cache cache;
    return cache;
}

}  // namespace

const Prop* PropFor(const std::string& kind, const std::string& color) {
    const bool coloured = kind == "sign" || kind == "arch" || kind == "beanbag" || kind == "chair" || kind == "banner";
    // Kinds without a choice of colour leave it out of the key, so a tree asked for with "Sky" or
    // with no colour is one prop and one file.
    const std::string key = coloured ? kind + "/" + color : kind;
    Cache& cache = TheCache();
    if (auto it = cache.byKey.find(key); it != cache.byKey.end()) return it->second.get();
    const unsigned hex = palette::ByName(color).value_or(palette::kCoral);
    std::string lower;
    for (char c : color) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.empty()) lower = "coral";
    std::unique_ptr<Prop> made;
    // An unknown kind falls through to the null return before anything is stored, so it does not
    // show up in AllProps. A new kind needs a line here, and a mention in coloured above if it
    // comes in colours.
    if (kind == "tree") made = std::make_unique<Prop>(Tree());
    else if (kind == "bench") made = std::make_unique<Prop>(Bench());
    else if (kind == "fountain") made = std::make_unique<Prop>(Fountain());
    else if (kind == "sign") made = std::make_unique<Prop>(Sign(lower, hex));
    else if (kind == "arch") made = std::make_unique<Prop>(Arch(lower, hex));
    else if (kind == "shelf") made = std::make_unique<Prop>(Shelf());
    else if (kind == "rug") made = std::make_unique<Prop>(Rug());
    else if (kind == "beanbag") made = std::make_unique<Prop>(Beanbag(lower, hex));
    else if (kind == "round-table") made = std::make_unique<Prop>(RoundTable());
    else if (kind == "desk") made = std::make_unique<Prop>(Desk());
    else if (kind == "chair") made = std::make_unique<Prop>(Chair(lower, hex));
    else if (kind == "blackboard") made = std::make_unique<Prop>(Blackboard());
    else if (kind == "window") made = std::make_unique<Prop>(Window());
    else if (kind == "hoop") made = std::make_unique<Prop>(HoopStand());
    else if (kind == "target") made = std::make_unique<Prop>(Target());
    else if (kind == "bow-stand") made = std::make_unique<Prop>(BowStand());
    else if (kind == "lamp") made = std::make_unique<Prop>(Lamp());
    else if (kind == "flower-bed") made = std::make_unique<Prop>(FlowerBed());
    else if (kind == "banner") made = std::make_unique<Prop>(Banner(lower, hex));
    else if (kind == "ball") made = std::make_unique<Prop>(Ball());
    else if (kind == "arrow") made = std::make_unique<Prop>(Arrow());
    else if (kind == "letter-tile") made = std::make_unique<Prop>(Tile());
    else if (kind == "word-board") made = std::make_unique<Prop>(Board());
    else if (kind == "bow") made = std::make_unique<Prop>(Bow());
    else return nullptr;
    // Taken before the move empties made; the prop itself stays where it is.
    const Prop* p = made.get();
    cache.byKey.emplace(key, std::move(made));
    cache.order.push_back(p);
    return p;
}

// A copy of the list, so later PropFor calls do not change it; the pointers in it stay good until
// the program ends.
std::vector<const Prop*> AllProps() { return TheCache().order; }

}  // namespace school_content
