#pragma once
// The menu's bottom bar ("lower_buttons", no page id): the page names as a carousel along the bottom
// of the screen, the current page's name centred, the previous one at the left edge with "<", the
// next at the right edge with ">", the rest waiting off screen. Releasing a touch or the controller
// cursor on the left or right third of the strip, or releasing a shoulder button, steps to the
// previous or next page of the cycle; releasing on the centre closes the menu. Pages change on
// release, never on press, and only when the press began on the same area.
//
// The bar is the menu's first page, so it sees the input before every other page.

#include <cstdint>
#include <optional>
#include <vector>

#include <boost/container/static_vector.hpp>

#include "game_src/gamemenu/menu_page.h"
#include "gfx_src/text_layout.h"
#include "math_src/vec.h"

namespace game::ns_gamemenu {

struct LowerButton {
    float x_ = 0.0f;  // the label's left edge, screen widths; eased toward its place every update
    std::uint8_t page_id_ = 0;
    gfx::TextDrawItem label_;  // empty while the entry is hidden
};

struct LowerButtonsModernState {
    math::Rect<float> pressed_area_;  // the area the remembered press began on
    std::uint8_t pressed_ = 0;        // 1 while a press that began on the bar is remembered
    boost::container::static_vector<LowerButton, 13> buttons_;
};

// The areas of the bar, each of them only on the pages that have it.
enum class EBarArea : std::uint8_t { Left, Centre, Right };
struct bar_areas_t {
    std::optional<math::Rect<float>> left;
    std::optional<math::Rect<float>> centre;
    std::optional<math::Rect<float>> right;
};
// Which areas exist on page `current` for the strip from y0 to y1: none on the map while it
// highlights (blend above 0.5), only the left one on the map, no left one on the first page of the
// cycle, no right one on its last (none is ever the map here), all three elsewhere.
bar_areas_t BarAreas(std::uint8_t current, float highlight_blend, float y0, float y1);

// The label's target left edge (screen widths) for entry j of width `width` with the current
// page's entry at `sel`, nudged by `nudge`.
float LowerButtonTarget(std::size_t j, std::size_t sel, float width, float nudge);

class GameMenuRenderer_LowerButtonsModern final : public MenuPage<LowerButtonsModernState, dummy_t> {
public:
    GameMenuRenderer_LowerButtonsModern() : MenuPage("lower_buttons") {}

private:
    void LoadGL(IGeneralHandler_LoadParams& params, LowerButtonsModernState& state) override;
    void Update(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const& input,
                LowerButtonsModernState& state, inputhandled_t& handled) const override;
    void CreateRenderData(SessionInfo const& info, FrameInfoMutator& frame,
                          LowerButtonsModernState const& state, dummy_t& renderdata) const override;
};

}  // namespace game::ns_gamemenu
