/*
 * Checks the list of draws that game::TreeGroupDraws builds from tree entries and loose mesh
 * batches: material, program, snow, culling and order for a given quality. A draw refers to its
 * mesh and its instance list by pointer, so the tests tell draws apart by comparing addresses with
 * the fixture's own meshes and entries. The fixture therefore has to stay alive, with its entries
 * unchanged, for as long as its draws are looked at. Nothing is rendered; the meshes stay
 * default-constructed and serve as identities.
 */
#include "game_src/render_passes/tree_group.h"

#include <gtest/gtest.h>

#include "game_src/renderers/tree_renderer.h"
#include "gfx_src/multi_obj_vbo.h"

namespace {

using game::EGameItemSub;
using game::ETreeProgram;
using game::ETreeSnow;
using S = EGameItemSub;

// Render data with one crown and one trunk instance of each kind given.
struct fixture_t {
    gfx::SubObjVBO crown_mesh, trunk_mesh, loose_mesh;
    game::ns_framedata::TreeRenderData data;
    game::meshid_batches_t loose;

    explicit fixture_t(std::vector<EGameItemSub> kinds) {
        // Entries end up in ascending order of subtype, however the test lists its kinds.
        std::sort(kinds.begin(), kinds.end());
        for (EGameItemSub const sub : kinds) {
            // The full and the leaf mesh are the same object, so a crown draw is recognised
            // whichever of the two was picked.
            game::ns_framedata::TreeRenderEntry e{.subtype = sub, .full = &crown_mesh, .leaves = &crown_mesh,
                                                  .trunk = &trunk_mesh};
            e.crowns.push_back(math::ModelMatrices{});
            e.crown_colours.push_back({0.1f, 0.2f, 0.1f, 0.5f});
            e.trunks.push_back(math::ModelMatrices{});
            e.trunk_colours.push_back({0.3f, 0.2f, 0.1f, 0.5f});
            data.entries.push_back(std::move(e));
        }
    }
    std::vector<game::tree_draw_t> Draws(std::uint8_t quality) const {
        return game::TreeGroupDraws(&data, loose, quality);
    }
};

// Keeps the order of the draws. Callers use at(0) on the result, which throws if the mesh was not
// drawn at all.
std::vector<game::tree_draw_t> Of(std::vector<game::tree_draw_t> const& draws, gfx::SubObjVBO const* mesh) {
    std::vector<game::tree_draw_t> out;
    for (auto const& d : draws)
        if (d.mesh == mesh)
            out.push_back(d);
    return out;
}

TEST(TreeGroup, ABirchLeafTreeTakesTheBirchMaterialsAndAPineLeafTreeTheTreeMaterial) {
    for (EGameItemSub const sub : {S::Tree_Birch_Leaves_Tall2, S::Tree_Pine_Leaves0}) {
        fixture_t f({sub});
        std::vector<game::tree_draw_t> const draws = f.Draws(5);
        // One crown draw and one trunk draw for the single entry.
        ASSERT_EQ(draws.size(), 2u);
        auto const crown = Of(draws, &f.crown_mesh).at(0);
        auto const trunk = Of(draws, &f.trunk_mesh).at(0);
        bool const birch = sub == S::Tree_Birch_Leaves_Tall2;
        EXPECT_EQ(crown.material, birch ? "TreeBirchLeavesMaterial" : "TreeMaterial");
        EXPECT_EQ(crown.program, ETreeProgram::Leaves);
        EXPECT_EQ(crown.snow, ETreeSnow::Leaves);
        EXPECT_FALSE(crown.cull);
        EXPECT_EQ(trunk.material, birch ? "TreeMaterial_Birch" : "TreeMaterial");
        EXPECT_EQ(trunk.program, birch ? ETreeProgram::BirchTrunk : ETreeProgram::Leaves);
        EXPECT_EQ(trunk.snow, ETreeSnow::Trunk);
        // The fourth component the fixture gave the trunk arrives unchanged.
        EXPECT_EQ(trunk.colours->at(0).w, 0.5f);
    }
}

TEST(TreeGroup, AtQuality7EveryCrownIsTwoSidedBelowOnlyLeafCardCrowns) {
    fixture_t f({S::Tree_Gran_Rundel2, S::Tree_Pine_Leaves0, S::Tree_Birch_Leaves_Tall0, S::Tree_Dead_Tall1,
                 S::Tree_Stump2});
    for (std::uint8_t const quality : {3, 5, 7}) {
        for (auto const& d : f.Draws(quality)) {
            // All crowns share one mesh, so a crown draw does not show its kind here; only trunks
            // are checked in this loop.
            if (d.mesh != &f.crown_mesh) {
                EXPECT_EQ(d.cull, quality < 7);
                continue;
            }
        }
        for (auto const& e : f.data.entries) {
            for (auto const& d : f.Draws(quality)) {
                // The address of the crown list identifies the entry, and with it the subtype that
                // decides the culling.
                if (d.instances != &e.crowns)
                    continue;
                bool const leaf_card = game::IsLeafCardTree(e.subtype);
                // At quality 5 a leaf-card crown gives false and another crown true; at 7 both
                // give false. The casts print numbers where a uint8_t would print as a character.
                EXPECT_EQ(d.cull, !leaf_card && quality < 7) << int(quality) << " " << int(e.subtype);
            }
        }
    }
    // The pine's crown first, the birch trunks last; every other trunk before the birch crowns.
    auto const draws = f.Draws(5);
    // Five kinds, each with a crown and a trunk.
    ASSERT_EQ(draws.size(), 10u);
    // Returns a reference because the checks below compare addresses inside the entry; a copy
    // would have different ones.
    auto const entry = [&](EGameItemSub sub) -> game::ns_framedata::TreeRenderEntry const& {
        for (auto const& e : f.data.entries)
            if (e.subtype == sub)
                return e;
        throw std::runtime_error("no entry");
    };
    EXPECT_EQ(draws.front().instances, &entry(S::Tree_Pine_Leaves0).crowns);
    EXPECT_EQ(draws[draws.size() - 2].instances, &entry(S::Tree_Birch_Leaves_Tall0).crowns);
    EXPECT_EQ(draws.back().instances, &entry(S::Tree_Birch_Leaves_Tall0).trunks);
    EXPECT_EQ(draws.back().program, ETreeProgram::BirchTrunk);
}

TEST(TreeGroup, LooseBirchMeshesAloneStillDrawWithTheBirchProgramAndNoSnow) {
    gfx::SubObjVBO mesh;
    game::meshid_batches_t loose;
    // The key is the mesh's address as an integer. Both calls use the same key, so the instances
    // share one batch and give one draw of two.
    game::AddMeshIdInstance(loose, reinterpret_cast<std::uintptr_t>(&mesh), math::ModelMatrices{});
    game::AddMeshIdInstance(loose, reinterpret_cast<std::uintptr_t>(&mesh), math::ModelMatrices{});
    // Indexing creates the empty batch. It must add no draw, which the count of one below
    // confirms.
    loose[12345];  // a key left from an earlier frame, now empty
    auto const draws = game::TreeGroupDraws(nullptr, loose, 3);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].program, ETreeProgram::BirchTrunk);
    EXPECT_EQ(draws[0].material, "TreeMaterial_Birch");
    EXPECT_EQ(draws[0].mesh, &mesh);
    EXPECT_EQ(draws[0].instances->size(), 2u);
    EXPECT_EQ(draws[0].colours, nullptr);  // white without snow
    EXPECT_EQ(draws[0].snow, ETreeSnow::None);
    EXPECT_EQ(draws[0].birch_z_scale, 6.0f);
    // A frame with trees and nothing else to draw has no draws.
    fixture_t empty({});
    // Here the tree data exists but has no entries, unlike the null pointer above.
    EXPECT_TRUE(game::TreeGroupDraws(&empty.data, {}, 7).empty());
}

}  // namespace
