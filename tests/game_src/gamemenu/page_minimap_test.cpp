// The map page's reads of the viewed mountain's map data: only while it is the current page, without
// waiting, each record once; a mountain whose files are missing is shown as unavailable and the menu
// goes on.

#include "game_src/gamemenu/page_minimap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game_src/gamemenu/gamemenu_fixture.h"
#include "game_src/gamemenu/gamemenu_state.h"
#include "game_src/gamemenu/minimap_database.h"
#include "game_src/gamemenu/minimap_render_util.h"
#include "game_src/multiplayer/multiplayer_session.h"
#include "game_src/scene/scene_info.h"
#include "game_src/session/session_state.h"
#include "misc_src/live_file.h"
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
    // The lift icons the map places on the icon layer.
    std::size_t LiftIcons() {
        std::size_t n = 0;
        for (gfx::SpriteItem const& q : m_.Draw(m_.last_time()).layers_[1].sprites_rgba)
            n += q.texture.view().starts_with("minimap_icon_lift") ? 1 : 0;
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
    // The map itself now shows the mountain, its lifts among it, instead of the mountain's line.
    EXPECT_EQ(MountainLines(), 0u);
    EXPECT_GT(LiftIcons(), 0u);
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

// The room's other riders are marked on the map of the mountain they ride, where they ride, and not
// on another mountain's map; the local player is not among them.
TEST_F(MapPage, TheRoomsOtherRidersAreMarkedOnTheLoadedMountainOnly) {
    m_.session().immortal().scene_info_ = std::make_unique<game::ns_scene::SceneInfo>();
    game::client_uid_t const local = m_.data().local_id_;
    game::client_uid_t const other = local + 7;
    auto room = std::make_unique<game::MultiplayerSession>();
    room->participants_.local_id_ = local;
    for (game::client_uid_t id : {local, other}) {
        room->participants_.insert_client(id);
        room->FindOrAddFrame(id).snapshots.emplace_back();
    }
    game::MultiplayerSession& session = *room;
    m_.state().multiplayer_ = std::move(room);
    m_.ShowPage(m_.last_time(), game::ns_gamemenu::kPageMinimap);
    for (int i = 0; i < 3; ++i) {
        Step();
        Db().Wait();
    }
    auto const firnhorn =
        Db().get_sceneinfo(game::SceneHeader("firnhorn"), game::ESceneBuildQuality::GQ3, game::EReadPolicy::NoWait);
    ASSERT_TRUE(firnhorn);
    // Both in the middle of the mountain; only the other one is marked.
    math::Vec3<float> const middle = (firnhorn->bounds_.min + firnhorn->bounds_.max) * 0.5f;
    for (game::ParticipantFrame& f : session.frames_)
        f.shown_position = middle;
    for (int i = 0; i < 30; ++i)
        Step();
    auto markers = [this] {
        std::vector<gfx::SpriteItem> found;
        for (gfx::SpriteItem const& q : m_.Draw(m_.last_time()).layers_[3].sprites_red)
            if (q.texture.view() == "multiplayer_participant_r")
                found.push_back(q);
        return found;
    };
    std::vector<gfx::SpriteItem> const here = markers();
    ASSERT_EQ(here.size(), 1u);
    math::Vec3<float> const c = game::ParticipantColor(other);
    EXPECT_NEAR(here[0].color.x, 0.5f * (1.0f + c.x), 1e-5f);
    EXPECT_NEAR(here[0].color.z, 0.5f * (1.0f + c.z), 1e-5f);
    EXPECT_GT(here[0].color.w, 0.9f);  // the page has faded in
    math::Vec2<float> const centre{0.5f * (here[0].destination.x0 + here[0].destination.x1),
                                   0.5f * (here[0].destination.y0 + here[0].destination.y1)};
    EXPECT_GT(centre.x, 0.0f);
    EXPECT_LT(centre.x, 1.0f);
    EXPECT_GT(centre.y, 0.0f);
    EXPECT_LT(centre.y, 1.0f);

    View(2);
    for (int i = 0; i < 3; ++i) {
        Step();
        Db().Wait();
    }
    Step();
    ASSERT_EQ(State().mountain_, "kaltsee");
    EXPECT_TRUE(markers().empty());
}

TEST_F(MapPage, ATapOnALiftSelectsItAndItsButtonPinsTheLiftStart) {
    m_.ShowPage(m_.last_time(), game::ns_gamemenu::kPageMinimap);
    for (int i = 0; i < 3; ++i) {
        Step();
        Db().Wait();
    }
    for (int i = 0; i < 40; ++i)
        Step();
    game::ns_gamemenu::MinimapState const& s = State().map_;
    ASSERT_TRUE(State().ready_);
    EXPECT_FALSE(s.leftinfo_.texts_.empty());  // the overview
    EXPECT_FALSE(s.highlight_.has_value());
    auto const info = Db().get_sceneinfo(game::SceneHeader("firnhorn"), game::ESceneBuildQuality::GQ3,
                                         game::EReadPolicy::NoWait);
    ASSERT_NE(info, nullptr);
    ASSERT_FALSE(info->lifts_.empty());
    auto const& lift = info->lifts_[0];

    // A tap right on the lift's middle pole.
    math::Camera const camera = game::ns_minimap::MakeMinimapCamera({1280, 720}, s.cam_current_);
    math::Vec3<float> const pole = lift.linear_curve_[lift.linear_curve_.size() / 2];
    math::Vec2<float> const at = camera.WorldToScreen(s.wpos_to_mappos_(pole));
    float const t = m_.last_time() + test::MenuFixture::kStep;
    m_.Update(t, test::MenuFixture::TouchAt(at, kestel::einput_phase::began));
    m_.Update(t + test::MenuFixture::kStep, test::MenuFixture::TouchAt(at, kestel::einput_phase::ended));
    ASSERT_EQ(s.highlight_, (game::ns_gamemenu::highlight_t{.lidx_ = 0}));
    EXPECT_TRUE(s.cam_target_ != s.cam_saved_);  // framed on the lift
    EXPECT_TRUE(m_.Sounds().size() >= 1u);
    for (int i = 0; i < 12; ++i)
        Step();
    // The panel shows the lift; the button offers the pin, as the lift was never ridden.
    EXPECT_FALSE(s.leftinfo_.texts_.empty());
    EXPECT_TRUE(s.leftinfo_.flags_.empty());
    EXPECT_EQ(s.lower_center_button_.label_, U"Place map pin at lift start");
    EXPECT_FLOAT_EQ(s.lower_center_button_.alpha_, 1.0f);
    EXPECT_FALSE(m_.state().map_pin_wpos_.has_value());

    float const t2 = m_.last_time() + test::MenuFixture::kStep;
    m_.Update(t2, test::MenuFixture::TouchAt({0.5f, 0.88f}, kestel::einput_phase::began));
    auto const pressed = m_.Update(t2 + test::MenuFixture::kStep,
                                   test::MenuFixture::TouchAt({0.5f, 0.88f}, kestel::einput_phase::ended));
    ASSERT_TRUE(m_.state().map_pin_wpos_.has_value());
    EXPECT_EQ(*m_.state().map_pin_wpos_, lift.linear_curve_.front());
    EXPECT_TRUE(test::MenuFixture::Has(pressed, game::EEvent::MenuClosed));
    EXPECT_GT(s.pin_scale_, 3.5f);  // placed at 4, then one update of easing back
    // The shipped tables define every key the page and its panel read.
    for (std::string const& key : misc::live_file::missing_keys())
        EXPECT_FALSE(key.starts_with("minimap.")) << key;
}

TEST_F(MapPage, ATapAwayFromEverythingSelectsNothingAndNextMountainSwitches) {
    m_.ShowPage(m_.last_time(), game::ns_gamemenu::kPageMinimap);
    for (int i = 0; i < 3; ++i) {
        Step();
        Db().Wait();
    }
    for (int i = 0; i < 5; ++i)
        Step();
    game::ns_gamemenu::MinimapState const& s = State().map_;
    // The first mountain of three: only "Next mountain".
    std::size_t side = 0;
    for (auto const& b : s.frame_buttons_)
        if (b.id_ == 2) {
            ++side;
            EXPECT_EQ(b.label_, U"Next mountain");
        }
    EXPECT_EQ(side, 1u);
    float const t = m_.last_time() + test::MenuFixture::kStep;
    m_.Update(t, test::MenuFixture::TouchAt({0.9f, 0.79f}, kestel::einput_phase::began));
    auto const events = m_.Update(t + test::MenuFixture::kStep,
                                  test::MenuFixture::TouchAt({0.9f, 0.79f}, kestel::einput_phase::ended));
    EXPECT_FALSE(s.highlight_.has_value());
    bool switched = false;
    for (game::GameEvent const& e : events)
        if (auto const* p = e.PayloadIf<game::EEvent::MinimapScene>()) {
            switched = true;
            EXPECT_EQ(p->scene_index, 1u);
            EXPECT_EQ(p->value, 1u);
        }
    EXPECT_TRUE(switched);
    EXPECT_FLOAT_EQ(s.slide_target_, 101.0f);
}

// The panel shows the viewed mountain's flag. For a moment after a switch the list of all mountains, the last first from 0.3 down in rows of
// 0.03, shows each name (left edge at 0.9) with its country's flag just left of it.
TEST_F(MapPage, AMountainSwitchListsTheMountainsWithTheirFlags) {
    m_.session().immortal().scene_headers_ = std::vector<game::SceneHeader>{
        game::SceneHeader("firnhorn"), game::SceneHeader("kaltsee"), game::SceneHeader("nirgendberg")};
    m_.ShowPage(m_.last_time(), game::ns_gamemenu::kPageMinimap);
    for (int i = 0; i < 3; ++i) {
        Step();
        Db().Wait();
    }
    for (int i = 0; i < 200; ++i)
        Step();  // past the list's fading out after the page's first update
    auto flags_of = [](game::FrameInfo const& frame) {
        std::vector<gfx::SpriteItem> flags;
        for (gfx::SpriteItem const& q : frame.layers_[3].sprites_rgba)
            if (q.texture.view().starts_with("flag_"))
                flags.push_back(q);
        std::sort(flags.begin(), flags.end(),
                  [](auto const& a, auto const& b) { return a.destination.y0 < b.destination.y0; });
        return flags;
    };
    game::FrameInfo const& before = m_.Draw(m_.last_time());
    EXPECT_TRUE(flags_of(before).empty());
    // The panel's own flag beside the country is drawn in its colours, not as a coverage mask.
    auto const named = [](std::vector<gfx::SpriteItem> const& list, std::string_view texture) {
        return std::count_if(list.begin(), list.end(), [&](auto const& q) { return q.texture.view() == texture; });
    };
    EXPECT_EQ(named(before.layers_[4].sprites_rgba, "flag_sui"), 1);
    EXPECT_EQ(named(before.layers_[4].sprites_red, "flag_sui"), 0);
    float const t = m_.last_time() + test::MenuFixture::kStep;
    m_.Update(t, test::MenuFixture::TouchAt({0.9f, 0.79f}, kestel::einput_phase::began));
    m_.Update(t + test::MenuFixture::kStep, test::MenuFixture::TouchAt({0.9f, 0.79f}, kestel::einput_phase::ended));
    for (int i = 0; i < 3; ++i) {
        Step();  // the list waits for the next mountain's records
        Db().Wait();
    }
    Step();
    std::vector<gfx::SpriteItem> const flags = flags_of(m_.Draw(m_.last_time()));
    std::vector<std::string> const expected = {"flag_brenholt", "flag_de", "flag_sui"};  // unknown, Germany, Switzerland
    ASSERT_EQ(flags.size(), expected.size());
    for (std::size_t k = 0; k < flags.size(); ++k) {
        EXPECT_EQ(flags[k].texture.view(), expected[k]);
        EXPECT_NEAR(flags[k].destination.y0, 0.3f + 0.03f * static_cast<float>(k), 0.005f);
        EXPECT_NEAR(flags[k].destination.x1, 0.9f - 0.15f * 0.03f * 720.0f / 1280.0f, 0.005f);
        EXPECT_NEAR(flags[k].destination.y1 - flags[k].destination.y0, 0.03f, 1e-4f);
    }
}

// Two fingers in one input, the first at `a`, the second at `b`, in this phase.
kestel::input_state TwoFingers(math::Vec2<float> a, math::Vec2<float> b, kestel::einput_phase phase) {
    kestel::input_state input;
    for (math::Vec2<float> p : {a, b}) {
        kestel::touch_t t;
        t.pos = p;
        t.prev_pos = p;
        t.start_pos = p;
        t.phase = phase;
        t.uid = static_cast<std::int64_t>(input.touches_rel.size()) + 1;
        input.touches_rel.push_back(t);
    }
    input.primary_phase = phase;
    input.primary_touch_rel = input.touches_rel.back();
    input.peak_touch_count = 2;
    return input;
}

TEST_F(MapPage, SpreadingTwoFingersZoomsInAboutTheirCentreDownToTheMinimum) {
    m_.ShowPage(m_.last_time(), game::ns_gamemenu::kPageMinimap);
    for (int i = 0; i < 3; ++i) {
        Step();
        Db().Wait();
    }
    Step();
    game::ns_gamemenu::MinimapState const& s = State().map_;
    float const fov0 = s.cam_target_.fov_;
    math::Vec2<float> const centre{0.6f, 0.5f};
    auto ground_under_centre = [&] {
        math::Camera const camera = game::ns_minimap::MakeMinimapCamera({1280, 720}, s.cam_current_);
        return game::ns_minimap::PickMapPlane(camera, centre.x, centre.y, 0.0f).value();
    };
    float t = m_.last_time() + test::MenuFixture::kStep;
    m_.Update(t, TwoFingers({0.55f, 0.5f}, {0.65f, 0.5f}, kestel::einput_phase::began));
    float spread = 0.05f;
    math::Vec3<float> anchored{};
    for (int i = 0; i < 40; ++i) {
        spread += 0.01f;
        t += test::MenuFixture::kStep;
        m_.Update(t, TwoFingers(centre - math::Vec2<float>{spread, 0.0f}, centre + math::Vec2<float>{spread, 0.0f},
                                kestel::einput_phase::held));
        if (i == 1)
            anchored = ground_under_centre();
        if (i == 4) {
            EXPECT_TRUE(s.gesture_active_);
            EXPECT_FALSE(s.gesture_parallel_);
            EXPECT_LT(s.cam_target_.fov_, fov0);
            math::Vec3<float> const now = ground_under_centre();
            EXPECT_NEAR(now.x, anchored.x, 2.0f);
            EXPECT_NEAR(now.y, anchored.y, 2.0f);
        }
    }
    EXPECT_FLOAT_EQ(s.cam_target_.fov_, game::ns_gamemenu::MinimapLimits().fov_range.x);
    // Lifting the fingers ends the gesture.
    m_.Update(t + test::MenuFixture::kStep);
    EXPECT_FALSE(s.gesture_active_);
    EXPECT_FALSE(s.anchor_valid_);
}

// Two fingers moving sideways together turn the view about the ground under the screen's centre.
TEST_F(MapPage, TwoFingersMovingSidewaysTogetherTurnTheViewAboutTheCentre) {
    m_.ShowPage(m_.last_time(), game::ns_gamemenu::kPageMinimap);
    for (int i = 0; i < 3; ++i) {
        Step();
        Db().Wait();
    }
    for (int i = 0; i < 30; ++i)
        Step();  // the camera settles
    game::ns_gamemenu::MinimapState const& s = State().map_;
    auto ground_under_centre = [&] {
        math::Camera const camera = game::ns_minimap::MakeMinimapCamera({1280, 720}, s.cam_current_);
        return game::ns_minimap::PickMapPlane(camera, 0.5f, 0.5f, 0.0f).value();
    };
    float const yaw0 = s.cam_current_.yaw_;
    math::Vec3<float> const centre0 = ground_under_centre();
    float t = m_.last_time() + test::MenuFixture::kStep;
    math::Vec2<float> a{0.4f, 0.6f};
    math::Vec2<float> b{0.6f, 0.6f};
    m_.Update(t, TwoFingers(a, b, kestel::einput_phase::began));
    for (int i = 0; i < 10; ++i) {
        t += test::MenuFixture::kStep;
        kestel::input_state input = TwoFingers(a + math::Vec2<float>{0.01f, 0.0f}, b + math::Vec2<float>{0.01f, 0.0f},
                                               kestel::einput_phase::held);
        for (kestel::touch_t& touch : input.touches_rel)
            touch.prev_pos = touch.pos - math::Vec2<float>{0.01f, 0.0f};
        input.primary_touch_rel = input.touches_rel.back();
        a.x += 0.01f;
        b.x += 0.01f;
        m_.Update(t, input);
    }
    EXPECT_TRUE(s.gesture_active_);
    EXPECT_TRUE(s.gesture_parallel_);
    EXPECT_TRUE(s.orbit_pivot_valid_);
    // Moving right turns the map with the fingers: the heading falls by 10 x the fingers' motion
    // (0.1 in all).
    EXPECT_NEAR(s.cam_current_.yaw_ - yaw0, -1.0f, 0.05f);
    // The ground at the pivot stays about under the centre; the eye keeps its height.
    math::Vec3<float> const centre1 = ground_under_centre();
    EXPECT_LT(math::length(math::Vec2<float>{centre1.x - centre0.x, centre1.y - centre0.y}), 60.0f);
    EXPECT_FLOAT_EQ(s.cam_current_.height_, 1200.0f);
    m_.Update(t + test::MenuFixture::kStep);
    EXPECT_FALSE(s.orbit_pivot_valid_);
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
