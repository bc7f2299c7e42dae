// The program names the loading sequence precompiles, and the shipped sources behind them: every
// program of the catalogue that has a source compiles and links at each quality under a headless
// context, and the programs still without one are listed.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "gfx_src/shader_catalogue.h"
#include "gl_src/gl_shader_fetcher.h"
#include "gl_src/gl_test_fixture.h"
#include "kestel_src/assets.h"

namespace {

std::string BaseName(std::string const& name) {
    return name.substr(0, name.find(':'));
}

TEST(ShaderCatalogue, HoldsFiftyOneNamesAtLowAndMediumAndFiftySixAtHigh) {
    struct Case {
        std::uint8_t quality;
        std::size_t count;
    };
    for (Case const c : {Case{3, 51}, Case{5, 51}, Case{7, 56}}) {
        std::vector<std::string> const names = gfx::BuildShaderCatalogue(c.quality);
        EXPECT_EQ(names.size(), c.count) << int(c.quality);
        EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size())
            << "a name twice at quality " << int(c.quality);
    }
    // The five extra programs at quality 7 are the kernel-7 blurs, just before the line program.
    std::vector<std::string> const high = gfx::BuildShaderCatalogue(7);
    for (std::size_t i = 50; i < 55; ++i)
        EXPECT_NE(high[i].find(":KERNEL_SIZE 7:"), std::string::npos) << high[i];
}

TEST(ShaderCatalogue, GeneratedNamesAreTheDocumentedStrings) {
    std::vector<std::string> const names = gfx::BuildShaderCatalogue(5);
    for (char const* want : {
             "PostProcess_Generic:CHROMATIC_ABBERATION 0:DITHER 0:FILM_GRAIN 1:FOG 0:FXAA 1:GAMMA 0:GFX_QUALITY 5:"
             "TONE_MAPPING 0:VIGNETTE 0",
             "PostProcess_DepthAwareBlur:GAMMA 1:GFX_QUALITY 5:HORIZONTAL 0:KERNEL_SIZE 5:MOVING_CLOUDS 1",
             "LineShader:GFX_QUALITY 5:MAX_VERTS 120",
         })
        EXPECT_NE(std::find(names.begin(), names.end(), want), names.end()) << want;
    EXPECT_EQ(names.front(), "Text_Blit:GFX_QUALITY 5");
    EXPECT_EQ(names[40], "PostProcess_Blit:GFX_QUALITY 5");
    EXPECT_EQ(names.back(), "LineShader:GFX_QUALITY 5:MAX_VERTS 120");
}

// What draw code builds at draw time for the catalogue's settings is the catalogue's string.
TEST(ShaderCatalogue, DrawTimeBuildersMatchTheCatalogue) {
    std::vector<std::string> const names = gfx::BuildShaderCatalogue(7);
    EXPECT_EQ(names[42], gfx::PostProcessGenericProgramName(
                             {.fxaa = true, .vignette = 0.3f, .film_grain = 0.05f}, 7));
    EXPECT_EQ(names[43], gfx::PostProcessGenericProgramName(
                             {.fxaa = true, .chromatic_aberration = 0.5f, .film_grain = 2.0f}, 7));
    EXPECT_EQ(names[49], gfx::DepthAwareBlurProgramName({.gamma = true, .moving_clouds = true, .kernel_size = 5}, 7));
    EXPECT_EQ(names[52], gfx::DepthAwareBlurProgramName({.horizontal = true, .kernel_size = 7}, 7));
    // Settings outside the catalogue make a name of their own.
    std::string const fog = gfx::PostProcessGenericProgramName({.fog = true}, 7);
    EXPECT_EQ(fog,
              "PostProcess_Generic:CHROMATIC_ABBERATION 0:DITHER 0:FILM_GRAIN 0:FOG 1:FXAA 0:GAMMA 0:GFX_QUALITY 7:"
              "TONE_MAPPING 0:VIGNETTE 0");
    EXPECT_EQ(std::find(names.begin(), names.end(), fog), names.end());
}

// A caller's base replaces the default settings of the four generic variants and nothing else.
TEST(ShaderCatalogue, GenericVariantsFollowTheCallersBase) {
    std::vector<std::string> const standard = gfx::BuildShaderCatalogue(3);
    std::vector<std::string> const names = gfx::BuildShaderCatalogue(3, {.gamma = true, .film_grain = 0.5f});
    ASSERT_EQ(names.size(), standard.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        if (i < 41 || i > 44) {
            EXPECT_EQ(names[i], standard[i]) << i;
        }
    EXPECT_EQ(std::vector<std::string>(names.begin() + 41, names.begin() + 45),
              (std::vector<std::string>{
                  gfx::PostProcessGenericProgramName({.gamma = true, .film_grain = 1.0f}, 3),
                  gfx::PostProcessGenericProgramName({.gamma = true, .vignette = 1.0f, .film_grain = 1.0f}, 3),
                  gfx::PostProcessGenericProgramName({.gamma = true, .chromatic_aberration = 1.0f, .film_grain = 1.0f}, 3),
                  gfx::PostProcessGenericProgramName(
                      {.gamma = true, .chromatic_aberration = 1.0f, .vignette = 1.0f, .film_grain = 1.0f}, 3),
              }));
    EXPECT_EQ(names[41],
              "PostProcess_Generic:CHROMATIC_ABBERATION 0:DITHER 0:FILM_GRAIN 1:FOG 0:FXAA 0:GAMMA 1:GFX_QUALITY 3:"
              "TONE_MAPPING 0:VIGNETTE 0");
}

TEST(ShaderCatalogue, FixedProgramsFallBackToLowQualityForOtherBytes) {
    struct Case {
        std::uint8_t quality;
        char const* want;
    };
    for (Case const c : {Case{0, "GroundSnow:GFX_QUALITY 3"}, Case{3, "GroundSnow:GFX_QUALITY 3"},
                         Case{4, "GroundSnow:GFX_QUALITY 3"}, Case{5, "GroundSnow:GFX_QUALITY 5"},
                         Case{6, "GroundSnow:GFX_QUALITY 3"}, Case{7, "GroundSnow:GFX_QUALITY 7"},
                         Case{9, "GroundSnow:GFX_QUALITY 3"}}) {
        EXPECT_EQ(gfx::FixedProgramName("GroundSnow", c.quality), c.want) << int(c.quality);
        EXPECT_EQ(gfx::BuildShaderCatalogue(c.quality)[4], c.want) << int(c.quality);
    }
    // Generated names write the byte as passed.
    EXPECT_EQ(gfx::LineShaderProgramName(4), "LineShader:GFX_QUALITY 4:MAX_VERTS 120");
}

// Programs of the catalogue that no shipped source backs yet. Each program a drawing part of the
// game starts to use gets its source, and leaves this list.
std::set<std::string> const kProgramsWithoutSource = {
    "SolidColorAttribute", "MiniMapSnow", "FogParticles",
    "SnowBalls_Instanced", "DefaultSolidColor", "BasicPhong",
};

TEST(ShippedShaderSources, ProgramsWithoutASourceAreTheListedOnes) {
    std::set<std::string> without;
    for (std::string const& name : gfx::BuildShaderCatalogue(7))
        if (!kestel::assets::can_find_vpath(BaseName(name) + ".glsl"))
            without.insert(BaseName(name));
    EXPECT_EQ(without, kProgramsWithoutSource);
}

class ShippedShaderSourcesGL : public test::GLStateTest {
protected:
    void SetUp() override {
        GLStateTest::SetUp();
        gl::GLShaderFetcher::EnsureCache();
        gl::GLShaderFetcher::scrambled_sources = true;
    }
    void TearDown() override {
        gl::GLShaderFetcher::scrambled_sources = false;
        GLStateTest::TearDown();
    }
};

TEST_F(ShippedShaderSourcesGL, EveryCatalogueProgramWithASourceLinksAtEachQuality) {
    int linked = 0;
    for (std::uint8_t const quality : {3, 5, 7})
        for (std::string const& name : gfx::BuildShaderCatalogue(quality)) {
            if (kProgramsWithoutSource.contains(BaseName(name)))
                continue;
            EXPECT_NO_THROW(gl::GLShaderFetcher::load_GL(name)) << name;
            EXPECT_TRUE(gl::GLShaderFetcher::IsShaderReady(name)) << name;
            ++linked;
        }
    // At least the six programs shipped with the first drawing code, at three qualities.
    EXPECT_GE(linked, 18);
}

}  // namespace
