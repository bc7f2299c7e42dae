/*
 * Drives one minimal menu page through construction, load, update and render data creation, and
 * checks that a single state object passes through them. The page counts its loads and updates in
 * the state and copies the update count into its render data, so the final number shows which
 * state the draw was given. State and render data are held by the caller as boost::any and handed
 * in on each call. The load has to come first, because it fills the state that the other two calls
 * expect to find.
 */
#include "game_src/gamemenu/menu_page.h"

#include <gtest/gtest.h>

#include <boost/any.hpp>

#include <string>

#include "game_src/die_or_ski.h"
#include "game_src/frame/frame_info.h"
#include "game_src/gamemenu/detail/menu_page_impl.h"
#include "game_src/general_handlers/general_handler_load_params.h"
#include "game_src/general_handlers/igeneral_handler.h"
#include "game_src/globals.h"
#include "game_src/loading/load_game.h"
#include "game_src/session_fixture.h"
#include "kestel_src/input_state.h"
#include "util_src/exception.h"

namespace game_test {

struct taps_t {
    int loads = 0;
    int updates = 0;
};
// Starts at -1 so that a draw that never ran differs from one that saw zero updates.
struct drawn_t {
    int updates_seen = -1;
};

}  // namespace game_test

template class game::ns_gamemenu::MenuPage<game_test::taps_t, game_test::drawn_t>;

namespace {

using game_test::drawn_t;
using game_test::taps_t;

class TapPage final : public game::ns_gamemenu::MenuPage<taps_t, drawn_t> {
public:
    TapPage() : MenuPage("taps") {}

private:
    void LoadGL(game::IGeneralHandler_LoadParams&, taps_t& state) override { ++state.loads; }
    // The page is const here, so the count can only live in the state passed in.
    void Update(game::SessionInfo const&, game::SessionMutator&, kestel::input_state const&, taps_t& state,
                game::inputhandled_t&) const override {
        ++state.updates;
    }
    void CreateRenderData(game::SessionInfo const&, game::FrameInfoMutator&, taps_t const& state,
                          drawn_t& data) const override {
        data.updates_seen = state.updates;
    }
};

// The page's state lives in the menu handler's slot from the GL load on: what an update changed is
// what the next render data reads. A page driven before its load is a programming error, reported
// by an exception naming the page rather than by a failed cast.
TEST(MenuPage, TheStateMadeAtTheLoadIsTheOneUpdatedAndDrawn) {
    test::SessionFixture s;
    auto frame = s.Frame(1.0f);
    game::FrameInfo info;
    game::FrameInfoMutator frame_mutator{info};
    kestel::input_state const input;
    game::inputhandled_t handled;
    TapPage page;
    boost::any state;
    boost::any renderdata = page.doConstructRenderData();

    EXPECT_THROW(page.doUpdate(frame->info, frame->mutator, input, state, handled), util::exception);
    // A try block instead of EXPECT_THROW, because the message is inspected as well.
    try {
        page.doCreateRenderData(frame->info, frame_mutator, state, renderdata);
        ADD_FAILURE() << "drawn before its load";
    } catch (util::exception const& e) {
        EXPECT_NE(std::string(e.what()).find("taps"), std::string::npos) << e.what();
    }

    game::GlobalsImpl& g = s.globals();
    // The token returned by this wait is an argument of HandlerLoadParams, so the wait has to come
    // first.
    game::WorkerIdle const idle = g.die_or_ski_->WaitForWorker();
    game::IGeneralHandler_LoadParams params = game::HandlerLoadParams(g, idle);
    page.doLoadGL(params, state);
    page.doUpdate(frame->info, frame->mutator, input, state, handled);
    page.doUpdate(frame->info, frame->mutator, input, state, handled);
    page.doCreateRenderData(frame->info, frame_mutator, state, renderdata);

    // The pointer form of any_cast gives null on a type mismatch, so the test stops here before
    // the value cast below could throw.
    ASSERT_NE(boost::any_cast<taps_t>(&state), nullptr);
    EXPECT_EQ(boost::any_cast<taps_t>(state).loads, 1);
    ASSERT_NE(boost::any_cast<drawn_t>(&renderdata), nullptr);
    // The rejected update before the load counted nothing; the two after it give 2.
    EXPECT_EQ(boost::any_cast<drawn_t>(renderdata).updates_seen, 2);
}

}  // namespace
