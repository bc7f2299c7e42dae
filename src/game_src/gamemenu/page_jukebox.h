#pragma once
// The jukebox, menu page 2 ("jukebox"): the soundtrack as a grid of 15 buttons, one per track, in two
// columns. Pressing a button makes its track the menu's music (and turns the music on when it was
// off); holding the button of the track that plays, from half a second after it was chosen, keeps an
// extra layer of it playing. The playing track's button shows a spinning record.
//
// The buttons are rebuilt by every update in which the page shows; the song choice itself lives in
// the event history (a SongChosen event with the song's name), not in the page.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "game_src/gamemenu/menu_button.h"
#include "game_src/gamemenu/menu_page.h"
#include "math_src/vec.h"

namespace game::ns_gamemenu {

struct JukeboxTrack {
    std::string_view song;      // the music's song name
    std::u32string_view title;  // shown as it is, never translated
};

// The tracks in grid order.
extern std::array<JukeboxTrack, 15> const kJukeboxTracks;

struct JukeboxState {
    std::vector<MenuButton> buttons_;
    std::size_t current_index_ = 0;  // the track of the current song; kept when no track matches
    float alpha_ = 0.0f;             // the page's fade as the last update read it
    std::optional<std::size_t> held_;
    std::optional<math::Rect<float>> held_rect_;
    std::optional<math::Rect<float>> fired_rect_;
    float fire_time_ = 0.0f;
};

// The centre of track i's button: columns at x 0.25 and 0.75, rows from y 0.1 every 0.085.
math::Vec2<float> JukeboxButtonCentre(std::size_t i);

class GameMenuRenderer_Jukebox final : public MenuPage<JukeboxState, dummy_t> {
public:
    GameMenuRenderer_Jukebox() : MenuPage("jukebox") {}

private:
    // A fresh state and, in the running game, the record's texture.
    void LoadGL(IGeneralHandler_LoadParams& params, JukeboxState& state) override;
    void Update(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const& input,
                JukeboxState& state, inputhandled_t& handled) const override;
    void CreateRenderData(SessionInfo const& info, FrameInfoMutator& frame, JukeboxState const& state,
                          dummy_t& renderdata) const override;
};

}  // namespace game::ns_gamemenu
