/*
 * Describes the positions and the optional values as separate streams, from which GLVBOHolder
 * builds one interleaved buffer.
 */
#include "gl_src/position_vbo.h"

#include "gl_src/gl_headers.h"
#include "util_src/exception.h"

namespace gl {

GLVBOHolder make_position_vbo(std::vector<math::Vec3<float>> const& positions, std::vector<float> const& values) {
    KESTEL_ASSERT_MSG(values.empty() || values.size() == positions.size(),
                      "positions:" << positions.size() << "values:" << values.size());
    // The streams borrow the vectors' memory, so both vectors must stay unchanged until the holder
    // is built. An empty vector adds no stream: positions alone give 12 bytes per vertex, with
    // values 16.
    VertexData data{.vertex_count = static_cast<std::uint32_t>(positions.size()), .streams = {}};
    if (!positions.empty())
        data.streams.push_back(VertexStream{.data = positions.data(), .element_size = 12, .component_count = 3,
                                            .component_type = GL_FLOAT, .component_size = 4});
    if (!values.empty())
        data.streams.push_back(VertexStream{.data = values.data(), .element_size = 4, .component_count = 1,
                                            .component_type = GL_FLOAT, .component_size = 4});
    return GLVBOHolder(data);
}

}  // namespace gl
