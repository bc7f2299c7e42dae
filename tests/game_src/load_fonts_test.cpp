// The font loading steps run through a real loading queue on a headless GL context: the six fonts
// arrive in the registry in load order with their atlases as textures.

#include "game_src/loading/load_fonts.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "gfx_src/font.h"
#include "gfx_src/fonts.h"
#include "gl_src/gl_global_state.h"
#include "gl_src/gl_texture_holder.h"
#include "support/test_support.h"
#include "aawait_src/asyncawait.h"

namespace {

TEST(LoadFonts, RegistersTheSixFontsInLoadOrderWithTheirAtlases) {
    test::HeadlessGL gl;
    gl::GLGlobalState::construct();
    gfx::Fonts::Clear();

    aawait::asyncawait queue;
    game::ns_loaders::LoadFonts(queue);
    auto const give_up = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while ((queue.task_count() != 0 || queue.busy()) && !queue.has_error() &&
           std::chrono::steady_clock::now() < give_up)
        queue.work_for(std::chrono::milliseconds(100));
    ASSERT_FALSE(queue.has_error()) << queue.error_message();
    ASSERT_EQ(queue.task_count(), 0);

    ASSERT_EQ(gfx::Fonts::loaded_count(), 6);
    for (std::size_t i = 0; i < gfx::kFontLoadOrder.size(); ++i) {
        gfx::Font const& font = gfx::Fonts::font(i);
        EXPECT_EQ(font.name, gfx::kFontLoadOrder[i]);
        EXPECT_FALSE(font.glyphs.empty()) << font.name;
        gl::GLTextureHolder const* texture = gfx::Fonts::FindTexture(font.name);
        ASSERT_NE(texture, nullptr) << font.name;
        EXPECT_TRUE(texture->texture.has_value()) << font.name;
        EXPECT_GT(texture->width, 0) << font.name;
        EXPECT_EQ(texture->internal_format, static_cast<GLenum>(GL_R8)) << font.name;  // the coverage alone
    }

    gfx::Fonts::Clear();
    gl::GLGlobalState::teardown();
}

}  // namespace
