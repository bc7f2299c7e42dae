#pragma once
// The choices the ground group makes before it draws: which ground kinds are drawn with which
// program, which material lights them and which season colours tint them. Pure functions of their
// arguments; any thread. The drawing itself is DrawGroundGroup (material_pass.h).

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "math_src/vec.h"

namespace gl {
class GLVBOHolder;
}

namespace game {

class SceneData;
struct SeasonEnv;
namespace ns_framedata {
struct GroundRenderData;
}

// How one drawn ground kind is drawn.
struct ground_program_t {
    std::uint8_t kind = 0;
    std::string_view program;         // the program's base name
    std::string_view low_program;     // at ground quality 1, when not empty
    bool normal_mapped = false;       // the stone path: a normal map, no ski marks, no tints
    std::uint8_t scene_occlusion = 0; // which of the scene's two occlusion textures: 0 or 1
};

// The drawn kinds in drawing order; every other kind is never drawn.
std::vector<ground_program_t> const& GroundPrograms();

// The name of a ground kind ("Snow_Any_Normal" for 100, ...); "Undefined" for an unknown byte.
std::string_view GroundKindName(std::uint8_t kind);

// The program of a drawn kind at a ground quality and a shader quality byte, e.g.
// "GroundSnow_LowGfx:GFX_QUALITY 5".
std::string GroundProgramName(ground_program_t const& p, std::int32_t ground_quality, std::uint8_t shader_quality);

// The drawn kinds of a frame, in drawing order: those the scene has a mesh for (`present`) and the
// render data lists with at least one range.
std::vector<ground_program_t> DrawableGroundKinds(ns_framedata::GroundRenderData const& data,
                                                  std::set<std::uint8_t> const& present);

// The material that lights a kind: the kind's name when the season has such a material, else
// "GroundHard".
std::string_view GroundMaterialName(SeasonEnv const& season, std::uint8_t kind);

// The season colours of a plain kind, each scaled as the programs take them: the kind's colour times
// the light's material colour scale squared, and its "0" and "1" tints times the scale once.
struct ground_colours_t {
    math::Vec3<float> material;
    math::Vec3<float> colour0;
    math::Vec3<float> colour1;
};
ground_colours_t GroundColours(SeasonEnv const& season, std::uint8_t kind, float material_color_scale);

// Maps world xy into the ski-mark rectangle (x0, y0, x1, y1): uv = xy * m.xy - m.zw. An axis of no
// extent maps to 0.
math::Vec4<float> SkiMarksRectOpt(math::Vec4<float> const& rect);

// Main thread, with the worker idle, after the scene's meshes are uploaded: moves every block
// handler's vertex buffer into `meshes` (emptied first) under its ground kind. The blocks stay with
// the scene for the ground renderer; the buffers now belong to the render side.
// Uploaded index buffers (BlockHandler::indexed_) move into `indices` (emptied first) likewise.
void ShareGroundMeshes(SceneData& scene, std::map<std::uint8_t, std::shared_ptr<gl::GLVBOHolder const>>& meshes,
                       std::map<std::uint8_t, std::shared_ptr<gl::GLVBOHolder const>>& indices);

// The same for the buffers of the blocks' coarser versions (BlockHandler::lod_vbo_, lod_indexed_).
void ShareGroundLodMeshes(SceneData& scene, std::map<std::uint8_t, std::shared_ptr<gl::GLVBOHolder const>>& meshes,
                          std::map<std::uint8_t, std::shared_ptr<gl::GLVBOHolder const>>& indices);

}  // namespace game
