#pragma once
// The help, menu page 6 ("help"): the touch controls in two columns, "Skiing" and "Air tricks", each
// row a gesture with its description and a small phone on which finger marks play the gesture in a
// loop. The page is also a practice area: while it is current it watches the fingers, recognises
// which of the twelve gestures the player just made, lights that row and plays a short sound.
//
// A portrait screen stacks the two columns in one, at half the row height, so that the texts keep
// inside the screen's width.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "game_src/gamemenu/menu_page.h"
#include "math_src/vec.h"

namespace game::ns_gamemenu {

// One frame of a demonstration: which mark each finger shows, how far the marks have moved along
// their texture's direction, and how opaque both are.
struct HelpKeyframe {
    std::string_view left;   // texture, or kHelpNoMark
    std::string_view right;
    std::uint32_t steps = 0;
    float alpha = 0.0f;

    bool operator==(HelpKeyframe const&) const = default;
};
inline constexpr std::string_view kHelpNoMark = "this_is_just_a_placeholder";

// The twelve gestures, in row order: skiing first, then air tricks.
enum class EHelpGesture : std::uint8_t {
    GetSpeed, Turn, Brake, Jump, Slap, QuickTurn,
    Spin, Flip, Crunch, Spread, Roll, Rodeo,
};

// The gesture's demonstration, a constant table looped at 10 frames a second.
std::span<HelpKeyframe const> HelpDemonstration(EHelpGesture gesture);
// The unit direction a mark texture moves in: up (0, -1), down, left, right; (0, 0) for the rest.
math::Vec2<float> HelpMarkDirection(std::string_view texture);

// The rows' dictionary keys: group 0 is "Skiing", group 1 "Air tricks"; row 0 is the header.
std::string_view HelpRowKey(std::size_t group, std::size_t row);
// The gesture of a row (none for a header) and the confirmation sound of a gesture.
std::optional<EHelpGesture> HelpRowGesture(std::size_t group, std::size_t row);
std::string_view HelpGestureSound(EHelpGesture gesture);

enum class ESwipe : std::uint8_t { Still, Up, Down, Left, Right };
// Of still, up, down, left and right (in that order, the earlier on ties), the one whose step of
// 0.05 screen units is nearest the movement `v`.
ESwipe ClassifySwipe(math::Vec2<float> v);

struct help_tap_t {
    float x = 0.0f;
    float y = 0.0f;
    float time = 0.0f;
};

struct HelpState {
    float demo_start_ = 0.0f;                // game seconds when demo_ was recognised
    std::optional<EHelpGesture> demo_;       // the row lit; none before the first gesture
    math::Vec2<float> last_press_pos_{-10000.0f, -10000.0f};
    float last_press_time_ = 0.0f;
    std::vector<help_tap_t> taps_;           // the newest short taps, at most 10
    bool busy_ = false;                      // a gesture was recognised in this touch sequence
};

// The gesture the fingers of `input` make at `now` (game seconds), updating the taps, the last press
// and `busy_` as a frame of the page's update does, but without the sound and the input flag: none
// while a recognised gesture's fingers stay on the screen, and none when `handled`.
std::optional<EHelpGesture> RecogniseHelpGesture(HelpState& state, kestel::input_state const& input, float now,
                                                 bool handled);

class GameMenuRenderer_Help final : public MenuPage<HelpState, dummy_t> {
public:
    GameMenuRenderer_Help() : MenuPage("help") {}

private:
    // A fresh state; loads the finger marks and the phone. Main thread.
    void LoadGL(IGeneralHandler_LoadParams& params, HelpState& state) override;
    void Update(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const& input, HelpState& state,
                inputhandled_t& handled) const override;
    void CreateRenderData(SessionInfo const& info, FrameInfoMutator& frame, HelpState const& state,
                          dummy_t& renderdata) const override;
};

}  // namespace game::ns_gamemenu
