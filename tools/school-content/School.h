#pragma once
// Turns the school's source description (content/school/school.json) into every file of the
// 3D school: scene files, model files, walkable surfaces for the navigation bake, lightmaps and
// their sidecars, and the avatar-dressing graph.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace school_content {

// Output path (relative to the output folder) → bytes. Ordered, so writing is deterministic.
using Files = std::map<std::string, std::vector<uint8_t>>;

// Fails with a readable reason (written to `error`) on a description it cannot use.
// With `previews`, pictures of each place are added too (Preview.h).
bool MakeSchool(const std::string& descriptionJson, Files& files, std::string& error, bool previews = false);

}  // namespace school_content
