// Scrambles plain text sources (configuration tables, shader sources) into the asset folder with the
// rule the game unscrambles them with (misc_src/scramble.h). Each input keeps its file name.
//
//   zuv_scramble <output dir> <input files...>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "misc_src/scramble.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: zuv_scramble <output dir> <input files...>\n";
        return 2;
    }
    fs::path const out_dir = argv[1];
    std::error_code ec;
    fs::create_directories(out_dir, ec);
    if (ec) {
        std::cerr << "zuv_scramble: cannot create " << out_dir << ": " << ec.message() << "\n";
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        fs::path const in_path = argv[i];
        std::ifstream in(in_path, std::ios::binary);
        if (!in) {
            std::cerr << "zuv_scramble: cannot read " << in_path << "\n";
            return 1;
        }
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad()) {
            std::cerr << "zuv_scramble: read error in " << in_path << "\n";
            return 1;
        }
        misc::scramble::scramble(text);
        fs::path const out_path = out_dir / in_path.filename();
        std::ofstream out(out_path, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.close();
        if (!out) {
            std::cerr << "zuv_scramble: cannot write " << out_path << "\n";
            return 1;
        }
    }
    return 0;
}
