// An OBJ model through the whole model loader (parse, weld, repair, normals, occlusion coordinates,
// strip), with a small MTL file naming the materials the seeds use. The mode (crease or planar
// coordinates) comes from the input's length so both paths are fuzzed without spending a byte.

#include "fuzz_support.h"
#include "gfx_src/obj_loader.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    static constexpr std::string_view mtl = "newmtl snow\nKd 0.9 0.9 1\nd 1\nnewmtl wood\nKd 0.5 0.3 0.1\n";
    int const mode = static_cast<int>(size & 1);
    zuv_fuzz::expect_failures(
        [&] { (void)gfx::LoadObjFromText("fuzz.obj", zuv_fuzz::as_text(data, size), mtl, mode, 0.95f); });
    return 0;
}
