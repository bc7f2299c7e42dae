/*
 * Works out how many ski passes a player still lacks for a mountain, and from that which mountains
 * of the list are open. PreviousOf picks the mountain before and the count it asks for,
 * UnlockRequirements turns this into a shortfall through the lookup's functions, and
 * ComputeUnlockedScenes repeats that over the list. The session versions only bind those functions
 * to the saved game and the minimap database, so the rules run the same on any lookup. A missing
 * value means "not known yet" and is passed up; only the list version treats a scene info that can
 * never be had differently.
 */
#include "game_src/saves/scene_unlocker.h"

#include <algorithm>
#include <array>

#include "game_src/session/game_data.h"
#include "game_src/gamemenu/minimap_database.h"
#include "game_src/scene/scene_header.h"
#include "game_src/scene/scene_info.h"
#include "game_src/saves/saved_game_holder.h"
#include "game_src/saves/scene_achievement_stats.h"
#include "game_src/session/session_info.h"
#include "game_src/update_context.h"

namespace game {
namespace {

// PreviousOf searches this table by `mountain` and takes the first match, so a name should appear
// once. Each `previous` has to equal the first name in the scene list, or the requirement silently
// falls away.
constexpr std::array<unlock_chain_entry_t, 10> kBuiltInChain = {{
    {"hirschalm", "", 0},
    {"waldtal", "hirschalm", 12},
    {"elnakka", "waldtal", 15},
    {"dalarna", "elnakka", 15},
    {"rotkamm", "dalarna", 15},
    {"saint_luvette", "rotkamm", 15},
    {"passo_grolla", "saint_luvette", 15},
    {"ben_ailig", "passo_grolla", 0},
    {"mount_fairview", "ben_ailig", 0},
    {"pinecone_peaks", "mount_fairview", 0},
}};

// The previous mountain of `header` and what it requires; `every_skipass` when the requirement is
// the previous mountain's whole count of ski passes (a generated mountain).
struct previous_t {
    std::string_view firstname;
    std::uint64_t required = 0;
    bool every_skipass = false;
};

previous_t PreviousOf(std::vector<SceneHeader> const& headers, SceneHeader const& header) {
    auto const entry = std::find_if(kBuiltInChain.begin(), kBuiltInChain.end(),
                                    [&](unlock_chain_entry_t const& e) { return e.mountain == header.firstname_; });
    // The table is asked before the list position, so reordering the scene list does not change
    // the chain of the mountains named in it.
    if (entry != kBuiltInChain.end())
        return {.firstname = entry->previous, .required = entry->required};
    if (IsBuiltInSceneName(header.firstname_))
        return {};
    // For other mountains the place in the list decides. A header that is first or not listed has
    // no previous one, and the test also keeps std::prev from stepping before the start.
    auto const self = std::find(headers.begin(), headers.end(), header);
    if (self == headers.begin() || self == headers.end())
        return {};
    SceneHeader const& before = *std::prev(self);
    // A built-in mountain just before means this is the first generated one of its run, which has
    // no requirement.
    if (IsBuiltInSceneName(before.firstname_))
        return {};
    return {.firstname = before.firstname_, .every_skipass = true};
}

// The functions keep references to the saved game and the loader, so the lookup must not outlive
// either. The callers below use it only as a temporary within one call.
unlock_lookup_t SessionLookup(SessionInfo const& info, MinimapDatabase& loader, bool wait) {
    SavedGameHolder const& saved = info.context_.saved_game_;
    return {
        .scene_info = [&loader, wait](SceneHeader const& h) {
            return loader.get_sceneinfo(h, ESceneBuildQuality::GQ3, wait ? EReadPolicy::Wait : EReadPolicy::NoWait);
        },
        // Asked for after the scene info, which the database then holds.
        .achievements = [&saved, &loader](SceneHeader const& h) -> SceneAchievements const& {
            // The function returns a reference, so the empty record has to outlive the call. It
            // also answers when the scene info is not at hand, and the mountain then counts as one
            // without achievements.
            static SceneAchievements const none;
            std::shared_ptr<ns_scene::SceneInfo const> const scene_info =
                loader.get_sceneinfo(h, ESceneBuildQuality::GQ3, EReadPolicy::NoWait);
            return scene_info ? saved.GetSceneAchivements(h, *scene_info) : none;
        },
        .unavailable = [&loader](SceneHeader const& h) {
            return loader.sceneinfo_state(h) == EMapRecordState::Unavailable;
        },
    };
}

// True when the mountain before `header` is listed and its scene info can never be had.
bool PreviousIsUnavailable(std::vector<SceneHeader> const& headers, SceneHeader const& header,
                           unlock_lookup_t const& lookup) {
    previous_t const previous = PreviousOf(headers, header);
    // `unavailable` may be left empty, and calling an empty std::function would throw.
    if (previous.firstname.empty() || !lookup.unavailable)
        return false;
    auto const found = std::find_if(headers.begin(), headers.end(),
                                    [&](SceneHeader const& h) { return h.firstname_ == previous.firstname; });
    return found != headers.end() && lookup.unavailable(*found);
}

}  // namespace

std::span<unlock_chain_entry_t const> BuiltInUnlockChain() {
    return kBuiltInChain;
}

std::optional<unlock_requirements_t> UnlockRequirements(std::vector<SceneHeader> const& headers,
                                                        SceneHeader const& header, unlock_lookup_t const& lookup) {
    previous_t const previous = PreviousOf(headers, header);
    auto const found = previous.firstname.empty()
                           ? headers.end()
                           : std::find_if(headers.begin(), headers.end(),
                                          [&](SceneHeader const& h) { return h.firstname_ == previous.firstname; });
    // A mountain with no previous one, or whose previous one is not in the list, gets the default
    // answer with 0 passes left and is therefore open.
    if (found == headers.end())
        return unlock_requirements_t{};
    // The scene info has to be fetched before the achievements: with the session lookup this is
    // the call that may wait, while `achievements` only takes what is already loaded.
    std::shared_ptr<ns_scene::SceneInfo const> const scene_info = lookup.scene_info(*found);
    if (!scene_info)
        return std::nullopt;
    std::uint64_t const caught = ChallengeMedalStats(lookup.achievements(*found), *scene_info).earned_total_;
    std::uint64_t const required = previous.every_skipass ? scene_info->skipasses_.size() : previous.required;
    // The counts are unsigned, so a surplus must be caught before subtracting: 15 required and 11
    // earned leave 4, while 15 and 18 leave 0 instead of wrapping to a huge number.
    return unlock_requirements_t{.skipasses_left_ = required > caught ? required - caught : 0,
                                 .previous_firstname_ = found->firstname_,
                                 .previous_displayname_ = found->displayname_u32_};
}

std::optional<unlocked_scenes_t> ComputeUnlockedScenes(std::vector<SceneHeader> const& headers,
                                                       unlock_lookup_t const& lookup) {
    unlocked_scenes_t unlocked;
    for (std::size_t i = 0; i < headers.size(); ++i) {
        auto const requirements = UnlockRequirements(headers, headers[i], lookup);
        // Unavailability is asked about only after the requirements came back empty. Skipping the
        // mountain keeps one unreadable scene from blocking the answer for all others.
        if (!requirements && PreviousIsUnavailable(headers, headers[i], lookup))
            continue;
        // One unknown mountain voids the whole result, so a caller does not take a partial list
        // for the complete one.
        if (!requirements)
            return std::nullopt;
        if (requirements->skipasses_left_ == 0)
            unlocked.push_back(i);
    }
    return unlocked;
}

std::optional<unlock_requirements_t> get_unlock_requirements_original(SessionInfo const& info,
                                                                      SceneHeader const& header,
                                                                      MinimapDatabase& loader, bool wait) {
    return UnlockRequirements(info.GetAllSceneHeaders(), header, SessionLookup(info, loader, wait));
}

// There are three outcomes: no value, locked and unlocked. Testing only whether the optional has a
// value would take a locked mountain for an open one.
std::optional<bool> IsSceneUnlocked(SessionInfo const& info, SceneHeader const& header, MinimapDatabase& loader,
                                    bool wait) {
    auto const requirements = get_unlock_requirements_original(info, header, loader, wait);
    if (!requirements)
        return std::nullopt;
    return requirements->skipasses_left_ == 0;
}

std::optional<unlocked_scenes_t> ComputeUnlockedScenes(SessionInfo const& info, MinimapDatabase& loader,
                                                       bool wait) {
    return ComputeUnlockedScenes(info.GetAllSceneHeaders(), SessionLookup(info, loader, wait));
}

}  // namespace game
