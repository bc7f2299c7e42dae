// The item renderers' model files parsed ahead of their loading steps: what a load takes from the
// parse made ahead, what it still parses itself, and the buffers the renderers fill either way.

#include "game_src/renderers/model_prefetch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "game_src/renderers/item_renderer_list.h"
#include "game_src/renderers/loaded_models.h"
#include "gfx_src/mesh_map.h"
#include "gfx_src/multi_obj_vbo.h"
#include "gfx_src/obj_loader.h"
#include "gfx_src/texture_pool.h"
#include "gl_src/gl_global_state.h"
#include "support/test_support.h"
#include "util_src/exception.h"

namespace {

using game::EModelFormat;
using game::ModelPrefetch;
using game::model_file_t;

// A model told apart by the one corner its fake parse gives it.
gfx::ObjVBO Marked(float mark) {
    gfx::ObjVBO model;
    model.corners = {{mark, 0.0f, 0.0f}};
    return model;
}

// A parse for the listed files of the tests: "a.obj" and "b.obj" parse (marked 1 and 2, counted),
// "missing.obj" is not in the assets, "broken.obj" does not parse.
struct fake_parse_t {
    std::atomic<int> calls{0};
    std::optional<gfx::ObjVBO> operator()(model_file_t const& file) {
        ++calls;
        if (file.file == "missing.obj")
            return std::nullopt;
        if (file.file == "broken.obj")
            throw std::runtime_error("broken.obj: not a model");
        return Marked(file.file == "a.obj" ? 1.0f : 2.0f);
    }
};

TEST(ModelPrefetch, EachListedEntryIsTakenOnceAndAnythingElseIsLeftToTheCaller) {
    fake_parse_t parse;
    model_file_t const a{.file = "a.obj"};
    model_file_t const b_smooth{.file = "b.obj", .flatness = 0.1f};
    ModelPrefetch ahead({a, b_smooth, a}, 2, [&parse](model_file_t const& f) { return parse(f); });

    struct take_t {
        model_file_t file;
        std::optional<float> mark;  // none: nothing taken
    };
    std::vector<take_t> const takes{
        {b_smooth, 2.0f},
        {{.file = "b.obj"}, std::nullopt},  // another flatness is another parse
        {{.file = "b.obj", .format = EModelFormat::ThreeFrames, .flatness = 0.1f}, std::nullopt},
        {a, 1.0f},
        {a, 1.0f},  // listed twice
        {a, std::nullopt},
        {b_smooth, std::nullopt},
        {{.file = "c.obj"}, std::nullopt},
    };
    for (std::size_t i = 0; i < takes.size(); ++i) {
        std::optional<gfx::ObjVBO> const model = ahead.Take(takes[i].file);
        ASSERT_EQ(model.has_value(), takes[i].mark.has_value()) << i;
        if (model) {
            ASSERT_EQ(model->corners.size(), 1u);
            EXPECT_EQ(model->corners[0].x, *takes[i].mark) << i;
        }
    }
    EXPECT_EQ(parse.calls.load(), 3);
    EXPECT_EQ(ahead.untaken(), std::vector<std::string>{});
    EXPECT_EQ(ahead.misses(), 5u);
}

// A listed file the assets lack is left to the caller, who fails as without the parse ahead; a file
// that does not parse fails its take with the parse's own error.
TEST(ModelPrefetch, AMissingFileFallsBackToTheCallerAndABrokenOneFailsItsTake) {
    fake_parse_t parse;
    ModelPrefetch ahead({{.file = "missing.obj"}, {.file = "broken.obj"}, {.file = "a.obj"}}, 1,
                        [&parse](model_file_t const& f) { return parse(f); });
    EXPECT_FALSE(ahead.Take({.file = "missing.obj"}).has_value());
    try {
        (void)ahead.Take({.file = "broken.obj"});
        ADD_FAILURE() << "the broken file's take did not throw";
    } catch (std::runtime_error const& e) {
        EXPECT_STREQ(e.what(), "broken.obj: not a model");
    }
    EXPECT_TRUE(ahead.Take({.file = "a.obj"}).has_value());
    EXPECT_EQ(ahead.untaken(), std::vector<std::string>{});
}

// With the real parse: a file not in the assets gives nothing ahead and the reader's own error
// after, the same as a read without the parse ahead.
TEST(ModelPrefetch, AFileNotInTheAssetsFailsTheReadAsWithoutTheParseAhead) {
    model_file_t const missing{.file = "no_such_model_anywhere.obj"};
    ModelPrefetch ahead({missing}, 1);
    EXPECT_THROW((void)game::ReadModelFile(nullptr, missing), util::exception);
    EXPECT_THROW((void)game::ReadModelFile(&ahead, missing), util::exception);
    EXPECT_EQ(ahead.untaken(), std::vector<std::string>{});
    EXPECT_EQ(ahead.misses(), 1u);
}

// The destructor stops a long list part way (a quit during loading does not wait for all of it).
TEST(ModelPrefetch, DroppingItUntakenStopsTheParsing) {
    std::atomic<int> calls{0};
    {
        ModelPrefetch ahead(std::vector<model_file_t>(10000, {.file = "a.obj"}), 2,
                            [&calls](model_file_t const&) -> std::optional<gfx::ObjVBO> {
                                ++calls;
                                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                return Marked(1.0f);
                            });
    }
    EXPECT_LT(calls.load(), 10000);
}

struct loaded_renderers_t {
    gfx::MeshMap meshes;
    gfx::TexturePool textures;
    game::item_renderers_t renderers;

    explicit loaded_renderers_t(ModelPrefetch* ahead) : renderers(game::CreateGameItemRenderers()) {
        for (auto& renderer : renderers)
            game::LoadGameItemRenderer(*renderer, meshes, textures, ahead);
    }
};

class ItemRendererModels : public ::testing::Test {
protected:
    void SetUp() override { gl::GLGlobalState::construct(gl::GLHardwareInfo::MakeGL()); }
    void TearDown() override { gl::GLGlobalState::teardown(); }

    test::HeadlessGL context_{16, 16};
};

// Every renderer loads, with the baked models parsed ahead, into buffers byte for byte those of
// parsing each model in its own load; the list parsed ahead is exactly what the loads read.
TEST_F(ItemRendererModels, ModelsParsedAheadFillTheBuffersAsParsingInTheLoads) {
    loaded_renderers_t const in_the_loads(nullptr);
    ModelPrefetch ahead(game::ItemRendererModelFiles(), 3);
    loaded_renderers_t const parsed_ahead(&ahead);

    EXPECT_EQ(ahead.misses(), 0u);
    EXPECT_EQ(ahead.untaken(), std::vector<std::string>{});
    ASSERT_EQ(in_the_loads.renderers.size(), parsed_ahead.renderers.size());
    for (std::size_t i = 0; i < in_the_loads.renderers.size(); ++i) {
        EXPECT_TRUE(in_the_loads.renderers[i]->IsLoaded()) << i;
        EXPECT_TRUE(parsed_ahead.renderers[i]->IsLoaded()) << i;
    }
    ASSERT_EQ(in_the_loads.meshes.names(), parsed_ahead.meshes.names());
    EXPECT_EQ(in_the_loads.meshes.names(), (std::vector<std::string>{"3f", "vnf"}));
    for (std::size_t i = 0; i < in_the_loads.meshes.names().size(); ++i) {
        SCOPED_TRACE(in_the_loads.meshes.names()[i]);
        test::ExpectSameBuffer(in_the_loads.meshes.buffers()[i], parsed_ahead.meshes.buffers()[i]);
    }
}

}  // namespace
