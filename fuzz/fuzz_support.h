#pragma once
// Shared by the fuzz targets: each target is one file defining LLVMFuzzerTestOneInput, built twice,
// as a libFuzzer program (clang, scripts/build.sh fuzz) and as a replay program with replay_main.cpp
// (the ASan + UBSan test tree), so every corpus file and saved reproducer stays a test.
//
// A reader's documented failures (util::exception, cereal::Exception, fmt's format error, ...) are
// the right answer to a bad file and pass; a crash, a sanitizer report, an allocation above the
// target's cap, or a std::bad_alloc / std::length_error (a size taken from the file unchecked) fail.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zuv_fuzz {

// Runs one read; expected failures are swallowed, the others escape and end the run.
template <class F>
void expect_failures(F&& read) {
    try {
        read();
    } catch (std::bad_alloc const&) {
        throw;
    } catch (std::length_error const&) {
        throw;
    } catch (std::exception const&) {
    }
}

inline std::string_view as_text(std::uint8_t const* data, std::size_t size) {
    return {reinterpret_cast<char const*>(data), size};
}

inline std::vector<unsigned char> as_bytes(std::uint8_t const* data, std::size_t size) {
    return {data, data + size};
}

}  // namespace zuv_fuzz

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size);
