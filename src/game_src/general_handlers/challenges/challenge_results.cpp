#include "game_src/general_handlers/challenges/challenge_results.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <utility>

#include "game_src/session/game_data.h"
#include "game_src/general_handlers/challenges/challenge_goals.h"
#include "game_src/saves/preferences_local.h"
#include "game_src/saves/saved_game_holder.h"
#include "game_src/scene/scene_header.h"
#include "game_src/scene/scene_info.h"
#include "math_src/remap.h"
#include "util_src/exception.h"
#include "util_src/log.h"
#include "util_src/string_util.h"

namespace game {
namespace {

constexpr std::size_t kKeptResults = 10;

std::string Normalised(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        if (ch == ' ')
            ch = '_';
        else if (ch >= 'A' && ch <= 'Z')
            ch = static_cast<char>(ch - 'A' + 'a');
        out.push_back(ch);
    }
    std::string_view const space = " \a\b\f\n\r\t\v";
    std::size_t const first = out.find_first_not_of(space);
    if (first == std::string::npos)
        return {};
    std::size_t const last = out.find_last_not_of(space);
    return out.substr(first, last - first + 1);
}

std::string SixDecimals(float value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.6f", static_cast<double>(value));
    return buffer;
}

std::string Trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

template <typename T, typename ToText>
std::string ListText(std::vector<T> const& values, ToText to_text) {
    std::string out;
    for (T const& v : values) {
        out += to_text(v);
        out += ' ';
    }
    return Trimmed(std::move(out));
}

}  // namespace

void MergeAndSortChallengeResults(std::vector<float>& results, std::vector<std::uint32_t>& sports,
                                  bool lower_is_better) {
    sports.resize(results.size(), 0u);
    std::vector<std::pair<float, std::uint32_t>> pairs;
    pairs.reserve(results.size());
    for (std::size_t i = 0; i < results.size(); ++i) {
        std::uint32_t const sport = sports[i] & 0xFFu;
        pairs.emplace_back(results[i], sport >= 1 && sport <= 4 ? sport : 0u);
    }
    std::stable_sort(pairs.begin(), pairs.end(), [](auto const& a, auto const& b) { return a.first < b.first; });
    if (!lower_is_better)
        std::reverse(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    results.clear();
    sports.clear();
    for (auto const& [result, sport] : pairs) {
        results.push_back(result);
        sports.push_back(sport);
    }
}

bool InsertChallengeResult(SceneAchievements& a, ChallengeInfo const& challenge, float result, std::uint32_t sport) {
    KESTEL_ASSERT_MSG(result >= 0.0f, "new_result >= 0");
    std::string const& name = challenge.name_;
    a.cname_to_last_result_[name] = result;
    std::vector<float>& results = a.cname_to_results_[name];
    std::vector<std::uint32_t>& sports = a.cname_to_result_sports_[name];
    sports.resize(results.size(), 0u);
    results.push_back(result);
    sports.push_back(sport);
    MergeAndSortChallengeResults(results, sports, IsLowerBetter(challenge));
    if (results.size() > kKeptResults) {
        std::size_t const middle = results.size() / 2;
        if (results[middle] != result) {
            results.erase(results.begin() + static_cast<std::ptrdiff_t>(middle));
            sports.erase(sports.begin() + static_cast<std::ptrdiff_t>(middle));
        }
    }
    a.cname_to_best_result_[name] = results.front();
    return result != 0.0f && results.front() == result;
}

std::optional<float> SecondsToDistanceAt(std::map<float, float> const& samples, float seconds) {
    auto const after = samples.upper_bound(seconds);
    if (after == samples.begin() || after == samples.end())
        return std::nullopt;
    auto const before = std::prev(after);
    return math::remap_clamped(seconds, before->first, after->first, before->second, after->second);
}

std::string MakeSceneAchievementKey(std::string_view scene, std::string_view field, std::string_view element) {
    std::string key = "scene_achievements.";
    key += scene;
    key += '.';
    key += Normalised(field);
    if (!element.empty()) {
        key += '.';
        key += Normalised(element);
    }
    return key;
}

std::string FloatToShortText(float value, bool one_decimal) {
    std::string text = SixDecimals(value);
    std::size_t const point = text.find('.');
    if (point == std::string::npos)
        return text;  // infinities and not-a-number
    if (one_decimal)
        text.resize(point + 2);
    while (text.back() == '0')
        text.pop_back();
    if (text.back() == '.')
        text.pop_back();
    return text;
}

void ChallengeAchievementsToPrefStrings(std::string_view scene, SceneAchievements const& a, pref_emit_fn const& emit) {
    auto const floats = [](std::vector<float> const& v) {
        return ListText(v, [](float f) { return FloatToShortText(f); });
    };
    for (auto const& [name, results] : a.cname_to_results_)
        emit(MakeSceneAchievementKey(scene, "cname_to_results_", name), floats(results));
    for (auto const& [name, sports] : a.cname_to_result_sports_)
        emit(MakeSceneAchievementKey(scene, "cname_to_result_sports_", name),
             ListText(sports, [](std::uint32_t s) { return std::to_string(s); }));
    for (auto const& [name, last] : a.cname_to_last_result_)
        emit(MakeSceneAchievementKey(scene, "cname_to_last_result_", name), Trimmed(SixDecimals(last)));
    for (auto const& [name, n] : a.cname_to_num_starts_)
        emit(MakeSceneAchievementKey(scene, "cname_to_num_starts_", name), std::to_string(n));
    for (auto const& [name, n] : a.cname_to_num_aborts_)
        emit(MakeSceneAchievementKey(scene, "cname_to_num_aborts_", name), std::to_string(n));
    for (auto const& [name, times] : a.cname_to_gatetimes_)
        emit(MakeSceneAchievementKey(scene, "cname_to_gatetimes_", name), floats(times));
    for (auto const& [name, curve] : a.cname_to_seconds_to_distance_) {
        std::string text;
        for (auto const& [seconds, distance] : curve)
            text += FloatToShortText(seconds) + ' ' + FloatToShortText(distance) + ' ';
        emit(MakeSceneAchievementKey(scene, "cname_to_seconds_to_distance_", name), Trimmed(std::move(text)));
    }
}

void ReadChallengeAchievements(SceneAchievements& a, ns_scene::SceneInfo const& info, std::string_view scene,
                               pref_get_fn const& get) {
    for (ChallengeInfo const& c : info.challenges_) {
        std::string const& name = c.name_;
        auto const text = [&](std::string_view field) { return get(MakeSceneAchievementKey(scene, field, name)); };
        if (auto const last = util::stof_opt(text("cname_to_last_result_")))
            a.cname_to_last_result_[name] = *last;
        a.cname_to_num_starts_[name] = util::stoul_opt(text("cname_to_num_starts_")).value_or(0);

        std::vector<float> results = util::parse_floats(text("cname_to_results_"));
        std::vector<std::uint32_t> sports = util::split_uints(text("cname_to_result_sports_"));
        MergeAndSortChallengeResults(results, sports, IsLowerBetter(c));
        std::vector<float>& kept = a.cname_to_results_[name];
        std::vector<std::uint32_t>& kept_sports = a.cname_to_result_sports_[name];
        kept.clear();
        kept_sports.clear();
        for (std::size_t i = 0; i < results.size(); ++i) {
            if (results[i] < 0.0f)
                continue;
            kept.push_back(results[i]);
            kept_sports.push_back(sports[i]);
        }
        if (!kept.empty())
            a.cname_to_best_result_[name] = kept.front();

        std::vector<float> gates = util::parse_floats(text("cname_to_gatetimes_"));
        std::size_t const gates_read = gates.size();
        std::erase_if(gates, [](float t) { return t < 0.0f; });
        a.cname_to_gatetimes_[name] = gates;
        a.cname_to_num_aborts_[name] = util::stoul_opt(text("cname_to_num_aborts_")).value_or(0);

        std::vector<float> const pairs = util::parse_floats(text("cname_to_seconds_to_distance_"));
        std::map<float, float>& curve = a.cname_to_seconds_to_distance_[name];
        curve.clear();
        if (pairs.size() % 2 == 0)
            for (std::size_t i = 0; i < pairs.size(); i += 2)
                curve.emplace(pairs[i], pairs[i + 1]);

        if (auto const last = a.cname_to_last_result_.find(name);
            last != a.cname_to_last_result_.end() && last->second < 0.0f) {
            LOG_W << "cname_to_last_result_ error" << name << last->second;
            a.cname_to_last_result_.erase(last);
        }
        if (std::any_of(curve.begin(), curve.end(), [](auto const& s) { return s.first < 0.0f || s.second < 0.0f; })) {
            LOG_W << "cname_to_seconds_to_distance_ error" << name;
            curve.clear();
        }
        if (gates.size() != gates_read)
            LOG_W << "errors_in_cname_to_gatetimes" << name;
    }
}

void LoadSceneChallengeAchievements(std::vector<scene_achievement_entry_t>& list, SceneHeader const& scene,
                                    ns_scene::SceneInfo const& info, SavedGameHolder const& saved) {
    auto it = std::lower_bound(list.begin(), list.end(), scene.hash_,
                               [](scene_achievement_entry_t const& e, std::uint64_t id) { return e.scene_id_ < id; });
    if (it != list.end() && it->scene_id_ == scene.hash_)
        return;
    it = list.insert(it, scene_achievement_entry_t{.scene_id_ = scene.hash_, .achievements_ = {}});
    preference_map_t const& strings = saved.Strings();
    ReadChallengeAchievements(it->achievements_, info, scene.firstname_, [&strings](std::string const& key) {
        auto const found = strings.find(key);
        return found == strings.end() ? std::string() : found->second;
    });
}

void StoreChallengeAchievements(SavedGameHolder& saved, std::string_view scene, SceneAchievements const& achievements) {
    ChallengeAchievementsToPrefStrings(scene, achievements, [&saved](std::string key, std::string value) {
        if (PreferencesUtil::SetValue(saved.Strings(), key, value)) {
            saved.NoteChange(false);
            saved.IncreaseProgress(1);
        }
    });
}

}  // namespace game
