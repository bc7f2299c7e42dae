#include "gfx_src/obj_3frame_animation.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "gfx_src/obj_test_models.h"
#include "support/test_support.h"
#include "util_src/exception.h"

namespace {

using test::obj_object_t;
using v3 = math::Vec3<double>;
using triangles_t = std::vector<std::array<v3, 3>>;

// Two triangles sharing an edge, lifted by `dz`.
triangles_t sheet(double dz) {
    return {{{{0, 0, dz}, {1, 0, dz}, {0, 1, dz}}}, {{{1, 0, dz}, {1, 1, dz}, {0, 1, dz}}}};
}

// The first use: three groups of one soup become six vertex streams and three strip streams.
TEST(Obj3FrameAnimation, FramesBecomeInterleavedStreams) {
    std::string const text = test::obj_text({{"frame0", sheet(0), ""}, {"frame1", sheet(1), ""}, {"frame2", sheet(2), ""}});
    gfx::ObjVBO const model = gfx::LoadObj3FrameAnimationFromText("flap.obj", text);

    gl::GLVBOHolder const& vb = model.vertex_buffer;
    EXPECT_EQ(vb.vertex_count(), 6u);
    EXPECT_EQ(vb.stride(), 60u);
    std::vector<gl::VertexAttribLayout> const vertex_layout = {{0, 3, 12, GL_FLOAT},  {12, 3, 6, GL_SHORT},
                                                               {20, 3, 12, GL_FLOAT}, {32, 3, 6, GL_SHORT},
                                                               {40, 3, 12, GL_FLOAT}, {52, 3, 6, GL_SHORT}};
    EXPECT_EQ(vb.layout(), vertex_layout);
    std::vector<gl::VertexAttribLayout> const strip_layout = {{0, 3, 12, GL_FLOAT}, {12, 3, 12, GL_FLOAT}, {24, 3, 12, GL_FLOAT}};
    EXPECT_EQ(model.strip_buffer.layout(), strip_layout);
    EXPECT_EQ(model.strip_buffer.stride(), 36u);
    for (std::size_t f = 0; f < 3; ++f) {
        EXPECT_EQ(test::vertex_element<test::vec3f>(vb, 0, 20 * f).z, float(f)) << f;
        EXPECT_EQ(test::vertex_element<test::vec3f>(model.strip_buffer, 0, 12 * f).z, float(f)) << f;
    }

    ASSERT_EQ(model.parts.size(), 1u);
    gfx::ObjGroup const& part = model.parts[0];
    EXPECT_EQ(part.name, "animation_frame");
    EXPECT_EQ(part.first_vertex, 0u);
    EXPECT_EQ(part.vertex_count, 6u);
    EXPECT_EQ(part.bounds.max, (math::Vec3<float>{-1, 0, 0}));
    // The box covers every frame, not frame 0 alone.
    EXPECT_EQ(model.corners[0], (math::Vec3<float>{0, 0, 0}));
    EXPECT_EQ(model.corners[7], (math::Vec3<float>{1, 1, 2}));
}

TEST(Obj3FrameAnimation, FramesAreFoundByNamePrefix) {
    // frame0_a stands for frame 0; frame1_ignore is skipped although it sorts after frame1.
    std::string const text = test::obj_text({{"frame0_a", sheet(0), ""},
                                             {"frame1", sheet(1), ""},
                                             {"frame1_ignore", sheet(5), ""},
                                             {"frame2", sheet(2), ""},
                                             {"wings", sheet(9), ""}});
    gfx::ObjVBO const model = gfx::LoadObj3FrameAnimationFromText("prefix.obj", text);
    EXPECT_EQ(test::vertex_element<test::vec3f>(model.vertex_buffer, 0, 0).z, 0.0f);
    EXPECT_EQ(test::vertex_element<test::vec3f>(model.vertex_buffer, 0, 20).z, 1.0f);
    EXPECT_EQ(model.corners[7].z, 2.0f);
}

TEST(Obj3FrameAnimation, FilesThatCannotAnimateAreRejected) {
    triangles_t const one = {sheet(1)[0]};
    struct case_t {
        char const* name;
        std::vector<obj_object_t> groups;
        std::vector<std::string> message_pieces;
    };
    case_t const cases[] = {
        {"no frame 2", {{"frame0", sheet(0), ""}, {"frame1", sheet(1), ""}}, {"frame2 != nullptr", "short.obj"}},
        {"no frame 0", {{"frame1", sheet(1), ""}, {"frame2", sheet(2), ""}}, {"frame0 != nullptr"}},
        {"frame 1 shorter", {{"frame0", sheet(0), ""}, {"frame1", one, ""}, {"frame2", sheet(2), ""}},
         {"shorter than frame0", "short.obj", "frame1: 3"}},
        {"frame 2 shorter", {{"frame0", sheet(0), ""}, {"frame1", sheet(1), ""}, {"frame2", one, ""}},
         {"shorter than frame0", "short.obj", "frame2: 3"}},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.name);
        test::LogCapture log;
        try {
            gfx::LoadObj3FrameAnimationFromText("short.obj", test::obj_text(c.groups));
            ADD_FAILURE() << "loaded";
        } catch (util::exception const& e) {
            for (std::string const& piece : c.message_pieces)
                EXPECT_NE(std::string(e.what()).find(piece), std::string::npos) << piece << " in " << e.what();
        }
    }
}

TEST(Obj3FrameAnimation, LongerLaterFramesUseFrameZerosVertexCount) {
    triangles_t longer = sheet(1);
    longer.push_back({{{5, 5, 1}, {6, 5, 1}, {5, 6, 1}}});
    std::string const text = test::obj_text({{"frame0", sheet(0), ""}, {"frame1", longer, ""}, {"frame2", sheet(2), ""}});
    test::LogCapture log;
    gfx::ObjVBO const model = gfx::LoadObj3FrameAnimationFromText("long.obj", text);
    EXPECT_EQ(model.vertex_buffer.vertex_count(), 6u);
}

TEST(Obj3FrameAnimation, FrameThatSplitsWeldedCornersFallsBackToFrameZero) {
    triangles_t apart = sheet(2);
    for (auto& p : apart[1]) p.x += 3;  // the second triangle no longer shares the edge
    std::string const text = test::obj_text({{"frame0", sheet(0), ""}, {"frame1", sheet(1), ""}, {"frame2", apart, ""}});
    test::LogCapture log;
    gfx::ObjVBO const model = gfx::LoadObj3FrameAnimationFromText("split.obj", text);
    std::vector<std::string> const lines = log.lines_with("Strip loading error for three frame animation");
    ASSERT_EQ(lines.size(), 1u);
    std::size_t const n = model.strip_buffer.vertex_count();
    EXPECT_EQ(n, 4u);  // frame 0's strip: two triangles over one edge
    // The strip length, the frame and how many welded corners it moves apart.
    EXPECT_NE(lines[0].find("animation 4 frame 2 splits 2 welded corners"), std::string::npos) << lines[0];
    for (std::size_t f = 1; f < 3; ++f)
        EXPECT_EQ(test::positions_at(model.strip_buffer, 12 * f), test::positions_at(model.strip_buffer, 0)) << f;
}

// The strip must pair the frames corner by corner, as the vertex buffer does. Frame 1 lists the quad's
// corners from the second one on, so its soup corner i is the frame-0 corner i moved one corner along
// and lifted; frame 2 scales the quad. Welded on its own, frame 1 would sort and strip its corners in
// an order of its own.
TEST(Obj3FrameAnimation, StripPairsTheSameCornerInEveryFrame) {
    std::string const text =
        "o frame0\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n"
        "o frame1\nv 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\nf 6 7 8 5\n"
        "o frame2\nv 0 0 2\nv 2 0 2\nv 2 2 2\nv 0 2 2\nf 9 10 11 12\n";
    // Per corner of the quad: where frames 0, 1 and 2 put it.
    std::vector<std::array<test::vec3f, 3>> const corners = {
        {{{0, 0, 0}, {1, 0, 1}, {0, 0, 2}}},
        {{{1, 0, 0}, {1, 1, 1}, {2, 0, 2}}},
        {{{1, 1, 0}, {0, 1, 1}, {2, 2, 2}}},
        {{{0, 1, 0}, {0, 0, 1}, {0, 2, 2}}},
    };
    auto const corner_of = [&](test::vec3f const& frame0) -> std::array<test::vec3f, 3> const* {
        for (auto const& c : corners)
            if (c[0] == frame0) return &c;
        return nullptr;
    };
    test::LogCapture log;
    gfx::ObjVBO const model = gfx::LoadObj3FrameAnimationFromText("turn.obj", text);
    EXPECT_TRUE(log.lines_with("Strip loading error").empty());

    // The vertex buffer pairs soup corners by index: the table above describes the file.
    ASSERT_EQ(model.vertex_buffer.vertex_count(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        auto const* c = corner_of(test::vertex_element<test::vec3f>(model.vertex_buffer, i, 0));
        ASSERT_NE(c, nullptr) << i;
        for (std::size_t f = 1; f < 3; ++f)
            EXPECT_EQ(test::vertex_element<test::vec3f>(model.vertex_buffer, i, 20 * f), (*c)[f]) << i << " frame " << f;
    }
    ASSERT_EQ(model.strip_buffer.vertex_count(), 4u);
    for (std::size_t k = 0; k < 4; ++k) {
        auto const* c = corner_of(test::vertex_element<test::vec3f>(model.strip_buffer, k, 0));
        ASSERT_NE(c, nullptr) << k;
        for (std::size_t f = 1; f < 3; ++f)
            EXPECT_EQ(test::vertex_element<test::vec3f>(model.strip_buffer, k, 12 * f), (*c)[f]) << k << " frame " << f;
    }
}

TEST(Obj3FrameAnimation, NormalsLeanTowardsTheFlatNormalOfEachTriangle) {
    // Two triangles folded at a right angle along the x axis: their shared corners have flat normals
    // f1 = (0, 0, 1) and f2 = (0, -1, 0).
    std::vector<v3> const p = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 0}, {0, 0, -1}, {5, 5, 5}, {6, 5, 5}, {5, 6, 5}};
    std::vector<v3> const n = gfx::ComputeFrameNormals(p);
    v3 const f1{0, 0, 1}, f2{0, -1, 0};
    v3 const mean = (f1 + f2) / std::sqrt(2.0);
    auto const expect_near = [](v3 const& got, v3 const& want, char const* what) {
        EXPECT_NEAR(got.x, want.x, 1e-7) << what;
        EXPECT_NEAR(got.y, want.y, 1e-7) << what;
        EXPECT_NEAR(got.z, want.z, 1e-7) << what;
    };
    expect_near(n[0], f1 * 0.95 + mean * 0.05, "shared corner, first triangle");
    expect_near(n[4], f2 * 0.95 + mean * 0.05, "shared corner, second triangle");
    expect_near(n[2], f1, "corner of one triangle only");
    expect_near(n[7], f1, "lone triangle");
}

TEST(Obj3FrameAnimation, NormalsSmoothOverCornersWithinOneCentimetre) {
    // A corner of triangle A = (0, 0, 1) at the origin and a corner of triangle B = (0, 1, 0) at
    // `offset`: the origin's normal leans towards B's only when the two corners are within 0.01.
    struct case_t {
        v3 offset;
        bool shared;
    };
    std::array<case_t, 9> const cases = {{
        {{0.0099, 0, 0}, true},
        {{-0.0099, 0, 0}, true},
        {{0, 0.0099, 0}, true},
        {{0, 0, -0.0099}, true},
        {{0.0057, 0.0057, 0.0057}, true},    // 0.00987 away
        {{0.0101, 0, 0}, false},
        {{0, 0, -0.0101}, false},
        {{0.0058, 0.0058, 0.0058}, false},   // 0.01005 away
        {{0, 0.5, 0}, false},                // same x, far in y
    }};
    v3 const f1{0, 0, 1}, f2{0, 1, 0};
    v3 const mean = (f1 + f2) / std::sqrt(2.0);
    for (case_t const& c : cases) {
        v3 const d = c.offset;
        std::vector<v3> const p = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, d, d + v3{0, 0, -1}, d + v3{-1, 0, 0}};
        v3 const n = gfx::ComputeFrameNormals(p)[0];
        v3 const want = c.shared ? f1 * 0.95 + mean * 0.05 : f1;
        EXPECT_NEAR(n.x, want.x, 1e-7) << d.x << " " << d.y << " " << d.z;
        EXPECT_NEAR(n.y, want.y, 1e-7) << d.x << " " << d.y << " " << d.z;
        EXPECT_NEAR(n.z, want.z, 1e-7) << d.x << " " << d.y << " " << d.z;
    }
}

TEST(Obj3FrameAnimation, AVertexWithoutFiniteCoordinatesSmoothsNothing) {
    double const nan = std::nan("");
    double const inf = INFINITY;
    std::vector<v3> const p = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {nan, 0, 0}, {0, inf, 0}, {0, 0, nan}};
    std::vector<v3> const n = gfx::ComputeFrameNormals(p);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(n[i], (v3{0, 0, 1})) << i;
    }
    for (std::size_t i = 3; i < 6; ++i) {
        EXPECT_EQ(n[i], (v3{0, 0, 0})) << i;
    }
}

TEST(Obj3FrameAnimation, DegenerateTrianglesGiveNoNaNNormals) {
    std::vector<v3> const p = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    for (v3 const& n : gfx::ComputeFrameNormals(p)) {
        EXPECT_TRUE(std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z));
        EXPECT_LE(math::length(n), 1.0 + 1e-12);
    }
}

TEST(Obj3FrameAnimation, MissingAssetFailsNamingIt) {
    test::LogCapture log;
    try {
        gfx::ObjVBO::LoadObj3FrameAnimation("no_such_bird.obj");
        ADD_FAILURE() << "loaded";
    } catch (util::exception const& e) {
        EXPECT_NE(std::string(e.what()).find("no_such_bird.obj"), std::string::npos) << e.what();
    }
}

}  // namespace
