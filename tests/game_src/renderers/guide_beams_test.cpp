// The guide beams' rules (how a beam is aimed, which challenge start counts, the marching dashes),
// the trick places' colours and the trick rings with their cache.

#include "game_src/renderers/guide_beams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "game_src/renderers/trick_rings.h"
#include "game_src/saves/scene_achievements.h"
#include "game_src/scene/scene_info.h"
#include "game_src/session/random_sequences.h"
#include "math_src/camera.h"

namespace {

using V3 = math::Vec3<float>;
using V4 = math::Vec4<float>;

// The tests run small tables of hand-worked cases through the beam, colour and ring functions and
// compare the results with numbers that can be checked on paper. Beams are followed from aiming,
// through the choice of a challenge start, to the dashes and the quads drawn from them. The ground
// is always passed in as a function, so a test can shape the terrain, or count how often it is
// sampled. Points are compared axis by axis within a tolerance, since directions and angles bring
// rounding.
void ExpectNear(V3 const& a, V3 const& b, float tolerance = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(GuideBeam, ABeamIsAimedFromThePlayerTowardsItsTargetAtMost25MetresLong) {
    V3 const p{100.0f, 200.0f, 30.0f};
    struct Case {
        char const* what;
        V3 target;
        // Fraction of the beam's length by which its start is pushed away from the player. The end
        // lies one full length beyond the start: for 40 m and k = 0.2 the length is 25, the start
        // 5 m out and the end 30 m out.
        float k;
        V3 start, end;
    };
    std::vector<Case> const cases = {
        {"40 m ahead (clamped to 25)", p + V3{40, 0, 0}, 0.2f, p + V3{5, 0, 0}, p + V3{30, 0, 0}},
        {"10 m ahead", p + V3{0, 10, 0}, 0.4f, p + V3{0, 4, 0}, p + V3{0, 14, 0}},
        {"exactly 25 m ahead", p + V3{0, -25, 0}, 0.9f, p + V3{0, -22.5f, 0}, p + V3{0, -47.5f, 0}},
        {"half a metre ahead (raised to 1)", p + V3{0, 0, 0.5f}, 0.9f, p + V3{0, 0, 0.9f},
         p + V3{0, 0, 1.9f}},
        {"far and diagonal", p + V3{300, 400, 0}, 0.2f, p + V3{3, 4, 0}, p + V3{18, 24, 0}},
        {"on the player", p, 0.2f, p + V3{0.2f, 0, 0}, p + V3{1.2f, 0, 0}},
    };
    // The length is the distance to the target held between 1 and 25 m. The diagonal case is 500 m
    // away in direction (0.6, 0.8), so 5 m and 30 m along it give (3, 4) and (18, 24). A target on
    // the player has no direction; the beam then falls back to +x with length 1.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        math::Line3<float> const beam = game::AimGuideBeam(p, c.target, c.k);
        ExpectNear(beam.start, c.start);
        ExpectNear(beam.end, c.end);
    }
}

TEST(GuideBeam, OnlyAnUnstartedUnlockedChallengeStartingBelowThePlayerIsPointedAt) {
    game::ChallengeInfo challenge;
    challenge.name_ = "Bowl Slalom";
    challenge.required_skipasses_ = 2;
    // The start is the midpoint of the first gate's two posts; the second gate, 30 m off, must not
    // affect the distance.
    challenge.gates_ = {{{0, 0, 10}, {10, 0, 10}}, {{0, -30, 0}, {10, -30, 0}}};  // starts at (5, 0, 10)
    // The largest float stands for "do not point here", so a refused challenge can never be nearer
    // than an accepted one.
    float const none = std::numeric_limits<float>::max();
    struct Case {
        char const* what;
        V3 player;
        std::int64_t level;
        std::map<std::string, std::uint32_t> starts;
        float expected;
    };
    // From (5, 10, 9) the start is 10 m away in y and 1 m in z, so the squared distance is 100 + 1
    // = 101. The height limit is exclusive: a start 1.99 m above the player still counts, one
    // exactly 2 m above does not.
    std::vector<Case> const cases = {
        {"below the player", {5, 10, 9}, 2, {}, 101.0f},
        {"level with the player, more passes than needed", {5, 0, 10}, 5, {}, 0.0f},
        {"just under 2 m above", {5, 0, 8.01f}, 2, {}, (10.0f - 8.01f) * (10.0f - 8.01f)},
        {"2 m above", {5, 0, 8}, 2, {}, none},
        {"too few ski passes", {5, 10, 9}, 1, {}, none},
        {"started before", {5, 10, 9}, 2, {{"Bowl Slalom", 1}}, none},
        {"never started (count 0)", {5, 10, 9}, 2, {{"Bowl Slalom", 0}}, 101.0f},
        {"another challenge started", {5, 10, 9}, 2, {{"Kicker", 4}}, 101.0f},
    };
    for (Case const& c : cases) {
        game::SceneAchievements achievements;
        achievements.cname_to_num_starts_ = c.starts;
        EXPECT_FLOAT_EQ(game::ChallengeStartDistanceSq(c.player, c.level, achievements, challenge),
                        c.expected)
            << c.what;
    }
    // Without gates there is no start to measure to, so the result is the refusal value even for a
    // player high up with plenty of passes.
    game::ChallengeInfo const no_gates;
    EXPECT_EQ(game::ChallengeStartDistanceSq({0, 0, 100}, 10, {}, no_gates), none);
}

TEST(GuideBeam, FiveDashesMarchAlongTheSegmentOnTheGround) {
    auto const slope = [](float x, float y) { return 0.1f * x - 0.05f * y; };
    // The segment's own height of 50 must not show up in the dashes: their ends take the ground
    // height plus 2 m.
    math::Line3<float> const segment{{0, 0, 50}, {10, 0, 50}};
    V4 const colour{0.2f, 0.4f, 0.6f, 0.8f};
    struct Case {
        float phase;
        float first_start;  // x of the first dash's start
        float first_alpha;
        float last_alpha;
    };
    // The phase moves every dash by that fraction of its 2 m spacing: -0.2 + 0.75 * 2 = 1.3. The
    // first dash fades in with alpha 0.8 * phase while the last fades out with 0.8 * (1 - phase).
    // Near phase 1 each dash reaches the place and alpha its successor had at phase 0, so the wrap
    // is not visible.
    for (Case const& c :
         std::vector<Case>{{0.0f, -0.2f, 0.0f, 0.8f}, {0.5f, 0.8f, 0.4f, 0.4f}, {0.75f, 1.3f, 0.6f, 0.2f}}) {
        SCOPED_TRACE(c.phase);
        auto const dashes = game::GuideBeamDashes(segment, c.phase, colour, slope);
        for (std::size_t k = 0; k < dashes.size(); ++k) {
            // Each dash covers a fifth of the segment, lengthened by a fifth: 2.4 m of the 10.
            float const x0 = c.first_start + 2.0f * static_cast<float>(k);
            ExpectNear(dashes[k].segment.start, {x0, 0, slope(x0, 0) + 2.0f});
            ExpectNear(dashes[k].segment.end, {x0 + 2.4f, 0, slope(x0 + 2.4f, 0) + 2.0f});
            // Only the two end dashes fade; the three between keep the full alpha of 0.8.
            float const alpha = k == 0 ? c.first_alpha : k == 4 ? c.last_alpha : 0.8f;
            EXPECT_EQ(dashes[k].colour.x, 0.2f);
            EXPECT_EQ(dashes[k].colour.z, 0.6f);
            EXPECT_FLOAT_EQ(dashes[k].colour.w, alpha) << k;
        }
    }
}

TEST(GuideBeam, TheDashesGoIntoTheBeamBatchAtTheBeamsSpeed) {
    math::Camera camera;
    camera.SetPerspective({640, 360}, {1, 1000}, {0, -20, 10}, {5, 0, 0}, {0, 0, 1}, 60.0f);
    game::named_quad_batches_t beams;
    auto const flat = [](float, float) { return 0.0f; };
    // At 1.5 per second, 2.5 s is phase 0.75.
    game::DrawGuideBeam(beams, camera, 2.5f, flat, {{0, 0, 0}, {10, 0, 0}}, V3{1, 0, 0},
                        {0.2f, 0.4f, 0.6f, 0.8f}, {3.0f, 0.1f}, 1.5f);
    ASSERT_EQ(beams.size(), 1u);
    EXPECT_EQ(beams[0].texture, "lights_fade_r");
    ASSERT_EQ(beams[0].quads.size(), 5u);
    // Time times speed is 3.75, and only its fractional part drives the fade.
    EXPECT_FLOAT_EQ(beams[0].quads[0].colour_primary.w, 0.8f * 0.75f);
    EXPECT_FLOAT_EQ(beams[0].quads[4].colour_primary.w, 0.8f * 0.25f);
    for (game::LightQuad const& q : beams[0].quads) {
        EXPECT_EQ(q.colour_secondary, (V3{1, 0, 0}));
        EXPECT_EQ(q.uv_rect, (V4{0.5f, 0.5f, 1.0f, 1.0f}));
    }
}

TEST(TrickColour, EachChannelComesFromTheRandomTableAtThePositionsHash) {
    V3 const p{12.5f, -3.0f, 0.0f};
    // h = b(x) + 0x9e3779b9, then h ^= b(c) + 0x9e3779b9 + (h << 6) + (h >> 2) for y and z (b(0) = 0).
    std::uint64_t h = 0x41480000ull + 0x9e3779b9ull;
    // The right side uses the old h, so the order x, y, z matters. The arithmetic must stay 64
    // bits wide, as h << 6 already outgrows 32 bits here.
    h ^= 0xC0400000ull + 0x9e3779b9ull + (h << 6) + (h >> 2);
    h ^= 0x9e3779b9ull + (h << 6) + (h >> 2);
    V3 const c = game::TrickColour(p);
    // Halving and adding 0.5 maps -1..1 onto 0..1. The three channels read neighbouring table
    // positions h, h + 1 and h + 2.
    EXPECT_FLOAT_EQ(c.x, game::RandomFloatAt(h) / 2.0f + 0.5f);
    EXPECT_FLOAT_EQ(c.y, game::RandomFloatAt(h + 1) / 2.0f + 0.5f);
    EXPECT_FLOAT_EQ(c.z, game::RandomFloatAt(h + 2) / 2.0f + 0.5f);
    // Negative zero has a different bit pattern from zero but is the same place, so it must hash
    // alike.
    EXPECT_EQ(game::TrickColour({12.5f, -3.0f, -0.0f}), c);
}

TEST(TrickRing, SeventyTwoPointsJustBeyond50MetresRaised2Metres) {
    V3 const trick{100, 100, 20};
    struct Case {
        char const* what;
        game::height_at_fn ground;
        float radius;  // horizontal distance of every point
    };
    // The search goes outwards from 25 m, which is why the last two cases stop there. Distance is
    // measured in 3D to the bare ground, before the 2 m are added: with them, 46 m out in the
    // "below" case would be only 49.4 m away.
    std::vector<Case> const cases = {
        // Flat ground half a metre above the trick: 50 m out is just beyond 50 m.
        {"flat", [](float, float) { return 20.5f; }, 50.0f},
        // 20 m below the trick: 45 m out is 49.24 m away, 46 m out 50.16 m.
        {"below", [](float, float) { return 0.0f; }, 46.0f},
        // 35 m below: 35 m out is 49.50 m away, 36 m out 50.21 m.
        {"far below", [](float, float) { return -15.0f; }, 36.0f},
        // Ground far above: 25 m out is beyond 50 m already.
        {"a cliff above", [](float, float) { return 100.0f; }, 25.0f},
        {"far below, flat", [](float, float) { return -80.0f; }, 25.0f},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        game::trick_ring_t const ring = game::BuildTrickRing(trick, c.ground);
        EXPECT_EQ(ring.trick, trick);
        ASSERT_EQ(ring.points.size(), 72u);
        for (std::size_t k = 0; k < ring.points.size(); ++k) {
            // Points are 5 degrees apart counter-clockwise from +x, so 72 of them close the
            // circle.
            float const a = static_cast<float>(k) * 5.0f * 3.14159265f / 180.0f;
            V3 const q = ring.points[k];
            ExpectNear(
                q,
                {100.0f + c.radius * std::cos(a), 100.0f + c.radius * std::sin(a), c.ground(q.x, q.y) + 2.0f},
                2e-3f);
        }
        // Points 0 and 36 lie at 0 and 180 degrees, so the box spans the full diameter in x.
        EXPECT_NEAR(ring.bounds.max.x - ring.bounds.min.x, 2.0f * c.radius, 1e-3f);
    }
}

TEST(TrickRing, RingsAreBuiltOncePerScenePlaceAndKeptSorted) {
    // Counts ground samples, which reveals whether the cache built a ring or reused one.
    int samples = 0;
    auto const counting = [&samples](float, float) {
        ++samples;
        return -100.0f;
    };
    game::TrickRingCache cache;
    game::trick_ring_t const& a = cache.FindOrBuild(7, {10, 0, 0}, counting);
    EXPECT_EQ(a.trick, (V3{10, 0, 0}));
    int const per_ring = samples;
    EXPECT_EQ(per_ring, 72);  // ground 100 m below: the first step of every search is beyond 50 m
    // The same place again, in the same scene: no new samples.
    cache.FindOrBuild(7, {10, 0, 0}, counting);
    EXPECT_EQ(samples, per_ring);
    // Another place, and the same place in another scene: each built once.
    cache.FindOrBuild(7, {-5, 3, 0}, counting);
    cache.FindOrBuild(3, {10, 0, 0}, counting);
    cache.FindOrBuild(3, {10, 0, 0}, counting);
    // Three distinct scene and place pairs were asked for, so 3 * 72 = 216 samples in total.
    EXPECT_EQ(samples, 3 * per_ring);
    ASSERT_EQ(cache.scenes.size(), 2u);
    // Scene 3 was added last yet comes first, as scenes are ordered by key and not by arrival.
    EXPECT_EQ(cache.scenes[0].scene_key, 3u);
    EXPECT_EQ(cache.scenes[1].scene_key, 7u);
    ASSERT_EQ(cache.scenes[1].rings.size(), 2u);
    // Within a scene the rings are ordered by place: x = -5 precedes x = 10 although it was built
    // later.
    EXPECT_EQ(cache.scenes[1].rings[0].trick, (V3{-5, 3, 0}));
    EXPECT_EQ(cache.scenes[1].rings[1].trick, (V3{10, 0, 0}));
}

}  // namespace
