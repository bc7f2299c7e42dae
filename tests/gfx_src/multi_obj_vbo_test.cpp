/*
 * Exercises a buffer that packs many models into one vertex array and one strip array, with a
 * named entry per model that records its rebased ranges. Most cases add small synthetic models and
 * check offsets, lookup and bounds on the CPU side alone. The later ones upload to GL, where
 * identical vertices are merged behind an index buffer, and read the buffers back. An addition
 * makes the uploaded state stale until the next UploadGL, and the CPU bytes may be released only
 * once they are in GL.
 */
#include "gfx_src/multi_obj_vbo.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gfx_src/mesh_map.h"
#include "gfx_src/obj_3frame_animation.h"
#include "gfx_src/obj_loader.h"
#include "gfx_src/obj_test_models.h"
#include "gl_src/gl_test_fixture.h"
#include "util_src/exception.h"

namespace {

using test::vec3f;

// A model of `vertex_counts[i]` vertices per part, all at height `z`, and a strip of `strip` vertices,
// built the way the OBJ loader builds its buffers.
gfx::ObjVBO model_with_parts(std::vector<std::uint32_t> const& vertex_counts, std::uint32_t strip, float z = 0) {
    gfx::ObjVBO m;
    std::vector<vec3f> positions;
    for (std::size_t p = 0; p < vertex_counts.size(); ++p) {
        gfx::ObjGroup part;
        part.name = "part" + std::to_string(p);
        // Taken before this part's vertices are appended, so it is the sum of the counts of the
        // parts before it.
        part.first_vertex = static_cast<std::uint32_t>(positions.size());
        part.vertex_count = vertex_counts[p];
        m.parts.push_back(part);
        // x is the running index across all parts of the model, so vertices within a model are
        // distinct, while two models of equal `z` begin with the same vertices. The merging cases
        // below depend on both.
        for (std::uint32_t i = 0; i < vertex_counts[p]; ++i) positions.push_back({float(positions.size()), 0, z});
    }
    // Every vertex gets the same default normal and occlusion, so whether two vertices are
    // identical depends on their position alone.
    std::vector<gfx::packed_normal_t> const normals(positions.size());
    std::vector<gfx::packed_occlusion_t> const occlusion(positions.size());
    gfx::BuildPartsVBO(m, positions, normals, occlusion);
    m.strip_buffer = gl::GLVBOHolder::FromVec3(std::vector<vec3f>(strip, vec3f{0, 0, z}));
    m.corners = gfx::ModelBoxCorners(positions);
    return m;
}

// The first use: models share one vertex buffer; each entry knows where its parts start.
TEST(MultiObjVBO, ModelsShareOneBufferAndTheirPartsAreRebased) {
    gfx::MultiObjVBO vnf;
    gfx::SubObjVBO const& first = vnf.AddMesh("first", model_with_parts({60, 40}, 30));
    EXPECT_EQ(first.first_vertex, 0u);
    gfx::SubObjVBO const second = vnf.AddMesh("second", model_with_parts({50}, 20));
    // The first model holds 60 + 40 = 100 vertices and 30 strip vertices, so the second one's part
    // moves from 0 to 100 and its strip begins at 30. Vertices and strips are counted separately.
    EXPECT_EQ(second.parts[0].first_vertex, 100u);
    EXPECT_EQ(second.first_vertex, 100u);
    EXPECT_EQ(second.vertex_count, 50u);
    EXPECT_EQ(second.strip_first, 30u);
    EXPECT_EQ(second.strip_count, 20u);
    EXPECT_EQ(vnf.vertex_total(), 150u);
    EXPECT_EQ(vnf.strip_total(), 50u);
    EXPECT_FALSE(vnf.uploaded());
    EXPECT_EQ(vnf.vertex_bytes().size(), 150u * 20u);
    // The second model's first vertex lies at its rebased place in the shared bytes.
    gl::GLVBOHolder const shared(vnf.vertex_bytes(), vnf.vertex_total(), vnf.vertex_layout());
    // x is the index within the vertex's own model: shared vertex 100 is the second model's vertex
    // 0, and 149 is its vertex 49.
    EXPECT_EQ(test::vertex_element<vec3f>(shared, 100, 0).x, 0.0f);
    EXPECT_EQ(test::vertex_element<vec3f>(shared, 149, 0).x, 49.0f);
}

TEST(MultiObjVBO, RebasingFollowsTheOrderOfAddition) {
    struct case_t {
        char const* name;
        std::vector<std::vector<std::uint32_t>> models;  // part vertex counts per model
        std::vector<std::vector<std::uint32_t>> first_vertices;
        std::vector<std::uint32_t> entry_first;
    };
    // With three models, the first ends at 3, the second puts its parts at 3 and 3 + 6 = 9, and
    // the third starts at 3 + 15 = 18. A model without parts reports 0 rather than the running
    // total and moves nothing, so its successor still starts at 3.
    case_t const cases[] = {
        {"one model", {{12, 6}}, {{0, 12}}, {0}},
        {"three models", {{3}, {6, 9}, {3}}, {{0}, {3, 9}, {18}}, {0, 3, 18}},
        {"model without parts in between", {{3}, {}, {6}}, {{0}, {}, {3}}, {0, 0, 3}},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.name);
        gfx::MultiObjVBO buffer;
        for (std::size_t m = 0; m < c.models.size(); ++m) {
            gfx::SubObjVBO const& e = buffer.AddMesh("m" + std::to_string(m), model_with_parts(c.models[m], 3));
            std::vector<std::uint32_t> firsts;
            for (gfx::ObjGroup const& p : e.parts) firsts.push_back(p.first_vertex);
            EXPECT_EQ(firsts, c.first_vertices[m]) << m;
            EXPECT_EQ(e.first_vertex, c.entry_first[m]) << m;
            // Each model brings three strip vertices whatever its parts are, so strip offsets
            // advance even past the model without parts.
            EXPECT_EQ(e.strip_first, 3 * m) << m;
        }
    }
}

TEST(MultiObjVBO, EntriesAreFoundByName) {
    gfx::MultiObjVBO vnf;
    int calls = 0;
    // Counting the calls shows that a second request under the same name returns the stored entry
    // without building the model again.
    auto const factory = [&calls] {
        ++calls;
        return model_with_parts({3}, 3);
    };
    gfx::SubObjVBO const& made = vnf.GetOrCreate("Tree_Gran_Tall0", factory);
    gfx::SubObjVBO const& again = vnf.GetOrCreate("Tree_Gran_Tall0", factory);
    EXPECT_EQ(&made, &again);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(vnf.Find("Tree_Gran_Tall0"), &made);
    EXPECT_EQ(vnf.Find("tree_gran_tall0"), nullptr);
    EXPECT_EQ(&vnf.Get("Tree_Gran_Tall0"), &made);
    test::LogCapture log;
    EXPECT_THROW(vnf.Get("missing"), util::exception);
    // Calling an empty std::function throws std::bad_function_call, so this shows that the factory
    // is invoked for a missing name and that its exception reaches the caller.
    EXPECT_THROW(vnf.GetOrCreate("missing", gfx::MultiObjVBO::factory_t()), std::bad_function_call);
}

// Renderers keep the entry a loading step returned while later steps add more models: the
// reference must survive every later addition (the table growing many times over).
TEST(MultiObjVBO, EntriesStayInPlaceWhileMoreAreAdded) {
    gfx::MultiObjVBO vnf;
    gfx::SubObjVBO const& house = vnf.GetOrCreate("house", [] { return model_with_parts({12, 6}, 5); });
    gfx::SubObjVBO const& pole = vnf.AddMesh("pole", model_with_parts({9}, 4));
    for (int m = 0; m < 300; ++m) vnf.AddMesh("tree" + std::to_string(m), model_with_parts({3}, 3));

    EXPECT_EQ(vnf.Find("house"), &house);
    EXPECT_EQ(vnf.Find("pole"), &pole);
    // These reads go through the references taken before the 300 additions, so they check the
    // contents as well as the addresses. The pole starts at 12 + 6 = 18, right behind the house.
    EXPECT_EQ(house.vertex_count, 18u);
    ASSERT_EQ(house.parts.size(), 2u);
    EXPECT_EQ(house.parts[1].name, "part1");
    EXPECT_EQ(pole.first_vertex, 18u);
    EXPECT_EQ(pole.strip_first, 5u);
}

TEST(MultiObjVBO, AddingANameTwiceKeepsTheFirstAndAppendsNothing) {
    gfx::MultiObjVBO vnf;
    vnf.AddMesh("pole", model_with_parts({6}, 4));
    // The second model is already built when the name turns out to be taken; its 9 vertices and 5
    // strip vertices are dropped and the existing entry is returned.
    gfx::SubObjVBO const& kept = vnf.AddMesh("pole", model_with_parts({9}, 5));
    EXPECT_EQ(kept.vertex_count, 6u);
    EXPECT_EQ(vnf.vertex_total(), 6u);
    EXPECT_EQ(vnf.strip_total(), 4u);
    EXPECT_EQ(vnf.vertex_bytes().size(), 6u * 20u);
}

TEST(MultiObjVBO, ModelOfAnotherLayoutIsRefused) {
    gfx::MultiObjVBO vnf;
    vnf.AddMesh("house", model_with_parts({6}, 4));
    // Three animation frames per vertex need a different layout from the house's, and one shared
    // buffer can carry only one layout and stride.
    std::string const bird = test::obj_text({{"frame0", test::tetrahedron({0, 0, 0}), ""},
                                             {"frame1", test::tetrahedron({0, 0, 1}), ""},
                                             {"frame2", test::tetrahedron({0, 0, 2}), ""}});
    test::LogCapture log;
    EXPECT_THROW(vnf.AddMesh("bird", gfx::LoadObj3FrameAnimationFromText("bird.obj", bird)), util::exception);
    // The refusal has to come before anything is appended: neither the vertex total nor the name
    // table may show a trace of the bird.
    EXPECT_EQ(vnf.vertex_total(), 6u);
    EXPECT_EQ(vnf.Find("bird"), nullptr);
}

TEST(MultiObjVBO, EntryBoundsComeFromTheModelBox) {
    gfx::MultiObjVBO vnf;
    gfx::ObjVBO model = model_with_parts({4}, 3);  // x from 0 to 3, y and z 0
    // The box is replaced by one larger than the vertices, which reach only x = 3. A maximum of
    // (4, 2, 1) can therefore come only from the corners.
    model.corners = gfx::ModelBoxCorners(std::vector<vec3f>{{0, 0, 0}, {4, 2, 1}});
    gfx::SubObjVBO const& e = vnf.AddMesh("box", std::move(model));
    EXPECT_EQ(e.bounds.min, (vec3f{0, 0, 0}));
    EXPECT_EQ(e.bounds.max, (vec3f{4, 2, 1}));
    EXPECT_EQ(e.corners.size(), 8u);
    // The capsule runs along the box's longest axis.
    EXPECT_EQ(e.capsule.a.y, e.capsule.b.y);
    // The box measures 4 x 2 x 1, so the axis runs along x: the capsule's ends differ in x and
    // agree in y.
    EXPECT_NE(e.capsule.a.x, e.capsule.b.x);
}

// Part geometry for the band bounds: a unit cube split into triangles.
gfx::ObjGroup cube_part(float size) {
    gfx::ObjGroup part;
    // The bits of i choose the corner: bit 2 is x, bit 1 is y and bit 0 is z. Corner 5, binary
    // 101, is (size, 0, size), and the faces below index by this scheme.
    for (int i = 0; i < 8; ++i) part.positions.push_back({size * (i >> 2 & 1), size * (i >> 1 & 1), size * (i & 1)});
    part.faces = {{0, 1, 3}, {0, 3, 2}, {4, 6, 7}, {4, 7, 5}, {0, 4, 5}, {0, 5, 1},
                  {2, 3, 7}, {2, 7, 6}, {0, 2, 6}, {0, 6, 4}, {1, 5, 7}, {1, 7, 3}};
    return part;
}

TEST(MultiObjVBO, BandBoundsSplitTheSurfaceByHeight) {
    // Every side triangle of the cube reaches from z = 0 to z = 1. Assigning whole triangles to
    // bands would make bands of height 1, so the 0.3 limit below holds only if the surface is
    // divided by height; four bands average 0.25.
    std::vector<math::BoundingBox> const bands = gfx::PartBandBounds({cube_part(1.0f)});
    ASSERT_EQ(bands.size(), 4u);
    EXPECT_EQ(bands.front().min.z, 0.0f);
    EXPECT_EQ(bands.back().max.z, 1.0f);
    for (std::size_t i = 0; i < bands.size(); ++i) {
        EXPECT_EQ(bands[i].min.x, 0.0f);
        EXPECT_EQ(bands[i].max.x, 1.0f);
        if (i > 0) {
            EXPECT_LT(bands[i - 1].min.z, bands[i].min.z);
        }
        EXPECT_LE(bands[i].max.z - bands[i].min.z, 0.3f) << i;
    }
}

TEST(MultiObjVBO, FlatModelsHaveNoBandBounds) {
    gfx::ObjGroup flat;
    // All corners lie at z = 2, so there is no height to split.
    flat.positions = {{0, 0, 2}, {1, 0, 2}, {0, 1, 2}, {1, 1, 2}};
    flat.faces = {{0, 1, 2}, {1, 3, 2}};
    EXPECT_TRUE(gfx::PartBandBounds({flat}).empty());
    EXPECT_TRUE(gfx::PartBandBounds({}).empty());
}

TEST(MeshMap, BuffersAreKeptByNameInByteOrder) {
    gfx::MeshMap meshes;
    gfx::MultiObjVBO& vnf = meshes.GetOrInsert("vnf");
    vnf.AddMesh("a", model_with_parts({3}, 3));
    EXPECT_EQ(&meshes.GetOrInsert("vnf"), &meshes.buffers()[0]);
    meshes.GetOrInsert("3f");
    meshes.GetOrInsert("Z");
    // Byte order puts '3' before 'Z' before 'v'; an order that ignored case would place "Z" last.
    // The new names sort ahead of "vnf", so it is no longer the first buffer and is looked up
    // again by name.
    EXPECT_EQ(meshes.names(), (std::vector<std::string>{"3f", "Z", "vnf"}));
    EXPECT_EQ(meshes.GetOrInsert("vnf").vertex_total(), 3u);
    EXPECT_EQ(meshes.GetOrInsert("3f").vertex_total(), 0u);
}

// The cases on this fixture upload and call GL directly; those above never call UploadGL.
class MultiObjVBOUpload : public test::GLStateTest {};

TEST_F(MultiObjVBOUpload, UploadHappensOncePerBatchOfAdditions) {
    gfx::MultiObjVBO vnf;
    vnf.AddMesh("a", model_with_parts({6}, 4));
    vnf.UploadGL();
    ASSERT_TRUE(vnf.uploaded());
    ASSERT_TRUE(vnf.gl_vertex_buffer().buffer().has_value());
    EXPECT_EQ(vnf.gl_vertex_buffer().vertex_count(), 6u);
    EXPECT_EQ(vnf.gl_strip_buffer().vertex_count(), 4u);
    // The generation tells uploads apart: it must stay the same when nothing was added and change
    // once the buffer is made anew.
    std::int32_t const generation = vnf.gl_vertex_buffer().generation();
    vnf.UploadGL();
    EXPECT_EQ(vnf.gl_vertex_buffer().generation(), generation);

    // At z = 1 none of these vertices equals one of "a"; at z = 0 they would be merged and the
    // uploaded count would stay 6 instead of reaching 9.
    vnf.AddMesh("b", model_with_parts({3}, 3, 1.0f));  // vertices of its own
    EXPECT_FALSE(vnf.uploaded());
    vnf.UploadGL();
    EXPECT_TRUE(vnf.uploaded());
    EXPECT_EQ(vnf.gl_vertex_buffer().vertex_count(), 9u);
    EXPECT_NE(vnf.gl_vertex_buffer().generation(), generation);
    EXPECT_EQ(vnf.vertex_bytes().size(), 9u * 20u);  // the CPU copy stays

    GLint size = 0;
    state().bind_buffer(GL_ARRAY_BUFFER, *vnf.gl_vertex_buffer().buffer());
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    EXPECT_EQ(size, 9 * 20);
    // There is one index per added vertex, 6 + 3, whether or not vertices were merged.
    EXPECT_EQ(vnf.gl_index_buffer().vertex_count(), 9u);
    EXPECT_EQ(vnf.gl_indices(), &vnf.gl_index_buffer());
}

// Vertices two models share byte for byte are uploaded once; the indices keep every model's range.
TEST_F(MultiObjVBOUpload, IdenticalVerticesAreUploadedOnceAndReachedThroughIndices) {
    gfx::MultiObjVBO vnf;
    EXPECT_EQ(vnf.gl_indices(), nullptr);
    vnf.AddMesh("a", model_with_parts({6}, 4));
    gfx::SubObjVBO const& b = vnf.AddMesh("b", model_with_parts({3}, 3));  // the first three of "a" again
    vnf.UploadGL();
    EXPECT_EQ(vnf.gl_vertex_buffer().vertex_count(), 6u);
    ASSERT_NE(vnf.gl_indices(), nullptr);
    ASSERT_EQ(vnf.gl_index_buffer().vertex_count(), 9u);
    EXPECT_EQ(vnf.vertex_bytes().size(), 9u * 20u);
    state().bind_buffer(GL_ELEMENT_ARRAY_BUFFER, *vnf.gl_index_buffer().buffer());
    // Six distinct vertices fit 16-bit indices, hence two bytes for each of the nine entries
    // mapped.
    auto const* mapped = static_cast<std::uint16_t const*>(
        glMapBufferRange(GL_ELEMENT_ARRAY_BUFFER, 0, 9 * 2, GL_MAP_READ_BIT));
    ASSERT_NE(mapped, nullptr);
    // Copied out first, because the mapped pointer is invalid after glUnmapBuffer.
    std::vector<std::uint16_t> const got(mapped, mapped + 9);
    glUnmapBuffer(GL_ELEMENT_ARRAY_BUFFER);
    EXPECT_EQ(got, (std::vector<std::uint16_t>{0, 1, 2, 3, 4, 5, 0, 1, 2}));
    // The entry's range counts indices, not uploaded vertices: positions 6 to 8 of the index
    // buffer hold 0, 1, 2, which lead to the vertices "a" brought.
    EXPECT_EQ(b.first_vertex, 6u);
}

// The bytes an uploaded buffer holds, read back through a mapping.
std::vector<std::uint8_t> buffer_bytes(gl::GLVBOHolder const& holder) {
    std::size_t const size = std::size_t{holder.vertex_count()} * holder.stride();
    // The copy-read target leaves the array and element bindings alone, so one helper can read
    // vertex, index and strip buffers. A holder without a buffer binds 0, the mapping then fails
    // and the result is empty.
    gl::GLGlobalState::instance().bind_buffer(GL_COPY_READ_BUFFER, holder.buffer().value_or(0));
    auto const* mapped = static_cast<std::uint8_t const*>(
        glMapBufferRange(GL_COPY_READ_BUFFER, 0, static_cast<GLsizeiptr>(size), GL_MAP_READ_BIT));
    if (mapped == nullptr)
        return {};
    std::vector<std::uint8_t> bytes(mapped, mapped + size);
    glUnmapBuffer(GL_COPY_READ_BUFFER);
    return bytes;
}

// Dropping the CPU bytes after an upload changes nothing a later upload makes: a model added
// afterwards lands where it would have, and the GL buffers equal those of a buffer that kept its
// bytes. Short and 32-bit indices both, and a later model that repeats earlier vertices.
TEST_F(MultiObjVBOUpload, ReleasedBytesComeBackFromGLWhenTheBufferGrows) {
    struct case_t {
        std::vector<std::uint32_t> first_parts;
        std::uint32_t first_strip;
        std::vector<std::uint32_t> later_parts;
        float later_z;
    };
    for (case_t const& c : std::vector<case_t>{{{6, 3}, 4, {3}, 0.0f},        // repeats "a"'s first vertices
                                               {{6, 3}, 4, {5, 2}, 1.0f},
                                               {{70000}, 9, {4}, 2.0f}}) {  // past 65535: 32-bit indices
        SCOPED_TRACE(c.first_parts.front());
        gfx::MultiObjVBO kept;
        gfx::MultiObjVBO released;
        for (gfx::MultiObjVBO* vnf : {&kept, &released}) {
            vnf->AddMesh("a", model_with_parts(c.first_parts, c.first_strip));
            vnf->AddMesh("b", model_with_parts({2}, 0, 0.5f));
        }
        // Before the first upload the CPU bytes are the only copy, so releasing them here must do
        // nothing.
        released.ReleaseClientBytes();  // not uploaded yet: keeps everything
        EXPECT_EQ(released.vertex_bytes(), kept.vertex_bytes());
        EXPECT_EQ(released.vertices_only_in_gl(), 0u);
        kept.UploadGL();
        released.UploadGL();
        released.ReleaseClientBytes();
        EXPECT_TRUE(released.vertex_bytes().empty());
        EXPECT_TRUE(released.strip_bytes().empty());
        // Released vertices still count towards the total. In the first case that is 9 + 2 = 11,
        // which is where the later model "c" must start although the CPU side is empty.
        EXPECT_EQ(released.vertices_only_in_gl(), kept.vertex_total());
        EXPECT_EQ(released.strip_only_in_gl(), kept.strip_total());

        gfx::SubObjVBO const& late_kept = kept.AddMesh("c", model_with_parts(c.later_parts, 3, c.later_z));
        gfx::SubObjVBO const& late = released.AddMesh("c", model_with_parts(c.later_parts, 3, c.later_z));
        EXPECT_EQ(late.first_vertex, late_kept.first_vertex);
        EXPECT_EQ(late.strip_first, late_kept.strip_first);
        EXPECT_EQ(released.vertex_bytes().size(), std::size_t{late.vertex_count} * 20u);  // only the new model
        kept.UploadGL();
        // The grown buffer is made whole again, so this upload has to fetch the released bytes
        // back from GL. Afterwards the CPU copy is complete and nothing is left only in GL.
        released.UploadGL();
        EXPECT_EQ(released.vertices_only_in_gl(), 0u);
        EXPECT_EQ(released.vertex_bytes(), kept.vertex_bytes());
        EXPECT_EQ(released.strip_bytes(), kept.strip_bytes());
        // Equal strides mean that both buffers chose the same index width, which the 70000-vertex
        // case pushes past 16 bits.
        EXPECT_EQ(released.gl_index_buffer().stride(), kept.gl_index_buffer().stride());
        EXPECT_EQ(buffer_bytes(released.gl_vertex_buffer()), buffer_bytes(kept.gl_vertex_buffer()));
        EXPECT_EQ(buffer_bytes(released.gl_index_buffer()), buffer_bytes(kept.gl_index_buffer()));
        EXPECT_EQ(buffer_bytes(released.gl_strip_buffer()), buffer_bytes(kept.gl_strip_buffer()));
        // Two failed mappings would both give empty vectors and compare equal, so this makes sure
        // that the vertex comparison saw real bytes.
        EXPECT_FALSE(buffer_bytes(released.gl_vertex_buffer()).empty());
    }
}

}  // namespace
