#include "game_src/general_handlers/general_handler.h"

#include <gtest/gtest.h>

#include <boost/any.hpp>

#include <memory>
#include <string>
#include <utility>

#include "game_src/frame/frame_info.h"
#include "game_src/frame/render_frame.h"
#include "game_src/general_handlers/detail/general_handler_impl.h"
#include "game_src/session_fixture.h"
#include "kestel_src/input_state.h"

namespace game_test {

// How often this very record was filled, and by how much each time.
struct fills_t {
    int total = 0;
    int times = 0;
};

}  // namespace game_test

template class game::GeneralHandler<game_test::fills_t>;

namespace {

using game_test::fills_t;

class FillingHandler final : public game::GeneralHandler<fills_t> {
public:
    FillingHandler(std::string name, int step) : GeneralHandler(std::move(name)), step_(step) {}

private:
    void CreateRenderData(game::SessionInfo const&, game::FrameInfoMutator&, fills_t& data) override {
        data.total += step_;
        ++data.times;
    }

    int step_;
};

// Two handlers of one record type in one frame, filled by the render-data job twice: each finds
// its own record, refilled rather than made again.
TEST(GeneralHandler, EachHandlerFindsItsOwnRecordInTheFrame) {
    test::SessionFixture s;
    auto& handlers = s.globals().general_handlers_;
    handlers.push_back(std::make_unique<FillingHandler>("ones", 1));
    handlers.push_back(std::make_unique<FillingHandler>("tens", 10));
    auto const& ones = static_cast<FillingHandler const&>(*handlers[0]);
    auto const& tens = static_cast<FillingHandler const&>(*handlers[1]);
    auto frame = std::make_unique<game::FrameInfo>();
    EXPECT_EQ(ones.RenderDataIn(*frame), nullptr);  // not built yet

    kestel::input_state const input;
    for (float t : {1.0f, 2.0f}) {
        s.Frame(t);
        game::CreateFrameRenderData(s.context(), *frame, t, 1.0f / 60.0f, input);
    }
    ASSERT_NE(ones.RenderDataIn(*frame), nullptr);
    ASSERT_NE(tens.RenderDataIn(*frame), nullptr);
    EXPECT_EQ(ones.RenderDataIn(*frame)->total, 2);
    EXPECT_EQ(tens.RenderDataIn(*frame)->total, 20);
}

// A slot the handler did not make (empty, or holding another type) is reported by an empty
// record, filled as usual, never by a failed cast; a record of its own type is kept.
TEST(GeneralHandler, ASlotWithoutItsRecordGetsAnEmptyOne) {
    struct case_t {
        char const* what;
        boost::any slot;
        int times_after;
    };
    case_t cases[] = {
        {"empty", boost::any(), 1},
        {"another type", boost::any(7), 1},
        {"its own record", boost::any(fills_t{.total = 4, .times = 4}), 5},
    };
    test::SessionFixture s;
    auto frame = s.Frame(1.0f);
    game::FrameInfo info;
    game::FrameInfoMutator mutator{info};
    FillingHandler handler("h", 1);
    for (case_t& c : cases) {
        handler.impl_create_render_data(frame->info, mutator, c.slot);
        fills_t const* record = boost::any_cast<fills_t>(&c.slot);
        ASSERT_NE(record, nullptr) << c.what;
        EXPECT_EQ(record->times, c.times_after) << c.what;
    }
    // In a built frame, a record of another type under the handler's id is none of its own.
    info.handler_render_data_.push_back({.handler_id = handler.Id(), .data = boost::any(7)});
    EXPECT_EQ(handler.RenderDataIn(info), nullptr);
}

}  // namespace
