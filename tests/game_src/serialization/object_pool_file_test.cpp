/*
 * Mesh pools are written to bytes, read back and compared buffer by buffer and mesh by mesh. The
 * pools come from OBJ text through the loader, or from a hand-built record that pool_of wraps;
 * some files are instead laid out with a PartWriter or patched at known byte offsets. Files that
 * should fail go through read_error, which turns the exception into text to search for the file
 * name and the reason. The last test loads the pool the build bakes.
 */
#include "game_src/serialization/object_pool_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include "game_src/serialization/binary_io.h"
#include "gfx_src/mesh_map.h"
#include "gfx_src/obj_loader.h"
#include "util_src/exception.h"

namespace {

using game::ns_serialization::ReadObjectPool;
using game::ns_serialization::WriteObjectPool;
using bytes_t = std::vector<unsigned char>;

constexpr char const* kMtl = "newmtl red\nNs 5\nKa 0.1 0.2 0.3\nKd 1 0 0\nKs 0 0 0\nd 1\nillum 2\n";
// A tetrahedron of four vertices and four faces. Its usemtl name must match the newmtl in kMtl.
// The group is called Roof but is expected back as "roof", since the loader already lower-cases
// names.
constexpr char const* kTriangles =
    "o Roof\nusemtl red\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 2 3\nf 1 2 4\nf 2 3 4\nf 1 3 4\n";

TEST(ObjectPoolFile, APoolReadsBackInEitherByteOrder) {
    gfx::MeshMap written;
    gfx::MultiObjVBO& vnf = written.GetOrInsert("vnf");
    vnf.AddMesh("tetra", gfx::LoadObjFromText("tetra.obj", kTriangles, kMtl, 0, 0.5f));
    // Two meshes share the buffer, so the vertex and strip ranges compared below have to be right
    // for each of them.
    vnf.AddMesh("tetra2", gfx::LoadObjFromText("tetra2.obj", kTriangles, kMtl, 1, 1.0f));
    // An empty buffer has to survive too. Names are kept sorted, so "3f" comes first although it
    // was added last: buffers()[0] is the empty one and buffers()[1] is vnf.
    written.GetOrInsert("3f");

    for (bool little : {true, false}) {
        bytes_t const file = WriteObjectPool(written, little);
        // The first byte of the file states its byte order, and the reader goes by it; it is not
        // told the order separately.
        EXPECT_EQ(file[0], little ? 1 : 0);
        gfx::MeshMap const read = ReadObjectPool(file, "pool.pbin");
        ASSERT_EQ(read.names(), (std::vector<std::string>{"3f", "vnf"}));
        gfx::MultiObjVBO const& a = written.buffers()[1];
        gfx::MultiObjVBO const& b = read.buffers()[1];
        EXPECT_EQ(b.vertex_bytes(), a.vertex_bytes());
        EXPECT_EQ(b.strip_bytes(), a.strip_bytes());
        EXPECT_EQ(b.vertex_layout(), a.vertex_layout());
        EXPECT_EQ(b.strip_layout(), a.strip_layout());
        EXPECT_EQ(b.vertex_total(), a.vertex_total());
        EXPECT_EQ(b.strip_total(), a.strip_total());
        EXPECT_FALSE(b.uploaded());
        for (char const* name : {"tetra", "tetra2"}) {
            gfx::SubObjVBO const& x = a.Get(name);
            // Find gives a null pointer for an unknown name, so a lost mesh is reported here
            // before anything is read through it.
            gfx::SubObjVBO const* y = b.Find(name);
            ASSERT_NE(y, nullptr) << name;
            EXPECT_EQ(y->first_vertex, x.first_vertex);
            EXPECT_EQ(y->vertex_count, x.vertex_count);
            EXPECT_EQ(y->strip_first, x.strip_first);
            EXPECT_EQ(y->strip_count, x.strip_count);
            EXPECT_EQ(y->corners, x.corners);
            EXPECT_EQ(y->bounds.max, x.bounds.max);
            EXPECT_EQ(y->capsule.radius, x.capsule.radius);
            EXPECT_EQ(y->band_bounds.size(), x.band_bounds.size());
            ASSERT_EQ(y->parts.size(), x.parts.size());
            EXPECT_EQ(y->parts[0].name, "roof");
            EXPECT_EQ(y->parts[0].material, x.parts[0].material);
            EXPECT_EQ(y->parts[0].positions, x.parts[0].positions);
            EXPECT_EQ(y->parts[0].faces, x.parts[0].faces);
            EXPECT_EQ(y->parts[0].first_vertex, x.parts[0].first_vertex);
        }
        EXPECT_EQ(read.buffers()[0].size(), 0u);
    }
}

// A record built by hand, to reach what the loader never makes: capital part names, odd boxes and
// layouts. Three vertices of 12 bytes, three floats at offset 0.
gfx::MultiObjVBO::stored_t hand_record(math::BoundingBox bounds) {
    gfx::SubObjVBO hand;
    gfx::ObjGroup part;
    part.name = "Wheel_Left";
    part.vertex_count = 3;
    part.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    part.faces = {{0, 1, 2}};
    hand.parts = {part};
    hand.bounds = bounds;
    hand.band_bounds = {math::BoundingBox{}};
    hand.vertex_count = 3;
    gfx::MultiObjVBO::stored_t stored;
    stored.entries = {{"hand", hand}};
    stored.vertex_total = 3;
    // Three vertices of 12 bytes make 36. The stride is the buffer's bytes divided by its
    // vertices, so this size and vertex_total must change together.
    stored.vertex_bytes = bytes_t(36, 7);
    stored.vertex_layout = {{.offset = 0, .component_count = 3, .byte_size = 12, .component_type = 0x1406}};
    return stored;
}

gfx::MeshMap pool_of(gfx::MultiObjVBO::stored_t stored) {
    std::vector<gfx::MultiObjVBO> buffers;
    buffers.push_back(gfx::MultiObjVBO::FromStored(std::move(stored)));
    gfx::MeshMap pool;
    // Names and buffers are parallel lists with one name for each buffer. The length of
    // "hand_made" is part of the byte offsets in LyingOrInconsistentFilesAreRefused.
    pool.Replace({"hand_made"}, std::move(buffers));
    return pool;
}

gfx::MeshMap hand_pool(math::BoundingBox bounds) { return pool_of(hand_record(bounds)); }

TEST(ObjectPoolFile, PartNamesAreLowerCased) {
    gfx::MeshMap const read = ReadObjectPool(WriteObjectPool(hand_pool({})), "pool.pbin");
    EXPECT_EQ(read.buffers()[0].Get("hand").parts[0].name, "wheel_left");
}

// A box record as the file may hold it: minimum, size, the explicit maximum when given, presence.
void raw_box(game::ns_serialization::PartWriter& w, math::Vec3<float> min, math::Vec3<float> size,
             std::optional<math::Vec3<float>> max) {
    game::ns_serialization::io_vec3(w, min);
    game::ns_serialization::io_vec3(w, size);
    // The reader decides from the size alone whether a maximum follows, so the caller has to pass
    // one exactly when all three sizes are below -1. A wrong pairing would shift every later field
    // by 12 bytes.
    if (max)
        game::ns_serialization::io_vec3(w, *max);
    w.scalar(std::uint8_t{1});
}

TEST(ObjectPoolFile, ABoxWithAllSizesBelowMinusOneCarriesItsMaximum) {
    // One record "p" with one mesh "m": bounds of size (-2, -2, -2) followed by the explicit maximum,
    // and one band box of size (1, -0.5, 1), whose maximum is minimum + size.
    std::ostringstream out;
    {
        game::ns_serialization::PartWriter w(out);
        auto count = [&w](std::uint64_t n) { w.count(n, 0, ""); };
        // The order is the pool's name count and names, then the record count, and within the
        // record its entry count and the mesh name.
        count(1);
        w.text("p", "");
        count(1);
        count(1);
        w.text("m", "");
        count(0);  // parts
        count(0);  // corners
        raw_box(w, {5, 5, 5}, {-2, -2, -2}, math::Vec3<float>{7, 8, 9});
        for (int i = 0; i < 5; ++i)
            w.scalar(std::int32_t{0});
        count(1);
        // The y size is negative but not below -1, so no maximum is stored and the reader computes
        // 0 + -0.5 = -0.5 for it.
        raw_box(w, {0, 0, 0}, {1, -0.5f, 1}, std::nullopt);
        w.scalar(std::int32_t{0});
        w.scalar(std::int32_t{0});
        for (int i = 0; i < 4; ++i)
            count(0);  // two layouts, two byte blocks
    }
    std::string const text = out.str();
    gfx::MeshMap const read = ReadObjectPool(bytes_t(text.begin(), text.end()), "pool.pbin");
    gfx::SubObjVBO const& m = read.buffers()[0].Get("m");
    EXPECT_EQ(m.bounds.min, (math::Vec3<float>{5, 5, 5}));
    EXPECT_EQ(m.bounds.max, (math::Vec3<float>{7, 8, 9}));
    ASSERT_EQ(m.band_bounds.size(), 1u);
    EXPECT_EQ(m.band_bounds[0].max, (math::Vec3<float>{1, -0.5f, 1}));
}

TEST(ObjectPoolFile, AnEmptyPoolIsNoError) {
    bytes_t const file = WriteObjectPool(gfx::MeshMap());
    // One byte for the byte order, eight for the name count and eight for the record count, both
    // zero.
    EXPECT_EQ(file.size(), 17u);
    EXPECT_TRUE(ReadObjectPool(file, "pool.pbin").names().empty());
}

// Gives the message of the error that reading raises, or "no error", which the tests compare as a
// plain value. Only util::exception is caught; another type escapes and fails the calling test.
std::string read_error(bytes_t const& bytes) {
    try {
        ReadObjectPool(bytes, "pool.pbin");
    } catch (util::exception const& e) {
        return e.what();
    }
    return "no error";
}

TEST(ObjectPoolFile, EveryTruncationFailsNamingTheFile) {
    bytes_t const whole = WriteObjectPool(hand_pool({}));
    // The lengths run from the empty file to one byte short of the whole, so no proper prefix may
    // pass as a complete pool.
    for (std::size_t length = 0; length < whole.size(); ++length) {
        std::string const error = read_error(bytes_t(whole.begin(), whole.begin() + static_cast<long>(length)));
        EXPECT_NE(error.find("pool.pbin"), std::string::npos) << "cut at " << length << ": " << error;
    }
}

void put_u64(bytes_t& bytes, std::size_t at, std::uint64_t v) {
    std::memcpy(bytes.data() + at, &v, 8);  // the test machine is little-endian, as the file
}
void put_u32(bytes_t& bytes, std::size_t at, std::uint32_t v) {
    std::memcpy(bytes.data() + at, &v, 4);
}

TEST(ObjectPoolFile, LyingOrInconsistentFilesAreRefused) {
    bytes_t const good = WriteObjectPool(hand_pool({}));
    // Offsets: flag 1, name count 1..9, name "hand_made" (8 + 9), record count at 26, entry count at 34,
    // mesh name "hand" (8 + 4) from 42, part count at 54, part name length at 62, part name from 70
    // (10 bytes), first vertex at 80, vertex count at 84.
    std::size_t const record_count = 26;
    std::size_t const part_count = 54;
    std::size_t const part_vertex_count = 84;
    struct case_t {
        char const* what;
        std::function<void(bytes_t&)> patch;
        char const* expected;
    };
    // The last patch raises the part's vertex count from 3 to 4 while its buffer holds 3 vertices.
    case_t const cases[] = {
        {"a name count of 2^60", [](bytes_t& b) { put_u64(b, 1, 1ull << 60); }, "count 1152921504606846976"},
        {"a part count of 2^40", [&](bytes_t& b) { put_u64(b, part_count, 1ull << 40); }, "mesh parts"},
        {"two records for one name", [&](bytes_t& b) { put_u64(b, record_count, 2); }, "2 records for 1 names"},
        {"a part past its buffer", [&](bytes_t& b) { put_u32(b, part_vertex_count, 4); }, "outside its buffer"},
    };
    // This guards the offsets above: if a name or the layout changes, it fails here before the
    // patches hit the wrong bytes. It also shows that the file keeps the capital letter, so the
    // lower-casing of part names happens on reading.
    ASSERT_EQ(good[70], 'W');
    // The unpatched file must read cleanly, or the errors below could have a cause other than the
    // patch.
    ASSERT_EQ(read_error(good), "no error");
    for (case_t const& c : cases) {
        bytes_t bytes = good;
        c.patch(bytes);
        std::string const error = read_error(bytes);
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.what << ": " << error;
        EXPECT_NE(error.find("pool.pbin"), std::string::npos) << c.what << ": " << error;
    }

    gfx::MeshMap two;
    two.GetOrInsert("a");
    two.GetOrInsert("b");
    bytes_t unsorted = WriteObjectPool(two);
    // Byte 17 is the first letter of the first name, after the flag (1), the name count (8) and
    // the name's length (8). A MeshMap sorts its names, so the wrong order has to be made in the
    // bytes.
    unsorted[17] = 'c';  // names "c", "b"
    EXPECT_NE(read_error(unsorted).find("ascending"), std::string::npos) << read_error(unsorted);
}

// The layouts reach glVertexAttribPointer as the file gives them, with the stride its buffer's bytes
// per element: an attribute GL would read past its vertex (and so past the buffer) is a loading error.
TEST(ObjectPoolFile, VertexAttributesMustFitTheirVertex) {
    using layout_t = gl::VertexAttribLayout;
    // GL_BYTE 0x1400, GL_UNSIGNED_BYTE 0x1401, GL_SHORT 0x1402, GL_FLOAT 0x1406, GL_HALF_FLOAT 0x140B,
    // GL_INT_2_10_10_10_REV 0x8D9F; the hand record's vertices and the strip below are 12 bytes.
    struct case_t {
        char const* what;
        bool strip;  // the attribute describes the strip buffer, else the vertex buffer
        layout_t attribute;
        bool fits;
    };
    // The fields are offset, component count, byte size and GL type. Three shorts at 6 end at 6 +
    // 3 * 2 = 12, just inside. Three floats at 8 that claim 4 bytes seem to end at 12, but GL
    // reads up to 20. An offset of 2^32 - 1 plus 12 wraps to 11 in 32 bits, so the sum needs a
    // wider type to be refused.
    case_t const cases[] = {
        {"three floats", false, {0, 3, 12, 0x1406}, true},
        {"three shorts ending at the stride", false, {6, 3, 6, 0x1402}, true},
        {"four half floats", false, {4, 4, 8, 0x140B}, true},
        {"a packed normal", false, {8, 4, 4, 0x8D9F}, true},
        {"strip positions", true, {0, 3, 12, 0x1406}, true},
        {"an offset at the stride", false, {12, 1, 1, 0x1400}, false},
        {"an offset of 2^32 - 1", false, {0xFFFFFFFFu, 3, 12, 0x1406}, false},
        {"floats reaching past the stride", false, {4, 3, 12, 0x1406}, false},
        {"a byte size that hides what GL reads", false, {8, 3, 4, 0x1406}, false},
        {"a byte size past the stride", false, {0, 1, 16, 0x1401}, false},
        {"no components", false, {0, 0, 0, 0x1406}, false},
        {"five components", false, {0, 5, 5, 0x1401}, false},
        {"2^32 - 1 components", false, {0, 0xFFFFFFFFu, 12, 0x1401}, false},
        {"no GL type", false, {0, 3, 12, 0}, false},
        {"an unknown GL type", false, {0, 3, 12, 0x1234}, false},
        {"a packed type of three components", false, {0, 3, 4, 0x8D9F}, false},
        {"strip floats past the stride", true, {8, 3, 12, 0x1406}, false},
    };
    for (case_t const& c : cases) {
        gfx::MultiObjVBO::stored_t stored = hand_record({});
        if (c.strip) {
            // The strip buffer gets three elements of 12 bytes, and the vertex layout stays the
            // good one, so an error can only come from the strip attribute.
            stored.strip_total = 3;
            stored.strip_bytes = bytes_t(36, 9);
            stored.strip_layout = {c.attribute};
        } else {
            // The attribute under test stands second, after a good one, so checking only the first
            // of a layout would not be enough.
            stored.vertex_layout = {{.offset = 0, .component_count = 3, .byte_size = 12, .component_type = 0x1406},
                                    c.attribute};
        }
        // The pool is built and written before read_error is entered, so the refusal has to come
        // from reading; an exception from the writer would fail the test.
        std::string const error = read_error(WriteObjectPool(pool_of(std::move(stored))));
        if (c.fits) {
            EXPECT_EQ(error, "no error") << c.what;
        } else {
            EXPECT_NE(error.find("pool.pbin"), std::string::npos) << c.what << ": " << error;
            EXPECT_NE(error.find("attribute"), std::string::npos) << c.what << ": " << error;
        }
    }
}

TEST(ObjectPoolFile, TheBakedPoolHoldsTheSharedMeshes) {
    gfx::MeshMap pool;
    ASSERT_TRUE(game::ns_serialization::LoadObjectPool(pool));
    ASSERT_EQ(pool.names(), std::vector<std::string>{"vnf"});
    gfx::MultiObjVBO const& vnf = pool.buffers()[0];
    for (char const* name : {"basic_meshes_uv_sphere", "basic_meshes_plane"}) {
        gfx::SubObjVBO const* mesh = vnf.Find(name);
        ASSERT_NE(mesh, nullptr) << name;
        EXPECT_GT(mesh->vertex_count, 0u) << name;
    }
    EXPECT_NEAR(vnf.Get("basic_meshes_uv_sphere").bounds.max.z, 1.0f, 1e-5f);
    // The stride is found by dividing these two numbers, so the bytes must be a whole multiple of
    // the vertices. The total is not zero here, as the meshes checked above have vertices.
    EXPECT_EQ(vnf.vertex_bytes().size() % vnf.vertex_total(), 0u);
}

}  // namespace
