#pragma once
// What is selected on the piste map: at most one challenge, lift, top-trick spot or ski pass of the
// viewed mountain, and/or the player's own position. The indices point into lists that belong to
// the viewed mountain, so an index left over from another mountain may be out of range: the
// accessors check it against the current list and answer none (with one error line) instead of
// throwing.
//
//   if (auto const c = state.highlight_.get_cidx(*scene_info)) ... scene_info->challenges_[*c] ...
//
// A plain record; worker thread (the map page's update and render data).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "math_src/vec.h"

namespace game::ns_scene {
struct SceneInfo;
}

namespace game::ns_gamemenu {

struct highlight_t {
    std::optional<std::uint32_t> cidx_;        // challenge, in the scene info's challenge list
    std::optional<std::size_t> lidx_;          // lift, in its lift list
    std::optional<std::size_t> fidx_;          // top-trick spot, in the player's top five on this mountain
    std::optional<std::size_t> skipass_idx_;   // ski pass, in its ski-pass list
    bool player_ = false;                      // the player's own position
    bool from_finish_ = false;                 // the map opened on this challenge right after it was finished

    // Any index or the player is selected; `from_finish_` alone is no selection.
    bool has_value() const { return cidx_ || lidx_ || fidx_ || skipass_idx_ || player_; }

    // The index when it is set and below the list's length; else none (an out-of-range index logs
    // one error line).
    std::optional<std::uint32_t> get_cidx(ns_scene::SceneInfo const& info) const;
    std::optional<std::size_t> get_lidx(ns_scene::SceneInfo const& info) const;
    // `top_tricks`: the player's top five trick spots on the viewed mountain (x, y, z, score), best
    // first.
    std::optional<std::size_t> get_fidx(std::span<math::Vec4<float> const> top_tricks) const;
    std::optional<std::size_t> get_skipass_idx(ns_scene::SceneInfo const& info) const;

    friend bool operator==(highlight_t const&, highlight_t const&) = default;
};

}  // namespace game::ns_gamemenu
