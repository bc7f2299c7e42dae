#pragma once
// A character model is not one skinned mesh: each outfit is an OBJ file whose groups are named after
// the rider's parts ("torso", "legupper", "skidir", ...; any group whose name begins with a part name
// belongs to that part). At load each part's groups are centred on the part's box and packed into one
// vertex buffer; a piece table records how each piece is stretched and turned. Every frame each posed
// segment (CharacterParts) becomes one drawable instance per piece of its part: placed at the
// segment's middle, turned to follow it, stretched to its length.
//
//   gfx::ObjVBO mesh = game::LoadCharacterModelMesh("cmodel_standard.obj");            // loading
//   game::CharacterPieceTable table = game::BuildCharacterPieceTable(mesh.parts, "cmodel_standard");
//   game::BuildCharacterRenderParts(parts, table, camera, {.instances = &instances});   // worker
//
// Tuning keys, shared by all models, per part name P: "cmodel.srclen_axis.P" ("x", "y", else z: the
// axis along which the piece's source length is measured), "cmodel.scale_power.P" (how much each
// local axis follows the stretch), "cmodel.rot.P" (degrees, a turn of the piece before placing),
// "cmodel.matrix_rot_type.P" (0: the segment's own frame, local y on its up vector; otherwise the
// shortest turn of local z onto the segment).

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "game_src/character/character_models.h"
#include "gfx_src/obj_vbo.h"
#include "math_src/mat4.h"
#include "math_src/vec.h"

namespace math {
struct Camera;
}  // namespace math

namespace game {

struct CharacterModelPiece {
    std::string group_name;
    std::uint64_t first_vertex = 0;  // in the model's vertex buffer
    std::uint64_t vertex_count = 0;
    bool line_flag = false;      // contributes an outline segment
    float source_length = 1.0f;  // metres, > 0: the part box's extent along the source axis
    math::Vec3<float> scale_power{0.5f, 0.5f, 1.0f};
    math::Mat4 rotation = math::mat4_identity();
    bool segment_frame = true;
    math::Vec3<float> colour;
};

// An entry for each of the twelve part names, possibly without pieces.
using CharacterPieceTable = std::map<std::string, std::vector<CharacterModelPiece>, std::less<>>;

// One drawable piece of one posed segment.
struct alignas(64) CharacterPartInstance {
    math::ModelMatrices matrices;          // model, its transpose (upload order) and normal matrix
    math::Mat4 model_view_projection;      // upload order
    math::Vec3<float> colour;              // linear RGB
    std::uint64_t first_vertex = 0;
    std::uint64_t vertex_count = 0;
};

// Loads the OBJ asset and its MTL file, keeps the groups that carry a part name (merged by name, a
// trailing "_" dropped; "bbox" groups are reference boxes only), centres each on its part's box and
// packs them into the 20-byte vertex layout of the shared buffers. Throws util::exception naming the
// file when it is missing or unreadable. Any thread.
gfx::ObjVBO LoadCharacterModelMesh(std::string_view file_name);
// The same on texts already read; `name` names the model in errors.
gfx::ObjVBO LoadCharacterModelMeshFromText(std::string_view name, std::string_view obj_text,
                                           std::string_view mtl_text);

// The pieces of a loaded model's groups per part name, with the tuning keys applied. A piece whose part box
// has no extent along its source axis would stretch without bound: that throws util::exception
// naming `model_name` and the group.
CharacterPieceTable BuildCharacterPieceTable(std::vector<gfx::ObjGroup> const& groups, std::string_view model_name);

// The colour and outline settings of one rider. Outputs left null are not written.
struct character_render_style_t {
    std::vector<CharacterPartInstance>* instances = nullptr;
    std::vector<math::Vec3<float>>* line_points = nullptr;   // pairs of segment ends
    std::vector<math::Vec4<float>>* line_colours = nullptr;  // one per point
    float line_brightness = 1.0f;
    float whitening = 0.0f;  // in [0, 1]: towards white
    float hue_shift = 0.0f;  // turns; heads, skis and boards keep their hue
    math::Vec3<float> target;
    float blend = 0.0f;  // in [0, 1]: towards target
};

// Appends one instance per piece of every part (a kind without a table entry draws nothing) and,
// for pieces with the line flag, an outline segment. Worker thread; reads only the table.
void BuildCharacterRenderParts(CharacterParts const& parts, CharacterPieceTable const& table, math::Camera const& camera,
                               character_render_style_t const& style);

// The model matrix of one piece on the segment from a to b: T((a + b) / 2) x R x S x piece rotation.
math::Mat4 CharacterPieceMatrix(CharacterModelPiece const& piece, math::Vec3<float> a, math::Vec3<float> b,
                                math::Vec3<float> up);

// The colour of a piece after whitening, hue shift (not for heads, skis and boards) and blend.
math::Vec3<float> CharacterPieceColour(math::Vec3<float> colour, std::string_view part_name,
                                       character_render_style_t const& style);

}  // namespace game
