/*
 * Loads baked lighting described by a JSON file and its PNG pictures, and spreads it over the
 * scene. On first enabling, the file is read and checked as a whole; the sets then go into the
 * LightmapSets on the same object, while each set's sun and sky look and the list of lit objects
 * stay here. Applying the list hands each model's mesh drawings a picture index and an area, and
 * is repeated every frame until each entry is settled. Switching sets later leaves the drawings
 * alone, because an object's index is the same in every set that lists it.
 */
#include "engine/assets/BakedLightFile.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>

#include "engine/assets/ModelPlacement.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Json.h"
#include "engine/graphics/Texture.h"
#include "engine/render/LightmapSets.h"
#include "engine/render/Atmosphere.h"
#include "engine/render/MeshDrawing.h"
#include "engine/render/Sunlight.h"

namespace engine::assets {

namespace {

// Binary mode keeps PNG bytes from being altered by newline translation. Only a failure to open is
// reported here; an empty file gives an empty vector.
Result<std::vector<std::uint8_t>> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Fail("cannot open \"" + path + "\"");
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bytes;
}

// Walks down one name per step: "Hall/Desk" looks for "Hall" among the roots, then "Desk" among
// its children. The first sibling with a matching name is taken and there is no backtracking, so a
// second "Hall" is not searched. An empty path gives null.
SceneObject* FindPath(const Scene& scene, std::string_view path) {
    SceneObject* at = nullptr;
    while (!path.empty()) {
        const std::size_t cut = path.find('/');
        const std::string_view part = path.substr(0, cut);
        path = cut == std::string_view::npos ? std::string_view() : path.substr(cut + 1);
        SceneObject* next = nullptr;
        if (!at) {
            for (SceneObject* root : scene.RootObjects())
                if (root->name() == part) { next = root; break; }
        } else {
            for (const auto& child : at->Children())
                if (child->name() == part) { next = child.get(); break; }
        }
        if (!next) return nullptr;
        at = next;
    }
    return at;
}

}  // namespace

Status BakedLightFile::Read() {
    auto text = ReadBytes(file);
    if (!text) return text.failure();
    // The last argument turns parse exceptions off, so malformed text comes back as a discarded
    // value, which the next check turns into a failure.
    const data::Json doc = data::Json::parse(text->begin(), text->end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || doc.value("format", std::string()) != "school-lightmaps")
        return Fail("not a lightmap file");
    if (doc.value("version", 0) != 1) return Fail("a lightmap file of another version");
    // Pictures store light halved, so a surface can be lit past its own colour; the drawing
    // takes light up to 1, so the texels are doubled (and held at white) on the way in.
    const bool doubled = doc.value("encoding", std::string()) == "texel x 2 = light";
    const auto& sets = doc.value("sets", data::Json::array());
    const auto& objects = doc.value("objects", data::Json::array());
    if (!sets.is_array() || sets.empty() || !objects.is_array()) return Fail("no lighting sets");

    // Everything is read first and installed at the end, so a damaged file changes nothing.
    std::vector<render::LightmapSet> built;
    std::vector<SetLook> looks;
    std::vector<ObjectLight> lights;
    // Per set, its pictures in the order first named; a drawing's index is its place there.
    std::map<std::string, std::size_t> setIndex;
    // Runs parallel to built and looks: the three grow together, one entry per set, so a position
    // from setIndex fits them all.
    std::vector<std::vector<std::string>> files;
    for (const auto& s : sets) {
        if (!s.is_object() || !s.contains("name") || !s["name"].is_string()) return Fail("a set without a name");
        setIndex[s["name"].get<std::string>()] = built.size();
        SetLook look;
        const char* keys[] = {"towardsSun", "sun", "sky", "ground"};
        glm::vec3* into[] = {&look.towardsSun, &look.sun, &look.sky, &look.ground};
        int given = 0;
        for (int k = 0; k < 4; ++k) {
            const auto found = s.find(keys[k]);
            if (found == s.end()) continue;
            if (!found->is_array() || found->size() != 3 || !(*found)[0].is_number() || !(*found)[1].is_number() || !(*found)[2].is_number())
                return Fail(std::string("a set's \"") + keys[k] + "\" is not three numbers");
            *into[k] = {(*found)[0].get<float>(), (*found)[1].get<float>(), (*found)[2].get<float>()};
            ++given;
        }
        if (given != 0 && given != 4) return Fail("a set gives some of towardsSun, sun, sky and ground but not all");
        // A direction of almost no length cannot be normalized, so such a set counts as having no
        // look and its colours are not used either.
        look.given = given == 4 && glm::length(look.towardsSun) > 1e-4f;
        if (look.given) look.towardsSun = glm::normalize(look.towardsSun);
        looks.push_back(look);
        built.push_back({s["name"].get<std::string>(), {}});
        files.emplace_back();
    }
    std::map<std::string, std::size_t> byPath;
    for (const auto& o : objects) {
        if (!o.is_object() || !o.contains("object") || !o.contains("set") || !o.contains("file") || !o.contains("scaleOffset"))
            return Fail("an object entry lacks object, set, file or scaleOffset");
        auto set = setIndex.find(o["set"].get<std::string>());
        if (set == setIndex.end()) return Fail("an object names no set of the file");
        const std::string picture = o["file"].get<std::string>();
        auto& list = files[set->second];
        auto found = std::find(list.begin(), list.end(), picture);
        // Taken before the push_back, which may invalidate the iterator. For a new picture, found
        // is the end, so the index is the old size: with two pictures listed, the third gets 2,
        // exactly where it is then appended.
        const auto index = static_cast<int32_t>(found - list.begin());
        if (found == list.end()) list.push_back(picture);
        const auto& so = o["scaleOffset"];
        if (!so.is_array() || so.size() != 4) return Fail("scaleOffset is not four numbers");
        const std::string path = o["object"].get<std::string>();
        // An object listed in several sets gets one light, made by its first entry. Later entries
        // must come to the same index: if it uses picture 1 in the first set, it must use picture
        // 1 in the others too.
        auto [at, fresh] = byPath.try_emplace(path, lights.size());
        if (fresh) lights.push_back({path, index, {so[0].get<float>(), so[1].get<float>(), so[2].get<float>(), so[3].get<float>()}});
        else if (lights[at->second].picture != index) return Fail("\"" + path + "\" is at another picture in each set");
    }
    // Loading in list order makes a picture's position in maps equal to the index handed out
    // above.
    for (std::size_t s = 0; s < files.size(); ++s)
        for (const auto& picture : files[s]) {
            auto bytes = ReadBytes(picture);
            if (!bytes) return bytes.failure();
            auto texture = graphics::Texture::FromPng(*bytes);
            if (!texture) return Fail("\"" + picture + "\": " + texture.error());
            if (doubled) {
                for (auto& c : (*texture)->Pixels()) {
                    // The product is an int, so it can pass 255 before being limited: 100 becomes
                    // 200, while 200 gives 400 and is held at 255. Without the limit the cast
                    // would wrap it to 144.
                    c.r = static_cast<std::uint8_t>(std::min(255, c.r * 2));
                    c.g = static_cast<std::uint8_t>(std::min(255, c.g * 2));
                    c.b = static_cast<std::uint8_t>(std::min(255, c.b * 2));
                }
                (*texture)->MarkChanged();
            }
            built[s].maps.push_back(*texture);
        }
    // With no startSet named the first set is used; it exists, since an empty list of sets was
    // refused above.
    std::size_t start = 0;
    if (!startSet.empty()) {
        while (start < built.size() && built[start].name != startSet) ++start;
        if (start == built.size()) return Fail("no set \"" + startSet + "\"");
    }
    auto* found = sceneObject().Find<render::LightmapSets>();
    auto& store = found ? *found : sceneObject().Add<render::LightmapSets>();
    // The sets must be in the store before it can switch to one, and looks_ must be filled before
    // ShowLook reads it.
    store.sets = std::move(built);
    store.Switch(start);
    looks_ = std::move(looks);
    objects_ = std::move(lights);
    ShowLook(start);
    return Ok();
}

// The look follows only when the store accepted the name, so an unknown set leaves sun and sky as
// they are.
bool BakedLightFile::Switch(std::string_view set) {
    auto* store = sceneObject().Find<render::LightmapSets>();
    if (!store || !store->Switch(set)) return false;
    ShowLook(static_cast<std::size_t>(store->currentIndex()));
    return true;
}

// A set without a look changes nothing, so the sun and sky of the set shown before it remain.
void BakedLightFile::ShowLook(std::size_t set) {
    if (set >= looks_.size() || !looks_[set].given) return;
    const SetLook& look = looks_[set];
    if (auto* sun = sceneObject().Find<render::Sunlight>()) {
        // The sun shines along its object's forward axis: away from where it stands.
        const glm::vec3 at = transform().Position();
        // With towardsSun (0, 1, 0) and the object at height 10, the target is at height 9 and the
        // light points straight down. The usual up vector would then be parallel to the view, so
        // within about 8 degrees of vertical the z axis replaces it.
        transform().LookAt(at - look.towardsSun, std::abs(look.towardsSun.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0));
        sun->color = graphics::Color(look.sun.x, look.sun.y, look.sun.z);
    }
    if (auto* air = sceneObject().Find<render::Atmosphere>()) {
        air->skyLight = graphics::Color(look.sky.x, look.sky.y, look.sky.z);
        air->groundLight = graphics::Color(look.ground.x, look.ground.y, look.ground.z);
    }
}

void BakedLightFile::OnEnabled() {
    // Read once, when there is a file to read (code that adds the component names it after).
    if (!read_ && !file.empty()) {
        // Set before reading, so a failed file is not read again at each enabling.
        read_ = true;
        if (Status s = Read(); !s) {
            problem_ = s.error();
            objects_.clear();
            Log::Error("baked light \"" + file + "\": " + problem_, &sceneObject());
            return;
        }
    }
    Apply();
}

// Models may be placed after this component is enabled, so entries still waiting are tried again
// here.
void BakedLightFile::OnFrame() {
    if (applied_ < objects_.size()) Apply();
}

// Each entry's done flag and applied_ change together, so applied_ counts the settled entries and
// OnFrame stops calling once it reaches the list's size. Without a scene nothing is marked, and
// the next frame tries again.
void BakedLightFile::Apply() {
    const Scene* scene = sceneObject().scene();
    if (!scene) return;
    for (auto& o : objects_) {
        if (o.done) continue;
        SceneObject* at = FindPath(*scene, o.path);
        const ModelPlacement* placement = at ? at->Find<ModelPlacement>() : nullptr;
        if (!at || !placement) {
            // Nothing will ever arrive for it.
            Log::Warning("baked light: no placed model at \"" + o.path + "\"", &sceneObject());
            o.done = true;
            ++applied_;
            continue;
        }
        if (!placement->placed()) continue;
        for (render::MeshDrawing* d : at->FindAllBelow<render::MeshDrawing>(true)) {
            // Another model placed below this one has its own ModelPlacement; its drawings are
            // skipped so that they don't take this object's picture and area.
            if (d->sceneObject().FindAbove<ModelPlacement>() != placement) continue;
            d->lightmapPicture = o.picture;
            d->lightmapArea = o.area;
        }
        o.done = true;
        ++applied_;
    }
}

}  // namespace engine::assets
