// An MTL material file, as the model loader reads the one beside each OBJ model.

#include "fuzz_support.h"
#include "gfx_src/obj_parser.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    zuv_fuzz::expect_failures([&] { (void)gfx::ParseMtlMaterials(zuv_fuzz::as_text(data, size), "fuzz.mtl"); });
    return 0;
}
