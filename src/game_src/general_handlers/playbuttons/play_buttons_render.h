#pragma once
// The play buttons' sprites and texts in the frame's 2D layers: the steering markers, every button of
// the list (with its controller glyph while a controller is in use), the lift-ride prompt with its
// rounded box and the sport question.
//
// Worker thread, in the render-data job after the same frame's update.

#include <optional>
#include <string_view>

namespace game {

struct FrameInfoMutator;
struct PlayButtonsState;
struct SessionInfo;

void DrawPlayButtons(SessionInfo const& info, FrameInfoMutator& frame, PlayButtonsState const& state);

// The glyph drawn under a button with this texture while a controller is in use; none for buttons
// that no controller key reaches.
std::optional<std::string_view> ControllerGlyphFor(std::string_view button_texture);

// The fade factor of the steering markers by the number of sessions started: 1 at 0, 0.4 from 5 on.
float MarkerStartsAlpha(unsigned num_session_starts);

}  // namespace game
