// An Ogg Vorbis sound streamed: opened, then windows asked for as the mixer asks (in order, then a
// seek back, one past the end, and a window larger than a device buffer).

#include "fuzz_support.h"
#include "kestel_src/ogg_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    zuv_fuzz::expect_failures([&] {
        kestel::ogg_decoder decoder(zuv_fuzz::as_bytes(data, size));
        std::uint64_t const total = decoder.total_frames();
        for (std::uint64_t start = 0; start < 4 * 512; start += 512) decoder.fill_window(start, 512);
        decoder.fill_window(total / 2, 256);
        decoder.fill_window(0, 128);
        decoder.fill_window(total + 10, 64);
        decoder.fill_window(0, 4096);
    });
    return 0;
}
