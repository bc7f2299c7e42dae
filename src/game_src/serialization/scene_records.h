#pragma once
// Values the scene files share besides their archive conventions: the box union of the block tree
// and the entity index, and a box made from its corners with centre and radius.

#include "math_src/bounds.h"
#include "math_src/vec.h"

namespace math {

// Empty when max.x < min.x. Otherwise centre (min + max) / 2 and radius half the diagonal.
BoundingBox BoxFromMinMax(Vec3<float> const& min, Vec3<float> const& max);
// a when b is empty, else b when a is empty, else the component-wise hull with centre and radius
// recomputed. The union of two empty boxes is the first.
BoundingBox BoxUnion(BoundingBox const& a, BoundingBox const& b);
inline bool IsEmpty(BoundingBox const& b) {
    return b.max.x < b.min.x;
}
// Six corner coordinates equal (centre and radius are not compared).
inline bool SameCorners(BoundingBox const& a, BoundingBox const& b) {
    return a.min == b.min && a.max == b.max;
}

}  // namespace math
