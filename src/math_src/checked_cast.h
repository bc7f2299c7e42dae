#pragma once
// Narrowing integer conversion that refuses to change the value: a negative value cast to an
// unsigned type, or a value the target cannot hold, is an assertion failure (util::exception),
// never a silent wrap.
//
//   std::size_t const n = math::checked_cast<std::size_t>(size.product());

#include <concepts>

#include "util_src/exception.h"

namespace math {

// The conversion and its check. A round trip alone misses sign changes (-1 -> 2^64 - 1 -> -1), so
// the signs are compared as well.
template <std::integral To, std::integral From>
To checked_cast_throw(From src_value) {
    To const converted = static_cast<To>(src_value);
    From const cast_back = static_cast<From>(converted);
    KESTEL_ASSERT_MSG(src_value == cast_back, "src_value:" << src_value << "cast_back:" << cast_back);
    if constexpr (std::is_signed_v<From> != std::is_signed_v<To>) {
        bool const src_negative = src_value < From{0};
        bool const converted_negative = converted < To{0};
        KESTEL_ASSERT_MSG(src_negative == converted_negative,
                          "src_value:" << src_value << "converted:" << converted);
    }
    return converted;
}

template <std::integral To, std::integral From>
To checked_cast(From src_value) {
    return checked_cast_throw<To>(src_value);
}

}  // namespace math
