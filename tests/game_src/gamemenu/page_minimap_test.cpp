// The map page's reads of the viewed mountain's map data: only while it is the current page, without
// waiting, each record once; a mountain whose files are missing is shown as unavailable and the menu
// goes on.

#include "game_src/gamemenu/page_minimap.h"

#include <gtest/gtest.h>

#include <cmath>

#include "game_src/gamemenu/gamemenu_fixture.h"
#include "game_src/gamemenu/gamemenu_state.h"
#include "game_src/gamemenu/minimap_database.h"
#include "game_src/session/misc_immortal_data.h"
#include "support/test_support.h"

namespace {

using game::EMapRecordState;
using game::ns_gamemenu::MapPageState;

// The menu open on the title over a scene list of two demo mountains with a missing one between
// them, the first one loaded.
class MapPage : public ::testing::Test {
protected:
    MapPage() {
        m_.session().immortal().scene_headers_ =
            std::vector<game::SceneHeader>{game::SceneHeader("firnhorn"), game::SceneHeader("nirgendberg"),
                                           game::SceneHeader("kaltsee")};
        m_.session().immortal().current_scene_index_ = 0;
        m_.OpenMenu(0.0f);
        m_.RunUntil(0.5f);
    }
    game::MinimapDatabase& Db() { return *m_.session().globals().minimap_database_; }
    MapPageState const& State() {
        auto const& s = m_.handler().State();
        return boost::any_cast<MapPageState const&>(s.states_.at(s.Find("minimap")));
    }
    void Step() { m_.Update(m_.last_time() + test::MenuFixture::kStep); }
    // The texts on the menu's layer centred where the page writes the viewed mountain's line.
    std::size_t MountainLines() {
        std::size_t n = 0;
        for (gfx::TextDrawItem const& t : m_.Draw(m_.last_time()).layers_[3].texts)
            if (std::abs(0.5f * (t.bounds.y + t.bounds.w) - 0.56f * 720.0f) < 3.0f)
                ++n;
        return n;
    }
    void View(std::uint64_t index) {
        game::GameEvent e;
        game::FillEvent<game::EEvent::MinimapScene>(e, m_.last_time(), game::kNoEventPosition,
                                                    game::ns_events::minimap_scene_t{.scene_index = index});
        m_.history().PushEvent(std::move(e));
    }

    test::MenuFixture m_;
};

TEST_F(MapPage, ReadsTheViewedMountainOnlyWhileCurrentAndWithoutWaiting) {
    game::SceneHeader const firnhorn("firnhorn");
    EXPECT_EQ(Db().sceneinfo_state(firnhorn), EMapRecordState::Absent);  // the title page asks for nothing
    EXPECT_EQ(MountainLines(), 0u);

    m_.ShowPage(m_.last_time(), game::ns_gamemenu::kPageMinimap);
    Step();
    EXPECT_NE(Db().sceneinfo_state(firnhorn), EMapRecordState::Absent);
    EXPECT_EQ(Db().minimap_state(firnhorn), EMapRecordState::Absent);  // asked once the scene info is in
    EXPECT_FALSE(State().ready_);
    EXPECT_EQ(State().mountain_, "firnhorn");

    Db().Wait();
    Step();
    Db().Wait();
    Step();
    EXPECT_TRUE(State().ready_);
    EXPECT_FALSE(State().unavailable_);
    EXPECT_EQ(Db().minimap_state(firnhorn), EMapRecordState::Loaded);
    EXPECT_EQ(Db().sceneinfo_state(game::SceneHeader("kaltsee")), EMapRecordState::Absent);  // not viewed
    EXPECT_EQ(MountainLines(), 1u);
}

TEST_F(MapPage, AMountainWithoutFilesIsShownUnavailableAndTheOthersStillLoad) {
    test::LogCapture log;
    m_.ShowPage(m_.last_time(), game::ns_gamemenu::kPageMinimap);
    View(1);
    for (int i = 0; i < 3; ++i) {
        ASSERT_NO_THROW(Step());
        Db().Wait();
    }
    ASSERT_NO_THROW(Step());
    EXPECT_EQ(State().mountain_, "nirgendberg");
    EXPECT_TRUE(State().unavailable_);
    EXPECT_FALSE(State().ready_);
    EXPECT_EQ(log.lines_with("Mountain nirgendberg is unavailable").size(), 1u) << log.text();
    EXPECT_EQ(MountainLines(), 1u);

    View(2);
    for (int i = 0; i < 2; ++i) {
        Step();
        Db().Wait();
    }
    Step();
    EXPECT_EQ(State().mountain_, "kaltsee");
    EXPECT_TRUE(State().ready_);
    EXPECT_FALSE(State().unavailable_);
}

TEST(ViewedScene, WithoutAMinimapSceneEventTheLoadedMountainIsViewed) {
    test::MenuFixture m;
    m.session().immortal().scene_headers_ = std::vector<game::SceneHeader>{game::SceneHeader("firnhorn"),
                                                                           game::SceneHeader("kaltsee")};
    m.session().immortal().current_scene_index_ = 1;
    auto frame = m.session().Frame(1.0f);
    auto const viewed = game::ns_gamemenu::ReadViewedScene(frame->info, *m.session().globals().minimap_database_);
    EXPECT_EQ(viewed.index, 1u);
    ASSERT_NE(viewed.header, nullptr);
    EXPECT_EQ(viewed.header->firstname_, "kaltsee");
    EXPECT_EQ(viewed.scene_info, nullptr);  // asked now, found later
    EXPECT_EQ(viewed.minimap, nullptr);
}

}  // namespace
