// A grey image part of a scene (material index, environment occlusion, avoid data: PNG), decoded by
// the checking grey decoder the part loaders call, then turned into the avoid bits.

#include "fuzz_support.h"
#include "game_src/serialization/part_loaders.h"
#include "misc_src/png_io.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    zuv_fuzz::expect_failures([&] {
        math::marray<unsigned char> const grey = misc::load_png_grey_u8_or_throw(zuv_fuzz::as_bytes(data, size));
        (void)game::ns_serialization::AvoidBitsFromGrey(grey);
    });
    return 0;
}
