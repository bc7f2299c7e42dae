// Lit materials: the material and colour lookups and the fog colour mix as tables, and the
// lit-material binding with the shipped programs, its uniforms read back from GL.

#include "gfx_src/lit_material.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx_src/render_loop_data.h"
#include "gl_draw_fixture.h"
#include "gl_src/material_set.h"

namespace {

using V3 = math::Vec3<float>;
using V4 = math::Vec4<float>;

// Compares by component with an absolute tolerance, as the expected decimals and the computed
// products may round differently. The text names the case or uniform that failed.
void expect_near(V3 got, V3 want, char const* what) {
    EXPECT_NEAR(got.x, want.x, 1e-6f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-6f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-6f) << what;
}

// The mix is a weighted mean: the first weight takes the scaled fog colour, the second the second
// light and the third the first light. Note that the last two are crossed.
TEST(LitMaterial, TheLightMixWeighsTheFogColourAndBothLightColours) {
    struct case_t {
        char const* what;
        gfx::FogColorParams fog;
        gfx::LightColorParams light;
        V3 mix;
    };
    // Pure red and pure blue at full strength, so that each light's share of the result can be
    // read from its own channel.
    gfx::LightColorParams const lights{.factor = 1,
                                  .first_color = {1, 0, 0},
                                  .first_intensity = 1,
                                  .second_color = {0, 0, 1},
                                  .second_intensity = 1};
    // The fourth row by hand: white * 1 + blue * 2 + red * 1 = (2, 1, 3), divided by the weight
    // sum 4, gives (0.5, 0.25, 0.75). The intensity of 9 in two rows belongs to the light with no
    // weight and would stand out if the lights were swapped. With a weight sum of 0 there is no
    // division, and the scaled fog colour is returned.
    std::vector<case_t> const cases = {
        {"fog colour alone, scaled",
         {.color = {0.2f, 0.4f, 0.6f}, .scale = 2, .weights = {1, 0, 0}},
         lights,
         {0.4f, 0.8f, 1.2f}},
        {"the third weight takes the first light, times factor and intensity",
         {.color = {1, 1, 1}, .scale = 1, .weights = {0, 0, 1}},
         {.factor = 2,
          .first_color = {1, 0.5f, 0},
          .first_intensity = 0.5f,
          .second_color = {0, 0, 1},
          .second_intensity = 9},
         {1, 0.5f, 0}},
        {"the second weight takes the second light",
         {.color = {1, 1, 1}, .scale = 1, .weights = {0, 1, 0}},
         {.factor = 1,
          .first_color = {1, 0, 0},
          .first_intensity = 9,
          .second_color = {0, 1, 0},
          .second_intensity = 3},
         {0, 3, 0}},
        {"all three, divided by the weight sum",
         {.color = {1, 1, 1}, .scale = 1, .weights = {1, 2, 1}},
         lights,
         {0.5f, 0.25f, 0.75f}},
        {"weights of no sum leave the fog colour",
         {.color = {0.2f, 0.4f, 0.6f}, .scale = 0.5f, .weights = {0, 0, 0}},
         lights,
         {0.1f, 0.2f, 0.3f}},
    };
    for (case_t const& c : cases)
        expect_near(gfx::ComputeLightMix(c.fog, c.light), c.mix, c.what);
}

// The set shared by the lookup tests and the binding tests. Names and values are parallel lists:
// entry i of the names belongs to entry i of the materials or colours, so an addition has to go at
// the same position in both. Both name lists are in ascending order.
gl::MaterialSet make_material_set() {
    gl::MaterialSet set;
    set.light_color = {0.9f, 0.95f, 1.0f};
    set.light_intensity = 2.0f;
    // Differs from both named materials in its values, so that a fallback can be told from a hit
    // when the uniforms are read back.
    set.default_material = {
        .red = 1, .green = 0, .blue = 0, .intensity = 1, .p0 = 1, .p1 = 0, .p2 = 0.5f, .p3 = 8};
    set.material_names = {"PlayerMaterial", "TreeMaterial"};
    set.materials = {
        {.red = 0.2f,
         .green = 0.4f,
         .blue = 0.8f,
         .intensity = 0.5f,
         .p0 = 0.75f,
         .p1 = 0.1f,
         .p2 = 2,
         .p3 = 32},
        {.red = 0.1f, .green = 0.6f, .blue = 0.1f, .intensity = 1, .p0 = 1, .p1 = 0, .p2 = 0, .p3 = 1}};
    set.color_names = {"tree_gran_leaves_a", "tree_gran_trunk_a"};
    // The fourth component is the intensity that multiplies the other three: the first entry
    // yields (0.5, 1, 0) * 2 = (1, 2, 0).
    set.colors = {{0.5f, 1.0f, 0.0f, 2.0f}, {0.4f, 0.2f, 0.1f, 0.5f}};
    return set;
}

// A lookup has to match the whole name. A miss gives plain red, also for an empty name and for a
// set that has no colours at all.
TEST(LitMaterial, NamedColoursAreTheirColourTimesIntensityAndRedWhenAbsent) {
    gl::MaterialSet const set = make_material_set();
    gl::MaterialSet const no_colours;
    struct case_t {
        gl::MaterialSet const* set;
        char const* name;
        V3 colour;
    };
    std::vector<case_t> const cases = {
        {&set, "tree_gran_leaves_a", {1, 2, 0}},
        {&set, "tree_gran_trunk_a", {0.2f, 0.1f, 0.05f}},
        {&set, "tree_gran_leaves", {1, 0, 0}},     // a prefix of a name
        {&set, "tree_gran_leaves_ab", {1, 0, 0}},  // longer than a name
        {&set, "", {1, 0, 0}},
        {&no_colours, "tree_gran_leaves_a", {1, 0, 0}},
    };
    for (case_t const& c : cases)
        expect_near(gl::MaterialColorByName(*c.set, c.name), c.colour, c.name);
}

// Names are matched whole and with their case. The lookup returns a reference into the set, which
// is why addresses are compared here and why the set has to outlive the result.
TEST(LitMaterial, NamedMaterialsFallBackToTheDefaultMaterial) {
    gl::MaterialSet const set = make_material_set();
    struct case_t {
        char const* name;
        gl::Material const* want;
    };
    std::vector<case_t> const cases = {{"PlayerMaterial", &set.materials[0]},
                                       {"TreeMaterial", &set.materials[1]},
                                       {"treematerial", &set.default_material},
                                       {"Player", &set.default_material},
                                       {"", &set.default_material}};
    for (case_t const& c : cases)
        EXPECT_EQ(&gl::MaterialByName(set, c.name), c.want) << c.name;
}

// The mapping holds a scale in x and y, one over the extent, and the scaled minimum in z and w.
// World x then becomes x * scale - z.
TEST(LitMaterial, TheSceneRectangleMapsWorldPositionsToTextureCoordinates) {
    struct case_t {
        math::Vec2<float> min, max;
        V4 mapping;
    };
    // In the first row the width is 400, so the scale is 1 / 400 = 0.0025 and z is -100 * 0.0025 =
    // -0.25. World x -100 lands on 0 and 300 on 1. An axis with no extent, or a negative one, gets
    // zeros instead of a division, and the other axis is not affected by it.
    std::vector<case_t> const cases = {
        {{-100, -50}, {300, 150}, {0.0025f, 0.005f, -0.25f, -0.25f}},
        {{0, 0}, {1, 1}, {1, 1, 0, 0}},
        {{5, -50}, {5, 150}, {0, 0.005f, 0, -0.25f}},  // no width: x maps to 0
        {{0, 0}, {-1, -1}, {0, 0, 0, 0}},
    };
    for (case_t const& c : cases) {
        V4 const m = gfx::SceneRectMapping(c.min, c.max);
        EXPECT_FLOAT_EQ(m.x, c.mapping.x);
        EXPECT_FLOAT_EQ(m.y, c.mapping.y);
        EXPECT_FLOAT_EQ(m.z, c.mapping.z);
        EXPECT_FLOAT_EQ(m.w, c.mapping.w);
    }
}

TEST(LitMaterial, TheOcclusionProgramFollowsTheQuality) {
    EXPECT_EQ(gfx::DefaultOcclusionProgramName(gfx::EShaderQuality::Low), "DefaultOcclusion:GFX_QUALITY 3");
    EXPECT_EQ(gfx::DefaultOcclusionProgramName(gfx::EShaderQuality::Medium), "DefaultOcclusion:GFX_QUALITY 5");
    EXPECT_EQ(gfx::DefaultOcclusionProgramName(gfx::EShaderQuality::High), "DefaultOcclusion:GFX_QUALITY 7");
    // The number in the name is chosen, not copied from the argument: a quality of 4 selects the
    // program for 3.
    EXPECT_EQ(gfx::DefaultOcclusionProgramName(static_cast<gfx::EShaderQuality>(4)),
              "DefaultOcclusion:GFX_QUALITY 3");
}

// ---- The binding ---------------------------------------------------------------------------------

constexpr char const* kLitProgram = "SimpleMaterial_Flat_Instanced:GFX_QUALITY 5";

// Sixteen consecutive values, so each element is distinct and a missing transpose or a misplaced
// element cannot go unnoticed.
math::Mat4 rows_from(float first) {
    math::Mat4 m;
    for (std::size_t i = 0; i < 16; ++i)
        m.m[i] = first + float(i);
    return m;
}

// Prepares a complete pass context around a small texture pool, two cameras and a material set,
// for tests that bind a lit material and read back what GL and the state cache then hold. The
// input values are chosen to be distinct, so that a mixed-up source shows in the result.
class LitBinding : public test::GLDrawTest<64, 64> {
protected:
    void SetUp() override {
        GLDrawTest::SetUp();
        loop_.materials = make_material_set();
        // A texture that sorts before the bevel, so a lookup that ignores "found" binds the wrong one.
        add("aaa_first", test::make_texture_from(1, 1, GL_RED, {10}));
        add("flat_ambient_occlusion_bevel_r", test::make_texture_from(2, 2, GL_RED, {200, 200, 200, 200}));
        // A single texel at depth 1, the far end of the depth range, stands in where a pass has no
        // occlusion depth of its own.
        float const far = 1.0f;
        loop_.fallback_texture.upload_impl(1, {1, 1}, GL_FLOAT, &far, GL_DEPTH_COMPONENT,
                                           GL_DEPTH_COMPONENT32F, GL_TEXTURE_2D, "fallback depth");
        // Storage without contents is enough, since the tests check which texture is bound and not
        // what is sampled from it.
        occlusion_depth_.upload_impl(1, {4, 4}, GL_FLOAT, nullptr, GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT32F,
                                     GL_TEXTURE_2D, "occlusion depth");
        scene_occlusion_ = test::make_texture_from(1, 1, GL_RED, {128});

        context_.environment = {.sun_direction = {0, 0.6f, 0.8f}, .second_light = {0.5f, 0, 0}};
        context_.scene_min = {-100, -50};
        context_.scene_max = {300, 150};
        // The fourth component of each colour is its weight, and the light sent is rgb * weight *
        // scale_. For the sky that is 0.3 * 1 * 2 = 0.6 in red, for the indirect sun 0.2 * 0.25 *
        // 2 = 0.1.
        context_.lighting = {.scale_ = 2,
                             .colorSun_ = {1, 0.9f, 0.8f, 0.5f},
                             .colorSky_ = {0.3f, 0.4f, 0.5f, 1},
                             .colorSunIndirect_ = {0.2f, 0.1f, 0.0f, 0.25f}};
        // Multiplies both the light colour and the material colour, so a change here moves the
        // expected values of both.
        context_.brightness = 1.5f;
        context_.shader_quality = gfx::EShaderQuality::Medium;
        context_.render_loop_data = &loop_;
        camera_.eye = {1, 2, 3};
        // The two cameras hold 0 to 15 and 100 to 115. The ranges do not overlap, so a matrix read
        // back from GL tells which camera it came from.
        camera_.view_projection = rows_from(0.0f);
        occlusion_camera_.eye = {-4, -5, 60};
        occlusion_camera_.view_projection = rows_from(100.0f);
        test::clear_gl_calls();
    }
    // Assigning empty holders drops the textures while the GL state still exists; the base class
    // tears that state down last. The pool textures and the fallback go with loop_.
    void TearDown() override {
        loop_ = gfx::RenderLoopData();
        occlusion_depth_ = gl::GLTextureHolder();
        scene_occlusion_ = gl::GLTextureHolder();
        GLDrawTest::TearDown();
    }

    // The pool is searched by binary search on its names, so textures are added through its own
    // insert function, not by appending to its lists.
    void add(std::string_view name, gl::GLTextureHolder texture) {
        gfx::TexturePool::InsertOrAssign(loop_.textures, name, texture);
    }
    gl::GLTextureHolder const& pool_texture(std::string_view name) const {
        // Uses the index without looking at whether the name was found, so the name has to be in
        // the pool. For an absent name this would give some other texture.
        return loop_.textures.textures()[gl::BinarySearchByName(loop_.textures.names(), name).index];
    }

    // Fixes the program, the context and the order of the cameras, viewing camera first, so that a
    // test varies just the material, the shading, the pass and the two textures. Callers keep the
    // returned use in a local, which is dropped before TearDown.
    gl::ShaderUse bind(std::string_view material, gfx::ShadingRecord shading, gfx::LitPass pass,
                       gl::GLTextureHolder const& occlusion, gl::GLTextureHolder const& second) {
        return gfx::BindLitMaterialShader(context_, kLitProgram, material, camera_, occlusion_camera_,
                                         occlusion, second, shading, pass);
    }

    // Uniform values as GL holds them for the current program.
    static std::vector<float> floats(gl::ShaderUse const& use, char const* name, GLenum type, std::size_t n) {
        // A missing uniform is reported but does not end the test, so the read below is guarded as
        // well. The caller then compares against the filler value, which none of the tests
        // expects.
        GLint const at = use.program().uniform_location(name, type);
        EXPECT_GE(at, 0) << name;
        // Room for 16 floats whatever the type, because GL writes as many values as the uniform
        // has, up to a whole 4x4 matrix. The result is cut down to n afterwards.
        std::vector<float> out(16, -12345.0f);
        if (at >= 0)
            glGetUniformfv(use.program().program_id(), at, out.data());
        out.resize(n);
        return out;
    }
    static V3 vec3(gl::ShaderUse const& use, char const* name) {
        std::vector<float> const v = floats(use, name, GL_FLOAT_VEC3, 3);
        return {v[0], v[1], v[2]};
    }
    // Serves integers and samplers alike, since the value of a sampler uniform is the number of
    // its texture unit. A missing uniform gives -1.
    static GLint integer(gl::ShaderUse const& use, char const* name, GLenum type) {
        GLint const at = use.program().uniform_location(name, type);
        EXPECT_GE(at, 0) << name;
        GLint value = -1;
        if (at >= 0)
            glGetUniformiv(use.program().program_id(), at, &value);
        return value;
    }
    // The texture-unit record of the unit a sampler points at.
    static gl::texture_unit_t const& sampler_unit(gl::ShaderUse const& use, char const* name, GLenum type) {
        // Goes from the sampler's unit number to the cache's record of that unit, which shows both
        // the texture and the sampling settings. A missing sampler gives -1, which turns into a
        // huge index that at() refuses.
        return state().texture_units_.units().at(static_cast<std::size_t>(integer(use, name, type)));
    }
    static std::vector<float> upload_order(math::Mat4 const& rows) {
        // The matrices are stored by rows, while GL returns them by columns, so the expected
        // values have to be transposed before they are compared.
        math::Mat4 const t = math::mat4_transpose(rows);
        return {t.m.begin(), t.m.end()};
    }

    gfx::RenderLoopData loop_;
    gl::GLTextureHolder occlusion_depth_;
    gl::GLTextureHolder scene_occlusion_;
    // A holder without a texture, passed to the binding to mean that the pass has none.
    gl::GLTextureHolder const no_texture_;
    // Hides the member of the same name in the base fixture: inside this class context_ means the
    // render pass context, while the headless GL context is still owned by the base.
    gfx::RenderPassContext context_;
    math::Camera camera_;
    math::Camera occlusion_camera_;
};

// With shading off, mode 1 takes a depth-style path: the named lit program and the material are
// ignored, and the program is picked by quality alone.
TEST_F(LitBinding, ModeOneWithShadingOffBindsTheOcclusionProgramWithTheOcclusionCameraOnly) {
    for (auto const quality : {3, 5, 7}) {
        SCOPED_TRACE(quality);
        context_.shader_quality = static_cast<gfx::EShaderQuality>(quality);
        test::clear_gl_calls();
        // A material and two valid textures are passed on purpose, so that the checks below show
        // that this path makes no use of them.
        gl::ShaderUse const use = bind("PlayerMaterial", {.flag = 0, .time = 2.5f}, {.value = 0, .mode = 1},
                                       occlusion_depth_, scene_occlusion_);
        EXPECT_EQ(use.program().full_name(), gfx::DefaultOcclusionProgramName(context_.shader_quality));
        // The state cache has to agree that this program is current, not just the returned use.
        EXPECT_EQ(state().current_program_, use.program().identity());

        // The program has the view-projection of the camera uniforms (and no "uTime"): nothing else
        // is sent, and no texture is bound.
        std::vector<test::gl_call_t> uniforms;
        for (test::gl_call_t const& c : test::gl_calls())
            if (c.name.starts_with("glUniform"))
                uniforms.push_back(c);
        ASSERT_EQ(uniforms.size(), 1u) << test::to_string(uniforms);
        EXPECT_EQ(uniforms[0].name, "glUniformMatrix4fv");
        EXPECT_EQ(uniforms[0].args[0],
                  use.program().uniform_location("uViewProjectionMatrix", GL_FLOAT_MAT4));
        // The values follow the location, the count and the transpose flag, hence the offset of 3.
        std::vector<float> const sent(uniforms[0].args.begin() + 3, uniforms[0].args.end());
        EXPECT_EQ(sent, upload_order(occlusion_camera_.view_projection));
        EXPECT_EQ(test::gl_call_count("glBindTexture"), 0u);
    }
}

// With shading off, mode 0 keeps the requested lit program but feeds it very little: the occlusion
// camera serves as the viewing camera too, and the fallback depth replaces the occlusion depth
// that the caller passed.
TEST_F(LitBinding, ModeZeroWithShadingOffSeesThroughTheOcclusionCameraWithTheFallbackDepth) {
    gl::ShaderUse const use = bind("PlayerMaterial", {.flag = 0, .time = 2.5f}, {.value = 1, .mode = 0},
                                   occlusion_depth_, scene_occlusion_);
    EXPECT_EQ(use.program().full_name(), kLitProgram);
    EXPECT_EQ(floats(use, "uViewProjectionMatrix", GL_FLOAT_MAT4, 16),
              upload_order(occlusion_camera_.view_projection));
    EXPECT_EQ(floats(use, "uOcclusionViewProjectionMatrix", GL_FLOAT_MAT4, 16),
              upload_order(occlusion_camera_.view_projection));
    gl::texture_unit_t const& depth = sampler_unit(use, "uOcclusionDepthTexture", GL_SAMPLER_2D_SHADOW);
    EXPECT_EQ(depth.texture, *loop_.fallback_texture.texture);
    // A shadow sampler needs depth comparison switched on in the sampling settings; without it the
    // result of the lookup is undefined in GL.
    EXPECT_TRUE(depth.sampling.depth_compare);
    // No material, light or texture of the lit path.
    for (char const* lit_only : {"uMaterialColor", "uLightSun", "uLOM_SunDirection"}) {
        GLint const at = use.program().uniform_location(lit_only, GL_FLOAT_VEC3);
        // Looks through the log rather than reading the uniforms back, since a value read from GL
        // does not tell whether this call has sent it.
        for (test::gl_call_t const& c : test::gl_calls_named("glUniform3fv"))
            EXPECT_NE(c.args[0], at) << lit_only;
    }
    // The pass value is 1 here, so this also shows that the surface kind is not sent as an integer
    // on this path.
    EXPECT_EQ(test::gl_call_count("glUniform1i"), 1u) << "the depth sampler only";
}

// The lit path is taken when shading is on, in either mode, and also with shading off when the
// mode is 2. Each row checks the complete set of uniforms and textures, so a value left over from
// the row before would be noticed where the inputs differ.
TEST_F(LitBinding, TheLitPathSetsMaterialLightCameraSceneAndTextures) {
    struct case_t {
        char const* what;
        gfx::ShadingRecord shading;
        gfx::LitPass pass;
        char const* material;
        gl::Material const* want_material;
        bool occlusion_has_texels;
        bool second_has_texels;
    };
    gl::MaterialSet const& set = loop_.materials;
    // The shading pair is flag and time, the pass pair is value and mode. The last two rows reach
    // the default material through an empty and an unknown name, and between them the rows cover
    // both textures present, both absent and just the second one present.
    std::vector<case_t> const cases = {
        {"shading on, mode 1", {1, 2.5f}, {3, 1}, "PlayerMaterial", &set.materials[0], true, true},
        {"shading on, mode 0", {1, 2.5f}, {0, 0}, "TreeMaterial", &set.materials[1], true, true},
        {"shading off, mode 2", {0, 2.5f}, {1, 2}, "", &set.default_material, false, false},
        {"absent material", {1, 0.0f}, {0, 1}, "NoSuchMaterial", &set.default_material, false, true},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.what);
        state().texture_units_.unbind_all();  // a fresh context: every sampler's unit is known afresh
        test::clear_gl_calls();
        gl::ShaderUse const use =
            bind(c.material, c.shading, c.pass, c.occlusion_has_texels ? occlusion_depth_ : no_texture_,
                 c.second_has_texels ? scene_occlusion_ : no_texture_);
        // The readbacks below look up names of the lit program, so there is no point in going on
        // with another one.
        ASSERT_EQ(use.program().full_name(), kLitProgram);

        gl::Material const& m = *c.want_material;
        // For PlayerMaterial k is 0.5 * 1.5 = 0.75, which turns (0.2, 0.4, 0.8) into (0.15, 0.3,
        // 0.6). The alpha, emission and specular values that follow are sent without this factor.
        float const k = m.intensity * context_.brightness;
        expect_near(vec3(use, "uMaterialColor"), {m.red * k, m.green * k, m.blue * k}, "material colour");
        EXPECT_FLOAT_EQ(floats(use, "uMaterialAlpha", GL_FLOAT, 1)[0], m.p0);
        EXPECT_FLOAT_EQ(floats(use, "uMaterialEmission", GL_FLOAT, 1)[0], m.p1);
        EXPECT_FLOAT_EQ(floats(use, "uMaterialSunSpecular", GL_FLOAT, 1)[0], m.p2);
        EXPECT_FLOAT_EQ(floats(use, "uMaterialSunShine", GL_FLOAT, 1)[0], m.p3);

        expect_near(vec3(use, "uLightSun"), {1.0f, 0.9f, 0.8f}, "sun: rgb x weight 0.5 x scale 2");
        expect_near(vec3(use, "uLightSky"), {0.6f, 0.8f, 1.0f}, "sky");
        expect_near(vec3(use, "uLightSunIndirect"), {0.1f, 0.05f, 0.0f}, "indirect sun");
        // The context sets no extra light, and the uniform is expected to hold zero.
        expect_near(vec3(use, "uLightExtra"), {0, 0, 0}, "extra light");
        expect_near(vec3(use, "uLOM_SunDirection"), context_.environment.sun_direction, "sun direction");
        expect_near(vec3(use, "uLOM_SecondLight"), context_.environment.second_light, "second light");
        // The set's light colour times its intensity 2 and the brightness 1.5, a factor of 3.
        expect_near(vec3(use, "uLightColor"), {0.9f * 3, 0.95f * 3, 1.0f * 3}, "light colour x 2 x 1.5");

        // Unlike the unshaded paths, the lit path views the scene through camera_; the occlusion
        // camera goes into its own matrix.
        EXPECT_EQ(floats(use, "uViewProjectionMatrix", GL_FLOAT_MAT4, 16),
                  upload_order(camera_.view_projection));
        expect_near(vec3(use, "uCameraPosition"), camera_.eye, "camera position");
        EXPECT_EQ(floats(use, "uOcclusionViewProjectionMatrix", GL_FLOAT_MAT4, 16),
                  upload_order(occlusion_camera_.view_projection));
        // Follows from the scene corners in the context, (-100, -50) and (300, 150), as in the
        // first row of the mapping table.
        std::vector<float> const mapping = floats(use, "uSceneRectMapping", GL_FLOAT_VEC4, 4);
        EXPECT_EQ(mapping, (std::vector<float>{0.0025f, 0.005f, -0.25f, -0.25f}));
        EXPECT_EQ(integer(use, "uSurfaceKind", GL_INT), c.pass.value);

        gl::texture_unit_t const& bevel = sampler_unit(use, "uFlatAmbientOcclusionTexture", GL_SAMPLER_2D);
        EXPECT_EQ(bevel.texture, *pool_texture("flat_ambient_occlusion_bevel_r").texture);
        EXPECT_EQ(bevel.sampling.filter, std::optional<GLenum>(GL_LINEAR_MIPMAP_NEAREST));
        gl::texture_unit_t const& depth = sampler_unit(use, "uOcclusionDepthTexture", GL_SAMPLER_2D_SHADOW);
        // An occlusion holder without a texture is replaced by the fallback depth, so the shadow
        // sampler has a depth texture in each row.
        EXPECT_EQ(depth.texture,
                  c.occlusion_has_texels ? *occlusion_depth_.texture : *loop_.fallback_texture.texture);
        EXPECT_TRUE(depth.sampling.depth_compare);
        // The second texture has no such replacement: when its holder is empty, the sampler is not
        // set at all. That is why the uploads are counted here instead of reading the unit back.
        GLint const second_at = use.program().uniform_location("uSceneOcclusionTexture", GL_SAMPLER_2D);
        std::size_t second_binds = 0;
        // Adds 1 for each integer upload aimed at this sampler. The units were unbound at the
        // start of the row, so a present texture has to cause exactly one.
        for (test::gl_call_t const& call : test::gl_calls_named("glUniform1i"))
            second_binds += call.args[0] == second_at;
        EXPECT_EQ(second_binds, c.second_has_texels ? 1u : 0u);
        if (c.second_has_texels) {
            gl::texture_unit_t const& second = sampler_unit(use, "uSceneOcclusionTexture", GL_SAMPLER_2D);
            EXPECT_EQ(second.texture, *scene_occlusion_.texture);
            EXPECT_EQ(second.sampling.filter, std::optional<GLenum>(GL_LINEAR_MIPMAP_NEAREST));
        }
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

// LoadGL has not been called here, so the loop data has no white texture to offer either. The
// binding then has to leave the sampler alone instead of taking a neighbour from the failed
// search.
TEST_F(LitBinding, APoolWithoutTheBevelTextureBindsNoneInItsPlaceWhenTheFallbackIsMissingToo) {
    gfx::TexturePool::Erase(loop_.textures, "flat_ambient_occlusion_bevel_r");
    state().texture_units_.unbind_all();
    test::clear_gl_calls();
    gl::ShaderUse const use = bind("PlayerMaterial", {.flag = 1, .time = 0}, {.value = 0, .mode = 1},
                                   occlusion_depth_, scene_occlusion_);
    GLint const bevel_at = use.program().uniform_location("uFlatAmbientOcclusionTexture", GL_SAMPLER_2D);
    for (test::gl_call_t const& c : test::gl_calls_named("glUniform1i"))
        EXPECT_NE(c.args[0], bevel_at);
    // After the erase aaa_first is the one texture left in the pool, so it is what a search that
    // ignores a miss would hand out.
    for (gl::texture_unit_t const& unit : state().texture_units_.units())
        EXPECT_NE(unit.texture, *pool_texture("aaa_first").texture);
}

// A texture the binding names that is not loaded: the white fallback stands in (no crease
// darkening), never whatever texture the unit held before.
TEST_F(LitBinding, APoolWithoutTheBevelTextureBindsTheWhiteFallback) {
    gfx::TexturePool::Erase(loop_.textures, "flat_ambient_occlusion_bevel_r");
    // Creates the fallback textures, among them the white one looked up next. It has to run before
    // the bind, which is what sets this test apart from the one above.
    loop_.LoadGL();
    gl::GLTextureHolder const* white = loop_.FallbackTexture("emptyTexture2D_R_Fill1");
    // Both checks end the test on failure, because the loop dereferences the holder and its
    // texture.
    ASSERT_NE(white, nullptr);
    ASSERT_TRUE(white->texture.has_value());
    for (int frame = 0; frame < 2; ++frame) {  // the second time without a new warning, same binding
        gl::ShaderUse const use = bind("PlayerMaterial", {.flag = 1, .time = 0}, {.value = 0, .mode = 1},
                                       occlusion_depth_, scene_occlusion_);
        gl::texture_unit_t const& bevel = sampler_unit(use, "uFlatAmbientOcclusionTexture", GL_SAMPLER_2D);
        EXPECT_EQ(bevel.texture, *white->texture);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    // The game's own texture pool, when the context names one, is where the binding looks.
    gfx::TexturePool game_textures;
    gl::GLTextureHolder own = test::make_texture_from(2, 2, GL_RED, {90, 90, 90, 90});
    // The GL name is noted before the holder is handed to the pool, so the check below does not
    // depend on what the insert does with own.
    GLuint const own_name = *own.texture;
    gfx::TexturePool::InsertOrAssign(game_textures, "flat_ambient_occlusion_bevel_r", own);
    // The pool in loop_ still lacks the bevel texture, so finding this one proves that the binding
    // has looked in the context's pool.
    context_.textures = &game_textures;
    gl::ShaderUse const use = bind("PlayerMaterial", {.flag = 1, .time = 0}, {.value = 0, .mode = 1},
                                   occlusion_depth_, scene_occlusion_);
    EXPECT_EQ(sampler_unit(use, "uFlatAmbientOcclusionTexture", GL_SAMPLER_2D).texture, own_name);
    // game_textures is a local and ends with the test body, while context_ lives on, so the
    // pointer is cleared before it can dangle.
    context_.textures = nullptr;
}

}  // namespace
