#pragma once
// The names of the game's GLSL programs. A program is one source file compiled in a variant chosen
// by defines, and a variant is known only by its full name: the source's base name, then one
// ":NAME VALUE" segment per define in ascending order of the define names, GFX_QUALITY always among
// them ("LineShader:GFX_QUALITY 5:MAX_VERTS 120"). The fetch (gl_src/gl_shader_fetcher.h) compiles
// whatever it is asked for, so two spellings of one variant would be two programs: draw code asks
// for its variants through the builders below, and the catalogue that the loading sequence
// precompiles is made with the same builders, byte for byte.
//
//   for (std::string const& name : gfx::BuildShaderCatalogue(gfx::EShaderQuality::Medium))
//       queue_shader_load(name);
//
// Pure functions of their arguments; any thread.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gfx_src/render_context.h"

namespace gfx {

// The number of fixed programs at the head of the catalogue.
inline constexpr std::size_t kFixedProgramCount = 41;
// The most line points one draw of the line program addresses (its MAX_VERTS define).
inline constexpr int kLineShaderMaxVerts = 120;

// The fixed program `base` at the quality: "<base>:GFX_QUALITY 5" for 5, "... 7" for 7 and
// "... 3" for any other byte.
std::string FixedProgramName(std::string_view base, std::uint8_t quality);
inline std::string FixedProgramName(std::string_view base, EShaderQuality quality) {
    return FixedProgramName(base, static_cast<std::uint8_t>(quality));
}

// The base names of the 41 fixed programs, in catalogue order.
std::vector<std::string_view> FixedProgramBaseNames();

// Settings of the generic post-process program. An amount above 0 turns its effect on; the amounts
// themselves are uniforms.
struct post_process_variant_t {
    bool dither = false;
    bool fog = false;
    bool fxaa = false;
    bool gamma = false;
    bool tone_mapping = false;
    float chromatic_aberration = 0.0f;
    float vignette = 0.0f;
    float film_grain = 0.0f;
};

// "PostProcess_Generic:CHROMATIC_ABBERATION c:DITHER d:FILM_GRAIN g:FOG f:FXAA x:GAMMA m:GFX_QUALITY q
// :TONE_MAPPING t:VIGNETTE v" (one string, no blanks besides those after the define names). The
// quality is written as passed, without the 3/5/7 rule of the fixed programs.
std::string PostProcessGenericProgramName(post_process_variant_t const& v, std::uint8_t quality);

struct depth_aware_blur_variant_t {
    bool gamma = false;
    bool horizontal = false;
    bool moving_clouds = false;
    int kernel_size = 5;
};

// "PostProcess_DepthAwareBlur:GAMMA g:GFX_QUALITY q:HORIZONTAL h:KERNEL_SIZE k:MOVING_CLOUDS m".
std::string DepthAwareBlurProgramName(depth_aware_blur_variant_t const& v, std::uint8_t quality);

// "LineShader:GFX_QUALITY q:MAX_VERTS 120".
std::string LineShaderProgramName(std::uint8_t quality);

// The settings the catalogue's four generic post-process variants share unless the caller names
// others: film grain and FXAA on, gamma off.
inline constexpr post_process_variant_t kCatalogueGenericBase{.fxaa = true, .film_grain = 1.0f};

// Every program the loading sequence compiles for the quality, in loading order: the fixed
// programs, four post-process variants, the depth-aware blur variants (kernel 5, and kernel 7 too
// at quality 7 or more), the line program. 51 names at qualities 3 and 5, 56 at 7. The four
// post-process variants are `generic_base` with chromatic aberration and vignette each off and on;
// the game passes the settings its frames draw with, so that what it precompiles is what it draws.
std::vector<std::string> BuildShaderCatalogue(
    std::uint8_t quality, post_process_variant_t const& generic_base = kCatalogueGenericBase);
inline std::vector<std::string> BuildShaderCatalogue(
    EShaderQuality quality, post_process_variant_t const& generic_base = kCatalogueGenericBase) {
    return BuildShaderCatalogue(static_cast<std::uint8_t>(quality), generic_base);
}

}  // namespace gfx
