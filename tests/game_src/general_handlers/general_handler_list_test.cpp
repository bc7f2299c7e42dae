// The loading step that creates the game's handlers, seen in the globals after a real loading run: the
// menu's pages in their order, an id of each handler's own, and the starting state the handlers are
// created with.

#include "game_src/general_handlers/general_handler_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "game_src/die_or_ski.h"
#include "game_src/gamemenu/gamemenu_state.h"
#include "game_src/gamemenu/handler_gamemenu.h"
#include "game_src/general_handlers/flow_handler.h"
#include "game_src/general_handlers/igeneral_handler.h"
#include "game_src/general_handlers/multiplayer_handler.h"
#include "game_src/globals.h"
#include "math_src/vec.h"
#include "support/game_run.h"
#include "util_src/object_id.h"

namespace {

class HandlerCreation : public ::testing::Test, public test::GameFixture {
public:
    template <typename Handler>
    Handler const& Find(std::string const& name) {
        game::IGeneralHandler const* found = game::FindHandlerByName(g().general_handlers_, name);
        auto const* handler = dynamic_cast<Handler const*>(found);
        if (handler == nullptr)
            throw std::runtime_error("no handler " + name + " of its class");
        return *handler;
    }
};

TEST_F(HandlerCreation, EveryHandlerIsLoadedWithAnIdOfItsOwnAndTheMenuHasItsPagesInOrder) {
    std::int32_t const before = util::next_object_id();
    ASSERT_TRUE(FinishLoadingDirectly());
    std::int32_t const after = util::next_object_id();
    driver().WaitForWorker();

    auto const& handlers = g().general_handlers_;
    ASSERT_EQ(handlers.size(), 28u);
    std::set<std::int32_t> ids;
    for (auto const& handler : handlers) {
        SCOPED_TRACE(handler->GetName());
        EXPECT_EQ(handler->gl_loaded_, 1);
        // Taken from the process-wide counter while loading: no id taken before or after repeats it.
        EXPECT_GT(handler->Id(), before);
        EXPECT_LT(handler->Id(), after);
        ids.insert(handler->Id());
    }
    EXPECT_EQ(ids.size(), handlers.size());

    std::vector<std::string> pages;
    for (auto const& page : Find<game::Handler_GameMenu>("gamemenu").State().renderers_)
        pages.push_back(page->name_);
    EXPECT_EQ(pages, (std::vector<std::string>{"lower_buttons", "privacy_policy", "joypad_help", "system_info",
                                               "network_info", "credits", "help", "jukebox", "settings", "splash",
                                               "minimap", "inventory", "skins"}));

    auto const& multiplayer = Find<game::Handler_Multiplayer>("multiplayer");
    // Loaded without a "local_playername" preference: the stand-in name, sent as it is.
    EXPECT_EQ(multiplayer.local_player_name(), "LocalPlayer");
    EXPECT_EQ(multiplayer.broadcast_name(), "LocalPlayer");

    std::vector<float> thresholds;
    std::vector<math::Vec4<float>> colours;
    for (game::flow_colour_step_t const& step : Find<game::FlowHandler>("flowhandler").ColourScale()) {
        thresholds.push_back(step.threshold);
        colours.push_back(step.colour);
    }
    EXPECT_EQ(thresholds, (std::vector<float>{0.4f, 0.6f, 0.8f}));
    EXPECT_EQ(colours, (std::vector<math::Vec4<float>>{{1, 0.5f, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 1}}));
}

}  // namespace
