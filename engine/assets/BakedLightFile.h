#pragma once
// A scene's baked light, read from the file a content tool wrote beside its lightmap pictures:
//
//   {"format": "school-lightmaps", "version": 1, "encoding": "texel x 2 = light",
//    "sets": [{"name": "day", "file": "lightmaps/library-day.png",
//              "towardsSun": [x, y, z], "sun": [r, g, b], "sky": [r, g, b], "ground": [r, g, b]}, ...],
//    "objects": [{"object": "Library/Props/Shelf 2", "set": "day",
//                 "file": "lightmaps/library-day.png", "scaleOffset": [sx, sy, ox, oy]}, ...]}
//
// When enabled it fills a LightmapSets on its own object with one picture list per set, and
// as each named object's placed model arrives (ModelPlacement), gives that model's drawings
// their picture and area. Drawings of models placed further down (a bow on its stand) keep
// their own light. Object paths are in the scene of this object, the first segment a root.
// A set may also say how the sun and the ambient light look with it (all four values or
// none); switching to it then turns and colours the Sunlight and Atmosphere of this object,
// so a player walking through the evening is lit like the evening around them.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Result.h"

namespace engine::render {
class LightmapSets;
}

namespace engine::assets {

class BakedLightFile : public Component {
public:
    std::string file;
    std::string startSet;  // the set shown first; empty: the file's first

    // Shows another set ("day", "evening"); false when there is none of that name.
    bool Switch(std::string_view set);
    // Named objects whose drawings have their light (their models placed).
    std::size_t AppliedCount() const { return applied_; }
    std::size_t ObjectCount() const { return objects_.size(); }
    // Why the file could not be used; empty when it was.
    const std::string& problem() const { return problem_; }

protected:
    void OnEnabled() override;
    void OnFrame() override;

private:
    struct SetLook {
        bool given = false;
        glm::vec3 towardsSun{0, 1, 0}, sun{1}, sky{0.5f}, ground{0.25f};
    };
    struct ObjectLight {
        std::string path;
        int32_t picture = -1;
        glm::vec4 area{1, 1, 0, 0};
        bool done = false;
    };
    Status Read();
    void Apply();
    void ShowLook(std::size_t set);

    std::vector<SetLook> looks_;
    std::vector<ObjectLight> objects_;
    std::size_t applied_ = 0;
    bool read_ = false;
    std::string problem_;
};

ENGINE_COMPONENT(BakedLightFile, file, startSet);

}  // namespace engine::assets
