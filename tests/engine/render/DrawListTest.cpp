// Batches that draw shapes out of the order they came in must paint what the order says: a
// shape moved ahead overlaps nothing it moved ahead of.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "engine/graphics/Texture.h"
#include "engine/render/DrawList.h"

namespace engine::render {
namespace {

using graphics::Color32;
using Picture = std::shared_ptr<const graphics::Texture>;

constexpr Color32 kInk{0, 0, 0, 255};

void Box(DrawList& list, const Picture& picture, glm::vec2 min, glm::vec2 size) {
    list.AddImage(picture, min, min + size, {0, 0}, {1, 1}, kInk);
}

// The shapes (quads, numbered as added) in the order the batches draw them.
std::vector<int> DrawnOrder(const DrawList& list) {
    std::vector<int> order;
    for (const DrawBatch& b : list.batches())
        for (std::uint32_t i = b.firstIndex; i < b.firstIndex + b.indexCount; i += 6)
            order.push_back(static_cast<int>(list.indices()[i] / 4));
    return order;
}

TEST(DrawListTest, TilesWithTheirLettersTakeOneBatchOfEachAndOverlapsKeepTheirOrder) {
    const Picture tile = std::make_shared<graphics::Texture>(4, 4);
    DrawList list;
    // Eight by eight tiles, each with a letter (the shared atlas) inside it.
    for (int row = 0; row < 8; ++row)
        for (int col = 0; col < 8; ++col) {
            const glm::vec2 at{col * 60.0f, row * 60.0f};
            Box(list, tile, at, {56, 56});
            Box(list, nullptr, at + glm::vec2(10), {30, 36});
        }
    EXPECT_EQ(list.batches().size(), 2u);
    EXPECT_EQ(list.indices().size(), 128u * 6);

    // A tile laid over a letter must come after it: a third batch.
    Box(list, tile, {15, 15}, {20, 20});
    ASSERT_EQ(list.batches().size(), 3u);
    EXPECT_EQ(list.batches()[2].texture, tile);

    // A clip of its own is a batch of its own, even with a texture seen before.
    list.PushClip({0, 0, 100, 100});
    Box(list, nullptr, {70, 70}, {10, 10});
    list.PopClip();
    ASSERT_EQ(list.batches().size(), 4u);
    EXPECT_TRUE(list.batches()[3].clipped);

    list.Clear();
    EXPECT_TRUE(list.batches().empty());
    EXPECT_TRUE(list.indices().empty());
}

TEST(DrawListTest, RandomShapesPaintInTheOrderTheyCame) {
    const Picture pictures[] = {nullptr, std::make_shared<graphics::Texture>(2, 2),
                                std::make_shared<graphics::Texture>(2, 2)};
    std::mt19937 rng(7);
    for (int round = 0; round < 50; ++round) {
        DrawList list;
        struct Added { glm::vec2 min, max; };
        std::vector<Added> added;
        const int count = 20 + round * 8;
        for (int i = 0; i < count; ++i) {
            const glm::vec2 min{float(rng() % 400), float(rng() % 300)};
            const glm::vec2 size{float(4 + rng() % 60), float(4 + rng() % 60)};
            Box(list, pictures[rng() % 3], min, size);
            added.push_back({min, min + size});
        }
        const std::vector<int> order = DrawnOrder(list);
        ASSERT_EQ(order.size(), added.size());
        std::vector<int> drawnAt(added.size());
        for (std::size_t k = 0; k < order.size(); ++k) drawnAt[static_cast<std::size_t>(order[k])] = static_cast<int>(k);
        for (std::size_t a = 0; a < added.size(); ++a)
            for (std::size_t b = a + 1; b < added.size(); ++b) {
                const bool overlap = added[a].min.x < added[b].max.x && added[b].min.x < added[a].max.x &&
                                     added[a].min.y < added[b].max.y && added[b].min.y < added[a].max.y;
                if (overlap) {
                    EXPECT_LT(drawnAt[a], drawnAt[b]) << "round " << round << ": shapes " << a << " and " << b;
                }
            }
        EXPECT_LT(list.batches().size(), added.size());
    }
}

}  // namespace
}  // namespace engine::render
