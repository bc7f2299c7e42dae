// A lit OBJ model and a sprite batch drawn the way the frame draws them: the stand-in cabin
// "house_lappkata0.obj" loaded into the "vnf" multi-buffer of the render loop's mesh map, three
// instances of it drawn with their part colours through the lit-material binding and the instanced
// batch drawer, then sprites over it. The pixels are read back from the default framebuffer and
// the pictures written to the test output folder (lit_model_sun_front.png, lit_model_sun_right.png)
// for a person to look at.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "gfx_src/instanced_batch.h"
#include "gfx_src/lit_material.h"
#include "gfx_src/obj_loader.h"
#include "gfx_src/render_loop_data.h"
#include "gfx_src/sprite_batch.h"
#include "gl_draw_fixture.h"
#include "gl_src/gl_fbo_holder.h"
#include "gl_src/gl_screen.h"
#include "gl_src/gl_vbo_holder.h"
#include "kestel_src/assets.h"
#include "math_src/camera_math.h"
#include "misc_src/png_io.h"

namespace {

using V3 = math::Vec3<float>;

constexpr char const* kModel = "house_lappkata0";
constexpr char const* kLitProgram = "SimpleMaterial_Flat_Instanced:GFX_QUALITY 5";

V3 normalized(V3 v) {
    return v * (1.0f / std::sqrt(math::dot(v, v)));
}

// A perspective camera in rows: P x V, with the look-at view of math::LookAt (stored transposed).
math::Camera perspective_camera(V3 eye, V3 target, float fovy, float aspect, float near, float far) {
    math::Mat4 p;
    float const f = 1.0f / std::tan(fovy / 2);
    p.m[0] = f / aspect;
    p.m[5] = f;
    p.m[10] = (far + near) / (near - far);
    p.m[11] = 2 * far * near / (near - far);
    p.m[14] = -1;
    math::Camera camera;
    camera.eye = eye;
    camera.view_projection = math::mat4_mul(p, math::mat4_transpose(math::LookAt(eye, target, {0, 0, 1})));
    return camera;
}

// The sun's orthographic camera over the cabins, looking along -sun from 40 m away: x and y of its
// view within +-14 m, depth from 1 m to 80 m.
math::Camera sun_camera(V3 sun) {
    math::Mat4 o = math::mat4_identity();
    o.m[0] = 1.0f / 14;
    o.m[5] = 1.0f / 14;
    o.m[10] = -2.0f / 79;
    o.m[11] = -81.0f / 79;
    V3 const centre{0, 0, 1.5f};
    math::Camera camera;
    camera.eye = centre + normalized(sun) * 40.0f;
    camera.view_projection =
        math::mat4_mul(o, math::mat4_transpose(math::LookAt(camera.eye, centre, {0, 0, 1})));
    return camera;
}

gl::GLTextureHolder load_red_texture(std::string const& name) {
    std::optional<std::vector<unsigned char>> bytes = kestel::assets::load_raw_found(name + ".png");
    EXPECT_TRUE(bytes.has_value()) << name;
    math::marray<unsigned char> const grey =
        misc::load_png_grey_u8_or_throw(bytes.value_or(std::vector<unsigned char>{}));
    gl::GLTextureHolder texture;
    texture.upload_impl(0, {grey.size().width, grey.size().height}, GL_UNSIGNED_BYTE, grey.data().data(),
                        GL_RED, GL_R8, GL_TEXTURE_2D, name);
    return texture;
}

class LitRender : public test::GLDrawTest<320, 240> {
protected:
    void SetUp() override {
        GLDrawTest::SetUp();
        // The render loop's resources, as the loading sequence makes them.
        for (char const* name : {"flat_ambient_occlusion_bevel_r", "snowflake2_r"}) {
            gl::GLTextureHolder texture = load_red_texture(name);
            gfx::TexturePool::InsertOrAssign(loop_.textures, name, texture);
        }
        gl::GLTextureHolder white = test::make_texture_from(1, 1, GL_RGBA, {255, 255, 255, 255});
        gfx::TexturePool::InsertOrAssign(loop_.textures, "white", white);
        gfx::MultiObjVBO& vnf = loop_.meshes.GetOrInsert("vnf");
        house_ =
            &vnf.GetOrCreate(kModel, [] { return gfx::LoadObjNew(std::string(kModel) + ".obj", 0, 0.95f); });
        vnf.UploadGL();
        loop_.materials.default_material = {
            .red = 1, .green = 1, .blue = 1, .intensity = 1, .p0 = 1, .p1 = 0, .p2 = 0.25f, .p3 = 24};
        loop_.materials.light_color = {1, 1, 1};
        loop_.materials.light_intensity = 1;
        float const far = 1.0f;
        loop_.fallback_texture.upload_impl(1, {1, 1}, GL_FLOAT, &far, GL_DEPTH_COMPONENT,
                                           GL_DEPTH_COMPONENT32F, GL_TEXTURE_2D, "fallback depth");
        std::vector<math::Vec2<float>> const corners = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        loop_.sprite_quad = gl::GLVBOHolder(
            gl::VertexData{.vertex_count = 4, .streams = {{corners.data(), 8, 2, GL_FLOAT, 4}}});
        loop_.sprite_quad.flush_raw_dataGL_();
        scene_occlusion_ = test::make_texture_from(1, 1, GL_RED, {255});

        pass_.scene_min = {-20, -20};
        pass_.scene_max = {20, 20};
        pass_.lighting = {.scale_ = 1,
                          .colorSun_ = {1.0f, 0.95f, 0.85f, 1.1f},
                          .colorSky_ = {0.35f, 0.45f, 0.6f, 0.8f},
                          .colorSunIndirect_ = {0.25f, 0.22f, 0.2f, 0.5f}};
        pass_.shader_quality = gfx::EShaderQuality::Medium;
        pass_.render_loop_data = &loop_;
        camera_ = perspective_camera({9, -15, 8}, {0, 0, 1.6f}, 0.8f, float(kWidth) / kHeight, 0.5f, 100.0f);
        for (float const x : {-6.5f, 0.0f, 6.5f}) {
            math::Mat4 m = math::mat4_identity();
            m.m[3] = x;
            math::ModelMatrices block;
            math::make_model_matrices(block, m);
            models_.push_back(block.model_t);
            normals_.push_back(block.normal);
        }
    }
    void TearDown() override {
        loop_ = gfx::RenderLoopData();
        scene_occlusion_ = gl::GLTextureHolder();
        occlusion_depth_ = gl::GLTextureHolder();
        occlusion_fbo_ = gl::GLFBOHolder();
        GLDrawTest::TearDown();
    }

    // The cabins' depth seen from the sun into the occlusion depth texture, through the occlusion
    // path of the binding and the models' strip buffer; then the screen is bound again.
    void draw_occlusion(math::Camera const& sun) {
        occlusion_depth_.upload_impl(1, {512, 512}, GL_UNSIGNED_INT, nullptr, GL_DEPTH_COMPONENT,
                                     GL_DEPTH_COMPONENT24, GL_TEXTURE_2D, "occlusion depth");
        occlusion_fbo_.set_texture_attachment(GL_DEPTH_ATTACHMENT, occlusion_depth_);
        gl::RenderState& want = state().requested();
        gl::RenderState const screen = want;
        want.mask = "d";
        want.clear_depth = 1.0f;
        want.depth_test = true;
        want.depth_func = GL_LEQUAL;
        want.cull = false;
        want.viewport_width = 512;
        want.viewport_height = 512;
        state().mark_out_of_sync();
        occlusion_fbo_.push_and_clear();

        gfx::MultiObjVBO const& vnf = loop_.meshes.buffers()[0];
        gl::ShaderUse use =
            gfx::BindLitMaterialShader(pass_, kLitProgram, "", camera_, sun, gl::GLTextureHolder{},
                                      scene_occlusion_, {.flag = 0, .time = 1.0f}, {.value = 0, .mode = 1});
        use.EnableAttribute("aVertex", vnf.gl_strip_buffer(), 0);
        use.DisableUnusedAttributes();
        gfx::DrawInstancedBatch({.instance_matrices = {.models = models_.data()},
                                .binding = &use,
                                .vertex_range = gfx::VertexRange{house_->strip_first, house_->strip_count},
                                .batch_size = 24,
                                .instance_count = models_.size(),
                                .primitive = static_cast<std::uint8_t>(gfx::EPrimitive::TriangleStrip)},
                               false);
        want = screen;
        state().mark_out_of_sync();
        gl::BindScreenAndClear();
    }

    // Clears to the sky and draws the three cabins lit by a sun in direction `sun`, shadowed by the
    // occlusion depth texture when it has texels.
    void draw_houses(V3 sun, math::Camera const& occlusion_camera = math::Camera{}) {
        clear({0.55f, 0.7f, 0.9f, 1});
        gl::RenderState& want = state().requested();
        want.mask = "rgbad";
        want.depth_test = true;
        want.depth_func = GL_LEQUAL;
        want.blend = false;
        want.cull = false;
        state().mark_out_of_sync();

        pass_.environment = {.sun_direction = normalized(sun),
                             .second_light = normalized({-sun.x, -sun.y, 0.3f})};
        gfx::MultiObjVBO const& vnf = loop_.meshes.buffers()[0];
        gl::ShaderUse use =
            gfx::BindLitMaterialShader(pass_, program_, "", camera_, occlusion_camera, occlusion_depth_,
                                      scene_occlusion_, {.flag = 1, .time = 1.0f}, {.value = 0, .mode = 1});
        use.EnableAttribute("aVertex", vnf.gl_vertex_buffer(), 0);
        use.EnableAttribute("aNormal", vnf.gl_vertex_buffer(), 1);
        use.EnableAttribute("aFlatAmbientOcclusionCoord", vnf.gl_vertex_buffer(), 2);
        use.DisableUnusedAttributes();
        use.UseIndices(vnf.gl_indices());
        use.SetVec2("uSnowyMaterial", {10, 0});
        gfx::DrawInstancedBatch({.instance_matrices = {.models = models_.data(), .normals = normals_.data()},
                                .upload_normal_matrices = true,
                                .binding = &use,
                                .parts = &house_->parts,
                                .set_part_colour = true,
                                .part_colour_factor = 1.0f,
                                .batch_size = 24,
                                .instance_count = models_.size()},
                               false);
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    // The pixel (x, y from the top-left corner) where a world point appears.
    std::array<int, 2> on_screen(V3 p) const {
        math::Mat4 const& m = camera_.view_projection;
        float const x = m.m[0] * p.x + m.m[1] * p.y + m.m[2] * p.z + m.m[3];
        float const y = m.m[4] * p.x + m.m[5] * p.y + m.m[6] * p.z + m.m[7];
        float const w = m.m[12] * p.x + m.m[13] * p.y + m.m[14] * p.z + m.m[15];
        return {int((x / w * 0.5f + 0.5f) * kWidth), int((0.5f - y / w * 0.5f) * kHeight)};
    }
    std::array<int, 4> seen(std::vector<unsigned char> const& rows, V3 p) const {
        std::array<int, 2> const at = on_screen(p);
        return pixel(rows, at[0], at[1]);
    }

    gfx::RenderLoopData loop_;
    gl::GLTextureHolder scene_occlusion_;
    gl::GLTextureHolder occlusion_depth_;  // empty until draw_occlusion
    gl::GLFBOHolder occlusion_fbo_;
    std::string program_ = kLitProgram;
    gfx::SubObjVBO const* house_ = nullptr;
    gfx::RenderPassContext pass_;
    math::Camera camera_;
    std::vector<math::Mat4> models_;
    std::vector<std::array<float, 9>> normals_;
};

int brightness(std::array<int, 4> const& p) {
    return p[0] + p[1] + p[2];
}

// Points on the middle cabin's walls (x from -2 to 2, y from -1.5 to 1.5, z from 0.3 to 2.5), away
// from the door and the windows, and on its roof.
V3 const kFrontWall{-1.2f, -1.5f, 0.9f};  // faces -y
V3 const kSideWall{2.0f, 0.0f, 1.0f};     // faces +x
V3 const kSky{0, 0, 30};

TEST_F(LitRender, TheCabinsAreLitByTheSunInTheirPartColours) {
    ASSERT_FALSE(house_->parts.empty());
    V3 const sun_front{0.25f, -0.8f, 0.55f};
    V3 const sun_right{0.85f, -0.15f, 0.5f};

    draw_houses(sun_front);
    std::vector<unsigned char> const front_lit = context_.read_pixels();
    std::string const png_front = context_.write_png("lit_model_sun_front");
    draw_houses(sun_right);
    std::vector<unsigned char> const right_lit = context_.read_pixels();
    std::string const png_right = context_.write_png("lit_model_sun_right");
    SCOPED_TRACE("pictures: " + png_front + " " + png_right);

    for (float const dx : {-6.5f, 0.0f, 6.5f}) {
        SCOPED_TRACE("cabin at x " + std::to_string(dx));
        V3 const front{kFrontWall.x + dx, kFrontWall.y, kFrontWall.z};
        V3 const side{kSideWall.x + dx, kSideWall.y, kSideWall.z};
        for (auto const* rows : {&front_lit, &right_lit}) {
            // The walls' red-brown, in the sun and in the shade: red over twice the green, green at
            // least the blue, and not black.
            for (V3 const p : {front, side}) {
                std::array<int, 4> const c = seen(*rows, p);
                EXPECT_GT(c[0], 2 * c[1]) << c[0] << " " << c[1] << " " << c[2];
                EXPECT_GE(c[1], c[2]) << c[0] << " " << c[1] << " " << c[2];
                EXPECT_GT(c[0], 20);
            }
        }
        // The wall facing the sun is the brighter one, and turning the sun swaps them.
        EXPECT_GT(brightness(seen(front_lit, front)), brightness(seen(front_lit, side)) + 30);
        EXPECT_GT(brightness(seen(right_lit, side)), brightness(seen(right_lit, front)) + 30);
    }
    // The sky is untouched.
    std::array<int, 4> const sky = pixel(front_lit, 2, 2);
    EXPECT_NEAR(sky[0], 140, 2);
    EXPECT_NEAR(sky[1], 179, 2);
    EXPECT_NEAR(sky[2], 230, 2);
}

// A low sun from the right: each cabin's depth in the occlusion texture shades the sunny side wall
// of its left neighbour, while the rightmost cabin's side wall stays in the sun. Quality 3 draws no
// shadows.
TEST_F(LitRender, TheOcclusionDepthShadowsTheNeighbouringCabinAtQualities5And7) {
    V3 const sun{0.85f, -0.15f, 0.5f};
    math::Camera const sun_view = sun_camera(sun);
    draw_occlusion(sun_view);
    int lit_without_shadows = 0;
    for (int const quality : {3, 5, 7}) {
        SCOPED_TRACE("quality " + std::to_string(quality));
        program_ = "SimpleMaterial_Flat_Instanced:GFX_QUALITY " + std::to_string(quality);
        pass_.shader_quality = static_cast<gfx::EShaderQuality>(quality);
        draw_houses(sun, sun_view);
        std::vector<unsigned char> const rows = context_.read_pixels();
        std::string const png = context_.write_png("lit_model_shadows_q" + std::to_string(quality));
        SCOPED_TRACE("picture: " + png);

        V3 const middle = kSideWall;
        V3 const rightmost{kSideWall.x + 6.5f, kSideWall.y, kSideWall.z};
        int const lit = brightness(seen(rows, rightmost));
        int const shaded = brightness(seen(rows, middle));
        if (quality == 3) {
            EXPECT_NEAR(shaded, lit, 12);
            lit_without_shadows = lit;
        } else {
            EXPECT_LT(shaded * 2, lit) << shaded << " vs " << lit;
            EXPECT_NEAR(lit, lit_without_shadows, 12) << "a wall in the sun shadows itself";
        }
    }
}

TEST_F(LitRender, SpritesAreDrawnOverTheLitScene) {
    draw_houses({0.25f, -0.8f, 0.55f});
    std::vector<unsigned char> const before = context_.read_pixels();

    std::vector<gfx::SpriteItem> const banner = {{.texture = "white",
                                                  .source = {0, 0, 1, 1},
                                                  .destination = {0.02f, 0.02f, 0.3f, 0.12f},
                                                  .color = {0.1f, 0.1f, 0.3f, 0.5f}},
                                                 {.texture = "white",
                                                  .source = {0, 0, 1, 1},
                                                  .destination = {0.7f, 0.85f, 0.98f, 0.98f},
                                                  .color = {1, 0.8f, 0, 1}}};
    std::vector<gfx::SpriteItem> flakes;
    for (int i = 0; i < 5; ++i) {
        float const x = 0.05f + 0.12f * float(i);
        flakes.push_back({.texture = "snowflake2_r",
                          .source = {0, 0, 1, 1},
                          .destination = {x, 0.8f, x + 0.1f, 0.8f + 0.1f * 4 / 3},
                          .color = {1, 1, 1, 1},
                          .rotation = 0.3f * float(i)});
    }
    gfx::SpriteBatch spare;
    gfx::SpriteBatch batch;
    gfx::SpriteBatch::Build(batch, banner, spare);
    gfx::SpriteBatch::Draw({kWidth, kHeight}, loop_.sprite_quad, loop_.textures, gfx::ESpriteKind::Rgba,
                           batch, pass_.shader_quality);
    gfx::SpriteBatch flake_batch;
    gfx::SpriteBatch::Build(flake_batch, flakes, spare);
    gfx::SpriteBatch::Draw({kWidth, kHeight}, loop_.sprite_quad, loop_.textures, gfx::ESpriteKind::Red,
                           flake_batch, pass_.shader_quality);
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    std::vector<unsigned char> const after = context_.read_pixels();
    std::string const png = context_.write_png("lit_model_sprites");
    SCOPED_TRACE("picture: " + png);

    // The half-transparent banner darkens the sky beneath it by half; the opaque one covers.
    std::array<int, 4> const sky = pixel(before, 20, 15);
    std::array<int, 4> const banner_pixel = pixel(after, 20, 15);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(banner_pixel[c], sky[c] / 2 + int(std::array<float, 3>{0.1f, 0.1f, 0.3f}[c] * 127.5f), 3)
            << c;
    std::array<int, 4> const gold = pixel(after, int(0.84f * kWidth), int(0.915f * kHeight));
    EXPECT_NEAR(gold[0], 255, 2);
    EXPECT_NEAR(gold[1], 204, 2);
    EXPECT_NEAR(gold[2], 0, 2);
    // The snowflakes whiten their middles and leave the outer corners of their boxes as they were.
    for (gfx::SpriteItem const& flake : flakes) {
        int const cx = int((flake.destination.x0 + flake.destination.x1) / 2 * kWidth);
        int const cy = int((flake.destination.y0 + flake.destination.y1) / 2 * kHeight);
        EXPECT_GT(brightness(pixel(after, cx, cy)), brightness(pixel(before, cx, cy)) + 60)
            << cx << "," << cy;
        int const corner_x = int(flake.destination.x0 * kWidth) + 1;
        int const corner_y = int(flake.destination.y0 * kHeight) + 1;
        EXPECT_NEAR(brightness(pixel(after, corner_x, corner_y)),
                    brightness(pixel(before, corner_x, corner_y)), 6);
    }
}

}  // namespace
