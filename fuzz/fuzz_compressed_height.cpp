// The compressed terrain heights ("game_height_data_compressed"), read and expanded into the height
// grid as the editor scene loader does.

#include "fuzz_support.h"
#include "game_src/serialization/compressed_height.h"
#include "scene_part_read.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    zuv_fuzz::expect_failures([&] {
        zuv_fuzz::read_scene_part(data, size, [](std::istream& in) {
            auto const blocks = game::ns_compressed_hdata::ReadCompressedHeights(
                in, "gen_.fuzz.game_height_data_compressed.gq3.pbin");
            (void)blocks.to_marrayf_par();
        });
    });
    return 0;
}
