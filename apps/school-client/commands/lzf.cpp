// school-client lzf compress [--base64] [--output FILE] FILE
// school-client lzf decompress [--base64] [--output FILE] FILE
// school-client lzf texture (--png | --jpg [--quality N]) IMAGE
//
// compress writes the LZF-compressed bytes of FILE (or their Base64 text); decompress restores
// them (through liblzf, so that a round trip checks the compressor against another reader).
// texture loads a PNG or JPEG picture and prints the Base64 text the LZFCompressTexture state
// action makes of it. FILE "-" is standard input. Exit status: 0 on success, 1 when a file cannot
// be read or written or the data not be used, 2 for wrong usage. The format cannot tell a stream
// cut between two elements from a whole one, and decompress says so in its help.

#include <lzf.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "apps/school-client/ClientLoop.h"
#include "apps/school-client/CommandRegistry.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Base64.h"
#include "engine/fsm/Graph.h"
#include "engine/fsm/StateMachine.h"
#include "engine/graphics/Texture.h"
#include "media/LZFCompressTexture.h"
#include "media/LZF_CompressTexture.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct LzfOptions {
    std::string input;
    std::string output;  // empty: standard output
    bool base64 = false;
    bool png = false, jpg = false;
    std::optional<int32_t> quality;
};

// Through stdio, so that a folder or an unreadable file is a read error with the system's
// reason rather than a stream exception.
std::optional<Bytes> ReadInput(const std::string& path) {
    const bool fromStdin = path == "-";
    std::FILE* file = fromStdin ? stdin : std::fopen(path.c_str(), "rb");
    const std::string name = fromStdin ? "standard input" : path;
    if (!file) {
        school::Fail("cannot read " + name + ": " + std::strerror(errno));
        return std::nullopt;
    }
    Bytes bytes;
    uint8_t chunk[1 << 16];
    size_t got = 0;
    errno = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
    const bool failed = std::ferror(file) != 0;
    const int reason = errno;
    if (!fromStdin) std::fclose(file);
    if (failed) {
        school::Fail("cannot read " + name + ": " + std::strerror(reason ? reason : EIO));
        return std::nullopt;
    }
    return bytes;
}

// Binary bytes on a terminal garble it and help nobody.
bool RefusesTerminal(const LzfOptions& o, bool binary) {
    if (!binary || !o.output.empty() || !::isatty(STDOUT_FILENO)) return false;
    school::UsageError("the output is binary and standard output is a terminal: give --output FILE, "
                       "--base64, or redirect the output");
    return true;
}

int WriteOutput(const LzfOptions& o, const Bytes& bytes, bool asBase64) {
    std::FILE* file = o.output.empty() ? stdout : std::fopen(o.output.c_str(), "wb");
    const std::string name = o.output.empty() ? "standard output" : o.output;
    if (!file) return school::Fail("cannot write " + name + ": " + std::strerror(errno));
    bool ok = true;
    if (asBase64) {
        const std::string text = engine::data::Base64Encode(bytes) + "\n";
        ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    } else if (!bytes.empty()) {
        ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    }
    const int reason = errno;
    ok = (file == stdout ? std::fflush(file) == 0 : std::fclose(file) == 0) && ok;
    if (!ok) return school::Fail("cannot write " + name + ": " + std::strerror(reason ? reason : errno));
    return 0;
}

int Compress(const LzfOptions& o) {
    if (RefusesTerminal(o, !o.base64)) return 2;
    const auto input = ReadInput(o.input);
    if (!input) return 1;
    return WriteOutput(o, LZF_CompressTexture::Compress(*input), o.base64);
}

// The stream does not store the length it restores to, so the buffer grows until it holds it.
int Decompress(const LzfOptions& o) {
    if (RefusesTerminal(o, true)) return 2;
    auto input = ReadInput(o.input);
    if (!input) return 1;
    if (o.base64) {
        std::string text(input->begin(), input->end());
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        auto decoded = engine::data::Base64Decode(text);
        if (!decoded) return school::Fail("the input is not Base64 text");
        *input = std::move(*decoded);
    }
    Bytes output;
    if (!input->empty()) {
        constexpr size_t kLargest = size_t(1) << 31;
        size_t capacity = std::max<size_t>(input->size() * 4, 4096);
        while (true) {
            output.resize(capacity);
            const unsigned int got = lzf_decompress(input->data(), static_cast<unsigned int>(input->size()),
                                                    output.data(), static_cast<unsigned int>(capacity));
            if (got > 0) {
                output.resize(got);
                break;
            }
            if (errno != E2BIG || capacity >= kLargest)
                return school::Fail("the input is not an LZF stream (or restores to more than 2 GiB)");
            capacity *= 2;
        }
    }
    return WriteOutput(o, output, false);
}

int TextureCommand(const LzfOptions& o) {
    if (!o.png && !o.jpg) return school::UsageError("give --png or --jpg");
    const ImageType type = o.png ? ImageType::Png : ImageType::Jpg;
    if (o.quality && type != ImageType::Jpg) return school::UsageError("--quality goes with --jpg");
    const std::string& path = o.input;

    const auto bytes = ReadInput(path);
    if (!bytes) return 1;
    auto picture = engine::graphics::Texture::FromImage(*bytes);
    if (!picture) return school::Fail(path + " is not a usable picture: " + picture.error());
    // The action runs as it does in the scenes: in a state of a machine on the frame loop.
    RegisterMediaActions();
    nlohmann::json fields = {{"textureInput", engine::fsm::Var("picture")},
                             {"stringOutput", engine::fsm::Var("text")},
                             {"imageType", type == ImageType::Png ? "Png" : "Jpg"}};
    if (o.quality) fields["jpgQuality"] = *o.quality;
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
        return school::Fail(used.error());
    }
    machine.Variables().SetTexture("picture", std::move(picture).value());
    const bool finished = school::RunFramesUntil([&] { return machine.ActiveStateName() == "done"; }, 30);
    const std::string text = machine.Variables().GetText("text").value_or("");
    if (!finished || text.empty()) {
        return school::Fail("the picture could not be compressed");
    }
    std::printf("%s\n", text.c_str());
    return std::fflush(stdout) == 0 ? 0 : 1;
}

void Define(CLI::App& app) {
    app.require_subcommand(1);
    auto leaf = [&app](const std::string& name, const std::string& summary, int (*run)(const LzfOptions&)) {
        auto options = std::make_shared<LzfOptions>();
        CLI::App* sub = app.add_subcommand(name, summary);
        sub->callback([options, run] { school::Choose([options, run] { return run(*options); }); });
        return std::make_pair(sub, options);
    };
    for (const bool restoring : {false, true}) {
        auto [sub, options] = restoring ? leaf("decompress", "restore the bytes an LZF stream was made of", Decompress)
                                        : leaf("compress", "LZF-compress a file", Compress);
        sub->add_option("FILE", options->input, "the input file; - for standard input")->required();
        sub->add_flag("--base64", options->base64,
                      restoring ? "the input is Base64 text of the stream" : "write the stream as Base64 text");
        sub->add_option("-o,--output", options->output, "write to FILE instead of standard output");
        if (restoring)
            sub->footer(
                "An LZF stream says neither its length nor where it ends: a stream cut between two of its\n"
                "elements is a whole, shorter stream, and restores without an error to the first part of the\n"
                "bytes. Only a cut inside an element is found. Compare the restored size with the original's\n"
                "where it matters.");
    }
    auto [texture, options] =
        leaf("texture", "print the Base64 text the LZFCompressTexture action makes of a picture", TextureCommand);
    texture->add_option("IMAGE", options->input, "a PNG or JPEG file; - for standard input")->required();
    auto* png = texture->add_flag("--png", options->png, "compress the picture's PNG encoding");
    auto* jpg = texture->add_flag("--jpg", options->jpg, "compress the picture's JPEG encoding");
    png->excludes(jpg);
    texture->add_option("--quality", options->quality, "JPEG quality, 1 to 100 (default 75)")
        ->check(CLI::Range(1, 100))
        ->needs(jpg);
    texture->footer("Give --png or --jpg.");
}

const school::CommandRegistrar registrar{"lzf", "LZF-compress or restore a file, or a picture as the texture action does",
                                         Define};

}  // namespace
