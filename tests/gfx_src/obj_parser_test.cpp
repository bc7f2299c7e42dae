/*
 * Feeds OBJ and MTL texts to the parsers and compares the maps they return, keyed by lower-case
 * object or material name. Faces come back as triangle soup: each group holds resolved positions,
 * three per triangle, with texture coordinates and normals in lists of their own. Text that the
 * format subset does not cover is skipped, while text that would give an incomplete or wrong model
 * throws, and the tests pin down which is which.
 */
#include "gfx_src/obj_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"
#include "util_src/exception.h"

namespace {

using gfx::ObjParsedGroup;
using gfx::ParseMtlMaterials;
using gfx::ParseObjGroups;
using v3 = math::Vec3<double>;
using v2 = math::Vec2<double>;

// Six positions whose x is their 1-based OBJ number, so a resolved position names its index.
std::string const six_vertices = "v 1 0 0\nv 2 0 0\nv 3 0 0\nv 4 0 0\nv 5 0 0\nv 6 0 0\n";

// With six_vertices this turns resolved positions back into the OBJ indices that chose them.
std::vector<double> xs(std::vector<v3> const& positions) {
    std::vector<double> out;
    for (v3 const& p : positions) out.push_back(p.x);
    return out;
}

// The first use: objects become groups of triangle soup with their material names.
TEST(ObjParser, ReadsObjectsIntoGroupsOfTriangles) {
    std::string const text =
        "# a cabin\n"
        "mtllib cabin.mtl\n"
        "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\n"
        "o Roof\nusemtl Tiles\nf 1 2 3\n"
        "o wall\nf 2 4 3\n";
    gfx::obj_groups_t const groups = ParseObjGroups(text, "cabin.obj");
    ASSERT_EQ(groups.size(), 2u);
    ObjParsedGroup const& roof = groups.at("roof");
    EXPECT_EQ(roof.positions, (std::vector<v3>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
    EXPECT_EQ(roof.material_name, "tiles");
    // Vertex numbers run through the whole text, so wall refers to vertices listed before either
    // object. Roof's material does not carry over to the next object.
    EXPECT_EQ(groups.at("wall").positions, (std::vector<v3>{{1, 0, 0}, {1, 1, 0}, {0, 1, 0}}));
    EXPECT_EQ(groups.at("wall").material_name, "");
}

TEST(ObjParser, FaceCornersFollowTheFormatSubset) {
    struct case_t {
        char const* name;
        std::string faces;
        std::vector<double> position_xs;  // resolved positions by their OBJ numbers
        std::size_t texture_count;
        std::size_t normal_count;
    };
    // A quad is cut as a fan around its first corner: 1 2 3 4 gives 1 2 3 and 1 3 4, and its
    // normals are repeated likewise, 4 becoming 6. A face of five corners is skipped without an
    // error. The last row works because indices are resolved after the whole text has been read.
    case_t const cases[] = {
        {"quad cut into two triangles", "f 1 2 3 4\n", {1, 2, 3, 1, 3, 4}, 0, 0},
        {"five corners dropped", "f 1 2 3 4 5\nf 1 2 3\n", {1, 2, 3}, 0, 0},
        {"position and normal", "f 1//2 3//4 5//6\n", {1, 3, 5}, 0, 3},
        {"position and texture", "f 1/2 3/4 5/6\n", {1, 3, 5}, 3, 0},
        {"texture 0 counts as missing", "f 1/0/2 3/0/4 5/0/6\n", {1, 3, 5}, 0, 3},
        {"quad with normals", "f 1//1 2//2 3//3 4//4\n", {1, 2, 3, 1, 3, 4}, 0, 6},
        {"vertex after its face", "f 1 2 7\nv 7 0 0\n", {1, 2, 7}, 0, 0},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string const text = six_vertices + "vt 0.1 0.2\nvt 0.3 0.4\nvt 0.5 0.6\nvt 0.7 0.8\nvt 0.9 1\nvt 1 1\n" +
                                 "vn 0 0 1\nvn 0 1 0\nvn 1 0 0\nvn 0 0 -1\nvn 0 -1 0\nvn -1 0 0\n" + c.faces;
        gfx::obj_groups_t const groups = ParseObjGroups(text, "faces.obj");
        ASSERT_EQ(groups.size(), 1u);
        ObjParsedGroup const& g = groups.at("no_name");
        EXPECT_EQ(xs(g.positions), c.position_xs);
        EXPECT_EQ(g.texture_coords.size(), c.texture_count);
        EXPECT_EQ(g.normals.size(), c.normal_count);
    }
}

TEST(ObjParser, TextureAndNormalIndicesResolveToTheirLists) {
    // Corners read position/texture/normal, each index 1-based in its own list. The texture
    // indices 2, 1, 2 and normal indices 1, 2, 2 differ, so swapping the two slots would show.
    std::string const text = six_vertices + "vt 0.1 0.2\nvt 0.3 0.4\nvn 0 0 1\nvn 0 1 0\nf 1/2/1 2/1/2 3/2/2\n";
    ObjParsedGroup const g = ParseObjGroups(text, "t.obj").at("no_name");
    EXPECT_EQ(g.texture_coords, (std::vector<v2>{{0.3, 0.4}, {0.1, 0.2}, {0.3, 0.4}}));
    EXPECT_EQ(g.normals, (std::vector<v3>{{0, 0, 1}, {0, 1, 0}, {0, 1, 0}}));
}

TEST(ObjParser, GroupsAndMaterialNamesIgnoreCase) {
    std::string const text = six_vertices +
                             "o Door\nusemtl Wood\nf 1 2 3\n"
                             "o door\nusemtl Metal\nf 4 5 6\n";
    // Both spellings share the key door, so the second object's faces are appended to the first's
    // and all six corners end up with one material.
    gfx::obj_groups_t const groups = ParseObjGroups(text, "door.obj");
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(xs(groups.at("door").positions), (std::vector<double>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(groups.at("door").material_name, "metal");  // one material per group: the last
}

TEST(ObjParser, FacesBeforeAnyObjectBelongToNoName) {
    std::string const text = six_vertices + "f 1 2 3\no lid\nf 4 5 6\n";
    gfx::obj_groups_t const groups = ParseObjGroups(text, "box.obj");
    EXPECT_EQ(xs(groups.at("no_name").positions), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(xs(groups.at("lid").positions), (std::vector<double>{4, 5, 6}));
}

TEST(ObjParser, UnrecognisedAndIndentedLinesAreIgnored) {
    // A bare f is skipped, whereas a face with one or two indices counts as malformed. The
    // carriage return after tri must not become part of the name, or the lookup of "tri" below
    // would throw.
    std::string const text = six_vertices +
                             "  v 9 9 9\n"       // starts with a blank
                             "v\t9\t9\t9\n"      // tabs: not a position line
                             "g group\ns 1\nl 1 2\np 1\nvp 0.5\nf\n"
                             "o empty\n"
                             "o tri\r\nf 1 2 3\r\nv 7 0 0\n";
    gfx::obj_groups_t const groups = ParseObjGroups(text, "noise.obj");
    ASSERT_EQ(groups.size(), 1u);  // "empty" and "no_name" have no faces
    EXPECT_EQ(xs(groups.at("tri").positions), (std::vector<double>{1, 2, 3}));
}

TEST(ObjParser, NumbersStopAtTheirFirstForeignCharacter) {
    // 2x is read as 2 because it starts with a number; a word such as abc, with no number to start
    // from, is an error.
    ObjParsedGroup const g = ParseObjGroups("v 1 2x 3\nv 0 0 0\nv 1 1 1 1\nf 1 2 3\n", "n.obj").at("no_name");
    EXPECT_EQ(g.positions[0], (v3{1, 2, 3}));
    EXPECT_EQ(g.positions[2], (v3{1, 1, 1}));  // a fourth value is ignored
}

TEST(ObjParser, EmptyTextsGiveEmptyResults) {
    EXPECT_TRUE(ParseObjGroups("", "empty.obj").empty());
    EXPECT_TRUE(ParseMtlMaterials("", "empty.mtl").empty());
}

// Files that cannot be read as a whole model are rejected with a message naming the cause, never read
// out of bounds; the faults the format leaves open name the file too.
TEST(ObjParser, MalformedObjTextIsRejected) {
    struct case_t {
        char const* name;
        std::string text;
        std::vector<std::string> message_pieces;
    };
    std::string const three = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    // OBJ itself lets negative indices count back from the end of the list, but they are rejected
    // here. INT_MIN has a row of its own because negating it or subtracting 1 overflows an int. An
    // index that does not convert is reported as 0, which is never valid in a 1-based list. 1e999
    // exceeds the range of a double, while nan converts and fails the separate finite check. The
    // blank after a number in the expected text stops "index -1 " from matching -10.
    case_t const cases[] = {
        {"number that does not convert", "v 1 abc 3\n", {"parse double:", "abc"}},
        {"number out of range", "v 1e999 0 0\n", {"parse double:", "1e999"}},
        {"number not finite", "v nan 0 0\n", {"bad.obj", "not finite"}},
        {"position with two values", "v 1 2\n", {"bad.obj", "too few values"}},
        {"texture coordinate with one value", "vt 0.5\n", {"bad.obj", "too few values"}},
        {"normal with two values", "vn 0 1\n", {"bad.obj", "too few values"}},
        {"face index 0", three + "f 0 1 2\n", {"bad.obj", "index 0 "}},
        {"negative face index", three + "f -1 2 3\n", {"bad.obj", "index -1 "}},
        {"index of INT_MIN", three + "f -2147483648 2 3\n", {"bad.obj", "index -2147483648 "}},
        {"face index that does not convert", three + "f x 2 3\n", {"bad.obj", "index 0 "}},
        {"face index past the list", three + "f 1 2 4\n", {"bad.obj", "index 4 of 3"}},
        {"texture index past the list", three + "vt 0 0\nf 1/1 2/2 3/1\n", {"bad.obj", "texture", "index 2 of 1"}},
        {"normal index past the list", three + "vn 0 0 1\nf 1//1 2//1 3//5\n", {"bad.obj", "normal", "index 5 of 1"}},
        {"face of two corners", three + "f 1 2\n", {"bad.obj", "fewer than three corners"}},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.name);
        test::LogCapture log;
        // The message has to be inspected, so the exception is caught by hand; ADD_FAILURE is
        // reached if nothing was thrown.
        try {
            ParseObjGroups(c.text, "bad.obj");
            ADD_FAILURE() << "accepted";
        } catch (util::exception const& e) {
            for (std::string const& piece : c.message_pieces)
                EXPECT_NE(std::string(e.what()).find(piece), std::string::npos) << piece << " in " << e.what();
        }
    }
}

TEST(MtlParser, ReadsEveryValueOfEachMaterial) {
    std::string const text =
        "# materials\n"
        "newmtl Wood\n"
        "Ns 96.0\nKa 0.1 0.2 0.3\nKd 0.4 0.5 0.6\nKs 0.7 0.8 0.9\nd 0.5\nillum 2\n"
        "newmtl metal\nKd 1 1 1\n";
    // Values belong to the latest newmtl above them. metal sets Kd alone, so its other fields must
    // equal those of a default material.
    gfx::obj_materials_t const m = ParseMtlMaterials(text, "a.mtl");
    ASSERT_EQ(m.size(), 2u);
    gfx::ObjMaterial const expected{.Ns = 96.0f, .Ka = {0.1f, 0.2f, 0.3f}, .Kd = {0.4f, 0.5f, 0.6f},
                                    .Ks = {0.7f, 0.8f, 0.9f}, .d = 0.5f, .illum = 2.0f};
    EXPECT_EQ(m.at("wood"), expected);
    EXPECT_EQ(m.at("metal"), (gfx::ObjMaterial{.Kd = {1, 1, 1}}));
}

TEST(MtlParser, LinesFollowTheFormatSubset) {
    struct case_t {
        char const* name;
        std::string text;
        gfx::obj_materials_t expected;
    };
    // Whole maps are compared, so a row also fails on an extra material or a field that should
    // have kept its default. An entry is created by its first value, not by newmtl, which is why a
    // is absent where b follows at once. Values ahead of any newmtl go under the empty name.
    case_t const cases[] = {
        {"tabs between values", "newmtl a\nKd\t0.5\t0.25\t1\n", {{"a", {.Kd = {0.5f, 0.25f, 1}}}}},
        {"trailing comment", "newmtl a\nKd 1 0 0 # red\n", {{"a", {.Kd = {1, 0, 0}}}}},
        {"keyword case matters", "newmtl a\nkd 1 0 0\nNs 3\n", {{"a", {.Ns = 3}}}},
        {"name is the first word", "newmtl My Mat\nd 1\n", {{"my", {.d = 1}}}},
        {"values before any newmtl", "Ns 5\n", {{"", {.Ns = 5}}}},
        {"later value replaces", "newmtl a\nNs 1\nNs 2\n", {{"a", {.Ns = 2}}}},
        {"a name without values makes no material", "newmtl a\nnewmtl b\nd 1\n", {{"b", {.d = 1}}}},
        {"texture maps and short lines ignored", "newmtl a\nmap_Kd a.png\nKd\nd 1\n", {{"a", {.d = 1}}}},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ParseMtlMaterials(c.text, "m.mtl"), c.expected);
    }
}

TEST(MtlParser, MalformedValuesAreRejected) {
    struct case_t {
        char const* name;
        std::string text;
        std::vector<std::string> message_pieces;
    };
    // A Kd with one value is an error, although a Kd with none is skipped. inf converts to a float
    // and is caught by the finite check instead.
    case_t const cases[] = {
        {"value that does not convert", "newmtl a\nKd 1 x 3\n", {"x 2 Error converting string to float"}},
        {"colour with one value", "newmtl a\nKd 1\n", {"bad.mtl", "too few values", "Kd"}},
        {"value not finite", "newmtl a\nNs inf\n", {"bad.mtl", "not finite"}},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.name);
        test::LogCapture log;
        try {
            ParseMtlMaterials(c.text, "bad.mtl");
            ADD_FAILURE() << "accepted";
        } catch (util::exception const& e) {
            for (std::string const& piece : c.message_pieces)
                EXPECT_NE(std::string(e.what()).find(piece), std::string::npos) << piece << " in " << e.what();
        }
    }
}

TEST(ObjParser, SplitLineArgumentsDropsTheKeywordAndEmptyPieces) {
    // The doubled and trailing blanks must not yield empty strings, which would shift the values
    // or fail to convert.
    EXPECT_EQ(gfx::SplitLineArguments("v 1  2 3 "), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(gfx::SplitLineArguments("usemtl"), (std::vector<std::string>{}));
}

}  // namespace
