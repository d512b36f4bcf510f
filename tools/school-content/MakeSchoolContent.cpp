// Makes the 3D school from its source description: the main scene and the sub-scenes (the
// engine's scene files), every model as binary glTF (the characters with their rig, clips and
// avatar parts; the props; each place's shell), the walkable surfaces the navigation bake
// reads, and the day and evening lightmaps with their sidecars. Same description, same bytes.
//
//   make-school-content --source content/school/school.json --out build/content/school

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <CLI/CLI.hpp>

#include "School.h"

int main(int argc, char** argv) {
    CLI::App app{"Makes the 3D school's scenes, models, walkable surfaces and lightmaps"};
    app.set_version_flag("--version", "1.0");
    std::string source, out;
    app.add_option("--source", source, "the school's description (school.json)")->required()->check(CLI::ExistingFile);
    app.add_option("--out", out, "the folder to write into")->required();
    bool previews = false;
    app.add_flag("--previews", previews, "also draw pictures of each place into previews/");
    CLI11_PARSE(app, argc, argv);

    namespace fs = std::filesystem;
    std::ifstream in(source, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    school_content::Files files;
    std::string error;
    if (!school_content::MakeSchool(text.str(), files, error, previews)) {
        std::fprintf(stderr, "make-school-content: %s\n", error.c_str());
        return 1;
    }
    std::size_t bytes = 0;
    for (const auto& [relative, data] : files) {
        const fs::path file = fs::path(out) / relative;
        std::error_code ec;
        fs::create_directories(file.parent_path(), ec);
        std::ofstream o(file, std::ios::binary);
        o.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        if (!o || data.empty()) {
            std::fprintf(stderr, "make-school-content: cannot write %s\n", file.string().c_str());
            return 1;
        }
        bytes += data.size();
    }
    std::printf("%zu files, %zu bytes in %s\n", files.size(), bytes, out.c_str());
    return 0;
}
