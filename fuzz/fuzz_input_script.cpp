// An input script (--script FILE) of the headless host.

#include "application_src/input_script.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    zuv_fuzz::expect_failures([&] { (void)app::parse_input_script(std::string(zuv_fuzz::as_text(data, size))); });
    return 0;
}
