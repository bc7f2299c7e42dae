/*
 * Tests the holder of the game's long-lived state: what it contains before a scene arrives, what a
 * session reset discards, and what installing or clearing a scene replaces. Several tests keep one
 * reference into Data() across SetScene or ClearScene, so a field noted before the call can be
 * compared with the same field after it. SetScene swaps in the caller's scene, starts a session,
 * replaces the ski marks, sets up the entity index and queues a NewScene event. Item renderers
 * must be installed before SetScene when a test expects characters in the index.
 */
#include "game_src/session/misc_immortal_data.h"

#include <gtest/gtest.h>

#include "game_src/npc/npc_data.h"
#include "game_src/renderers/item_renderer_list.h"
#include "game_src/scene/editor_scene.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/scene/scene_info.h"
#include "game_src/scene/scene_data.h"
#include "util_src/exception.h"

namespace {

TEST(MiscImmortalData, StartsWithoutSessionOrSceneAndWithItsDefaults) {
    game::MiscImmortalData immortal;
    auto const& d = immortal.Data();
    // The remainder is zero only when the data starts on a 64-byte boundary, wherever the owning
    // object happens to live.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(&d) % 64, 0u);
    EXPECT_FALSE(d.sessionstate_);
    EXPECT_EQ(d.scene_data_, nullptr);
    EXPECT_EQ(d.scene_info_, nullptr);
    EXPECT_FALSE(d.scene_headers_);
    EXPECT_EQ(d.skimarks_handler_.size_, (math::marray_size_t{8, 8}));
    EXPECT_TRUE(d.skimarks_handler_.needs_full_upload_);
    EXPECT_EQ(d.head_flags_.value_c, 5);
    EXPECT_FALSE(d.head_flags_.head_byte);
    // Construction itself queues Restart, which is still incoming because no AdvanceFrame has run.
    EXPECT_TRUE(d.event_history_.IncomingHas(game::EEvent::Restart));
}

TEST(MiscImmortalData, ResetSessionStateStartsAFreshSession) {
    game::MiscImmortalData immortal;
    immortal.ResetSessionState();
    // A fresh session has no pin, so finding it empty after the second reset shows that the state
    // was rebuilt and not kept.
    immortal.Data().sessionstate_->map_pin_wpos_ = math::Vec3<float>{1, 1, 1};
    immortal.ResetSessionState();
    EXPECT_FALSE(immortal.Data().sessionstate_->map_pin_wpos_);
    // Only a lower bound, since a vector may reserve more than it is asked for.
    EXPECT_GE(immortal.Data().sessionstate_->simple_renderers_.capacity(), 14u);
}

TEST(MiscImmortalData, SetSceneInstallsTheSceneAndAnnouncesIt) {
    game::MiscImmortalData immortal;
    auto& d = immortal.Data();
    std::uint32_t const generation = d.scene_generation_;
    auto scene = std::make_unique<game::EditorScene>();
    scene->world_min_ = {100, 200};
    scene->world_max_ = {300, 600};
    // The raw address is kept because SetScene takes the unique_ptr by reference and swaps it, so
    // scene can no longer identify the object afterwards.
    game::EditorScene const* const installed = scene.get();

    immortal.SetScene(scene, std::make_unique<game::SceneData>(),
                      std::make_unique<game::ns_scene::SceneInfo>(), 4.0f);
    EXPECT_EQ(d.editor_scene_.get(), installed);
    EXPECT_EQ(scene, nullptr);  // the caller gets the old one: none
    EXPECT_NE(d.scene_data_, nullptr);
    EXPECT_NE(d.scene_info_, nullptr);
    // Only a change is required, not a step of one.
    EXPECT_NE(d.scene_generation_, generation);
    ASSERT_TRUE(d.sessionstate_);
    // The entity index covers the world rectangle doubled about its centre.
    auto const& root = d.entity_tree_->nodes()[d.entity_tree_->root()];
    // The world is 200 wide about x 200 and 400 high about y 400; doubled, that is 400 wide from 0
    // to 400 and 800 high from 0 to 800.
    EXPECT_EQ(root.min_x, 0.0f);
    EXPECT_EQ(root.min_y, 0.0f);
    EXPECT_EQ(root.max_x, 400.0f);
    EXPECT_EQ(root.max_y, 800.0f);

    // The queued event has to pass through AdvanceFrame before Newest and NewestPayload are asked
    // for it.
    d.event_history_.AdvanceFrame(5.0f);
    ASSERT_NE(d.event_history_.Newest(game::EEvent::NewScene), nullptr);
    EXPECT_NE(d.event_history_.NewestPayload<game::EEvent::NewScene>(), nullptr);
}

TEST(MiscImmortalData, SetSceneBringsTheScenesSkiMarksWithAFullUploadPending) {
    game::MiscImmortalData immortal;
    auto& marks = immortal.Data().skimarks_handler_;
    // The handler starts with this flag set, so it is lowered first; otherwise the check after
    // SetScene would pass even if the call left it alone.
    marks.needs_full_upload_ = false;
    auto scene = std::make_unique<game::EditorScene>();
    immortal.SetScene(scene, std::make_unique<game::SceneData>(), std::make_unique<game::ns_scene::SceneInfo>(),
                      1.0f, game::ns_skimarkshandler::SkimarksHandler(math::marray<unsigned char>({3, 1}, {1, 2, 3})));
    EXPECT_EQ(marks.size_, (math::marray_size_t{3, 1}));
    EXPECT_EQ(marks.marks_, (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_TRUE(marks.needs_full_upload_);
    std::int32_t const first_grid = marks.grid_id_;

    // A scene without ski marks gets untouched snow, not the last scene's tracks.
    marks.dirty_rects_ = {{0, 0, 1, 1}};
    auto next = std::make_unique<game::EditorScene>();
    immortal.SetScene(next, std::make_unique<game::SceneData>(), std::make_unique<game::ns_scene::SceneInfo>(), 2.0f);
    EXPECT_EQ(marks.size_, (math::marray_size_t{8, 8}));
    // The default grid of 8 by 8 has 64 cells, and 255 is the value of untouched snow.
    EXPECT_EQ(marks.marks_, std::vector<std::uint8_t>(64, 255));
    EXPECT_TRUE(marks.dirty_rects_.empty());
    EXPECT_TRUE(marks.needs_full_upload_);
    EXPECT_NE(marks.grid_id_, first_grid);  // cells cut from the last grid are not this one's
}

TEST(MiscImmortalData, SetSceneWithoutSceneDataFailsAfterTheStepsBeforeIt) {
    game::MiscImmortalData immortal;
    auto scene = std::make_unique<game::EditorScene>();
    EXPECT_THROW(immortal.SetScene(scene, nullptr, std::make_unique<game::ns_scene::SceneInfo>(), 1.0f),
                 util::exception);
    EXPECT_NE(immortal.Data().editor_scene_, nullptr);  // already swapped in
    EXPECT_TRUE(immortal.Data().sessionstate_);
    // NewScene is not queued when the scene data is missing, although the swap and the new session
    // are not rolled back.
    EXPECT_FALSE(immortal.Data().event_history_.IncomingHas(game::EEvent::NewScene));
}

}  // namespace

namespace {

// The game's item renderers, marked loaded: their new-scene pass makes the scene's characters.
void InstallItemRenderers(game::MiscImmortalData& immortal) {
    immortal.Data().item_renderers_ = game::CreateGameItemRenderers();
    for (auto& renderer : immortal.Data().item_renderers_)
        renderer->SetLoaded();
}

TEST(MiscImmortalData, SetSceneAddsTheScenesCharactersToTheEntityIndex) {
    game::MiscImmortalData immortal;
    InstallItemRenderers(immortal);
    auto scene = std::make_unique<game::EditorScene>();
    game::GameItem kid;
    kid.subtype_ = game::EGameItemSub::NPC_Kid;
    kid.pos_ = {5, 5, 0};
    // The copy differs from the kid in subtype alone, so its absence from the index cannot come
    // from its position.
    game::GameItem marker = kid;
    marker.subtype_ = game::EGameItemSub::NPC_Control_EndOfPist;
    scene->AddGameItem(kid);
    scene->AddGameItem(marker);
    immortal.SetScene(scene, std::make_unique<game::SceneData>(), std::make_unique<game::ns_scene::SceneInfo>(),
                      1.0f);
    game::EntityTree const& tree = *immortal.Data().entity_tree_;
    // ASSERT ends the test on an empty list, because element 0 is read below.
    ASSERT_EQ(tree.subtype_list(game::EGameItemSub::NPC_Kid).size(), 1u);
    EXPECT_TRUE(tree.subtype_list(game::EGameItemSub::NPC_Control_EndOfPist).empty());
    game::Entity const& e = tree.entity(tree.subtype_list(game::EGameItemSub::NPC_Kid)[0]);
    ASSERT_NE(game::GetNPCData(e), nullptr);
    EXPECT_EQ(game::GetNPCData(e)->position_.x, 5.0f);
}

}  // namespace

namespace {

TEST(MiscImmortalData, ClearSceneLeavesNothingOfTheInstalledScene) {
    game::MiscImmortalData immortal;
    InstallItemRenderers(immortal);
    auto scene = std::make_unique<game::EditorScene>();
    game::GameItem kid;
    kid.subtype_ = game::EGameItemSub::NPC_Kid;
    kid.pos_ = {5, 5, 0};
    scene->AddGameItem(kid);
    immortal.SetScene(scene, std::make_unique<game::SceneData>(), std::make_unique<game::ns_scene::SceneInfo>(),
                      1.0f, game::ns_skimarkshandler::SkimarksHandler(math::marray<unsigned char>({3, 1}, {1, 2, 3})));
    game::immortal_data_t& d = immortal.Data();
    std::int32_t const grid = d.skimarks_handler_.grid_id_;
    d.skimarks_handler_.needs_full_upload_ = false;
    // Without this check the last expectation would also pass if the kid had never been indexed.
    ASSERT_EQ(d.entity_tree_->subtype_list(game::EGameItemSub::NPC_Kid).size(), 1u);

    immortal.ClearScene();
    EXPECT_EQ(d.editor_scene_, nullptr);
    EXPECT_EQ(d.scene_info_, nullptr);
    EXPECT_EQ(d.scene_data_, nullptr);
    EXPECT_EQ(d.skimarks_handler_.marks_, std::vector<std::uint8_t>(64, 255));
    EXPECT_TRUE(d.skimarks_handler_.needs_full_upload_);
    EXPECT_NE(d.skimarks_handler_.grid_id_, grid);
    // Clearing leaves an index without the kid, not a null pointer, so it can still be queried
    // when no scene is installed.
    ASSERT_NE(d.entity_tree_, nullptr);
    EXPECT_TRUE(d.entity_tree_->subtype_list(game::EGameItemSub::NPC_Kid).empty());
}

}  // namespace
