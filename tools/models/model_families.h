#pragma once
// The families of models the baker writes, one file each under models/: every function writes its
// family's OBJ and MTL files into `out`.

#include <filesystem>

namespace models {

void write_tree_models(std::filesystem::path const& out);
void write_net_models(std::filesystem::path const& out);
void write_slalom_pole_models(std::filesystem::path const& out);
void write_standing_models(std::filesystem::path const& out);

}  // namespace models
