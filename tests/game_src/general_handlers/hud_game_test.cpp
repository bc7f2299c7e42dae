// The whole game on Firnhorn, its HUD read from the frames it builds: a run of the slalom (a timed
// gate challenge) shows "Time", "Gate" and "Target" in 2D layer 1 and, finished, its result with a
// medal; a first trial finished shows "Trial completed" over the ski-pass notice; a crash names its
// cause. The runs are scripted through the event history, so the test stays short. Each screen is
// written as a PNG (test::HeadlessGL::write_png) for a person to look at; ZUV_HUD_WINDOW=WxH sets
// the window (480x270 without it) to look at other shapes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "game_src/die_or_ski.h"
#include "game_src/events/event_history.h"
#include "game_src/events/game_event.h"
#include "game_src/frame/frame_info.h"
#include "game_src/general_handlers/challenges/challenge_goals.h"
#include "game_src/globals.h"
#include "game_src/player/player_state.h"
#include "game_src/scene/scene_info.h"
#include "game_src/session/game_data.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/session/session_state.h"
#include "gfx_src/fonts.h"
#include "gfx_src/text_layout.h"
#include "support/game_run.h"

namespace {

using game::EEvent;

std::pair<int, int> Window() {
    int w = 480, h = 270;
    if (char const* size = std::getenv("ZUV_HUD_WINDOW"))
        std::sscanf(size, "%dx%d", &w, &h);
    return {w, h};
}

class HudGame : public ::testing::Test, public test::GameFixture {
public:
    HudGame()
        : GameFixture(
              {.prefs_name = "hud_game",
               .preferences = "is_sport_selected:1\nnum_session_starts:3\nplayer_sport:1\n"
                              "start_location:firnhorn\n",
               .env = {.width = Window().first, .height = Window().second, .fixed_step_ns = 16'666'667}}) {}

    std::uint32_t ChallengeNamed(std::string const& name) {
        auto const& challenges = immortal().scene_info_->challenges_;
        for (std::size_t i = 0; i < challenges.size(); ++i)
            if (challenges[i].name_ == name)
                return static_cast<std::uint32_t>(i);
        ADD_FAILURE() << "no challenge " << name;
        return 0;
    }

    // Whether the newest frame's layer holds `text` laid out in `font` (the same glyphs of the same
    // font) inside the screen.
    ::testing::AssertionResult Shows(std::size_t layer, std::u32string const& text, std::string_view font) {
        for (int tries = 0; tries < 60; ++tries) {
            if (ready_frame_t frame = TakeNewestFrame())
                return Holds(*frame, layer, text, font);
            Frame();  // a busy worker may have none ready at this moment
        }
        return ::testing::AssertionFailure() << "no frame";
    }

    ::testing::AssertionResult Holds(game::FrameInfo const& frame, std::size_t layer,
                                     std::u32string const& text, std::string_view font) {
        gfx::TextDrawItem probe;
        gfx::LayoutText(probe, text.data(), text.size(), font, {0.0f, 0.0f}, gl().width(), gl().height(),
                        {1.0f, 1.0f, 1.0f}, 40.0f, 1.0f, 0);
        for (gfx::TextDrawItem const& item : frame.layers_[layer].texts) {
            if (item.font != probe.font || item.texture_rects.size() != probe.texture_rects.size() ||
                !std::equal(item.texture_rects.begin(), item.texture_rects.end(), probe.texture_rects.begin(),
                            [](auto const& a, auto const& b) { return a.x == b.x && a.y == b.y; }))
                continue;
            math::Vec4<float> const b = item.bounds;
            if (b.x < 0.0f || b.y < 0.0f || b.z > static_cast<float>(gl().width()) ||
                b.w > static_cast<float>(gl().height()))
                return ::testing::AssertionFailure()
                       << "off the screen: " << b.x << " " << b.y << " " << b.z << " " << b.w;
            shown_.push_back(b);
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure()
               << frame.layers_[layer].texts.size() << " texts, none of them it";
    }

    // The session's animated texts that begin with `start`.
    bool Saying(std::u32string const& start, std::u32string const& also = {}) {
        for (auto const& r : immortal().sessionstate_->simple_renderers_)
            if (r.text_ && r.text_->text.starts_with(start) &&
                r.text_->text.find(also) != std::u32string::npos)
                return true;
        return false;
    }

    // Whether two pixel rectangles (x0, y0, x1, y1) share area.
    static bool Overlap(math::Vec4<float> a, math::Vec4<float> b) {
        return a.x < b.z && b.x < a.z && a.y < b.w && b.y < a.w;
    }

    std::vector<math::Vec4<float>> shown_;  // the bounds of every text Shows found, pixels

    std::string Shot(char const* name) {
        return std::string(name) + "_" + std::to_string(gl().width()) + "x" + std::to_string(gl().height());
    }
};

TEST_F(HudGame, AGateRunShowsItsValuesAndMedalATrialItsCompletionAndACrashItsCause) {
    ASSERT_TRUE(FinishLoading());
    history().PushEmpty(EEvent::MenuClosed, now());
    Frames(3);

    // The slalom started where the rider stands.
    std::uint32_t const slalom = ChallengeNamed("Firnhorn Slalom");
    math::Vec3<float> const at = game::GetPlayerCenterPosition(immortal().players_[0]);
    game::GameEvent start;
    game::MakeEventChallengeStarted(start, slalom, 0, 7, 0, now(), at, {0.0f, 0.0f, 0.0f});
    history().PushEvent(std::move(start));
    game::GameEvent gate0;
    game::MakeEventChallengeStep(gate0, slalom, now());
    history().PushEvent(std::move(gate0));
    Frames(40);
    EXPECT_TRUE(Shows(1, U"Time", "staatliches"));
    EXPECT_TRUE(Shows(1, U"Gate", "staatliches"));
    EXPECT_TRUE(Shows(1, U"Target", "staatliches"));
    EXPECT_TRUE(Shows(1, U"-", "contrailone"));
    // The HUD's texts keep apart from each other and from the play buttons.
    ASSERT_EQ(shown_.size(), 4u);
    game::WorkerIdle const idle = driver().WaitForWorker();
    game::play_button_rects_t const buttons = g().game_data_.play_button_rects_;
    float const w = static_cast<float>(gl().width()), h = static_cast<float>(gl().height());
    for (std::size_t i = 0; i < shown_.size(); ++i) {
        for (std::size_t j = i + 1; j < shown_.size(); ++j)
            EXPECT_FALSE(Overlap(shown_[i], shown_[j])) << i << " and " << j;
        for (math::Rect<float> const& r : {buttons.participants, buttons.rewind, buttons.play, buttons.map,
                                           buttons.random_challenge, buttons.backpack})
            EXPECT_FALSE(Overlap(shown_[i], {r.x0 * w, r.y0 * h, r.x1 * w, r.y1 * h})) << i;
    }
    gl().write_png(Shot("hud_gate_run"));

    // Its last gate passed: the run finishes, first on this mountain, faster than every medal time.
    std::size_t const gates = immortal().scene_info_->challenges_[slalom].gates_.size();
    game::GameEvent last;
    game::FillEvent<EEvent::ChallengeStep>(
        last, now(), game::kNoEventPosition,
        game::ns_events::challenge_step_t{.challenge = slalom,
                                          .gate = static_cast<std::uint32_t>(gates - 1)});
    history().PushEvent(std::move(last));
    Frames(20);
    ASSERT_EQ(history().OfType(EEvent::ChallengeResult).size(), 1u);
    EXPECT_TRUE(Saying(U"New challenge finished!", U"Gold!"));
    bool const portrait = gl().width() < gl().height();  // the medal on a line of its own
    EXPECT_TRUE(
        Shows(1, portrait ? U"New challenge finished!\nGold!" : U"New challenge finished! Gold!", "lobster"));
    gl().write_png(Shot("hud_gate_results"));
    history().PushEmpty(EEvent::PopupClosed, now());
    Frames(90);  // the result's text gone; the menu opened on the map
    history().PushEmpty(EEvent::MenuClosed, now());
    Frames(3);

    // A first trial finished at level 1.
    std::uint32_t const trial = ChallengeNamed("Kicker Air Time");
    game::ChallengeFinishedData data{
        .challenge_index = trial, .old_level = 0, .new_level = 1, .result = 3.5f};
    game::GameEvent finished;
    game::FillEvent<EEvent::ChallengeResult>(finished, now(), at, game::ToResultPayload(data));
    history().PushEvent(std::move(finished));
    Frames(30);
    history().PushEmpty(EEvent::PopupStep, now());  // a tap: the notice jumps ahead
    Frames(30);
    EXPECT_TRUE(Saying(U"Trial completed\n\nResult:"));
    EXPECT_TRUE(Shows(1, U"\"Kicker Air Time\"", "staatliches"));  // the ski-pass notice
    gl().write_png(Shot("hud_trial_completed"));
    history().PushEmpty(EEvent::PopupClosed, now());
    Frames(3);

    // A flat landing: its name fades in between 1 s and 2 s after the crash.
    game::GameEvent crash;
    game::FillEvent<EEvent::Crash>(crash, now(), at, game::ns_events::byte_t<29>{2});
    history().PushEvent(std::move(crash));
    Frames(150);
    EXPECT_TRUE(Shows(1, U"Flat landing", "lobster"));
    gl().write_png(Shot("hud_crash"));
}

}  // namespace
