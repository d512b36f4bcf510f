// school-client avatar CODE --png FILE
//
// Draws the avatar icon of an avatar code the way the list rows and screens do, and writes it
// as one flattened PNG for a person to look at. A "0" field keeps the layer's first picture,
// as a new profile's icon shows. Exit status: 0 when written, 1 when the file cannot be
// written, 2 for a malformed code (the reason on stderr) or wrong usage.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include "apps/school-client/CommandRegistry.h"
#include "engine/core/SceneObject.h"
#include "engine/graphics/Texture.h"
#include "engine/ui/Image.h"
#include "world/Avatar.h"
#include "world/AvatarPictures.h"

namespace {

using Tovak::Quadrel::Avatar;
using Tovak::Quadrel::AvatarPictures;

struct AvatarOptions {
    std::string code;
    std::string png;
};

// The layers, bottom first, blended into one picture the size of the first.
engine::graphics::Texture Flatten(Avatar& avatar) {
    engine::ui::Image* layers[] = {avatar.BGIcon(), avatar.BodyIcon(), avatar.FaceIcon(), avatar.HairIcon(),
                                   avatar.ExtraIcon()};
    int width = 1, height = 1;
    for (auto* layer : layers)
        if (layer && layer->sprite && layer->sprite->texture()) {
            width = layer->sprite->texture()->width();
            height = layer->sprite->texture()->height();
            break;
        }
    engine::graphics::Texture out(width, height);
    for (auto* layer : layers) {
        if (!layer || !layer->sprite || !layer->sprite->texture()) continue;
        const auto& picture = *layer->sprite->texture();
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const engine::graphics::Color top = picture.GetPixel(x * picture.width() / width, y * picture.height() / height);
                const engine::graphics::Color under = out.GetPixel(x, y);
                const float a = top.a + under.a * (1 - top.a);
                if (a <= 0) continue;
                const auto blend = [&](float t, float u) { return (t * top.a + u * under.a * (1 - top.a)) / a; };
                out.SetPixel(x, y, engine::graphics::Color(blend(top.r, under.r), blend(top.g, under.g), blend(top.b, under.b), a));
            }
        }
    }
    return out;
}

int Run(const AvatarOptions& o) {
    if (const std::string problem = AvatarPictures::Problem(o.code); !problem.empty()) return school::UsageError(problem);
    auto icon = engine::SceneObject::Create("Avatar");
    for (const char* name : {"BG", "Body", "Face", "Hair", "Extra"})
        engine::SceneObject::Create(name, &icon->transform())->Add<engine::ui::Image>();
    auto& avatar = icon->Add<Avatar>();
    avatar.SetAvatar("1,1,1,1,1");  // the pictures an icon shows before a code applies
    avatar.SetAvatar(o.code);
    const auto png = Flatten(avatar).EncodeToPng();
    if (!png) return school::Fail("cannot encode the icon: " + png.error());
    std::FILE* file = std::fopen(o.png.c_str(), "wb");
    if (!file) return school::Fail("cannot write " + o.png + ": " + std::strerror(errno));
    const bool written = std::fwrite(png->data(), 1, png->size(), file) == png->size();
    if (std::fclose(file) != 0 || !written) return school::Fail("cannot write " + o.png + ": " + std::strerror(errno));
    return 0;
}

const school::CommandRegistrar registrar{
    "avatar", "draw the icon of an avatar code into a PNG file", [](CLI::App& app) {
        auto options = std::make_shared<AvatarOptions>();
        app.add_option("CODE", options->code, "five comma-separated digits: background, body, face, hair, extra")
            ->required();
        app.add_option("--png", options->png, "the PNG file to write")->required();
        app.callback([options] { school::Choose([options] { return Run(*options); }); });
    }};

}  // namespace
