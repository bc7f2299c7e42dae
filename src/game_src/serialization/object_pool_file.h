#pragma once
// The object pool file "gen_object_pool.pbin": meshes that several renderers share, baked by the
// content tools and read at start-up into the game's gfx::MeshMap. No GL object is made here; the
// buffers are uploaded later on the GL thread.
//
// After the archive's byte-order flag (serialization/binary_io.h): name count N (u64) and N names
// (ascending byte order, no repeats); record count (u64, equal to N) and N multi-buffers. A
// multi-buffer: entry count (u64) and the entries; vertex count and strip count (u32 each); the vertex
// and the strip layout (attribute count, u64, then four u32 per attribute: offset, GL type, component
// count, byte size); vertex bytes and strip bytes (byte count, u64, then the bytes). An entry: mesh
// name; part count (u64) and the parts; corner count (u64) and the corners; bounds (box record); five
// i32: 0, first strip vertex, strip vertex count, first vertex, vertex count; band count (u64) and
// the band boxes. A part: name; first vertex and vertex count (i32); material name; the material's
// specular exponent (its f32 bits as an i32); ambient, diffuse and specular colours (3 x f32 each);
// opacity and illumination model (f32 bits as i32 each); colour (3 x f32); bounds (box record);
// position count (u64) and positions (3 x f32); face count (u64) and faces (3 x i32).
//
//   gfx::MeshMap pool;
//   ns_serialization::LoadObjectPool(pool);     // loading step, any thread
//   pool.GetOrInsert("vnf").Find("basic_meshes_uv_sphere");

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gfx {
class MeshMap;
}

namespace game::ns_serialization {

inline constexpr std::string_view kObjectPoolFileName = "gen_object_pool.pbin";

// The pool held in `bytes`. Every count is checked against the bytes that remain before anything is
// sized; names that are not ascending, a record count other than the name count, a buffer whose
// bytes are not a whole number of its elements, a vertex attribute that glVertexAttribPointer could
// not read inside one element of its buffer (gl::attribute_fits_vertex), and an entry or part whose
// range lies outside its buffer fail. Part names are lower-cased; of a mesh name repeated in a
// record the first entry counts. Errors throw util::exception naming `file` (a short file: cereal's text with it).
gfx::MeshMap ReadObjectPool(std::span<unsigned char const> bytes, std::string const& file);

// The file of `pool` (what ReadObjectPool reads back), in the given byte order.
std::vector<unsigned char> WriteObjectPool(gfx::MeshMap const& pool, bool little_endian = true);

// The loading step: reads the asset into `pool`, replacing its contents. An absent asset is no error:
// the pool is left as it was and the answer is false. A file that does not read throws
// util::exception with the reader's text and leaves the pool as it was.
bool LoadObjectPool(gfx::MeshMap& pool);

}  // namespace game::ns_serialization
