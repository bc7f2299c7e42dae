#pragma once
// Archive layouts (cereal) of two of the program's own value types, as the generated scene files,
// network messages and saved records store them in portable binary archives:
//   math::Vec3<T>: x, y, z in order.
//   std::optional of a 4-byte value: one byte, 1 when a value is present and 0 when absent, then the
//   value only when present.
// Include this, never <cereal/types/optional.hpp>, whose flag byte means the opposite. Adapter header
// for cereal: include it only where archives are written or read.

#include <cereal/cereal.hpp>

#include <cstdint>
#include <optional>

#include "math_src/vec.h"

namespace math {

template <class Archive, typename T>
void serialize(Archive& ar, Vec3<T>& v) {
    ar(v.x, v.y, v.z);
}

}  // namespace math

// Found by argument-dependent lookup through the archive type, which lives in namespace cereal.
namespace cereal {

template <class Archive, typename T>
requires(sizeof(T) == 4) void save(Archive& ar, std::optional<T> const& value) {
    std::uint8_t const present = value.has_value() ? 1 : 0;
    ar(present);
    if (value)
        ar(*value);
}

template <class Archive, typename T>
requires(sizeof(T) == 4) void load(Archive& ar, std::optional<T>& value) {
    std::uint8_t present = 0;
    ar(present);
    if (present != 0) {
        T v{};
        ar(v);
        value = v;
    } else {
        value.reset();
    }
}

}  // namespace cereal
