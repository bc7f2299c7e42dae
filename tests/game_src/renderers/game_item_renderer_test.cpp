#include "game_src/renderers/game_item_renderer.h"

#include <gtest/gtest.h>

#include <boost/any.hpp>

#include <memory>

#include "game_src/frame/frame_info.h"
#include "game_src/frame/render_frame.h"
#include "game_src/renderers/detail/game_item_renderer_impl.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/session_fixture.h"
#include "kestel_src/input_state.h"

namespace game_test {

struct tree_fills_t {
    int times = 0;
};

}  // namespace game_test

template class game::GameItemRenderer<game_test::tree_fills_t>;

namespace {

using game::EGameItemBaseType;
using game_test::tree_fills_t;

class TreeFiller final : public game::GameItemRenderer<tree_fills_t> {
public:
    TreeFiller() : GameItemRenderer(EGameItemBaseType::Tree) {}
    void doEdited(game::GameItemRendererParams_Edited&) override {}

private:
    void CreateRenderData(game::GameItemRendererParams_CreateRenderData&, tree_fills_t& data) override {
        ++data.times;
    }
};

// Another tree renderer of another record type, as a test or an earlier session leaves in a
// pooled frame info.
class OtherTreeRenderer final : public game::IGameItemRenderer {
public:
    OtherTreeRenderer() : IGameItemRenderer(EGameItemBaseType::Tree) {}
    boost::any doConstructRenderData() const override { return 1.5f; }
    void doCreateRenderData(game::GameItemRendererParams_CreateRenderData&) override {}
    void doEdited(game::GameItemRendererParams_Edited&) override {}
};

// A frame info reused after the renderer of its base type changed keeps the slot the first one
// made: the renderer that follows gets a record of its own in it, refilled from then on, and the
// render passes find that record.
TEST(GameItemRenderer, AFrameInfoReusedByAnotherRendererGetsTheNewRenderersRecord) {
    test::SessionFixture s;
    game::item_renderers_t& renderers = s.immortal().item_renderers_;
    auto frame = std::make_unique<game::FrameInfo>();
    kestel::input_state const input;
    auto const run = [&](float t) {
        s.Frame(t);
        game::CreateFrameRenderData(s.context(), *frame, t, 1.0f / 60.0f, input);
    };

    renderers.push_back(std::make_unique<OtherTreeRenderer>());
    run(1.0f);
    EXPECT_EQ(TreeFiller::RenderDataIn(*frame, EGameItemBaseType::Tree), nullptr);  // a float is there

    renderers.back() = std::make_unique<TreeFiller>();
    run(2.0f);
    run(3.0f);
    tree_fills_t const* record = TreeFiller::RenderDataIn(*frame, EGameItemBaseType::Tree);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->times, 2);
    EXPECT_EQ(TreeFiller::RenderDataIn(*frame, EGameItemBaseType::House), nullptr);
}

}  // namespace
