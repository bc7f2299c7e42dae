#pragma once
// The process-wide font registry: the loaded fonts, their textures and the one glyph-quad buffer that
// every text draw instances.
//
// Threads: the font loader fills the registry on the GL thread (Register), and Clear empties it on
// the GL thread from the reset and quit callbacks, after the worker has stopped. Text layout reads
// the fonts on the worker thread. The guard is the atomic loaded count: a font is appended (into
// storage reserved up front, so readers never see it move) before the count that covers it is
// published, and readers look only at the fonts the count covers.
//
//   gfx::Fonts::Register(gfx::LoadFontTable("lobster", lock), std::move(texture));  // GL thread
//   if (gfx::Fonts::loaded_count() > 0) gfx::LayoutText(item, ...);                // any thread

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "gfx_src/font.h"

namespace gl {
class GLTextureHolder;
class GLVBOHolder;
}  // namespace gl

namespace gfx {

class Fonts {
public:
    // Fonts the registry can hold; room for them is reserved when it is built.
    static constexpr std::size_t kCapacity = 20;

    // The built-in name equal to `name` (a view of static storage); any other name logs the warning
    // "Could not find font" and gives "oxygenmono". Any thread.
    static std::string_view get(std::string_view name);
    // A font of exactly this name is loaded. Any thread, once the registry is stable.
    static bool Has(std::string_view name);
    // Releases everything: glyph-quad buffer and textures through the deferred GL deletion, the font
    // records; the loaded count becomes 0. GL thread, with no layout running.
    static void Clear();

    // The loader's hand-over of one font, GL thread: builds and uploads the glyph-quad buffer when
    // there is none yet, stores the texture under the font's name (replacing an older one), appends
    // the font and publishes the new count.
    static void Register(Font font, gl::GLTextureHolder texture);
    // The parts of Register. AddFont alone serves code that lays text out without drawing it.
    // A font beyond kCapacity is an assertion failure.
    static void AddFont(Font font);
    static void InsertTexture(std::string_view name, gl::GLTextureHolder texture);
    static void EnsureGlyphQuadBufferGL();

    // Set by the font loader while it loads font textures.
    static void SetTextureLoading(bool loading);
    static bool texture_loading();

    // Fonts usable for layout; 0 until the loader has run. Any thread.
    static std::int64_t loaded_count();
    // The font at `index` < loaded_count(). Any thread.
    static Font const& font(std::size_t index);
    // Index of the first loaded font named exactly `name`, or loaded_count() when there is none.
    static std::size_t FindIndex(std::string_view name);

    // GL thread. Null when no texture is stored under `name`.
    static gl::GLTextureHolder const* FindTexture(std::string_view name);
    // GL thread. Empty until EnsureGlyphQuadBufferGL.
    static gl::GLVBOHolder const& glyph_quads();
};

}  // namespace gfx
