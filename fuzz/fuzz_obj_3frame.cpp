// A three-frame animated model (one OBJ file, groups frame0..frame2), through its whole loader.

#include "fuzz_support.h"
#include "gfx_src/obj_3frame_animation.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    zuv_fuzz::expect_failures(
        [&] { (void)gfx::LoadObj3FrameAnimationFromText("fuzz_bird.obj", zuv_fuzz::as_text(data, size)); });
    return 0;
}
