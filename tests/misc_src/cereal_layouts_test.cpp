/*
 * Pins the bytes that cereal's portable binary archive writes for Vec3 and std::optional, then
 * loads those bytes back to check that reading mirrors writing. The expected strings are put
 * together from raw float bytes, and the archive's leading endianness byte is skipped with
 * substr(1).
 */
#include "misc_src/cereal_layouts.h"

#include <gtest/gtest.h>

#include <cereal/archives/portable_binary.hpp>

#include <cstring>
#include <sstream>

namespace {

template <typename T>
std::string archived(T const& value) {
    std::ostringstream out;
    {
        // The inner scope destroys the archive before the text is taken, because cereal promises
        // complete output only after that.
        cereal::PortableBinaryOutputArchive ar(out);
        ar(value);
    }
    return out.str();
}

template <typename T>
T restored(std::string const& bytes) {
    std::istringstream in(bytes);
    cereal::PortableBinaryInputArchive ar(in);
    T value{};
    ar(value);
    return value;
}

std::string float_bytes(float f) {
    std::string s(4, '\0');
    std::memcpy(s.data(), &f, 4);  // the portable archive is little-endian, as is this machine
    return s;
}

TEST(CerealLayouts, Vec3IsItsThreeFloatsInOrder) {
    math::Vec3<float> const v{1.5f, -2.0f, 3.25f};
    // The portable archive starts with one byte naming the writer's endianness.
    std::string const bytes = archived(v);
    EXPECT_EQ(bytes.substr(1), float_bytes(1.5f) + float_bytes(-2.0f) + float_bytes(3.25f));
    EXPECT_EQ(restored<math::Vec3<float>>(bytes), v);
}

TEST(CerealLayouts, OptionalIsAPresenceByteThenTheValue) {
    std::string const present = archived(std::optional<float>(0.5f));
    EXPECT_EQ(present.substr(1), std::string("\x01", 1) + float_bytes(0.5f));
    EXPECT_EQ(restored<std::optional<float>>(present), std::optional<float>(0.5f));

    std::string const absent = archived(std::optional<std::uint32_t>());
    // The explicit length keeps the zero byte; built from the bare literal, the string would be
    // empty.
    EXPECT_EQ(absent.substr(1), std::string("\x00", 1));
    EXPECT_EQ(restored<std::optional<std::uint32_t>>(absent), std::nullopt);
}

}  // namespace
