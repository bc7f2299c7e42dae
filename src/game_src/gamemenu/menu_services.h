#pragma once
// What the game menu gives its pages: the page ids and the page cycle, the menu's requests (show a
// page, close the menu), each page's fade and horizontal slide, the controller cursor's rules, and
// the choice of a picture variant by aspect.
//
//   float const dx = game::ns_gamemenu::GetPageSlideOffset(info, game::ns_gamemenu::kPageSplash);
//   if (released_on_next) game::ns_gamemenu::RequestShowPage(info, mutator, *GetNextPage(current));
//
// The menu is open while the newest of MenuOpened and MenuClosed is an opening; the current page is
// the newest MenuPage event's page, the title page without one. Geometry is in fractions of the
// screen (x right, y down); a page adds its slide offset, in screen widths, to every x it draws.
// Pure functions of their arguments; the requests run inside an update (worker thread).

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "game_src/events/menu_page_ids.h"
#include "game_src/session/game_data.h"
#include "math_src/vec.h"

namespace kestel {
struct input_state;
}

namespace game {

class EventHistory;
struct SessionInfo;
struct SessionMutator;

namespace ns_gamemenu {

// Every page id, increasing.
inline constexpr std::array<std::uint8_t, 12> kPageIds = {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12};
// The pages the bottom bar steps through; the backpack and the skins (11, 12) are a pair of their own.
inline constexpr std::array<std::uint8_t, 10> kPageCycle = {0, 1, 2, 3, 4, 5, 6, 7, 9, 10};

bool InPageCycle(std::uint8_t page);
// The page after `page` in the cycle (none after the map), 12 after 11, none for any other id.
std::optional<std::uint8_t> GetNextPage(std::uint8_t page);
// The page before `page` in the cycle (none before 0), 11 before 12, none for any other id.
std::optional<std::uint8_t> GetPreviousPage(std::uint8_t page);

// The page's alpha in `fades`; 0 for a page without an entry.
float PageAlpha(std::span<PageFade const> fades, std::uint8_t page);

// The page's horizontal offset in screen widths while the current page changes: the page coming in
// slides from the side of the page it replaces (1 - alpha from the right when it has the higher id),
// the page going out slides away to the other side. 0 within 1 s of the menu opening or closing, for
// a change between a page of the cycle and one outside it, and for every other page. `now` in game
// seconds.
float PageSlideOffset(EventHistory const& history, float now, std::span<PageFade const> fades, std::uint8_t page);
// The same for this update's history, time and page fades.
float GetPageSlideOffset(SessionInfo const& info, std::uint8_t page);

// Pushes the page-shown event of `page`, plays the menu click and logs "Menu shows page <page>".
void RequestShowPage(SessionInfo const& info, SessionMutator& mutator, std::uint8_t page);
// Pushes the menu-closed event and plays the menu click.
void RequestCloseMenu(SessionInfo const& info, SessionMutator& mutator);

// The pages that draw an opaque background over the whole screen: the map.
inline constexpr std::array<std::uint8_t, 1> kCoveringPages = {kPageMinimap};
// How fully the menu covers the screen: the largest fade of a covering page times the menu's own
// fade (`menu_alpha`), so the scene behind stays drawn while either still fades.
float MenuCover(std::span<PageFade const> fades, float menu_alpha);

// Every fade moves 5 per second toward 1 for the current page of an open menu, toward 0 for the rest,
// so a page change cross-fades in 0.2 s. `dt` in seconds.
void StepPageFades(std::span<PageFade> fades, std::uint8_t current, bool menu_open, float dt);

// The controller cursor after one step: a full stick moves it 1.25 screen heights per second in both
// directions (x scaled by height over width of `screen`, pixels, a zero side read as 1), and it stays
// in [0, 1]. `stick` after the dead zone.
math::Vec2<float> StepJoypadCursor(math::Vec2<float> cursor, math::Vec2<float> stick, float dt,
                                   math::Vec2<float> screen);
// The cursor's click of this frame from the face buttons that click with it (left and bottom) and
// key slot 0: 4 when one was released, else 2 when one is held, else 1 when one went down, else 0.
std::uint8_t JoypadClickKind(kestel::input_state const& input);

// A variant of a picture for one aspect (width over height in pixels).
struct AspectTexture {
    float ratio = 1.0f;
    std::string_view name;
};
// The variant whose ratio is nearest to `aspect` (the earlier of equals); "" for an empty list.
std::string_view PickClosestAspectTexture(std::span<AspectTexture const> choices, float aspect);
// The same for the rectangle's aspect in pixels on a w x h screen; the last variant for a rectangle
// without height.
std::string_view PickClosestAspectTexture(AspectTexture const* begin, AspectTexture const* end,
                                          math::Rect<float> const& rect, float w, float h);

// The nine rounded button backgrounds, by aspect: the menu's buttons and the play buttons' prompts.
inline constexpr std::array<AspectTexture, 9> kRoundedBackgrounds = {{
    {2.0f, "glyph_rect_rounded1_ratio02_r"},
    {3.0f, "glyph_rect_rounded1_ratio03_r"},
    {4.0f, "glyph_rect_rounded1_ratio04_r"},
    {5.0f, "glyph_rect_rounded1_ratio05_r"},
    {6.0f, "glyph_rect_rounded1_ratio06_r"},
    {8.0f, "glyph_rect_rounded1_ratio08_r"},
    {10.0f, "glyph_rect_rounded1_ratio10_r"},
    {12.0f, "glyph_rect_rounded1_ratio12_r"},
    {16.0f, "glyph_rect_rounded1_ratio16_r"},
}};
// The same shapes filled solid: boxes behind texts and unticked items.
inline constexpr std::array<AspectTexture, 9> kRoundedSolidBackgrounds = {{
    {2.0f, "glyph_rect_rounded0_ratio02_r"},
    {3.0f, "glyph_rect_rounded0_ratio03_r"},
    {4.0f, "glyph_rect_rounded0_ratio04_r"},
    {5.0f, "glyph_rect_rounded0_ratio05_r"},
    {6.0f, "glyph_rect_rounded0_ratio06_r"},
    {8.0f, "glyph_rect_rounded0_ratio08_r"},
    {10.0f, "glyph_rect_rounded0_ratio10_r"},
    {12.0f, "glyph_rect_rounded0_ratio12_r"},
    {16.0f, "glyph_rect_rounded0_ratio16_r"},
}};

// The screen in pixels as the 2D layers use it, each side at least 1.
math::Vec2<float> MenuScreenSize(SessionInfo const& info);
// The pixel height the menu's texts are sized by: the screen's height, but at most 0.9 of its width,
// so that a portrait screen's texts keep to its width.
float MenuTextHeight(math::Vec2<float> screen);
// The text height, in screen heights, at which `text` in `font` spans at most `max_width` screen
// widths on `screen` (pixels): `size` when it fits at that height, else smaller in proportion, so a
// label keeps to its button on a narrow screen. Measured by laying the text out (the fonts must be
// registered); a text that measures no width keeps `size`.
float TextSizeWithin(std::u32string_view text, std::string_view font, float size, float max_width,
                     math::Vec2<float> screen);

}  // namespace ns_gamemenu
}  // namespace game
