// The block handler part file ("blockhandlers"): ground blocks and their vertex bytes (held, never
// uploaded here).

#include "fuzz_support.h"
#include "game_src/serialization/blockhandler_file.h"
#include "scene_part_read.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    zuv_fuzz::expect_failures([&] {
        zuv_fuzz::read_scene_part(data, size, [](std::istream& in) {
            (void)game::ns_serialization::ReadBlockHandlerFile(in, "gen_.fuzz.blockhandlers.gq3.pbin");
        });
    });
    return 0;
}
