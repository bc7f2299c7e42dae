#pragma once
// Loading a renderer's models into the shared "vnf" buffer: the models the buffer lacks are parsed
// side by side, each whole on one thread (welding, repair, smoothing), and enter the buffer
// afterwards in the order asked, so the buffer's bytes do not depend on which finished first.

#include <functional>
#include <span>
#include <string>
#include <vector>

namespace gfx {
class MultiObjVBO;
struct SubObjVBO;
}  // namespace gfx

namespace game {

// How one model file is read (see `gfx::LoadObjNew`): 0 crease occlusion coordinates or 1 planar, and
// its flatness from 0 (smooth) to 1 (flat shading).
struct model_reading_t {
    int mode = 0;
    float flatness = 0.95f;
};

// For each name, its mesh in `vnf`: the one already there, else the model "<name>.obj" read as
// `reading` says; null where neither exists.
std::vector<gfx::SubObjVBO const*> LoadModelsSideBySide(
    gfx::MultiObjVBO& vnf, std::span<std::string const* const> names,
    std::function<model_reading_t(std::string const& name)> const& reading);

}  // namespace game
