#pragma once
// The school's one character rig: a child-sized humanoid of 22 joints with a rounded skinned
// body, the clips every character plays, and the looks: the player's parts switched by the
// avatar code, and the fixed looks of the wandering characters.

#include <array>
#include <string>
#include <vector>

#include "GltfWriter.h"

namespace school_content {

// One fixed look (a wandering character): which variant of each part it wears, 1 to 6, and
// an extra by its part name ("Extra Blank", "Glasses 2", "Hat 1", ...).
struct Look {
    std::string name;
    int skin = 1, body = 1, face = 1, hair = 1;
    std::string extra = "Extra Blank";
    unsigned clothes = 0;  // a clothes colour instead of the body variant's own (0: keep)
};

// The avatar code's five fields, in order, name these parts in 3D (the 2D icon's background
// field chooses the skin tone here): "Skin n", "Body n", "Face n", "Hair n" and the extras.
extern const std::array<std::string, 5> kPartGroups;           // "Skin", "Body", "Face", "Hair", "Extra"
extern const std::array<std::string, 6> kExtraParts;           // by field value 1..6

// The player: every part variant as its own node, grouped under the part-group nodes; the
// first of each group is shown, the others start hidden until the dressing graph picks.
Model MakeStudent();
// A wandering character: the same rig and clips with one look.
Model MakeCharacter(const Look& look);

// The clip names, for tests and the animation side.
std::vector<std::string> ClipNames();

}  // namespace school_content
