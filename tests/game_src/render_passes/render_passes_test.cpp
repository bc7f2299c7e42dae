// The render passes over a real headless context: which passes run for a frame, in which order the
// handlers draw around the 2D layers, the staging ring, the targets, and what reaches the window.

#include "game_src/render_passes/render_passes.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <boost/any.hpp>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game_src/frame/frame_info.h"
#include "game_src/general_handlers/igeneral_handler.h"
#include "game_src/general_handlers/post_process_handler.h"
#include "game_src/frame/render_frame.h"
#include "game_src/render_passes/occlusion_pass.h"
#include "game_src/frame/render_thread_data.h"
#include "game_src/renderers/character_renderer.h"
#include "game_src/renderers/lift_renderer.h"
#include "game_src/renderers/render_batches.h"
#include "gfx_src/render_loop_data.h"
#include "gfx_src/shader_catalogue.h"
#include "gfx_src/sprite_batch.h"
#include "gfx_src/texture_pool.h"
#include "gl_src/gl_global_state.h"
#include "gl_src/gl_screen.h"
#include "gl_src/gl_shader_fetcher.h"
#include "gl_src/gl_task_list.h"
#include "kestel_src/assets.h"
#include "support/gl_state.h"
#include "support/test_support.h"

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr std::uint32_t kGeneration = 7;

// Writes its name into the log when it renders; answers the query with `wants`.
class RecordingHandler final : public game::IGeneralHandler {
public:
    RecordingHandler(std::string name, std::vector<std::string>& log, bool wants = true)
        : IGeneralHandler(std::move(name)), log_(log), wants_(wants) {}
    boost::any impl_construct_renderdata() const override { return {}; }
    bool impl_wants_render(game::FrameInfo const&) const override { return wants_; }
    void impl_render(game::FrameInfo const&) override { log_.push_back(GetName()); }

private:
    std::vector<std::string>& log_;
    bool wants_;
};

// The menu as a page that covers the screen draws: it fills whatever target it is given with green.
class GreenMenu final : public game::IGeneralHandler {
public:
    GreenMenu() : IGeneralHandler("gamemenu") {}
    boost::any impl_construct_renderdata() const override { return {}; }
    bool impl_wants_render(game::FrameInfo const&) const override { return true; }
    void impl_render(game::FrameInfo const&) override {
        glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
};

class RenderPasses : public ::testing::Test {
protected:
    void SetUp() override {
        test::ResetGLForNewContext();
        test::ConstructGLStateWithShippedPrograms();
        loop_ = std::make_unique<gfx::RenderLoopData>();
        loop_->LoadGL();
        frame_ = std::make_unique<game::FrameInfo>();
        frame_->scene_generation_ = static_cast<std::int32_t>(kGeneration);
        frame_->target_sizes_ =
            game::MakeRenderTargetSizes({kWidth, kHeight}, {kWidth, kHeight}, 4, {32, 32});
        frame_->sky_colour_ = {0.2f, 0.4f, 0.8f};
    }
    void TearDown() override {
        frame_.reset();
        loop_.reset();
        handlers_.clear();
        gl::GLShaderFetcher::scrambled_sources = false;
        gl::detail::run_gl_tasks();
        gl::GLGlobalState::teardown();
    }

    void AddHandler(std::string name, bool wants = true) {
        handlers_.push_back(std::make_unique<RecordingHandler>(std::move(name), log_, wants));
    }
    void Render(std::uint32_t generation = kGeneration) {
        game::RenderFrame(generation,
                          {.loop = *loop_,
                           .render_state = render_state_,
                           .textures = textures_,
                           .handlers = handlers_,
                           .framebuffer = {kWidth, kHeight},
                           .skimarks = skimarks_},
                          std::as_const(*frame_));
        glFinish();
    }
    std::array<unsigned char, 4> Pixel(int x, int y) const {
        auto const pixels = gl_.read_pixels();
        std::size_t const i = (static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
    }

    test::HeadlessGL gl_{kWidth, kHeight};
    std::unique_ptr<gfx::RenderLoopData> loop_;
    game::RenderThreadData render_state_;
    gfx::TexturePool textures_;
    std::vector<std::unique_ptr<game::IGeneralHandler>> handlers_;
    std::vector<std::string> log_;
    game::skimarks_render_record_t skimarks_;
    std::unique_ptr<game::FrameInfo> frame_;
};

TEST_F(RenderPasses, HandlersDrawByNameInTheirFixedOrderAroundTheLayersWhateverTheListOrder) {
    // The list in another order, with a handler no pass names and one that does not want to draw.
    for (char const* name : {"snowfall", "post_process", "ingame_instructions", "arw", "unnamed",
                             "playbuttons", "gamemenu", "metrics_texts", "background_sphere", "depth_blur"})
        AddHandler(name);
    AddHandler("quiet", false);
    frame_->after_layers_ = [this](game::FrameInfo const&) { log_.push_back("after_layers"); };
    Render();
    EXPECT_EQ(log_, (std::vector<std::string>{"background_sphere", "depth_blur", "metrics_texts", "gamemenu",
                                              "playbuttons", "arw", "ingame_instructions", "snowfall",
                                              "post_process", "after_layers"}));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RenderPasses, WhatRunsForCoverGenerationAndAQuietHandler) {
    struct Case {
        char const* what;
        float cover;
        std::uint32_t generation;
        std::vector<std::string> want;
    };
    std::vector<Case> const cases = {
        {"scene visible", 0.5f, kGeneration, {"background_sphere", "depth_blur", "post_process"}},
        // A cover at 1 hides the 3D scene: no background sphere, the rest as usual.
        {"covered", 1.0f, kGeneration, {"depth_blur", "post_process"}},
        // A frame of another scene generation draws nothing at all.
        {"old generation", 0.0f, kGeneration + 1, {}},
    };
    AddHandler("background_sphere");
    AddHandler("depth_blur");
    AddHandler("snowfall", false);
    AddHandler("post_process");
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        log_.clear();
        frame_->cover_ = c.cover;
        std::uint64_t const uploads = skimarks_.region_uploads;
        Render(c.generation);
        EXPECT_EQ(log_, c.want);
        // A drawn frame hands its ski-mark cells to the texture once; a frame of another
        // generation not at all.
        EXPECT_EQ(skimarks_.region_uploads, uploads + (c.want.empty() ? 0 : 1));
    }
}

TEST_F(RenderPasses, EveryFrameTakesTheNextStagingBufferEvenWithNothingStaged) {
    auto const& ids = loop_->unpack_ring.ids();
    std::vector<std::uint32_t> used;
    for (int i = 0; i < 5; ++i) {
        frame_->skimarks_.length = i == 2 ? 16 : 0;
        Render();
        EXPECT_EQ(skimarks_.region_uploads, static_cast<std::uint64_t>(i + 1));
        used.push_back(skimarks_.staging_buffer);
    }
    EXPECT_EQ(used, (std::vector<std::uint32_t>{ids[1], ids[2], ids[3], ids[0], ids[1]}));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RenderPasses, TargetsFollowTheFrameSizesAndTheOcclusionTargetItsParity) {
    for (std::uint8_t const occlusion_switch : {0, 1}) {
        SCOPED_TRACE(int(occlusion_switch));
        loop_ = std::make_unique<gfx::RenderLoopData>();
        loop_->LoadGL();
        frame_->render_switches_.occlusion_pass = occlusion_switch;
        frame_->frame_number_ = 3;
        Render();
        // Even with the occlusion pass off the target exists at its size.
        EXPECT_EQ(loop_->occlusion_depth[1].width, 32);
        EXPECT_EQ(loop_->occlusion_depth[0].width, 0);
        EXPECT_EQ(loop_->camera_color.width, kWidth);
        EXPECT_EQ(loop_->depthblur_color[1].height, kHeight);
        EXPECT_EQ(loop_->menu_color_texture, loop_->depthblur_color[0].texture.value_or(0));
        EXPECT_EQ(loop_->GetTexture("ocamera_color", 0).width, kWidth);
        // A smaller window resizes them on the next frame.
        frame_->target_sizes_ =
            game::MakeRenderTargetSizes({kWidth, kHeight}, {kWidth, kHeight}, 2, {16, 16});
        frame_->frame_number_ = 4;
        Render();
        EXPECT_EQ(loop_->camera_color.width, kWidth / 2);
        EXPECT_EQ(loop_->occlusion_depth[0].width, 16);
        frame_->target_sizes_ =
            game::MakeRenderTargetSizes({kWidth, kHeight}, {kWidth, kHeight}, 4, {32, 32});
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

// Without a post-process handler the scene target reaches the window as it is: the sky's clear
// colour, then the layers and the finger markers over it.
TEST_F(RenderPasses, WithoutAPostProcessHandlerTheSceneReachesTheWindow) {
    frame_->markers_.push_back({.pos = {0.25f, 0.5f}, .colour = {1.0f, 1.0f, 1.0f}});
    Render();
    auto const sky = Pixel(kWidth * 3 / 4, kHeight / 2);
    EXPECT_NEAR(sky[0], 0.2 * 255, 2);
    EXPECT_NEAR(sky[1], 0.4 * 255, 2);
    EXPECT_NEAR(sky[2], 0.8 * 255, 2);
    auto const marker = Pixel(kWidth / 4, kHeight / 2);
    EXPECT_EQ(marker[0], 255);
    EXPECT_EQ(marker[2], 255);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The copy to the window is not preceded by a clear: it must write every pixel itself, so nothing of
// the previous frame's window (here a stale magenta) survives anywhere, edges and corners included.
TEST_F(RenderPasses, TheCopyToTheWindowOverwritesEveryPixelOfTheLastFrame) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    gl::detail::forget_bound_framebuffer();
    Render();
    auto const pixels = gl_.read_pixels();
    int stale = 0;
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
        bool const sky = std::abs(pixels[i] - 51) <= 2 && std::abs(pixels[i + 1] - 102) <= 2 &&
                         std::abs(pixels[i + 2] - 204) <= 2;
        stale += sky ? 0 : 1;
    }
    EXPECT_EQ(stale, 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Layer 0 is part of the scene's picture: without a post-process handler it reaches the window
// with the scene target, whether the 3D scene is covered or not; layers 1 to 4 are drawn over it.
TEST_F(RenderPasses, LayerZeroReachesTheWindowWithTheSceneCoveredOrNot) {
    std::array<unsigned char, 4> const white{255, 255, 255, 255};
    gl::GLTextureHolder texture;
    texture.upload_impl(1, {1, 1}, GL_UNSIGNED_BYTE, white.data(), GL_RGBA, GL_RGBA8, GL_TEXTURE_2D, "white");
    gfx::TexturePool::InsertOrAssign(textures_, "white", texture);
    auto add_sprite = [this](std::size_t layer, math::Rect<float> where, math::Vec4<float> colour) {
        std::vector<gfx::SpriteItem> const items = {
            {.texture = "white", .source = {0, 0, 1, 1}, .destination = where, .color = colour}};
        gfx::SpriteBatch spare;
        gfx::SpriteBatch::Build(frame_->layers_[layer].batch_rgba, items, spare);
    };
    add_sprite(0, {0.0f, 0.0f, 0.5f, 1.0f}, {1.0f, 0.0f, 0.0f, 1.0f});   // left half red
    add_sprite(1, {0.0f, 0.0f, 0.25f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f});  // left quarter green, over it
    for (float const cover : {0.0f, 1.0f}) {
        SCOPED_TRACE(cover);
        frame_->cover_ = cover;
        Render();
        auto const red = Pixel(kWidth * 3 / 8, kHeight / 2);
        EXPECT_GT(red[0], 250);
        EXPECT_LT(red[1], 5);
        auto const green = Pixel(kWidth / 8, kHeight / 2);
        EXPECT_LT(green[0], 5);
        EXPECT_GT(green[1], 250);
        auto const sky = Pixel(kWidth * 7 / 8, kHeight / 2);
        EXPECT_NEAR(sky[2], 0.8 * 255, 2);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

// A menu page that covers the scene (the map) draws into the scene's target, which is cleared to the
// sky before the handlers draw, not after: what the page drew reaches the window.
TEST_F(RenderPasses, ACoveringMenuPageReachesTheWindow) {
    handlers_.push_back(std::make_unique<GreenMenu>());
    frame_->cover_ = 1.0f;
    Render();
    auto const p = Pixel(kWidth / 2, kHeight / 2);
    EXPECT_LT(p[0], 5);
    EXPECT_GT(p[1], 250);
    EXPECT_LT(p[2], 5);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Light beams and glow quads reach the picture: each packed batch is drawn in its texture and its
// quads' colours over the scene, and the rest of the picture keeps the sky.
TEST_F(RenderPasses, PackedBeamsAndQuadsAreDrawnInTheirTextureOverTheScene) {
    std::array<unsigned char, 4> const white{255, 255, 255, 255};
    gl::GLTextureHolder texture;
    texture.upload_impl(1, {1, 1}, GL_UNSIGNED_BYTE, white.data(), GL_RGBA, GL_RGBA8, GL_TEXTURE_2D,
                        "lights");
    gfx::TexturePool::InsertOrAssign(textures_, "lights_fade_r", texture);
    frame_->camera_.SetPerspective({kWidth, kHeight}, {1, 100}, {0, 0, 0}, {0, 10, 0}, {0, 0, 1}, 60);
    auto const add = [this](game::named_quad_batches_t& batches, float x, math::Vec4<float> colour) {
        // Upright, 6 m tall and 3 m wide, 10 m ahead of the camera at `x`.
        game::LightQuad const quad = game::MakeBeamQuad({{x, 10, -3}, {x, 10, 3}}, frame_->camera_, colour,
                                                        {0, 0, 1, 1}, std::nullopt, {3, 3});
        game::AddBeamToNamedBatch(batches, "lights_fade_r", quad);
        for (game::NamedQuadBatch& batch : batches)
            game::CullSortPackQuadBatch(batch, frame_->camera_, 1.0f);
    };
    add(frame_->beam_batches_, 0.0f, {1, 0, 0, 1});   // red beam in the middle
    add(frame_->quad_batches_, -4.0f, {0, 1, 0, 1});  // green glow on the left
    Render();
    auto const beam = Pixel(kWidth / 2, kHeight / 2);
    EXPECT_GT(beam[0], 250);
    EXPECT_LT(beam[1], 5);
    EXPECT_LT(beam[2], 5);
    auto const glow = Pixel(kWidth * 3 / 16, kHeight / 2);
    EXPECT_LT(glow[0], 5);
    EXPECT_GT(glow[1], 250);
    auto const sky = Pixel(kWidth * 7 / 8, kHeight / 2);
    EXPECT_NEAR(sky[2], 0.8 * 255, 2);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The post-process handler takes the scene target to the window: the generic pass encodes the linear
// sky for the screen when the frame's settings carry a gamma and leaves it as it is without one; the
// low-quality pass (the lowest graphics setting) encodes it with the light's gamma, except on the map
// page.
TEST_F(RenderPasses, ThePostProcessPassEncodesTheSceneForTheScreen) {
    struct Case {
        char const* name;
        std::int32_t quality;
        bool gamma;
        bool map_page;
        bool encoded;
    };
    auto handler = std::make_unique<game::Handler_PostProcess>();
    handler->UseRenderLoopData(*loop_);
    std::int32_t const id = handler->Id();
    handlers_.push_back(std::move(handler));
    for (Case const c :
         {Case{"generic with gamma", 3, true, false, true}, Case{"generic without", 3, false, false, false},
          Case{"low quality", 1, false, false, true}, Case{"low quality, map", 1, false, true, false}}) {
        SCOPED_TRACE(c.name);
        frame_->handler_render_data_.clear();
        game::PostProcessRenderData data;
        data.quality = c.quality;
        data.map_page = c.map_page;
        data.fog.range = {1.0e6f, 2.0e6f};  // out of sight
        frame_->handler_render_data_.push_back({.handler_id = id, .data = data});
        frame_->post_process_.settings.gamma.reset();
        if (c.gamma)
            frame_->post_process_.settings.gamma = 1.0f / 2.2f;
        Render();
        auto const sky = Pixel(kWidth / 2, kHeight / 2);
        for (int k = 0; k < 3; ++k) {
            float const linear = std::array{0.2f, 0.4f, 0.8f}[k];
            float const want = c.encoded ? std::pow(linear, 1.0f / 2.2f) : linear;
            EXPECT_NEAR(sky[k], want * 255.0f, 3.0f) << k;
        }
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

TEST(OcclusionPass, WorksOnlyWhenSomethingCastsOrTheTargetStillHoldsOlderCasters) {
    using game::EOcclusionWork;
    static int const some_mesh = 0;
    auto const rider = [](game::FrameInfo& f) {
        game::ns_framedata::CharacterRenderData data;
        data.main_instances.emplace_back();
        f.item_render_data_.push_back(
            {.base_type = static_cast<std::uint8_t>(game::EGameItemBaseType::Character), .data = data});
    };
    auto const ghost_only = [](game::FrameInfo& f) {
        game::ns_framedata::CharacterRenderData data;
        data.translucent_instances.emplace_back();
        f.item_render_data_.push_back(
            {.base_type = static_cast<std::uint8_t>(game::EGameItemBaseType::Character), .data = data});
    };
    auto const batch = [](game::FrameInfo& f) {
        game::FindOrInsertBatch(f.occlusion_batches_, game::occlusion_key_t{.kind = 0, .mesh = &some_mesh})
            .push_back(math::mat4_identity());
    };
    auto const empty_batch = [](game::FrameInfo& f) {
        (void)game::FindOrInsertBatch(f.occlusion_batches_,
                                      game::occlusion_key_t{.kind = 0, .mesh = &some_mesh});
    };
    // Cable ranges listed before their buffer is uploaded (the first frames of a scene).
    auto const cables_without_buffer = [](game::FrameInfo& f) {
        game::ns_framedata::LiftRenderData data;
        data.pass_ranges[0].push_back({0, 8});
        f.item_render_data_.push_back(
            {.base_type = static_cast<std::uint8_t>(game::EGameItemBaseType::Lift), .data = data});
    };
    struct Case {
        char const* what;
        std::function<void(game::FrameInfo&)> fill;
        std::uint8_t occlusion_switch;
        bool target_cleared;
        EOcclusionWork want;
        std::uint8_t program_quality = 5;  // the frame's first graphics quality byte
    };
    std::vector<Case> const cases = {
        {"nothing casts, target clear", {}, 1, true, EOcclusionWork::None},
        {"nothing casts, older casters in the target", {}, 1, false, EOcclusionWork::Clear},
        {"a batch key kept without instances", empty_batch, 1, true, EOcclusionWork::None},
        {"only other riders, drawn translucent", ghost_only, 1, true, EOcclusionWork::None},
        {"cables whose buffer is not uploaded", cables_without_buffer, 1, true, EOcclusionWork::None},
        {"the rider", rider, 1, true, EOcclusionWork::ClearAndDraw},
        {"an occlusion instance", batch, 1, true, EOcclusionWork::ClearAndDraw},
        {"switched off", rider, 0, false, EOcclusionWork::None},
        {"the rider at quality 7", rider, 1, true, EOcclusionWork::ClearAndDraw, 7},
        {"nothing casts at quality 7, older casters in the target", {}, 1, false, EOcclusionWork::Clear, 7},
        // The programs of quality 3 (and of any byte that picks them) read no sun depth: nothing to
        // draw or clear, whatever casts and whatever the target holds.
        {"the rider at quality 3", rider, 1, true, EOcclusionWork::None, 3},
        {"an occlusion instance at quality 3, older casters in the target", batch, 1, false,
         EOcclusionWork::None, 3},
        {"nothing casts at quality 3, older casters in the target", {}, 1, false, EOcclusionWork::None, 3},
        {"the rider at quality 6, which picks the quality-3 programs", rider, 1, true, EOcclusionWork::None, 6},
    };
    for (Case const& c : cases) {
        game::FrameInfo frame;
        frame.render_switches_.occlusion_pass = c.occlusion_switch;
        frame.gfx_quality_[0] = c.program_quality;
        if (c.fill)
            c.fill(frame);
        EXPECT_EQ(game::OcclusionPassWork(frame, c.target_cleared), c.want) << c.what;
    }
}

// The rule the occlusion pass skips by must hold for the shipped programs: no program of a quality
// that reads no sun depth has the shadow sampler, and the qualities that read it have programs that do.
TEST_F(RenderPasses, ShippedProgramsSampleTheSunDepthExactlyAtTheQualitiesThatReadIt) {
    for (std::uint8_t const quality : {3, 5, 7}) {
        SCOPED_TRACE(int(quality));
        std::size_t sampling = 0;
        for (std::string_view const base : gfx::FixedProgramBaseNames()) {
            std::string const name = gfx::FixedProgramName(base, quality);
            if (!kestel::assets::can_find_vpath(gl::ShaderFileName(name)))
                continue;  // a catalogue name no shipped program uses
            gl::GLShaderHolder& program = gl::GLShaderFetcher::Get(name);
            bool const samples = glGetUniformLocation(program.program_id(), "uOcclusionDepthTexture") >= 0;
            if (samples)
                ++sampling;
            EXPECT_TRUE(!samples || game::ProgramsReadSunDepth(quality)) << base;
        }
        EXPECT_EQ(sampling != 0, game::ProgramsReadSunDepth(quality));
    }
    EXPECT_FALSE(game::ProgramsReadSunDepth(0));
    EXPECT_FALSE(game::ProgramsReadSunDepth(6));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(SceneClearColour, HalfTheWeightedScaledSkyOrTheStandInWithoutALight) {
    gfx::LightEnv light;
    light.scale_ = 2.0f;
    light.colorSky_ = {0.4f, 0.5f, 1.0f, 0.5f};
    math::Vec4<float> const c = game::SceneClearColour(light, {0.9f, 0.9f, 0.9f});
    EXPECT_FLOAT_EQ(c.x, 0.2f);
    EXPECT_FLOAT_EQ(c.y, 0.25f);
    EXPECT_FLOAT_EQ(c.z, 0.5f);
    EXPECT_FLOAT_EQ(c.w, 0.0f);
    math::Vec4<float> const none = game::SceneClearColour(gfx::LightEnv{}, {0.1f, 0.2f, 0.3f});
    EXPECT_FLOAT_EQ(none.x, 0.1f);
    EXPECT_FLOAT_EQ(none.z, 0.3f);
    EXPECT_FLOAT_EQ(none.w, 0.0f);
}

}  // namespace
