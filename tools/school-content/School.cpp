/*
 * Turns a JSON description of a school into the game's files, held in memory as bytes by path.
 * MakeSchool makes the character models first, because places refer to them by look name, then
 * runs BuildPlace for each place and BuildMain once for the scene that joins them. BuildPlace
 * gathers geometry, solid boxes and walkable surfaces while it writes the scene objects, then
 * bakes the walk mesh and the lightmaps from what it gathered. Prop models are written last, when
 * the PropFor calls are done. Problems come back as false with a message in error.
 */
#include "School.h"

#include <cmath>
#include <functional>

#include <glm/gtc/matrix_transform.hpp>
#include <nlohmann/json.hpp>

#include "GltfWriter.h"
#include "Humanoid.h"
#include "Lightmap.h"
#include "Palette.h"
#include "Preview.h"
#include "Props.h"
#include "engine/navigation/WalkMeshBaker.h"
#include "engine/navigation/WalkMeshFile.h"

namespace school_content {

namespace {

using J = nlohmann::ordered_json;
namespace navigation = engine::navigation;
constexpr float kPi = 3.14159265358979f;

// Four decimals are plenty for a place and print short ("1.3", not "1.2999999523").
double R(float v) {
    // Rounding is done in double: the float 1.3 is 1.2999999523, times 10000 rounds to 13000, and
    // back gives 1.3.
    const double r = std::round(static_cast<double>(v) * 10000.0) / 10000.0;
    // Also true for negative zero, which a value such as -0.00001 rounds to, so "-0.0" does not
    // get into the files.
    return r == 0.0 ? 0.0 : r;
}
J Vec(glm::vec3 v) { return J::array({R(v.x), R(v.y), R(v.z)}); }
// A colour as the engine's colour fields are written.
J ColourFields(glm::vec4 c) { return J{{"r", R(c.x)}, {"g", R(c.y)}, {"b", R(c.z)}, {"a", R(c.w)}}; }
// Enumerations are written by their numbers: Body's motion, a view transition's style.
constexpr int kKinematic = 1;
constexpr int kEased = 1;
// The sky behind everything and the haze far away: a soft morning blue.
constexpr unsigned kSkyColour = 0xBFE3F7;

// The choreography every wandering character plays, as the resource its component asks for.
// "move" switches between standing and walking; "vely" (forward metres per second) blends the
// walk in from the idle, so the root motion of the mix goes as fast as the character's route;
// "velx" (how far it turned this frame) is set by the character and kept for turning clips.
const char* const kStandardChoreography = "Animation/StandardCharacter";
J StandardChoreography() {
    return J::parse(R"({
  "parameters": [
    {"name": "move", "type": "flag", "initial": false},
    {"name": "velx", "type": "number", "initial": 0},
    {"name": "vely", "type": "number", "initial": 0}
  ],
  "layers": [{
    "name": "Base", "entry": "Idle",
    "states": [
      {"name": "Idle", "clip": "Idle"},
      {"name": "Walk", "line": "vely", "clips": [{"clip": "Idle", "at": 0}, {"clip": "Walk", "at": 1.3}]}
    ],
    "transitions": [
      {"from": "Idle", "to": "Walk", "when": [{"parameter": "move", "is": true}], "blend": 0.2},
      {"from": "Walk", "to": "Idle", "when": [{"parameter": "move", "is": false}], "blend": 0.3}
    ]
  }]
})");
}
// The student's choreography, over the parameters the third-person character drives.
// "Forward" goes from standing (0) through the walk (0.5) to the run (1) and "Turn" from
// left (-1) to right (1), at the places the student's clips were made for; "Jump" is the
// body's upward speed, so the jump rises, floats and comes down with it.
const char* const kStudentChoreography = "Animation/Student";
// Landing leads from Airborne to Grounded even while Crouch is set; the Crouch transition then
// takes the student on to Crouching. The parse runs inside MakeSchool's try, so a slip in this
// text is reported as an error too.
J StudentChoreography() {
    return J::parse(R"({
  "parameters": [
    {"name": "Forward", "type": "number", "initial": 0},
    {"name": "Turn", "type": "number", "initial": 0},
    {"name": "JumpLeg", "type": "number", "initial": 0},
    {"name": "Jump", "type": "number", "initial": 0},
    {"name": "Crouch", "type": "flag", "initial": false},
    {"name": "OnGround", "type": "flag", "initial": true}
  ],
  "layers": [{
    "name": "Base", "entry": "Grounded",
    "states": [
      {"name": "Grounded", "plane": {"x": "Turn", "y": "Forward"},
       "clips": [{"clip": "Idle", "at": [0, 0]},
                 {"clip": "Walk", "at": [0, 0.5]}, {"clip": "Walk Turn Left", "at": [-1, 0.5]}, {"clip": "Walk Turn Right", "at": [1, 0.5]},
                 {"clip": "Run", "at": [0, 1]}, {"clip": "Run Turn Left", "at": [-1, 1]}, {"clip": "Run Turn Right", "at": [1, 1]}]},
      {"name": "Crouching", "line": "Forward", "clips": [{"clip": "Crouch Idle", "at": 0}, {"clip": "Crouch Walk", "at": 1}]},
      {"name": "Airborne", "line": "Jump", "clips": [{"clip": "Land", "at": -4}, {"clip": "Airborne", "at": 0}, {"clip": "Jump Up", "at": 4}]}
    ],
    "transitions": [
      {"from": "Grounded", "to": "Airborne", "when": [{"parameter": "OnGround", "is": false}], "blend": 0.1},
      {"from": "Crouching", "to": "Airborne", "when": [{"parameter": "OnGround", "is": false}], "blend": 0.1},
      {"from": "Grounded", "to": "Crouching", "when": [{"parameter": "Crouch", "is": true}], "blend": 0.2},
      {"from": "Crouching", "to": "Grounded", "when": [{"parameter": "Crouch", "is": false}], "blend": 0.2},
      {"from": "Airborne", "to": "Grounded", "when": [{"parameter": "OnGround", "is": true}], "blend": 0.1}
    ]
  }]
})");
}
// Written as x, y, z, w, although glm's constructor takes w first.
J Quat(glm::quat q) { return J::array({R(q.x), R(q.y), R(q.z), R(q.w)}); }
// A turn about the upright axis in degrees: 0 faces +Z and 90 faces +X, which is why the yaws in
// this code come from atan2(x, z).
glm::quat Turn(float degrees) { return glm::angleAxis(glm::radians(degrees), glm::vec3(0, 1, 0)); }
// The rotation that carries +Z onto the line from one point to the other, without roll. Pitch uses
// -d.y because a positive turn about X tips +Z downwards: for d = (0, -1, 1) it is 45 degrees
// down. Pitch is applied first, then yaw.
glm::quat LookAt(glm::vec3 from, glm::vec3 to) {
    const glm::vec3 d = to - from;
    const float yaw = std::atan2(d.x, d.z), pitch = std::atan2(-d.y, std::sqrt(d.x * d.x + d.z * d.z));
    return glm::angleAxis(yaw, glm::vec3(0, 1, 0)) * glm::angleAxis(pitch, glm::vec3(1, 0, 0));
}

// Position and rotation are left out when they are the defaults, which keeps the scene files
// short.
J Object(const std::string& name, glm::vec3 position = glm::vec3(0.0f), glm::quat rotation = glm::quat(1, 0, 0, 0)) {
    J o;
    o["name"] = name;
    if (position != glm::vec3(0.0f)) o["position"] = Vec(position);
    // The absolute value is taken because q and -q are the same rotation. The limit drops turns of
    // less than about half a degree.
    if (std::abs(rotation.w) < 0.99999f) o["rotation"] = Quat(glm::normalize(rotation));
    return o;
}
// Components keep the order of the Add calls. The list need not exist beforehand: indexing creates
// a null and push_back turns it into an array.
void Add(J& object, const std::string& type, J fields = J::object()) {
    J c;
    c["type"] = type;
    if (!fields.empty()) c["fields"] = std::move(fields);
    object["components"].push_back(std::move(c));
}
// The child is moved in, so finish it first. Adding to a parent can move its earlier children in
// memory, so a pointer to one of them must not be used after the next call.
void Child(J& parent, J child) { parent["children"].push_back(std::move(child)); }
// The path is made of object names joined by slashes, so renaming an object means changing the
// references to it as well.
J RefTo(const std::string& path) { return J{{"object", path}}; }
J RefTo(const std::string& path, const std::string& component) { return J{{"object", path}, {"component", component}}; }

// Indented by tabs and ended with a newline, for files that people read and compare. The walkable
// soup skips this and is dumped compact.
std::vector<uint8_t> Bytes(const J& json) {
    const std::string text = json.dump(1, '\t') + "\n";
    return {text.begin(), text.end()};
}
J SceneFile(J objects) {
    J f;
    f["format"] = "school-scene";
    f["version"] = 1;
    f["objects"] = std::move(objects);
    return f;
}

// Lower case with hyphens for spaces: "Extra Blank" gives "extra-blank".
std::string FileName(std::string name) {
    std::string out;
    for (char c : name) out += c == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// "Level School_SportsHall" → "Sports Hall".
std::string Title(const std::string& clean) {
    // Without an underscore find gives npos, and npos + 1 wraps to 0, so the whole name is kept.
    // Each later capital gets a space before it, so "ABC" becomes "A B C".
    std::string base = clean.substr(clean.find('_') + 1), out;
    for (std::size_t i = 0; i < base.size(); ++i) {
        if (i > 0 && std::isupper(static_cast<unsigned char>(base[i]))) out += ' ';
        out += base[i];
    }
    return out;
}

// A missing value arrives here as null and takes the fallback, as does a name the palette does not
// know.
glm::vec4 Colour(const J& value, unsigned fallback) {
    if (value.is_string())
        if (auto hex = palette::ByName(value.get<std::string>())) return Rgb(*hex);
    return Rgb(fallback);
}

// Uses the checked at(), so a short array or a wrong type throws and ends in MakeSchool's catch
// with a message. In a pair that stands for a place on the ground, the second number is Z.
glm::vec2 V2(const J& j) { return {j.at(0).get<float>(), j.at(1).get<float>()}; }
glm::vec3 V3(const J& j) { return {j.at(0).get<float>(), j.at(1).get<float>(), j.at(2).get<float>()}; }

// The order carries meaning. Set 0 is the one scenes start with, the one whose sun lights moving
// things and the one the previews show. The names become part of the lightmap file names.
const std::vector<LightSet>& LightSets() {
    static const std::vector<LightSet> sets = {
        {"day", glm::normalize(glm::vec3(0.45f, 0.85f, -0.3f)), glm::vec3(1.0f, 0.95f, 0.85f) * 1.05f, glm::vec3(0.62f, 0.68f, 0.8f) * 0.95f},
        {"evening", glm::normalize(glm::vec3(-0.8f, 0.32f, -0.45f)), glm::vec3(1.0f, 0.62f, 0.36f) * 0.95f, glm::vec3(0.5f, 0.44f, 0.6f) * 0.75f},
    };
    return sets;
}

// The walkable surfaces and the solids of one place, in world space, for the navigation bake.
struct Walkable {
    // World space, four corners for each quad, not shared between quads.
    std::vector<glm::vec3> positions;
    std::vector<uint32_t> indices;
    // One flag for every three indices, so Quad adds two flags with its six indices; the three
    // lists must grow together.
    std::vector<bool> walkable;  // per triangle

    // Corners come clockwise as seen from the front. Swapping the last two of each triangle makes
    // them counter-clockwise, so for a floor the normals point up.
    void Quad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, bool walk) {
        const uint32_t base = static_cast<uint32_t>(positions.size());
        positions.insert(positions.end(), {a, b, c, d});
        indices.insert(indices.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
        walkable.insert(walkable.end(), {walk, walk});
    }
    // The size's y is the depth along Z. The quad is flat, at the centre's height.
    void Floor(glm::vec3 center, glm::vec2 size) {
        const float x = size.x / 2, z = size.y / 2;
        Quad(center + glm::vec3(-x, 0, -z), center + glm::vec3(x, 0, -z), center + glm::vec3(x, 0, z), center + glm::vec3(-x, 0, z), true);
    }
    // The top, face {4, 5, 6, 7}, runs in the same order as a floor and so faces up; the other
    // faces point outwards too. None is walkable, so nobody is routed across a table.
    void Solid(const Box& b) {
        const glm::vec3 lo = b.center - b.size * 0.5f, hi = b.center + b.size * 0.5f;
        const glm::vec3 c[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z},
                                {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
        const int faces[6][4] = {{4, 5, 6, 7}, {0, 3, 2, 1}, {0, 1, 5, 4}, {2, 3, 7, 6}, {1, 2, 6, 5}, {3, 0, 4, 7}};
        for (const auto& f : faces) Quad(c[f[0]], c[f[1]], c[f[2]], c[f[3]], false);
    }
    J ToJson() const {
        // The navigation bake's input: one triangle soup, walkable flags per triangle (false:
        // the triangle only blocks, as the sides and tops of furniture do).
        J j;
        // Coordinates go through R, so they are rounded to four decimals here, while the bake in
        // BuildPlace uses the unrounded ones.
        j["format"] = "school-walkable";
        j["version"] = 1;
        J pos = J::array(), idx = J::array(), walk = J::array();
        for (const auto& p : positions) {
            pos.push_back(R(p.x));
            pos.push_back(R(p.y));
            pos.push_back(R(p.z));
        }
        for (uint32_t i : indices) idx.push_back(i);
        for (bool w : walkable) walk.push_back(w);
        j["positions"] = std::move(pos);
        j["indices"] = std::move(idx);
        j["walkable"] = std::move(walk);
        return j;
    }
};

struct PlaceOut {
    std::string id, clean, title, scenePath, root;
    glm::vec3 origin;
    glm::vec2 size;
    // The finished scene as JSON; its bytes go to files under scenePath.
    J file;
    std::vector<std::string> spawnGroups;  // paths in the main scene
    // A copy of the place's description. BuildMain reads spawn groups, archery and basketball from
    // it after all places are built.
    J raw;
};

// Holds what the places share: the output map, the error text and the characters. MakeSchool fills
// it as an aggregate, by position, so a field added or moved here must be matched there.
struct Builder {
    Files& files;
    std::string& error;
    // A map does not move its values when it grows, so Preview can hold pointers to the models in
    // it.
    std::map<std::string, Model> characterModels;
    std::map<std::string, std::string> characterFiles;  // look name → model path
    bool previews = false;
    // Borrowed from MakeSchool, which keeps the model alive while the places are built. While it
    // is null, the previews show no player.
    const Model* student = nullptr;

    // Returns false so that a caller can record the reason and leave in one statement.
    bool Fail(const std::string& why) {
        error = why;
        return false;
    }

    // Empty bytes mean the model could not be written. The work goes on after that, and
    // MakeSchool's last line turns the recorded error into a failure.
    void WriteModel(const std::string& path, const Model& model) {
        std::string why;
        auto bytes = WriteGlb(model, &why);
        if (bytes.empty()) error = why;
        files[path] = std::move(bytes);
    }

    // ---- one place ------------------------------------------------------------------
    bool BuildPlace(const J& p, const std::string& subFolder, PlaceOut& out) {
        // Keys read with at() are required and throw when missing; those read with value() or
        // guarded by contains() are optional.
        out.id = p.at("id").get<std::string>();
        out.clean = p.at("name").get<std::string>();
        out.title = Title(out.clean);
        // The folder is simply put in front, so it has to end with a slash.
        out.scenePath = subFolder + out.clean + ".scene";
        out.root = out.title;
        // The description gives x and z; the second number therefore becomes the origin's Z, with
        // the ground at height 0.
        const glm::vec2 o2 = V2(p.at("origin"));
        out.origin = {o2.x, 0, o2.y};
        // A shift without a turn: places are moved about the world but not rotated.
        const glm::mat4 toWorld = glm::translate(glm::mat4(1.0f), out.origin);

        // Collects the parts that do not come from PropFor, from the ground to the court lines, so
        // the place itself is one model.
        Mesh shell;
        std::vector<Box> solids;  // local to the place
        Walkable walk;
        const auto solid = [&](const Box& b) { solids.push_back(b); };
        // Draws a rounded box and, when it blocks, records a solid of the same size. The rounding
        // is for show: the solid keeps its square corners.
        const auto slab = [&](glm::vec3 center, glm::vec3 size, glm::vec4 color, float radius, bool blocks) {
            shell.Append(RoundedBox(size, radius, color), glm::translate(glm::mat4(1.0f), center));
            if (blocks) solid({center, size});
        };

        // An open place. The slab's centre is at -0.15 and it is 0.3 thick, so its top lies at
        // height 0, where the walkable floor is laid.
        if (p.contains("ground")) {
            const J& g = p["ground"];
            const glm::vec2 size = V2(g.at("size"));
            out.size = size;
            slab({0, -0.15f, 0}, {size.x, 0.3f, size.y}, Colour(g.value("color", J()), palette::kGrass), 0.12f, false);
            walk.Floor(out.origin, size);
            // A soft hedge all round, opened where a gap is asked for.
            const glm::vec4 hedge = Colour(g.value("border", J()), palette::kLeaf);
            // A gap is x, z and width, held in a vector's x, y and z.
            std::vector<glm::vec3> gaps;
            for (const auto& gap : g.value("gaps", J::array())) gaps.push_back(V3(gap));
            // The hedge is 1 thick, so its centre line runs half a unit inside the border and its
            // outer side ends on it: 40 wide gives 19.5.
            const float hx = size.x / 2 - 0.5f, hz = size.y / 2 - 0.5f;
            const struct {
                glm::vec2 a, b;
            } edges[] = {{{-hx, -hz}, {hx, -hz}}, {{-hx, hz}, {hx, hz}}, {{-hx, -hz}, {-hx, hz}}, {{hx, -hz}, {hx, hz}}};
            for (const auto& e : edges) {
                // An exact comparison is fine here, as both ends of an edge are given the very
                // same value.
                const bool alongX = e.a.y == e.b.y;
                float from = alongX ? e.a.x : e.a.y;
                const float to = alongX ? e.b.x : e.b.y, fixed = alongX ? e.a.y : e.a.x;
                std::vector<std::pair<float, float>> cuts;
                for (const auto& gap : gaps) {
                    const float gx = gap.x, gz = gap.y, w = gap.z;
                    // A gap belongs to an edge when it is less than 1 from that border and on the
                    // same side. On a ground of 40 by 30, the gap (3, 15, 4) opens the edge at +Z
                    // from x = 1 to 5.
                    if (alongX && std::abs(std::abs(gz) - (hz + 0.5f)) < 1.0f && (gz > 0) == (fixed > 0)) cuts.push_back({gx - w / 2, gx + w / 2});
                    if (!alongX && std::abs(std::abs(gx) - (hx + 0.5f)) < 1.0f && (gx > 0) == (fixed > 0)) cuts.push_back({gz - w / 2, gz + w / 2});
                }
                // The sweep below goes from one end to the other, so the cuts must come in order
                // of their start.
                std::sort(cuts.begin(), cuts.end());
                // An empty cut at the far end, so the loop also plants the hedge behind the last
                // gap, or the whole edge when there is none.
                cuts.push_back({to, to});
                for (const auto& [c0, c1] : cuts) {
                    // Stretches of 0.4 or less are left out. In the example the first piece runs
                    // from -19.5 to 1, length 20.5 around -9.25, and the last from 5 to 19.5,
                    // length 14.5 around 12.25.
                    if (c0 - from > 0.4f) {
                        const float mid = (from + c0) / 2, len = c0 - from;
                        const glm::vec3 center = alongX ? glm::vec3(mid, 0.6f, fixed) : glm::vec3(fixed, 0.6f, mid);
                        const glm::vec3 sz = alongX ? glm::vec3(len, 1.2f, 1.0f) : glm::vec3(1.0f, 1.2f, len);
                        slab(center, sz, hedge, 0.45f, true);
                    }
                    // The larger of the two, so a gap lying inside an earlier one does not pull
                    // the sweep back.
                    from = std::max(from, c1);
                }
            }
        }
        // A closed place with walls on all sides and an optional door at -Z. If a place has both a
        // ground and a room, the room's size is the one kept in out.size.
        if (p.contains("room")) {
            const J& r = p["room"];
            const glm::vec2 size = V2(r.at("size"));
            out.size = size;
            const float h = r.value("height", 4.0f), t = 0.4f;
            const glm::vec4 wall = Colour(r.value("wall", J()), palette::kWall), floor = Colour(r.value("floor", J()), palette::kWood),
                            trim = Colour(r.value("trim", J()), palette::kSky);
            // A lawn around the building, so the world never ends at the door.
            slab({0, -0.3f, 0}, {size.x + 14, 0.3f, size.y + 14}, Rgb(palette::kGrass), 0.1f, false);
            // The floor's top is at height 0 and the lawn's at -0.15, so the lawn, which also runs
            // beneath the building, does not show through. The lawn is not added to the walkable
            // surfaces.
            slab({0, -0.1f, 0}, {size.x, 0.2f, size.y}, floor, 0.05f, false);
            walk.Floor(out.origin, size);
            // Without a door the width is 0, so the two front pieces below meet in the middle and
            // close the wall.
            const float doorWidth = r.contains("door") ? r["door"].value("width", 4.0f) : 0.0f;
            const float doorOffset = r.contains("door") ? r["door"].value("offset", 0.0f) : 0.0f;
            const float hx = size.x / 2, hz = size.y / 2;
            const auto wallPiece = [&](glm::vec3 center, glm::vec3 sz) {
                slab(center, sz, wall, 0.12f, true);
                // Skirting and a coloured band at child height make the room read at a glance.
                const glm::vec3 inset = sz + glm::vec3(sz.x > sz.z ? 0 : 0.08f, 0, sz.z > sz.x ? 0 : 0.08f);
                shell.Append(RoundedBox({inset.x, 0.3f, inset.z}, 0.05f, trim), glm::translate(glm::mat4(1.0f), glm::vec3(center.x, 0.15f, center.z)));
                shell.Append(RoundedBox({inset.x, 0.25f, inset.z}, 0.05f, trim), glm::translate(glm::mat4(1.0f), glm::vec3(center.x, 1.5f, center.z)));
            };
            // This wall and the door wall run over the corners, which is why they are longer by
            // two thicknesses; the side walls fit between them.
            wallPiece({0, h / 2, hz + t / 2}, {size.x + 2 * t, h, t});
            wallPiece({-hx - t / 2, h / 2, 0}, {t, h, size.y});
            wallPiece({hx + t / 2, h / 2, 0}, {t, h, size.y});
            const float leftEnd = doorOffset - doorWidth / 2, rightStart = doorOffset + doorWidth / 2;
            // Measured from the outer corner to the door. Example: size 12, thickness 0.4, door 4
            // wide at offset 1 gives leftEnd -1 and rightStart 3, so the pieces are 5.4 and 3.4
            // long; with the door they make 12.8, the wall's full length.
            const float leftLen = leftEnd + hx + t, rightLen = hx + t - rightStart;
            // A piece of 0.1 or less is skipped, as when the door reaches the corner. In the
            // example its centre is at -6.4 + 2.7 = -3.7.
            if (leftLen > 0.1f) wallPiece({-hx - t + leftLen / 2, h / 2, -hz - t / 2}, {leftLen, h, t});
            if (rightLen > 0.1f) wallPiece({rightStart + rightLen / 2, h / 2, -hz - t / 2}, {rightLen, h, t});
        }
        for (const auto& path : p.value("paths", J::array())) {
            const glm::vec2 a = V2(path.at("from")), b = V2(path.at("to"));
            const float width = path.value("width", 3.0f), len = glm::length(b - a);
            // The slab is long along Z, so the yaw is the angle from +Z to the path's direction.
            const float yaw = glm::degrees(std::atan2(b.x - a.x, b.y - a.y));
            // The extra half width adds a quarter at each end, which fills the corner where two
            // paths meet. Paths are drawn only: they are neither solid nor added to the walkable
            // surfaces.
            shell.Append(RoundedBox({width, 0.08f, len + width * 0.5f}, 0.035f, Rgb(palette::kPath)),
                         Place(glm::vec3((a.x + b.x) / 2, -0.02f, (a.y + b.y) / 2), {0, yaw, 0}));
        }
        if (p.contains("court")) {
            const glm::vec2 size = V2(p["court"].at("size"));
            const glm::vec4 line = Colour(p["court"].value("lines", J()), palette::kWhite);
            const float w = 0.14f;
            // Heights decide what shows: the court's top is at 0.015, the circles lie at 0.02 and
            // the lines end at 0.025.
            shell.Append(RoundedBox({size.x, 0.02f, size.y}, 0.01f, Rgb(0xF0B574)), glm::translate(glm::mat4(1.0f), glm::vec3(0, 0.005f, 0)));
            for (float s : {-1.0f, 1.0f}) {
                shell.Append(RoundedBox({size.x, 0.03f, w}, 0.01f, line), glm::translate(glm::mat4(1.0f), glm::vec3(0, 0.01f, s * size.y / 2)));
                shell.Append(RoundedBox({w, 0.03f, size.y}, 0.01f, line), glm::translate(glm::mat4(1.0f), glm::vec3(s * size.x / 2, 0.01f, 0)));
                // The free-throw circles, in front of each hoop.
                shell.Append(FlatRing(1.6f, 1.6f + w, 0, line, 32), Place({s * (size.x / 2 - 4.0f), 0.02f, 0}, {-90, 0, 0}));
            }
            shell.Append(RoundedBox({w, 0.03f, size.y}, 0.01f, line), glm::translate(glm::mat4(1.0f), glm::vec3(0, 0.01f, 0)));
            // FlatRing is made facing +Z; the turn of -90 about X lays it on its back, facing up.
            shell.Append(FlatRing(2.0f, 2.0f + w, 0, line, 36), Place({0, 0.02f, 0}, {-90, 0, 0}));
        }

        if (p.contains("archery")) {
            // The white line the archer stands behind, wide enough to see from the gate.
            const glm::vec2 l = V2(p["archery"].at("shootingLine"));
            // The strip's middle is 0.8 beyond the line point towards +Z. The trigger made further
            // down reaches 0.75 from that point, so someone inside it stands behind the strip or
            // just at it.
            shell.Append(RoundedBox({7.0f, 0.06f, 0.35f}, 0.02f, Rgb(palette::kWhite)), glm::translate(glm::mat4(1.0f), glm::vec3(l.x, 0.0f, l.y + 0.8f)));
        }

        // The scene's root: the place's own shell model, with its furniture below.
        J root = Object(out.root, out.origin);
        Model shellModel;
        shellModel.name = out.title;
        // Undersides go before the atlas is laid out, so the layout covers only the faces that are
        // left. Both steps must come before the mesh is moved into the model.
        shell.DropUndersides();
        shell.LayOutLightmapAtlas();
        ModelNode sn;
        sn.name = out.title + " Shell";
        sn.mesh = shellModel.AddMesh({sn.name, std::move(shell), false, true});
        shellModel.AddNode(sn);
        const std::string shellFile = "models/places/" + out.id + ".glb";
        Add(root, "ModelPlacement", {{"path", shellFile}});
        // Hulls are written in local space on the root, while the bakes need the same boxes in
        // world space, which the next loop makes.
        for (const Box& b : solids) Add(root, "BoxHull", {{"centre", Vec(b.center)}, {"size", Vec(b.size)}});
        std::vector<Box> worldSolids;
        for (const Box& b : solids) {
            worldSolids.push_back(WorldBox(b, toWorld));
            walk.Solid(worldSolids.back());
        }
        // On the heap, because the bake list keeps a pointer to it and the owner is later moved
        // into shells; the model's address stays the same.
        auto shellStored = std::make_unique<Model>(std::move(shellModel));
        std::vector<BakeObject> bake{{out.root, shellStored.get(), toWorld, 4.0f}};

        std::map<std::string, int> counts;
        // The first object of a name keeps it and later ones are numbered: "Bench", "Bench 2",
        // "Bench 3". The lightmap file finds objects by path, so items under Props need names of
        // their own.
        const auto name = [&](const std::string& base) {
            const int n = ++counts[base];
            return n == 1 ? base : base + " " + std::to_string(n);
        };
        // Puts a prop under a parent and enters it in the hulls, the solids for the bakes, the
        // walkable soup and, if it is lightmapped, the light bake. Returns null for an unknown
        // kind. Otherwise the pointer leads into the parent's child list and is good until the
        // next child is added there or the parent is moved.
        const auto place = [&](J& parent, const std::string& parentPath, const std::string& kind, const std::string& color,
                               const std::string& objectName, glm::vec3 local, float turn, float scale = 1.0f) -> J* {
            const Prop* prop = PropFor(kind, color);
            if (!prop) return nullptr;
            J o = Object(objectName, local, Turn(turn));
            if (scale != 1.0f) o["scale"] = Vec(glm::vec3(scale));
            Add(o, "ModelPlacement", {{"path", prop->file}});
            // Scale, then turn, then shift, from the same values the scene object carries, so the
            // baked light and solids fit what is placed.
            const glm::mat4 local4 = glm::translate(glm::mat4(1.0f), local) * glm::mat4_cast(Turn(turn)) * glm::scale(glm::mat4(1.0f), glm::vec3(scale));
            for (const Box& b : prop->solids) {
                Add(o, "BoxHull", {{"centre", Vec(b.center)}, {"size", Vec(b.size)}});
                // The hull on the object stays in the prop's space, where the object's own
                // transform acts on it; here that transform has to be applied by hand.
                worldSolids.push_back(WorldBox(b, toWorld * local4));
                walk.Solid(worldSolids.back());
            }
            // Things that can move are left out, since light baked at one spot would be wrong at
            // the next. The model pointer stays valid because the prop cache keeps it.
            if (prop->lightmapped) bake.push_back({parentPath + "/" + objectName, &prop->model, toWorld * local4});
            Child(parent, std::move(o));
            return &parent["children"].back();
        };

        J props = Object("Props");
        const std::string propsPath = out.root + "/Props";
        for (const auto& item : p.value("items", J::array())) {
            const std::string kind = item.at("kind").get<std::string>();
            const std::string color = item.value("color", std::string());
            const glm::vec2 at = V2(item.at("at"));
            std::string base;
            // Capitals at the start and after a hyphen, and hyphens become spaces: "flower-bed"
            // gives "Flower Bed".
            for (std::size_t i = 0; i < kind.size(); ++i) base += i == 0 || kind[i - 1] == '-' ? static_cast<char>(std::toupper(kind[i])) : kind[i] == '-' ? ' ' : kind[i];
            const std::string objectName = name(base);
            // The height is 0 unless the item gives "y", which props hung on a wall need.
            J* o = place(props, propsPath, kind, color, objectName, {at.x, item.value("y", 0.0f), at.y}, item.value("turn", 0.0f));
            if (!o) return Fail(out.clean + ": unknown kind of item \"" + kind + "\"");
            if (item.contains("text")) {
                // Sign texts: big, rounded letters (the app's reading font) on the sign's face.
                // Text reads along its object's forward axis: turned to be read from in front.
                J text = Object("Text", {0, 1.75f, 0.11f}, Turn(180.0f));
                Add(text, "WorldText", {{"text", item["text"]}, {"characterSize", 0.34}, {"color", ColourFields(Rgb(palette::kInk))}});
                Child(*o, std::move(text));
            }
        }
        Child(root, std::move(props));

        J doors = Object("Doors");
        for (const auto& d : p.value("doors", J::array())) {
            const std::string doorName = d.at("name").get<std::string>();
            const glm::vec2 at = V2(d.at("at"));
            // "arch" is a kind PropFor knows, so the result is not null. The same goes for the
            // other fixed kinds placed below.
            J* o = place(doors, out.root + "/Doors", "arch", d.value("color", std::string("Sun")), doorName, {at.x, 0, at.y}, d.value("turn", 0.0f));
            // Without "to" the arch is decoration: no trigger and no label.
            if (d.contains("to")) {
                // Walking through the arch asks the server for the move (NetSceneSwitch.SendPlayer).
                J trigger = Object("Door Trigger", {0, 1.2f, 0});
                // Three wide, to fill the way between the pillars, and 2.4 high from the ground
                // up, as its centre is at 1.2.
                Add(trigger, "BoxHull", {{"trigger", true}, {"centre", Vec({0, 0, 0})}, {"size", Vec({3.0f, 2.4f, 1.2f})}});
                Add(trigger, "SceneDoor", {{"sceneName", d["to"]}});
                Child(*o, std::move(trigger));
                // The name of the place it leads to, on both faces of the arch.
                for (int side = 0; side < 2; ++side) {
                    // The arch's panels end at 0.52 on both sides, so 0.53 puts the letters just
                    // in front. The front label is turned by 180 and the rear one is not, so each
                    // reads from its own side.
                    J label = Object(side == 0 ? "Text" : "Text Behind", {0, 3.3f, side == 0 ? 0.53f : -0.53f}, Turn(side == 0 ? 180.0f : 0.0f));
                    Add(label, "WorldText", {{"text", Title(d["to"].get<std::string>())}, {"characterSize", 0.36}, {"color", ColourFields(Rgb(palette::kInk))}});
                    Child(*o, std::move(label));
                }
            }
        }
        Child(root, std::move(doors));

        // The objects in here are switched off and serve as patterns that components refer to by
        // path. The stations below add to it, so it joins the root only after them.
        J templates = Object("Templates");
        templates["active"] = false;
        const std::string templatesPath = out.root + "/Templates";

        // ---- stations --------------------------------------------------------------
        if (p.contains("wordSearch")) {
            const J& ws = p["wordSearch"];
            // Three numbers, as the board hangs on a wall and needs a height.
            const glm::vec3 at = V3(ws.at("at"));
            const glm::ivec2 grid(ws.at("grid").at(0).get<int>(), ws.at("grid").at(1).get<int>());
            J board = Object("Word Search", at, Turn(ws.value("turn", 0.0f)));
            // The component is given the board's place in world space, while the object itself has
            // a local position. tileScale and the shown board's scale are both 0.42 and must stay
            // equal for the tiles to fit.
            Add(board, "WordSearch", {{"wordsPositions", Vec(out.origin + at)}, {"useWordpool", true}, {"wordpool", "words/ages-4-6"},
                                      {"maxWordCount", 6}, {"maxWordLetters", 6}, {"allowWordReverse", false}, {"allowSwipeReverse", true},
                                      {"uiBase", false}, {"gridX", grid.x}, {"gridY", grid.y}, {"sensitivity", 0.9}, {"spacing", 1.05},
                                      {"tileScale", 0.42}, {"tile", RefTo(templatesPath + "/Letter Tile")},
                                      {"background", RefTo(templatesPath + "/Board Background")}});
            // The board on the wall, as the game builds it, so the room reads as a word-search
            // library from its door and its light is baked around it.
            J shown = Object("Board");
            shown["scale"] = Vec(glm::vec3(0.42f));
            Add(shown, "ModelPlacement", {{"path", PropFor("word-board", "")->file}});
            Child(board, std::move(shown));
            Child(root, std::move(board));
            J tile = Object("Letter Tile");
            Add(tile, "ModelPlacement", {{"path", PropFor("letter-tile", "")->file}});
            // The same box as the solid of the letter-tile prop; the template is not made through
            // place, so it is written out here.
            Add(tile, "BoxHull", {{"centre", Vec({0, 0, 0})}, {"size", Vec({1.0f, 1.0f, 0.2f})}});
            Add(tile, "Letters");
            J letter = Object("Letter", {0, 0, 0.11f}, Turn(180.0f));
            Add(letter, "WorldText", {{"text", "a"}, {"characterSize", 0.7}, {"color", ColourFields(Rgb(palette::kInk))}});
            Child(tile, std::move(letter));
            Child(templates, std::move(tile));
            J back = Object("Board Background");
            Add(back, "ModelPlacement", {{"path", PropFor("word-board", "")->file}});
            Child(templates, std::move(back));
            // The shown board is not made through place either, so its solid is entered by hand
            // for the light bake and the walk mesh.
            worldSolids.push_back({out.origin + at, {4.0f, 3.0f, 0.3f}});
        }
        if (p.contains("archery")) {
            const J& a = p["archery"];
            const glm::vec2 t = V2(a.at("target"));
            // A bigger target reads from the shooting line; the scoring scales with it (the
            // target measures hits in its own units times its scale).
            const float scale = a.value("scale", 1.0f);
            J* target = place(root, out.root, "target", "", "Target", {t.x, 0, t.y}, a.value("turn", 0.0f), scale);
            // The face carries the trigger and the scoring; its centre sits at the face's own
            // origin, so a hit's distance from it is the distance from the bull's-eye.
            J face = Object("Target Face", {0, kTargetCentreHeight, kTargetFaceZ});
            Add(face, "BoxHull", {{"trigger", true}, {"centre", Vec({0, 0, 0})}, {"size", Vec({1.3f, 1.3f, 0.3f})}});
            const TargetRings& rings = kTargetRings;
            // The radii are in the target's unscaled units. The centre reference spells out the
            // names of the objects made here, and arrowTag is the tag the arrow template is given
            // below.
            Add(face, "ArcheryTarget", {{"arrowTag", "Arrow"}, {"arrowPushback", 0.25}, {"centerPoint", RefTo(out.root + "/Target/Target Face/Centre")},
                                        {"yellowRingRad", R(rings.yellow)}, {"redRingRad", R(rings.red)}, {"blueRingRad", R(rings.blue)},
                                        {"blackRingRad", R(rings.black)}, {"whiteRingRad", R(rings.white)}});
            Child(face, Object("Centre"));
            // Has to happen before the bow stand is placed: that adds another child to the root
            // and may leave the target pointer dangling.
            Child(*target, std::move(face));
            const glm::vec2 s = V2(a.at("bowStand"));
            J* stand = place(root, out.root, "bow-stand", "", "Bow Stand", {s.x, 0, s.y}, 0);
            J bow = Object("Bow", {0, 1.3f, 0.1f}, glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
            Add(bow, "ModelPlacement", {{"path", PropFor("bow", "")->file}});
            // "Recoil" and "Launch" are the clip names that Bow in Props.cpp gives its model; the
            // paths name the child added below and the arrow template.
            Add(bow, "BowScript", {{"arrowParent", RefTo(out.root + "/Bow Stand/Bow/Arrow Parent")}, {"arrowPrefabs", RefTo(templatesPath + "/Arrow")},
                                   {"shootStrength", 20}, {"bowRecoilAnim", "Recoil"}, {"launchAnim", "Launch"}, {"target", 1}});
            Add(bow, "BowAnimHelper");
            // At 0.12 behind the grip, where the bow model's string nock is at rest.
            Child(bow, Object("Arrow Parent", {0, 0, -0.12f}));
            Child(*stand, std::move(bow));
            const glm::vec2 line = V2(a.at("shootingLine"));
            J lineObject = Object("Shooting Line", {line.x, 0.02f, line.y});
            // The box is 2 high with its centre at 1, so it stands on the line, and reaches 3 to
            // either side and 0.75 forward and back.
            Add(lineObject, "BoxHull", {{"trigger", true}, {"centre", Vec({0, 1, 0})}, {"size", Vec({6, 2, 1.5f})}});
            Add(lineObject, "ArcheryStation", {{"allowShoot", true}});
            Child(root, std::move(lineObject));
            J arrow = Object("Arrow");
            arrow["tag"] = "Arrow";
            Add(arrow, "ModelPlacement", {{"path", PropFor("arrow", "")->file}});
            Add(arrow, "Body", {{"mass", 0.05}, {"motion", kKinematic}, {"sweepFast", true}});
            // Matches the arrow prop's solid: 0.8 long from the nock at the origin to the tip.
            Add(arrow, "BoxHull", {{"centre", Vec({0, 0, 0.4f})}, {"size", Vec({0.06f, 0.06f, 0.8f})}});
            Add(arrow, "ArrowScript");
            Child(templates, std::move(arrow));
            // The white strip the archer stands behind.
            // (It is part of the shell so it is baked with the ground.)
        }
        if (p.contains("basketball")) {
            const J& b = p["basketball"];
            int n = 0;
            for (const auto& h : b.at("hoops")) {
                // A hoop is given as x, z and turn in degrees.
                const glm::vec3 at(h.at(0).get<float>(), 0, h.at(1).get<float>());
                J* hoop = place(root, out.root, "hoop", "", n == 0 ? "Hoop" : "Hoop " + std::to_string(n + 1), at + glm::vec3(0, 0, 0), h.at(2).get<float>());
                // The ring is at height 2.6 and 0.3 in front of the stand. The trigger spans 2.375
                // to 2.525, under the ring, and its width of 0.4 lies within the ring's 0.5.
                J score = Object("Score Trigger", {0, 2.45f, 0.3f});
                Add(score, "BoxHull", {{"trigger", true}, {"centre", Vec({0, 0, 0})}, {"size", Vec({0.4f, 0.15f, 0.4f})}});
                Child(*hoop, std::move(score));
                ++n;
            }
            J ballSpot = Object("Ball Spot", V3(b.at("ballAt")));
            Add(ballSpot, "BoxHull", {{"trigger", true}, {"centre", Vec({0, 0, 0})}, {"size", Vec({3, 2, 3})}});
            Add(ballSpot, "BasketballStation", {{"allowShoot", true}});
            Child(root, std::move(ballSpot));
        }
        // After the stations, which add their patterns to it, and before the root is moved into
        // the list of objects.
        Child(root, std::move(templates));

        J objects = J::array();
        objects.push_back(std::move(root));

        // Waypoints for the wandering characters; they look the object up by this name.
        J waypoints = Object("Waypoints", out.origin);
        int w = 0;
        for (const auto& wp : p.value("waypoints", J::array())) {
            const glm::vec2 at = V2(wp);
            J o = Object("Waypoint " + std::to_string(++w), {at.x, 0, at.y});
            Add(o, "npcWaypointScript", {{"gizmoRadius", 0.3}});
            Child(waypoints, std::move(o));
        }
        objects.push_back(std::move(waypoints));

        // The wandering characters: a template per look for the factory to copy, and one of
        // each already walking, standing at the waypoints in turn and facing the next one.
        // Each names this place's waypoints itself: with every place loaded side by side a
        // lookup by name would find the first place's.
        J characters = Object("Characters", out.origin);
        const auto& wps = p.value("waypoints", J::array());
        if (!p.value("characters", J::array()).empty()) {
            // Each character faces the waypoint after its own, and with a single one that would be
            // the spot it stands on.
            if (wps.size() < 2) return Fail(out.clean + ": wandering characters need at least two waypoints");
            // Expects a look already known to be in characterFiles, as operator[] would add an
            // empty path for one that is not. The radius of 0.3 and height of 1.3 are those the
            // walk mesh is baked for; the capsule's centre at 0.65 puts its foot on the ground.
            const auto character = [&](const std::string& look, glm::vec3 at, glm::quat turn) {
                J t = Object(look, at, turn);
                Add(t, "ModelPlacement", {{"path", characterFiles[look]}});
                Add(t, "Performer");  // its character names the standard choreography
                Add(t, "Walker", {{"bodyRadius", 0.3}, {"bodyHeight", 1.3}, {"topSpeed", 1.0}, {"arriveDistance", 0.5}});
                Add(t, "CapsuleHull", {{"radius", 0.3}, {"height", 1.3}, {"centre", Vec({0, 0.65f, 0})}});
                Add(t, "npcIndividual", {{"waypointParent", RefTo("Waypoints")}, {"usualSpeed", 1.0}});
                return t;
            };
            J models = J::array();
            J looks = Object("Character Templates");
            looks["active"] = false;
            std::size_t k = 0;
            std::vector<J> walking;
            for (const auto& c : p["characters"]) {
                const std::string look = c.get<std::string>();
                if (!characterFiles.count(look)) return Fail(out.clean + ": no look named \"" + look + "\"");
                Child(looks, character(look, glm::vec3(0.0f), glm::quat(1, 0, 0, 0)));
                models.push_back(RefTo("Characters/Character Templates/" + look));
                // The index wraps, so with three waypoints the fourth character starts at the
                // first one again, and the one at the last faces the first.
                const glm::vec2 at = V2(wps[k % wps.size()]), next = V2(wps[(k + 1) % wps.size()]);
                const glm::vec2 towards = next - at;
                walking.push_back(character(look, {at.x, 0, at.y}, Turn(glm::degrees(std::atan2(towards.x, towards.y)))));
                ++k;
            }
            // The range is four tenths of the shorter side: a place of 40 by 30 gives 12.
            Add(characters, "npcFactory", {{"NPCModels", models}, {"center", RefTo("Characters")}, {"envRange", R(std::min(out.size.x, out.size.y) * 0.4f)},
                                           {"seekFraction", 0.1}, {"NPCparent", RefTo("Characters")}, {"usualSpeed", 1.0}, {"usualSpeedVariation", 0.2},
                                           {"maxDepth", 10}});
            // The patterns sit under their own switched-off parent, so a pattern and a walking
            // character of the same look have different paths.
            Child(characters, std::move(looks));
            for (J& one : walking) Child(characters, std::move(one));
        }
        objects.push_back(std::move(characters));

        // Fixed cameras of the stations.
        J cameras = Object("Cameras");
        for (const auto& c : p.value("cameras", J::array())) {
            const std::string camName = c.at("name").get<std::string>();
            // The parent "Cameras" has no position, so the place's origin is added here to get
            // world positions.
            const glm::vec3 at = out.origin + V3(c.at("at")), look = out.origin + V3(c.at("lookAt"));
            J o = Object(camName, at);
            Add(o, "CustomStaticCamera", {{"staticCam", RefTo("Cameras/" + camName + "/View")}});
            J view = Object("View", {}, LookAt(at, look));
            // The view starts switched off; the parent's CustomStaticCamera holds the reference to
            // it.
            view["active"] = false;
            Add(view, "Viewpoint", {{"rank", 20}, {"lens", {{"verticalAngle", 50}}}});
            Child(o, std::move(view));
            Child(cameras, std::move(o));
        }
        objects.push_back(std::move(cameras));

        // Light and navigation of the scene.
        J lighting = Object("Lighting");
        J scenarios = J::array();
        for (const auto& set : LightSets()) scenarios.push_back(set.name);
        // The baked light: each set's atlas, and which part of it each placed object takes.
        Add(lighting, "BakedLightFile", {{"file", "lightmaps/" + out.id + ".json"}, {"startSet", scenarios[0]}});
        Add(lighting, "LoadLight", {{"lightMapData", RefTo("Lighting", "BakedLightFile")}, {"lightIndexHigh", 0}, {"lightIndexLow", 0}});
        const LightSet& day = LightSets()[0];
        // The sun (it shines along its object's forward axis) lights what moves: the players, the
        // characters, the ball; the baked light already holds it for everything that stays.
        lighting["rotation"] = Quat(LookAt(glm::vec3(0), -day.towardsSun));
        Add(lighting, "Sunlight", {{"color", ColourFields(glm::vec4(day.sun, 1.0f))}, {"strength", 1.0}, {"castsShadows", true}});
        // The ground light is the grass colour times 0.45, the same as the "ground" the sidecar
        // gives for the day set; change both together.
        Add(lighting, "Atmosphere", {{"skyLight", ColourFields(glm::vec4(day.sky, 1.0f))},
                                     {"groundLight", ColourFields(glm::vec4(glm::vec3(Rgb(palette::kGrass)) * 0.45f, 1.0f))},
                                     {"haze", true}, {"hazeColor", ColourFields(Rgb(kSkyColour))}, {"hazeStart", 40.0}, {"hazeEnd", 140.0}});
        objects.push_back(std::move(lighting));
        J nav = Object("Navigation");
        // Baked by this tool beside the scene file (WalkMeshFile), installed as the scene loads.
        Add(nav, "StoredWalkMesh", {{"path", navigation::WalkMeshFile::PathFor(out.scenePath).generic_string()}});
        objects.push_back(std::move(nav));

        out.file = SceneFile(std::move(objects));
        // The scene text is complete before the bakes run. They add separate files that refer to
        // it by path and do not change it.
        files[out.scenePath] = Bytes(out.file);
        WriteModel(shellFile, *shellStored);
        const std::string soup = walk.ToJson().dump() + "\n";  // numbers only: compact
        files["navigation/" + out.id + ".walkable.json"] = std::vector<uint8_t>(soup.begin(), soup.end());
        // The walk mesh itself, baked from the same soup; furniture and walls are solid volumes
        // too, so the floor inside a shelf is never walkable.
        navigation::WalkGeometry geometry;
        // One area per triangle, in the order of the walkable flags.
        std::vector<navigation::Area> areas;
        for (bool standable : walk.walkable) areas.push_back(standable ? navigation::kDefaultArea : navigation::kNotWalkable);
        geometry.Add(walk.positions, walk.indices, areas);
        for (const Box& box : worldSolids) {
            // AddSolid takes an outline on the ground plane, x and z, and a height range, so each
            // box is split into its four corners seen from above and its lowest and highest y.
            const glm::vec3 lo = box.center - box.size * 0.5f, hi = box.center + box.size * 0.5f;
            const glm::vec2 outline[4] = {{lo.x, lo.z}, {lo.x, hi.z}, {hi.x, hi.z}, {hi.x, lo.z}};
            geometry.AddSolid(outline, lo.y, hi.y);
        }
        navigation::BakeSettings settings;
        // Radius and height equal those of the characters' and the player's capsules; a walk mesh
        // baked for a smaller body would lead them into places they do not fit.
        settings.walkerRadius = 0.3f;
        settings.walkerHeight = 1.3f;  // a child
        settings.cellSize = 0.2f;
        auto walkMesh = navigation::WalkMeshBaker::Bake(geometry, settings);
        if (!walkMesh) return Fail(out.clean + ": the walk mesh could not be baked: " + walkMesh.error());
        files[navigation::WalkMeshFile::PathFor(out.scenePath).generic_string()] = navigation::WalkMeshFile::Encode(*walkMesh);

        // Lightmaps: the atlas pictures and the sidecar that says where each object's light is.
        BakedLightmaps baked = Bake(bake, worldSolids, LightSets());
        J side;
        side["format"] = "school-lightmaps";
        side["version"] = 1;
        side["scene"] = out.scenePath;
        // A texel holds half the light, so 0.5 stands for light 1.0 and values up to 2 can be
        // kept.
        side["encoding"] = "texel x 2 = light";
        J sets = J::array();
        for (std::size_t s = 0; s < LightSets().size(); ++s) {
            const std::string file = "lightmaps/" + out.id + "-" + LightSets()[s].name + ".png";
            files[file] = baked.png[s];
            // What lights the things that move, to match the baked light of the set.
            const LightSet& set = LightSets()[s];
            // The ground light follows the sky's change against the day set, channel by channel:
            // the evening's red is 0.375 against 0.589, so the ground's red falls to about 0.64 of
            // its day value.
            sets.push_back({{"name", set.name}, {"file", file}, {"towardsSun", Vec(set.towardsSun)}, {"sun", Vec(set.sun)}, {"sky", Vec(set.sky)},
                            {"ground", Vec(glm::vec3(Rgb(palette::kGrass)) * 0.45f * (set.sky / LightSets()[0].sky))}});
        }
        side["sets"] = sets;
        side["size"] = J::array({baked.width, baked.height});
        J entries = J::array();
        // One entry for each object and set. An object has the same part of the atlas in each set,
        // so only the file differs; ten objects and two sets give twenty entries.
        for (const auto& region : baked.regions)
            for (std::size_t s = 0; s < LightSets().size(); ++s)
                entries.push_back({{"object", region.path}, {"set", LightSets()[s].name}, {"file", sets[s]["file"]},
                                   {"scaleOffset", J::array({R(region.scaleOffset.x), R(region.scaleOffset.y), R(region.scaleOffset.z), R(region.scaleOffset.w)})}});
        side["objects"] = entries;
        files["lightmaps/" + out.id + ".json"] = Bytes(side);
        // Needs the baked texels, so it comes after the bake.
        if (previews) Preview(p, out, bake, baked, toWorld);
        shells.push_back(std::move(shellStored));

        // Spawn groups live in the main scene, beside the list of sub-scenes that names them.
        out.raw = p;
        return true;
    }
    std::vector<std::unique_ptr<Model>> shells;

    void Preview(const J& p, const PlaceOut& out, const std::vector<BakeObject>& bake, const BakedLightmaps& baked, const glm::mat4& toWorld) {
        std::vector<PreviewItem> items;
        // bake[k] and baked.regions[k] belong together, and texels[0] is the day set.
        for (std::size_t k = 0; k < bake.size(); ++k)
            items.push_back({bake[k].model, bake[k].world, &baked.texels[0], baked.width, baked.height, baked.regions[k].scaleOffset});
        // The player at the first spawn point, the characters at the first waypoints.
        const J& group = p.at("spawnGroups").at(0);
        const glm::vec2 g = V2(group.at("at")), d = V2(group.at("points").at(0));
        const glm::vec3 spawn = out.origin + glm::vec3(g.x + d.x, 0, g.y + d.y);
        glm::vec3 towards = out.origin - spawn;
        towards.y = 0;
        // Nearer than 0.5 to the middle the direction means little, so the player then looks along
        // +Z.
        const float yaw = glm::length(towards) > 0.5f ? std::atan2(towards.x, towards.z) : 0.0f;
        const glm::mat4 playerAt = glm::translate(glm::mat4(1.0f), spawn) * glm::mat4_cast(glm::angleAxis(yaw, glm::vec3(0, 1, 0)));
        // No lightmap is given for the player or the characters, so the sun lights them in the
        // picture.
        if (student) items.push_back({student, playerAt});
        int w = 0;
        for (const auto& c : p.value("characters", J::array())) {
            const auto& wps = p.value("waypoints", J::array());
            // Here characters do not start over at the first waypoint as in the scene; those
            // beyond the last one are left out of the picture.
            if (w >= static_cast<int>(wps.size())) break;
            const glm::vec2 at = V2(wps[w++]);
            if (auto it = characterModels.find(c.get<std::string>()); it != characterModels.end())
                items.push_back({&it->second, glm::translate(glm::mat4(1.0f), out.origin + glm::vec3(at.x, 0, at.y))});
        }
        if (p.contains("wordSearch")) {
            const glm::vec3 at = V3(p["wordSearch"]["at"]);
            // The board is not in the bake list, since word-board is not lightmapped, so it is
            // added here with the transform and the 0.42 scale the scene uses.
            items.push_back({&PropFor("word-board", "")->model, toWorld * glm::translate(glm::mat4(1.0f), at) *
                                                                    glm::mat4_cast(Turn(p["wordSearch"].value("turn", 0.0f))) *
                                                                    glm::scale(glm::mat4(1.0f), glm::vec3(0.42f))});
        }
        const glm::vec3 forward(std::sin(yaw), 0, std::cos(yaw));
        const glm::vec3 sun = LightSets()[0].towardsSun;
        // The eye picture is taken from 0.6 behind the spawn point at height 1, where the
        // student's own back would fill the view.
        std::vector<PreviewItem> withoutPlayer;
        for (const auto& i : items)
            if (i.model != student) withoutPlayer.push_back(i);
        files["previews/" + out.id + "-eye.png"] =
            RenderPreview(withoutPlayer, spawn - forward * 0.6f + glm::vec3(0, 1.0f, 0), spawn + forward * 10.0f + glm::vec3(0, 1.0f, 0), sun, 640, 400);
        // Uses the follow camera's distances from BuildMain, 2.2 up and 4.5 behind, so change them
        // together.
        files["previews/" + out.id + "-follow.png"] =
            RenderPreview(items, spawn - forward * 4.5f + glm::vec3(0, 2.2f, 0), spawn + glm::vec3(0, 1.0f, 0) + forward * 2.0f, sun, 640, 400);
    }

    // ---- the main scene ----------------------------------------------------------------
    void BuildMain(const J& main, const std::vector<PlaceOut>& places) {
        // Reads each place's origin and description, so the places must be built first. It makes
        // one scene with the spawn points, the cameras and the patterns for player and ball.
        J objects = J::array();
        J spawns = Object("Spawn Points");
        J sceneList = J::array();
        for (const auto& place : places) {
            J forScene = Object(place.clean);
            J groups = J::array();
            for (const auto& g : place.raw.value("spawnGroups", J::array())) {
                const std::string gName = g.at("name").get<std::string>();
                const glm::vec2 at = V2(g.at("at"));
                // World space, because neither "Spawn Points" nor the object for the place has a
                // position. The 0.05 lifts arriving players just off the floor.
                const glm::vec3 world = place.origin + glm::vec3(at.x, 0.05f, at.y);
                // Players arrive facing into the place, or what the group says they should see first.
                const glm::vec3 centre = g.contains("faces") ? place.origin + glm::vec3(V2(g["faces"]).x, 0, V2(g["faces"]).y) : place.origin;
                J group = Object(gName, world);
                int n = 0;
                for (const auto& pt : g.at("points")) {
                    const glm::vec2 d = V2(pt);
                    const glm::vec3 local(d.x, 0, d.y);
                    // Players arrive facing into the place.
                    glm::vec3 towards = centre - (world + local);
                    towards.y = 0;
                    // Worked out point by point, so a group turns inwards: a point 10 towards -Z
                    // from the centre gets yaw 0, one 5 towards +X gets -90. Closer than 0.5 to
                    // the centre the yaw stays 0.
                    const float yaw = glm::length(towards) > 0.5f ? glm::degrees(std::atan2(towards.x, towards.z)) : 0.0f;
                    Child(group, Object("Point " + std::to_string(++n), local, Turn(yaw)));
                }
                // Spells out the nesting built here: "Spawn Points", the place, the group.
                groups.push_back(RefTo("Spawn Points/" + place.clean + "/" + gName));
                Child(forScene, std::move(group));
            }
            Child(spawns, std::move(forScene));
            sceneList.push_back({{"sceneName", place.scenePath}, {"spawnPos", groups}});
        }

        J manager = Object("Network Manager");
        Add(manager, "CustomNetManager", {{"sceneList", sceneList}, {"m_debugName", "Test"}, {"playerPrefab", RefTo("Templates/Player")}});
        objects.push_back(std::move(manager));
        objects.push_back(std::move(spawns));

        // Cameras: the follow camera, the archery pair, the basketball pair; the brain on the
        // main camera blends between whichever is on.
        const auto findPlace = [&](const std::string& id) -> const PlaceOut* {
            for (const auto& p : places)
                if (p.id == id) return &p;
            return nullptr;
        };
        J main3d = Object("Main Camera", {0, 3, -10});
        Add(main3d, "Camera", {{"verticalAngle", 55.0}, {"nearDistance", 0.1}, {"farDistance", 200.0}, {"background", ColourFields(Rgb(kSkyColour))}});
        Add(main3d, "ViewDirector", {{"transition", {{"style", kEased}, {"seconds", 0.6}}}});
        objects.push_back(std::move(main3d));
        J cams = Object("Cameras");
        J follow = Object("Follow Camera", {0, 2.2f, -4.5f});
        // Of the cameras made here, this is the one left switched on; the other four start
        // inactive and carry rank 30.
        Add(follow, "Viewpoint", {{"rank", 10}, {"focusOffset", Vec({0, 1.0f, 0})}, {"lens", {{"verticalAngle", 55.0}, {"nearDistance", 0.1}, {"farDistance", 200.0}}}});
        // Free look round the player at a child's scale: low and close enough to see the
        // player's face turn, high enough to see over a bench.
        Add(follow, "OrbitBody", {{"turn", {{"axis", "Mouse X"}}}, {"tilt", {{"axis", "Mouse Y"}}},
                                  {"top", {{"height", 4.0}, {"radius", 2.0}}}, {"middle", {{"height", 2.2}, {"radius", 4.5}}},
                                  {"bottom", {{"height", 0.5}, {"radius", 1.8}}}});
        Child(cams, std::move(follow));
        // Used when the description has no such place or station, so the cameras still get
        // sensible directions.
        glm::vec3 targetAt(0, 1.3f, -88), lineAt(0, 1.5f, -106), hoopAt(113.5f, 2.6f, 0), ballAt(109.5f, 1.1f, 0);
        if (const PlaceOut* a = findPlace("archery"); a && a->raw.contains("archery")) {
            const glm::vec2 t = V2(a->raw["archery"]["target"]), l = V2(a->raw["archery"]["shootingLine"]);
            // The target grows from the ground up, so its centre rises with the scale: 1.5 puts it
            // at 1.95.
            targetAt = a->origin + glm::vec3(t.x, kTargetCentreHeight * a->raw["archery"].value("scale", 1.0f), t.y);
            lineAt = a->origin + glm::vec3(l.x, 1.5f, l.y);
        }
        if (const PlaceOut* s = findPlace("sportshall"); s && s->raw.contains("basketball")) {
            // Aims at the second hoop, so the sports hall has to list at least two.
            const J& h = s->raw["basketball"]["hoops"][1];
            // 2.6 is the ring's height in HoopStand.
            hoopAt = s->origin + glm::vec3(h.at(0).get<float>(), 2.6f, h.at(1).get<float>());
            ballAt = s->origin + V3(s->raw["basketball"]["ballAt"]);
        }
        // Stands 1.6 towards -Z from the line and a little to the side, which puts it behind the
        // archer when the target lies towards +Z.
        J archery = Object("Archery Camera", lineAt + glm::vec3(0.6f, 0.3f, -1.6f), LookAt(lineAt + glm::vec3(0.6f, 0.3f, -1.6f), targetAt));
        archery["active"] = false;
        Add(archery, "Viewpoint", {{"rank", 30}, {"lens", {{"verticalAngle", 60}}}});
        Add(archery, "ShoulderBody", {{"shoulder", Vec({0.5f, 0.3f, 0})}, {"distance", 0.0}});
        Child(cams, std::move(archery));
        const glm::vec3 targetCamAt = targetAt + glm::vec3(2.2f, 0.6f, -3.0f);
        J targetCam = Object("Archery Target Camera", targetCamAt, LookAt(targetCamAt, targetAt));
        targetCam["active"] = false;
        Add(targetCam, "Viewpoint", {{"rank", 30}, {"lens", {{"verticalAngle", 60}}}});
        Child(cams, std::move(targetCam));
        // Stands 2.5 towards -X from the ball, behind a thrower whose hoop is towards +X.
        const glm::vec3 basketAt = ballAt + glm::vec3(-2.5f, 1.0f, 0);
        J basket = Object("Basketball Camera", basketAt, LookAt(basketAt, hoopAt));
        basket["active"] = false;
        Add(basket, "Viewpoint", {{"rank", 30}, {"lens", {{"verticalAngle", 55}}}});
        // Its first child gives the throw direction: up and towards the ring.
        Child(basket, Object("Aim", {}, LookAt(basketAt, hoopAt + glm::vec3(0, 2.2f, 0)) * glm::inverse(LookAt(basketAt, hoopAt))));
        Child(cams, std::move(basket));
        const glm::vec3 basketTargetAt = hoopAt + glm::vec3(-3.0f, 0.8f, 2.5f);
        J basketTarget = Object("Basketball Target Camera", basketTargetAt, LookAt(basketTargetAt, hoopAt));
        basketTarget["active"] = false;
        Add(basketTarget, "Viewpoint", {{"rank", 30}, {"lens", {{"verticalAngle", 55}}}});
        Child(cams, std::move(basketTarget));
        objects.push_back(std::move(cams));
        J cameraManager = Object("Camera Manager");
        // The references are the names given to the cameras above; rename both together.
        Add(cameraManager, "CameraManager", {{"followCam", RefTo("Cameras/Follow Camera")}, {"archeryCam", RefTo("Cameras/Archery Camera")},
                                             {"archeryTargetCam", RefTo("Cameras/Archery Target Camera")}, {"basketBallCam", RefTo("Cameras/Basketball Camera")},
                                             {"basketBallTargetCam", RefTo("Cameras/Basketball Target Camera")}, {"maxArcheryZoom", 1.5}, {"zoomSpeed", 1.0},
                                             {"fovSpeed", 3.0}, {"targetCamDuration", 1.0}, {"minFOV", 30.0}, {"maxFOV", 60.0}});
        Add(cameraManager, "CameraAxisInput", {{"TouchSensitivityX", 3.0}, {"TouchSensitivityY", 3.0}, {"TouchXInputMapTo", "Mouse X"}, {"TouchYInputMapTo", "Mouse Y"}});
        objects.push_back(std::move(cameraManager));

        // The player: the student model, its dressing graph and the game modes.
        J templates = Object("Templates");
        // Switched off, like the places' patterns: the network manager refers to the player, and
        // the player's BasketBallMode to the ball, by path.
        templates["active"] = false;
        J player = Object("Player");
        player["tag"] = "Player";
        Add(player, "PlayerHandler");
        Add(player, "NetSceneSwitch");
        Add(player, "Body", {{"mass", 30.0}, {"lockRotation", {{"x", true}, {"y", true}, {"z", true}}}});
        // The same capsule as the wandering characters, with its foot at the object's origin, so
        // the walk mesh fits the player too.
        Add(player, "CapsuleHull", {{"radius", 0.3}, {"height", 1.3}, {"centre", Vec({0, 0.65f, 0})}});
        Add(player, "ThirdPersonCharacter", {{"m_MovingTurnSpeed", 360.0}, {"m_StationaryTurnSpeed", 180.0}, {"m_JumpPower", 6.0}, {"m_GravityMultiplier", 2.0},
                                             {"m_RunCycleLegOffset", 0.2}, {"m_MoveSpeedMultiplier", 1.0}, {"m_AnimSpeedMultiplier", 1.0}, {"m_GroundCheckDistance", 0.2}});
        Add(player, "ThirdPersonUserControl");
        Add(player, "ArcheryMode", {{"allowShoot", false}});
        Add(player, "BasketBallMode", {{"ball", RefTo("Templates/Ball")}, {"ballPos", RefTo("Templates/Player/Ball Position")}, {"shootPower", 10.0}, {"gaugeSpeed", 2.0}});
        J model = Object("Model");
        Add(model, "ModelPlacement", {{"path", "models/characters/student.glb"}});
        // The resource name has no ending; MakeSchool stores the file under this name with ".json"
        // added.
        Add(model, "Performer", {{"choreographyPath", kStudentChoreography}});
        Add(model, "AnimatorHelper", {{"rHandTarget", RefTo("Templates/Player/Right Hand Target")}});
        // Refers to the StateMachine component added to this same object on the next line.
        Add(model, "AvatarLoader", {{"fsm", RefTo("Templates/Player/Model", "StateMachine")}});
        Add(model, "StateMachine", {{"graph", "flows/avatar_dressing.json"}});
        Child(player, std::move(model));
        // BasketBallMode above refers to this object by path, as AnimatorHelper does to the right
        // hand's target below.
        Child(player, Object("Ball Position", {0, 1.15f, 0.45f}));
        Child(player, Object("Right Hand Target", {0.1f, 1.35f, 0.1f}));
        J name = Object("Name Label", {0, 1.6f, 0});
        Add(name, "WorldText", {{"text", ""}, {"characterSize", 0.25}, {"color", ColourFields(Rgb(palette::kInk))}});
        Add(name, "LookAtCamera", {{"zeroY", true}, {"invert", true}});
        Child(player, std::move(name));
        Child(templates, std::move(player));
        J ball = Object("Ball");
        ball["tag"] = "Ball";
        Add(ball, "ModelPlacement", {{"path", PropFor("ball", "")->file}});
        Add(ball, "Body", {{"mass", 0.6}, {"motion", kKinematic}});
        // The ball prop's radius.
        Add(ball, "SphereHull", {{"radius", 0.12}});
        Child(templates, std::move(ball));
        objects.push_back(std::move(templates));

        // Given without a closing slash, unlike "subScenes", since one is put in here.
        const std::string folder = main.value("folder", std::string("Scenes/School"));
        files[folder + "/" + main.value("name", std::string("School")) + ".scene"] = Bytes(SceneFile(std::move(objects)));
    }
};

}  // namespace

// Returns true when everything was made. The error text must come in empty, as the last line
// judges by it. After a failure files may already hold part of the output, so look at the result
// before using them.
bool MakeSchool(const std::string& descriptionJson, Files& files, std::string& error, bool previews) {
    // Parsing with exceptions off gives a discarded value for bad text, which is told apart from a
    // description that parses but lacks something.
    J doc = J::parse(descriptionJson, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        error = "the school description is not valid JSON";
        return false;
    }
    // Filled by position in the order of Builder's fields; the last braces are shells.
    Builder b{files, error, {}, {}, previews, nullptr, {}};
    try {
        // Characters first: the places name them.
        const Model student = MakeStudent();
        b.student = &student;
        b.WriteModel("models/characters/student.glb", student);
        for (const auto& l : doc.value("looks", J::array())) {
            Look look;
            look.name = l.at("name").get<std::string>();
            // The choices run from 1 to 6 and others are pulled in: 9 becomes 6 and 0 becomes 1.
            look.skin = std::clamp(l.value("skin", 1), 1, 6);
            look.body = std::clamp(l.value("body", 1), 1, 6);
            look.face = std::clamp(l.value("face", 1), 1, 6);
            look.hair = std::clamp(l.value("hair", 1), 1, 6);
            look.extra = l.value("extra", std::string("Extra Blank"));
            if (l.contains("clothes")) look.clothes = palette::ByName(l["clothes"].get<std::string>()).value_or(0);
            const std::string file = "models/characters/" + FileName(look.name) + ".glb";
            // Entered before the places are built, since BuildPlace rejects a look that is not in
            // this map.
            b.characterFiles[look.name] = file;
            b.characterModels[look.name] = MakeCharacter(look);
            b.WriteModel(file, b.characterModels[look.name]);
        }
        files[std::string(kStandardChoreography) + ".json"] = Bytes(StandardChoreography());
        files[std::string(kStudentChoreography) + ".json"] = Bytes(StudentChoreography());
        const J main = doc.value("main", J::object());
        const std::string sub = main.value("subScenes", std::string("Scenes/School/Rooms and yard/"));
        std::vector<PlaceOut> places;
        for (const auto& p : doc.at("places")) {
            PlaceOut out;
            // The reason is already in error, set by Fail.
            if (!b.BuildPlace(p, sub, out)) return false;
            places.push_back(std::move(out));
        }
        // After the loop, since it needs the whole list of places, and before the props are
        // written, since it asks PropFor for the ball.
        b.BuildMain(main, places);
        // Last, so that props asked for on the way, such as the arrow, the bow and the letter
        // tile, are included. The cache belongs to the program, so a second call would also write
        // props of the first.
        for (const Prop* prop : AllProps()) b.WriteModel(prop->file, prop->model);
    } catch (const nlohmann::json::exception& e) {
        // The description is read with nlohmann's checked accessors: a missing key or a value
        // of the wrong type lands here, and the tool reports it instead of making half a school.
        error = std::string("the school description is incomplete: ") + e.what();
        return false;
    }
    // WriteModel does not stop the work when a model fails; this is where such an error becomes
    // the result.
    return error.empty();
}

}  // namespace school_content
