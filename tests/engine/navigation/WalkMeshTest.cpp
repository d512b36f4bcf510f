/*
 * Checks how geometry is baked into a walk mesh, how routes, rays and nearest points behave on it,
 * and how it is stored in a file. The scenes are boxes of known size, so the expected numbers
 * follow from the layout less the walker's radius, with some slack because the bake works in
 * cells. The tests of bad input and damaged files work from tables: each case has one fault and
 * names a piece of the error it must give, so a refusal for another reason fails too.
 */
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "DetourNavMesh.h"
#include "engine/navigation/WalkMesh.h"
#include "engine/navigation/WalkMeshBaker.h"
#include "engine/navigation/WalkMeshFile.h"
#include "tests/engine/navigation/TestFloor.h"
#include "tests/support/Harness.h"

namespace engine::navigation {
namespace {

using ::testing::HasSubstr;

// Reports a failed bake but cannot end the test, as gtest's ASSERT macros need a function that
// returns void. It returns null instead, so callers check the pointer before using it.
std::shared_ptr<WalkMesh> Baked(const WalkGeometry& g, const BakeSettings& s = {}) {
    auto mesh = WalkMesh::Bake(g, s);
    EXPECT_TRUE(mesh.ok()) << mesh.error();
    return mesh.ok() ? mesh.value() : nullptr;
}

// An empty list or a single corner gives 0, so a route that was not found has no length.
float PathLength(const std::vector<glm::vec3>& corners) {
    float length = 0;
    for (std::size_t i = 1; i < corners.size(); ++i) length += glm::distance(corners[i - 1], corners[i]);
    return length;
}

TEST(WalkMesh, RoutesGoRoundAWallAndKeepTheWalkerRadiusClear) {
    auto mesh = Baked(test::FloorWithWall());
    ASSERT_TRUE(mesh);
    const Route route = mesh->PlanRoute({0, 0, -5}, {0, 0, 5});
    ASSERT_EQ(route.state, RouteState::Complete);
    const std::vector<glm::vec3> corners = mesh->Corners(route);
    // The start, at least one turn and the end; two corners would mean a straight line through the
    // wall.
    ASSERT_GE(corners.size(), 3u);
    EXPECT_NEAR(corners.front().z, -5, 0.01f);
    EXPECT_NEAR(corners.back().z, 5, 0.01f);
    // Round one end of the wall: every corner in between clears the wall by the radius.
    for (std::size_t i = 1; i + 1 < corners.size(); ++i) {
        EXPECT_GE(std::abs(corners[i].x), 4.0f + 0.3f - 0.16f) << i;  // a cell of slack
        EXPECT_NEAR(corners[i].y, 0.0f, 0.15f);
    }
    // Straight through would be 10 m; round the end at least 2 * sqrt(4.3^2 + 5^2).
    EXPECT_GT(PathLength(corners), 2 * std::sqrt(4.1f * 4.1f + 4.5f * 4.5f));
    // The ideal way round is about 13.2 m. The limits, about 12.2 and 15.5 m, leave room for
    // rounding to cells but rule out both the straight 10 m and a wide detour along the floor's
    // edge.
    EXPECT_LT(PathLength(corners), 15.5f);

    // The same wall stops a ray along the floor at its face, minus the radius.
    auto hit = mesh->CastAlongSurface({0, 0, -5}, {0, 0, 5});
    ASSERT_TRUE(hit.ok()) << hit.error();
    EXPECT_TRUE(hit->blocked);
    // The wall's face is at z = -0.5 and the radius takes off another 0.3, so the ray stops near
    // -0.8, which is 4.2 m from its start. The normal points back towards the start.
    EXPECT_NEAR(hit->point.z, -0.5f - 0.3f, 0.2f);
    EXPECT_NEAR(hit->distance, 5 - 0.8f, 0.2f);
    EXPECT_NEAR(hit->normal.z, -1.0f, 0.01f);
    // Two metres past the end of the wall, so this ray reaches its goal.
    auto clear = mesh->CastAlongSurface({6, 0, -5}, {6, 0, 5});
    ASSERT_TRUE(clear.ok());
    EXPECT_FALSE(clear->blocked);
    EXPECT_NEAR(clear->point.z, 5, 0.01f);
    // A start off the mesh is an error, not an unblocked ray.
    EXPECT_FALSE(mesh->CastAlongSurface({0, 0, 40}, {0, 0, 50}).ok());
}

TEST(WalkMesh, NearestPointHonoursTheRange) {
    auto mesh = Baked(test::FloorWithWall());
    ASSERT_TRUE(mesh);
    // Ranges are straight distances in three dimensions, height included. From (15, 0, 3) the
    // walkable edge at x = 9.7 is 5.3 m away, so a range of 6 finds it and one of 5 does not.
    struct Case {
        glm::vec3 point;
        float range;
        bool found;
        glm::vec3 expected;
    };
    // The walkable floor ends 0.3 m inside its 10 m edges (the radius kept clear).
    const std::vector<Case> cases = {
        {{3, 0.5f, 3}, 1.0f, true, {3, 0, 3}},        // just above the floor
        {{3, 0.7f, 3}, 0.4f, false, {}},              // ... but farther than the range
        {{15, 0, 3}, 6.0f, true, {9.7f, 0, 3}},       // beside the floor, in range
        {{15, 0, 3}, 5.0f, false, {}},                // beside the floor, out of range
        {{0, 3, 0}, 2.5f, false, {}},                 // on top of the wall: not walkable, floor too far
        {{0, 0, 0}, 2.0f, true, {0, 0, -0.8f}},       // inside the wall: the floor beside it
        {{3, NAN, 3}, 5.0f, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y << "," << c.point.z << " within " << c.range);
        const auto nearest = mesh->NearestPoint(c.point, c.range);
        // Ends the test on a mismatch, since the lines below read the value and need it to be
        // there.
        ASSERT_EQ(nearest.has_value(), c.found);
        if (!c.found) continue;
        EXPECT_LE(glm::distance(*nearest, c.point), c.range + 1e-4f);
        EXPECT_NEAR(nearest->x, c.expected.x, 0.2f);
        EXPECT_NEAR(nearest->y, c.expected.y, 0.15f);
        // Signs are dropped because a point in the middle of the wall is equally far from the
        // floor on both sides, and z = 0.8 is as good an answer as -0.8.
        EXPECT_NEAR(std::abs(nearest->z), std::abs(c.expected.z), 0.2f);
    }
    const glm::vec3 on = *mesh->NearestPoint({3, 0.5f, 3}, 1.0f);
    EXPECT_EQ(mesh->NearestPoint(on, 0.0f), on);  // a point on the mesh is its own nearest
}

TEST(WalkMesh, AreasAreKeptApartAndWeighedByCost) {
    // Two ways from west to east: a short one over "mud" (area 2) and a long one round it.
    WalkGeometry g;
    g.AddBox({0, -0.25f, 0}, {20, 0.5f, 4}, kDefaultArea);    // the long way, z in [-2, 2]
    g.AddBox({0, -0.25f, 8}, {20, 0.5f, 4}, kDefaultArea);    // z in [6, 10]
    g.AddBox({-8, -0.25f, 4}, {4, 0.5f, 4}, kDefaultArea);    // joining them at both ends
    g.AddBox({8, -0.25f, 4}, {4, 0.5f, 4}, kDefaultArea);
    // Spans x from -6 to 6 and z from 2 to 6, so it touches both long strips and both joints
    // without a gap.
    g.AddBox({0, -0.25f, 4}, {12, 0.5f, 4}, 2);               // mud between the joints
    auto mesh = Baked(g);
    ASSERT_TRUE(mesh);
    const glm::vec3 from{-8, 0, 4}, to{8, 0, 4};
    // Both ends lie on the joints, and the straight line of 16 m between them crosses 12 m of mud.
    const float straight = PathLength(mesh->Corners(mesh->PlanRoute(from, to)));
    EXPECT_NEAR(straight, 16, 0.5f);
    // Cost multiplies distance, so 12 m of mud now weigh as much as 120, far more than the few
    // metres the way round adds.
    mesh->SetCostOf(2, 10);
    EXPECT_EQ(mesh->CostOf(2), 10);
    // Now it keeps to the floor beside the mud: no stretch of it crosses the mud's middle.
    const std::vector<glm::vec3> round = mesh->Corners(mesh->PlanRoute(from, to));
    EXPECT_GT(PathLength(round), straight + 1.0f);
    // Corners mark only the turns, so a stretch may cross the mud with both ends outside it.
    // Points at a quarter, half and three quarters of each stretch are tested too, and the tested
    // region lies 0.5 m inside the mud to let routes cut its edge.
    for (std::size_t i = 1; i < round.size(); ++i)
        for (float f : {0.25f, 0.5f, 0.75f}) {
            const glm::vec3 p = glm::mix(round[i - 1], round[i], f);
            EXPECT_FALSE(std::abs(p.x) < 5.5f && p.z > 2.5f && p.z < 5.5f) << p.x << "," << p.z;
        }
    // Kept out of the mud, a walker has no way across at all from inside it.
    EXPECT_EQ(mesh->PlanRoute({0, 0, 4}, to, MaskOf(kDefaultArea)).state, RouteState::Unreachable);
    EXPECT_TRUE(mesh->NearestPoint({0, 0, 4}, 0.5f, MaskOf(2)).has_value());
    // Same point and range as above, with another mask: the nearest floor of the default area is
    // about 2 m away, beyond the 0.5 m allowed.
    EXPECT_FALSE(mesh->NearestPoint({0, 0, 4}, 0.5f, MaskOf(kDefaultArea)).has_value());
}

TEST(WalkMesh, AGoalOnAnIslandGivesAPartialRouteAndOneOffTheMeshNone) {
    WalkGeometry g = test::Corridor();
    g.AddBox({0, -0.25f, 20}, {6, 0.5f, 6}, kDefaultArea);  // an island 12 m away
    auto mesh = Baked(g);
    ASSERT_TRUE(mesh);
    const Route partial = mesh->PlanRoute({0, 0, 0}, {0, 0, 20});
    EXPECT_EQ(partial.state, RouteState::Partial);
    EXPECT_NEAR(partial.end.z, 5 - 0.3f, 0.2f);  // the point of the corridor nearest the goal
    // Unlike the island, this goal has no mesh near it, so there is no partial route either.
    EXPECT_EQ(mesh->PlanRoute({0, 0, 0}, {0, 0, 40}).state, RouteState::Unreachable);
    EXPECT_EQ(mesh->PlanRoute({0, 0, 40}, {0, 0, 0}).state, RouteState::Unreachable);
    // A route that was not found gives no corners, so asking for them needs no check of its state
    // first.
    EXPECT_TRUE(mesh->Corners(mesh->PlanRoute({0, 0, 40}, {0, 0, 0})).empty());
}

TEST(WalkMesh, StairsAreClimbedAndSteepSlopesAreNot) {
    WalkGeometry g;
    g.AddBox({0, -0.25f, 0}, {6, 0.5f, 6}, kDefaultArea);       // lower floor, z in [-3, 3]
    // Each step is a box standing on y = 0 with its centre at half its height, so step i has its
    // top at 0.25 * (i + 1). The last one reaches 2 m and ends at z = 7, where the upper floor
    // begins at the same height.
    for (int i = 0; i < 8; ++i)                                  // eight 0.25 m steps up along +z
        g.AddBox({0, 0.125f * (i + 1), 3.25f + 0.5f * i}, {2, 0.25f * (i + 1), 0.5f}, kDefaultArea);
    g.AddBox({0, 1.75f, 9}, {6, 0.5f, 4}, kDefaultArea);         // upper floor at 2 m
    auto mesh = Baked(g);
    ASSERT_TRUE(mesh);
    const Route up = mesh->PlanRoute({0, 0, 0}, {0, 2, 9});
    EXPECT_EQ(up.state, RouteState::Complete);
    EXPECT_NEAR(up.end.y, 2, 0.15f);

    BakeSettings lowSteps;
    // Less than the 0.25 m between two steps, so the stairs no longer join the floors and the
    // route has to stop short.
    lowSteps.stepHeight = 0.1f;
    auto noClimb = Baked(g, lowSteps);
    ASSERT_TRUE(noClimb);
    EXPECT_EQ(noClimb->PlanRoute({0, 0, 0}, {0, 2, 9}).state, RouteState::Partial);
}

TEST(WalkMeshBaker, RefusesBadInput) {
    const WalkGeometry good = test::Corridor();
    const WalkGeometry empty;
    WalkGeometry badIndex;
    const glm::vec3 p[3] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    // Index 7 points past the three positions given.
    const uint32_t i[3] = {0, 2, 7};
    badIndex.Add(p, i, kDefaultArea);
    WalkGeometry loose;
    const uint32_t four[4] = {0, 1, 2, 0};
    loose.Add(p, four, kDefaultArea);
    // Adds sound triangles as well, so the refusal cannot come from a lack of geometry.
    loose.AddFloor({0, 0, 0}, 10, 10, kDefaultArea);
    WalkGeometry badArea;
    // This order makes the triangle face up: going from corner 0 to 2 and then to 1 gives a normal
    // along +Y. The two geometries that use it differ from valid input only in their area or their
    // position.
    const uint32_t ok[3] = {0, 2, 1};
    badArea.Add(p, ok, Area(40));
    WalkGeometry notFinite;
    const glm::vec3 q[3] = {{0, 0, 0}, {NAN, 0, 0}, {0, 0, 1}};
    notFinite.Add(q, ok, kDefaultArea);
    WalkGeometry allSolid;
    // Has triangles but none to walk on, which is a different error from having no geometry at
    // all.
    allSolid.AddBox({0, 0, 0}, {10, 1, 10}, kNotWalkable);
    WalkGeometry huge;
    // Small in triangles but 2 km long, so it is the number of cells that makes this one fail.
    huge.AddFloor({0, 0, 0}, 2000, 10, kDefaultArea);
    BakeSettings negative;
    negative.walkerRadius = -1;
    BakeSettings vertical;
    vertical.maxSlope = 90;
    // Holds the geometry by reference, so the table may only name variables that outlive it, not
    // temporaries.
    struct Case {
        const char* what;
        const WalkGeometry& geometry;
        BakeSettings settings;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"empty", empty, {}, "no triangles"},
        {"index past the positions", badIndex, {}, "points past the positions"},
        {"area out of range", badArea, {}, "areas go from 0 to 16"},
        {"indices not in threes", loose, {}, "not a multiple of 3"},
        {"a position not a number", notFinite, {}, "not a finite number"},
        {"nothing walkable", allSolid, {}, "nothing in the geometry is walkable"},
        {"too many cells", huge, {}, "larger cell size"},
        {"negative radius", good, negative, "radius"},
        {"vertical slope", good, vertical, "slope"},
    };
    for (const Case& c : cases) {
        const auto baked = WalkMeshBaker::Bake(c.geometry, c.settings);
        ASSERT_FALSE(baked.ok()) << c.what;
        EXPECT_THAT(baked.error(), HasSubstr(c.error)) << c.what;
    }
}

class WalkMeshFiles : public engine::test::EngineTest {
protected:
    // Files go into the data directory of the harness's engine, which is why these tests need the
    // fixture and the ones above do not.
    std::filesystem::path PathOf(const char* name) const { return std::filesystem::path(engine.dataDir()) / name; }
};

TEST_F(WalkMeshFiles, ABakedMeshSurvivesAFileAndAnswersTheSame) {
    auto baked = WalkMeshBaker::Bake(test::FloorWithWall());
    ASSERT_TRUE(baked.ok()) << baked.error();
    const auto path = PathOf("floor.walkmesh");
    ASSERT_TRUE(WalkMeshFile::Write(path, *baked).ok());
    auto loaded = WalkMesh::LoadFile(path);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    EXPECT_EQ((*loaded)->baked().tile, baked->tile);
    EXPECT_EQ((*loaded)->settings().walkerRadius, baked->settings.walkerRadius);
    EXPECT_EQ((*loaded)->settings().cellSize, baked->settings.cellSize);
    // The same bake loaded without a file in between. Both meshes start from equal bytes, so their
    // corners are compared exactly, without slack.
    auto direct = WalkMesh::Load(*baked);
    ASSERT_TRUE(direct.ok());
    EXPECT_EQ((*loaded)->Corners((*loaded)->PlanRoute({0, 0, -5}, {0, 0, 5})),
              (*direct)->Corners((*direct)->PlanRoute({0, 0, -5}, {0, 0, 5})));
    // Loading does not change what gets written again.
    EXPECT_EQ(WalkMeshFile::Encode((*loaded)->baked()), WalkMeshFile::Encode(*baked));
}

TEST_F(WalkMeshFiles, DamagedTruncatedAndForeignFilesAreRefused) {
    auto baked = WalkMeshBaker::Bake(test::Corridor());
    ASSERT_TRUE(baked.ok());
    const std::vector<uint8_t> good = WalkMeshFile::Encode(*baked);
    auto flipped = [&](std::size_t at) {
        auto b = good;
        // Flipping one bit guarantees that the byte differs from the original, whatever its value
        // was.
        b[at] ^= 0x40;
        return b;
    };
    // The size must not exceed that of the good file, or the range would run past its end.
    auto cut = [&](std::size_t size) { return std::vector<uint8_t>(good.begin(), good.begin() + size); };
    auto newerVersion = good;
    // The version follows the 8 bytes of the magic. The checksum is not brought up to date here,
    // so the expected error also shows that the version is checked before the checksum.
    newerVersion[8] = 2;
    auto longer = good;
    longer.push_back(0);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"empty", {}, "not a walk mesh file"},
        {"another file", {'P', 'K', 3, 4, 0, 0, 0, 0, 0, 0, 0, 0}, "not a walk mesh file"},
        {"only the magic", cut(8), "truncated"},
        {"cut in the header", cut(30), "truncated"},
        {"cut in the tile", cut(good.size() / 2), "truncated"},
        {"no checksum", cut(good.size() - 16), "truncated"},
        {"newer version", newerVersion, "version 2"},
        {"a byte changed in the tile", flipped(good.size() / 2), "checksum"},
        {"a setting changed", flipped(20), "checksum"},
        {"the checksum changed", flipped(good.size() - 1), "checksum"},
        {"bytes past the end", longer, "past its end"},
    };
    for (const Case& c : cases) {
        const auto path = PathOf("scene.walkmesh");
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before it is loaded. Truncating matters because the cases share one path and
        // a shorter file may follow a longer one.
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
        const auto loaded = WalkMesh::LoadFile(path);
        ASSERT_FALSE(loaded.ok()) << c.what;
        EXPECT_THAT(loaded.error(), HasSubstr(c.error)) << c.what;
    }
    // A file that does not exist gives an error result as well.
    EXPECT_FALSE(WalkMesh::LoadFile(PathOf("missing.walkmesh")).ok());
    EXPECT_EQ(WalkMeshFile::PathFor("content/school/Library.scene"), "content/school/Library.walkmesh");
}

TEST(WalkMesh, TileDataThatDoesNotAddUpIsRefusedEvenWithAGoodChecksum) {
    auto baked = WalkMeshBaker::Bake(test::Corridor());
    ASSERT_TRUE(baked.ok());
    BakedWalkMesh shortTile = *baked;
    // The header still promises the full number of items, so its counts no longer match the size
    // of the data.
    shortTile.tile.resize(shortTile.tile.size() - 64);
    BakedWalkMesh wrongMagic = *baked;
    // A Detour tile starts with its magic number, so changing the first byte spoils it.
    wrongMagic.tile[0] ^= 0xFF;
    BakedWalkMesh badCorner = *baked;
    dtMeshHeader header;
    std::memcpy(&header, baked->tile.data(), sizeof header);
    // Rounds up to a multiple of 4, as Detour does for each section of a tile: 5 becomes 8 and 8
    // stays 8.
    auto align4 = [](std::size_t n) { return (n + 3) & ~std::size_t(3); };
    dtPoly first;
    // Polygons follow the header and the vertices, which take 12 bytes each for three floats. Both
    // sections are rounded up before the offsets are added.
    const std::size_t polys = align4(sizeof(dtMeshHeader)) + align4(12 * std::size_t(header.vertCount));
    // Copied out, changed and copied back, because the tile is a plain byte buffer and casting
    // into it would break the aliasing rules.
    std::memcpy(&first, baked->tile.data() + polys, sizeof first);
    first.verts[0] = 0xFFFF;  // past every vertex
    std::memcpy(badCorner.tile.data() + polys, &first, sizeof first);
    BakedWalkMesh noLinks = *baked, notFinite = *baked;
    dtMeshHeader changed = header;
    changed.maxLinkCount = 0;
    std::memcpy(noLinks.tile.data(), &changed, sizeof changed);
    // Starts again from the good header, so this tile has the bad bound as its single fault and
    // keeps its link count.
    changed = header;
    changed.bmin[0] = NAN;
    std::memcpy(notFinite.tile.data(), &changed, sizeof changed);
    for (const BakedWalkMesh* b : {&shortTile, &wrongMagic, &badCorner, &noLinks, &notFinite}) {
        // Wrapped in a file with a matching checksum, the damage reaches the tile check.
        auto decoded = WalkMeshFile::Decode(WalkMeshFile::Encode(*b));
        // Decoding has to succeed, or the refusal would come from the file check and say nothing
        // about the tile check.
        ASSERT_TRUE(decoded.ok());
        EXPECT_FALSE(WalkMesh::Load(*decoded).ok());
    }
}

}  // namespace
}  // namespace engine::navigation
