#pragma once
// Two-dimensional images (buttons, icons, map markers, logos) drawn as textured quads in screen
// space. A frame's list of sprites becomes a SpriteBatch on the worker thread: consecutive sprites
// of the same texture form one group, in input order (never sorted, so the drawing order is the
// input order). The GL thread draws each group with one texture binding and instanced draws of the
// render loop's unit quad, 24 sprites per draw call.
//
//   gfx::SpriteBatch batch;                                               // worker thread
//   gfx::SpriteBatch::Build(batch, items, spare);                         // spare: last frame's batch
//   gfx::SpriteBatch::Draw({w, h}, loop.sprite_quad, loop.textures, gfx::ESpriteKind::Rgba, batch,
//                          quality);                                      // GL thread
//
// A group whose texture is not in the pool is skipped, and each such name is reported once per
// process with a warning, instead of drawing some other texture.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "gfx_src/render_context.h"
#include "math_src/vec.h"

namespace gl {
class GLVBOHolder;
}

namespace gfx {

class TexturePool;

// A texture name stored inline, so sprite records need no allocation: at most 39 characters and a
// terminating zero. A longer name keeps its length and its first 39 characters; it names no
// texture (fits() is false), so its sprites are skipped when drawn.
class SpriteTextureName {
public:
    static constexpr std::size_t kCapacity = 39;

    SpriteTextureName() = default;
    // Implicit: sprite records are written with literal names.
    SpriteTextureName(std::string_view name);  // NOLINT(google-explicit-constructor)
    SpriteTextureName(char const* name) : SpriteTextureName(std::string_view(name)) {}  // NOLINT

    // The stored characters: the whole name when it fits, else its first 39 characters.
    std::string_view view() const { return {chars_.data(), length_ < kCapacity ? length_ : kCapacity}; }
    std::uint64_t length() const { return length_; }
    bool fits() const { return length_ <= kCapacity; }

    // Same length and same stored bytes.
    friend bool operator==(SpriteTextureName const& a, SpriteTextureName const& b) {
        return a.length_ == b.length_ && a.view() == b.view();
    }

private:
    std::uint64_t length_ = 0;
    std::array<char, kCapacity + 1> chars_{};
};

struct SpriteItem {
    SpriteTextureName texture;  // in the texture pool
    // Corners (x0, y0, x1, y1) of the part of the texture shown, texture fractions: (0, 0, 1, 1) is
    // the whole texture.
    math::Rect<float> source;
    // Corners of the sprite on the screen, fractions of the canvas from the top-left corner, y down,
    // as the sprite programs place them.
    math::Rect<float> destination;
    math::Vec4<float> color{1.0f, 1.0f, 1.0f, 1.0f};  // multiplies the texture
    float rotation = 0.0f;  // radians about the sprite's centre, positive clockwise on screen
};

// Consecutive sprites of one texture: sprites first .. first + count - 1 of the batch.
struct SpriteGroup {
    SpriteTextureName texture;
    std::uint64_t first = 0;
    std::uint64_t count = 0;
};

// Which sprite program draws a batch: by what the textures hold.
enum class ESpriteKind : std::uint8_t {
    Rgba = 0,   // full-colour textures
    Alpha = 1,  // the texture's alpha is the coverage of the sprite's colour
    Red = 2,    // single-channel textures ("..._r"): the red channel is the coverage
};

// Sprites of one frame, ready to draw. The rectangles are (x, y, width, height).
struct SpriteBatch {
    static constexpr std::size_t kSpritesPerDraw = 24;  // the programs' arrays hold as many

    std::vector<math::Vec4<float>> src_rects;
    std::vector<math::Vec4<float>> dst_rects;
    std::vector<math::Vec4<float>> colors;
    std::vector<float> rotations;
    std::vector<SpriteGroup> groups;

    // Fills `batch` from the items: it takes over the five vectors of `spare` (an empty batch whose
    // storage is reused) and groups consecutive items of the same texture name. Any thread.
    static void Build(SpriteBatch& batch, std::span<SpriteItem const> items, SpriteBatch& spare);

    // Draws the batch with the program of the kind and quality, the texture of each group from the
    // pool, at most 24 sprites per instanced draw of `quad` (a triangle fan of the unit square).
    // The requested render state is saved, set to colour mask "rgb", blending on, culling and depth
    // test off for the draw, and restored afterwards (it takes effect at the next application). A
    // batch without sprites makes no GL call. GL thread only.
    static void Draw(math::Vec2<float> canvas_size, gl::GLVBOHolder const& quad, TexturePool const& pool,
                     ESpriteKind kind, SpriteBatch const& batch, EShaderQuality quality);
};

// The program of a sprite kind at a quality: e.g. "GlyphTextureRed_Instanced:GFX_QUALITY 5"; any
// quality other than 5 and 7 takes the 3 variant, any kind other than Rgba and Red the alpha one.
std::string_view SpriteProgramName(ESpriteKind kind, EShaderQuality quality);

}  // namespace gfx
