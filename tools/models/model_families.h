#pragma once
// The families of models the baker writes, one file each under models/: every function writes its
// family's OBJ and MTL files into `out`.

#include <filesystem>

namespace models {

void write_tree_models(std::filesystem::path const& out);
void write_net_models(std::filesystem::path const& out);
void write_slalom_pole_models(std::filesystem::path const& out);
void write_standing_models(std::filesystem::path const& out);
// The people and vehicles (static models) with the standing moose; the walking animals go to
// out/animated. Both drawn by the renderer at 1.33 times their size, so written at `scale` of it.
void write_npc_models(std::filesystem::path const& out);
void write_animal_models(std::filesystem::path const& animated, std::filesystem::path const& out, double scale);
void write_moving_models(std::filesystem::path const& out);
// The locomotive, the wagon, the sleeper piece, the cars and the buses.
void write_train_models(std::filesystem::path const& out);
void write_lift_models(std::filesystem::path const& out);
// The ski pass, the star-group rings, the gift balloon, the orange pad, the plane and the feature flag.
void write_various_models(std::filesystem::path const& out);
// The house sub-types the demo mountains place (any of the 146 can be built), but the small cabin,
// which model_gen.cpp writes.
void write_house_models(std::filesystem::path const& out);
// The lamp post and the hanging light line's piece.
void write_light_models(std::filesystem::path const& out);

}  // namespace models
