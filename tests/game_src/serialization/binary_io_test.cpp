/*
 * Pins the byte layout of small scene records and the checks made while reading them. The tests
 * write fields through a PartWriter into a string, then read that string back through a PartReader
 * and compare. Each archive starts with one byte-order byte, so expected sizes carry an extra 1
 * and raw fields begin at index 1. Input that is too short or declares too many elements must
 * raise an exception with a known message.
 */
#include "game_src/serialization/binary_io.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "util_src/exception.h"

namespace {

using game::ns_serialization::PartReader;
using game::ns_serialization::PartWriter;
using V3 = math::Vec3<float>;

// Archive bytes written by `fill`, little-endian unless asked otherwise.
template <typename F>
std::string archive(F&& fill, bool little_endian = true) {
    std::ostringstream out;
    {
        // The inner scope ends the writer before the string is taken, so nothing it might still
        // hold can be missing.
        PartWriter w(out, little_endian);
        fill(w);
    }
    return out.str();
}

// Writes the fields one by one instead of calling write_box, so read_box is held to a layout
// spelled out here. Minimum, size and flag take 12 + 12 + 1 = 25 bytes; a stored maximum adds 12
// to make 37.
void box_fields(PartWriter& w, V3 min, V3 size, std::optional<V3> max, std::uint8_t flag) {
    game::ns_serialization::io_vec3(w, min);
    game::ns_serialization::io_vec3(w, size);
    if (max)
        game::ns_serialization::io_vec3(w, *max);
    w.scalar(flag);
    w.scalar(std::uint32_t{0xC0FFEE});  // a marker after the record
}

TEST(SceneRecords, BoxRecordIsTwentyFiveOrThirtySevenBytes) {
    struct case_t {
        char const* what;
        V3 min;
        V3 size;
        std::optional<V3> max;
        std::uint8_t flag;
        std::size_t record_bytes;
        bool empty;
        V3 want_max;
    };
    // The maximum is normally min + size, so {1, 2, 3} and {4, 5, 6} give {5, 7, 9}. A stored
    // maximum follows when all three sizes are below -1. With two of them below, none follows, and
    // the sum {-1, 0, 3} falls under the minimum, leaving the box empty.
    case_t const cases[] = {
        {"plain", {1, 2, 3}, {4, 5, 6}, {}, 1, 25, false, {5, 7, 9}},
        {"explicit max when all sizes are below -1",
         {1, 2, 3},
         {-2, -2, -2},
         V3{7, 8, 9},
         1,
         37,
         false,
         {7, 8, 9}},
        {"two sizes below -1 are not enough", {1, 2, 3}, {-2, -2, 0}, {}, 1, 25, true, {-1, 0, 3}},
        {"flag 0 gives the canonical empty box", {1, 2, 3}, {4, 5, 6}, {}, 0, 25, true, {-1, 0, 0}},
        {"only the lowest bit of the flag counts", {1, 2, 3}, {4, 5, 6}, {}, 2, 25, true, {-1, 0, 0}},
        {"flag 3 is present", {1, 2, 3}, {4, 5, 6}, {}, 3, 25, false, {5, 7, 9}},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.what);
        std::string const bytes =
            archive([&](PartWriter& w) { box_fields(w, c.min, c.size, c.max, c.flag); });
        ASSERT_EQ(bytes.size(), 1 + c.record_bytes + 4);
        std::istringstream in(bytes);
        PartReader r(in, "box.pbin");
        math::BoundingBox const box = game::ns_serialization::read_box(r);
        std::uint32_t marker = 0;
        r.scalar(marker);
        // Reading the marker intact shows that read_box consumed exactly the record, with or
        // without the optional maximum.
        EXPECT_EQ(marker, 0xC0FFEEu);
        EXPECT_EQ(math::is_empty_box(box), c.empty);
        EXPECT_EQ(box.max, c.want_max);
        if (!c.empty) {
            EXPECT_EQ(box.min, c.min);
            EXPECT_EQ(box.centre, (c.min + c.want_max) / 2.0f);
            V3 const d = c.want_max - c.min;
            // The radius is half the diagonal: the plain box with extents 4, 5, 6 has sqrt(0.25 *
            // 77), about 4.39.
            EXPECT_FLOAT_EQ(box.radius, std::sqrt(0.25f * math::length_sq(d)));
        }
    }
}

TEST(SceneRecords, WrittenBoxesReadBack) {
    for (math::BoundingBox const& box :
         {math::box_from_min_max({-3, 4, 0.5f}, {10, 20, 30}), math::BoundingBox{}}) {
        std::string const bytes = archive([&](PartWriter& w) { game::ns_serialization::write_box(w, box); });
        std::istringstream in(bytes);
        PartReader r(in, "box.pbin");
        math::BoundingBox const back = game::ns_serialization::read_box(r);
        EXPECT_TRUE(math::same_corners(back, box));
        EXPECT_EQ(back.radius, box.radius);
    }
}

TEST(SceneRecords, ABigEndianArchiveIsByteSwappedOnReading) {
    // The bytes within each integer differ, so a missing or partial swap shows up. Both archives
    // then go through the same reads and must give the same values.
    auto fill = [](PartWriter& w) {
        w.scalar(std::uint32_t{0x01020304});
        w.scalar(std::uint64_t{0x0102030405060708ull});
        w.scalar(-2.5f);
        w.scalar(std::uint8_t{0xAB});
        std::string text = "firn";
        w.text(text, "");
    };
    std::string const big = archive(fill, false);
    EXPECT_EQ(big[0], 0);  // the byte-order flag
    EXPECT_EQ(big.substr(1, 4), std::string("\x01\x02\x03\x04", 4));
    for (std::string const& bytes : {big, archive(fill, true)}) {
        std::istringstream in(bytes);
        PartReader r(in, "swapped.pbin");
        std::uint32_t a = 0;
        std::uint64_t b = 0;
        float c = 0;
        std::uint8_t d = 0;
        std::string e;
        r.scalar(a);
        r.scalar(b);
        r.scalar(c);
        r.scalar(d);
        r.text(e, "a text");
        EXPECT_EQ(a, 0x01020304u);
        EXPECT_EQ(b, 0x0102030405060708ull);
        EXPECT_EQ(c, -2.5f);
        EXPECT_EQ(d, 0xAB);
        EXPECT_EQ(e, "firn");
        EXPECT_EQ(r.remaining(), 0u);
    }
}

TEST(SceneRecords, VertexAttributeRecordStoresTypeBeforeCount) {
    gl::VertexAttribLayout a{.offset = 12, .component_count = 3, .byte_size = 12, .component_type = 0x1406};
    std::string const bytes = archive([&](PartWriter& w) { game::ns_serialization::io_vertex_attrib(w, a); });
    ASSERT_EQ(bytes.size(), 1u + 16u);
    std::uint32_t fields[4];
    // Copies from past the byte-order byte, where the data need not be aligned for 32-bit reads.
    // The archive is little-endian, so comparing the words directly takes a little-endian host.
    std::memcpy(fields, bytes.data() + 1, 16);
    EXPECT_EQ(fields[0], 12u);
    EXPECT_EQ(fields[1], 0x1406u);
    EXPECT_EQ(fields[2], 3u);
    EXPECT_EQ(fields[3], 12u);
    std::istringstream in(bytes);
    PartReader r(in, "attrib.pbin");
    gl::VertexAttribLayout back;
    game::ns_serialization::io_vertex_attrib(r, back);
    EXPECT_EQ(back, a);
}

TEST(SceneRecords, CountsAreCheckedAgainstTheBytesThatRemain) {
    struct case_t {
        std::uint64_t count;
        std::uint64_t element_bytes;
        std::size_t payload;
        bool ok;
    };
    // 2^61 elements of 8 bytes come to 2^64, which wraps to 0 in 64 bits, so a check that simply
    // multiplied would let it pass. Elements of 0 bytes need no room, so 5 of them fit where
    // nothing remains, and the check must not divide by that zero.
    case_t const cases[] = {
        {3, 4, 12, true},           {4, 4, 12, false},     {0, 4, 0, true},
        {1ull << 61, 8, 64, false}, {~0ull, 1, 10, false}, {5, 0, 0, true},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " x " << c.element_bytes << " in " << c.payload);
        std::string const bytes = archive([&](PartWriter& w) {
            w.scalar(c.count);
            for (std::size_t i = 0; i < c.payload; ++i)
                w.scalar(std::uint8_t{0});
        });
        std::istringstream in(bytes);
        PartReader r(in, "gen_.lying.minimap.gq3.pbin");
        std::uint64_t n = 0;
        if (c.ok) {
            r.count(n, c.element_bytes, "cells");
            EXPECT_EQ(n, c.count);
        } else {
            try {
                r.count(n, c.element_bytes, "cells");
                ADD_FAILURE() << "no error";
            } catch (util::exception const& e) {
                EXPECT_NE(std::string(e.what()).find("gen_.lying.minimap.gq3.pbin: count"),
                          std::string::npos);
                EXPECT_NE(std::string(e.what()).find("of cells"), std::string::npos);
            }
        }
    }
}

TEST(SceneRecords, AShortReadIsTheArchiveError) {
    std::string const bytes = archive([](PartWriter& w) { w.scalar(std::uint16_t{7}); });
    std::istringstream in(bytes);
    PartReader r(in, "short.pbin");
    std::uint32_t v = 0;
    try {
        // Just 2 bytes follow the byte-order byte, so the 4-byte read fails with cereal's own
        // exception type rather than util::exception.
        r.scalar(v);
        ADD_FAILURE() << "no error";
    } catch (cereal::Exception const& e) {
        EXPECT_STREQ(e.what(), "Failed to read 4 bytes from input stream! Read 2");
    }
}

}  // namespace
