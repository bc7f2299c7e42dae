// Writes gen_kestel_assets_filelist.txt: one line per baked asset, "/assets/" followed by its path
// inside the asset folder, in byte-wise order. The game resolves bare file names through it.
//
//   zuv_asset_filelist <asset dir> <manifest: one absolute output path per line> <list file>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: zuv_asset_filelist <asset dir> <manifest> <list file>\n";
        return 2;
    }
    fs::path const asset_dir = fs::weakly_canonical(argv[1]);
    std::ifstream manifest(argv[2]);
    if (!manifest) {
        std::cerr << "zuv_asset_filelist: cannot read " << argv[2] << "\n";
        return 1;
    }
    std::vector<std::string> vpaths;
    for (std::string line; std::getline(manifest, line);) {
        if (line.empty()) continue;
        fs::path const file = fs::weakly_canonical(line);
        if (!fs::is_regular_file(file)) {
            std::cerr << "zuv_asset_filelist: baked asset missing: " << line << "\n";
            return 1;
        }
        std::string const rel = fs::relative(file, asset_dir).generic_string();
        if (rel.empty() || rel.starts_with("..")) {
            std::cerr << "zuv_asset_filelist: outside the asset folder: " << line << "\n";
            return 1;
        }
        vpaths.push_back(rel);
    }
    vpaths.push_back("gen_kestel_assets_filelist.txt");
    std::sort(vpaths.begin(), vpaths.end());
    vpaths.erase(std::unique(vpaths.begin(), vpaths.end()), vpaths.end());

    std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
    for (auto const& vpath : vpaths) out << "/assets/" << vpath << "\n";
    out.close();
    if (!out) {
        std::cerr << "zuv_asset_filelist: cannot write " << argv[3] << "\n";
        return 1;
    }
    return 0;
}
