/*
 * Checks how scene items are handed to the renderers by running the real dispatch against stub
 * renderers. The fixture fills a scene with four items and installs one loaded stub per base type,
 * all writing to one shared log. A new-scene pass or a refresh then calls the stubs, which record
 * what they were given and, when edited, return one entity per item. The tests compare the log
 * with the fixed renderer order and the entity tree with the items. A refresh is always run after
 * a new-scene pass, whose entities it keeps or replaces.
 */
#include <gtest/gtest.h>

#include <boost/any.hpp>

#include <string>
#include <vector>

#include "game_src/session/misc_immortal_data.h"
#include "game_src/renderers/igame_item_renderer.h"
#include "game_src/scene/editor_scene.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/scene/game_item.h"
#include "util_src/exception.h"

namespace {

using game::EGameItemBaseType;

// One dispatched call. An empty item_bases still means that the renderer was called, only with no
// items.
struct call_t {
    EGameItemBaseType base;
    std::string op;  // "edited" or "update"
    std::vector<EGameItemBaseType> item_bases;
};

// Records every call and makes one entity per item it is given.
class StubRenderer final : public game::IGameItemRenderer {
public:
    StubRenderer(EGameItemBaseType base, std::vector<call_t>& log) : IGameItemRenderer(base), log_(log) {}
    boost::any doConstructRenderData() const override { return 0; }
    void doCreateRenderData(game::GameItemRendererParams_CreateRenderData&) override {}
    void doEdited(game::GameItemRendererParams_Edited& p) override { Record("edited", p); }
    void doUpdate(game::GameItemRendererParams_Edited& p) override { Record("update", p); }

private:
    void Record(std::string op, game::GameItemRendererParams_Edited& p) {
        // op is moved from here, so the loop below has to test call.op instead.
        call_t call{BaseType(), std::move(op), {}};
        for (game::GameItem const& item : p.gameitems) {
            call.item_bases.push_back(game::GetBaseTypeOfEntityType(item.subtype_));
            if (call.op != "edited")
                continue;  // doUpdate keeps the entities it made before
            game::pending_entity_t entity;
            entity.subtype_ = item.subtype_;
            entity.box_ = math::box_from_centre_size(item.placed(), {1.0f, 1.0f, 1.0f});
            p.new_entities.push_back(std::move(entity));
        }
        log_.push_back(std::move(call));
    }
    std::vector<call_t>& log_;
};

game::GameItem ItemOf(EGameItemBaseType base, float x) {
    game::GameItem item;
    // front() needs at least one entity type for the base type. Record maps that subtype back to
    // its base type, which is how the tests tell the items apart.
    item.subtype_ = game::GetEntityTypesOfBaseType(base).front();
    item.pos_ = {x, 0.0f, 0.0f};
    return item;
}

class RendererDispatch : public ::testing::Test {
protected:
    RendererDispatch() {
        auto& d = immortal_.Data();
        d.editor_scene_ = std::make_unique<game::EditorScene>();
        // Two trees, a house and a moving object; no items of the other base types.
        d.editor_scene_->items_ = {ItemOf(EGameItemBaseType::Tree, 1), ItemOf(EGameItemBaseType::House, 2),
                                   ItemOf(EGameItemBaseType::Moving, 3), ItemOf(EGameItemBaseType::Tree, 4)};
        // Stubs are added in dispatch order, so the index of a renderer is also its place in
        // kItemRendererOrder. Without SetLoaded the new-scene pass throws at the first of them.
        for (EGameItemBaseType base : game::kItemRendererOrder) {
            d.item_renderers_.push_back(std::make_unique<StubRenderer>(base, log_));
            d.item_renderers_.back()->SetLoaded();
        }
    }
    std::size_t EntitiesOf(EGameItemBaseType base) {
        return immortal_.Data().entity_tree_->CollectByBaseType(base).size();
    }

    // Members are destroyed in reverse order, so the log goes before the stubs held here: a stub
    // must not record anything from its destructor.
    game::MiscImmortalData immortal_;
    std::vector<call_t> log_;
};

TEST_F(RendererDispatch, ANewSceneHandsEveryRendererItsItemsInTheFixedOrder) {
    game::OnNewSceneLoaded(immortal_.Data().item_renderers_, immortal_);
    ASSERT_EQ(log_.size(), 16u);
    for (std::size_t i = 0; i < log_.size(); ++i) {
        EXPECT_EQ(log_[i].base, game::kItemRendererOrder[i]);
        EXPECT_EQ(log_[i].op, "edited");  // an empty group is dispatched all the same
        for (EGameItemBaseType base : log_[i].item_bases)
            EXPECT_EQ(base, log_[i].base);
    }
    auto const count = [&](EGameItemBaseType base) {
        for (call_t const& c : log_)
            if (c.base == base)
                return c.item_bases.size();
        // Tells a base type that was never called from one called with an empty group, so the zero
        // expected for Lift can't pass by accident.
        return std::size_t{99};
    };
    EXPECT_EQ(count(EGameItemBaseType::Tree), 2u);
    EXPECT_EQ(count(EGameItemBaseType::House), 1u);
    EXPECT_EQ(count(EGameItemBaseType::Moving), 1u);
    EXPECT_EQ(count(EGameItemBaseType::Lift), 0u);
    // What the renderers produced is in the entity tree.
    EXPECT_EQ(EntitiesOf(EGameItemBaseType::Tree), 2u);
    EXPECT_EQ(EntitiesOf(EGameItemBaseType::Moving), 1u);
}

TEST_F(RendererDispatch, ChangedItemsRebuildTheDynamicRenderersAndKeepTheOthers) {
    auto& d = immortal_.Data();
    game::OnNewSceneLoaded(d.item_renderers_, immortal_);
    std::vector<std::uint32_t> const trees = d.entity_tree_->CollectByBaseType(EGameItemBaseType::Tree);
    d.editor_scene_->items_.push_back(ItemOf(EGameItemBaseType::Moving, 5));
    // Drops the calls of the first pass, so the 16 counted below are those of the refresh alone.
    log_.clear();

    game::RefreshGameItemRenderers(d.item_renderers_, immortal_);
    ASSERT_EQ(log_.size(), 16u);
    for (std::size_t i = 0; i < log_.size(); ++i) {
        EXPECT_EQ(log_[i].base, game::kItemRendererOrder[i]);
        EXPECT_EQ(log_[i].op, game::IsDynamicBaseType(log_[i].base) ? "edited" : "update");
    }
    // The moving objects were rebuilt from the new list; the trees kept their entities.
    EXPECT_EQ(EntitiesOf(EGameItemBaseType::Moving), 2u);
    // Compares ids as well as the number, so trees removed and made again under other ids would
    // fail.
    EXPECT_EQ(d.entity_tree_->CollectByBaseType(EGameItemBaseType::Tree), trees);
}

// A removal an update queued before the scene's entities were made again names an entity that is
// gone: it must not take the new entity that got its id.
TEST_F(RendererDispatch, RemovalsQueuedBeforeANewScenePassDoNotTakeItsEntities) {
    auto& d = immortal_.Data();
    game::OnNewSceneLoaded(d.item_renderers_, immortal_);
    std::vector<std::uint32_t> const trees = d.entity_tree_->CollectByBaseType(EGameItemBaseType::Tree);
    ASSERT_EQ(trees.size(), 2u);
    // Stands for a removal still waiting when the next pass makes the entities again. Were it
    // applied to a new tree with the same id, one tree would be left instead of two.
    immortal_.EnsureSessionState().entity_ids_to_remove_.push_back(trees[0]);

    game::OnNewSceneLoaded(d.item_renderers_, immortal_);
    game::RefreshGameItemRenderers(d.item_renderers_, immortal_);  // flushes the queue first
    EXPECT_EQ(EntitiesOf(EGameItemBaseType::Tree), 2u);
    EXPECT_TRUE(immortal_.EnsureSessionState().entity_ids_to_remove_.empty());
}

TEST_F(RendererDispatch, ARendererNotLoadedStopsTheNewSceneAtItsBaseType) {
    auto& d = immortal_.Data();
    std::size_t const tree_index = 2;  // Custom, SlalomPole, Tree, ...
    ASSERT_EQ(d.item_renderers_[tree_index]->BaseType(), EGameItemBaseType::Tree);
    // Same base type and place, but SetLoaded is not called on this one.
    d.item_renderers_[tree_index] = std::make_unique<StubRenderer>(EGameItemBaseType::Tree, log_);
    try {
        game::OnNewSceneLoaded(d.item_renderers_, immortal_);
        FAIL() << "no exception";
    } catch (util::exception const& e) {
        EXPECT_NE(std::string(e.what()).find("Tree "), std::string::npos) << e.what();
    }
    // Indices 0 and 1 only: the unloaded stub at index 2 was not called, nor was anything after
    // it.
    EXPECT_EQ(log_.size(), 2u);  // the renderers before it ran
}

}  // namespace
