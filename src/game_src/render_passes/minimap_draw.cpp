/*
 * Renders the map page in layers, back to front, from one frame's record. RenderMinimap sets a
 * base GL state, refreshes the textures and buffers whose source changed, then draws background,
 * snowflakes, terrain, fills, lines and finally the panel strip with its edge. Uploading and
 * drawing are linked only by the pool numbers below: the upload functions fill the numbered
 * objects in the render loop, and DrawTerrain fetches them again by the same numbers. The layers
 * share the requested GL state, and the depth buffer is cleared between background and terrain, so
 * the order of the calls matters.
 */
#include "game_src/render_passes/minimap_draw.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "game_src/frame/frame_info.h"
#include "game_src/frame/render_thread_data.h"
#include "game_src/gamemenu/minimap_render_data.h"
#include "game_src/gamemenu/minimap_render_util.h"
#include "game_src/scene/minimap.h"
#include "gfx_src/render_loop_data.h"
#include "gfx_src/shader_catalogue.h"
#include "gfx_src/sprite_batch.h"
#include "gfx_src/texture_pool.h"
#include "gl_src/gl_global_state.h"
#include "gl_src/gl_headers.h"
#include "gl_src/gl_shader_fetcher.h"
#include "gl_src/gl_shader_holder.h"
#include "gl_src/gl_shader_use.h"
#include "gl_src/gl_texture_holder.h"
#include "gl_src/gl_vbo_holder.h"
#include "misc_src/live_file.h"
#include "util_src/exception.h"

namespace game {
namespace {

using math::Vec2;
using math::Vec3;
using math::Vec4;

// Pool numbers of the map's GL objects.
constexpr std::string_view kTag = "doRender";
// Textures are found by tag and number, buffers by number alone. An upload and its draw must use
// the same constant, or the draw would fetch a different object.
constexpr std::uint64_t kHeights = 3208;
constexpr std::uint64_t kMaterials = 3209;
constexpr std::uint64_t kNormals = 3210;
constexpr std::uint64_t kTerrainBuffer = 3211;
constexpr std::uint64_t kFog = 3227;
constexpr std::uint64_t kFillBuffer = 3356;
constexpr std::uint64_t kStripBuffer = 3411;
constexpr std::uint64_t kEdgeBuffer = 3423;

// Hashed at compile time, so setting these uniforms each frame needs no string hashing.
constexpr std::uint64_t kBkgTime = gl::name_hash("uTime");
constexpr std::uint64_t kMapVecA = gl::name_hash("uMapVecA");
constexpr std::uint64_t kMapVecB = gl::name_hash("uMapVecB");
constexpr std::uint64_t kSolidColour = gl::name_hash("uColor");

template <typename T>
math::Vec2<std::int32_t> SizeOf(math::marray<T> const& grid) {
    return {grid.size().width, grid.size().height};
}

template <typename T>
bool HasArea(math::marray<T> const& grid) {
    return grid.size().width > 0 && grid.size().height > 0;
}

// True once the holder has a GL texture with a real size; DrawTerrain uses it to tell whether the
// uploads have happened.
bool HasArea(gl::GLTextureHolder const& t) { return t.texture && t.width > 0 && t.height > 0; }

// Stores normals as two bytes per texel, heights as one float and materials as one byte. A grid
// without area is skipped, while the terrain vertices are replaced on each call.
void UploadMapData(MiniMap const& map, gfx::RenderLoopData& loop) {
    // Rows of one- and two-byte texels are not 4-byte aligned in general.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (HasArea(map.gnormals_))
        loop.GetTexture(kTag, kNormals)
            .upload_impl(1, SizeOf(map.gnormals_), GL_UNSIGNED_BYTE, map.gnormals_.data().data(), GL_RG, GL_RG8,
                         GL_TEXTURE_2D, "minimap_sptr->gnormals_");
    if (HasArea(map.hdata_))
        loop.GetTexture(kTag, kHeights)
            .upload_impl(1, SizeOf(map.hdata_), GL_FLOAT, map.hdata_.data().data(), GL_RED, GL_R32F, GL_TEXTURE_2D,
                         "minimap_sptr->hdata_");
    if (HasArea(map.mdata_))
        loop.GetTexture(kTag, kMaterials)
            .upload_impl(1, SizeOf(map.mdata_), GL_UNSIGNED_BYTE, map.mdata_.data().data(), GL_RED, GL_R8,
                         GL_TEXTURE_2D, "minimap_sptr->mdata_");
    // Back to GL's default. Unpack alignment is context-wide, so leaving it at 1 would affect
    // later uploads elsewhere. With the default, a row of 5 one-byte texels would be read as 8
    // bytes, shifting each following row by 3.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl::GLVBOHolder& terrain = loop.GetVBO(kTerrainBuffer);
    terrain = gl::GLVBOHolder::FromVec3(map.points_);
    terrain.flush_raw_dataGL_();
}

// Unlike the map grids, the fog grid is mandatory: a missing grid or a zero side trips an
// assertion instead of being skipped.
void UploadFog(ns_gamemenu::fog_holder_t const& fog, gfx::RenderLoopData& loop) {
    KESTEL_ASSERT_MSG(fog.fowptr_ != nullptr, "renderdata.fowholder_.fowptr_");
    math::marray<unsigned char> const& data = *fog.fowptr_;
    KESTEL_ASSERT(data.size().width != 0);
    KESTEL_ASSERT(data.size().height != 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    loop.GetTexture(kTag, kFog).upload_impl(1, SizeOf(data), GL_UNSIGNED_BYTE, data.data().data(), GL_RED, GL_R8,
                                            GL_TEXTURE_2D, "fowptr_");
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

std::string ProgramName(std::string_view program, std::uint8_t quality) {
    return gfx::FixedProgramName(program, quality);
}

// Tries the game's pool with the named fallback, then the loop's own copy of that fallback, then
// the plain fallback texture, so the caller gets a usable reference even without a pool. It
// dereferences cache.loop, which RenderMinimap has checked before any layer is drawn.
gl::GLTextureHolder const& PoolTexture(MinimapGLCache const& cache, std::string_view name, std::string_view fallback) {
    gl::GLTextureHolder const* t =
        cache.textures != nullptr ? gfx::TextureOrFallback(*cache.loop, *cache.textures, name, fallback) : nullptr;
    if (t == nullptr)
        t = cache.loop->FallbackTexture(fallback);
    return t != nullptr ? *t : cache.loop->fallback_texture;
}

void DrawBackground(FrameInfo const& frame, ns_gamemenu::MinimapRenderData const& data, MinimapGLCache const& cache) {
    std::string const name = ProgramName("Minimap_Bkg_Instanced", frame.gfx_quality_[0]);
    if (!gl::GLShaderFetcher::HasShader(name))
        return;
    gl::ShaderUse use = gl::GLShaderFetcher::UseShader(name);
    float const t = frame.time_;
    // Sides are raised to at least 1, so a zero-sized drawable cannot cause a division by zero in
    // the ratio below.
    Vec2<float> const size{static_cast<float>(std::max(frame.target_sizes_.drawable.x, 1)),
                           static_cast<float>(std::max(frame.target_sizes_.drawable.y, 1))};
    // Mirrored repeat folds coordinates outside 0 to 1 back into the image, so neighbouring copies
    // meet without a seam.
    use.SetSamplerByHash(gl::name_hash("uTexture"), PoolTexture(cache, "minimap_bkg_r", "emptyTexture2D_R_Fill1"),
                         std::nullopt, GL_MIRRORED_REPEAT);
    use.SetFloat("uXOffset", data.bkg_x_offset_);
    use.SetFloatByHash(kBkgTime, t);
    // Pulses between 0.2 and 0.35: a sine of -1 leaves 0.2, 0 gives 0.275, and 1 gives 2 x 0.075 +
    // 0.2 = 0.35. One cycle takes pi units of time_.
    use.SetFloat("uSunPower", (std::sin(2.0f * t) + 1.0f) * 0.15f * 0.5f + 0.2f);
    use.SetFloat("uScreenRatioWDivH", size.x / size.y);
    use.EnableAttribute("aVertex", cache.loop->sprite_quad, 0);
    use.DisableUnusedAttributes();
    // The program takes arrays of sprites; here they hold a single instance whose source and
    // destination rectangles both span 0 to 1.
    Vec4<float> const whole{0.0f, 0.0f, 1.0f, 1.0f};
    Vec4<float> const colour{0.0f, 0.0f, 0.0f, 0.0f};
    float const alpha = 1.0f;
    float const rotation = 0.0f;
    use.SetVec4Array("uSrcRects", 1, &whole);
    use.SetVec4Array("uDstRects", 1, &whole);
    use.SetVec4Array("uColors", 1, &colour);
    use.SetFloatArray("uAlphas", 1, &alpha);
    use.SetFloatArray("uRotations", 1, &rotation);
    gl::DrawArraysInstanced(GL_TRIANGLE_FAN, 0, 4, 1, false);
}

// Draws only when the four data textures, the vertex buffer and the program are all available. The
// check comes before any state change, so a skipped terrain leaves the requested state as it was.
void DrawTerrain(FrameInfo const& frame, ns_gamemenu::MinimapRenderData const& data, MinimapGLCache const& cache) {
    gfx::RenderLoopData& loop = *cache.loop;
    gl::GLTextureHolder const& heights = loop.GetTexture(kTag, kHeights);
    gl::GLTextureHolder const& materials = loop.GetTexture(kTag, kMaterials);
    gl::GLTextureHolder const& normals = loop.GetTexture(kTag, kNormals);
    gl::GLTextureHolder const& fog = loop.GetTexture(kTag, kFog);
    gl::GLVBOHolder const& terrain = loop.GetVBO(kTerrainBuffer);
    std::string const name = ProgramName("MiniMap_Modern", frame.gfx_quality_[0]);
    if (!HasArea(heights) || !HasArea(materials) || !HasArea(normals) || !HasArea(fog) || !terrain.uploaded() ||
        !gl::GLShaderFetcher::HasShader(name))
        return;
    auto& gls = gl::GLGlobalState::instance();
    // The base state has the depth test off. Terrain needs it so that nearer slopes hide farther
    // ones regardless of their order in the strip.
    gls.requested().depth_test = true;
    gls.mark_out_of_sync();
    gl::ShaderUse use = gl::GLShaderFetcher::UseShader(name);
    use.SetCamera(data.camera_);
    use.SetIdentityModel();
    use.EnableAttribute("aVertex", terrain, 0);
    use.DisableUnusedAttributes();
    gl::GLTextureHolder const& fallback = loop.fallback_texture;
    // Ski marks belong to the loaded scene, so they are used only while the viewed mountain is
    // that scene and its texture exists. Otherwise a placeholder rectangle and texture fill the
    // same two uniforms.
    if (data.viewed_is_current_ != 0 && cache.render_state != nullptr &&
        HasArea(cache.render_state->skimarks_texture_)) {
        math::Rect<float> const r = data.skimarks_rect_;
        // Corners become origin and size: x 10 to 50 and y 20 to 35 give {10, 20, 40, 15}.
        use.SetVec4("uSkimRect", {r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0});
        use.SetSampler("uSkimTex", cache.render_state->skimarks_texture_);
    } else {
        use.SetVec4("uSkimRect", {0.0f, 0.0f, 40.0f, 40.0f});
        use.SetSampler("uSkimTex", PoolTexture(cache, "skimarks_unloaded_r", "emptyTexture2D_R_Fill0"),
                       GL_MIRRORED_REPEAT);
    }
    use.SetVec3ByHash(kMapVecA, data.map_vec_a_);
    use.SetVec3ByHash(kMapVecB, data.map_vec_b_);
    use.SetVec3("uMinCorner", data.min_corner_);
    use.SetVec3("uMaxCorner", data.max_corner_);
    use.SetFloat("uFade", 1.0f);
    use.SetFloat("uHeightMul", data.height_scale_);
    // Heights are 32-bit floats, which GL ES samples only without filtering.
    use.SetSamplerByHash(gl::name_hash("uHeightData"), heights, GL_NEAREST, GL_CLAMP_TO_EDGE);
    // Nearest sampling returns stored material values without blending neighbours, which would
    // produce values the map does not contain. Normals can be blended, so they are filtered
    // linearly.
    use.SetSamplerByHash(gl::name_hash("uMaterialData"), materials, GL_NEAREST, GL_CLAMP_TO_EDGE);
    use.SetSamplerByHash(gl::name_hash("uGroundNormals"), normals, GL_LINEAR, GL_CLAMP_TO_EDGE);
    // The fog texture applies only to a visited mountain. For an unvisited one a constant texture
    // takes its place, or the plain fallback if that is missing too.
    gl::GLTextureHolder const* unvisited = loop.FallbackTexture("emptyTexture2D_R_Fill1");
    use.SetSamplerByHash(gl::name_hash("uFow"),
                         data.viewed_visited_ != 0 ? fog : (unvisited != nullptr ? *unvisited : fallback), GL_LINEAR,
                         GL_CLAMP_TO_EDGE);
    use.SetInt("uIsLoaded", data.viewed_is_current_);
    gl::DrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(terrain.vertex_count()), false);
}

void DrawFills(FrameInfo const& frame, ns_gamemenu::MinimapRenderData const& data, MinimapGLCache const& cache) {
    std::string const name = ProgramName("SolidColor", frame.gfx_quality_[0]);
    if (data.fills_.empty() || !gl::GLShaderFetcher::HasShader(name))
        return;
    auto& gls = gl::GLGlobalState::instance();
    // Turns off the test that the terrain switched on, so fills are not hidden by slopes in front
    // of them and overlap in list order.
    gls.requested().depth_test = false;
    gls.mark_out_of_sync();
    gl::ShaderUse use = gl::GLShaderFetcher::UseShader(name);
    use.SetCamera(data.camera_);
    use.SetIdentityModel();
    // Once is enough, since nothing in the loop requests a different state.
    gls.apply_render_state();
    gl::GLVBOHolder& buffer = cache.loop->GetVBO(kFillBuffer);
    for (ns_gamemenu::MapFill const& fill : data.fills_) {
        if (fill.vertices_.empty())
            continue;
        // One pooled buffer serves all the fills: it is refilled and drawn before the next shape
        // replaces its contents. The vertices are read as separate triangles, three per triangle.
        buffer = gl::GLVBOHolder::FromVec3({fill.vertices_.begin(), fill.vertices_.end()});
        buffer.flush_raw_dataGL_();
        use.EnableAttribute("aVertex", buffer, 0);
        use.DisableUnusedAttributes();
        Vec4<float> const c = fill.colour_;
        // The page's alpha scales the fill's own, so fills fade along with the page: 0.5 at a page
        // alpha of 0.4 draws at 0.2.
        use.SetVec4ByHash(kSolidColour, {c.x, c.y, c.z, c.w * data.alpha_});
        gl::DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(fill.vertices_.size()), true);
    }
}

void DrawLines(FrameInfo const& frame, ns_gamemenu::MinimapRenderData const& data, MinimapGLCache const& cache) {
    std::string const name = gfx::LineShaderProgramName(frame.gfx_quality_[0]);
    if (data.lines_.empty() || !gl::GLShaderFetcher::HasShader(name))
        return;
    auto& gls = gl::GLGlobalState::instance();
    gl::ShaderUse use = gl::GLShaderFetcher::UseShader(name);
    use.SetCamera(data.camera_);
    use.SetIdentityModel();
    // Only a stream of vertex indices is bound as an attribute; the points themselves are handed
    // to DrawLineStripBatched line by line.
    use.EnableAttribute("aVertexIdxf", cache.loop->vertex_index_stream_float, 0);
    use.DisableUnusedAttributes();
    gls.apply_render_state();
    // The passes run over the whole list, not per line, so no outline is painted over another
    // line's body where two lines cross.
    for (int pass = 0; pass < 2; ++pass) {
        for (ns_gamemenu::MapLine const& line : data.lines_) {
            // A strip needs two points to form a segment.
            if (line.points_.size() < 2)
                continue;
            Vec4<float> colour{line.colour_.x, line.colour_.y, line.colour_.z, line.colour_.w * data.alpha_};
            // A dark outline one pixel wider first, then the line itself.
            if (pass == 0)
                colour = colour * 0.33f;
            gls.set_line_width(pass == 0 ? line.width_ + 1.0f : line.width_);
            ns_minimap::DrawLineStripBatched(use, line.points_.data(), line.points_.data() + line.points_.size(),
                                             colour);
        }
    }
    // Resets the width so that the last line's value does not carry over to later draws.
    gls.set_line_width(1.0f);
}

// A rectangle in screen fractions (y down) in one colour.
void DrawSolidRect(std::uint8_t quality, math::Rect<float> r, Vec4<float> colour, gl::GLVBOHolder& buffer) {
    std::string const name = ProgramName("SolidColor", quality);
    if (!gl::GLShaderFetcher::HasShader(name))
        return;
    gl::ShaderUse use = gl::GLShaderFetcher::UseShader(name);
    // The corners are converted to clip coordinates on the CPU, so the program gets a default
    // camera and an identity model.
    use.SetCamera(math::Camera{});
    use.SetIdentityModel();
    // Maps fractions 0 to 1 onto -1 to 1 and flips y, since clip space points up: (0, 0) becomes
    // (-1, 1), and (0.25, 0.25) becomes (-0.5, 0.5).
    auto clip = [](float x, float y) { return Vec3<float>{2.0f * x - 1.0f, 1.0f - 2.0f * y, 0.0f}; };
    // The corners go around the perimeter from the top left, as the triangle fan requires;
    // swapping two neighbours would fold the rectangle over itself.
    buffer = gl::GLVBOHolder::FromVec3({clip(r.x0, r.y0), clip(r.x1, r.y0), clip(r.x1, r.y1), clip(r.x0, r.y1)});
    buffer.flush_raw_dataGL_();
    if (buffer.vertex_count() == 0)
        return;
    use.EnableAttribute("aVertex", buffer, 0);
    use.DisableUnusedAttributes();
    use.SetVec4ByHash(kSolidColour, colour);
    gl::DrawArrays(GL_TRIANGLE_FAN, 0, 4, false);
}

}  // namespace

// The upper bound is raised to 0 because std::clamp is undefined when its low bound exceeds its
// high one. With panel_right 0.3, a blend of 0.5 gives 0.15 and 1.4 stops at 0.3; a negative
// panel_right gives 0.
float MinimapPanelStripRight(float highlight_blend, float panel_right) {
    return std::clamp(highlight_blend * panel_right, 0.0f, std::max(panel_right, 0.0f));
}

Vec4<float> MinimapPanelStripColour(Vec4<float> mix, Vec4<float> left, Vec3<float> sun, Vec3<float> sky,
                                    Vec3<float> indirect, float scale) {
    // Normalises over four components although only three weigh a light, so a larger w dims the
    // result: {3, 0, 0, 4} has length 5 and gives the sun a weight of 0.6. An all-zero mix yields
    // no light instead of dividing by zero.
    float const n = std::sqrt(mix.x * mix.x + mix.y * mix.y + mix.z * mix.z + mix.w * mix.w);
    Vec4<float> const m = n > 0.0f ? mix / n : Vec4<float>{};
    Vec3<float> const e = (sun * m.x + sky * m.y + indirect * m.z) * scale;
    // Linear blend from the light to the left colour: alpha 0 keeps the light and 1 replaces it. A
    // light of 0.6 pulled halfway to 0.2 gives 0.4.
    Vec3<float> const c = e + (Vec3<float>{left.x, left.y, left.z} - e) * left.w;
    return {c.x, c.y, c.z, 0.7f};
}

void RenderMinimap(FrameInfo const& frame, ns_gamemenu::MinimapRenderData const& data, MinimapGLCache& cache) {
    if (data.alpha_ <= 0.01f || cache.loop == nullptr)
        return;
    gfx::RenderLoopData& loop = *cache.loop;
    auto& gls = gl::GLGlobalState::instance();
    // Stays alive until the function returns, so it brackets all the state requests of the page.
    gl::RequestedStateGuard const guard(gls);
    gl::RenderState& r = gls.requested();
    // Base state for the layers: ordinary alpha blending, no culling and no depth test. A layer
    // that needs something else requests it itself.
    r.mask = "rgbad";
    r.depth_func = GL_LEQUAL;
    r.blend = true;
    r.blend_src = GL_SRC_ALPHA;
    r.blend_dst = GL_ONE_MINUS_SRC_ALPHA;
    r.cull = false;
    r.depth_test = false;
    r.polygon_offset_fill = false;
    gls.mark_out_of_sync();

    // Function-local statics: the three colours are read on the first call that gets this far and
    // kept for the rest of the process.
    static Vec4<float> const mix_left = misc::live_file::get_vec4("minimap.color_mix_left", {});
    static Vec4<float> const colour_left = misc::live_file::get_vec4("minimap.color_left", {});
    static Vec4<float> const colour_edge = misc::live_file::get_vec4("minimap.color_leftline", {});

    // The header is recorded only after an upload, so while the map data is still absent the check
    // repeats on the next frame.
    if (data.minimap_ && !(cache.uploaded_header == data.viewed_header_)) {
        UploadMapData(*data.minimap_, loop);
        cache.uploaded_header = data.viewed_header_;
    }
    // The flag forces the first upload however the versions compare; afterwards only a version
    // change triggers one.
    if (!cache.fog_uploaded || cache.uploaded_fog != data.fowholder_.version_) {
        UploadFog(data.fowholder_, loop);
        cache.uploaded_fog = data.fowholder_.version_;
        cache.fog_uploaded = true;
    }

    DrawBackground(frame, data, cache);
    // Discards depth left by earlier drawing, so the terrain is tested against itself alone.
    glClear(GL_DEPTH_BUFFER_BIT);
    // Snowflake sprites take their textures straight from the pool, so without a pool they are
    // skipped, whereas the background can still use a fallback.
    if (cache.textures != nullptr) {
        Vec2<float> const size{static_cast<float>(std::max(frame.target_sizes_.drawable.x, 1)),
                               static_cast<float>(std::max(frame.target_sizes_.drawable.y, 1))};
        gfx::SpriteBatch::Draw(size, loop.sprite_quad, *cache.textures, gfx::ESpriteKind::Red, data.snow_.batch_,
                               static_cast<gfx::EShaderQuality>(frame.gfx_quality_[0]));
    }
    DrawTerrain(frame, data, cache);
    DrawFills(frame, data, cache);
    DrawLines(frame, data, cache);

    gls.apply_render_state();
    float const x1 = MinimapPanelStripRight(data.highlight_blend_, data.panel_right_);
    gfx::LightEnv const& light = frame.light_;
    // Multiplies a light's colour by the intensity in w: {1, 0.5, 0.2, 2} becomes {2, 1, 0.4}.
    auto rgb = [](Vec4<float> c) { return Vec3<float>{c.x, c.y, c.z} * c.w; };
    Vec4<float> const strip = MinimapPanelStripColour(mix_left, colour_left, rgb(light.colorSun_),
                                                      rgb(light.colorSky_), rgb(light.colorSunIndirect_), light.scale_);
    std::uint8_t const quality = frame.gfx_quality_[0];
    DrawSolidRect(quality, {0.0f, 0.0f, x1, 1.0f}, strip, loop.GetVBO(kStripBuffer));
    // Two pixels as a fraction of the screen width: 2 / 1920 on a 1920-pixel drawable. The edge
    // line starts where the strip ends, so it moves along with the strip.
    float const px = 2.0f / static_cast<float>(std::max(frame.target_sizes_.drawable.x, 1));
    DrawSolidRect(quality, {x1, 0.0f, x1 + px, 1.0f}, colour_edge, loop.GetVBO(kEdgeBuffer));
}

}  // namespace game
