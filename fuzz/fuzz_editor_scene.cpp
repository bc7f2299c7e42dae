// The scene part file ("gen_.<scene>.scene.gq<N>.pbin"): placed items, world box, sun direction.

#include "fuzz_support.h"
#include "game_src/serialization/editor_scene_file.h"
#include "scene_part_read.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    zuv_fuzz::expect_failures([&] {
        zuv_fuzz::read_scene_part(data, size, [](std::istream& in) {
            (void)game::ns_serialization::ReadSceneFile(in, "gen_.fuzz.scene.gq3.pbin");
        });
    });
    return 0;
}
