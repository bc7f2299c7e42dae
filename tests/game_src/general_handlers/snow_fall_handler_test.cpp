// The falling snow: the flakes as pure functions of seed and time, and the handler filling layer 0 while
// a menu page or a popup covers the game, denser while the pointer moves.

#include "game_src/general_handlers/snow_fall_handler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "game_src/events/event_history.h"
#include "game_src/events/game_event.h"
#include "game_src/frame/frame_info.h"
#include "game_src/handler_fixture.h"
#include "kestel_src/input_state.h"

namespace {

using V2 = math::Vec2<float>;

// Two-component fields give the low and high end of a range. The asserts below use these numbers
// directly, such as 100 flakes and alpha from 0.2 to 0.8, so changing one here means changing them
// too.
game::snowflake_params_t Params() {
    return {.count = 100,
            .alpha = {0.2f, 0.8f},
            .size = {0.01f, 0.04f},
            .x_speed = {-0.02f, 0.02f},
            .y_speed = {0.03f, 0.09f},
            .scale_pulse_speed = {1.3f, 1.7f},
            .scale_pulse_amplitude = {0.75f, 0.8f},
            .colour0 = {0.8f, 0.9f, 1.0f, 1.0f},
            .colour1 = {1.0f, 1.0f, 1.0f, 1.0f},
            .sway_frequency = 0.25f,
            .sway_amplitude = 0.4f,
            .alpha_pulse_speed = 5.0f,
            .colour_pulse_speed = 2.0f,
            .rotation_speed = {0.2f, 1.2f}};
}

// The four-iterator form of std::equal also fails on lists of different length. Floats are
// compared exactly, which is right here because the same inputs must give the same bits, and the
// order of the flakes counts as well.
bool SameFlakes(std::vector<gfx::SpriteItem> const& a, std::vector<gfx::SpriteItem> const& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](gfx::SpriteItem const& x, gfx::SpriteItem const& y) {
        return x.texture == y.texture && x.destination == y.destination && x.color == y.color &&
               x.rotation == y.rotation && x.source == y.source;
    });
}

TEST(UpdateSnowflakes, TheSameSeedAndTimeAlwaysGiveTheSameFlakes) {
    V2 const screen{1280.0f, 720.0f};
    struct Case {
        std::int64_t seed;
        float now;
    } const cases[] = {{1234, 0.0f}, {1234, 17.25f}, {6767, 17.25f}, {1234, 5000.5f}};
    for (Case const& c : cases) {
        std::vector<gfx::SpriteItem> const a = game::UpdateSnowflakes({}, c.seed, screen, Params(), c.now);
        // A list full of other flakes is taken over and emptied first.
        std::vector<gfx::SpriteItem> const b =
            game::UpdateSnowflakes(game::UpdateSnowflakes({}, 99, screen, Params(), 3.0f), c.seed, screen, Params(),
                                   c.now);
        // The reused list came in with 100 flakes of seed 99; had they been kept, the comparison
        // with the fresh list would fail on length.
        ASSERT_EQ(a.size(), 100u);
        EXPECT_TRUE(SameFlakes(a, b)) << c.seed << " at " << c.now;
        // The list comes back ordered by texture name and not by flake number, so an index into it
        // does not tell which flake it is.
        EXPECT_TRUE(std::is_sorted(a.begin(), a.end(), [](auto const& x, auto const& y) {
            return x.texture.view() < y.texture.view();
        }));
        // 100 = 14 x 7 + 2, so two of the textures get 15 flakes and the other five, this one
        // among them, get 14.
        EXPECT_EQ(std::count_if(a.begin(), a.end(), [](auto const& f) { return f.texture.view() == "snowflake6_r"; }),
                  14)
            << "flake v takes texture v mod 7";
        for (gfx::SpriteItem const& f : a) {
            // Positions wrap every 1.2 screens and start 0.1 before the edge (x also sways up to 0.4).
            EXPECT_GT(f.destination.y1, -0.1f - 0.04f);
            EXPECT_LT(f.destination.y0, 1.1f);
            // Both colours have an alpha of 1, so the opacity stays in the alpha range of Params()
            // whatever the colour pulse does.
            EXPECT_GE(f.color.w, 0.2f);
            EXPECT_LE(f.color.w, 0.8f);
            EXPECT_EQ(f.source, (math::Rect<float>{0.0f, 0.0f, 1.0f, 1.0f}));
        }
    }
    // Another seed or another moment moves them.
    auto const at = [&](std::int64_t seed, float now) { return game::UpdateSnowflakes({}, seed, screen, Params(), now); };
    EXPECT_FALSE(SameFlakes(at(1234, 17.25f), at(6767, 17.25f)));
    EXPECT_FALSE(SameFlakes(at(1234, 17.25f), at(1234, 17.5f)));
}

// The size range is narrowed to the single value 0.05, so what is left of the variation in width
// and height comes from the pulse alone.
TEST(UpdateSnowflakes, FlakesAreSquareOnTheScreenAndPulseWithinTheirAmplitude) {
    game::snowflake_params_t p = Params();
    p.size = {0.05f, 0.05f};
    p.scale_pulse_amplitude = {1.0f, 1.0f};  // no pulse
    for (gfx::SpriteItem const& f : game::UpdateSnowflakes({}, 1234, {1280.0f, 720.0f}, p, 3.0f)) {
        // Size is a fraction of the screen height: 0.05 x 720 = 36 pixels, which as a width is 36
        // / 1280 = 0.028 of the screen.
        EXPECT_NEAR((f.destination.x1 - f.destination.x0) * 1280.0f, 0.05f * 720.0f, 1e-3f);
        EXPECT_NEAR(f.destination.y1 - f.destination.y0, 0.05f, 1e-6f);
    }
    p.scale_pulse_amplitude = {0.5f, 0.75f};
    // On a square screen width and height fractions have the same scale, so both can be divided by
    // 0.05. The x amplitude is the lower bound for the width and the y amplitude for the height; 1
    // is the upper bound for both.
    for (gfx::SpriteItem const& f : game::UpdateSnowflakes({}, 1234, {1000.0f, 1000.0f}, p, 3.0f)) {
        float const w = (f.destination.x1 - f.destination.x0) / 0.05f;
        float const h = (f.destination.y1 - f.destination.y0) / 0.05f;
        EXPECT_GE(w, 0.5f - 1e-5f);
        EXPECT_LE(w, 1.0f + 1e-5f);
        EXPECT_GE(h, 0.75f - 1e-5f);
        EXPECT_LE(h, 1.0f + 1e-5f);
    }
}

// The second argument is the motion value that StepSnowMotion produces, from 0 to 1. It affects
// the opacity, while the horizontal speed range is passed on unchanged.
TEST(DenseSnowLayer, FifteenTimesTheFlakesFallingAndSpinningTwiceAsFast) {
    game::snowflake_params_t const dense = game::DenseSnowLayer(Params(), 0.5f);
    EXPECT_EQ(dense.count, 1500u);
    EXPECT_FLOAT_EQ(dense.sway_frequency, 0.75f);
    EXPECT_FLOAT_EQ(dense.sway_amplitude, 0.65f);
    EXPECT_EQ(dense.y_speed, (V2{0.06f, 0.18f}));
    EXPECT_EQ(dense.x_speed, Params().x_speed);
    EXPECT_EQ(dense.rotation_speed, (V2{0.4f, 2.4f}));
    // At motion 0.5 the factor is 0.01 + 1.495 = 1.505, so the upper alpha becomes 0.8 x 1.505 =
    // 1.204: the range is not cut off at 1. At motion 0 a hundredth of the opacity is left.
    float const k = 0.01f + 0.5f * 2.99f;
    EXPECT_NEAR(dense.alpha.x, 0.2f * k, 1e-6f);
    EXPECT_NEAR(dense.alpha.y, 0.8f * k, 1e-6f);
    EXPECT_NEAR(game::DenseSnowLayer(Params(), 0.0f).alpha.y, 0.8f * 0.01f, 1e-6f);
}

// The rates are 0.5 per second up and 0.2 per second down. The last two cases would reach 1.4 and
// -0.15 and are held at 1 and 0.
TEST(StepSnowMotion, RisesWhileThePointerMovesAndFallsSlowerAfterwards) {
    EXPECT_FLOAT_EQ(game::StepSnowMotion(0.0f, true, 0.5f), 0.25f);
    EXPECT_FLOAT_EQ(game::StepSnowMotion(0.25f, false, 0.5f), 0.15f);
    EXPECT_FLOAT_EQ(game::StepSnowMotion(0.9f, true, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ(game::StepSnowMotion(0.05f, false, 1.0f), 0.0f);
}

class SnowFall : public ::testing::Test, public test::HandlerFixture<game::Handler_SnowFall> {
protected:
    // The payload must hold a menu_page_t before the event is moved into the history; the event is
    // not usable here afterwards.
    void PushMenuPage(std::uint8_t page, float time) {
        game::GameEvent e;
        e.type = game::EEvent::MenuPage;
        e.time = time;
        e.payload.value.emplace<game::ns_events::menu_page_t>(game::ns_events::menu_page_t{.page = page});
        history().PushEvent(std::move(e));
    }
    // The red-channel sprites of layer 0 in the frame built after an update at `t`.
    std::vector<gfx::SpriteItem> Layer0(float t, kestel::input_state const& input = {}) {
        // Update has to run before Draw, since it takes in the pushed events and the pointer. Each
        // call draws into a fresh frame, so sprites of earlier calls cannot add up, and the list
        // is copied out before that frame is destroyed.
        Update(t, input);
        auto frame = std::make_unique<game::FrameInfo>();
        boost::any slot;
        Draw(t, *frame, slot);
        return frame->layers_[0].sprites_red;
    }
};

TEST_F(SnowFall, SnowFallsInLayer0OnlyWhileAMenuPageOrAPopupCoversTheGame) {
    EXPECT_TRUE(Layer0(1.0f).empty()) << "nothing open";

    history().PushEmpty(game::EEvent::MenuOpened, 1.05f);
    PushMenuPage(3, 1.05f);
    std::vector<gfx::SpriteItem> const page = Layer0(1.1f);
    EXPECT_EQ(page.size(), 100u);
    EXPECT_EQ(handler().first_layer().size(), 100u);
    EXPECT_TRUE(handler().dense_layer().empty());

    // On the help page at the same moment the same flakes are half as opaque.
    PushMenuPage(6, 1.1f);
    // The time is again 1.1, and flakes depend on time and seed, so the two lists can be compared
    // index by index.
    std::vector<gfx::SpriteItem> const help = Layer0(1.1f);
    ASSERT_EQ(help.size(), page.size());
    for (std::size_t i = 0; i < help.size(); ++i) {
        EXPECT_EQ(help[i].destination, page[i].destination);
        EXPECT_NEAR(help[i].color.w, page[i].color.w / 2.0f, 1e-6f);
    }

    // The menu is still open here, so it is the page number alone that stops the snow.
    PushMenuPage(10, 1.2f);
    EXPECT_TRUE(Layer0(1.25f).empty()) << "the map page";

    // The menu is closed first so that the popup is the only thing left that can bring the snow
    // back.
    history().PushEmpty(game::EEvent::MenuClosed, 1.3f);
    game::GameEvent popup;
    game::MakeEventPopup(popup, 0, 0, "popup", 1.3f);
    history().PushEvent(std::move(popup));
    EXPECT_EQ(Layer0(1.35f).size(), 100u) << "a popup";
}

TEST_F(SnowFall, AMovingPointerAddsTheDenseLayerWhichFadesAfterItStops) {
    // No page event follows: an opened menu by itself is enough for the 100 flakes of the first
    // layer.
    history().PushEmpty(game::EEvent::MenuOpened, 0.5f);
    kestel::input_state moving;
    moving.primary_touch_px.prev_pos = {100.0f, 100.0f};
    moving.primary_touch_px.pos = {104.0f, 100.0f};
    float t = 1.0f;
    Layer0(t, moving);  // m rises to 0.5 x step: too little for the dense layer
    EXPECT_EQ(handler().dense_layer().size(), 0u);
    std::size_t drawn = 0;
    // The time advances before each draw, and drawn keeps the count of the last one: 100 flakes of
    // the first layer plus 15 x 100 dense ones.
    for (int i = 0; i < 5; ++i)
        drawn = Layer0(t += kStep, moving).size();
    EXPECT_EQ(handler().dense_layer().size(), 1500u);
    EXPECT_EQ(drawn, 1600u);

    // A pointer that moves 3 pixels or less counts as resting: m falls at 0.2 per second.
    kestel::input_state resting;
    // The pointer moves 3 pixels on each axis, about 4.2 along the diagonal, and still rests, so
    // the limit applies to the axes separately.
    resting.primary_touch_px.prev_pos = {100.0f, 100.0f};
    resting.primary_touch_px.pos = {103.0f, 97.0f};
    float const m = handler().motion();
    Layer0(t += kStep, resting);
    EXPECT_NEAR(handler().motion(), m - 0.2f * kStep, 1e-6f);
    // Six moving updates raised m by about 6 x 0.5 = 3 steps, and each resting one takes off 0.2
    // of a step, so some 15 updates suffice. The bound of 200 keeps the test from hanging if m
    // stops falling.
    for (int i = 0; i < 200 && handler().motion() > 0.0f; ++i)
        Layer0(t += kStep, resting);
    // An exact comparison works because the fall is clamped at 0.
    EXPECT_EQ(handler().motion(), 0.0f);
    EXPECT_EQ(Layer0(t += kStep, resting).size(), 100u);
}

}  // namespace
