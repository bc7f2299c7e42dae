// The shapes of the various renderer's lights: hanging light lines (groups, cable pieces, hangers and
// lamps), the beams of the lamp posts and the glows of the scene lights.

#include "game_src/renderers/various_light_bodies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "game_src/renderers/render_batches.h"
#include "game_src/scene/scene_info.h"
#include "game_src/session/random_sequences.h"

namespace {

using V3 = math::Vec3<float>;
using V4 = math::Vec4<float>;

// Each component is checked by itself against an absolute tolerance, so a failure names the axis
// that is off.
void ExpectNear(V3 const& a, V3 const& b, float tolerance = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// The line-piece model is a unit rod along y centred on the origin: its two ends under a transform.
math::Line3<float> PieceEnds(math::Mat4 const& m) {
    return {math::transform_point(m, {0.0f, -0.5f, 0.0f}), math::transform_point(m, {0.0f, 0.5f, 0.0f})};
}

V3 Centre(math::Mat4 const& m) {
    return math::transform_point(m, {});
}

V3 Midpoint(math::Line3<float> const& s) {
    return (s.start + s.end) * 0.5f;
}

// The cable pieces of a one-span line: every piece that is not a hanger (hangers are 0.05 wide in y).
std::vector<math::Mat4> CablePieces(game::hanging_line_build_t const& line) {
    // The order of the pieces is kept. Callers rely on that when they take the front and back as
    // the two ends of the span and look for lamp i under cable piece 2 * i.
    std::vector<math::Mat4> cable;
    for (math::Mat4 const& m : line.pieces)
        if (math::length(PieceEnds(m).end - PieceEnds(m).start) > 0.1f)
            cable.push_back(m);
    return cable;
}

TEST(HangingLightLine, ASpanHangsFromRaisedEndsWithALampUnderEveryOtherPiece) {
    V3 const a{100.0f, 50.0f, 10.0f}, b{112.0f, 50.0f, 10.0f};
    // With the flag false every lamp has the one fixed colour checked at the end of the loop
    // below; the flag true gives each lamp a colour of its own.
    game::hanging_line_build_t const line = game::BuildHangingLightLines({a, b}, false);
    std::vector<math::Mat4> const cable = CablePieces(line);
    ASSERT_GE(cable.size(), 3u);
    // Rounded up because piece 0 carries a lamp: 5 cable pieces give lamps under 0, 2 and 4, and 4
    // pieces give lamps under 0 and 2.
    std::size_t const lamps = (cable.size() + 1) / 2;
    EXPECT_EQ(line.lamps.size(), lamps);
    // Each lamp adds one hanger to the same list that holds the cable pieces.
    EXPECT_EQ(line.pieces.size(), cable.size() + lamps);

    // The cable runs from 4 m above one item to 4 m above the other, its pieces 4 % longer than the
    // gaps between their centres so that they overlap, and sags to 1 m above the items midway.
    math::Line3<float> const first = PieceEnds(cable.front()), last = PieceEnds(cable.back());
    // Dividing by 1.04 recovers the gap between centres. A piece standing for a 1 m gap is 1.04 m
    // long, so it sticks out 0.02 m past each end of its gap, which is the distance expected
    // between the rod's outer end and the raised item.
    float const piece = math::length(first.end - first.start) / 1.04f;
    EXPECT_NEAR(math::length(first.start - (a + V3{0, 0, 4})), 0.02f * piece, 1e-3f);
    EXPECT_NEAR(math::length(last.end - (b + V3{0, 0, 4})), 0.02f * piece, 1e-3f);
    float lowest = 1e9f;
    for (math::Mat4 const& m : cable)
        lowest = std::min(lowest, Centre(m).z);
    // The items stand at z = 10, so the lowest point is near 11. The tolerance is wide because
    // only piece centres are sampled, and with an even number of pieces none of them lies at the
    // middle of the span.
    EXPECT_NEAR(lowest, 11.0f, 0.25f);

    // Lamps hang 0.8 m below pieces 0, 2, 4, ...: a glow 2 m tall and 2 m wide in a 3 m box.
    for (std::size_t i = 0; i < line.lamps.size(); ++i) {
        game::light_body_t const& lamp = line.lamps[i];
        V3 const at = Centre(cable[2 * i]) - V3{0.0f, 0.0f, 0.8f};
        ExpectNear(Midpoint(lamp.light.segment), at);
        // The segment runs downwards: its start is the top of the glow, 2 m above its end.
        ExpectNear(lamp.light.segment.start - lamp.light.segment.end, {0.0f, 0.0f, 2.0f});
        ExpectNear(lamp.box.min, at - V3{1.5f, 1.5f, 1.5f});
        ExpectNear(lamp.box.max, at + V3{1.5f, 1.5f, 1.5f});
        EXPECT_EQ(lamp.light.widths, (math::Vec2<float>{2.0f, 2.0f}));
        EXPECT_EQ(lamp.light.batch, "lights_fade_r");
        EXPECT_EQ(lamp.light.uv_rect, (V4{0.0f, 0.0f, 0.5f, 0.5f}));
        EXPECT_EQ(lamp.light.colour, (V4{1.0f, 1.0f, 0.5f, 0.1f}));
    }
}

TEST(HangingLightLine, HangersHangFromTheirPieceDownToTheLamp) {
    // The ends differ in all three coordinates, so the hangers are checked on a slanting cable and
    // must still drop straight by 0.8 m.
    game::hanging_line_build_t const line = game::BuildHangingLightLines({{0, 0, 0}, {9, 3, 2}}, false);
    std::size_t hangers = 0;
    for (math::Mat4 const& m : line.pieces) {
        // A hanger's length lies along the model's z axis, not along y as in a cable piece, and
        // its local -0.5 end is the upper one.
        V3 const top = math::transform_point(m, {0.0f, 0.0f, -0.5f}),
                 bottom = math::transform_point(m, {0.0f, 0.0f, 0.5f});
        // The difference is signed: a hanger built upside down would give -0.8, be skipped here
        // and then be missed in the final count.
        if (std::abs(top.z - bottom.z - 0.8f) > 1e-4f)
            continue;
        // Hangers must come in the same order as their lamps. With more hangers than lamps, at()
        // throws instead of reading past the end.
        ExpectNear(Midpoint(line.lamps.at(hangers).light.segment), bottom);
        ++hangers;
    }
    EXPECT_EQ(hangers, line.lamps.size());
}

TEST(HangingLightLine, ItemsGroupIntoLinesByNeighboursWithin30Metres) {
    struct Case {
        char const* what;
        std::vector<V3> items;
        // Pairs of neighbours joined by cable; a line of n items has n - 1 of them.
        std::size_t spans;
    };
    // The limit itself does not join, so exactly 30 m makes no line. In the chain the first two
    // listed items are 40 m apart, so following the listed order would not give two 20 m spans.
    std::vector<Case> const cases = {
        {"no item", {}, 0},
        {"a single item", {{5, 5, 0}}, 0},
        {"two items 40 m apart", {{0, 0, 0}, {40, 0, 0}}, 0},
        {"two items exactly 30 m apart", {{0, 0, 0}, {30, 0, 0}}, 0},
        {"a chain of three 20 m links, listed out of order", {{40, 0, 0}, {0, 0, 0}, {20, 0, 0}}, 2},
        {"two pairs far apart", {{0, 0, 0}, {20, 0, 0}, {500, 0, 0}, {520, 0, 0}}, 2},
    };
    // Every case that forms a line uses 20 m spans, so its counts must be whole multiples of this
    // single span's. Zero spans require both lists to be empty.
    game::hanging_line_build_t const one = game::BuildHangingLightLines({{0, 0, 0}, {20, 0, 0}}, false);
    for (Case const& c : cases) {
        game::hanging_line_build_t const line = game::BuildHangingLightLines(c.items, false);
        EXPECT_EQ(line.lamps.size(), c.spans * one.lamps.size()) << c.what;
        EXPECT_EQ(line.pieces.size(), c.spans * one.pieces.size()) << c.what;
    }
}

TEST(HangingLightLine, ColouredLinesRepeatTheirColoursInEverySpan) {
    game::hanging_line_build_t const line =
        game::BuildHangingLightLines({{0, 0, 0}, {14, 0, 0}, {28, 0, 0}}, true);
    // Four lamps over two equal spans means at least two per span, so the loop goes beyond k = 0,
    // where the factors of k have no effect.
    ASSERT_GE(line.lamps.size(), 4u);
    std::size_t const per_span = line.lamps.size() / 2;
    // Lamp i of a span hangs under piece k = 2i.
    for (std::uint64_t i = 0; i < per_span; ++i) {
        std::uint64_t const k = 2 * i;
        // For i = 1, k is 2 and the sequence indices are 12365, 6805 and 80. An even k leaves the
        // masked bits clear already, so the masks change none of the indices checked here.
        V4 const expected{game::RandomFloatAt((12345 + 10 * k) & ~2ull),
                          game::RandomFloatAt((6765 + 20 * k) & ~2ull),
                          game::RandomFloatAt((20 + 30 * k) & ~3ull), 0.1f};
        EXPECT_EQ(line.lamps[i].light.colour, expected) << i;
        // The second span starts again from k = 0: a colour depends on the piece's place in its
        // span, not in the whole line.
        EXPECT_EQ(line.lamps[per_span + i].light.colour, expected) << i;
    }
}

TEST(LampPostBeam, TheBeamFollowsTheLampsPlacementAndScale) {
    float const quarter = std::numbers::pi_v<float> / 2.0f;
    game::lamp_beam_config_t const config{.offset_a = {1.0f, 0.0f, 0.0f},
                                          .offset_b = {0.0f, 0.0f, -2.0f},
                                          .radiuses = {1.0f, 3.0f},
                                          .texidx = 0};
    struct Case {
        char const* what;
        // In order: position, scale, yaw and pitch, with the angles in radians.
        game::lamp_pose_t pose;
        V3 a, b;
        math::Vec2<float> widths;
    };
    // At scale 3 the offsets triple but the widths only double: the lower end goes from z = -2 to
    // 30 - 6 = 24, while radiuses 1 and 3 become widths 2 and 6. In the last case the order of
    // turns shows, since pitching first would leave the first end at (0, 1, 0).
    std::vector<Case> const cases = {
        {"unplaced", {{0, 0, 0}, 1.0f, 0.0f, 0.0f}, {1, 0, 0}, {0, 0, -2}, {1.0f, 3.0f}},
        {"moved and scaled", {{10, 20, 30}, 3.0f, 0.0f, 0.0f}, {13, 20, 30}, {10, 20, 24}, {2.0f, 6.0f}},
        {"turned a quarter", {{0, 0, 0}, 1.0f, quarter, 0.0f}, {0, 1, 0}, {0, 0, -2}, {1.0f, 3.0f}},
        // The yaw turns first, then the pitch tilts the turned lamp.
        {"turned, then tilted", {{0, 0, 0}, 1.0f, quarter, quarter}, {0, 0, 1}, {0, 2, 0}, {1.0f, 3.0f}},
    };
    for (Case const& c : cases) {
        game::light_body_t const beam = game::LampPostBeam(c.pose, config, {0.9f, 0.8f, 0.5f, 0.3f});
        SCOPED_TRACE(c.what);
        ExpectNear(beam.light.segment.start, c.a);
        ExpectNear(beam.light.segment.end, c.b);
        EXPECT_EQ(beam.light.widths, c.widths);
        EXPECT_EQ(beam.light.colour, (V4{0.9f, 0.8f, 0.5f, 0.3f}));
        EXPECT_EQ(beam.light.batch, "lights_fade_r");
        // The box holds both ends with half their widths around them, and no more.
        float const ha = c.widths.x / 2.0f, hb = c.widths.y / 2.0f;
        // For the moved and scaled lamp the half widths are 1 and 3, so the box runs from (7, 17,
        // 21) to (14, 23, 31); either end may set a given side.
        ExpectNear(beam.box.min, {std::min(c.a.x - ha, c.b.x - hb), std::min(c.a.y - ha, c.b.y - hb),
                                  std::min(c.a.z - ha, c.b.z - hb)});
        ExpectNear(beam.box.max, {std::max(c.a.x + ha, c.b.x + hb), std::max(c.a.y + ha, c.b.y + hb),
                                  std::max(c.a.z + ha, c.b.z + hb)});
    }
}

TEST(LampPostBeam, TheTextureIndexPicksAQuarterOfTheBeamAtlasByItsLowByte) {
    struct Case {
        std::uint64_t texidx;
        V4 rect;
    };
    // Index 5 falls back to the first quarter instead of wrapping round to quarter 1, while 0x102
    // keeps only its low byte, 2.
    for (Case const& c : std::vector<Case>{{0, {0.0f, 0.0f, 0.5f, 0.5f}},
                                           {1, {0.5f, 0.0f, 1.0f, 0.5f}},
                                           {2, {0.0f, 0.5f, 0.5f, 1.0f}},
                                           {3, {0.5f, 0.5f, 1.0f, 1.0f}},
                                           {5, {0.0f, 0.0f, 0.5f, 0.5f}},
                                           {0x102, {0.0f, 0.5f, 0.5f, 1.0f}}}) {
        game::lamp_beam_config_t const config{.texidx = c.texidx};
        EXPECT_EQ(game::LampPostBeam({}, config, {}).light.uv_rect, c.rect) << c.texidx;
    }
}

TEST(SceneLight, AGlowOfTheLightsSizeAtItsPlace) {
    struct Case {
        V4 sphere;
        float side;
    };
    // The side is the sphere's w times the square root of 2 times 1.1, about 3.11 for w = 2. A
    // light of size 0 gets a box shrunk to a point.
    for (Case const& c :
         std::vector<Case>{{{10, 20, 3, 2}, 2.0f * 1.4142135f * 1.1f}, {{-4, 7, 1, 0}, 0.0f}}) {
        game::ns_sceneinfo_types::LightInfo const light{.sphere_ = c.sphere,
                                                        .color_ = {0.2f, 0.4f, 1.0f, 0.2f}};
        game::light_body_t const glow = game::SceneLightBody(light);
        V3 const p{c.sphere.x, c.sphere.y, c.sphere.z};
        ExpectNear(glow.box.min, p - V3{c.side, c.side, c.side} * 0.5f);
        ExpectNear(glow.box.max, p + V3{c.side, c.side, c.side} * 0.5f);
        ExpectNear(glow.light.segment.start, p);
        // The segment is 1 m long whatever the light's size, even for size 0. Its direction is
        // left open here and checked after the loop.
        EXPECT_NEAR(math::length(glow.light.segment.end - p), 1.0f, 1e-5f);
        EXPECT_EQ(glow.light.widths, (math::Vec2<float>{c.sphere.w, c.sphere.w}));
        EXPECT_EQ(glow.light.colour, light.color_);
        EXPECT_EQ(glow.light.uv_rect, (V4{0.0f, 0.0f, 0.5f, 0.5f}));
    }
    // Lights at different places point their short segments different ways.
    game::light_body_t const a = game::SceneLightBody({.sphere_ = {10.3f, 2, 3, 1}, .color_ = {}});
    // Only x differs, and both values have the same whole part, so a direction taken from whole
    // metres alone would fail the check.
    game::light_body_t const b = game::SceneLightBody({.sphere_ = {10.7f, 2, 3, 1}, .color_ = {}});
    EXPECT_NE(a.light.segment.end - a.light.segment.start, b.light.segment.end - b.light.segment.start);
}

}  // namespace
