/*
 * Turns the downloaded pictures of the viewed mountain into textures and draws them in a row
 * across the screen. The returned function runs once per frame: it sets up alpha blending, uploads
 * what is new, then draws if the mountain is locked and the alpha is above zero. The uploaded map,
 * shared with the owner through a pointer, ties the two halves together: uploading records which
 * mountain a slot's texture shows, and drawing trusts a slot only if that record matches the
 * viewed one. The layout is a separate pure function that works in screen fractions.
 */
#include "game_src/render_passes/minimap_screenshots_draw.h"

#include <algorithm>
#include <array>
#include <string>

#include "game_src/frame/frame_info.h"
#include "gfx_src/render_loop_data.h"
#include "gfx_src/shader_catalogue.h"
#include "gl_src/gl_global_state.h"
#include "gl_src/gl_headers.h"
#include "gl_src/gl_shader_fetcher.h"
#include "gl_src/gl_shader_use.h"
#include "gl_src/gl_texture_holder.h"
#include "misc_src/png_io.h"

namespace game {
namespace {

using math::Rect;
using math::Vec2;
using math::Vec4;
using ns_gamemenu::ns_minimapscreenshots::images_map_t;

constexpr std::string_view kTag = "render_screenshots";
constexpr std::uint64_t kFirstTexture = 58;
// The band is centred vertically: (1 - 0.45) / 2 = 0.275 is left above and below.
constexpr float kTop = 0.275f;
constexpr float kHeight = 0.45f;

// Uploads each slot's picture of the viewed mountain that its texture does not hold yet.
void UploadPictures(minimap_screenshots_draw_t const& d) {
    for (std::uint64_t i = 0; i < kMinimapScreenshotSlots; ++i) {
        auto const held = d.uploaded->find(i);
        // A slot that holds another mountain's picture does not match, so its texture is
        // overwritten once the new picture is there.
        if (held != d.uploaded->end() && held->second == d.viewed)
            continue;
        // The lambda hands out a shared pointer, which keeps the texels alive for the upload after
        // the read has ended.
        std::shared_ptr<misc::rgba8_image_t const> const image = d.images->read(
            [&](images_map_t const& m) -> std::shared_ptr<misc::rgba8_image_t const> {
                auto const it = m.find(i);
                // The slot may still hold a picture of a mountain viewed earlier; that counts as
                // no picture.
                return it != m.end() && it->second.sceneheader == d.viewed ? it->second.image : nullptr;
            });
        // The slot is not recorded as uploaded here, so the next frame tries again.
        if (!image || image->width <= 0 || image->height <= 0)
            continue;
        d.loop->GetTexture(kTag, kFirstTexture + i)
            .upload_impl(1, {image->width, image->height}, GL_UNSIGNED_BYTE, image->texels.data(), GL_RGBA, GL_RGBA8,
                         GL_TEXTURE_2D, "ss_tex" + std::to_string(i));
        (*d.uploaded)[i] = d.viewed;
    }
}

void DrawQuad(gl::ShaderUse& use, gl::GLTextureHolder const& texture, Rect<float> r, Vec4<float> colour) {
    Vec4<float> const src{0.0f, 0.0f, 1.0f, 1.0f};
    // The program takes origin and size, while the rectangle holds two corners.
    Vec4<float> const dst{r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0};
    float const rotation = 0.0f;
    use.SetSampler("uTexture", texture, GL_CLAMP_TO_EDGE);
    use.SetVec4Array("uSrcRects", 1, &src);
    use.SetVec4Array("uDstRects", 1, &dst);
    use.SetVec4Array("uColors", 1, &colour);
    use.SetFloatArray("uRotations", 1, &rotation);
    gl::DrawArraysInstanced(GL_TRIANGLE_FAN, 0, 4, 1, true);
}

// Four bars along the picture's edges, reaching `out` pixels outside and `in` pixels inside.
void DrawFrame(gl::ShaderUse& use, gl::GLTextureHolder const& plain, Rect<float> r, Vec2<float> px, float out,
               float in, float alpha) {
    Vec4<float> const black{0.0f, 0.0f, 0.0f, alpha};
    // Pixels become screen fractions on each axis: 5 pixels on a screen 1000 wide are 0.005.
    float const ox = out * px.x, oy = out * px.y, ix = in * px.x, iy = in * px.y;
    // The two upright bars take the corners and the two level bars fit between them. No area is
    // covered twice, which would show as darker corners because the bars are translucent.
    DrawQuad(use, plain, {r.x0 - ox, r.y0 - oy, r.x0 + ix, r.y1 + oy}, black);
    DrawQuad(use, plain, {r.x1 - ix, r.y0 - oy, r.x1 + ox, r.y1 + oy}, black);
    DrawQuad(use, plain, {r.x0 + ix, r.y0 - oy, r.x1 - ix, r.y0 + iy}, black);
    DrawQuad(use, plain, {r.x0 + ix, r.y1 - iy, r.x1 - ix, r.y1 + oy}, black);
}

void DrawPictures(FrameInfo const& frame, minimap_screenshots_draw_t const& d) {
    std::string const name = gfx::FixedProgramName("SimpleTexturePlaced_Instanced", frame.gfx_quality_[0]);
    if (!gl::GLShaderFetcher::HasShader(name))
        return;
    std::array<Vec2<std::int32_t>, kMinimapScreenshotSlots> sizes{};
    std::size_t count = 0;
    // Counts the unbroken run of ready slots from slot 0. With slots 0, 1 and 3 ready, only 0 and
    // 1 are drawn, since slot 3 has to wait for slot 2.
    for (; count < kMinimapScreenshotSlots; ++count) {
        auto const held = d.uploaded->find(count);
        gl::GLTextureHolder const& t = d.loop->GetTexture(kTag, kFirstTexture + count);
        if (held == d.uploaded->end() || !(held->second == d.viewed) || !t.texture || t.width <= 0 || t.height <= 0)
            break;
        sizes[count] = {t.width, t.height};
    }
    if (count == 0)
        return;
    // At least one pixel each way, so the divisions below stay finite for an empty drawable.
    Vec2<float> const screen{static_cast<float>(std::max(frame.target_sizes_.drawable.x, 1)),
                             static_cast<float>(std::max(frame.target_sizes_.drawable.y, 1))};
    // Every size passed has an area, so there is one rectangle per counted slot and the index i
    // below serves both the rectangle and its texture.
    std::vector<Rect<float>> const rects = MinimapScreenshotRects({sizes.data(), count}, screen);
    auto& gls = gl::GLGlobalState::instance();
    gl::ShaderUse use = gl::GLShaderFetcher::UseShader(name);
    use.SetFloat("uScreenRatioWDivH", screen.x / screen.y);
    use.EnableAttribute("aVertex", d.loop->sprite_quad, 0);
    use.DisableUnusedAttributes();
    gls.apply_render_state();
    // Without the plain texture the pictures are still drawn, just unframed.
    gl::GLTextureHolder const* plain = d.loop->FallbackTexture("emptyTexture2D_RGBA_Fill1");
    Vec2<float> const px{1.0f / screen.x, 1.0f / screen.y};
    for (std::size_t i = 0; i < rects.size(); ++i) {
        DrawQuad(use, d.loop->GetTexture(kTag, kFirstTexture + i), rects[i], {1.0f, 1.0f, 1.0f, d.alpha});
        if (plain != nullptr) {
            // The dark line covers the picture's own outermost pixel, so it has to come after the
            // picture. The shadow reaches 5 pixels outwards, which is half the 10 pixel gap, so
            // neighbouring shadows meet without overlapping.
            DrawFrame(use, *plain, rects[i], px, 0.0f, 1.0f, 0.75f * d.alpha);
            DrawFrame(use, *plain, rects[i], px, 5.0f, 0.0f, 0.2f * d.alpha);
        }
    }
}

}  // namespace

std::vector<Rect<float>> MinimapScreenshotRects(std::span<Vec2<std::int32_t> const> sizes, Vec2<float> screen) {
    float const w = screen.x > 0.0f ? screen.x : 1.0f;
    float const h = screen.y > 0.0f ? screen.y : 1.0f;
    float const px = 1.0f / w;
    // The edges of everything placed so far; both start at the middle and slot 0 pushes them
    // apart.
    float left = 0.5f;
    float right = 0.5f;
    std::vector<Rect<float>> rects;
    for (std::size_t j = 0; j < sizes.size(); ++j) {
        if (sizes[j].x <= 0 || sizes[j].y <= 0)
            break;
        // The factor h / w turns a share of the height into a share of the width. A 200 x 100
        // picture on a 1000 x 500 screen gets 2 * 0.5 * 0.45 = 0.45.
        float const width = static_cast<float>(sizes[j].x) / static_cast<float>(sizes[j].y) * (h / w) * kHeight;
        float const half = 0.5f * width;
        // With three such pictures the gap is 0.01: slot 0 spans 0.275 to 0.725, slot 1 starts at
        // 0.735 and slot 2 ends at 0.265. Nothing is clamped, so outer pictures can reach beyond 0
        // and 1.
        float const centre = j == 0 ? 0.5f : (j % 2 == 1 ? right + 10.0f * px + half : left - 10.0f * px - half);
        float const x0 = centre - half;
        left = std::min(left, x0);
        right = std::max(right, x0 + width);
        rects.push_back({x0, kTop, x0 + width, kTop + kHeight});
    }
    return rects;
}

// The closure owns its copy of the settings and shares both maps, but holds the loop as a plain
// pointer, which must outlive it.
std::function<void(FrameInfo const&)> MakeMinimapScreenshotsRenderFn(minimap_screenshots_draw_t draw) {
    return [draw = std::move(draw)](FrameInfo const& frame) {
        if (draw.loop == nullptr || !draw.images || !draw.uploaded)
            return;
        auto& gls = gl::GLGlobalState::instance();
        gl::RequestedStateGuard const guard(gls);
        gls.requested().blend = true;
        gls.requested().blend_src = GL_SRC_ALPHA;
        gls.requested().blend_dst = GL_ONE_MINUS_SRC_ALPHA;
        gls.requested().depth_test = false;
        gls.mark_out_of_sync();
        UploadPictures(draw);
        // The upload above runs even while nothing is shown, so the pictures are ready when the
        // alpha rises.
        if (!draw.unlocked && draw.alpha > 0.0f)
            DrawPictures(frame, draw);
    };
}

}  // namespace game
