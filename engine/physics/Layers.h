#pragma once
// Which layers meet: objects on layers 0..31 (SceneObject::layer) meet those whose layers the
// table lets them meet; everything meets everything unless told otherwise. Queries choose
// layers with a mask (bit n: layer n) of their own. The table is shared by every world.

#include <cstdint>

namespace engine::physics {

class Layers {
public:
    static constexpr int kCount = 32;
    static void SetMeet(int a, int b, bool meet);
    static bool Meet(int a, int b);
    // The layers layer `a` meets, as a mask.
    static uint32_t MaskOf(int a);
    // Layer numbers outside 0..31 count as layer 0.
    static int Clamp(int layer) { return layer >= 0 && layer < kCount ? layer : 0; }
    static uint32_t Bit(int layer) { return 1u << Clamp(layer); }
};

}  // namespace engine::physics
