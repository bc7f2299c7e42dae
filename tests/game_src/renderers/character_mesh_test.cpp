// Character model meshes: groups kept and merged by part name, centred on their part's box, the
// piece table's stretch and orientation, the colours, and every shipped outfit loading whole.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game_src/character/character_models.h"
#include "game_src/renderers/character_mesh.h"
#include "game_src/renderers/character_renderer.h"
#include "math_src/camera.h"
#include "util_src/exception.h"
#include "util_src/parallel.h"

namespace {

using V3 = math::Vec3<float>;

// An axis-aligned box as an OBJ object.
std::string BoxObject(std::string const& name, std::string const& material, V3 lo, V3 hi, int& base) {
    std::string s = "o " + name + "\nusemtl " + material + "\n";
    for (int i = 0; i < 8; ++i) {
        // The bits of i choose the corner: 4 for x, 2 for y, 1 for z. Corner 5 is therefore (hi.x,
        // lo.y, hi.z).
        V3 const p{(i & 4) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 1) ? hi.z : lo.z};
        s += "v " + std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.z) + "\n";
    }
    // Each quad goes round one face, neighbouring corners differing in a single bit. The first, 0
    // 1 3 2, has bit 4 clear throughout and so is the face at lo.x.
    for (auto const& q : {std::array{0, 1, 3, 2}, std::array{4, 6, 7, 5}, std::array{0, 4, 5, 1},
                          std::array{2, 3, 7, 6}, std::array{0, 2, 6, 4}, std::array{1, 5, 7, 3}}) {
        s += "f";
        for (int const i : q)
            s += " " + std::to_string(base + i);
        s += "\n";
    }
    // OBJ vertex numbers start at 1 and run on across objects, so callers start base at 1 and pass
    // the same variable for every box of a file. The second box then uses vertices 9 to 16.
    base += 8;
    return s;
}

// Distinct diffuse colours, so a merged group's colour shows which source group it came from.
constexpr char const* kMtl =
    "newmtl red\nKd 1 0 0\nnewmtl blue\nKd 0 0 1\nnewmtl green\nKd 0 1 0\nnewmtl grey\nKd 0.5 0.5 0.5\n";

// Matches the whole name, so "torso" does not find "torsopanel". Returns null when there is no
// such group.
gfx::ObjGroup const* FindGroup(gfx::ObjVBO const& mesh, std::string_view name) {
    for (gfx::ObjGroup const& g : mesh.parts)
        if (g.name == name)
            return &g;
    return nullptr;
}

TEST(CharacterModelMesh, GroupsAreKeptByPartNameMergedAndCentredOnTheirPartBox) {
    int base = 1;
    std::string obj = BoxObject("torso", "red", {-0.1f, -0.2f, 1.0f}, {0.1f, 0.2f, 1.5f}, base);
    obj += BoxObject("torso_", "blue", {-0.1f, -0.2f, 1.6f}, {0.1f, 0.2f, 1.7f}, base);  // merges into torso
    // Reaches out to x = -0.15, past the torso boxes, and so shifts the centre that all torso
    // groups share.
    obj += BoxObject("torsopanel", "green", {-0.15f, -0.05f, 1.1f}, {-0.1f, 0.05f, 1.3f}, base);
    // Much larger than the head itself, so the checks below can tell which of the two boxes was
    // used as the reference.
    obj += BoxObject("headbbox", "grey", {-1.0f, -1.0f, 2.0f}, {1.0f, 1.0f, 2.4f}, base);
    obj += BoxObject("head", "grey", {-0.1f, -0.1f, 2.0f}, {0.1f, 0.1f, 2.2f}, base);
    obj += BoxObject("scarf", "red", {-0.1f, -0.1f, 1.8f}, {0.1f, 0.1f, 1.9f}, base);  // no part name
    gfx::ObjVBO const mesh = game::LoadCharacterModelMeshFromText("test.obj", obj, kMtl);

    ASSERT_EQ(mesh.parts.size(), 3u);  // head, torso, torsopanel; no bbox, no scarf
    gfx::ObjGroup const* torso = FindGroup(mesh, "torso");
    gfx::ObjGroup const* panel = FindGroup(mesh, "torsopanel");
    gfx::ObjGroup const* head = FindGroup(mesh, "head");
    ASSERT_TRUE(torso && panel && head);
    // Each box has six quads, or twelve triangles, with three vertices of its own per triangle: 72
    // in all.
    EXPECT_EQ(torso->vertex_count, 2u * 12u * 3u);  // two boxes, unindexed triangles
    EXPECT_EQ(torso->color, (V3{0.0f, 0.0f, 1.0f}));  // the later group's colour
    // Every torso group is centred on the box of all torso groups, x from -0.15 to 0.1, z 1.0 to 1.7.
    EXPECT_NEAR(torso->bounds.centre.x, -0.025f, 1e-4f);
    // The midpoints are (-0.15 + 0.1) / 2 = -0.025 for x and (1.0 + 1.7) / 2 = 1.35 for z.
    EXPECT_NEAR(torso->bounds.centre.z, 1.35f, 1e-4f);
    EXPECT_NEAR(torso->bounds.max.z - torso->bounds.min.z, 0.7f, 1e-4f);
    // The panel's own box would be centred at z = 1.2. Sharing the part's centre keeps the groups
    // of a part in place relative to each other.
    EXPECT_EQ(panel->bounds.centre, torso->bounds.centre);
    // The head's reference is its bbox group.
    EXPECT_NEAR(head->bounds.centre.z, 2.2f, 1e-4f);
    // The width of the bbox group, 2.0, and not the 0.2 of the head's own box.
    EXPECT_NEAR(head->bounds.max.x - head->bounds.min.x, 2.0f, 1e-4f);

    game::CharacterPieceTable const table = game::BuildCharacterPieceTable(mesh.parts, "test");
    // The table has a key for each part name even when the mesh has no group for it, so at() can
    // be used without a check; "hand" below is such a part.
    EXPECT_EQ(table.size(), 12u);
    ASSERT_EQ(table.at("torso").size(), 2u);
    EXPECT_TRUE(table.at("torso")[0].line_flag);   // named exactly after its part
    EXPECT_FALSE(table.at("torso")[1].line_flag);  // torsopanel
    // The height of the bbox group, 2.4 - 2.0; the head's own box is only 0.2 high.
    EXPECT_NEAR(table.at("head")[0].source_length, 0.4f, 1e-4f);
    EXPECT_TRUE(table.at("hand").empty());
}

// Outfits are parsed several at a time on loading threads; each one's own work stays on its thread.
TEST(CharacterModelMesh, LoadingAnOutfitStartsNoThreads) {
    int base = 1;
    std::string obj;
    for (char const* part : {"head", "torso", "hand", "armupper", "armlower", "skidir"})
        obj += BoxObject(part, "red", {-0.1f, -0.1f, 0.0f}, {0.1f, 0.1f, 0.3f}, base);
    // The counter may already include threads started by earlier work, so only the difference
    // across the load counts.
    std::uint64_t const before = util::par_threads_started();
    gfx::ObjVBO const mesh = game::LoadCharacterModelMeshFromText("outfit.obj", obj, kMtl);
    EXPECT_EQ(util::par_threads_started() - before, 0u);
    // Shows that the load really produced all six parts and did not avoid threads by doing
    // nothing.
    EXPECT_EQ(mesh.parts.size(), 6u);
}

TEST(CharacterModelMesh, APartWithoutExtentAlongItsSourceAxisIsALoadingError) {
    // A flat hand: its box has no height along z, so no segment length could be reached by stretching.
    std::string obj = "o hand\nusemtl red\nv 0 0 1\nv 0.1 0 1\nv 0.1 0.1 1\nv 0 0.1 1\nf 1 2 3 4\n";
    // Loading the flat mesh succeeds; the error comes only when the piece table is built from it.
    gfx::ObjVBO const mesh = game::LoadCharacterModelMeshFromText("flat.obj", obj, kMtl);
    ASSERT_EQ(mesh.parts.size(), 1u);
    try {
        game::BuildCharacterPieceTable(mesh.parts, "cmodel_flat");
        // Reached only if nothing was thrown; without it the test would pass in that case.
        FAIL() << "a zero source length was accepted";
    } catch (util::exception const& e) {
        // The message has to name both the model and the part, so that a bad outfit can be found
        // from the error alone.
        std::string const what = e.what();
        EXPECT_NE(what.find("cmodel_flat"), std::string::npos) << what;
        EXPECT_NE(what.find("\"hand\""), std::string::npos) << what;
    }
}

game::CharacterModelPiece Piece(float source_length) {
    game::CharacterModelPiece piece;
    piece.source_length = source_length;
    // The share of the stretch each local axis takes: half for x and y, all of it for z, the axis
    // along the segment.
    piece.scale_power = {0.5f, 0.5f, 1.0f};
    return piece;
}

TEST(CharacterModelMesh, APieceSpansItsSegmentWithLocalYOnTheRollVector) {
    struct case_t {
        V3 a, b, up;
        float source_length;
    };
    for (case_t const& c : std::vector<case_t>{
             {{0, 0, 0}, {0, 0, 2}, {0, 1, 0}, 2.0f},          // as long as the source: no stretch
             {{1, 2, 3}, {1, 2, 4}, {-1, 0, 0}, 0.5f},         // stretched twice along z
             {{0, 0, 0}, {3, 0, 0}, {0, 0, 1}, 1.5f},          // lying along x
             {{5, 5, 1}, {5, 4, 1}, {0, 0, 2}, 1.0f}}) {       // up not unit
        math::Mat4 const m = game::CharacterPieceMatrix(Piece(c.source_length), c.a, c.b, c.up);
        // The piece is centred on its origin, so its ends lie at local z = -h and +h and have to
        // land on a and b.
        float const h = c.source_length * 0.5f;
        V3 const start = math::transform_point(m, {0, 0, -h});
        V3 const end = math::transform_point(m, {0, 0, h});
        EXPECT_NEAR(math::length(start - c.a), 0.0f, 1e-5f);
        EXPECT_NEAR(math::length(end - c.b), 0.0f, 1e-5f);
        // Subtracting the transformed origin removes the translation and leaves the image of the
        // local y axis.
        V3 const y = math::transform_point(m, {0, 1, 0}) - math::transform_point(m, {0, 0, 0});
        // The last case passes an up vector of length 2, which must affect the direction only and
        // not the width.
        V3 const up = c.up / math::length(c.up);
        // The stretch beyond the source length. In the second case a segment of 1 over a source of
        // 0.5 gives k = 1, so the piece is twice as long but only 1.5 times as wide.
        float const k = math::length(c.b - c.a) / c.source_length - 1.0f;
        EXPECT_NEAR(math::dot(y, up), 1.0f + 0.5f * k, 1e-5f);  // widened by half the stretch
    }
    // No stretch at the source length: the frame is a pure rotation.
    math::Mat4 const m = game::CharacterPieceMatrix(Piece(2.0f), {0, 0, 0}, {0, 0, 2}, {0, 1, 0});
    // The squared length of one axis of the frame, which is 1 when nothing is scaled.
    EXPECT_NEAR(m.m[0] * m.m[0] + m.m[4] * m.m[4] + m.m[8] * m.m[8], 1.0f, 1e-6f);
}

TEST(CharacterModelMesh, ColoursWhitenShiftHueExceptHeadsAndEquipmentAndBlend) {
    struct case_t {
        std::string_view part;
        game::character_render_style_t style;
        V3 in, out;
    };
    // A hue shift of 0.5 is half a turn, taking red to cyan, while head and skidir stay red.
    // Whitening of 0.5 moves each channel halfway to 1, so blue becomes (0.5, 0.5, 1). A blend of
    // 0.25 keeps three quarters of the colour and adds a quarter of the target.
    for (case_t const& c : std::vector<case_t>{
             {"torso", {}, {0.3f, 0.2f, 0.1f}, {0.3f, 0.2f, 0.1f}},
             {"torso", {.hue_shift = 0.5f}, {1, 0, 0}, {0, 1, 1}},
             {"head", {.hue_shift = 0.5f}, {1, 0, 0}, {1, 0, 0}},
             {"skidir", {.hue_shift = 0.5f}, {1, 0, 0}, {1, 0, 0}},
             {"torso", {.whitening = 0.5f}, {0, 0, 1}, {0.5f, 0.5f, 1}},
             {"torso", {.target = {0, 1, 0}, .blend = 0.25f}, {1, 0, 0}, {0.75f, 0.25f, 0}}}) {
        SCOPED_TRACE(std::string(c.part));
        V3 const got = game::CharacterPieceColour(c.in, c.part, c.style);
        EXPECT_NEAR(got.x, c.out.x, 1e-5f);
        EXPECT_NEAR(got.y, c.out.y, 1e-5f);
        EXPECT_NEAR(got.z, c.out.z, 1e-5f);
    }
}

TEST(CharacterModelMesh, EveryPieceOfEveryPartBecomesOneInstance) {
    game::CharacterPieceTable table;
    // Indexing creates an empty list for every part name, giving the table the same full set of
    // keys that the builder makes.
    for (std::string_view const name : game::kCharacterPartNames)
        table[std::string(name)];
    table["torso"] = {Piece(0.5f), Piece(0.5f)};
    table["torso"][0].line_flag = true;
    table["head"] = {Piece(0.3f)};
    game::CharacterParts parts;
    // Going by the counts below, 5 selects the torso and 9 the head; 255 lies beyond the part
    // names. The repeated 5 shows that each part adds its own instances.
    for (std::uint8_t const kind : {std::uint8_t{5}, std::uint8_t{9}, std::uint8_t{255}, std::uint8_t{5}})
        parts.push_back({.from = {0, 0, 1}, .to = {0, 0, 1.5f}, .up = {1, 0, 0}, .kind = kind});
    math::Camera const camera;
    std::vector<game::CharacterPartInstance> instances;
    std::vector<V3> points;
    std::vector<math::Vec4<float>> colours;
    game::BuildCharacterRenderParts(parts, table, camera,
                                    {.instances = &instances, .line_points = &points, .line_colours = &colours});
    EXPECT_EQ(instances.size(), 5u);  // 2 torso + 1 head + 2 torso; the unknown kind draws nothing
    // Each line-flagged piece adds the two ends of a line, with one colour per point: 1 piece x 2
    // torso parts x 2 ends = 4.
    EXPECT_EQ(points.size(), 4u);     // the line-flagged torso piece, twice
    EXPECT_EQ(colours.size(), 4u);
    EXPECT_EQ(colours[0].w, 0.7f);
    // The vector uses the default allocator, so 64-byte alignment has to come from the element
    // type; dropping it there could fail here.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(instances.data()) % 64, 0u);
}

TEST(CharacterModelMesh, EveryShippedOutfitHasPiecesForItsParts) {
    game::InitCharacterModelInfos();
    for (game::CharacterModelInfo const& info : game::cmodelinfos) {
        SCOPED_TRACE(info.cmodel_name_);
        gfx::ObjVBO const mesh = game::LoadCharacterModelMesh(info.cmodel_name_ + ".obj");
        game::CharacterPieceTable const table = game::BuildCharacterPieceTable(mesh.parts, info.cmodel_name_);
        // at() throws for a missing key, so a part absent from the table fails the test as surely
        // as one with an empty list.
        for (std::string_view const name : game::kCharacterPartNames)
            EXPECT_FALSE(table.at(std::string(name)).empty()) << name;
    }
}

TEST(DirectionArrow, FadesWithSpeedAndNeverPointsSteeply) {
    struct case_t {
        float kmh, alpha;
    };
    // The cases are in km/h and the function takes metres per second, hence the division by 3.6.
    // The arrow is opaque up to 10 km/h and gone at 20; 15 is halfway through the fade and gives
    // 0.5.
    for (case_t const& c : std::vector<case_t>{{0.0f, 1.0f}, {10.0f, 1.0f}, {15.0f, 0.5f}, {20.0f, 0.0f}, {50.0f, 0.0f}})
        EXPECT_NEAR(game::DirectionArrowAlpha(c.kmh / 3.6f), c.alpha, 1e-5f) << c.kmh;
    // Straight down a steep slope: held at 160 degrees from +z, the horizontal direction kept.
    V3 const f = game::DirectionArrowForward({0.0f, 0.2f, -0.98f});
    // Dividing by the length makes the angle right whether or not the result is a unit vector.
    float const polar = std::acos(f.z / math::length(f));
    EXPECT_NEAR(polar, 160.0f * 3.14159265f / 180.0f, 1e-4f);
    EXPECT_NEAR(f.x, 0.0f, 1e-5f);
    EXPECT_GT(f.y, 0.0f);
    // A level direction is 90 degrees from +z, inside the limit, and comes back as it was.
    V3 const level = game::DirectionArrowForward({1.0f, 0.0f, 0.0f});
    EXPECT_NEAR(level.x, 1.0f, 1e-5f);
    EXPECT_EQ(game::DirectionArrowColour(false), (V3{0.6f, 1.0f, 0.6f}));
    EXPECT_EQ(game::DirectionArrowColour(true), (V3{1.0f, 0.6f, 0.6f}));
}

}  // namespace
