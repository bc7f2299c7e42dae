// The game textures' loading steps run through a real loading queue on a headless GL context with
// the shipped assets: one step per texture in list order, every texture in the pool afterwards,
// stored as its name's suffix says, and a texture already in the pool left alone.

#include "game_src/loading/load_textures.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "gfx_src/texture_pool.h"
#include "gl_src/gl_global_state.h"
#include "gl_src/gl_texture_holder.h"
#include "support/test_support.h"
#include "aawait_src/asyncawait.h"

namespace {

using game::ns_loaders::GameTextureNames;

TEST(LoadTextures, TheListHoldsEachOf188TexturesOnce) {
    std::span<std::string_view const> const names = GameTextureNames();
    ASSERT_EQ(names.size(), 188u);
    EXPECT_EQ(names.front(), "pressglyph_r");
    EXPECT_EQ(names.back(), "joypad_help_rgba");
    EXPECT_EQ(std::set<std::string_view>(names.begin(), names.end()).size(), names.size());
}

// What a texture of `name` may be stored as: plain or compressed, by the name's channel suffix.
std::set<GLenum> formats_for(std::string_view name) {
    if (name.ends_with("_r")) return {GL_R8, GL_COMPRESSED_R11_EAC};
    if (name.ends_with("_rgb")) return {GL_RGB8, GL_COMPRESSED_RGB8_ETC2};
    return {GL_RGBA8, GL_COMPRESSED_RGBA8_ETC2_EAC};
}

TEST(LoadTextures, OneStepPerTextureInListOrderFillsThePoolFromTheShippedAssets) {
    test::HeadlessGL context;
    gl::GLGlobalState::construct();
    {
        gfx::TexturePool pool;
        // A texture already in the pool is not loaded again.
        gl::GLTextureHolder early;
        std::vector<unsigned char> const texel(4, 7);
        early.upload_impl(1, {1, 1}, GL_UNSIGNED_BYTE, texel.data(), GL_RGBA, GL_RGBA8, GL_TEXTURE_2D, "icon_play_r");
        std::int32_t const early_generation = early.generation;
        gfx::TexturePool::InsertOrAssign(pool, "icon_play_r", early);

        aawait::asyncawait queue;
        game::ns_loaders::LoadTextures(queue, pool);
        EXPECT_EQ(queue.task_count(), 188);
        std::vector<std::string> steps;
        auto const give_up = std::chrono::steady_clock::now() + std::chrono::seconds(300);
        while (queue.task_count() != 0 && !queue.has_error() && std::chrono::steady_clock::now() < give_up) {
            queue.work_for(std::chrono::milliseconds(0));  // one step a call
            steps.push_back(queue.get_status());
        }
        ASSERT_FALSE(queue.has_error()) << queue.error_task() << ": " << queue.error_message();
        ASSERT_EQ(steps.size(), 188u);
        for (std::size_t i = 0; i < steps.size(); ++i)
            EXPECT_EQ(steps[i], "Load Game Texture " + std::string(GameTextureNames()[i]));

        ASSERT_EQ(pool.names().size(), 188u);
        for (std::string_view const name : GameTextureNames()) {
            SCOPED_TRACE(name);
            auto const [index, found] = gl::BinarySearchByName(pool.names(), name);
            ASSERT_TRUE(found);
            gl::GLTextureHolder const& t = pool.textures()[index];
            EXPECT_TRUE(t.texture.has_value());
            EXPECT_GT(t.width, 0);
            if (name == "icon_play_r") {
                EXPECT_EQ(t.generation, early_generation);
                continue;
            }
            EXPECT_TRUE(formats_for(name).contains(t.internal_format)) << std::hex << t.internal_format;
        }
    }
    gl::GLGlobalState::teardown();
}

}  // namespace
