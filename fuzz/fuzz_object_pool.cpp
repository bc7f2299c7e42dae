// The object pool file "gen_object_pool.pbin": shared meshes and their vertex bytes (held, never
// uploaded here).

#include <span>

#include "fuzz_support.h"
#include "game_src/serialization/object_pool_file.h"
#include "gfx_src/mesh_map.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    zuv_fuzz::expect_failures([&] {
        (void)game::ns_serialization::ReadObjectPool(std::span<unsigned char const>(data, size), "gen_object_pool.pbin");
    });
    return 0;
}
