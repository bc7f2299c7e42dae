#pragma once
// The four-legged animals: each as named pieces at one step of its walk, so the same builder makes the
// three key frames of the walking animals and the still pose of the standing ones.

#include <string>
#include <vector>

#include "models/body_kit.h"

namespace models {

enum class animal_kind { bear, stag, roe, moose, wolf, fox };

// The animal facing +y, standing on z = 0, in metres. `step` runs from -1 to 1: the legs of one
// diagonal pair swing forward as those of the other swing back; 0 is mid-stride.
std::vector<piece_t> animal_pieces(animal_kind kind, double step);

// The materials the pieces name: coat, belly, legs, dark (nose, eyes, hooves), antler.
std::vector<material_t> animal_materials(animal_kind kind);

}  // namespace models
