#pragma once
// A scene's baked lighting scenarios: named sets of lightmap pictures (a day set, an evening
// set). Mesh drawings name a picture by index (MeshDrawing::lightmapPicture) and are lit by that
// picture of the current set; switching the set at run time swaps the baked light of the
// whole scene at once. The first running store in the loaded scenes is used.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/graphics/Texture.h"

namespace engine::render {

struct LightmapSet {
    std::string name;
    std::vector<std::shared_ptr<const graphics::Texture>> maps;
};

class LightmapSets : public Component {
public:
    std::vector<LightmapSet> sets;

    // Makes the set current; false (and no change) when there is no such set.
    bool Switch(std::size_t index) {
        if (index >= sets.size()) return false;
        current_ = static_cast<int32_t>(index);
        return true;
    }
    bool Switch(std::string_view name) {
        for (std::size_t i = 0; i < sets.size(); ++i)
            if (sets[i].name == name) return Switch(i);
        return false;
    }
    int32_t currentIndex() const { return current_; }
    const LightmapSet* Current() const {
        return current_ >= 0 && static_cast<std::size_t>(current_) < sets.size() ? &sets[static_cast<std::size_t>(current_)]
                                                                                 : nullptr;
    }
    // The picture of the current set for a drawing's index; null when there is none.
    const std::shared_ptr<const graphics::Texture>& MapFor(int32_t index) const {
        static const std::shared_ptr<const graphics::Texture> kNone;
        const LightmapSet* set = Current();
        if (!set || index < 0 || static_cast<std::size_t>(index) >= set->maps.size()) return kNone;
        return set->maps[static_cast<std::size_t>(index)];
    }

private:
    int32_t current_ = 0;
};

}  // namespace engine::render
