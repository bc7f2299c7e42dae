// The saved-game holder's content: reading the strings, the achievements cache and every change.

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <tuple>
#include <utility>

#include <boost/container/small_vector.hpp>

#include "game_src/events/game_event.h"
#include "game_src/general_handlers/challenges/challenge_results.h"
#include "game_src/saves/saved_game_holder.h"
#include "game_src/scene/scene_info.h"
#include "util_src/exception.h"
#include "util_src/string_util.h"

namespace game {
namespace {

// Upper bound for what one AddXP call can add; a larger amount is cut to it.
constexpr std::uint32_t kMaxXPGain = 100000;
// A total above this is not stored at all, so the old one stays (see AddXP).
constexpr std::int64_t kMaxXPTotal = 1073741822;
// Progress added by one important change, against 1 for a minor one.
constexpr std::uint32_t kImportantProgress = 20;

// Cuts only the space character, so tabs and line breaks at either end stay. A value made of
// blanks alone becomes empty.
std::string TrimBlanks(std::string_view value) {
    while (!value.empty() && value.back() == ' ')
        value.remove_suffix(1);
    while (!value.empty() && value.front() == ' ')
        value.remove_prefix(1);
    return std::string(value);
}

// Compares x first, then y, then z. Equal points end up side by side after sorting, which
// std::unique in InsertInventoryItem depends on.
bool LessXYZ(math::Vec3<float> const& a, math::Vec3<float> const& b) {
    return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z);
}

}  // namespace

// Reads the leading decimal number, so "12abc" gives 12. A missing key, an empty value, text
// without a number and a number beyond 64 bits give -1.
std::int64_t game_progress(preference_map_t const& strings) {
    auto const found = strings.find("game_progress");
    if (found == strings.end() || found->second.empty())
        return -1;
    char const* text = found->second.c_str();
    char* end = nullptr;
    // strtoll does not reset errno on success, so an ERANGE left by an earlier call would reject a
    // good number here.
    errno = 0;
    long long const value = std::strtoll(text, &end, 10);
    if (end == text || errno == ERANGE)
        return -1;
    return value;
}

// Without stored progress the sum starts at -1: adding 1 gives 0, which is stored as 1, and adding
// 20 gives 19. The stored value is therefore at least 1. It writes to strings_ directly because
// SetPrefString calls this function and would recurse.
void increase_progress(SavedGameHolder& holder, std::uint32_t amount) {
    std::int64_t const next = game_progress(holder.strings_) + amount;
    holder.strings_["game_progress"] = std::to_string(next < 2 ? 1 : next);
}

// Returns at least two points, so the result has a segment even without events: no events and a
// current position of (1, 2, 3) give (1, 2, 3) and (1, 3, 3). The current position is not repeated
// when the last event already lies there.
std::vector<math::Vec3<float>> CopyEventDequeToVector(std::deque<GameEvent> const& events, math::Vec3<float> current) {
    std::vector<math::Vec3<float>> path;
    path.reserve(events.size() + 2);
    for (GameEvent const& e : events)
        path.push_back(e.position);
    if (path.empty() || !(path.back() == current))
        path.push_back(current);
    if (path.size() == 1)
        path.push_back({current.x, current.y + 1.0f, current.z});
    return path;
}

// Counts the change and raises the progress by 20. The string writes of the same action add their
// own minor changes on top.
void SavedGameHolder::NoteImportant() {
    ++important_changes_;
    increase_progress(*this, kImportantProgress);
}

void SavedGameHolder::NoteChange(bool important) {
    if (important) {
        NoteImportant();
    } else {
        ++minor_changes_;
        increase_progress(*this, 1);
    }
}

// Replaces the whole content. The cached achievements were built from the old strings, so they are
// dropped and built again on demand; references to them taken before this call are invalid
// afterwards. The change counters are not touched.
void SavedGameHolder::Install(saved_game_data_t data) {
    strings_ = std::move(data.strings);
    loaded_headers_ = std::move(data.loaded_headers);
    item_positions_ = std::move(data.item_positions);
    build_versions_ = std::move(data.build_versions);
    achievements_.clear();
}

// Tells a missing key (nullopt) from one whose text cannot be read as a number (0).
std::optional<std::uint32_t> SavedGameHolder::GetPrefUInt(std::string const& key) const {
    auto const found = strings_.find(key);
    if (found == strings_.end())
        return std::nullopt;
    return util::stoul_opt(found->second).value_or(0);
}

std::int64_t SavedGameHolder::GameProgress() const { return game_progress(strings_); }

// A stored 0 counts as not owned, the same as a missing key.
bool SavedGameHolder::HasInventoryItem(std::string_view name) const {
    std::optional<std::uint32_t> const value = GetPrefUInt("inventory_item." + std::string(name));
    return value && *value != 0;
}

// A scene counts as loaded when it is in the header list or when its stored load count is not 0.
// The count can be there without the list entry, since merging copies takes over load counts but
// not the scene list.
bool SavedGameHolder::HasLoadedScene(SceneHeader const& scene) const {
    if (std::find(loaded_headers_.begin(), loaded_headers_.end(), scene) != loaded_headers_.end())
        return true;
    // An overlong name is answered before a key is built from it.
    if (scene.firstname_.size() > kMaxAchievementSceneName)
        return false;
    std::optional<std::uint32_t> const loads =
        GetPrefUInt(MakeSceneAchievementKey(scene.firstname_, "num_times_loaded_"));
    return loads && *loads != 0;
}

// Builds the record from the strings at the first request and serves it from the cache afterwards,
// so `info` matters only for that first call. A later direct write to strings_ does not reach a
// record that is already cached.
SceneAchievements const& SavedGameHolder::GetSceneAchivements(SceneHeader const& scene,
                                                              ns_scene::SceneInfo const& info) const {
    auto found = achievements_.find(scene);
    if (found != achievements_.end())
        return found->second;
    return achievements_.emplace(scene, MakeSceneAchievements(info, scene, strings_)).first->second;
}

// Shares the cache and the lazy build with the const getter. Changing the record leaves the
// strings as they were, so a caller has to follow with SceneAchievementsToStrings or the change is
// missing from the stored text.
SceneAchievements& SavedGameHolder::_GetSceneAchivements_Mutable(SceneHeader const& scene,
                                                                 ns_scene::SceneInfo const& info) {
    return const_cast<SceneAchievements&>(GetSceneAchivements(scene, info));
}

// Counts a minor change and one point of progress only when SetValue returns true. The value is
// trimmed first, so callers may pass a list with a trailing blank.
void SavedGameHolder::SetPrefString(std::string_view key, std::string_view value) {
    if (PreferencesUtil::SetValue(strings_, key, TrimBlanks(value))) {
        ++minor_changes_;
        increase_progress(*this, 1);
    }
}

// Writes the part of a cached record that the filter selects back into the strings. A scene
// without a cached record has nothing to write.
void SavedGameHolder::SceneAchievementsToStrings(SceneHeader const& scene, SceneAchivementFilter const& filter) {
    auto const found = achievements_.find(scene);
    if (found == achievements_.end())
        return;
    // The pairs are gathered first and stored afterwards, so the strings do not change while the
    // record is being walked.
    boost::container::small_vector<std::pair<std::string, std::string>, 60> pairs;
    SceneAchievementsToPrefStrings(
        scene, found->second,
        [&pairs](std::string key, std::string value) { pairs.emplace_back(std::move(key), std::move(value)); }, filter);
    for (auto const& [key, value] : pairs)
        SetPrefString(key, value);
}

// Without `info` only the list of scenes is kept up; with it the load is counted too. The change
// is important when the scene is new to the list or when this is its first counted load.
void SavedGameHolder::AddLoadedSceneHeader(SceneHeader const& scene, ns_scene::SceneInfo const* info) {
    // Taken before the scene is appended, because the last check needs to know whether it was
    // listed earlier.
    bool const found = std::find(loaded_headers_.begin(), loaded_headers_.end(), scene) != loaded_headers_.end();
    if (found && !info)
        return;
    if (!found) {
        loaded_headers_.push_back(scene);
        std::string names;
        for (SceneHeader const& h : loaded_headers_)
            names += h.firstname_ + ' ';
        SetPrefString("kloaded_sceneheaders", names);
    }
    if (info) {
        SceneAchievements& a = _GetSceneAchivements_Mutable(scene, *info);
        // The count before this load. A scene listed earlier without `info` still has 0 here, so
        // its first counted load is important.
        std::uint32_t const before = a.num_times_loaded_++;
        SceneAchivementFilter filter;
        filter.loads_ = 1;
        SceneAchievementsToStrings(scene, filter);
        if (found && before != 0)
            return;
    }
    NoteImportant();
}

void SavedGameHolder::InsertChallengeResult(SceneHeader const& scene, ns_scene::SceneInfo const& info,
                                            std::string const& name, std::uint32_t sport, float result) {
    // Checked before the record is fetched, so a negative result changes nothing. NaN fails the
    // comparison as well.
    KESTEL_ASSERT_MSG(result >= 0.0f, "new_result >= 0");
    SceneAchievements& a = _GetSceneAchivements_Mutable(scene, info);
    auto const found = std::find_if(info.challenges_.begin(), info.challenges_.end(),
                                    [&name](ChallengeInfo const& c) { return c.name_ == name; });
    ChallengeInfo unlisted;  // a default record: lower results are better
    unlisted.name_ = name;
    // The qualifier is needed: the member of the same name hides the free function. A challenge
    // that `info` does not list is still recorded, using the default record.
    bool const best = game::InsertChallengeResult(a, found == info.challenges_.end() ? unlisted : *found, result, sport);
    SceneAchivementFilter filter;
    filter.challenges_ = 1;
    SceneAchievementsToStrings(scene, filter);
    if (best)
        NoteImportant();
}

// A start is never noted as important; progress rises only through the strings it changes.
void SavedGameHolder::IncrementChallengeStarts(SceneHeader const& scene, ns_scene::SceneInfo const& info,
                                               std::string const& name) {
    SceneAchievements& a = _GetSceneAchivements_Mutable(scene, info);
    ++a.cname_to_num_starts_[name];
    a.last_challenge_or_lift_ = name;
    SceneAchivementFilter filter;
    filter.challenges_ = 1;
    SceneAchievementsToStrings(scene, filter);
}

void SavedGameHolder::RegisterLiftRide(SceneHeader const& scene, ns_scene::SceneInfo const& info,
                                       std::string const& lift) {
    SceneAchievements& a = _GetSceneAchivements_Mutable(scene, info);
    // Keeps the count before this ride, so that only the first ride on a lift is noted as
    // important.
    std::uint32_t const before = a.liftname_to_num_rides_[lift]++;
    a.last_challenge_or_lift_ = lift;
    SceneAchivementFilter filter;
    filter.lifts_ = 1;
    SceneAchievementsToStrings(scene, filter);
    if (before == 0)
        NoteImportant();
}

// Element 0 of the result stands for the score, element 1 for the distance. Each record is judged
// on its own and a tie does not beat it: 120 against 100 with 300 against 300 gives {true, false}.
// Beating both is still one important change.
std::array<bool, 2> SavedGameHolder::UpdateFlowRecords(SceneHeader const& scene, ns_scene::SceneInfo const& info,
                                                       std::vector<math::Vec3<float>> const& positions, float score,
                                                       float distance) {
    SceneAchievements& a = _GetSceneAchivements_Mutable(scene, info);
    // Compared before anything is overwritten, as the branches below replace the very values being
    // compared.
    std::array<bool, 2> const beaten{score > a.max_flow_score_, distance > a.max_flow_distance_meters_};
    if (!beaten[0] && !beaten[1])
        return beaten;
    if (beaten[0]) {
        a.max_flow_score_ = score;
        a.max_flow_score_positions_ = positions;
    }
    if (beaten[1]) {
        a.max_flow_distance_meters_ = distance;
        a.max_flow_distance_meters_positions_ = positions;
    }
    SceneAchivementFilter filter;
    filter.max_records_ = 1;
    SceneAchievementsToStrings(scene, filter);
    NoteImportant();
    return beaten;
}

// An item already owned returns at once, so a position passed with it is ignored too.
void SavedGameHolder::InsertInventoryItem(std::string const& name, std::optional<math::Vec3<float>> position) {
    if (HasInventoryItem(name))
        return;
    SetPrefString("inventory_item." + name, "1");
    if (position) {
        item_positions_.push_back(*position);
        // std::unique removes only neighbouring duplicates, so the sort has to come first. The
        // complete list is then written out again.
        std::sort(item_positions_.begin(), item_positions_.end(), LessXYZ);
        item_positions_.erase(std::unique(item_positions_.begin(), item_positions_.end()), item_positions_.end());
        SetPrefString("inventory_item_positions", Vec3sToText(item_positions_));
    }
    NoteImportant();
}

// The set decides whether the name is new; a repeated one changes neither strings nor progress.
void SavedGameHolder::InsertCollectedEntity(SceneHeader const& scene, ns_scene::SceneInfo const& info,
                                            std::string const& name) {
    SceneAchievements& a = _GetSceneAchivements_Mutable(scene, info);
    if (!a.stars_catched_.insert(name).second)
        return;
    NoteImportant();
    SceneAchivementFilter filter;
    filter.stars_ = 1;
    SceneAchievementsToStrings(scene, filter);
}

// Works as InsertCollectedEntity does, on the set of groups, and writes through the same stars_
// flag of the filter.
void SavedGameHolder::InsertDiscoveredName(SceneHeader const& scene, ns_scene::SceneInfo const& info,
                                           std::string const& name) {
    SceneAchievements& a = _GetSceneAchivements_Mutable(scene, info);
    if (!a.stargroups_catched_.insert(name).second)
        return;
    NoteImportant();
    SceneAchivementFilter filter;
    filter.stars_ = 1;
    SceneAchievementsToStrings(scene, filter);
}

// A gain of 250000 counts as 100000. A sum above the limit is dropped, not cut: with 1073741800
// stored, a gain of 50 leaves the total unchanged.
void SavedGameHolder::AddXP(std::uint32_t amount) {
    // 64 bits: a stored total near the 32-bit limit must not wrap into a small one.
    std::int64_t const total = std::int64_t{std::min(amount, kMaxXPGain)} + GetPrefUInt("xp_total").value_or(0);
    if (total <= kMaxXPTotal)
        SetPrefString("xp_total", std::to_string(total));
}

}  // namespace game
