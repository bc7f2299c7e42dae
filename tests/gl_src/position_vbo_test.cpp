/*
 * Checks the byte layout make_position_vbo gives to positions, with and without one extra float
 * per vertex.
 */
#include "gl_src/position_vbo.h"

#include <gtest/gtest.h>

#include <GLES3/gl3.h>

#include <cstring>

#include "support/test_support.h"
#include "util_src/exception.h"

namespace {

TEST(PositionVbo, InterleavesOneValueAfterEachPosition) {
    std::vector<math::Vec3<float>> const positions{{1, 2, 3}, {4, 5, 6}};
    std::vector<float> const values{0.25f, 0.75f};
    gl::GLVBOHolder const h = gl::make_position_vbo(positions, values);
    // Each entry reads offset, components, bytes, type: the position fills bytes 0 to 11 and the
    // value bytes 12 to 15, hence the stride of 16.
    EXPECT_EQ(h.layout(), (std::vector<gl::VertexAttribLayout>{{0, 3, 12, GL_FLOAT}, {12, 1, 4, GL_FLOAT}}));
    EXPECT_EQ(h.stride(), 16u);
    EXPECT_EQ(h.vertex_count(), 2u);
    float const want[] = {1, 2, 3, 0.25f, 4, 5, 6, 0.75f};
    // This must stop the test on a mismatch, because memcmp below reads sizeof(want) bytes from
    // the buffer.
    ASSERT_EQ(h.raw_data().size(), sizeof(want));
    EXPECT_EQ(std::memcmp(h.raw_data().data(), want, sizeof(want)), 0);
}

TEST(PositionVbo, WithoutValuesHoldsPositionsAlone) {
    std::vector<math::Vec3<float>> const positions{{1, 2, 3}};
    gl::GLVBOHolder const h = gl::make_position_vbo(positions);
    EXPECT_EQ(h.layout(), (std::vector<gl::VertexAttribLayout>{{0, 3, 12, GL_FLOAT}}));
    EXPECT_EQ(h.stride(), 12u);
}

TEST(PositionVbo, ValueCountMustMatchThePositions) {
    test::LogCapture log;
    // Two positions with one value: the counts differ.
    EXPECT_THROW(gl::make_position_vbo({{1, 2, 3}, {4, 5, 6}}, {1.0f}), util::exception);
}

}  // namespace
