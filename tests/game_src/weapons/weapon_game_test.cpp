// The whole game with a snowball: a throw raised in front of the rider becomes a snowball entity that
// flies away from the camera, sinks toward the snow, and reaches the frame as a mesh in its thrower's
// colour with its smoke trail, and shows on the screen. Then a room's results table over the game.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "game_src/events/event_history.h"
#include "game_src/events/game_event.h"
#include "game_src/events/popup_kinds.h"
#include "game_src/frame/frame_info.h"
#include "game_src/gamemenu/active_tool_state.h"
#include "game_src/multiplayer/multiplayer_session.h"
#include "game_src/player/player_state.h"
#include "game_src/renderers/render_batches.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/session/session_state.h"
#include "game_src/world/weapon_data.h"
#include "support/game_run.h"

namespace {

using game::EGameItemSub;
using V3 = math::Vec3<float>;

constexpr std::uint64_t kBulletId = 0xC0FFEE;

class WeaponGame : public ::testing::Test, public test::GameFixture {
public:
    WeaponGame()
        : GameFixture({.prefs_name = "weapon_game",
                       .preferences = "is_sport_selected:1\nnum_session_starts:3\nplayer_sport:1\n"
                                      "start_location:firnhorn\n",
                       .env = {.width = 1280, .height = 720}}) {}

    game::ns_entitydata::WeaponBullet const* Bullet() {
        game::EntityTree const& tree = *immortal().entity_tree_;
        std::optional<std::uint32_t> const id = game::FindWeaponBulletEntity(tree, kBulletId);
        return id ? dynamic_cast<game::ns_entitydata::WeaponBullet const*>(tree.entity(*id).data_.get())
                  : nullptr;
    }
};

TEST_F(WeaponGame, AThrownSnowballFliesAheadAndIsDrawnWithItsTrail) {
    ASSERT_TRUE(FinishLoading());
    history().PushEmpty(game::EEvent::MenuClosed, now());
    Frames(12);
    std::vector<unsigned char> const before = gl().read_pixels();

    // Thrown from a metre above the rider along the camera's view at 40 m/s, as the left button does.
    game::immortal_data_t& d = immortal();
    V3 const rider = d.players_[0].center_;
    V3 ahead = d.camera_.target - d.camera_.eye;
    ahead.z = 0.0f;
    ahead = ahead / math::length(ahead);
    V3 const start = rider + V3{0.0f, 0.0f, 1.0f};
    game::GameEvent e;
    game::MakeEventBulletFired(e, start, ahead * 40.0f, kBulletId, 0, 1, 0, 0, now(), 0.5f);
    history().PushEvent(std::move(e));
    Frames(2);

    game::ns_entitydata::WeaponBullet const* b = Bullet();
    ASSERT_NE(b, nullptr) << "the throw made a snowball";
    EXPECT_EQ(b->state, game::ns_entitydata::WeaponBullet::Flying);
    V3 const first = b->trail.back().position;
    float const flown_before = b->distance;
    Frames(3);
    b = Bullet();
    ASSERT_NE(b, nullptr);
    V3 const later = b->trail.back().position;
    EXPECT_GT(b->distance - flown_before, 3.0f) << "40 m/s over three frames";
    EXPECT_GT(math::dot(later - first, ahead), 2.0f) << "away along the throw";
    EXPECT_GE(b->trail.size(), 3u);

    ready_frame_t frame = TakeNewestFrame();
    ASSERT_TRUE(frame);
    // The thrower's colour (client 0 is pure red at half strength) marks the snowball's instances.
    math::Vec3<float> const colour = game::ParticipantColor(0);
    std::size_t balls = 0;
    for (auto const& [key, instances] : frame->material_batches_)
        if (key.material.color_.x == colour.x && key.material.color_.y == colour.y &&
            key.material.color_.z == colour.z)
            balls += instances.models.size();
    EXPECT_GE(balls, 1u) << "the snowball's mesh is in the material batches";
    std::size_t smoke = 0;
    for (game::NamedQuadBatch const& batch : frame->beam_batches_)
        if (batch.texture == "smoke_animation0_anim16f_r")
            smoke += batch.quads.size() + batch.positions.size();
    EXPECT_GE(smoke, 1u) << "its smoke trail";
    frame.GiveBack();

    Frames(1);
    gl().write_png("weapon_game_snowball");
    std::vector<unsigned char> const with = gl().read_pixels();
    math::Vec2<float> const at = immortal().camera_.WorldToScreen(Bullet()->trail.back().position);
    int const w = gl().width(), h = gl().height();
    int const cx = static_cast<int>(at.x * static_cast<float>(w));
    int const cy = static_cast<int>((1.0f - at.y) * static_cast<float>(h));
    int changed = 0;
    for (int y = std::max(0, cy - 40); y < std::min(h, cy + 41); ++y)
        for (int x = std::max(0, cx - 40); x < std::min(w, cx + 41); ++x) {
            std::size_t const i = 4 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + x);
            for (std::size_t c = 0; c < 3; ++c)
                if (std::abs(int{before[i + c]} - int{with[i + c]}) > 24) {
                    ++changed;
                    break;
                }
        }
    std::printf("snowball at (%.3f, %.3f) of the screen: %d pixels changed around it\n", at.x, at.y, changed);
    EXPECT_GT(changed, 50) << "see weapon_game_snowball.png in the test output";

    // The room's results of a shared run of the mountain's first challenge, over the game.
    auto room = std::make_unique<game::MultiplayerSession>();
    game::SceneParticipants& p = room->participants_;
    p.local_id_ = 1;
    for (auto const& [uid, name] : {std::pair{1u, "Me"}, {11u, "Astrid"}, {12u, "Bjorn"}, {13u, "Carla"}}) {
        p.insert_client(uid);
        p.set_display_name(uid, name);
    }
    p.finished_challenges_ = {5};
    p.challenges_[5] = {.challenge_index = 0,
                        .starter_uid = 11,
                        .members = {{.uid = 1, .result = 41.25f, .state = 1},
                                    {.uid = 11, .result = 38.5f, .state = 1},
                                    {.uid = 12, .running_result = 20.0f, .state = 2, .reason = 1},
                                    {.uid = 13, .running_result = 30.0f, .state = 2, .reason = 3}}};
    room->placements_[11] = {.first = 2, .second = 1};
    room->placements_[1] = {.first = 1, .second = 2};
    immortal().sessionstate_->multiplayer_ = std::move(room);
    // The room's record lives while the play mode is multiplayer: the multiplayer handler drops it
    // otherwise.
    game::ActiveToolState::Set(game::ActiveToolState::kMultiplayer);
    game::GameEvent popup;
    game::MakeEventPopup(popup, game::ns_popup::kModal, game::ns_popup::kDuelInvitation, {}, now());
    history().PushEvent(std::move(popup));
    Frames(10);
    ready_frame_t results = TakeNewestFrame();
    ASSERT_TRUE(results);
    // The column heads, four rows of four cells and the two buttons.
    EXPECT_GE(results->layers_[3].texts.size(), 4u + 4u * 4u + 2u);
    results.GiveBack();
    Frames(1);
    gl().write_png("weapon_game_results");
    game::ActiveToolState::Set(game::ActiveToolState::kNone);
}

}  // namespace
