#pragma once
// Loading a renderer's models into the shared "vnf" buffer: the models the buffer lacks are taken
// parsed ahead (model_prefetch.h) or parsed side by side, each whole on one thread (welding, repair,
// smoothing), and enter the buffer afterwards in the order asked, so the buffer's bytes do not
// depend on which finished first.

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "game_src/renderers/model_file.h"

namespace gfx {
class MultiObjVBO;
struct SubObjVBO;
}  // namespace gfx

namespace game {

class ModelPrefetch;

// How one model file is read (see `gfx::LoadObjNew`): 0 crease occlusion coordinates or 1 planar, and
// its flatness from 0 (smooth) to 1 (flat shading).
struct model_reading_t {
    int mode = 0;
    float flatness = 0.95f;
};
using model_reading_for_t = std::function<model_reading_t(std::string const& name)>;

// For each name, its mesh in `vnf`: the one already there, else the model "<name>.obj" read as
// `reading` says (taken from `ahead` when it parsed it); null where neither exists.
std::vector<gfx::SubObjVBO const*> LoadModelsSideBySide(gfx::MultiObjVBO& vnf,
                                                        std::span<std::string const* const> names,
                                                        model_reading_for_t const& reading,
                                                        ModelPrefetch* ahead = nullptr);

// The files LoadModelsSideBySide reads into a buffer that lacks them all, in its order: each name's
// model that is in the assets.
std::vector<model_file_t> SideBySideModelFiles(std::span<std::string const* const> names,
                                               model_reading_for_t const& reading);

}  // namespace game
