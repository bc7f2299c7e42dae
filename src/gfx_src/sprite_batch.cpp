/*
 * Draws lists of textured rectangles as instanced batches. Build turns the items into parallel
 * arrays, one entry per sprite at the same index in each, and cuts them into groups of neighbours
 * with the same texture. Draw then sets the sprite render state, picks the program for the kind
 * and quality, and issues one batch per group from the group's first index on. List order is kept
 * throughout, because blending without a depth test lets later sprites cover earlier ones.
 */
#include "gfx_src/sprite_batch.h"

#include <algorithm>
#include <mutex>
#include <string>

#include "gfx_src/instanced_batch.h"
#include "gfx_src/texture_pool.h"
#include "gl_src/gl_global_state.h"
#include "gl_src/gl_headers.h"
#include "gl_src/gl_shader_fetcher.h"
#include "gl_src/gl_shader_use.h"
#include "gl_src/gl_texture_holder.h"
#include "gl_src/gl_vbo_holder.h"
#include "gl_src/sorted_names.h"
#include "util_src/exception.h"
#include "util_src/log.h"

namespace gfx {
namespace {

// Turns two corners into origin and size: (10, 20) to (30, 50) becomes (10, 20, 20, 30). Swapped
// corners give a negative size, which is passed on as it is.
math::Vec4<float> corners_to_extent(math::Rect<float> const& r) {
    return {r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0};
}

// Whether this is the first time `name` is reported missing. A missing texture is a content fault
// that would otherwise be logged every frame. The game draws sprites on the GL thread only; the lock
// keeps tests that draw from other threads correct.
bool first_report(std::string_view name) {
    // Both statics last for the whole process, so a name is reported once however many pools or
    // batches lack it.
    static std::mutex lock;
    static std::vector<std::string> reported;
    std::lock_guard const guard(lock);
    if (std::find(reported.begin(), reported.end(), name) != reported.end())
        return false;
    reported.emplace_back(name);
    return true;
}

// The texture of a group, or null (reported once) when the pool has none of that name.
gl::GLTextureHolder const* find_texture(TexturePool const& pool, SpriteTextureName const& name) {
    // The constructor cuts a name that is too long, and the shortened text could equal the name of
    // another texture, so such a name is not looked up at all.
    if (name.fits()) {
        auto const [index, found] = gl::BinarySearchByName(pool.names(), name.view());
        if (found)
            return &pool.textures()[index];
    }
    if (first_report(name.view()))
        LOG_W << "Sprite texture not in the texture pool, sprites skipped:" << name.view()
              << (name.fits() ? "" : "(name longer than 39 characters)");
    return nullptr;
}

// Sets the sprites' render state for its lifetime and puts the caller's requested block back after,
// also when the draw throws.
class sprite_render_state_t {
public:
    // Copies the caller's block before anything is changed. The block is then edited in place
    // through a reference, so the state object is told that it is out of sync before the new
    // values are applied.
    sprite_render_state_t() : saved_(gl::GLGlobalState::instance().requested()) {
        gl::GLGlobalState& gs = gl::GLGlobalState::instance();
        gl::RenderState& want = gs.requested();
        want.mask = "rgb";  // the frame's alpha stays as the 3D passes left it
        want.blend = true;
        want.cull = false;
        want.depth_test = false;
        gs.mark_out_of_sync();
        gs.apply_render_state();
    }
    // Puts back only the requested values and marks them out of sync. GL itself keeps the sprite
    // settings until the state is next applied.
    ~sprite_render_state_t() {
        gl::GLGlobalState& gs = gl::GLGlobalState::instance();
        gs.requested() = saved_;
        gs.mark_out_of_sync();
    }
    // A copy would write the saved block back a second time, possibly over newer requests.
    sprite_render_state_t(sprite_render_state_t const&) = delete;
    sprite_render_state_t& operator=(sprite_render_state_t const&) = delete;

private:
    gl::RenderState saved_;
};

}  // namespace

// Copies at most kCapacity characters, but length_ keeps the full length, which preserves the fact
// that the name was cut.
SpriteTextureName::SpriteTextureName(std::string_view name) : length_(name.size()) {
    std::copy_n(name.data(), std::min(name.size(), kCapacity), chars_.data());
}

// The names are literals, so a draw builds no string. They must match what FixedProgramName
// produces for the same base and quality, or a draw would ask for a program the catalogue did not
// precompile.
std::string_view SpriteProgramName(ESpriteKind kind, EShaderQuality quality) {
    // Index into the three-entry tables; a quality other than Medium or High uses the first entry.
    int const q = quality == EShaderQuality::Medium ? 1 : quality == EShaderQuality::High ? 2 : 0;
    static constexpr std::string_view kRgba[] = {"SimpleTexturePlaced_Instanced:GFX_QUALITY 3",
                                                 "SimpleTexturePlaced_Instanced:GFX_QUALITY 5",
                                                 "SimpleTexturePlaced_Instanced:GFX_QUALITY 7"};
    static constexpr std::string_view kRed[] = {"GlyphTextureRed_Instanced:GFX_QUALITY 3",
                                                "GlyphTextureRed_Instanced:GFX_QUALITY 5",
                                                "GlyphTextureRed_Instanced:GFX_QUALITY 7"};
    static constexpr std::string_view kAlpha[] = {"GlyphTextureAlpha_Instanced:GFX_QUALITY 3",
                                                  "GlyphTextureAlpha_Instanced:GFX_QUALITY 5",
                                                  "GlyphTextureAlpha_Instanced:GFX_QUALITY 7"};
    switch (kind) {
        case ESpriteKind::Rgba:
            return kRgba[q];
        case ESpriteKind::Red:
            return kRed[q];
        // Also takes a kind outside the enumerators, so the function returns a valid name in every
        // case.
        default:
            return kAlpha[q];
    }
}

// Takes over the spare batch's vectors to reuse their memory; the spare gives up its contents, and
// the batch's former arrays are released.
void SpriteBatch::Build(SpriteBatch& batch, std::span<SpriteItem const> items, SpriteBatch& spare) {
    batch.src_rects = std::move(spare.src_rects);
    batch.dst_rects = std::move(spare.dst_rects);
    batch.colors = std::move(spare.colors);
    batch.rotations = std::move(spare.rotations);
    batch.groups = std::move(spare.groups);
    // The vectors taken over may still hold old sprites; clearing drops these and keeps the
    // capacity.
    batch.src_rects.clear();
    batch.dst_rects.clear();
    batch.colors.clear();
    batch.rotations.clear();
    batch.groups.clear();

    for (SpriteItem const& item : items) {
        // Only neighbours are merged, since joining distant sprites would change what covers what.
        // Textures A, A, B, A give three groups with first and count (0, 2), (2, 1) and (3, 1).
        // The size is read before the sprite is appended, so it is the index of the group's first
        // sprite.
        if (batch.groups.empty() || !(batch.groups.back().texture == item.texture))
            batch.groups.push_back({.texture = item.texture, .first = batch.src_rects.size(), .count = 0});
        batch.src_rects.push_back(corners_to_extent(item.source));
        batch.dst_rects.push_back(corners_to_extent(item.destination));
        batch.colors.push_back(item.color);
        batch.rotations.push_back(item.rotation);
        ++batch.groups.back().count;
    }
}

void SpriteBatch::Draw(math::Vec2<float> canvas_size, gl::GLVBOHolder const& quad, TexturePool const& pool,
                       ESpriteKind kind, SpriteBatch const& batch, EShaderQuality quality) {
    // With nothing to draw, the function leaves before it touches render state or program.
    if (std::none_of(batch.groups.begin(), batch.groups.end(),
                     [](SpriteGroup const& g) { return g.count != 0; }))
        return;

    // Must stay a named local: its destructor restores the caller's state on every way out,
    // including an exception.
    sprite_render_state_t const render_state;
    gl::ShaderUse use = gl::GLShaderFetcher::UseShader(SpriteProgramName(kind, quality));
    // The canvas height must not be zero.
    use.SetFloat("uScreenRatioWDivH", canvas_size.x / canvas_size.y);
    use.EnableAttribute("aVertex", quad, 0);
    // Comes after aVertex is enabled, so that the quad's attribute counts as used.
    use.DisableUnusedAttributes();

    for (SpriteGroup const& group : batch.groups) {
        if (group.count == 0)
            continue;
        // Raw pointers are passed on below, without their lengths, so the range of the group and
        // the equal length of the four arrays are checked here.
        KESTEL_ASSERT_MSG(group.first + group.count <= batch.src_rects.size() &&
                              batch.src_rects.size() == batch.dst_rects.size() &&
                              batch.src_rects.size() == batch.colors.size() &&
                              batch.src_rects.size() == batch.rotations.size(),
                          "sprite group" << group.first << group.count << "of" << batch.src_rects.size());
        // The name is resolved at each draw, so a batch holds no pointer into the pool. A missing
        // texture drops its own group and the rest are still drawn.
        gl::GLTextureHolder const* const texture = find_texture(pool, group.texture);
        if (texture == nullptr)
            continue;
        use.SetSampler("uTexture", *texture, GL_CLAMP_TO_EDGE);
        std::size_t const first = group.first;
        // All four pointers are moved by the same offset, so instance 0 is the group's first
        // sprite: the group (2, 1) reads entry 2 of each array.
        gfx::DrawInstancedBatch(
            {
                .floats1 = {"uRotations", batch.rotations.data() + first},
                .vec4s1 = {"uSrcRects", batch.src_rects.data() + first},
                .vec4s2 = {"uDstRects", batch.dst_rects.data() + first},
                .vec4s3 = {"uColors", batch.colors.data() + first},
                .binding = &use,
                .batch_size = kSpritesPerDraw,
                .instance_count = group.count,
                .primitive = static_cast<std::uint8_t>(gfx::EPrimitive::TriangleFan),
            },
            true);
    }
}

}  // namespace gfx
