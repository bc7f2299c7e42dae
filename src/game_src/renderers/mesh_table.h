#pragma once
// The globals' table of multi-part meshes by name: each record holds named mesh parts. The item
// renderers take it when a scene is installed, and the session info finds a sub-type's mesh part in
// it by name. Only the part names and index ranges exist so far; the vertex buffers join them with
// the mesh loader.

#include <cstdint>
#include <string>
#include <vector>

namespace game {

struct mesh_part_t {
    std::string name_;
    std::uint32_t index_start_ = 0;
    std::uint32_t index_count_ = 0;
};

struct mesh_record_t {
    std::vector<mesh_part_t> parts_;
};

// Names sorted, records beside them.
struct mesh_table_t {
    std::vector<std::string> names_;
    std::vector<mesh_record_t> records_;
};

}  // namespace game
