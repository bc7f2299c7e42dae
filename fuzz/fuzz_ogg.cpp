// An Ogg Vorbis sound decoded whole at load time.

#include "fuzz_support.h"
#include "kestel_src/ogg_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    zuv_fuzz::expect_failures([&] { (void)kestel::ogg_decode_all_s16(zuv_fuzz::as_bytes(data, size)); });
    return 0;
}
