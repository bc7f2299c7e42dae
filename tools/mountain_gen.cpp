// Bakes the demo mountains: reads each description (content/mountains/<name>.txt), builds the
// mountain and writes every part file at build qualities 3 and 1 into <asset dir>/Scenes/<name>/ and
// the pictures the map shows while it is locked into <asset dir>/minimap_screenshots/, then the
// scene list "gen_generated_scenenames.txt" naming them in argument order.
//
//   zuv_mountain_gen <asset dir> <description>...

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "mountain/mountain.h"

namespace {

std::string read_text(std::filesystem::path const& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_bytes(std::filesystem::path const& path, std::vector<unsigned char> const& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<char const*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: zuv_mountain_gen <asset dir> <description>...\n";
        return 2;
    }
    try {
        std::filesystem::path const assets = argv[1];
        std::string names;
        for (int a = 2; a < argc; ++a) {
            std::filesystem::path const source = argv[a];
            mountain::model_t const model =
                mountain::Build(mountain::ParseDesc(read_text(source), source.filename().string()));
            std::filesystem::path const folder = assets / "Scenes" / model.name;
            std::filesystem::create_directories(folder);
            for (game::ESceneBuildQuality q :
                 {game::ESceneBuildQuality::GQ3, game::ESceneBuildQuality::GQ1}) {
                for (auto const& [file, bytes] : mountain::MakeParts(model, q))
                    write_bytes(folder / file, bytes);
            }
            std::filesystem::path const pictures = assets / "minimap_screenshots";
            std::filesystem::create_directories(pictures);
            for (auto const& [file, bytes] : mountain::MakeScreenshots(model))
                write_bytes(pictures / file, bytes);
            names += model.name + "\n";
        }
        write_bytes(assets / "gen_generated_scenenames.txt",
                    std::vector<unsigned char>(names.begin(), names.end()));
    } catch (std::exception const& e) {
        std::cerr << "zuv_mountain_gen: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
