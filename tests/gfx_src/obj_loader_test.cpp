/*
 * Runs the model loader on small OBJ texts and checks the finished model: named parts, packed
 * vertices, strip and box corners. Expected numbers follow from the shapes, often tetrahedra of
 * four faces and so twelve vertices each. Parts lie one after another in one vertex buffer, three
 * consecutive vertices to a triangle, so the checks can index it directly. Where a message is
 * expected, the log capture has to be alive before the load starts.
 */
#include "gfx_src/obj_loader.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "gfx_src/obj_3frame_animation.h"
#include "gfx_src/obj_test_models.h"
#include "math_src/vertex_pack.h"
#include "support/test_support.h"
#include "util_src/exception.h"
#include "util_src/parallel.h"

namespace {

using gfx::LoadObjFromText;
using v3 = math::Vec3<double>;
using test::obj_object_t;
using test::tetrahedron;

std::vector<std::string> part_names(gfx::ObjVBO const& model) {
    std::vector<std::string> names;
    for (gfx::ObjGroup const& p : model.parts) names.push_back(p.name);
    return names;
}

// Throws for an unknown name, so a missing part fails the test instead of dereferencing end(). The
// reference points into the model: with a temporary model it ends with the full expression, so
// copy the part to keep it longer.
gfx::ObjGroup const& part(gfx::ObjVBO const& model, std::string const& name) {
    auto const it = std::find_if(model.parts.begin(), model.parts.end(), [&](gfx::ObjGroup const& p) { return p.name == name; });
    if (it == model.parts.end()) throw std::runtime_error("no part " + name);
    return *it;
}

// Unpacks the shorts at byte 12 as (2n + 1) / 65535, split into two terms: -32768 gives -1 and
// 32767 gives 1. No short decodes to exactly 0 (a stored 0 gives about 0.000015), so callers
// compare with a tolerance or a bound.
math::Vec3<double> normal_at(gfx::ObjVBO const& model, std::size_t i) {
    auto const n = test::vertex_element<gfx::packed_normal_t>(model.vertex_buffer, i, 12);
    return {n[0] / 32767.5 + 1 / 65535.0, n[1] / 32767.5 + 1 / 65535.0, n[2] / 32767.5 + 1 / 65535.0};
}

// Mode 0 gives crease occlusion coordinates and 1 planar ones; flatness runs from 0, smooth
// normals, to 1, pure face normals.
gfx::ObjVBO load(std::string const& text, int mode = 0, float flatness = 0.95f, std::string const& mtl = "") {
    return LoadObjFromText("test.obj", text, mtl, mode, flatness);
}

// The first use: objects become named parts drawn from one interleaved buffer, with a strip and a box.
TEST(ObjLoader, ModelHasPartsBuffersAndBox) {
    std::string const mtl = "newmtl red\nKd 1 0 0\n";
    gfx::ObjVBO const model =
        load(test::obj_text({{"Base", tetrahedron({0, 0, 0}, 2.0), "Red"}, {"top", tetrahedron({0, 0, 2}), ""}}), 0, 0.95f, mtl);
    ASSERT_EQ(part_names(model), (std::vector<std::string>{"base", "top"}));
    gfx::ObjGroup const& base = part(model, "base");
    EXPECT_EQ(base.first_vertex, 0u);
    EXPECT_EQ(base.vertex_count, 12u);
    EXPECT_EQ(base.color, (math::Vec3<float>{1, 0, 0}));
    EXPECT_EQ(base.positions.size(), 4u);
    EXPECT_EQ(base.faces.size(), 4u);
    EXPECT_EQ(part(model, "top").first_vertex, 12u);
    EXPECT_EQ(base.bounds.max, (math::Vec3<float>{2, 2, 2}));

    // 20-byte vertices: position, normal, occlusion coordinate.
    gl::GLVBOHolder const& vb = model.vertex_buffer;
    EXPECT_EQ(vb.vertex_count(), 24u);
    EXPECT_EQ(vb.stride(), 20u);
    // Each entry reads byte offset, component count, byte size and type. The sizes follow without
    // a gap, 12 + 6 + 2 = 20, the stride. Reads elsewhere in these tests use the offsets 12 and 18
    // directly and depend on this layout.
    EXPECT_EQ(vb.layout(), (std::vector<gl::VertexAttribLayout>{{0, 3, 12, GL_FLOAT}, {12, 3, 6, GL_SHORT},
                                                                 {18, 2, 2, GL_UNSIGNED_BYTE}}));
    EXPECT_EQ(model.strip_buffer.layout(), (std::vector<gl::VertexAttribLayout>{{0, 3, 12, GL_FLOAT}}));
    EXPECT_FALSE(vb.flushed());

    // The corner index is three bits, 4 for x, 2 for y and 1 for z, a set bit choosing the
    // maximum. Corner 1 is thus (min x, min y, max z) = (0, 0, 3), where 3 is the top of the upper
    // tetrahedron, 2 + 1.
    ASSERT_EQ(model.corners.size(), 8u);
    EXPECT_EQ(model.corners[0], (math::Vec3<float>{0, 0, 0}));
    EXPECT_EQ(model.corners[4], (math::Vec3<float>{2, 0, 0}));
    EXPECT_EQ(model.corners[2], (math::Vec3<float>{0, 2, 0}));
    EXPECT_EQ(model.corners[1], (math::Vec3<float>{0, 0, 3}));
    EXPECT_EQ(model.corners[7], (math::Vec3<float>{2, 2, 3}));
}

TEST(ObjLoader, ObjectsBecomePartsByName) {
    struct case_t {
        char const* name;
        std::vector<std::string> objects;
        std::vector<std::string> parts;
        std::vector<std::uint32_t> vertex_counts;  // per part, 12 per tetrahedron
    };
    // Names are lower-cased and cleaned, then cut after the first underscore: "Roof.Left (2)"
    // becomes roof_left__2_ and then roof_. In the last row the two a_b objects form one group of
    // 24 vertices while a.b has 12, so the count of 12 shows which one survived.
    case_t const cases[] = {
        {"prefix up to the first underscore", {"wheel_left", "wheel_right", "roof"}, {"roof", "wheel_"}, {12, 24}},
        {"id_ names stay whole", {"id_lamp_1", "id_lamp_2"}, {"id_lamp_1", "id_lamp_2"}, {12, 12}},
        {"punctuation becomes underscores", {"Roof.Left (2)"}, {"roof_"}, {12}},
        {"ignored objects vanish", {"tree", "tree_ignore_collision"}, {"tree"}, {12}},
        {"a name that collides after cleaning keeps the first", {"a.b", "a_b", "a_b"}, {"a_"}, {12}},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<obj_object_t> objects;
        double x = 0;
        // x grows by 3 before each object, which keeps the tetrahedra apart. The two wheels share
        // a part; lying on each other they would repeat directed edges and lose faces from the
        // expected 24 vertices.
        for (std::string const& o : c.objects) objects.push_back({o, tetrahedron({x += 3, 0, 0}), ""});
        gfx::ObjVBO const model = load(test::obj_text(objects));
        EXPECT_EQ(part_names(model), c.parts);
        std::vector<std::uint32_t> counts;
        for (gfx::ObjGroup const& p : model.parts) counts.push_back(p.vertex_count);
        EXPECT_EQ(counts, c.vertex_counts);
    }
}

TEST(ObjLoader, FacesOutsideAnyObjectFormThePartNo) {
    // The parser files such faces under no_name, and the cut after the first underscore leaves
    // no_.
    gfx::ObjVBO const model = load(test::obj_text({{"", tetrahedron({0, 0, 0}), ""}}));
    EXPECT_EQ(part_names(model), (std::vector<std::string>{"no_"}));
}

TEST(ObjLoader, MaterialsComeFromTheMtlByName) {
    std::string const mtl = "newmtl wood\nNs 10\nKd 0.5 0.25 0.125\n";
    // Wood finds the entry wood regardless of case, and Kd becomes the part's colour. steel has no
    // entry, so b gets a default material rather than an error.
    gfx::ObjVBO const model = load(
        test::obj_text({{"a", tetrahedron({0, 0, 0}), "Wood"}, {"b", tetrahedron({3, 0, 0}), "steel"}}), 0, 0.95f, mtl);
    EXPECT_EQ(part(model, "a").material, (gfx::ObjMaterial{.Ns = 10, .Kd = {0.5f, 0.25f, 0.125f}}));
    EXPECT_EQ(part(model, "a").color, (math::Vec3<float>{0.5f, 0.25f, 0.125f}));
    EXPECT_EQ(part(model, "b").material, gfx::ObjMaterial{});  // "undefined_material"
    EXPECT_EQ(part(model, "b").color, (math::Vec3<float>{}));
}

// Two triangles meeting along an edge whose far corners differ by `gap` in x.
std::string shared_edge_with_gap(double gap) {
    return test::obj_text({{"sheet", {{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}, {{{1, 0, 0}, {1, 1, 0}, {gap, 1, 0}}}}, ""}});
}

TEST(ObjLoader, NearVerticesSnapOntoTheFirstListed) {
    // The snapping distance lies between 0.004 and 0.006: at the first gap the far corners merge
    // and four positions remain, at the second there are five. The surviving position is (0, 1, 0)
    // unmoved, not an average with x = 0.002.
    gfx::ObjGroup const snapped = part(load(shared_edge_with_gap(0.004)), "sheet");
    EXPECT_EQ(snapped.positions.size(), 4u);
    EXPECT_NE(std::find(snapped.positions.begin(), snapped.positions.end(), math::Vec3<float>{0, 1, 0}), snapped.positions.end());
    EXPECT_EQ(part(load(shared_edge_with_gap(0.006)), "sheet").positions.size(), 5u);
}

TEST(ObjLoader, FacePresentInBothWindingsKeepsTheOneLookingUp) {
    // The downward winding is listed first, (0, 1, 0) x (1, 0, 0) = (0, 0, -1), so keeping the
    // upward face shows that direction decides here, not order.
    gfx::ObjVBO const model =
        load(test::obj_text({{"leaf", {{{{0, 0, 1}, {0, 1, 1}, {1, 0, 1}}}, {{{0, 0, 1}, {1, 0, 1}, {0, 1, 1}}}}, ""}}));
    ASSERT_EQ(model.vertex_buffer.vertex_count(), 3u);
    EXPECT_GT(normal_at(model, 0).z, 0.99);
    EXPECT_EQ(part(model, "leaf").faces.size(), 1u);
}

TEST(ObjLoader, DirectedEdgeUsedTwiceDropsTheLaterFace) {
    test::LogCapture log;
    // Both triangles run (0,0,0) -> (1,0,0); the second folds down below the edge.
    gfx::ObjVBO const model = LoadObjFromText(
        "dup.obj", test::obj_text({{"fin", {{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}, {{{0, 0, 0}, {1, 0, 0}, {0.5, -1, -1}}}}, ""}}), "", 0,
        0.95f);
    // Neighbours in a consistently wound surface run their shared edge in opposite directions, so
    // a directed edge should occur once. Here one is repeated, and dropping a face takes the count
    // from 1 to 0. The corner (0, 1, 0) checked below belongs to the first triangle alone.
    std::vector<std::string> const lines = log.lines_with("Duplicate edges before");
    ASSERT_EQ(lines.size(), 1u) << log.text();
    EXPECT_NE(lines[0].find("Duplicate edges before 1 after 0 dup.obj : fin"), std::string::npos) << lines[0];
    ASSERT_EQ(model.vertex_buffer.vertex_count(), 3u);
    std::vector<test::vec3f> const kept = test::positions_at(model.vertex_buffer, 0);
    EXPECT_NE(std::find(kept.begin(), kept.end(), test::vec3f{0, 1, 0}), kept.end());
}

TEST(ObjLoader, DegenerateTrianglesKeepTheirPlaceWithAnUpNormal) {
    test::LogCapture log;
    // Three distinct points on a line have a zero cross product and so no normal direction;
    // straight up is used instead. The triangle stays in the buffer, unlike a face that repeats a
    // corner.
    gfx::ObjVBO const model = load(test::obj_text({{"line", {{{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}}}, ""}}));
    ASSERT_EQ(model.vertex_buffer.vertex_count(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_GT(normal_at(model, i).z, 0.99) << i;
    EXPECT_EQ(log.lines_with("Undefined triangle").size(), 1u);
}

TEST(ObjLoader, ObjectsWithoutFacesLeftAreErased) {
    test::LogCapture log;
    // spike repeats (1, 0, 0), so its single face is dropped, and the part left without faces goes
    // too.
    gfx::ObjVBO const model =
        load(test::obj_text({{"spike", {{{{0, 0, 0}, {1, 0, 0}, {1, 0, 0}}}}, ""}, {"body", tetrahedron({3, 0, 0}), ""}}));
    EXPECT_EQ(part_names(model), (std::vector<std::string>{"body"}));
    EXPECT_EQ(log.lines_with("Erasing empty mesh part spike").size(), 1u) << log.text();
}

TEST(ObjLoader, FlatnessBlendsSmoothTowardsFaceNormals) {
    std::string const text = test::obj_text({{"tet", tetrahedron({0, 0, 0}), ""}});
    gfx::ObjVBO const flat = load(text, 0, 1.0f);
    gfx::ObjVBO const smooth = load(text, 0, 0.0f);
    std::vector<test::vec3f> const p = test::positions_at(flat.vertex_buffer, 0);
    // Both vectors have a length of about 1, so a dot product near 1 means the same direction; the
    // tolerance covers the packing into shorts.
    for (std::size_t t = 0; t < p.size(); t += 3) {
        v3 const a{p[t].x, p[t].y, p[t].z}, b{p[t + 1].x, p[t + 1].y, p[t + 1].z}, c{p[t + 2].x, p[t + 2].y, p[t + 2].z};
        v3 const face = math::cross(b - a, c - a) / math::length(math::cross(b - a, c - a));
        for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(math::dot(normal_at(flat, t + k), face), 1.0, 1e-4);
    }
    // Smooth: every corner at one position has one normal, pointing away from the solid.
    std::vector<test::vec3f> const q = test::positions_at(smooth.vertex_buffer, 0);
    for (std::size_t i = 0; i < q.size(); ++i)
        for (std::size_t j = 0; j < q.size(); ++j)
            if (q[i] == q[j]) {
                EXPECT_EQ(test::vertex_element<gfx::packed_normal_t>(smooth.vertex_buffer, i, 12),
                          test::vertex_element<gfx::packed_normal_t>(smooth.vertex_buffer, j, 12));
            }
    // The solid lies on the positive side of the origin along all three axes, so an outward normal
    // there has three negative components.
    v3 const corner_normal = normal_at(smooth, std::find(q.begin(), q.end(), test::vec3f{0, 0, 0}) - q.begin());
    EXPECT_LT(corner_normal.x, 0);
    EXPECT_LT(corner_normal.y, 0);
    EXPECT_LT(corner_normal.z, 0);
}

TEST(ObjLoader, TrianglesOfAPartRunHighestFirst) {
    // With heights 5, 1, 3 the result 5, 3, 1 cannot come from keeping or reversing the input
    // order.
    std::vector<std::array<v3, 3>> const tris = {{{{0, 0, 5}, {1, 0, 5}, {0, 1, 5}}},
                                                 {{{0, 0, 1}, {1, 0, 1}, {0, 1, 1}}},
                                                 {{{0, 0, 3}, {1, 0, 3}, {0, 1, 3}}}};
    gfx::ObjVBO const model = load(test::obj_text({{"stack", tris, ""}}));
    std::vector<test::vec3f> const p = test::positions_at(model.vertex_buffer, 0);
    ASSERT_EQ(p.size(), 9u);
    EXPECT_EQ(p[0].z, 5.0f);
    EXPECT_EQ(p[3].z, 3.0f);
    EXPECT_EQ(p[6].z, 1.0f);
}

TEST(ObjLoader, OcclusionCoordinatesFollowTheMode) {
    std::string const text = test::obj_text({{"tri", {{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}}, ""}});
    // A coordinate is stored in a byte as a whole number out of 255: 0.5625 x 255 = 143.4 gives
    // 143, 5/24 x 255 = 53.1 gives 53, and 1 / sqrt 2 x 255 = 180.3 gives 180.
    auto const coords = [](gfx::ObjVBO const& m) {
        std::vector<gfx::packed_occlusion_t> out;
        for (std::size_t i = 0; i < 3; ++i) out.push_back(test::vertex_element<gfx::packed_occlusion_t>(m.vertex_buffer, i, 18));
        return out;
    };
    // Crease mode: the open pattern pulled 25 % inward, (0.5625, 1/48), (0.9375, 1/48), (0.75, 5/24).
    EXPECT_EQ(coords(load(text, 0)), (std::vector<gfx::packed_occlusion_t>{{143, 5}, {239, 5}, {191, 53}}));
    // Planar mode: laid flat and scaled by the longest edge (the hypotenuse, sqrt 2).
    EXPECT_EQ(coords(load(text, 1)), (std::vector<gfx::packed_occlusion_t>{{0, 0}, {180, 0}, {0, 180}}));
}

TEST(ObjLoader, ExcludedPartsAreLeftOutOfTheStrip) {
    // The snow_ and id_ objects still become parts. If they counted for the box as well, corner 7
    // would reach z = 4, the light's 3 + 1.
    gfx::ObjVBO const model = load(test::obj_text({{"body", tetrahedron({0, 0, 0}), ""},
                                                   {"snow_cap", tetrahedron({0, 0, 1}), ""},
                                                   {"id_light_1", tetrahedron({0, 0, 3}), ""}}));
    EXPECT_EQ(part_names(model), (std::vector<std::string>{"body", "id_light_1", "snow_"}));
    std::vector<test::tri3f> const strip = test::sorted(test::strip_triangles(test::positions_at(model.strip_buffer, 0)), false);
    std::vector<test::tri3f> const body =
        test::sorted(test::soup_triangles(test::positions_at(model.vertex_buffer, 0, 0, 12)), false);
    EXPECT_EQ(strip, body);
    EXPECT_EQ(model.corners[7], (math::Vec3<float>{1, 1, 1}));  // the box of the strip only
}

TEST(ObjLoader, ModelWithoutDrawablePartsIsEmpty) {
    // The load succeeds without parts, and the box keeps eight default corners, so indexing corner
    // 7 stays valid.
    gfx::ObjVBO const model = load(test::obj_text({{"body_ignore", tetrahedron({0, 0, 0}), ""}}));
    EXPECT_TRUE(model.parts.empty());
    EXPECT_EQ(model.vertex_buffer.vertex_count(), 0u);
    EXPECT_EQ(model.corners, std::vector<math::Vec3<float>>(8));
}

// The game loads houses, trees and props by the hundred, several at a time on loading threads: a
// model's own loops run on the thread that loads it, or every small model would start hundreds of
// threads (hundreds of milliseconds each on a virtual machine).
TEST(ObjLoader, LoadingAModelStartsNoThreads) {
    std::vector<obj_object_t> boxes;
    for (int k = 0; k < 8; ++k)
        boxes.push_back({"part" + std::to_string(k) + "_body", tetrahedron({2.0 * k, 0, 0}), ""});
    std::string const parts_text = test::obj_text(boxes);
    std::string const frames_text = test::obj_text({{"frame0", tetrahedron({0, 0, 0}), ""},
                                                    {"frame1", tetrahedron({0, 0, 1}), ""},
                                                    {"frame2", tetrahedron({0, 0, 2}), ""}});
    struct loader_case {
        char const* name;
        std::function<gfx::ObjVBO()> load;
    };
    std::vector<loader_case> const cases = {
        {"crease coordinates", [&] { return load(parts_text, 0); }},
        {"planar coordinates", [&] { return load(parts_text, 1, 0.25f); }},
        {"three frames", [&] { return gfx::LoadObj3FrameAnimationFromText("frames.obj", frames_text); }},
    };
    for (loader_case const& c : cases) {
        // Tests run earlier in the same process may have raised the counter, so the difference is
        // compared.
        std::uint64_t const before = util::par_threads_started();
        gfx::ObjVBO const model = c.load();
        EXPECT_EQ(util::par_threads_started() - before, 0u) << c.name;
        EXPECT_FALSE(model.parts.empty()) << c.name;
    }
}

TEST(ObjLoader, MtlFileIsNamedAfterTheObjFile) {
    // The directory goes and just the last extension is replaced; a name without one gets .mtl
    // appended.
    EXPECT_EQ(gfx::MtlNameForObj("models/house.v2.obj"), "house.v2.mtl");
    EXPECT_EQ(gfx::MtlNameForObj("rock"), "rock.mtl");
}

TEST(ObjLoader, MissingOrBrokenFilesFailNamingTheFile) {
    test::LogCapture log;
    try {
        gfx::LoadObjNew("no_such_model.obj", 0, 0.95f);
        ADD_FAILURE() << "loaded";
    } catch (util::exception const& e) {
        EXPECT_NE(std::string(e.what()).find("no_such_model.obj"), std::string::npos) << e.what();
    }
    // abc has no leading number, so the conversion fails; the log must name the file in exactly
    // one line.
    EXPECT_THROW(LoadObjFromText("broken.obj", "v 1 2 abc\n", "", 0, 0.95f), util::exception);
    EXPECT_EQ(log.lines_with("broken.obj").size(), 1u) << log.text();
}

}  // namespace
