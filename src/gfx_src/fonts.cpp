/*
 * Keeps the process-wide registry of loaded fonts, their textures and the one quad buffer that
 * glyphs share. Registering a font stores its texture first, then appends the font and publishes
 * it by raising an atomic count. Readers on other threads take that count and index only below it,
 * without a lock. Textures and the quad buffer have no such protection and must stay on one
 * thread.
 */
#include "gfx_src/fonts.h"

#include <algorithm>
#include <atomic>
#include <utility>
#include <vector>

#include "gl_src/gl_headers.h"
#include "gl_src/gl_texture_holder.h"
#include "gl_src/gl_vbo_holder.h"
#include "math_src/vec.h"
#include "util_src/exception.h"
#include "util_src/log.h"

namespace gfx {

// A font's texture, stored under the font's name: text drawing finds it from the font of the item.
struct FontTexture {
    std::string name;
    gl::GLTextureHolder texture;
};

namespace {

struct registry_t {
    // Reserving up front keeps push_back from moving the fonts while other threads read them; this
    // holds only while AddFont enforces the capacity.
    registry_t() { fonts.reserve(Fonts::kCapacity); }

    std::vector<Font> fonts;             // never reallocated: readers on other threads index it
    std::vector<FontTexture> textures;   // ascending by name, one per name
    gl::GLVBOHolder glyph_quads;         // six vertices of two floats: the unit square's two triangles
    std::atomic<std::int64_t> loaded{0};  // fonts[0, loaded) are complete
    std::atomic<bool> texture_loading{false};
};

// Built by the first registry operation of the process, destroyed at exit.
registry_t& registry() {
    static registry_t r;
    return r;
}

// Shared by insertion and lookup, so both use the same ordering.
auto texture_lower_bound(std::vector<FontTexture>& textures, std::string_view name) {
    return std::lower_bound(textures.begin(), textures.end(), name,
                            [](FontTexture const& t, std::string_view n) { return t.name < n; });
}

}  // namespace

// The result views the static name list, never the argument, so it outlives the caller's string.
// It does not tell whether the font is loaded.
std::string_view Fonts::get(std::string_view name) {
    for (std::string_view const builtin : kFontNames)
        if (builtin == name)
            return builtin;
    LOG_W << "Could not find font" << name;
    return kFallbackFontName;
}

bool Fonts::Has(std::string_view name) {
    return FindIndex(name) < static_cast<std::size_t>(loaded_count());
}

// The count drops to 0 before the fonts are destroyed, so later lookups find none. References from
// font() and pointers from FindTexture() dangle afterwards, so no reader may still hold one.
void Fonts::Clear() {
    registry_t& r = registry();
    r.loaded.store(0, std::memory_order_release);
    r.glyph_quads.erase();
    r.fonts.clear();  // keeps the reserved storage
    r.textures.clear();
}

// The font goes last: once a reader can see it, its texture and the quad buffer are already in
// place.
void Fonts::Register(Font font, gl::GLTextureHolder texture) {
    EnsureGlyphQuadBufferGL();
    std::string const name = font.name;
    InsertTexture(name, std::move(texture));
    AddFont(std::move(font));
}

void Fonts::AddFont(Font font) {
    registry_t& r = registry();
    KESTEL_ASSERT_MSG(r.fonts.size() < kCapacity, "font registry full, cannot add " << font.name);
    r.fonts.push_back(std::move(font));
    // The release store pairs with the acquire load in loaded_count(): a reader that sees the new
    // count also sees the complete font record.
    r.loaded.store(static_cast<std::int64_t>(r.fonts.size()), std::memory_order_release);
}

// Inserting shifts later entries and may reallocate, so pointers from FindTexture() must not be
// kept across this call.
void Fonts::InsertTexture(std::string_view name, gl::GLTextureHolder texture) {
    std::vector<FontTexture>& textures = registry().textures;
    auto const it = texture_lower_bound(textures, name);
    if (it != textures.end() && it->name == name)
        it->texture = std::move(texture);  // the move hands the old texture to the deferred deletion
    else
        textures.insert(it, FontTexture{std::string(name), std::move(texture)});
}

void Fonts::EnsureGlyphQuadBufferGL() {
    registry_t& r = registry();
    if (r.glyph_quads.flushed())
        return;
    // Two triangles share the diagonal from (0, 0) to (1, 1). The array is static, so the pointer
    // stored in the stream description stays valid.
    static constexpr math::Vec2<float> kUnitSquare[6] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
    gl::VertexData data;
    data.vertex_count = 6;
    data.streams.push_back({.data = kUnitSquare,
                            .element_size = sizeof(math::Vec2<float>),
                            .component_count = 2,
                            .component_type = GL_FLOAT,
                            .component_size = sizeof(float)});
    r.glyph_quads = gl::GLVBOHolder(data);
    r.glyph_quads.flush_raw_dataGL_();
}

void Fonts::SetTextureLoading(bool loading) { registry().texture_loading.store(loading); }

bool Fonts::texture_loading() { return registry().texture_loading.load(); }

std::int64_t Fonts::loaded_count() { return registry().loaded.load(std::memory_order_acquire); }

// Checked against the published count rather than the vector's size, which AddFont may be changing
// on another thread.
Font const& Fonts::font(std::size_t index) {
    registry_t& r = registry();
    KESTEL_ASSERT_MSG(index < static_cast<std::size_t>(loaded_count()), "font index " << index);
    return r.fonts.data()[index];
}

// Returns the published count when the name is absent. With equal names the earliest registered
// font wins.
std::size_t Fonts::FindIndex(std::string_view name) {
    registry_t& r = registry();
    std::size_t const count = static_cast<std::size_t>(loaded_count());
    for (std::size_t i = 0; i < count; ++i)
        if (r.fonts.data()[i].name == name)
            return i;
    return count;
}

gl::GLTextureHolder const* Fonts::FindTexture(std::string_view name) {
    std::vector<FontTexture>& textures = registry().textures;
    auto const it = texture_lower_bound(textures, name);
    return it != textures.end() && it->name == name ? &it->texture : nullptr;
}

gl::GLVBOHolder const& Fonts::glyph_quads() { return registry().glyph_quads; }

}  // namespace gfx
