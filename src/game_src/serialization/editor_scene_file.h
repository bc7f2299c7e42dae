#pragma once
// The scene part file ("scene"/"pbin"): the placed game items, the scene's world box and the sun
// direction. After the archive's byte-order flag:
//
//   item count (u64), item records, bounding-box record, sun direction x, y (f32)
//
// An item record: a leading 32-bit value (ignored), the sub-type name (string), pos_, scale_ (three
// f32 each), rot_z_, rot_x_ (f32), offset_ (three f32), ints_ (six i32), values_ (u64 count, then the
// f32 values: the first four are kept), text_ (string), int_param_ (i32), float_param_ (f32), flag_
// (u8, nonzero is true), properties_ (u64 count, then key and value strings; a repeated key keeps
// its first value) and a trailing 32-bit value (ignored).

#include <iosfwd>
#include <span>
#include <string>
#include <vector>

#include "game_src/scene/game_item.h"
#include "math_src/bounds.h"
#include "math_src/vec.h"

namespace game::ns_serialization {

// What the scene-file task hands to the editor scene loader.
struct SceneParts {
    std::vector<GameItem> items_;
    math::Vec2<float> world_min_;
    math::Vec2<float> world_max_;
    math::Vec2<float> sun_polar_;  // (length, angle) of the stored sun direction
};

// Reads the file from `in`; `file` names it in error texts. Each item field is read tolerantly: a
// short read keeps the field's previous value and reading goes on (the box that follows the items
// then fails the load). A sub-type name the catalogue does not hold fails "subtype.has_value()"; a
// count or length larger than the bytes that remain fails naming the file. Item texts are
// normalised (NormaliseItemText).
SceneParts ReadSceneFile(std::istream& in, std::string const& file);

// The file's bytes for these items, world box and sun direction (x, y in the ground plane).
std::vector<unsigned char> WriteSceneFile(std::span<GameItem const> items, math::BoundingBox const& bounds,
                                          math::Vec2<float> sun_direction);

// Tabs and line breaks removed, "__" folded to "_", the two characters "\n" and the word " linebreak "
// written as " _linebreak_ ", runs of blanks folded to one, blanks trimmed from both ends.
std::string NormaliseItemText(std::string text);

// (length, angle) of a stored sun direction; a direction of squared length at most 2^-21 becomes
// (0.05, 0.05) first, and a non-finite angle gives (0, 0).
math::Vec2<float> SunPolarFromDirection(math::Vec2<float> direction);

}  // namespace game::ns_serialization
