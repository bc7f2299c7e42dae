#pragma once
// A renderer's models loaded from the baked assets into empty mesh caches, as the loading step does
// (doLoadGL makes no GL call), and the check that two such loads fill the shared buffers alike:
// renderers parse their models side by side, and the buffers must not depend on which finished first.
//
//   game::HouseRenderer first, second;
//   test::LoadedModels a(first), b(second);
//   test::ExpectSameBuffer(a.vnf(), b.vnf());

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "game_src/renderers/igame_item_renderer.h"
#include "gfx_src/mesh_map.h"
#include "gfx_src/multi_obj_vbo.h"
#include "gfx_src/texture_pool.h"

namespace test {

struct LoadedModels {
    gfx::MeshMap caches;
    gfx::TexturePool textures;
    std::map<std::string, std::string> scratch;

    explicit LoadedModels(game::IGameItemRenderer& renderer) {
        game::GameItemRendererParams_Load params{.mesh_caches = caches, .texture_pool = textures,
                                                 .scratch_map = scratch};
        renderer.doLoadGL(params);
    }
    gfx::MultiObjVBO& vnf() { return caches.GetOrInsert("vnf"); }
};

// The same bytes, and every entry at the same place.
inline void ExpectSameBuffer(gfx::MultiObjVBO const& a, gfx::MultiObjVBO const& b) {
    EXPECT_GT(a.size(), 0u);
    EXPECT_EQ(a.vertex_bytes(), b.vertex_bytes());
    EXPECT_EQ(a.strip_bytes(), b.strip_bytes());
    ASSERT_EQ(a.size(), b.size());
    for (auto const& [name, entry] : a.entries()) {
        gfx::SubObjVBO const* other = b.Find(name);
        ASSERT_NE(other, nullptr) << name;
        EXPECT_EQ(entry.first_vertex, other->first_vertex) << name;
        EXPECT_EQ(entry.strip_first, other->strip_first) << name;
    }
}

}  // namespace test
