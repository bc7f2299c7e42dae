// Bakes the dictionary's source table into the "multidict.raw" asset (layout:
// loc_src/multidict_archive.h; table format: multidict_source.h).
//
//   zuv_multidict <dictionary.tsv> <output multidict.raw>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "multidict_source.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: zuv_multidict <dictionary.tsv> <output multidict.raw>\n";
        return 2;
    }
    fs::path const in_path = argv[1];
    fs::path const out_path = argv[2];
    std::ifstream in(in_path, std::ios::binary);
    std::string const text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) {
        std::cerr << "zuv_multidict: cannot read " << in_path << "\n";
        return 1;
    }
    try {
        ns_loc::dictionary_t const dictionary = tools::parse_dictionary_table(text, in_path.string());
        // Written beside the output and renamed over it, so a failed bake leaves no partial asset.
        fs::path const tmp_path = fs::path(out_path).concat(".tmp");
        {
            std::ofstream out(tmp_path, std::ios::binary | std::ios::trunc);
            tools::write_multidict(out, dictionary);
            out.close();
            if (!out)
                throw std::runtime_error("cannot write " + tmp_path.string());
        }
        fs::rename(tmp_path, out_path);
    } catch (std::exception const& e) {
        std::cerr << "zuv_multidict: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
