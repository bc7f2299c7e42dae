#pragma once
// Wavefront OBJ and MTL text read into plain records: named groups of triangle soup, and materials by
// name. Only the subset the game's models use is understood (objects, materials, positions, texture
// coordinates, normals, faces of three or four corners); every other line is ignored silently.
//
//   auto const groups = gfx::ParseObjGroups(obj_text, "house_church0.obj");
//   auto const materials = gfx::ParseMtlMaterials(mtl_text, "house_church0.mtl");
//   for (auto const& [name, group] : groups) use(group.positions, materials.find(group.material_name));
//
// Group and material names are lower-cased (ASCII) so that an OBJ file and its MTL file may differ in
// case. Nothing here touches GL or the mesh structures; the model loaders take the records further.
// Pure functions, safe on any thread.
//
// A file that cannot be read as a whole model is rejected with util::exception naming the source:
// numbers that do not convert or are not finite, lines with fewer values than their keyword needs,
// faces of one or two corners, and face indices outside their lists (0, negative, not a number, or
// past the end), so no consumer ever indexes outside what the file holds.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "math_src/vec.h"

namespace gfx {

// One material of an MTL file: twelve floats in file-keyword order; 0 where the file gives nothing.
struct ObjMaterial {
    float Ns = 0.0f;       // specular exponent
    math::Vec3<float> Ka;  // ambient colour, red, green, blue
    math::Vec3<float> Kd;  // diffuse colour: the part colour the renderers draw with
    math::Vec3<float> Ks;  // specular colour
    float d = 0.0f;        // opacity
    float illum = 0.0f;    // illumination model number, as a float

    friend bool operator==(ObjMaterial const&, ObjMaterial const&) = default;
};
static_assert(sizeof(ObjMaterial) == 48);

// One group of an OBJ file: every corner of every face, in face order. Three consecutive positions
// form one triangle (quads arrive cut into two triangles).
struct ObjParsedGroup {
    std::vector<math::Vec3<double>> positions;
    std::vector<math::Vec2<double>> texture_coords;  // of the corners that name one, in corner order
    std::vector<math::Vec3<double>> normals;         // of the corners that name one, in corner order
    std::string material_name;                       // lower-case; empty without a "usemtl " line
};

// Ordered byte-wise by name, as every consumer visits them.
using obj_groups_t = std::map<std::string, ObjParsedGroup>;
using obj_materials_t = std::map<std::string, ObjMaterial>;

// The groups of the OBJ text that have at least one face. Faces before any "o " line belong to
// "no_name"; an "o " name that comes back continues its earlier group. `source_name` names the file
// in errors.
obj_groups_t ParseObjGroups(std::string_view text, std::string_view source_name);

// The materials of the MTL text (empty text: empty table). Values before any "newmtl" line belong to
// the material with the empty name. `source_name` names the file in errors.
obj_materials_t ParseMtlMaterials(std::string_view text, std::string_view source_name);

// One number token: leading blanks skipped, trailing characters ignored ("2x" reads 2). A token that
// does not convert fails the assertion "f.has_value()" with "parse double: " and the token.
double StringToDouble(std::string const& token);

// The line after its first word, split at blanks, empty pieces dropped: "v 1  2 3" gives {1, 2, 3}.
std::vector<std::string> SplitLineArguments(std::string_view line);

}  // namespace gfx
