// The weapon renderer's light: a flying snowball's smoke and puff, the bursts of a slap and of a hit,
// and the glow of the local rider's armed buttons (without the meshes, which need GL).

#include "game_src/renderers/weapon_renderer.h"

#include <gtest/gtest.h>

#include <boost/any.hpp>

#include <memory>
#include <string_view>
#include <vector>

#include "game_src/frame/frame_layers.h"
#include "game_src/player/player_state.h"
#include "game_src/player/posture_state.h"
#include "game_src/renderers/render_batches.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/session/session_state.h"
#include "game_src/session_fixture.h"
#include "game_src/world/weapon_data.h"
#include "math_src/camera.h"

namespace {

using game::ns_entitydata::WeaponBullet;
using V3 = math::Vec3<float>;

// Quad counts of one draw, told apart by texture and by list: the same light texture counts as a
// streak in the beam list and as glow in the quad list.
struct drawn_t {
    std::size_t smoke = 0, puffs = 0, streaks = 0, glow = 0;
};

// A texture may be spread over several batches, so the sizes are summed; an absent texture gives
// 0. Only the `quads` of a batch are counted, not its `positions`.
std::size_t Count(game::named_quad_batches_t const& batches, std::string_view texture) {
    std::size_t n = 0;
    for (game::NamedQuadBatch const& b : batches)
        if (b.texture == texture)
            n += b.quads.size();
    return n;
}

// Calls the renderer directly, without a handler: a test puts a finished snowball into the
// fixture's entity tree, or arms a button in the session state, and compares the quad counts that
// Draw returns for chosen times.
class WeaponLight : public ::testing::Test {
public:
    // A snowball thrown at 10 s from (50, 50, 1) north at 20 m/s, its trail sampled every 0.1 s.
    std::uint32_t AddSnowball(WeaponBullet bullet) {
        game::EntityTree& tree = *s.immortal().entity_tree_;
        std::uint32_t const id = tree.AddBody(game::EGameItemSub::Weapon_Proxy_WeaponBullet0,
                                              math::box_from_min_max({0, 0, 0}, {100, 100, 10}), 10.0f);
        // The tree takes ownership of the snowball, so a test keeps just the id and hands it to
        // Draw as visible. The bullet came in by value: changing the caller's copy afterwards does
        // not reach the tree.
        tree.entity(id).data_ = std::make_unique<WeaponBullet>(std::move(bullet));
        return id;
    }
    static WeaponBullet Flying(float until) {
        WeaponBullet b;
        b.id = 7;
        b.velocity = {0, 20, 0};
        b.touches.push_back({10.0f, {50, 50, 1}, 3});
        // The small tolerance absorbs the rounding of the repeated 0.1 s steps. Up to 10.3 s it
        // gives four samples, at y = 50, 52, 54 and 56; losing the last one would change the smoke
        // count.
        for (float t = 10.0f; t <= until + 1e-4f; t += 0.1f)
            b.trail.push_back({t, {50.0f, 50.0f + 20.0f * (t - 10.0f), 1.0f}});
        b.position = b.trail.back().position;
        return b;
    }
    // The batches are new for each call, so the counts belong to one draw and two times can be
    // compared within a test. Snowballs missing from `visible` stay in the tree but are not
    // offered to the renderer.
    drawn_t Draw(float t, std::vector<std::uint32_t> visible) {
        auto frame = s.Frame(t);
        boost::any data;
        math::Camera camera;
        std::vector<std::uint32_t> const none;
        game::material_batches_t materials;
        game::coloured_batches_t coloured;
        game::occlusion_batches_t occlusion;
        game::named_quad_batches_t quads, beams;
        game::layers_t layers;
        game::meshid_batches_t meshids;
        game::GameItemRendererParams_CreateRenderData params{.visible = visible,
                                                             .occlusion_only = none,
                                                             .sessioninfo = frame->info,
                                                             .occlusion_camera = camera,
                                                             .renderdata = data,
                                                             .material_batches = materials,
                                                             .coloured_batches = coloured,
                                                             .occlusion_batches = occlusion,
                                                             .quad_batches = quads,
                                                             .beam_batches = beams,
                                                             .layers = layers,
                                                             .meshid_batches = meshids,
                                                             .entities = s.immortal().entity_tree_->entities()};
        renderer.doCreateRenderData(params);
        return {.smoke = Count(beams, "smoke_animation0_anim16f_r"),
                .puffs = Count(beams, "avalanche0_anim16f_r"),
                .streaks = Count(beams, "lights_fade_r"),
                .glow = Count(quads, "lights_fade_r")};
    }

    test::SessionFixture s;
    game::WeaponRenderer renderer;
};

TEST_F(WeaponLight, AFlyingSnowballTrailsSmokeAndAPuffButNoBurst) {
    std::uint32_t const id = AddSnowball(Flying(10.3f));
    drawn_t const d = Draw(10.35f, {id});
    EXPECT_EQ(d.smoke, 3u);  // one quad between each pair of its four samples
    EXPECT_EQ(d.puffs, 1u);
    EXPECT_EQ(d.streaks, 0u) << "its throw alone makes no burst";
    EXPECT_EQ(d.glow, 0u) << "no button armed";
}

TEST_F(WeaponLight, ASlapBurstsForASecondAndAHitOnARiderForAboutEightTenths) {
    WeaponBullet slapped = Flying(10.3f);
    // The second touch is the slap, by participant 4, at the place the ball has reached by then:
    // 50 + 20 * 0.3 = 56. The draws follow 0.2 s and 1.2 s after it, on either side of the
    // one-second burst.
    slapped.touches.push_back({10.3f, {50, 56, 1}, 4});
    std::uint32_t const id = AddSnowball(slapped);
    EXPECT_EQ(Draw(10.5f, {id}).streaks, 10u);
    EXPECT_EQ(Draw(11.5f, {id}).streaks, 0u) << "a second after the slap";

    WeaponBullet hit = Flying(10.3f);
    hit.state = WeaponBullet::HitParticipant;
    hit.hit_time = 10.3f;
    hit.hit_position = hit.trail.back().position;
    std::uint32_t const other = AddSnowball(hit);
    // Only the hit snowball is passed as visible, so the slapped one adds nothing to these counts.
    // This draw is 0.2 s after the hit, the last one 0.9 s after it, when the burst is over.
    drawn_t const burst = Draw(10.5f, {other});
    EXPECT_EQ(burst.streaks, 18u);
    EXPECT_EQ(burst.puffs, 0u) << "no puff once it has hit";
    EXPECT_EQ(Draw(11.2f, {other}).streaks, 0u);
}

TEST_F(WeaponLight, AnArmedButtonGlowsAlongTheRidersArmAndLegOnItsSide) {
    game::PlayerState& player = s.immortal().players_[0];
    player.motion_.position_ = {50.0f, 50.0f, 1.0f};
    player.motion_.sport_ = 1;
    // The pose is made from the motion, so position and sport are set first; the summary is synced
    // last, from the finished player.
    game::PoseUpright(player.posture_, player.motion_);
    player.posture_.sport_ = 1;
    game::SyncPlayerSummary(player);
    EXPECT_EQ(Draw(10.0f, {}).glow, 0u);
    // A press time without a release means an armed button, here pressed 0.1 s before the draw. No
    // entity is visible, so the glow comes from the rider and the trigger state alone.
    s.state().weapon_trigger_.press_a = 9.9f;
    std::size_t const left = Draw(10.0f, {}).glow;
    EXPECT_GE(left, 2u);
    EXPECT_LE(left, 5u);
    s.state().weapon_trigger_.press_b = 9.95f;
    std::size_t const both = Draw(10.0f, {}).glow;
    EXPECT_GT(both, left);
    // The limit for both sides is twice the five quads allowed for one.
    EXPECT_LE(both, 10u);
}

}  // namespace
