/*
 * Spells the full names of shader programs by appending define segments to a base name, and lists
 * the names to precompile for one quality. The catalogue calls the same builders as the draw code,
 * so both get identical text. Programs are told apart by that text alone, so the order of the
 * AppendDefine calls matters: it follows the alphabetical order of the defines, and a new define
 * has to go in at its sorted place.
 */
#include "gfx_src/shader_catalogue.h"

#include <array>

namespace gfx {
namespace {

// The array size is fixed by kFixedProgramCount: an extra entry does not compile, while one too
// few leaves an empty name at the end. Change the constant together with the list.
constexpr std::array<std::string_view, kFixedProgramCount> kFixedPrograms = {
    "Text_Blit",
    "SimpleTexturePlaced_Instanced",
    "GlyphTextureRed_Instanced",
    "GlyphTextureAlpha_Instanced",
    "GroundSnow",
    "GroundSnow_LowGfx",
    "GroundGrass",
    "GroundIce",
    "GroundSmoothGeneric",
    "GroundFlat_NormalMapped",
    "SolidColorAttribute",
    "MiniMapSnow",
    "MiniMap_Modern",
    "DefaultOcclusion",
    "DefaultOcclusion_Instanced",
    "Occlusion_3Frames_Instanced",
    "Tree_BirchTrunk",
    "TreeLeaves",
    "FogParticles",
    "SimpleMaterial_Flat_Instanced",
    "GenericParticlesSquare",
    "LiftCableFixed",
    "Net",
    "SnowBalls_Instanced",
    "IceBalls_Instanced",
    "SimpleMaterial_NormalMap_Instanced",
    "SimpleMaterial_3Frames_Instanced",
    "Glass",
    "VariousLight_ByLines",
    "SimpleMaterial_Flat_Instanced_uMaterialColors",
    "NetOcclusion",
    "BackgroundSphere",
    "DefaultSolidColor",
    "PostProcess_NiceLoading",
    "WaterAnim",
    "PostProcess_LowQualityGfx",
    "SolidColor",
    "AvalancheParticlesAnim",
    "BasicPhong",
    "Minimap_Bkg_Instanced",
    "PostProcess_Blit",
};

// One ":NAME VALUE" segment.
void AppendDefine(std::string& name, std::string_view define, int value) {
    // Boolean settings arrive converted to int, so FXAA switched on becomes ":FXAA 1".
    name += ':';
    name += define;
    name += ' ';
    name += std::to_string(value);
}

}  // namespace

// A byte other than 5 or 7 falls back to 3, so 6 gives "GFX_QUALITY 3"; the builders further down
// write the byte unchanged.
std::string FixedProgramName(std::string_view base, std::uint8_t quality) {
    int const q = quality == 5 || quality == 7 ? quality : 3;
    std::string name(base);
    AppendDefine(name, "GFX_QUALITY", q);
    return name;
}

// The views point at string literals and stay valid for the whole run.
std::vector<std::string_view> FixedProgramBaseNames() {
    return {kFixedPrograms.begin(), kFixedPrograms.end()};
}

// Amounts are reduced to on or off: a vignette of 0.2 and one of 0.9 share a program, and zero or
// a negative amount gives 0. The define spellings are part of the name, so altering one here asks
// for a different program.
std::string PostProcessGenericProgramName(post_process_variant_t const& v, std::uint8_t quality) {
    std::string name = "PostProcess_Generic";
    AppendDefine(name, "CHROMATIC_ABBERATION", v.chromatic_aberration > 0.0f);
    AppendDefine(name, "DITHER", v.dither);
    AppendDefine(name, "FILM_GRAIN", v.film_grain > 0.0f);
    AppendDefine(name, "FOG", v.fog);
    AppendDefine(name, "FXAA", v.fxaa);
    AppendDefine(name, "GAMMA", v.gamma);
    AppendDefine(name, "GFX_QUALITY", quality);
    AppendDefine(name, "TONE_MAPPING", v.tone_mapping);
    AppendDefine(name, "VIGNETTE", v.vignette > 0.0f);
    return name;
}

// The kernel size is written as a number, not as a flag, so each size is a program of its own.
std::string DepthAwareBlurProgramName(depth_aware_blur_variant_t const& v, std::uint8_t quality) {
    std::string name = "PostProcess_DepthAwareBlur";
    AppendDefine(name, "GAMMA", v.gamma);
    AppendDefine(name, "GFX_QUALITY", quality);
    AppendDefine(name, "HORIZONTAL", v.horizontal);
    AppendDefine(name, "KERNEL_SIZE", v.kernel_size);
    AppendDefine(name, "MOVING_CLOUDS", v.moving_clouds);
    return name;
}

std::string LineShaderProgramName(std::uint8_t quality) {
    std::string name = "LineShader";
    AppendDefine(name, "GFX_QUALITY", quality);
    AppendDefine(name, "MAX_VERTS", kLineShaderMaxVerts);
    return name;
}

std::vector<std::string> BuildShaderCatalogue(std::uint8_t quality,
                                              post_process_variant_t const& generic_base) {
    std::vector<std::string> names;
    // More than the longest list built for the three quality levels, 56 names, so the vector does
    // not grow on the way.
    names.reserve(100);
    for (std::string_view const base : kFixedPrograms)
        names.push_back(FixedProgramName(base, quality));

    // Vignette and chromatic aberration in all four combinations over the base.
    for (auto const& [aberration, vignette] :
         {std::pair{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}}) {
        // Only the two amounts are replaced; 1.0 stands for any amount above 0, as the name
        // records no more than that.
        post_process_variant_t v = generic_base;
        v.chromatic_aberration = aberration;
        v.vignette = vignette;
        names.push_back(PostProcessGenericProgramName(v, quality));
    }

    // (gamma, horizontal, moving clouds)
    constexpr std::array<std::array<bool, 3>, 5> kBlurFlags = {
        {{false, false, false}, {false, false, true}, {false, true, false}, {true, false, false}, {true, false, true}}};
    // Five of the eight flag combinations are listed; the horizontal pass appears only without
    // gamma and moving clouds. Quality 5 stops after kernel 5 and gets 41 + 4 + 5 + 1 = 51 names,
    // quality 7 gets five more.
    for (int const kernel : {5, 7}) {
        if (kernel == 7 && quality < 7)
            break;
        for (auto const& f : kBlurFlags)
            names.push_back(DepthAwareBlurProgramName(
                {.gamma = f[0], .horizontal = f[1], .moving_clouds = f[2], .kernel_size = kernel}, quality));
    }

    names.push_back(LineShaderProgramName(quality));
    return names;
}

}  // namespace gfx
