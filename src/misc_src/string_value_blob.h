#pragma once
// String-value blobs: a small indented key/value text (a subset of YAML) parsed into an ordered map
// from dotted keys to raw texts. A value becomes a number only when somebody asks for it.
//
//   cam:
//     telescope:
//       fov_minmax: 20 60   # degrees
//
// gives the single entry "cam.telescope.fov_minmax" with the text "20 60". A "#" starts a comment
// anywhere (there is no quoting); a line whose value is empty opens a section at its indentation
// level (two blanks or one tab per level); "!!tag" words are dropped from values; a key repeated in
// one text keeps its last value. Parsing never fails: malformed lines become odd keys or are skipped.
//
// The number parsers read through a stream in the classic locale, so a decimal point is always ".".
// Everything here is pure and safe on any thread.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "math_src/vec.h"
#include "misc_src/snowy_material.h"

namespace misc {

// One float: none for an empty text or one that does not start with a number ("5abc" gives 5).
std::optional<float> parse_float_opt(std::string_view text);

// Blank-separated components read in order over the given start values: components after the end of
// the text keep their start values; the first one that does not convert becomes 0 and ends the
// reading, so "1 x 3" over (a, b, c, d) gives (1, 0, c, d).
math::Vec2<float> parse_vec2(std::string_view text, math::Vec2<float> start);
math::Vec3<float> parse_vec3(std::string_view text, math::Vec3<float> start);
math::Vec4<float> parse_vec4(std::string_view text, math::Vec4<float> start);

// Two floats; none unless both convert.
std::optional<misc::SnowyMaterial> parse_snowy_material(std::string_view text);

namespace ns_stringvalue {

// The type of an entry whose text has not been converted; every entry the parser makes is one.
struct UnparsedType {
    friend bool operator==(UnparsedType, UnparsedType) = default;
};

struct string_value {
    using typed_t = std::variant<UnparsedType, float, math::Vec2<float>, math::Vec3<float>, math::Vec4<float>,
                                 misc::SnowyMaterial>;
    typed_t typed;
    // The value's text from the blob, trimmed.
    std::string text;
};

class string_value_blob {
public:
    using UnparsedType = ns_stringvalue::UnparsedType;
    // Byte-wise key order (a shorter key first on a common prefix); lookups take views.
    using map_t = std::map<std::string, string_value, std::less<>>;

    string_value_blob() = default;
    explicit string_value_blob(std::string_view text);

    string_value const* find(std::string_view key) const;

    map_t values;
};

// The entries whose key is longer than `prefix` and starts with it, re-keyed without the prefix and
// the one separator character after it ("winter.fog" under "winter" becomes "fog"); entries left
// with an empty key are skipped.
string_value_blob extract_prefixed(string_value_blob const& blob, std::string_view prefix);

}  // namespace ns_stringvalue
}  // namespace misc

// Typed reads of blob entries. An absent key leaves `out` unchanged; an entry already holding the
// requested type gives that value; otherwise the text is parsed and `out` is written only when the
// parse succeeds (vectors: seeded with zeros, written partly read). Nothing is cached in the blob.
namespace misc::property_map {

using misc::ns_stringvalue::string_value;
using misc::ns_stringvalue::string_value_blob;

void value_as_float(string_value const& value, float& out);
void value_as_vec4(string_value const& value, math::Vec4<float>& out);

void get_float(string_value_blob const& blob, std::string_view key, float& out);
void get_vec2(string_value_blob const& blob, std::string_view key, math::Vec2<float>& out);
void get_vec3(string_value_blob const& blob, std::string_view key, math::Vec3<float>& out);
void get_vec4(string_value_blob const& blob, std::string_view key, math::Vec4<float>& out);
void get_snowy_material(string_value_blob const& blob, std::string_view key, misc::SnowyMaterial& out);

}  // namespace misc::property_map
