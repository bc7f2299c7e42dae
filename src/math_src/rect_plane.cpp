/*
 * Three stateless helpers: a border distance taken as the minimum over four segments, a plane
 * projection, and a row-by-row grid copy into recycled storage.
 */
#include "math_src/rect_plane.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "math_src/segment.h"

namespace math {

std::pair<float, bool> point_rect_edge_dist2(Rect<float> const& r, Vec2<float> p) {
    std::array<Line2<float>, 4> const edges = {{{{r.x0, r.y0}, {r.x1, r.y0}},
                                                {{r.x1, r.y0}, {r.x1, r.y1}},
                                                {{r.x1, r.y1}, {r.x0, r.y1}},
                                                {{r.x0, r.y1}, {r.x0, r.y0}}}};
    float best = point_segment_dist2_2d(edges[0], p);
    for (std::size_t i = 1; i < edges.size(); ++i)
        if (float const d = point_segment_dist2_2d(edges[i], p); d < best)
            best = d;
    // An inverted rectangle contains no point, though the distance to its edges is still measured.
    bool const inside = r.x0 <= p.x && p.x <= r.x1 && r.y0 <= p.y && p.y <= r.y1;
    return {best, inside};
}

Vec3<float> ProjectPointOnPlane(Vec3<float> const& p, Vec3<float> const& n, Vec3<float> const& x) {
    // The dot product is the signed distance only for unit n: with n = (0, 0, 2), p at the origin
    // and x = (0, 0, 1), z becomes -3.
    return x - n * dot(n, x - p);
}

marray<unsigned char> CopyGridRegion(marray<unsigned char> const& source, Rect<std::int32_t> rect,
                                     marray<unsigned char> spare) {
    marray_size_t const size = source.size();
    std::int32_t const x0 = std::clamp(rect.x0, 0, size.width);
    std::int32_t const y0 = std::clamp(rect.y0, 0, size.height);
    // The lower bound x0 keeps the width from going negative: in a grid 10 wide, x0 = 5 and x1 = 2
    // give x1 = 5 and w = 0.
    std::int32_t const x1 = std::clamp(rect.x1, x0, size.width);
    std::int32_t const y1 = std::clamp(rect.y1, y0, size.height);
    std::int32_t const w = x1 - x0;
    std::int32_t const h = y1 - y0;
    // Take the spare's storage: its capacity survives, its old bytes are all overwritten below.
    std::vector<unsigned char> cells = std::move(const_cast<std::vector<unsigned char>&>(spare.data()));
    cells.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    // Zero width skips the copy, since x0 may then equal the source width and name no cell.
    for (std::int32_t row = 0; row < h && w > 0; ++row)
        std::memcpy(cells.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(w),
                    source.data().data() + grid_index(size, x0, y0 + row), static_cast<std::size_t>(w));
    return marray<unsigned char>({w, h}, std::move(cells));
}

}  // namespace math
