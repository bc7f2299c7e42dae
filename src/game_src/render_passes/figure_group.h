#pragma once
// The material pass's birds-and-characters group: the three-frame animated figures (flocks of birds,
// the animals among the non-player characters), one instanced draw per model with the
// SimpleMaterial_3Frames_Instanced program from the shared "3f" buffer, each instance blended
// between its model's key frames by its own frame value and coloured by its own colour.
//
// The group is planned first (FigureGroupDraws, plain data, no GL) and then drawn
// (DrawBirdsAndCharactersGroup, GL thread only). The birds' draws come first, under the season's
// "MovingBirdMaterial"; the characters' follow under "NPCMaterial".

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

#include "math_src/mat4.h"
#include "math_src/vec.h"

namespace gfx {
struct SubObjVBO;
}

namespace game {

struct MaterialPassInput;
namespace ns_framedata {
struct MovingRenderData;
struct NPCRenderData;
}

inline constexpr std::string_view kBirdMaterial = "MovingBirdMaterial";
inline constexpr std::string_view kFigureMaterial = "NPCMaterial";

// One instanced draw: `count` instances of the model's vertex range, with parallel per-instance
// arrays of `count` elements each.
struct figure_draw_t {
    std::string_view material;
    gfx::SubObjVBO const* mesh = nullptr;  // in "3f"
    math::Mat4 const* models = nullptr;    // upload order
    std::array<float, 9> const* normals = nullptr;
    float const* frames = nullptr;         // 0..2
    math::Vec3<float> const* colours = nullptr;
    std::size_t count = 0;
};

// The birds' draw: all birds of the frame in one record, counted by their tints. Nothing before the
// bird mesh is loaded or when a parallel list is shorter than the tints.
void AppendBirdFigureDraws(std::vector<figure_draw_t>& draws, ns_framedata::MovingRenderData const* data);

// The characters' draws: one per animated kind with drawn instances, in kind order. A kind whose
// model the render data does not know is left out.
void AppendCharacterFigureDraws(std::vector<figure_draw_t>& draws, ns_framedata::NPCRenderData const* data);

void DrawBirdsAndCharactersGroup(MaterialPassInput const& input);

}  // namespace game
