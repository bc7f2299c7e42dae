#pragma once
// The full-screen notices of an open popup (PopupOpened, its kind byte): the ski passes collected and
// what they unlocked, an inventory item found, a scene's information text and the milestones (a
// mountain unlocked, one ski pass left, all gold, all Double Diamonds). Taps on the popup
// (PopupStep) jump the animations ahead: 4 s each on the ski-pass notice, 3 s on the text notices.
//
//   game::DrawHudNotices(info, frame, next);   // into 2D layers 1 and 3
//
// Render-data job, worker thread. Reads the session only; the next mountain's row of the ski-pass
// notice needs the minimap database's scene infos, so the update finds it (NextMountainRow) and hands
// it over.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace game {

class EventHistory;
class MinimapDatabase;
struct FrameInfoMutator;
struct SessionInfo;

// The newest popup: its kind, when it opened and closed (none while open), its text and the taps
// on it since it opened.
struct popup_notice_t {
    std::uint8_t kind = 0;
    float opened = 0.0f;
    std::optional<float> closed;
    std::string text;
    std::size_t taps = 0;
};
std::optional<popup_notice_t> NewestPopupNotice(EventHistory const& history);

// The ski-pass notice's title key for `count` passes.
char const* SkiPassTitleKey(std::uint64_t count);
// The found item's description key; "Unknown" (shown untranslated) for other ids.
char const* FoundItemDescriptionKey(std::string_view item);
// The whole text of a text notice (kinds 2, 5, 7, 8 and 9): localised, lines split by LF; empty for
// other kinds, an unknown information key or a mountain index out of range.
std::u32string TextNoticeText(SessionInfo const& info, std::uint8_t kind, std::string_view payload);
// The smallest k in 1..19 for which some of `required` (ski passes each thing needs) lies in
// (passes, passes + k]; none when none does.
template <typename Range>
std::optional<int> PassesToNextUnlock(Range const& required, std::int64_t passes);

// The ski passes still missing for the mountain after the current one in the scene list, when they
// are collected on the current mountain and only 1 to 3 are missing; none otherwise, or while the
// scene infos it needs are not read yet (it does not wait for them).
struct next_mountain_row_t {
    std::uint64_t missing = 0;
    std::u32string name;  // the next mountain's display name
    friend bool operator==(next_mountain_row_t const&, next_mountain_row_t const&) = default;
};
std::optional<next_mountain_row_t> NextMountainRow(SessionInfo const& info, MinimapDatabase& loader);

void DrawHudNotices(SessionInfo const& info, FrameInfoMutator& frame,
                    std::optional<next_mountain_row_t> const& next_mountain = std::nullopt);

template <typename Range>
std::optional<int> PassesToNextUnlock(Range const& required, std::int64_t passes) {
    for (int k = 1; k <= 19; ++k)
        for (auto const need : required)
            if (static_cast<std::int64_t>(need) > passes && static_cast<std::int64_t>(need) <= passes + k)
                return k;
    return std::nullopt;
}

}  // namespace game
