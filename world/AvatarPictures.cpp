/*
 * Maps avatar codes to layer pictures and loads them. PictureName turns one field into a picture
 * name, which Load turns into a sprite through the engine's resources, after the built-in pictures
 * have been registered there. ChoosesAPicture and Problem judge whole codes by different rules:
 * the first wants at least five fields and one that names a picture, the second exactly five and
 * accepts 0 as well.
 */
#include "world/AvatarPictures.h"

#include <map>
#include <span>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/graphics/Texture.h"
#include "world/AvatarPicturesBuiltIn.h"

namespace Tovak::Quadrel {

namespace {

// Rows follow the layer numbers and columns the digits 1 to 6, so reordering either changes what
// existing codes show.
constexpr const char* kPictures[AvatarPictures::kLayers][6] = {
    {"BG 1", "BG 2", "BG 3", "BG 4", "BG 5", "BG 6"},
    {"Body 1", "Body 2", "Body 3", "Body 4", "Body 5", "Body 6"},
    {"Face 1", "Face 2", "Face 3", "Face 4", "Face 5", "Face 6"},
    {"Hair 1", "Hair 2", "Hair 3", "Hair 4", "Hair 5", "Hair 6"},
    {"Extra Blank", "Glasses 1", "Glasses 2", "Glasses 3", "Hat 1", "Hat 2"},
};

std::string_view Trim(std::string_view s) {
    constexpr std::string_view space = " \t\r\n\f\v";
    const auto first = s.find_first_not_of(space);
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(space) - first + 1);
}

// The fields are views into the code's text and are valid only as long as it is. Empty fields are
// kept: "1,,2" gives three.
std::vector<std::string_view> Fields(std::string_view code) {
    std::vector<std::string_view> fields;
    for (;;) {
        const auto comma = code.find(',');
        fields.push_back(code.substr(0, comma));
        if (comma == std::string_view::npos) return fields;
        code.remove_prefix(comma + 1);
    }
}

}  // namespace

const char* AvatarPictures::LayerName(int layer) {
    static constexpr const char* names[kLayers] = {"background", "body", "face", "hair", "extra"};
    return layer >= 0 && layer < kLayers ? names[layer] : "?";
}

std::optional<std::string> AvatarPictures::PictureName(int layer, std::string_view field) {
    const std::string_view digit = Trim(field);
    if (layer < 0 || layer >= kLayers || digit.size() != 1 || digit[0] < '1' || digit[0] > '6') return std::nullopt;
    // Field " 5 " of layer 4 trims to "5", which is column 4: "Hat 1".
    return kPictures[layer][digit[0] - '1'];
}

bool AvatarPictures::ChoosesAPicture(std::string_view code) {
    const auto fields = Fields(code);
    if (fields.size() < kLayers) return false;
    for (int i = 0; i < kLayers; ++i)
        if (PictureName(i, fields[i])) return true;
    return false;
}

// An empty result means the code is well formed, "0,0,0,0,0" included, though that one chooses no
// picture.
std::string AvatarPictures::Problem(std::string_view code) {
    const auto fields = Fields(code);
    if (fields.size() != kLayers)
        return "an avatar code has five comma-separated fields, \"" + std::string(code) + "\" has " +
               std::to_string(fields.size());
    for (int i = 0; i < kLayers; ++i) {
        const std::string_view digit = Trim(fields[i]);
        if (digit.size() != 1 || digit[0] < '0' || digit[0] > '6')
            return "field " + std::to_string(i + 1) + " (" + LayerName(i) + ") of the avatar code is \"" + std::string(fields[i]) +
                   "\", not a digit from 0 to 6";
    }
    return {};
}

void AvatarPictures::RegisterBuiltIn() {
    // The static's initialiser runs once, on the first call, so repeated loads don't register the
    // bytes again.
    static const bool registered = [] {
        for (const BuiltInAvatarPicture& p : BuiltInAvatarPictures())
            engine::Resources::RegisterBytes("Avatar/" + std::string(p.name) + ".png",
                                             std::vector<uint8_t>(p.bytes.begin(), p.bytes.end()));
        return true;
    }();
    (void)registered;
}

engine::graphics::SpritePtr AvatarPictures::Load(std::string_view name) {
    RegisterBuiltIn();
    // Rows of a list show the same few pictures over and over: each is decoded once.
    static std::map<std::string, engine::graphics::SpritePtr, std::less<>> decoded;
    const std::string path = "Avatar/" + std::string(name);
    // A decoded picture is reused only while its resource still exists; otherwise the bytes are
    // asked for again.
    if (auto it = decoded.find(path); it != decoded.end() && engine::Resources::Exists(path)) return it->second;
    const auto bytes = engine::Resources::LoadBytes(path);
    if (!bytes) {
        engine::Log::Error("no avatar picture " + path);
        return nullptr;
    }
    auto texture = engine::graphics::Texture::FromImage(*bytes);
    if (!texture) {
        engine::Log::Error("avatar picture " + path + " is damaged: " + texture.error());
        return nullptr;
    }
    auto sprite = engine::graphics::Sprite::Create(*texture);
    // Only a success is stored, so a missing or damaged picture is tried, and logged, again at
    // each call.
    decoded[path] = sprite;
    return sprite;
}

}  // namespace Tovak::Quadrel
