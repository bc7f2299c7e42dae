// The whole game with Firnhorn's collectables: the loaded mountain's ski passes, star groups, gift
// balloon and orange pads become their bodies, and a rider put down above the first star group, then
// above a ski pass and then above the gift balloon sees the ring, the pass with its sparks and the
// balloon.

#include <gtest/gtest.h>

#include <cstddef>
#include <stdexcept>
#include <utility>
#include <vector>

#include "game_src/events/event_history.h"
#include "game_src/events/game_event.h"
#include "game_src/frame/frame_info.h"
#include "game_src/renderers/render_batches.h"
#include "game_src/renderers/various_renderer.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/scene/scene_info.h"
#include "game_src/session/misc_immortal_data.h"
#include "support/game_run.h"

namespace {

using game::EGameItemSub;

class VariousGame : public ::testing::Test, public test::GameFixture {
public:
    VariousGame()
        : GameFixture({.prefs_name = "various_draw_game",
                       .preferences = "is_sport_selected:1\nnum_session_starts:3\nplayer_sport:1\n"
                                      "start_location:firnhorn\n",
                       .env = {.width = 1280, .height = 720, .fixed_step_ns = 16'666'667}}) {}

    game::VariousRenderer& Renderer() {
        for (auto const& r : immortal().item_renderers_)
            if (r->BaseType() == game::EGameItemBaseType::Various)
                return dynamic_cast<game::VariousRenderer&>(*r);
        throw std::logic_error("no various renderer");
    }

    // Stands the rider at (x, y) facing south, lets a few frames pass and counts what the newest
    // frame draws of `mesh` and the sparks and glows of the light quads.
    std::pair<std::size_t, std::size_t> LookFrom(float x, float y, void const* mesh) {
        game::GameEvent warp;
        game::MakeEventWarp(warp, math::Vec3<float>{0.0f, 0.0f, 0.0f}, 0, now(), x, y, 0.0f, -1.0f);
        history().PushEvent(std::move(warp));
        Frames(10);  // the newest finished frame lags the warp by a few
        std::size_t instances = 0, quads = 0;
        bool seen = false;
        for (int attempt = 0; !seen && attempt < 20; ++attempt) {
            ready_frame_t frame = TakeNewestFrame();
            if (!frame) {  // a busy worker may have none ready at this moment
                Frame();
                continue;
            }
            seen = true;
            for (auto const& [key, list] : frame->material_batches_)
                if (key.mesh == mesh)
                    instances += list.size();
            for (game::NamedQuadBatch const& batch : frame->quad_batches_)
                quads += batch.positions.size();
            frame.GiveBack();
        }
        EXPECT_TRUE(seen);
        Frames(2);
        return {instances, quads};
    }
};

TEST_F(VariousGame, PassesStarsAndTheGiftBecomeBodiesAndTheRingThePassAndTheBalloonAreDrawn) {
    ASSERT_TRUE(FinishLoading());
    history().PushEmpty(game::EEvent::MenuClosed, now());
    Frames(3);

    game::immortal_data_t& d = immortal();  // the worker is idle between frames
    ASSERT_NE(d.scene_info_, nullptr);
    game::ns_scene::SceneInfo const& info = *d.scene_info_;
    game::EntityTree const& tree = *d.entity_tree_;
    std::size_t stars = 0;
    for (auto const& group : info.stargroups_)
        stars += group.stars_.size();
    EXPECT_EQ(info.skipasses_.size(), 3u);
    EXPECT_EQ(stars, 11u);
    EXPECT_EQ(tree.subtype_list(EGameItemSub::Various_Star0).size(), info.skipasses_.size());
    EXPECT_EQ(tree.subtype_list(EGameItemSub::Various_StarGroup0).size(), stars);
    EXPECT_EQ(tree.subtype_list(EGameItemSub::Various_InventoryItem).size(), info.inventory_spots_.size());
    EXPECT_GE(info.inventory_spots_.size(), 1u);
    EXPECT_GE(tree.subtype_list(EGameItemSub::Various_OrangeBag0).size(), 3u);  // two trees, one lift pole

    game::VariousRendererData const& models = Renderer().data();
    ASSERT_FALSE(models.stargroup_models_.empty());
    ASSERT_FALSE(models.skipass_model_.parts.empty());

    // 10 m above "Wall Stars": its first ring, and its six glow edges.
    auto const [rings, ring_quads] = LookFrom(357.0f, 950.0f, &models.stargroup_models_.front());
    EXPECT_EQ(rings, 1u);
    EXPECT_GE(ring_quads, 6u);
    gl().write_png("various_draw_game_stargroup");

    // 10 m above "Bowl Pass": the pass and its eight sparks.
    auto const [passes, pass_quads] = LookFrom(560.0f, 810.0f, &models.skipass_model_);
    EXPECT_GE(passes, 1u);
    EXPECT_GE(pass_quads, 8u);
    gl().write_png("various_draw_game_skipass");

    // 10 m above the gift balloon by the hut.
    auto const gifts = LookFrom(292.0f, 1238.0f, &models.inventoryitem_model_).first;
    EXPECT_EQ(gifts, 1u);
    gl().write_png("various_draw_game_gift");
}

}  // namespace
