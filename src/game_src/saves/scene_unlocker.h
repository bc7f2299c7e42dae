#pragma once
// Mountains open one after another: each names the mountain before it and how many ski passes the
// player must have earned there. Two questions about any mountain: what is still required to unlock
// it, and whether it is unlocked. Nothing is stored: every answer is recomputed from the saved
// achievements and the scene infos, so a ski pass or a medal counts the moment it is recorded.
//
//   auto const unlocked = game::IsSceneUnlocked(info, header, info.context_.minimap_database_, false);
//   if (!unlocked) ...   // not known yet: the previous mountain's scene info is still loading
//
// The chain: the built-in mountains follow a fixed table; a mountain the scene list adds after them
// (a generated one) follows the generated mountain listed just before it and needs as many ski
// passes earned there as that mountain holds; the first generated mountain, like any mountain
// outside the table, is open from the start. Ski passes earned on a mountain are its caught ski
// passes, its completed star groups and the medals of its challenges (ChallengeMedalStats).
//
// Any thread (the handlers and world update on the worker, menu pages on the main thread).

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/container/small_vector.hpp>

namespace game {

class MinimapDatabase;
struct SceneAchievements;
struct SceneHeader;
struct SessionInfo;
namespace ns_scene {
struct SceneInfo;
}

struct unlock_requirements_t {
    std::uint64_t skipasses_left_ = 0;
    std::string previous_firstname_;          // empty when the mountain has no previous one
    std::u32string previous_displayname_;     // its displayname_u32_, empty likewise
    friend bool operator==(unlock_requirements_t const&, unlock_requirements_t const&) = default;
};

// The unlocked mountains' positions in the scene list, in list order.
using unlocked_scenes_t = boost::container::small_vector<std::uint64_t, 20>;

// A mountain of the chain: its first name, the first name of the mountain before it (empty: none)
// and the ski passes to catch there. Required 0 with a previous mountain means "unlocked as soon as
// the previous mountain's scene info can be read".
struct unlock_chain_entry_t {
    std::string_view mountain;
    std::string_view previous;
    std::uint64_t required = 0;
};

// The built-in table, ten entries from "hirschalm".
std::span<unlock_chain_entry_t const> BuiltInUnlockChain();

// What the rules read besides the scene list.
struct unlock_lookup_t {
    // The mountain's scene info; null while it cannot be had yet.
    std::function<std::shared_ptr<ns_scene::SceneInfo const>(SceneHeader const&)> scene_info;
    // The mountain's saved achievements (an empty record when it has none).
    std::function<SceneAchievements const&(SceneHeader const&)> achievements;
    // True when the mountain's scene info can never be had (its file is missing or broken); empty:
    // never. A mountain after such a one stays locked instead of holding up the whole list.
    std::function<bool(SceneHeader const&)> unavailable;
};

// Empty (no value) when the previous mountain's scene info cannot be had yet.
std::optional<unlock_requirements_t> UnlockRequirements(std::vector<SceneHeader> const& headers,
                                                        SceneHeader const& header, unlock_lookup_t const& lookup);
// Every mountain whose ski passes left are 0, in list order; empty as soon as one answer is empty,
// except that a mountain whose previous mountain is unavailable is left out (locked).
std::optional<unlocked_scenes_t> ComputeUnlockedScenes(std::vector<SceneHeader> const& headers,
                                                       unlock_lookup_t const& lookup);

// The same over the session: its scene list and achievements, and scene infos from `loader` (the
// minimap database) at build quality 3, waiting for them when `wait` is set.
std::optional<unlock_requirements_t> get_unlock_requirements_original(SessionInfo const& info,
                                                                      SceneHeader const& header,
                                                                      MinimapDatabase& loader, bool wait);
// Empty exactly when the requirements are empty; else whether no ski pass is left.
std::optional<bool> IsSceneUnlocked(SessionInfo const& info, SceneHeader const& header, MinimapDatabase& loader,
                                    bool wait);
std::optional<unlocked_scenes_t> ComputeUnlockedScenes(SessionInfo const& info, MinimapDatabase& loader,
                                                       bool wait);

}  // namespace game
