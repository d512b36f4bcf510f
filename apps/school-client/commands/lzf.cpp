// school-client lzf compress [--base64] FILE
// school-client lzf texture (--png | --jpg [--quality N]) IMAGE
//
// compress writes the LZF-compressed bytes of FILE (or their Base64 text) to standard output.
// texture loads a PNG or JPEG picture and prints the Base64 text the LZFCompressTexture state
// action makes of it. Exit status: 0 on success, 1 when a file cannot be read or the picture
// not be used, 2 for wrong usage.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "apps/school-client/ClientLoop.h"
#include "apps/school-client/CommandRegistry.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Base64.h"
#include "engine/data/Numbers.h"
#include "engine/fsm/Graph.h"
#include "engine/fsm/StateMachine.h"
#include "engine/graphics/Texture.h"
#include "media/LZFCompressTexture.h"
#include "media/LZF_CompressTexture.h"

namespace {

constexpr const char* kUsage =
    "usage: school-client lzf compress [--base64] FILE\n"
    "       school-client lzf texture (--png | --jpg [--quality N]) IMAGE\n"
    "compress writes the LZF-compressed bytes of FILE, or their Base64 text, to standard output.\n"
    "texture prints the Base64 text of the LZF-compressed PNG or JPEG encoding (quality 1..100,\n"
    "default 75) of the picture in IMAGE (a PNG or JPEG file).\n"
    "Arguments after \"--\" are never read as options.\n";

int Usage(const std::string& why) {
    std::fprintf(stderr, "school-client lzf: %s\n%s", why.c_str(), kUsage);
    return 2;
}

// Through stdio, so that a folder or an unreadable file is a read error rather than a
// stream exception.
std::optional<std::vector<uint8_t>> ReadFile(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return std::nullopt;
    std::vector<uint8_t> bytes;
    uint8_t chunk[1 << 16];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) return std::nullopt;
    return bytes;
}

// Options (up to "--") apart from positional arguments; "--quality N" is joined into one
// "--quality=N" so that each option is one element.
struct Parsed {
    std::vector<std::string> options;
    std::vector<std::string> positional;
};

Parsed Split(const std::vector<std::string>& args) {
    Parsed parsed;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (optionsEnded || a.size() < 2 || a[0] != '-') parsed.positional.push_back(a);
        else if (a == "--") optionsEnded = true;
        else if (a == "--quality" && i + 1 < args.size()) parsed.options.push_back(a + "=" + args[++i]);
        else parsed.options.push_back(a);
    }
    return parsed;
}

int Compress(const std::vector<std::string>& args) {
    const Parsed parsed = Split(args);
    bool base64 = false;
    for (const std::string& o : parsed.options) {
        if (o == "--base64") base64 = true;
        else return Usage("unknown option " + o);
    }
    if (parsed.positional.size() != 1) return Usage("compress takes one FILE");
    const std::string& path = parsed.positional[0];
    const auto input = ReadFile(path);
    if (!input) {
        std::fprintf(stderr, "school-client lzf: cannot read %s\n", path.c_str());
        return 1;
    }
    const std::vector<uint8_t> compressed = LZF_CompressTexture::Compress(*input);
    if (base64) {
        std::printf("%s\n", engine::data::Base64Encode(compressed).c_str());
    } else if (!compressed.empty() && std::fwrite(compressed.data(), 1, compressed.size(), stdout) != compressed.size()) {
        std::fprintf(stderr, "school-client lzf: cannot write the output\n");
        return 1;
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int TextureCommand(const std::vector<std::string>& args) {
    const Parsed parsed = Split(args);
    std::optional<ImageType> type;
    std::optional<int32_t> quality;
    for (size_t i = 0; i < parsed.options.size(); ++i) {
        const std::string& o = parsed.options[i];
        std::optional<ImageType> chosen;
        if (o == "--png") chosen = ImageType::Png;
        else if (o == "--jpg") chosen = ImageType::Jpg;
        if (chosen) {
            if (type && *type != *chosen) return Usage("give either --png or --jpg");
            type = chosen;
        } else if (o.rfind("--quality=", 0) == 0) {
            quality = engine::data::ParseInt32(o.substr(10));
            if (!quality || *quality < 1 || *quality > 100) return Usage("--quality takes a number from 1 to 100");
        } else {
            return Usage("unknown option " + o);
        }
    }
    if (!type) return Usage("give --png or --jpg");
    if (quality && *type != ImageType::Jpg) return Usage("--quality goes with --jpg");
    if (parsed.positional.size() != 1) return Usage("texture takes one IMAGE");
    const std::string& path = parsed.positional[0];

    const auto bytes = ReadFile(path);
    if (!bytes) {
        std::fprintf(stderr, "school-client lzf: cannot read %s\n", path.c_str());
        return 1;
    }
    auto picture = engine::graphics::Texture::FromImage(*bytes);
    if (!picture) {
        std::fprintf(stderr, "school-client lzf: %s is not a usable picture: %s\n", path.c_str(),
                     picture.error().c_str());
        return 1;
    }

    // The action runs as it does in the scenes: in a state of a machine on the frame loop.
    RegisterMediaActions();
    nlohmann::json fields = {{"textureInput", engine::fsm::Var("picture")},
                             {"stringOutput", engine::fsm::Var("text")},
                             {"imageType", *type == ImageType::Png ? "Png" : "Jpg"}};
    if (quality) fields["jpgQuality"] = *quality;
    auto graph = engine::fsm::GraphBuilder("lzf texture")
                     .Texture("picture")
                     .Text("text")
                     .State("compress")
                     .Action("LZFCompressTexture")
                     .On("FINISHED", "done")
                     .State("done")
                     .Build();
    graph.states[0].actions[0].fields = fields;
    auto& machine = engine::SceneObject::Create("lzf texture")->Add<engine::fsm::StateMachine>();
    if (auto used = machine.Use(graph); !used) {
        std::fprintf(stderr, "school-client lzf: %s\n", used.error().c_str());
        return 1;
    }
    machine.Variables().SetTexture("picture", std::move(picture).value());
    const bool finished = school::RunFramesUntil([&] { return machine.ActiveStateName() == "done"; }, 30);
    const std::string text = machine.Variables().GetText("text").value_or("");
    if (!finished || text.empty()) {
        std::fprintf(stderr, "school-client lzf: the picture could not be compressed\n");
        return 1;
    }
    std::printf("%s\n", text.c_str());
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int Run(const std::vector<std::string>& args) {
    if (args.empty()) return Usage("give compress or texture");
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (args[0] == "compress") return Compress(rest);
    if (args[0] == "texture") return TextureCommand(rest);
    return Usage("unknown subcommand " + args[0]);
}

const school::CommandRegistrar registrar{"lzf", "LZF-compress a file, or a picture as the texture action does", Run};

}  // namespace
