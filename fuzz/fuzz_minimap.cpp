// The minimap part file ("minimap").

#include "fuzz_support.h"
#include "game_src/serialization/minimap_file.h"
#include "scene_part_read.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    zuv_fuzz::expect_failures([&] {
        // The minimap read is discarded; only the reading itself is exercised.
        zuv_fuzz::read_scene_part(data, size, [](std::istream& in) {
            (void)game::ns_serialization::ReadMinimapFile(in, "gen_.fuzz.minimap.gq3.pbin");
        });
    });
    // Zero lets libFuzzer add the input to its corpus; -1 would keep it out.
    return 0;
}
