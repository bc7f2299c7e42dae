// Challenges from slalom poles: poles paired into gates, gates into courses, and each course with its
// kind, name, time limit, medal thresholds and the ski passes it needs.

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>

#include "game_src/scene/editor_scene.h"
#include "game_src/scene/game_item.h"
#include "game_src/scene/scene_info_build.h"
#include "game_src/scene/scene_info_build_common.h"
#include "math_src/polyline.h"
#include "math_src/segment.h"
#include "util_src/object_id.h"
#include "util_src/string_util.h"

namespace game::ns_scene::build {
namespace {

using V2 = math::Vec2<float>;
using V3 = math::Vec3<float>;
using course_t = std::vector<gate_segment_t>;

// Speed a course is meant to be skied at (m/s): 50 km/h.
constexpr float kReferenceSpeed = 13.888889f;

// Pairs the scoring family of a pole sub-type with whether it is a trial. Kind 0 marks a slalom
// sub-type that no range in KindOf covers.
struct challenge_kind_t {
    std::uint8_t kind = 0;  // 1 gates, 2 timed tricks, 3 gates with tricks, 4 distance, 5 various, 6 drop
    // Set for the trial sub-types, clear for the hiscore ones. It selects the default thresholds
    // and the prefix of unnamed courses, and a trial gets no ski-pass requirement.
    bool trial = false;
};

// Both ends are included. The test compares enum positions, so the sub-types of a family must stay
// consecutive in EGameItemSub; one inserted between them would join the family.
bool InRange(EGameItemSub s, EGameItemSub first, EGameItemSub last) {
    return to_index(s) >= to_index(first) && to_index(s) <= to_index(last);
}

// These sub-types share kind 1 with the other gate trials, so code that treats them differently
// asks for the sub-type: clustering radius, default threshold and the list of gates.
bool IsTopToBottom(EGameItemSub s) {
    return InRange(s, EGameItemSub::SlalomPole_TopToBottom_Trial0, EGameItemSub::SlalomPole_TopToBottom_Trial3);
}

// Invincible poles fold into kind 1 with the plain gates; only the sub-type stored in the
// challenge still tells them apart.
challenge_kind_t KindOf(EGameItemSub s) {
    using E = EGameItemSub;
    if (InRange(s, E::SlalomPole_Gate_Hiscore0, E::SlalomPole_Gate_Hiscore4) ||
        InRange(s, E::SlalomPole_Invincible_Hiscore0, E::SlalomPole_Invincible_Hiscore3))
        return {1, false};
    if (InRange(s, E::SlalomPole_TimeTrick_Hiscore0, E::SlalomPole_TimeTrick_Hiscore3))
        return {2, false};
    if (InRange(s, E::SlalomPole_GateTrick_Hiscore0, E::SlalomPole_GateTrick_Hiscore3))
        return {3, false};
    if (InRange(s, E::SlalomPole_Distance_Hiscore0, E::SlalomPole_Distance_Hiscore3))
        return {4, false};
    if (InRange(s, E::SlalomPole_Drop_Hiscore0, E::SlalomPole_Drop_Hiscore3))
        return {6, false};
    if (InRange(s, E::SlalomPole_Gate_Trial0, E::SlalomPole_Gate_Trial3) ||
        InRange(s, E::SlalomPole_Invincible_Trial0, E::SlalomPole_Invincible_Trial3) || IsTopToBottom(s))
        return {1, true};
    if (InRange(s, E::SlalomPole_TimeTrick_Trial0, E::SlalomPole_TimeTrick_Trial3))
        return {2, true};
    if (InRange(s, E::SlalomPole_GateTrick_Trial0, E::SlalomPole_GateTrick_Trial3))
        return {3, true};
    if (InRange(s, E::SlalomPole_Various_Trial0, E::SlalomPole_Various_Trial3))
        return {5, true};
    // Kind 0 does not stop a course from being built. It has no time limit and no default
    // thresholds, so only values from a settings pole can give it any.
    return {0, false};
}

// One filled field is enough to make a pole a settings item. Plain poles must fail here, because
// the first settings item at a ground position keeps that position's entry.
bool IsSettingsItem(GameItem const& item) {
    return !item.text_.empty() || item.ints_[5] != 0 ||
           std::any_of(item.values_.begin(), item.values_.end(), [](float v) { return v > 0.0f; }) ||
           item.int_param_ != 0 || item.float_param_ > 0.0f;
}

// The result serves as an exact lookup key. Courses may have their pole heights rewritten and
// still find their settings and flags, because x and y stay as placed.
V2 Ground(V3 const& p) {
    return {p.x, p.y};
}

// Each pole paired with the nearest other pole within 50 m, taking poles from the end of the list;
// a pole without a partner that close is dropped.
course_t PairGates(std::vector<V3> poles) {
    course_t gates;
    // Each round removes at least the last pole, so the loop ends; with an odd count a single pole
    // is left over and ignored.
    while (poles.size() >= 2) {
        V3 const last = poles.back();
        poles.pop_back();
        auto nearest = poles.begin();
        for (auto it = poles.begin(); it != poles.end(); ++it) {
            // The strict comparison keeps the earlier pole when two are equally near, so the
            // pairing depends on the order of the input list.
            if (math::length_sq(*it - last) < math::length_sq(*nearest - last))
                nearest = it;
        }
        // 2500 is 50 m squared, and height counts too: poles 30 m apart in x and 40 m in z give
        // 900 + 1600 = 2500, which is not below the limit, so they stay unpaired.
        if (math::length_sq(*nearest - last) < 2500.0f) {
            gates.emplace_back(last, *nearest);
            // The gate copies the partner before this erase, which invalidates the iterator. A
            // candidate that was too far away stays in the list for the remaining poles.
            poles.erase(nearest);
        }
    }
    return gates;
}

// Compares all six coordinates, so gates that share a first pole still have a fixed order and the
// result does not hang on the order of pairing.
bool GateLess(gate_segment_t const& a, gate_segment_t const& b) {
    return std::tie(a.first.x, a.first.y, a.first.z, a.second.x, a.second.y, a.second.z) <
           std::tie(b.first.x, b.first.y, b.first.z, b.second.x, b.second.y, b.second.z);
}

// The gates grouped into courses, each from its top gate down, poles standing on the ground and the
// poles of each gate on the same sides as those of the gate before.
std::vector<course_t> BuildCourses(course_t gates, float radius, EditorScene const& scene) {
    // Sorting comes before the first poles are collected, so clustering sees them in a repeatable
    // order.
    std::sort(gates.begin(), gates.end(), GateLess);
    std::vector<V3> firsts;
    for (gate_segment_t const& g : gates)
        firsts.push_back(g.first);

    std::vector<course_t> courses;
    // Clustering looks at the first pole of each gate only; the second pole has no influence on
    // which course a gate joins.
    for (std::vector<V3> const& cluster : math::cluster_points(std::move(firsts), radius)) {
        course_t course;
        // The chain returns bare points, so each gate is found again by exact equality with its
        // first pole. This relies on clustering and chaining passing coordinates through
        // unchanged, as the search result is dereferenced directly.
        for (V3 const& p : ChainOriented(cluster, EOrientation::Downhill))
            course.push_back(*std::find_if(gates.begin(), gates.end(),
                                           [&p](gate_segment_t const& g) { return g.first == p; }));
        // Heights are replaced in the course's own copies and only after the lookup above, which
        // compares the placed z as well.
        for (gate_segment_t& g : course) {
            g.first.z = TerrainHeight(scene, Ground(g.first));
            g.second.z = TerrainHeight(scene, Ground(g.second));
        }
        // Works down from the second gate, so each one is compared with a predecessor that is
        // already in order. With poles (0,0), (4,0) above and (4,10), (0,10) below, the lines
        // first-to-first and second-to-second cross at (2,5), so the lower gate is swapped to
        // (0,10), (4,10).
        for (std::size_t i = 1; i < course.size(); ++i) {
            gate_segment_t const& prev = course[i - 1];
            gate_segment_t& cur = course[i];
            if (math::segments_intersect2d({Ground(prev.first), Ground(cur.first)},
                                           {Ground(prev.second), Ground(cur.second)}))
                std::swap(cur.first, cur.second);
        }
        courses.push_back(std::move(course));
    }
    return courses;
}

// The settings pole of a course: of the settings items at its poles the two placed highest; the
// higher when it has a text, else the lower when it has one, else the higher.
GameItem const* SettingsOf(course_t const& course, items_by_ground_t const& settings) {
    std::vector<GameItem const*> found;
    for (gate_segment_t const& g : course) {
        for (V3 const& pole : {g.first, g.second}) {
            auto const it = settings.find(Ground(pole));
            if (it != settings.end())
                found.push_back(it->second);
        }
    }
    // Ranks by the placed height of the items, not by the terrain height now stored in the gates.
    // Being stable, the sort lets the pole nearer the top of the course win a tie.
    std::stable_sort(found.begin(), found.end(),
                     [](GameItem const* a, GameItem const* b) { return a->placed().z > b->placed().z; });
    if (found.empty())
        return nullptr;
    // The lower item is returned only when it has a text and the higher one has none; a third or
    // later item is never considered.
    if (found.size() == 1 || !found[0]->text_.empty() || found[1]->text_.empty())
        return found[0];
    return found[1];
}

float PolylineThroughMidpoints(course_t const& course) {
    std::vector<V3> mids;
    for (gate_segment_t const& g : course)
        mids.push_back((g.first + g.second) * 0.5f);
    return math::polyline_length(mids);
}

float RoundToTenth(double v) {
    return static_cast<float>(std::round(v * 10.0) / 10.0);
}

// Used when the settings supply no positive value. Trials get one or two thresholds, hiscores
// three, and a kind without a case gets an empty list.
std::vector<float> DefaultThresholds(challenge_kind_t k, EGameItemSub subtype, float time) {
    std::vector<double> raw;
    if (k.trial) {
        switch (k.kind) {
        case 1: raw = {IsTopToBottom(subtype) ? 200.0 : 70.0}; break;
        case 2: raw = {1000.0, 2000.0}; break;
        case 3: raw = {300.0, 1000.0}; break;
        case 5: raw = {5.0, 7.0}; break;
        default: break;
        }
    } else {
        switch (k.kind) {
        // Listed from large to small, the same order Thresholds gives to kind 1 values from the
        // settings; the other kinds rise.
        case 1: raw = {9.599999f, 8.470588f, 7.578947f}; break;
        case 2:
        case 3: raw = {1000.0, 1500.0, 2000.0}; break;
        // Scales with the time limit: 20 s gives 416.7, 472.2 and 527.8 after rounding. The drop
        // kind below gives 200, 230 and 250 for the same time.
        case 4: raw = {time * 20.833334f, time * 23.611113f, time * 26.38889f}; break;
        case 6: raw = {10.0f * time, 10.0f * (time + 3.0f), 10.0f * (time + 5.0f)}; break;
        default: break;
        }
    }
    std::vector<float> out;
    for (double v : raw)
        out.push_back(RoundToTenth(v));
    return out;
}

std::vector<float> Thresholds(GameItem const* settings, challenge_kind_t k, EGameItemSub subtype, float time) {
    std::vector<float> values;
    if (settings != nullptr)
        values.assign(settings->values_.begin(), settings->values_.end());
    if (k.kind == 1)
        std::sort(values.begin(), values.end(), std::greater<>());
    else
        std::sort(values.begin(), values.end());
    // Removing duplicates needs the sort above, since unique only compares neighbours. For kind 2,
    // the values 0, 1500, 1000, 1500 end up as 1000, 1500.
    values.erase(std::unique(values.begin(), values.end()), values.end());
    std::erase_if(values, [](float v) { return !(v > 0.0f); });
    // Cuts from the end of the sorted list, so kind 1 keeps its four largest values and the other
    // kinds their four smallest.
    if (values.size() > 4)
        values.resize(4);
    // Defaults replace the list only as a whole; a single positive setting is enough to suppress
    // them all.
    return values.empty() ? DefaultThresholds(k, subtype, time) : values;
}

// The time limit (seconds) of the kinds that have one. A settings time below 5 s, or none, gives
// 20 s, except that gates with tricks get the course at 50 km/h. A negative number in the settings
// is no setting: read as unsigned it would be a limit of about 4e9 s.
std::optional<float> TimeLimit(GameItem const* settings, challenge_kind_t k, course_t const& course) {
    if (k.kind < 2 || k.kind > 6)
        return std::nullopt;
    std::int32_t const raw = settings != nullptr ? settings->ints_[5] : 0;
    float const t = raw > 0 ? static_cast<float>(static_cast<std::uint32_t>(raw)) : 0.0f;
    if (t >= 5.0f)
        return t;
    // The 5 s minimum applies to the settings only. A kind 3 course of 50 m gets 50 / 13.888889 =
    // 3.6 s here.
    return k.kind == 3 ? PolylineThroughMidpoints(course) / kReferenceSpeed : 20.0f;
}

// The ski passes a record needs at least: those of the cheapest lift whose top station is no more than
// 20 m below the course's start, when the course starts above the scene's start position.
std::int32_t RequiredSkipasses(SceneInfo const& info, EditorScene const& scene, ChallengeInfo const& challenge,
                               GameItem const* settings) {
    gate_segment_t const& first = challenge.beamlight_gates_.front();
    // The gate heights are terrain heights set by BuildCourses, so they compare directly with the
    // lift's terrain height below.
    float const g = (first.first.z + first.second.z) / 2.0f;
    std::optional<std::int32_t> cheapest;
    std::optional<std::pair<float, std::int32_t>> highest;  // top height, requirement
    for (ns_sceneinfo_types::LiftInfo const& lift : info.lifts_) {
        if (lift.linear_curve_.empty())
            continue;
        float const h = TerrainHeight(scene, Ground(lift.linear_curve_.back()));
        // For a start at 1500 m, a lift top at 1490 m qualifies (1500 < 1510) but one at 1480 m
        // does not (1500 < 1500 fails). Lifts ending above the start qualify as well.
        if (g < h + 20.0f)
            cheapest = std::min(cheapest.value_or(lift.required_skipasses_), lift.required_skipasses_);
        if (!highest || h > highest->first)
            highest = std::pair{h, lift.required_skipasses_};
    }
    // When no lift reaches the start, the requirement of the highest lift stands in; without a
    // usable lift it is 0.
    std::int32_t const lift_needs = cheapest ? *cheapest : (highest ? highest->second : 0);
    std::int32_t const own = settings != nullptr ? settings->ints_[0] : 0;
    std::optional<RestartPosition> const pose = ChallengeStartPose(challenge);
    bool const above_start = pose && TerrainHeight(scene, info.start_position_.pos_) < TerrainHeight(scene, pose->pos_);
    // The lift can only raise the pole's own number: own 1 and lift 2 give 2 for a start above the
    // scene's start, while own 3 stays 3. Without a start pose the own number is kept.
    return own < lift_needs && above_start ? lift_needs : own;
}

// Returns 1 to 4 in the order of the list, or 0 without a tag. It needs the raw name, because the
// stored name has its parentheses removed.
std::int32_t Difficulty(std::string const& name) {
    char const* const levels[] = {"(easy)", "(intermediate)", "(hard)", "(expert)"};
    for (std::int32_t i = 0; i < 4; ++i) {
        if (util::icontains(name, levels[i]))
            return i + 1;
    }
    return 0;
}

// The position in the list is the stored number, so the order of the values matters. No settings,
// a missing key and an unknown value all give 0, the same as the first entry.
std::uint8_t ModeOf(GameItem const* settings, char const* key, std::initializer_list<char const*> values) {
    if (settings == nullptr)
        return 0;
    auto const found = settings->properties_.find(key);
    if (found == settings->properties_.end())
        return 0;
    std::uint8_t index = 0;
    for (char const* v : values) {
        if (found->second == v)
            return index;
        ++index;
    }
    return 0;
}

// Gathered once over the poles of all slalom sub-types and then shared read-only by every
// challenge.
struct challenge_inputs_t {
    items_by_ground_t settings;
    std::vector<V2> flagged;  // sorted
};

ChallengeInfo MakeChallenge(SceneInfo const& info, EditorScene const& scene, EGameItemSub subtype,
                            course_t const& course, challenge_inputs_t const& in) {
    challenge_kind_t const k = KindOf(subtype);
    ChallengeInfo c;
    c.beamlight_gates_ = course;
    c.kind_ = c.kind2_ = k.kind;
    c.is_trial_ = k.trial ? 1 : 0;
    c.subtype_ = static_cast<std::int32_t>(subtype);

    GameItem const* const settings = SettingsOf(course, in.settings);
    // An object id is drawn only when the course has no text, so named courses do not use up
    // numbers.
    std::string const name = settings != nullptr && !settings->text_.empty()
                                 ? settings->text_
                                 : (k.trial ? "unnamed_trial_" : "unnamed_hiscore_") +
                                       std::to_string(util::next_object_id());
    // Only the low byte is kept: 258 is stored as 2.
    c.param_ = c.param2_ = static_cast<std::uint8_t>(settings != nullptr ? settings->int_param_ & 0xFF : 0);
    c.time_limit_ = TimeLimit(settings, k, course);
    // The time limit has to be settled first, because the defaults of kinds 4 and 6 are multiples
    // of it. The 0 used without a limit reaches no default formula that reads the time.
    std::vector<float> const thresholds = Thresholds(settings, k, subtype, c.time_limit_.value_or(0.0f));
    c.thresholds_.assign(thresholds.begin(), thresholds.end());
    // Reads the first of the beamlight gates, so those must already be filled in.
    c.required_skipasses_ = k.trial ? 0 : RequiredSkipasses(info, scene, c, settings);
    c.reference_speed_ = settings != nullptr && settings->float_param_ > 0.0f ? settings->float_param_ : kReferenceSpeed;
    c.difficulty_ = Difficulty(name);
    // Trimming comes last to remove the space a tag leaves: "Run (hard)" becomes "Run". The
    // display text is made from the full name and keeps the tag.
    c.name_ = util::trim_whitespace(util::remove_parenthesized(name));
    c.name_u32_ = util::to_u32string(c.name_);
    c.text_ = DisplayText(name);
    c.multiplayer_mode_ =
        ModeOf(settings, "EChallengeMultiplayerMode", {"Default", "SingleOnly", "MultiOnly", "MultiSingle"});
    c.weapon_mode_ = ModeOf(settings, "EChallengeWeaponMode", {"Default", "AllModes", "OnlyRace", "OnlyBattle"});

    auto const flagged = [&in](V3 const& p) {
        V2 const g = Ground(p);
        // The comparison must match the one BuildChallenges sorts with, or the binary search
        // misses entries.
        return std::binary_search(in.flagged.begin(), in.flagged.end(), g, [](V2 const& a, V2 const& b) {
            return std::tie(a.x, a.y) < std::tie(b.x, b.y);
        });
    };
    // The first and last gates are kept even when flagged. Between them, a flag on either pole
    // drops the gate, and top-to-bottom courses keep no inner gate; the beamlight gates still hold
    // the full course.
    c.gates_.push_back(course.front());
    if (!IsTopToBottom(subtype)) {
        for (std::size_t i = 1; i + 1 < course.size(); ++i) {
            if (!flagged(course[i].first) && !flagged(course[i].second))
                c.gates_.push_back(course[i]);
        }
    }
    c.gates_.push_back(course.back());
    return c;
}

}  // namespace

// The lifts and the start position in info must be filled before this runs, because the ski-pass
// requirement reads both.
void BuildChallenges(ItemTables const& tables, SceneInfo& info) {
    EditorScene const& scene = tables.scene();
    auto const poles = tables.of_base_type(EGameItemBaseType::SlalomPole);

    challenge_inputs_t in;
    for (GameItem const* item : poles) {
        V3 const p = item->placed();
        if (IsSettingsItem(*item))
            in.settings.try_emplace(Ground(p), item);
        if (item->flag_)
            in.flagged.push_back(Ground(p));
    }
    std::sort(in.flagged.begin(), in.flagged.end(),
              [](V2 const& a, V2 const& b) { return std::tie(a.x, a.y) < std::tie(b.x, b.y); });

    // Each sub-type is paired and clustered on its own, so poles of different sub-types never form
    // a gate together. Challenges are appended in enum order.
    for (std::uint32_t s = 0; s < kGameItemSubCount; ++s) {
        auto const subtype = static_cast<EGameItemSub>(s);
        if (GetBaseTypeOfEntityType(subtype) != EGameItemBaseType::SlalomPole)
            continue;
        auto const items = tables.of_subtype(subtype);
        if (items.empty())
            continue;
        std::vector<V3> positions;
        for (GameItem const* item : items)
            positions.push_back(item->placed());
        float const radius = IsTopToBottom(subtype) ? 10000.0f : 200.0f;
        for (course_t const& course : BuildCourses(PairGates(std::move(positions)), radius, scene)) {
            // A lone gate has no separate start and finish, and MakeChallenge would list it twice.
            if (course.size() < 2)
                continue;
            info.challenges_.push_back(MakeChallenge(info, scene, subtype, course, in));
        }
    }
}

}  // namespace game::ns_scene::build
