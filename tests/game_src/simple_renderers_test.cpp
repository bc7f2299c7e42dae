// Simple renderers: animated texts, the feature-spot burst and the light streaks, their geometry
// and their own removal; and the game's texts built on them.

#include <gtest/gtest.h>

#include <cmath>

#include "game_src/general_handlers/game_texts.h"
#include "game_src/session/random_sequences.h"
#include "game_src/renderers/simple_renderers.h"
#include "kestel_src/input_state.h"
#include "session_fixture.h"

namespace {

using game::SimpleAnimatedTextData;

constexpr float kEps = 1e-5f;

// Looks only at the queue of ids to remove. The renderer itself stays in the session's list during
// these tests, so a hit means that its removal was requested, not that it is gone.
bool Removed(test::SessionFixture& s, std::uint32_t id) {
    auto const& ids = s.state().simple_renderers_to_remove_;
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Runs the renderer's update at `time` as the game update does.
void RunUpdate(test::SessionFixture& s, game::SimpleRenderer& r, float time) {
    // Only the update callback runs here; `has_duration_` and `duration_` are not consulted. A
    // removal seen afterwards was therefore requested by the callback, and a renderer without one
    // is left alone.
    auto frame = s.Frame(time);
    kestel::input_state input;
    if (r.update_)
        r.update_(frame->info, frame->mutator, input, r);
}

TEST(AnimatedTextFrame, FadesMovesAndGrowsOverItsDuration) {
    SimpleAnimatedTextData const text{.text = U"Hi",
                                      .fade = {0.1f, 0.8f},
                                      .positions = {{0.0f, 0.5f}, {1.0f, 0.0f}},
                                      .sizes = {0.1f, 0.2f},
                                      .start = 10.0f,
                                      .duration = 2.0f};
    struct Case {
        float now;
        float alpha;
    };
    // The fade values are fractions of the duration. 0.1 * 2 s gives a fade-in of 0.2 s, so 10.1
    // is halfway at 0.5 and 10.2 is full. 0.8 * 2 s puts the start of the fade-out at 11.6, still
    // full, and 11.8 is halfway through the remaining 0.4 s.
    for (Case const c : {Case{10.1f, 0.5f}, Case{10.2f, 1.0f}, Case{11.0f, 1.0f}, Case{11.6f, 1.0f}, Case{11.8f, 0.5f}}) {
        auto const f = game::AnimatedTextFrame(text, c.now, {200.0f, 100.0f});
        ASSERT_TRUE(f.has_value()) << c.now;
        EXPECT_NEAR(f->alpha, c.alpha, 1e-4f) << c.now;
    }
    // Halfway through, position and size are the means of their two ends, scaled by the screen: x
    // 0.5 * 200 = 100, y 0.25 * 100 = 25. The height follows the screen's height, 0.15 * 100 = 15,
    // not its width.
    auto const middle = game::AnimatedTextFrame(text, 11.0f, {200.0f, 100.0f});
    EXPECT_NEAR(middle->position.x, 100.0f, 1e-3f);
    EXPECT_NEAR(middle->position.y, 25.0f, 1e-3f);
    EXPECT_NEAR(middle->height, 15.0f, 1e-3f);

    // Nothing before the start, from the end on, or for an empty text.
    EXPECT_FALSE(game::AnimatedTextFrame(text, 9.99f, {200.0f, 100.0f}));
    EXPECT_FALSE(game::AnimatedTextFrame(text, 12.0f, {200.0f, 100.0f}));
    SimpleAnimatedTextData empty = text;
    empty.text.clear();
    EXPECT_FALSE(game::AnimatedTextFrame(empty, 11.0f, {200.0f, 100.0f}));

    // fade (0, 1): full alpha all along.
    SimpleAnimatedTextData flat = text;
    // Both ramps have zero length here, so the alpha must not come from dividing by a ramp's
    // length. 10.0 is the critical time: the text has just started and must already be at exactly
    // 1.
    flat.fade = {0.0f, 1.0f};
    for (float const now : {10.0f, 10.5f, 11.99f})
        EXPECT_EQ(game::AnimatedTextFrame(flat, now, {1.0f, 1.0f})->alpha, 1.0f) << now;
}

// Runs the text's own update once per case and looks for its id in the removal queue. The end is
// exclusive: start 2 plus duration 1 makes 3.0 already over. An empty text goes even before its
// start, while a text that is merely waiting stays.
TEST(MakeSimpleAnimatedText, RemovesItselfWhenEmptyOverOrDead) {
    test::SessionFixture s;
    SimpleAnimatedTextData const base{.text = U"Hi", .start = 2.0f, .duration = 1.0f};
    struct Case {
        char const* what;
        std::u32string text;
        float now;
        game::EDeadOrAliveText alive;
        bool removed;
    };
    std::vector<Case> const cases = {
        {"starting later", U"Hi", 1.0f, game::EDeadOrAliveText::Alive, false},
        {"running", U"Hi", 2.5f, game::EDeadOrAliveText::Alive, false},
        {"at its end", U"Hi", 3.0f, game::EDeadOrAliveText::Alive, true},
        {"empty", U"", 1.0f, game::EDeadOrAliveText::Alive, true},
        {"dead", U"Hi", 2.5f, game::EDeadOrAliveText::Dead, true},
    };
    float time = 0.0f;
    for (Case const& c : cases) {
        SimpleAnimatedTextData data = base;
        data.text = c.text;
        // Each case at a later history time; the text's own times shift with it.
        time += 10.0f;
        // Start and update time move by the same amount, so `c.now` keeps its meaning relative to
        // a start of 2. In the third case the shift is 30: the text starts at 32 and is updated at
        // 33, exactly its end. These values are exact in a float, so the boundary is hit without
        // rounding.
        data.start += time;
        game::SimpleRenderer r = game::MakeSimpleAnimatedText(
            data, [alive = c.alive](game::SessionInfo const&, game::SimpleRenderer const&) { return alive; });
        EXPECT_NE(r.id_, 0u);
        // The renderer has no lifetime of its own, so the update callback has to request the
        // removal.
        EXPECT_FALSE(r.has_duration_);
        RunUpdate(s, r, time + c.now);
        EXPECT_EQ(Removed(s, r.id_), c.removed) << c.what;
    }
    SimpleAnimatedTextData long_font = base;
    // A font name that is too long is cut to the limit; it does not throw as a sound name does.
    long_font.font = std::string(40, 'f');
    EXPECT_EQ(game::MakeSimpleAnimatedText(long_font, {}).text_->font.size(), SimpleAnimatedTextData::kMaxFontName);
}

TEST(FeatureSpotBeams, StartHorizontalAndDarkThenRiseAndFade) {
    math::Vec3<float> const p{10, 20, 30};
    auto const start = game::simple_renderers::FeatureSpotBeams(0.0f, p);
    for (std::size_t k = 0; k < start.size(); ++k) {
        // Neighbouring beams are an eighth of a turn apart: beam 0 points along x, beam 2 along y.
        // At progress 0 each far end lies 1 unit from the spot and at its height.
        float const angle = static_cast<float>(k) * 0.25f * 3.14159265f;
        EXPECT_NEAR(start[k].to.x - p.x, std::cos(angle), kEps) << k;
        EXPECT_NEAR(start[k].to.y - p.y, std::sin(angle), kEps) << k;
        EXPECT_NEAR(start[k].to.z, p.z, kEps) << k;
        EXPECT_EQ(start[k].from, p);
        EXPECT_EQ(start[k].colour.w, 0.0f);
        EXPECT_EQ(start[k].batch, game::light_beam_t::EBatch::Beams);
    }
    struct Case {
        float a;
        float alpha;
    };
    // The argument is the progress of the animation, not seconds. The alpha peaks at 0.2, reached
    // at 0.05, and is back to 0 by 0.9, before the beams finish their rise at 1.
    for (Case const c : {Case{0.025f, 0.1f}, Case{0.05f, 0.2f}, Case{0.2f, 0.2f}, Case{0.65f, 0.1f}, Case{0.9f, 0.0f}})
        for (auto const& beam : game::simple_renderers::FeatureSpotBeams(c.a, p))
            EXPECT_NEAR(beam.colour.w, c.alpha, 1e-5f) << c.a;

    // At the end: straight up, 21 long, 5 wide at the far end; tinted yellow-white.
    for (auto const& beam : game::simple_renderers::FeatureSpotBeams(1.0f, p)) {
        EXPECT_NEAR(beam.to.z - p.z, 21.0f, 1e-4f);
        EXPECT_NEAR(beam.to.x, p.x, 1e-4f);
        EXPECT_EQ(beam.width_from, 2.0f);
        EXPECT_EQ(beam.width_to, 5.0f);
        // Red and blue are checked as ranges, because the tint may differ slightly from the
        // nominal colour: red at least 0.95, blue within 0.05 of 0.5.
        EXPECT_GE(beam.colour.x, 0.95f);
        EXPECT_NEAR(beam.colour.z, 0.5f, 0.05f + kEps);
    }
}

TEST(LightToSkyStreaks, RiseFromBothEndsAndFade) {
    std::array<math::Vec3<float>, 2> const line = {math::Vec3<float>{0, 0, 100}, math::Vec3<float>{5, 0, 50}};
    struct Case {
        float t;
        float alpha;
    };
    // Here the argument is seconds since the start. The alpha climbs to 0.3 over 0.25 s, so 0.125
    // gives 0.15; it is still full at 3.75 and gone at 4.0. It has to stay at 0 afterwards instead
    // of going negative.
    for (Case const c : {Case{0.0f, 0.0f}, Case{0.125f, 0.15f}, Case{0.25f, 0.3f}, Case{2.0f, 0.3f}, Case{3.75f, 0.3f},
                         Case{4.0f, 0.0f}, Case{4.5f, 0.0f}})
        for (auto const& streak : game::simple_renderers::LightToSkyStreaks(c.t, line, {1, 0.5f, 0}))
            EXPECT_NEAR(streak.colour.w, c.alpha, 1e-5f) << c.t;
    // After one second a streak starts 20 above its end of the line and is 12 long: 100 becomes
    // 120 to 132. The second end rises by the same 20, from 50 to 70.
    auto const streaks = game::simple_renderers::LightToSkyStreaks(1.0f, line, {1, 0.5f, 0});
    EXPECT_EQ(streaks[0].from, (math::Vec3<float>{0, 0, 120}));
    EXPECT_EQ(streaks[0].to, (math::Vec3<float>{0, 0, 132}));
    EXPECT_EQ(streaks[1].from, (math::Vec3<float>{5, 0, 70}));
    EXPECT_EQ(streaks[1].batch, game::light_beam_t::EBatch::Quads);
}

// The two makers end in different ways. The burst has a `duration_` of 20, far beyond its 2 s
// animation, and its update requests removal once 10 + 2 = 12 has passed. The sky streaks have no
// update, so only their `duration_` of 5 s limits them.
TEST(SimpleRendererMakers, LifetimesSelfRemovalAndBeamsAtAGameTime) {
    test::SessionFixture s;
    game::SimpleRenderer burst = game::simple_renderers::make_new_featurespot_anim(10.0f, 2.0f, {1, 2, 3});
    EXPECT_TRUE(burst.has_duration_);
    EXPECT_EQ(burst.duration_, 20.0f);
    RunUpdate(s, burst, 11.9f);
    EXPECT_FALSE(Removed(s, burst.id_));
    RunUpdate(s, burst, 12.1f);
    EXPECT_TRUE(Removed(s, burst.id_));
    ASSERT_TRUE(burst.light_beams_);
    EXPECT_EQ(burst.light_beams_(10.1f).size(), 8u);
    // The beam callbacks take the game time and subtract the start themselves. Here (10.1 - 10) /
    // 2 is progress 0.05, where the alpha is 0.2; for the streaks below, 5 - 3 = 2 s lies in the
    // steady part at 0.3.
    EXPECT_NEAR(burst.light_beams_(10.1f)[0].colour.w, 0.2f, 1e-5f);

    game::SimpleRenderer sky = game::simple_renderers::make_light_to_sky_simple_renderer(3.0f, {}, {1, 1, 1});
    EXPECT_EQ(sky.duration_, 5.0f);
    EXPECT_FALSE(sky.update_);
    EXPECT_EQ(sky.light_beams_(3.0f).size(), 2u);
    EXPECT_NEAR(sky.light_beams_(5.0f)[1].colour.w, 0.3f, 1e-6f);
    EXPECT_NE(sky.id_, burst.id_);
}

TEST(RandomUnitVectorFromTable, IsAUnitVectorFromTwoTableAngles) {
    // The second angle is looked up at i * i + 10, which for 0 is entry 10. For 70000 the square
    // no longer fits 32 bits and wraps to 605032704, so the function must use the same unsigned
    // arithmetic.
    for (std::uint32_t const i : {0u, 45u, 315u, 70000u}) {
        math::Vec3<float> const v = game::RandomUnitVectorFromTable(i);
        EXPECT_NEAR(math::length(v), 1.0f, 1e-5f) << i;
        float const a = game::RandomFloatAt(i) * 50.0f + 10.0f;
        float const b = game::RandomFloatAt(i * i + 10u) * 50.0f + 10.0f;
        // The angles are used as spherical coordinates, a around z and b down from it. The y
        // component is covered only by the length check, which leaves its sign open.
        EXPECT_NEAR(v.z, std::cos(b), 1e-5f) << i;
        EXPECT_NEAR(v.x, std::cos(a) * std::sin(b), 1e-5f) << i;
    }
}

// The game's texts, added to the session's timed list through a mutator.
class GameTextsTest : public ::testing::Test {
protected:
    // The index is the order of adding. Removals are only queued, so a replaced text keeps its
    // place and the next one still gets the following index.
    SimpleAnimatedTextData const& Text(std::size_t i) { return *s_.state().simple_renderers_.at(i).text_; }
    test::SessionFixture s_;
};

TEST_F(GameTextsTest, ASecondBigMessageRemovesTheFirst) {
    auto frame = s_.Frame(5.0f);
    game::ns_game_texts::AddBigMessage(frame->info, frame->mutator, U"One", 2000);
    std::uint32_t const first = s_.state().simple_renderers_.back().id_;
    EXPECT_FALSE(Removed(s_, first));
    game::ns_game_texts::AddBigMessage(frame->info, frame->mutator, U"Two", 2000, {}, 2.0f);
    EXPECT_TRUE(Removed(s_, first));
    std::uint32_t const second = s_.state().simple_renderers_.back().id_;
    EXPECT_FALSE(Removed(s_, second));
    // The stored id must move on to the newer message, whose own id must not be queued. The height
    // also sets the position: 1 - 1.1 * 0.09 = 0.901.
    EXPECT_EQ(s_.globals().game_data_.big_message_id_, second);
    SimpleAnimatedTextData const& two = Text(1);
    EXPECT_NEAR(two.sizes.first, 0.09f, kEps);
    EXPECT_NEAR(two.positions.first.y, 1.0f - 1.1f * 0.09f, kEps);
    EXPECT_EQ(two.duration, 2.0f);
    EXPECT_EQ(two.start, 5.0f);
}

// The language replaces the font while a text is being added, and the result is stored with the
// text. Under "ru" a centred text asking for "staatliches" gets "mplus", while an animated text
// keeps the font it names, or "lobster" if it names none. Under "de" the centred text keeps its
// font too.
TEST_F(GameTextsTest, FontsFollowTheLanguageExceptInAnimatedTexts) {
    s_.globals().game_data_.preferred_language_ = "ru";
    auto frame = s_.Frame(1.0f);
    game::ns_game_texts::AddCenteredText(frame->info, frame->mutator, U"a", 1000, "staatliches", {}, 0.5f, 0.5f, 0.1f,
                                         {1, 1, 1});
    game::ns_game_texts::AddAnimatedText(frame->info, frame->mutator, U"b", 1000, 0, 0, {}, {1, 1, 1}, 1.0f,
                                         "staatliches");
    game::ns_game_texts::AddAnimatedText(frame->info, frame->mutator, U"c", 1000);
    EXPECT_EQ(Text(0).font, "mplus");
    EXPECT_EQ(Text(1).font, "staatliches");
    EXPECT_EQ(Text(2).font, "lobster");

    s_.globals().game_data_.preferred_language_ = "de";
    auto later = s_.Frame(2.0f);
    game::ns_game_texts::AddCenteredText(later->info, later->mutator, U"d", 1000, "staatliches", {}, 0.5f, 0.5f, 0.1f,
                                         {1, 1, 1});
    EXPECT_EQ(Text(3).font, "staatliches");
}

TEST_F(GameTextsTest, AnimatedTextsStackByLineAndStartAfterTheirDelay) {
    auto frame = s_.Frame(3.0f);
    game::ns_game_texts::AddAnimatedText(frame->info, frame->mutator, U"x", 2500, 2, 500, {}, {1, 0, 0}, 2.0f);
    SimpleAnimatedTextData const& t = Text(0);
    // Delay and duration are passed in milliseconds and stored in seconds: 3.0 + 500 / 1000 = 3.5,
    // and 2500 becomes 2.5.
    EXPECT_EQ(t.start, 3.5f);
    EXPECT_EQ(t.duration, 2.5f);
    EXPECT_EQ(t.anchor, 4);
    EXPECT_NEAR(t.positions.first.y, 0.07f, kEps);
    EXPECT_NEAR(t.positions.second.y, 0.063f, kEps);
    EXPECT_NEAR(t.sizes.first, 0.14f, kEps);
    EXPECT_EQ(t.colour, (math::Vec3<float>{1, 0, 0}));
    EXPECT_TRUE(t.shadow);
}

TEST_F(GameTextsTest, WorldTextsStartBesideThePlayerOnScreen) {
    // An identity view-projection puts the world origin at the middle of the screen.
    s_.immortal().camera_.view_projection = math::mat4_identity();
    s_.immortal().players_[0].center_ = {0.2f, 0.4f, 0.0f};
    auto frame = s_.Frame(1.0f);
    game::ns_game_texts::AddWorldText(frame->info, frame->mutator, U"1/3", 2000, 1);
    game::ns_game_texts::AddTrickLineText(frame->info, frame->mutator, U"Flip", 2);
    // The player's centre on screen: x (0.2 + 1) / 2 = 0.6, y (1 - 0.4) / 2 = 0.3. Screen y grows
    // downwards, so adding to y puts a text below the player; the world text begins lower and ends
    // level with the player.
    math::Vec2<float> const player{0.6f, 0.3f};
    SimpleAnimatedTextData const& world = Text(0);
    EXPECT_NEAR(world.positions.first.x, player.x + 0.05f, kEps);
    EXPECT_NEAR(world.positions.first.y, player.y + 0.08f, kEps);
    EXPECT_NEAR(world.positions.second.x, player.x + 0.2f, kEps);
    EXPECT_NEAR(world.positions.second.y, player.y, kEps);
    SimpleAnimatedTextData const& trick = Text(1);
    EXPECT_NEAR(trick.positions.first.x, player.x - 0.1f, kEps);
    EXPECT_NEAR(trick.positions.first.y, player.y + 0.16f + 0.2f, kEps);
    EXPECT_EQ(trick.duration, 3.0f);
}

TEST_F(GameTextsTest, ANewBestGoesWhenAPopupOpens) {
    auto frame = s_.Frame(1.0f);
    game::ns_game_texts::AddNewSceneMaxText(frame->info, frame->mutator, U"New best!");
    // The update works on a copy of the listed renderer. That is enough, because the removal is
    // requested by id.
    game::SimpleRenderer r = s_.state().simple_renderers_.at(0);
    RunUpdate(s_, r, 1.5f);
    EXPECT_FALSE(Removed(s_, r.id_));
    game::GameEvent popup;
    game::MakeEventPopup(popup, 1, 3, "", 1.6f);
    // The run at 1.5 shows that the text survives without a popup, so the removal at 1.7 is put
    // down to this event in the history.
    s_.history().PushEvent(std::move(popup));
    RunUpdate(s_, r, 1.7f);
    EXPECT_TRUE(Removed(s_, r.id_));
}

}  // namespace
