// The arrows: where an off-screen marker is pinned on the screen edge, how a marker fades with its
// distance and height, and the map pins.

#include "game_src/general_handlers/arrows_handler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_src/frame/frame_info.h"
#include "game_src/events/game_event.h"
#include "game_src/handler_fixture.h"
#include "game_src/scene/entity_subtypes.h"
#include "game_src/scene/scene_info.h"
#include "game_src/session/misc_immortal_data.h"
#include "math_src/camera.h"

namespace {

using V2 = math::Vec2<float>;
using V3 = math::Vec3<float>;

// A camera at the origin looking along +y, z up, 60 degrees high on a 16:9 screen; the player 10
// ahead, a little below the view axis.
math::Camera TestCamera() {
    math::Camera camera;
    camera.SetPerspective({1280.0f, 720.0f}, {1.0f, 25000.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f},
                          {0.0f, 0.0f, 1.0f}, 60.0f);
    return camera;
}
V3 const kPlayer{0.0f, 10.0f, -2.0f};

TEST(Arrows, OffScreenMarkersArePinnedToTheEdgeTowardsThem) {
    math::Camera const camera = TestCamera();
    struct case_t {
        std::string what;
        V3 point;
        // Expected: x and y within [lo, hi].
        V2 x;
        V2 y;
    };
    std::vector<case_t> const cases = {
        {"on screen: its own projection", {0.0f, 50.0f, 0.0f}, {0.499f, 0.501f}, {0.499f, 0.501f}},
        {"far to the right: the right edge", {500.0f, 50.0f, 0.0f}, {0.999f, 1.0f}, {0.3f, 0.7f}},
        {"far to the left: the left edge", {-500.0f, 50.0f, 0.0f}, {0.0f, 0.001f}, {0.3f, 0.7f}},
        {"high above: the top edge", {0.0f, 50.0f, 900.0f}, {0.4f, 0.6f}, {0.0f, 0.001f}},
        {"behind the camera: the bottom edge", {0.0f, -200.0f, -2.0f}, {0.45f, 0.55f}, {0.999f, 1.0f}},
        {"behind and to the left: the lower left", {-200.0f, -200.0f, -2.0f}, {0.0f, 0.5f}, {0.5f, 1.0f}},
    };
    for (case_t const& c : cases) {
        V2 const s = game::ProjectToScreenOrEdge(camera, kPlayer, c.point);
        EXPECT_GE(s.x, c.x.x) << c.what;
        EXPECT_LE(s.x, c.x.y) << c.what;
        EXPECT_GE(s.y, c.y.x) << c.what;
        EXPECT_LE(s.y, c.y.y) << c.what;
    }
}

TEST(Arrows, AMarkerBehindSlidesAlongTheEdgeAsItMoves) {
    math::Camera const camera = TestCamera();
    float last = -1.0f;
    for (float x = -100.0f; x <= 100.0f; x += 50.0f) {
        V2 const s = game::ProjectToScreenOrEdge(camera, kPlayer, {x, -150.0f, -2.0f});
        EXPECT_GT(s.x, last) << x;
        last = s.x;
    }
}

TEST(Arrows, MarkersFadeWithDistanceAndHeight) {
    struct case_t {
        float distance;
        float height;
        float opacity;
    };
    std::vector<case_t> const cases = {
        {30.0f, 0.0f, 0.7f}, {60.0f, 0.0f, 0.7f}, {90.0f, 0.0f, 0.35f}, {120.0f, 0.0f, 0.0f},
        {200.0f, 0.0f, 0.0f}, {30.0f, 15.0f, 0.35f}, {30.0f, 20.0f, 0.0f}, {90.0f, 15.0f, 0.35f},
    };
    for (case_t const& c : cases)
        EXPECT_NEAR(game::MarkerOpacity(c.distance, c.height), c.opacity, 1e-5f) << c.distance << " " << c.height;
}

// A challenge whose start gate stands 40 units ahead of the player, in view of the session camera.
class GateAhead : public test::HandlerFixture<game::Handler_Arrows> {
public:
    GateAhead() {
        auto info = std::make_unique<game::ns_scene::SceneInfo>();
        game::ChallengeInfo c;
        c.name_ = "Gate Run";
        c.name_u32_ = U"Gate Run";
        c.gates_ = {{{-3.0f, 50.0f, -5.0f}, {3.0f, 50.0f, -5.0f}}, {{-3.0f, 90.0f, -8.0f}, {3.0f, 90.0f, -8.0f}}};
        info->challenges_.push_back(c);
        session().immortal().scene_info_ = std::move(info);
        session().context().immortal_.SetCurrentScene("testberg");
        session().immortal().players_[0].center_ = kPlayer;
        session().context().game_data_.screen_size_ = {1280, 720};
        history().PushEmpty(game::EEvent::MenuClosed, 0.0f);
    }
    std::size_t SpritesIn(game::FrameInfo const& frame, std::size_t layer) {
        auto const& l = frame.layers_[layer];
        return l.sprites_red.size() + l.sprites_alpha.size() + l.sprites_rgba.size();
    }
};

TEST(Arrows, AChallengeStartAheadShowsItsIconAndName) {
    GateAhead s;
    s.Update(2.0f);
    ASSERT_EQ(s.handler().State().challenge_markers.size(), 1u);
    ASSERT_TRUE(s.handler().State().challenge_markers[0].screen.has_value());
    auto frame = std::make_unique<game::FrameInfo>();
    frame->target_sizes_.screen = {1280, 720};
    boost::any slot;
    s.Draw(2.0f, *frame, slot);
    EXPECT_GE(s.SpritesIn(*frame, 1), 1u);  // the challenge's icon
    ASSERT_EQ(frame->layers_[1].texts.size(), 0u);  // 40 units away: beyond the name's 20

    // While a popup shows, nothing.
    s.history().PushEmpty(game::EEvent::PopupOpened, 2.1f);
    s.Update(3.0f);
    auto hidden = std::make_unique<game::FrameInfo>();
    hidden->target_sizes_.screen = {1280, 720};
    boost::any slot2;
    s.Draw(3.0f, *hidden, slot2);
    EXPECT_EQ(s.SpritesIn(*hidden, 1), 0u);
}

// The pins drawn into layer 1: their centres.
std::vector<V2> Pins(game::FrameInfo const& frame) {
    std::vector<V2> out;
    auto const& l = frame.layers_[1];
    for (auto const* list : {&l.sprites_red, &l.sprites_alpha, &l.sprites_rgba})
        for (gfx::SpriteItem const& s : *list)
            if (s.texture.view() == "mappin")
                out.push_back({0.5f * (s.destination.x0 + s.destination.x1),
                               0.5f * (s.destination.y0 + s.destination.y1)});
    return out;
}

class MapPin : public GateAhead {
public:
    MapPin() { immortal().camera_ = TestCamera(); }
    std::vector<V2> DrawPins(float t) {
        auto frame = std::make_unique<game::FrameInfo>();
        frame->target_sizes_.screen = {1280, 720};
        boost::any slot;
        Draw(t, *frame, slot);
        return Pins(*frame);
    }
};

// A pin set on the map shows where it stands, on the screen's edge while it lies off screen; reached, it
// is taken off the map and fades out over a second where it stood.
TEST(Arrows, AMapPinShowsOnTheEdgeUntilReachedThenFadesOut) {
    struct case_t {
        std::string what;
        V3 pin;
        V2 x;  // the pin's centre within these
        V2 y;
    };
    std::vector<case_t> const cases = {
        {"ahead: its own place", {0.0f, 200.0f, -2.0f}, {0.45f, 0.55f}, {0.3f, 0.7f}},
        {"far to the right: the right edge", {900.0f, 100.0f, -2.0f}, {0.95f, 1.0f}, {0.2f, 0.8f}},
        {"behind the camera: the bottom edge", {0.0f, -300.0f, -2.0f}, {0.4f, 0.6f}, {0.9f, 1.0f}},
    };
    for (case_t const& c : cases) {
        MapPin s;
        s.state().map_pin_wpos_ = c.pin;
        s.Update(2.0f);
        std::vector<V2> const pins = s.DrawPins(2.0f);
        ASSERT_EQ(pins.size(), 1u) << c.what;
        EXPECT_GE(pins[0].x, c.x.x) << c.what;
        EXPECT_LE(pins[0].x, c.x.y) << c.what;
        EXPECT_GE(pins[0].y, c.y.x) << c.what;
        EXPECT_LE(pins[0].y, c.y.y) << c.what;
        EXPECT_TRUE(s.state().map_pin_wpos_) << c.what << ": far away, still on the map";
    }

    MapPin s;
    s.state().map_pin_wpos_ = kPlayer + V3{3.0f, 4.0f, 0.0f};  // 5 units away: reached
    s.Update(2.0f);
    EXPECT_FALSE(s.state().map_pin_wpos_) << "a reached pin is taken off the map";
    EXPECT_EQ(s.DrawPins(2.0f).size(), 1u);
    s.Update(2.5f, {}, 0.5f);
    EXPECT_NEAR(s.handler().State().target.fade, 0.5f, 1e-4f);
    EXPECT_EQ(s.DrawPins(2.5f).size(), 1u);
    s.Update(3.1f, {}, 0.6f);
    EXPECT_TRUE(s.DrawPins(3.1f).empty()) << "faded out";

    // A pin taken off the map before it was reached goes at once.
    s.state().map_pin_wpos_ = V3{0.0f, 200.0f, -2.0f};
    s.Update(3.2f);
    EXPECT_EQ(s.DrawPins(3.2f).size(), 1u);
    s.state().map_pin_wpos_.reset();
    s.Update(3.3f);
    EXPECT_TRUE(s.DrawPins(3.3f).empty());
}

// While a top-to-bottom challenge runs, its goal (the last gate) has a pin; other challenges none.
TEST(Arrows, ATopToBottomChallengePinsItsGoal) {
    using S = game::EGameItemSub;
    for (S const sub : {S::SlalomPole_TopToBottom_Trial0, S::SlalomPole_TopToBottom_Trial3,
                        S::SlalomPole_Distance_Hiscore0}) {
        MapPin s;
        s.immortal().scene_info_->challenges_[0].subtype_ = static_cast<std::int32_t>(sub);
        int const id = static_cast<int>(sub);
        s.Update(1.0f);
        EXPECT_TRUE(s.DrawPins(1.0f).empty()) << id << ": no challenge runs";
        game::GameEvent start;
        game::MakeEventChallengeStarted(start, 0, 0, 1, 0, 1.5f, {}, {});
        s.history().PushEvent(std::move(start));
        s.Update(2.0f);
        std::vector<V2> const pins = s.DrawPins(2.0f);
        if (sub == S::SlalomPole_Distance_Hiscore0) {
            EXPECT_TRUE(pins.empty()) << id;
            continue;
        }
        ASSERT_EQ(pins.size(), 1u) << id;
        std::optional<V2> const goal = s.handler().State().goal_pin;
        ASSERT_TRUE(goal) << id;
        EXPECT_LT(math::length(pins[0] - *goal), 1e-4f) << id;
        V2 const last_gate = TestCamera().WorldToScreen({0.0f, 90.0f, -8.0f});
        EXPECT_LT(math::length(*goal - last_gate), 1e-3f) << id;
    }
}

}  // namespace
