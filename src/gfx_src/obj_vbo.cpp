/*
 * Describes a model's separate attribute arrays as the streams of one vertex buffer, and reduces a
 * point set to its eight box corners. The two functions share no state.
 */
#include "gfx_src/obj_vbo.h"

#include "gl_src/gl_headers.h"
#include "util_src/exception.h"

namespace gfx {

void BuildPartsVBO(ObjVBO& model, std::span<math::Vec3<float> const> positions,
                   std::span<packed_normal_t const> normals, std::span<packed_occlusion_t const> occlusion) {
    auto const vertex_count = static_cast<std::uint32_t>(positions.size());
    // One vertex count serves every stream, so a shorter array would be read past its end; an
    // empty one just means the attribute is absent.
    KESTEL_ASSERT_MSG(normals.empty() || normals.size() == positions.size(),
                      "normals:" << normals.size() << "positions:" << positions.size());
    KESTEL_ASSERT_MSG(occlusion.empty() || occlusion.size() == positions.size(),
                      "occlusion:" << occlusion.size() << "positions:" << positions.size());
    // The push order fixes the layout: without normals, the occlusion bytes follow the positions
    // directly, at offset 12 instead of 18.
    gl::VertexData data{.vertex_count = vertex_count, .streams = {}};
    if (!positions.empty())
        data.streams.push_back({positions.data(), 12, 3, GL_FLOAT, 4});
    if (!normals.empty())
        data.streams.push_back({normals.data(), 6, 3, GL_SHORT, 2});
    if (!occlusion.empty())
        data.streams.push_back({occlusion.data(), 2, 2, GL_UNSIGNED_BYTE, 1});
    model.vertex_buffer = gl::GLVBOHolder(data);
}

std::vector<math::Vec3<float>> ModelBoxCorners(std::span<math::Vec3<float> const> points) {
    if (points.empty())
        return std::vector<math::Vec3<float>>(8);
    std::array<math::Vec3<float>, 8> const corners = math::box_corners(math::make_bounds_sphere(points));
    return {corners.begin(), corners.end()};
}

}  // namespace gfx
