/*
 * Works out which menu page follows which, how far a page has faded and slid, and how cursor,
 * clicks, pictures and text sizes adapt to the screen. Nothing is stored here: the current page
 * comes from the event history, the fades are passed in by the caller, and a request to show a
 * page or close the menu is an event pushed to the mutator's history. StepPageFades moves the
 * fades, and PageSlideOffset turns the same fades into positions, so a page's slide lasts as long
 * as its fade.
 */
#include "game_src/gamemenu/menu_services.h"

#include <algorithm>
#include <cmath>

#include "game_src/events/event_history.h"
#include "game_src/events/game_event.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_mutator.h"
#include "gfx_src/text_layout.h"
#include "kestel_src/input_state.h"
#include "util_src/log.h"

namespace game::ns_gamemenu {
namespace {

// Pages do not slide while the whole menu fades in or out after an opening or a closing this recent.
constexpr float kNoSlideAfterMenuEvent = 1.0f;  // s
constexpr float kFadePerSecond = 5.0f;
constexpr float kCursorHeightsPerSecond = 1.25f;

// Gives the position in kPageCycle, not the id. The two differ after the gap at 8: page 9 sits at
// position 8.
std::optional<std::size_t> CycleIndex(std::uint8_t page) {
    auto const it = std::find(kPageCycle.begin(), kPageCycle.end(), page);
    if (it == kPageCycle.end())
        return std::nullopt;
    return static_cast<std::size_t>(it - kPageCycle.begin());
}

bool Recent(EventHistory const& history, EEvent type, float now) {
    auto const age = history.TimeSinceLast(type, now);
    // An event type without an age counts as not recent.
    return age && *age < kNoSlideAfterMenuEvent;
}

}  // namespace

bool InPageCycle(std::uint8_t page) {
    return CycleIndex(page).has_value();
}

std::optional<std::uint8_t> GetNextPage(std::uint8_t page) {
    if (page == kPageInventory)
        return kPageSkins;
    auto const i = CycleIndex(page);
    // The bound is tested on the position, so page 7 steps to entry 8, which is page 9, and page
    // 10 at position 9 has no successor.
    if (!i || *i + 1 >= kPageCycle.size())
        return std::nullopt;
    return kPageCycle[*i + 1];
}

std::optional<std::uint8_t> GetPreviousPage(std::uint8_t page) {
    if (page == kPageSkins)
        return kPageInventory;
    auto const i = CycleIndex(page);
    if (!i || *i == 0)
        return std::nullopt;
    return kPageCycle[*i - 1];
}

float PageAlpha(std::span<PageFade const> fades, std::uint8_t page) {
    for (PageFade const& f : fades)
        if (f.page_id == page)
            return f.alpha;
    return 0.0f;
}

float PageSlideOffset(EventHistory const& history, float now, std::span<PageFade const> fades, std::uint8_t page) {
    if (Recent(history, EEvent::MenuOpened, now) || Recent(history, EEvent::MenuClosed, now))
        return 0.0f;
    float const a = std::clamp(PageAlpha(fades, page), 0.0f, 1.0f);
    std::uint8_t const cur = SessionInfo::CurrentMenuPage(history);
    std::uint8_t const prev = SessionInfo::PreviousMenuPage(history);
    // The same page shown twice in a row is no change, so nothing slides.
    if (cur == page && prev == page)
        return 0.0f;
    // Pages 11 and 12 both lie outside the cycle, so a change between them passes this test and
    // slides.
    if (InPageCycle(cur) != InPageCycle(prev))
        return 0.0f;
    // Going from page 3 to 5 with page 5 at alpha 0.25 puts it at 0.75. Page 3, at alpha 0.75,
    // gets -0.25 below. While the two alphas sum to 1 the pages stay exactly one screen width
    // apart.
    if (cur == page)
        return prev < cur ? 1.0f - a : a - 1.0f;
    if (prev == page)
        return prev < cur ? a - 1.0f : 1.0f - a;
    return 0.0f;
}

float GetPageSlideOffset(SessionInfo const& info, std::uint8_t page) {
    return PageSlideOffset(info.event_history_, info.time_, info.game_data_.menu_page_fades_, page);
}

void RequestShowPage(SessionInfo const& info, SessionMutator& mutator, std::uint8_t page) {
    GameEvent e;
    FillEvent<EEvent::MenuPage>(e, info.time_, kNoEventPosition, ns_events::menu_page_t{.page = page});
    mutator.event_history_.PushEvent(std::move(e));
    mutator.PlayMenuClick(info.time_);
    LOG_I << "Menu shows page" << static_cast<int>(page);
}

void RequestCloseMenu(SessionInfo const& info, SessionMutator& mutator) {
    GameEvent e;
    MakeEventMenuClosed(e, info.event_history_, info.time_);
    mutator.event_history_.PushEvent(std::move(e));
    mutator.PlayMenuClick(info.time_);
}

float MenuCover(std::span<PageFade const> fades, float menu_alpha) {
    float cover = 0.0f;
    for (std::uint8_t const page : kCoveringPages)
        cover = std::max(cover, PageAlpha(fades, page));
    // With the map at 0.5 and the menu at 0.8 the cover is 0.4.
    return cover * std::clamp(menu_alpha, 0.0f, 1.0f);
}

void StepPageFades(std::span<PageFade> fades, std::uint8_t current, bool menu_open, float dt) {
    for (PageFade& f : fades) {
        float const step = kFadePerSecond * dt;
        // A closed menu fades its current page out as well, because both conditions must hold for
        // a rise. The clamp absorbs a long dt: at 0.5 s the step is 2.5 and the fade simply ends
        // at 0 or 1.
        f.alpha = std::clamp(f.page_id == current && menu_open ? f.alpha + step : f.alpha - step, 0.0f, 1.0f);
    }
}

math::Vec2<float> StepJoypadCursor(math::Vec2<float> cursor, math::Vec2<float> stick, float dt,
                                   math::Vec2<float> screen) {
    float const w = screen.x == 0.0f ? 1.0f : screen.x;
    float const h = screen.y == 0.0f ? 1.0f : screen.y;
    // The factor h / w makes the speed equal in pixels on both axes. On 1920 x 1080 a full stick
    // covers 0.703 widths or 1.25 heights per second, 1350 pixels either way.
    return {std::clamp(cursor.x + dt * stick.x * kCursorHeightsPerSecond * (h / w), 0.0f, 1.0f),
            std::clamp(cursor.y + dt * stick.y * kCursorHeightsPerSecond, 0.0f, 1.0f)};
}

std::uint8_t JoypadClickKind(kestel::input_state const& input) {
    using kestel::einput_phase;
    std::array<einput_phase, 3> const slots = {input.key_phase[kestel::keys::pad_x],
                                                input.key_phase[kestel::keys::pad_a], input.key_phase[0]};
    auto const any = [&](auto test) { return std::any_of(slots.begin(), slots.end(), test); };
    // Release is tested first, so letting go of one button still clicks while another is held.
    if (any([](einput_phase p) { return p == einput_phase::ended; }))
        return 4;
    if (any([](einput_phase p) { return p == einput_phase::held; }))
        return 2;
    if (any([](einput_phase p) { return p == einput_phase::began || p == einput_phase::began_ended; }))
        return 1;
    return 0;
}

std::string_view PickClosestAspectTexture(std::span<AspectTexture const> choices, float aspect) {
    if (choices.empty())
        return {};
    AspectTexture const* best = &choices.front();
    // The strict comparison keeps the earlier variant on a tie.
    for (AspectTexture const& c : choices.subspan(1))
        if (std::abs(c.ratio - aspect) < std::abs(best->ratio - aspect))
            best = &c;
    return best->name;
}

std::string_view PickClosestAspectTexture(AspectTexture const* begin, AspectTexture const* end,
                                          math::Rect<float> const& rect, float w, float h) {
    if (begin == end)
        return {};
    // The rectangle's height is converted to screen widths, so the quotient below is an aspect in
    // pixels. A 0.2 x 0.05 rectangle on 1920 x 1080 gives 0.2 / 0.028125 = 7.11, for which the
    // rounded backgrounds yield ratio 8.
    float const t = (rect.y1 - rect.y0) * (h / (w == 0.0f ? 1.0f : w));
    if (t == 0.0f)
        return (end - 1)->name;
    return PickClosestAspectTexture(std::span(begin, end), (rect.x1 - rect.x0) / t);
}

math::Vec2<float> MenuScreenSize(SessionInfo const& info) {
    auto const s = info.game_data_.screen_size_;
    return {static_cast<float>(std::max(s.x, 1)), static_cast<float>(std::max(s.y, 1))};
}

float MenuTextHeight(math::Vec2<float> screen) {
    // A 1080 x 1920 portrait screen gives 972, a 1920 x 1080 one gives 1080.
    return std::min(screen.y, 0.9f * screen.x);
}

float TextSizeWithin(std::u32string_view text, std::string_view font, float size, float max_width,
                     math::Vec2<float> screen) {
    // The negated comparisons also catch NaN, which a plain <= 0 test would let through.
    if (text.empty() || !(size > 0.0f) || !(max_width > 0.0f))
        return size;
    gfx::TextDrawItem probe;
    gfx::LayoutText(probe, text.data(), text.size(), font, {0.0f, 0.0f}, static_cast<std::int32_t>(screen.x),
                    static_cast<std::int32_t>(screen.y), {1, 1, 1}, size * screen.y, 1.0f, 0);
    float const width = (probe.bounds.z - probe.bounds.x) / screen.x;
    // Assumes that width grows in proportion to size: at size 0.05 a text 0.4 wide with 0.3
    // allowed comes back as 0.0375.
    return width > max_width ? size * max_width / width : size;
}

}  // namespace game::ns_gamemenu
