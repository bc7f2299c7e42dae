// The jukebox: where the tracks sit, what a press chooses, and when holding a button brings in the
// playing song's extra layer.

#include "game_src/gamemenu/page_jukebox.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "game_src/audio/music.h"
#include "game_src/events/game_event.h"
#include "game_src/gamemenu/gamemenu_fixture.h"
#include "game_src/gamemenu/gamemenu_state.h"
#include "game_src/saves/preferences_local.h"
#include "game_src/session/session_info.h"

namespace {

using game::ns_gamemenu::JukeboxButtonCentre;
using game::ns_gamemenu::JukeboxState;
using game::ns_gamemenu::kJukeboxTracks;
using kestel::einput_phase;

// Starts with the music volume at index 2 and the jukebox, page 2, settled for a second. A test
// about muted music has to lower the volume itself.
class JukeboxPage : public ::testing::Test {
protected:
    JukeboxPage() {
        Prefs().SetInt("volume_idx_music", 2);
        m_.OpenMenu(0.0f);
        m_.ShowPage(0.0f, 2);
        m_.RunUntil(1.0f);
    }
    game::PreferencesLocal& Prefs() { return m_.session().context().preferences_; }
    JukeboxState const& State() {
        auto const& s = m_.handler().State();
        return boost::any_cast<JukeboxState const&>(s.states_.at(s.Find("jukebox")));
    }
    // A tap on track i; the songs the updates chose, in order.
    std::vector<std::string> Tap(std::size_t i) {
        math::Vec2<float> const c = JukeboxButtonCentre(i);
        float const t = m_.last_time();
        std::vector<std::string> songs;
        // A braced list is evaluated from left to right, so the press, the lift and the update
        // without a touch run in order of time. Collecting the events of the last one too means a
        // song chosen twice would show up as two entries.
        for (auto const& events :
             {m_.Update(t + 0.02f, test::MenuFixture::TouchAt(c, einput_phase::began)),
              m_.Update(t + 0.04f, test::MenuFixture::TouchAt(c, einput_phase::ended)), m_.Update(t + 0.06f)})
            for (game::GameEvent const& e : events)
                if (e.type == game::EEvent::SongChosen)
                    songs.emplace_back(*e.payload.Text());
        return songs;
    }
    float HoldTime() { return m_.data().jukebox_hold_time_; }

    test::MenuFixture m_;
};

TEST_F(JukeboxPage, FifteenKnownSongsInTwoColumnsTheLastAloneOnTheLeft) {
    // Stops here on a wrong count, before the button positions are examined.
    ASSERT_EQ(State().buttons_.size(), 15u);
    std::set<std::string_view> songs;
    auto const known = game::ns_audio::MusicSongNames();
    for (auto const& t : kJukeboxTracks) {
        songs.insert(t.song);
        EXPECT_NE(std::find(known.begin(), known.end(), t.song), known.end()) << t.song;
        EXPECT_FALSE(t.title.empty());
    }
    // A set drops duplicates, so a size of 15 proves that no song is listed twice.
    EXPECT_EQ(songs.size(), 15u);
    // Index 14 sits in the left column at x = 0.25, while index 13 takes the right one at 0.75, so
    // no button stands beside the last.
    EXPECT_FLOAT_EQ(JukeboxButtonCentre(14).x, 0.25f);
    EXPECT_NEAR(JukeboxButtonCentre(14).y, 0.695f, 1e-6f);
    EXPECT_FLOAT_EQ(JukeboxButtonCentre(13).x, 0.75f);
    for (auto const& b : State().buttons_)
        EXPECT_LT(b.rect.y1, 0.86f);  // clear of the bar
    // No choice yet: the menu song, the first track.
    EXPECT_EQ(State().current_index_, 0u);
}

TEST_F(JukeboxPage, APressChoosesItsTrackAndTurnsTheMusicOn) {
    // Muted first, so that the press itself has to bring the volume back to 2; the default of 9
    // would reveal a missing preference.
    Prefs().SetInt("volume_idx_music", 0);
    EXPECT_EQ(Tap(3), std::vector<std::string>{std::string(kJukeboxTracks[3].song)});
    EXPECT_EQ(Prefs().GetUInt("volume_idx_music", 9), 2u);
    EXPECT_EQ(State().current_index_, 3u);
    // The track that plays already: nothing more.
    EXPECT_TRUE(Tap(3).empty());
    // Choosing another track after the repeated press shows that the page still reacts and was
    // only ignoring the track already playing.
    EXPECT_EQ(Tap(14), std::vector<std::string>{std::string(kJukeboxTracks[14].song)});
    EXPECT_EQ(State().current_index_, 14u);
}

// The tap lifts 0.02 s before t, so the hold at t + 0.02 comes 0.04 s after the choice and is too
// early, while the one at t + 0.7 comes 0.72 s after it and counts. From then on each held frame
// moves the time forward.
TEST_F(JukeboxPage, HoldingThePlayingTracksButtonRenewsTheLayerOnlyAfterHalfASecond) {
    Tap(5);
    math::Vec2<float> const playing = JukeboxButtonCentre(5);
    math::Vec2<float> const other = JukeboxButtonCentre(6);
    float const before = HoldTime();
    float t = m_.last_time();
    m_.Update(t + 0.02f, test::MenuFixture::TouchAt(playing, einput_phase::held));
    EXPECT_EQ(HoldTime(), before);  // chosen 0.04 s ago
    m_.Update(t + 0.7f, test::MenuFixture::TouchAt(playing, einput_phase::held));
    EXPECT_FLOAT_EQ(HoldTime(), t + 0.7f);
    m_.Update(t + 0.72f, test::MenuFixture::TouchAt(playing, einput_phase::held));
    EXPECT_FLOAT_EQ(HoldTime(), t + 0.72f);
    // Holding a button that is not the playing track's leaves the time at t + 0.72, the last frame
    // on the right button.
    m_.Update(t + 0.74f, test::MenuFixture::TouchAt(other, einput_phase::held));
    EXPECT_FLOAT_EQ(HoldTime(), t + 0.72f);
    // An update without a touch is enough to forget which button was held.
    m_.Update(t + 0.76f);
    EXPECT_FALSE(State().held_.has_value());
}

}  // namespace
