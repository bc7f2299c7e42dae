#pragma once
// OBJ model loading: one OBJ asset and its MTL file become a gfx::ObjVBO with one part per part name,
// smooth normals, occlusion-texture coordinates and one triangle strip.
//
//   gfx::ObjVBO model = gfx::LoadObjNew("house_church0.obj", 0, 0.95f);   // crease coordinates
//   gfx::ObjVBO bird = gfx::LoadObjNew("moving_snowball0.obj", 1, 0.25f);  // planar coordinates
//
// Objects become parts by name: an object's part name is its name up to and including the first "_"
// (wheel_left and wheel_right form the part wheel_), except that names starting "id_" stay whole
// (id_lamp_1 and id_lamp_2 stay two parts). Objects whose name contains "ignore" are dropped. Parts
// whose names start with "id_", "id.", "snow" or "vissnow" are drawn but cast nothing into the
// position-only passes (they are left out of the strip).
//
// On the way the loader welds each part's triangle soup, snaps vertices closer than 0.005 onto one,
// repairs collapsed faces, faces present in both windings and directed edges used twice, and logs what
// it repaired and what still looks wrong; the model loads all the same. It makes no GL call and keeps
// nothing between calls, so mesh factories may run it on loading threads. It starts no thread of its
// own (its loops run on the calling thread, util::par_inline_scope): to load many models faster, load
// several at once.

#include <map>
#include <string>
#include <string_view>

#include "gfx_src/basic_mesh.h"
#include "gfx_src/obj_parser.h"
#include "gfx_src/obj_vbo.h"

namespace gfx {

// One object of the file before welding.
struct ObjMesh {
    ObjMaterial material;  // all 0 when the MTL file has no material of the group's name
    ObjParsedGroup group;  // material name "undefined_material" in that case
};
using obj_meshes_t = std::map<std::string, ObjMesh>;

struct obj_basic_mesh_t {
    ObjMaterial material;
    gfx::BasicMesh mesh;
};

// Each object's soup welded into an indexed mesh; objects left without faces are dropped with the
// warning "Erasing empty mesh part".
std::map<std::string, obj_basic_mesh_t> ObjMeshesToBasicMeshes(obj_meshes_t const& meshes);

// The MTL asset beside an OBJ asset: the file name without folders, cut before its last ".", then
// ".mtl" ("models/house.obj" gives "house.mtl").
std::string MtlNameForObj(std::string_view obj_name);

// Reads the OBJ asset (looked up by file name, kestel::assets::find_vpath) and its MTL asset (none:
// every object gets "undefined_material"). `mode`: 0 crease occlusion coordinates, 1 planar; `flatness`
// from 0 (smooth) to 1 (flat shading). A missing OBJ asset or a file that does not read as a model
// throws util::exception naming it. Any thread.
ObjVBO LoadObjNew(std::string_view asset_name, int mode, float flatness);

// The same on texts already read; `obj_name` names the model in log lines and errors and gives the
// MTL name in errors.
ObjVBO LoadObjFromText(std::string_view obj_name, std::string_view obj_text, std::string_view mtl_text, int mode,
                       float flatness);

}  // namespace gfx
