// The net renderer: the fence material and thickness an item text chooses, the merging of fabric
// draw ranges, and a whole frame's render data over a small scene of nets: which model batches the
// poles, rails and stones go to (with how many instances) and which fabric ranges are drawn.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "game_src/camera/camera_update.h"
#include "game_src/frame/frame_info.h"
#include "game_src/frame/render_frame.h"
#include "game_src/renderers/net_renderer.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/scene/game_item.h"
#include "gfx_src/multi_obj_vbo.h"
#include "kestel_src/input_state.h"
#include "game_src/session_fixture.h"

namespace {

using S = game::EGameItemSub;
using M = game::ENetPoleMaterial;
using V3 = math::Vec3<float>;
using game::ns_framedata::NetFabricDraw;

// ---- Item texts

struct text_case_t {
    std::vector<char const*> texts;  // of the polyline's items, in order
    M material;
    float first;
    float second;
};

TEST(NetItemText, TheLastTextNamingAMaterialOrNumbersWins) {
    std::vector<text_case_t> const cases = {
        {{"", ""}, M::Wood, 1.0f, 1.0f},
        {{"metalfence 2 0.5"}, M::MetalFence, 2.0f, 0.5f},
        {{"0.8"}, M::Wood, 0.8f, 1.0f},
        // Keywords are tried in a fixed order, case-insensitively: redwood before plank.
        {{"Plank and RedWood"}, M::RedWood, 1.0f, 1.0f},
        {{"birch metalpipe"}, M::Birch, 1.0f, 1.0f},
        {{"whitewood"}, M::WhiteWood, 1.0f, 1.0f},
        {{"metalpipe"}, M::MetalPipe, 1.0f, 1.0f},
        {{"planks"}, M::Plank, 1.0f, 1.0f},
        // A later text without keyword or number changes nothing; a later one with them does.
        {{"redwood 3", "a fence", "1.5 2 7"}, M::RedWood, 1.5f, 2.0f},
        // Tokens with other characters are not numbers; "-" and "." are allowed.
        {{"x2 3m -0.25"}, M::Wood, -0.25f, 1.0f},
    };
    for (text_case_t const& c : cases) {
        SCOPED_TRACE(c.texts.front());
        game::net_text_choice_t choice;
        for (char const* text : c.texts)
            game::ApplyNetItemText(text, choice);
        EXPECT_EQ(choice.material, c.material);
        EXPECT_FLOAT_EQ(choice.first, c.first);
        EXPECT_FLOAT_EQ(choice.second, c.second);
    }
}

// ---- Fabric draw ranges

struct merge_case_t {
    char const* name;
    std::vector<NetFabricDraw> in;
    std::vector<NetFabricDraw> out;
};

TEST(NetFabricDraws, AdjacentRangesOfOneColourAreDrawnAsOne) {
    V3 const red{1, 0, 0}, blue{0, 0, 1};
    std::vector<merge_case_t> const cases = {
        {"adjacent, same colour", {{red, 30, 30}, {red, 0, 30}}, {{red, 0, 60}}},
        {"a gap between", {{red, 0, 30}, {red, 36, 6}}, {{red, 0, 30}, {red, 36, 6}}},
        {"adjacent, other colour", {{red, 0, 30}, {blue, 30, 6}}, {{blue, 30, 6}, {red, 0, 30}}},
        {"three in a row", {{blue, 12, 6}, {blue, 0, 6}, {blue, 6, 6}}, {{blue, 0, 18}}},
        {"empty ranges dropped", {{red, 0, 0}, {blue, 4, 0}}, {}},
    };
    for (merge_case_t const& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<NetFabricDraw> draws = c.in;
        game::MergeFabricDraws(draws);
        EXPECT_EQ(draws, c.out);
    }
}

// ---- A whole frame

// A session whose entity index holds the nets of a small flat scene around (50, 50), seen by a
// camera from the south, and a net renderer whose six models are entries of a buffer of its own.
struct NetFrame : ::testing::Test {
    test::SessionFixture s;
    std::array<gfx::SubObjVBO, 6> models;
    game::NetRenderer* renderer = nullptr;
    std::unique_ptr<game::FrameInfo> frame = std::make_unique<game::FrameInfo>();

    void SetUp() override {
        auto r = std::make_unique<game::NetRenderer>();
        for (std::size_t i = 0; i < models.size(); ++i)
            r->SetModel(i, &models[i]);
        renderer = r.get();
        s.immortal().item_renderers_.push_back(std::move(r));
        // The season's fence wood and two materials; the others fall back to the base material.
        game::SeasonEnv& season = s.immortal().season_env_;
        season.colors_ = {{"garsgard"}, {{0.4f, 0.3f, 0.2f, 1.0f}}};
        season.materials_ = {{"Hard_Stone0", "net_metalpipe"},
                             {game::EnvMaterial{.color_ = {0.5f, 0.5f, 0.45f, 1.0f}},
                              game::EnvMaterial{.color_ = {0.6f, 0.6f, 0.62f, 1.0f}}}};
        s.immortal().camera_ =
            game::MakePerspectiveCamera(60.0f, 1000.0f, 600.0f, 0.5f, 500.0f, {55, 10, 8}, {55, 60, 1}, {0, 0, 1});
    }

    void Add(S sub, int count, float gap, float scale, V3 at, std::string const& text = {}) {
        for (int i = 0; i < count; ++i) {
            game::GameItem item;
            item.subtype_ = sub;
            item.pos_ = at + V3{gap * static_cast<float>(i), 0.0f, 0.0f};
            item.scale_ = {scale, scale, scale};
            item.text_ = text;
            items.push_back(item);
        }
    }

    game::ns_framedata::NetRenderData const& Run() {
        game::SceneProxy const no_scene;
        game::BuildNetEntities(no_scene, items, *s.immortal().entity_tree_, 1.0f);
        kestel::input_state const input;
        s.Frame(1.0f);
        game::CreateFrameRenderData(s.context(), *frame, 1.0f, 1.0f / 60.0f, input);
        auto const* data = game::NetRenderer::RenderDataIn(*frame, game::EGameItemBaseType::Net);
        EXPECT_NE(data, nullptr);
        return *data;
    }

    // Instances per (model index, colour) of the frame's material batches.
    std::map<std::pair<int, std::array<float, 4>>, std::size_t> Batches() const {
        std::map<std::pair<int, std::array<float, 4>>, std::size_t> out;
        for (auto const& [key, instances] : frame->material_batches_) {
            if (instances.size() == 0)
                continue;
            int model = -1;
            for (std::size_t i = 0; i < models.size(); ++i)
                if (key.mesh == &models[i])
                    model = static_cast<int>(i);
            EXPECT_EQ(key.first_group, 1);
            EXPECT_EQ(key.opaque, 1);
            EXPECT_EQ(key.fixed_param, 1);
            auto const c = key.material.color_;
            out[{model, {c.x, c.y, c.z, c.w}}] += instances.size();
        }
        return out;
    }

    std::vector<game::GameItem> items;
};

TEST_F(NetFrame, PolesRailsAndStonesGoToTheBatchesOfTheirModelAndColour) {
    Add(S::Net_Staket0, 3, 1.0f, 0.25f, {50, 50, 0});                         // wood: 3 posts, 4 rails
    Add(S::Net_Staket1, 2, 1.0f, 0.25f, {50, 54, 0}, "metalpipe");            // 2 posts, 2 rails
    Add(S::Net_Stone0, 3, 2.0f, 1.0f, {50, 58, 0});                           // 2 layers
    Add(S::Net_Red1, 2, 4.0f, 1.0f, {44, 62, 0});                             // 2 poles
    Add(S::Net_GarsGard_Straight0, 1, 1.0f, 1.0f, {60, 50, 0}, "whitewood");  // 1 post
    Add(S::Net_Bridge_RailTypeC0, 2, 3.0f, 2.0f, {60, 56, 0}, "redwood");     // 2 posts, 1 rail
    Add(S::Net_Bridge_RailTypeC1, 2, 3.0f, 2.0f, {60, 62, 0}, "birch");       // drawn by model
    game::ns_framedata::NetRenderData const& data = Run();
    (void)data;
    game::SeasonEnv const& season = s.immortal().season_env_;
    V3 const wood = season.ColorByName("garsgard");
    auto const material_colour = [&](char const* name) {
        auto const c = season.MaterialOrBase(name).color_;
        return std::array<float, 4>{c.x, c.y, c.z, c.w};
    };
    std::map<std::pair<int, std::array<float, 4>>, std::size_t> const expected = {
        {{2, {wood.x, wood.y, wood.z, 1.0f}}, 7},
        {{4, material_colour("net_metalpipe")}, 4},
        {{1, material_colour("Hard_Stone0")}, 2},
        {{0, {1.0f, 0.0f, 0.0f, 1.0f}}, 2},
        {{2, {1.0f, 1.0f, 1.0f, 1.0f}}, 1},
        {{2, {(1.0f + wood.x) / 2.0f, wood.y / 2.0f, wood.z / 2.0f, 1.0f}}, 3},
    };
    EXPECT_EQ(Batches(), expected);
    // The birch railing is handed over per model; every drawn body also casts a shadow.
    std::size_t birch = 0;
    for (auto const& [id, instances] : frame->meshid_batches_)
        birch += instances.size();
    EXPECT_EQ(birch, 3u);
    std::size_t shadows = 0;
    for (auto const& [key, list] : frame->occlusion_batches_)
        shadows += list.size();
    EXPECT_EQ(shadows, 7u + 4u + 2u + 2u + 1u + 3u + 3u);
}

// Nets are drawn as ranges of the shared buffer; a net none of whose poles the camera sees is not.
TEST_F(NetFrame, OnlyNetsWithAPoleInViewAreDrawnAndTheirRangesMerge) {
    Add(S::Net_Orange0, 3, 4.0f, 1.0f, {50, 50, 0});
    Add(S::Net_Orange1, 2, 4.0f, 1.0f, {50, 55, 0});
    Add(S::Net_Blue0, 2, 4.0f, 1.0f, {50, 60, 0});
    Add(S::Net_Red0, 2, 4.0f, 1.0f, {30, 5, 0});  // behind the camera
    game::ns_framedata::NetRenderData const& data = Run();
    ASSERT_EQ(data.fabric_draws.size(), 2u);
    // Blue first (colours sort by red, green, blue), then the two orange nets, adjacent, as one.
    EXPECT_EQ(data.fabric_draws[0].colour, (V3{0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(data.fabric_draws[1].colour, (V3{1.0f, 0.375f, 0.0f}));
    std::vector<std::uint64_t> counts;
    for (std::uint32_t id : s.immortal().entity_tree_->subtype_list(S::Net_Proxy_Fabric)) {
        auto const& net = dynamic_cast<game::ns_entitydata::NetData const&>(*s.immortal().entity_tree_->entity(id).data_);
        if (net.colour.x == 1.0f && net.colour.y > 0.0f)
            counts.push_back(net.vertex_count);
    }
    ASSERT_EQ(counts.size(), 2u);
    EXPECT_EQ(data.fabric_draws[1].vertex_count, counts[0] + counts[1]);
}

TEST_F(NetFrame, ASceneWithoutNetsDrawsNothing) {
    game::ns_framedata::NetRenderData const& data = Run();
    EXPECT_TRUE(data.fabric_draws.empty());
    EXPECT_TRUE(Batches().empty());
}

// A grindable rail bent under the rider is drawn lower by its bend.
TEST_F(NetFrame, ABentRailIsDrawnLowerByItsBend) {
    Add(S::Net_Staket0, 2, 1.0f, 0.25f, {50, 50, 0});
    game::EntityTree& tree = *s.immortal().entity_tree_;
    game::SceneProxy const no_scene;
    game::BuildNetEntities(no_scene, items, tree, 1.0f);
    items.clear();
    std::vector<std::uint32_t> const rails = tree.subtype_list(S::Net_Proxy_HardPole_Railable0);
    ASSERT_EQ(rails.size(), 1u);
    auto& rail = dynamic_cast<game::ns_entitydata::NetPole&>(*tree.entity(rails[0]).data_);
    rail.draw_lift = -0.25f;
    Run();
    std::vector<float> heights;
    for (auto const& [key, instances] : frame->material_batches_)
        for (math::Mat4 const& t : instances.models)
            heights.push_back(t.m[14]);  // transposed: the z translation
    ASSERT_EQ(heights.size(), 4u);  // two posts, the top rail and the lower rail
    EXPECT_NE(std::find(heights.begin(), heights.end(), rail.model.m[11] - 0.25f), heights.end());
}

}  // namespace
