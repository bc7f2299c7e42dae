/*
 * Turns the stored selection indices into ones usable on the mountain now being viewed. Each
 * accessor measures the list its index points into and passes the index on only when it lies below
 * that length, so an empty list rejects whatever index is set. The stored fields are left alone,
 * so an index refused for one mountain can be accepted again for another.
 */
#include "game_src/gamemenu/minimap_highlight.h"

#include <string>

#include "game_src/scene/scene_info.h"
#include "util_src/log.h"

namespace game::ns_gamemenu {
namespace {

// The index when it is below `n`; else none, with the error line "[<check>]" when it was set.
template <typename T>
std::optional<T> Checked(std::optional<T> const& index, std::size_t n, char const* check) {
    if (!index)
        return std::nullopt;
    if (*index < n)
        return index;
    LOG_E << std::string("[") + check + "]";
    return std::nullopt;
}

}  // namespace

std::optional<std::uint32_t> highlight_t::get_cidx(ns_scene::SceneInfo const& info) const {
    std::size_t const n = info.challenges_.size();
    if (cidx_ && *cidx_ >= n) {
        // Unlike Checked, this line also carries the index and the list's length.
        LOG_E << "[!cidx_ || cidx_.value() < n]" << cidx_.has_value() << *cidx_ << n;
        return std::nullopt;
    }
    return cidx_;
}

std::optional<std::size_t> highlight_t::get_lidx(ns_scene::SceneInfo const& info) const {
    return Checked(lidx_, info.lifts_.size(), "!lidx_ || lidx_.value() < n");
}

std::optional<std::size_t> highlight_t::get_fidx(std::span<math::Vec4<float> const> top_tricks) const {
    return Checked(fidx_, top_tricks.size(), "!fidx_ || fidx_.value() < n");
}

std::optional<std::size_t> highlight_t::get_skipass_idx(ns_scene::SceneInfo const& info) const {
    return Checked(skipass_idx_, info.skipasses_.size(), "!skipass_idx_ || skipass_idx_.value() < n ");
}

}  // namespace game::ns_gamemenu
