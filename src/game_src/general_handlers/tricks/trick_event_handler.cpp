/*
 * Turns the trick sequences of the event history into short-lived text lines and, when a sequence
 * closes outside a challenge, enters the trick in the mountain's achievements. Each update first
 * prunes the three line lists, then stops on a crash, fills only the challenge list during a
 * challenge, or else handles the free-ride trick, its registration and the jump figures. Drawing
 * is a separate step that only reads the lists: it takes position, colour and fade from when their
 * lines were pushed. Texts therefore outlive the trick that made them and vanish by age.
 */
#include "game_src/general_handlers/tricks/trick_event_handler.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "game_src/general_handlers/detail/general_handler_impl.h"
#include "game_src/events/event_history.h"
#include "game_src/frame/frame_info.h"
#include "game_src/frame/frame_layers.h"
#include "game_src/session/game_data.h"
#include "game_src/events/game_event.h"
#include "game_src/general_handlers/challenges/challenge_goals.h"
#include "game_src/general_handlers/game_texts.h"
#include "game_src/general_handlers/tricks/trick_id.h"
#include "game_src/general_handlers/tricks/trick_names.h"
#include "game_src/player/player_state.h"
#include "game_src/saves/preferences_local.h"
#include "game_src/saves/records_and_discoveries.h"
#include "game_src/saves/saved_game_holder.h"
#include "game_src/scene/scene_info.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_mutator.h"
#include "game_src/renderers/simple_renderers.h"
#include "game_src/events/sound_request.h"
#include "game_src/general_handlers/tricks/trick_score.h"
#include "game_src/update_context.h"
#include "math_src/remap.h"
#include "misc_src/live_file.h"
#include "util_src/string_util.h"

namespace game {
namespace {

using enum EEvent;
using V2 = math::Vec2<float>;
using V3 = math::Vec3<float>;
using ns_game_texts::Translate;

// Longer than the 2.5 s after which Draw has faded a line out, so pruning removes only lines that
// are already invisible.
constexpr float kLineMaxAge = 3.0f;          // s
constexpr float kFeatureSpotMinValue = 1000.0f;
// Compared with squared ground distances, which saves the square root. JumpStatistics halves world
// units to get metres, so the reach is 25 m.
constexpr float kFeatureSpotReachSq = 2500.0f;  // 50 world units
constexpr std::size_t kFeatureSpotCount = 5;
// Draw uses it twice: the movement ends at this age and the fade of half a second begins at it.
constexpr float kLineHold = 2.0f;  // s a new line moves from its start to its stop position

V2 Ground(V3 const& p) {
    return {p.x, p.y};
}

bool IsCrashActive(EventHistory const& h) {
    return h.CrashTimeIfActive().has_value();
}

bool IsTrickInProgress(EventHistory const& h) {
    return h.IsNewerThanAll(TrickSequenceOpened, {TrickSequenceClosed});
}

// The trick of the newest sequence: up to its end, or up to now while it is open. None when it was
// dropped or there is none.
std::optional<trick_sequence_t> CurrentTrick(SessionInfo const& info) {
    // The window starts at the newest opening, so earlier sequences stay out of it. In the update
    // of the landing that opening still belongs to the sequence just closed, which is how Register
    // gets the finished trick.
    GameEvent const* opened = info.event_history_.Newest(TrickSequenceOpened);
    if (!opened)
        return std::nullopt;
    trick_sequences_t out;
    EventHistory::TimedScoreWindows(out, info.event_history_, info.GetPlayerSport(), true, opened->time,
                                    GetPlayerCenterPosition(info.players_[0]), info.time_);
    if (out.empty())
        return std::nullopt;
    return std::move(out.back());
}

void PushLine(trick_lines_t& lines, SessionInfo const& info, float start_time, std::u32string a,
              std::u32string b = {}, std::u32string c = {}) {
    // push_time drives the line's movement, fade and pruning; push_frame tells Draw whether the
    // line is still being refreshed.
    trick_line_t line{.start_time = start_time, .push_time = info.time_, .push_frame = info.update_count_};
    line.texts[0] = std::move(a);
    line.texts[1] = std::move(b);
    line.texts[2] = std::move(c);
    lines.push_back(std::move(line));
}

// A trick challenge's value text for one trick, by the challenge's sub-kind.
std::pair<std::u32string, std::u32string> TrialValueTexts(trick_sequence_t const& trick, std::uint8_t sub_kind) {
    float const v = TrickGoalValue(trick, sub_kind);
    // The score has its own text pair and is handled before the check for a positive value; the
    // other sub-kinds show nothing until their value exceeds 0 and fill only the first text.
    if (sub_kind == 7) {
        auto texts = MakeTrickScoreTexts(trick);
        return texts ? *texts : std::pair<std::u32string, std::u32string>{};
    }
    if (!(v > 0.0f))
        return {};
    switch (sub_kind) {
    case 3: return {FormatText(Translate("{} m rail"), {ns_texts::MetersToText(v, false)}), {}};
    case 4: return {FormatText(Translate("{} s"), {util::to_u32string_number(0, 2, '.', v)}), {}};
    case 5: return {FormatText(Translate("{} m air"), {ns_texts::MetersToText(v, false)}), {}};
    case 6: return {FormatText(Translate("{} m drop"), {ns_texts::MetersToText(v, false)}), {}};
    default: return {};
    }
}

// The payload of TrickRegistered: the value and the identity's parts (kind, x, y, z, time, amount).
GameEvent MakeTrickRegistered(float now, V3 at, float value, trick_records_t const& identity) {
    ns_events::record_list_t list{.value = value};
    // Records beyond the payload's capacity are dropped, and count ends as the number copied.
    for (std::size_t i = 0; i < identity.size() && i < list.records.size(); ++i) {
        trick_record_t const& r = identity[i];
        std::array<float, 5> const f = {r.position.x, r.position.y, r.position.z, r.time, r.value};
        list.records[i][0] = r.kind;
        // Each record holds its kind in byte 0 and five floats in bytes 4 to 23, in the order of
        // f. Whoever unpacks the event depends on these offsets. memcpy is used because the byte
        // array need not be aligned for floats.
        std::memcpy(list.records[i].data() + 4, f.data(), sizeof f);
        list.count = static_cast<std::uint8_t>(i + 1);
    }
    GameEvent e;
    e.type = TrickRegistered;
    e.time = now;
    e.position = at;
    e.payload.value = list;
    return e;
}

}  // namespace

void PruneTrickLines(trick_lines_t& lines, float now) {
    // One removal per call is enough to bound the list, because Update prunes once and then pushes
    // at most one line to each list. Lines are appended in time order, so the front is the oldest.
    if (lines.size() > kMaxTrickLines)
        lines.erase(lines.begin());
    // The age is rounded to whole milliseconds before the comparison, so a line at 3.0004 s stays
    // and one at 3.0006 s goes.
    std::erase_if(lines, [now](trick_line_t const& l) { return std::round((now - l.push_time) * 1000.0f) > kLineMaxAge * 1000.0f; });
}

// Decides whether a trick earns a spot, and changes the list only when it does. With spots in
// reach, the trick must beat the nearest one and replaces it; the others in reach stay, whatever
// their value. With none in reach it takes a free place or, when five exist, pushes out the
// weakest. Example: with five spots, the weakest at 1200, a trick of 1500 that is 60 units from
// all of them evicts that one, while a trick of 1200 changes nothing.
feature_claim_t ClaimFeatureSpot(std::vector<feature_spot_t>& spots, std::string const& trick, float value, V3 at) {
    if (value < kFeatureSpotMinValue)
        return {};
    std::vector<std::size_t> near;
    for (std::size_t i = 0; i < spots.size(); ++i) {
        V3 const p{spots[i].spot.x, spots[i].spot.y, spots[i].spot.z};
        // Height is ignored, so spots above one another on a steep slope count as near.
        if (math::length_sq(Ground(p) - Ground(at)) <= kFeatureSpotReachSq)
            near.push_back(i);
    }
    std::sort(near.begin(), near.end(), [&](std::size_t a, std::size_t b) {
        return math::length_sq(Ground(V3{spots[a].spot.x, spots[a].spot.y, 0}) - Ground(at)) <
               math::length_sq(Ground(V3{spots[b].spot.x, spots[b].spot.y, 0}) - Ground(at));
    });
    feature_claim_t claim{.claimed = false, .replaced_value = std::nullopt, .position = at};
    if (!near.empty()) {
        feature_spot_t const first = spots[near.front()];
        // A tie keeps the older spot.
        if (first.spot.w >= value)
            return claim;
        // A single spot in reach keeps its place when it is improved, so repeated improvements
        // don't make it wander. With several in reach the new spot sits at the trick's own
        // position.
        if (near.size() == 1)
            claim.position = {first.spot.x, first.spot.y, first.spot.z};
        claim.replaced_value = first.spot.w;
        spots.erase(spots.begin() + static_cast<std::ptrdiff_t>(near.front()));
    } else if (spots.size() >= kFeatureSpotCount) {
        // replaced_value stays empty on this path, which makes Register announce a new top trick
        // and not an improvement.
        auto weakest = std::min_element(spots.begin(), spots.end(),
                                        [](feature_spot_t const& a, feature_spot_t const& b) { return a.spot.w < b.spot.w; });
        if (weakest->spot.w >= value)
            return claim;
        spots.erase(weakest);
    }
    spots.push_back({.trick = trick, .spot = {claim.position.x, claim.position.y, claim.position.z, value}});
    claim.claimed = true;
    return claim;
}

// Picks which of distance d, height h and drop p (metres) are worth showing; the text is empty
// when none is. A drop is shown alone, since it needs p > d and h < 2. Distance appears beside a
// height above 3 only when it is more than 1.5 times both others: d 30, h 5, p 15 gives distance
// and height, while d 12, h 9, p 0 gives height only.
std::u32string JumpStatisticsText(float d, float h, float p) {
    bool const drop = p > d && p > 10.0f && h < 2.0f;
    bool const distance = d > 10.0f && ((!(h > 3.0f) && !drop) || (d > 1.5f * p && d > 1.5f * h));
    std::u32string text;
    auto const entry = [&text](char const* label, float metres) {
        text += Translate(label) + U" " + util::to_u32string_number(2, 1, '.', metres) + Translate("m") + U" ";
    };
    if (distance)
        entry("Distance:", d);
    if (h > 3.0f)
        entry("Height:", h);
    if (drop)
        entry("Drop:", p);
    return text;
}

// Each limit belongs to the higher step: 600 gives "trick_1" and 3000 gives "trick_4".
char const* TrickSoundName(float value) {
    if (value < 600.0f)
        return "trick_0";
    if (value < 1200.0f)
        return "trick_1";
    if (value < 1800.0f)
        return "trick_2";
    if (value < 3000.0f)
        return "trick_3";
    return "trick_4";
}

// The state kept between updates: Update and its helpers write the lists, and Draw and the
// handler's accessors read them by the same fixed indices.
struct TrickEventHandler::ImplTrickEventHandler {
    trick_lines_t lists[3];  // A challenge values, B free-ride tricks, C jump statistics

    void Update(SessionInfo const& info, SessionMutator& mutator);
    void ChallengeValue(SessionInfo const& info, ns_events::challenge_started_t const& run, bool landed);
    void Register(SessionInfo const& info, SessionMutator& mutator);
    void JumpStatistics(SessionInfo const& info);
    void Draw(SessionInfo const& info, FrameInfoMutator& frame) const;
};

void TrickEventHandler::ImplTrickEventHandler::Update(SessionInfo const& info, SessionMutator& mutator) {
    // Pruning comes before every early return, so old lines also disappear during a crash or a
    // challenge.
    for (trick_lines_t& l : lists)
        PruneTrickLines(l, info.time_);
    EventHistory const& h = info.event_history_;
    if (IsCrashActive(h))
        return;
    bool const in_progress = IsTrickInProgress(h);
    bool const landed = info.frame_events_.Contains(TrickSequenceClosed);
    bool const alone = !InMultiplayerRoom(info);
    // The return below keeps challenge runs out of the free-ride lists and out of Register, so a
    // trick landed during a challenge isn't entered in the achievements here.
    if (auto const* run = h.ActiveChallengePayload()) {
        if (in_progress || landed)
            ChallengeValue(info, *run, landed);
        return;
    }
    // A fresh line is pushed in each update while the trick scores, so the newest line carries the
    // current value and its age stays near zero until the trick ends.
    if (in_progress && alone) {
        if (std::optional<trick_sequence_t> const trick = CurrentTrick(info))
            if (auto texts = MakeTrickScoreTexts(*trick))
                PushLine(lists[1], info, trick->records.empty() ? info.time_ : trick->records.front().time,
                         std::move(texts->first), std::move(texts->second));
    }
    // Not tied to `alone`: in a multiplayer room the trick and jump texts are left out, but landed
    // tricks are still registered.
    if (landed)
        Register(info, mutator);
    if (alone && h.IsAirborne())
        JumpStatistics(info);
}

void TrickEventHandler::ImplTrickEventHandler::ChallengeValue(SessionInfo const& info,
                                                              ns_events::challenge_started_t const& run, bool) {
    if (!info.scene_info_ || run.challenge >= info.scene_info_->challenges_.size())
        return;
    ChallengeInfo const& c = info.scene_info_->challenges_[run.challenge];
    std::pair<std::u32string, std::u32string> texts;
    std::optional<trick_sequence_t> const trick = CurrentTrick(info);
    // The order of the branches matters. A trial of kind 2 shows the value its param_ selects,
    // even when that is 7; the next branch would otherwise take it and show the score of the run's
    // last trick instead.
    if (c.kind_ == 2 && c.is_trial_ != 0) {
        if (trick)
            texts = TrialValueTexts(*trick, c.param_);
    } else if (c.param_ == 7 || c.kind_ == 3 || (c.kind_ == 2 && c.param_ == 0)) {
        trick_sequences_t run_tricks;
        GameEvent const* start = info.event_history_.Newest(ChallengeStarted);
        // Collects the tricks since the challenge began; only the last one is shown. Without a
        // start event the window begins at the current time.
        EventHistory::TimedScoreWindows(run_tricks, info.event_history_, info.GetPlayerSport(), true,
                                        start ? start->time : info.time_, GetPlayerCenterPosition(info.players_[0]),
                                        info.time_);
        if (!run_tricks.empty())
            if (auto t = MakeTrickScoreTexts(run_tricks.back()))
                texts = std::move(*t);
    } else if (c.kind_ == 6 || c.param_ == 6) {
        if (trick)
            texts.first = MakeDropText(trick_score::Span(trick->records));
    } else {
        return;
    }
    if (texts.first.empty() && texts.second.empty())
        return;
    trick_lines_t& a = lists[0];
    // An unchanged text isn't pushed again, so its line goes on ageing from its last change,
    // unlike the free-ride lines, which are renewed in each update.
    if (!a.empty() && a.back().texts[0] == texts.first)
        return;
    PushLine(a, info, trick && !trick->records.empty() ? trick->records.front().time : info.time_,
             std::move(texts.first), std::move(texts.second));
}

// Enters a landed trick in the achievements and announces it. A trick without a positive value,
// without a rotation or rail in its identity, or without achievements to write to leaves no trace.
// For the rest the counts, best score and positions change first, then the feature spots, and the
// store call follows once all of them are up to date.
void TrickEventHandler::ImplTrickEventHandler::Register(SessionInfo const& info, SessionMutator& mutator) {
    std::optional<trick_sequence_t> const trick = CurrentTrick(info);
    if (!trick)
        return;
    float const v = trick_score::TrickValue(trick_score::score_records(*trick));
    if (!(v > 0.0f))
        return;
    trick_records_t const identity = TrickIdentity(trick_score::Span(trick->records));
    if (!TrickHasRotationOrRail(trick_score::Span(identity)))
        return;
    SceneAchievements* a = MutableCurrentSceneAchievements(mutator);
    if (!a)
        return;
    std::uint32_t const perspective = info.context_.preferences_.GetUInt("perspective", 1);
    std::string const id = MakeTrickId(trick_score::Span(identity));
    V3 take_off;
    V3 landing;
    // With several records of a kind the last one wins, so a sequence of jumps is entered with its
    // last take-off and its last landing.
    for (trick_record_t const& r : trick->records) {
        if (r.kind == 1)
            take_off = r.position;
        else if (r.kind == 2)
            landing = r.position;
    }

    // c is the count before this performance, so c + 1 is the number of this one; a new id starts
    // at 0.
    std::uint32_t const c = a->trickid_to_numtimes_performed_[id]++;
    float& best = a->trickid_to_max_score_[id];
    // The old best is copied before the maximum overwrites it, because `improved` compares against
    // it further down.
    float const b = best;
    best = std::max(best, v);
    a->trickid_to_perform_positions_[id].push_back({take_off.x, take_off.y, take_off.z, landing.x, landing.y, landing.z});
    a->trickids_performed_.insert(id);

    // Feature spots: every identity's list seen as one list of the mountain's spots.
    feature_claim_t claim;
    if (v >= kFeatureSpotMinValue) {
        std::vector<feature_spot_t> spots;
        // The limit of five and the reach apply across all tricks, so the lists of every id are
        // joined before the claim.
        for (auto const& [trick_id, list] : a->trickid_to_feature_spots_)
            for (math::Vec4<float> const& s : list)
                spots.push_back({.trick = trick_id, .spot = s});
        claim = ClaimFeatureSpot(spots, id, v, take_off);
        if (claim.claimed) {
            // The map is rebuilt from the joined list because the spot that was removed may belong
            // to another trick's id.
            a->trickid_to_feature_spots_.clear();
            for (feature_spot_t const& s : spots)
                a->trickid_to_feature_spots_[s.trick].push_back(s.spot);
        }
    }
    SceneAchivementFilter filter;
    filter.trick_counts_ = 1;
    filter.trick_spots_ = claim.claimed ? 1 : 0;
    StoreAchievements(mutator, filter, claim.claimed);
    // A first performance beats the initial best of 0 but isn't an improvement: 900 points and
    // then 1100 report a best only the second time.
    bool const improved = v > b && c != 0;
    // Pushed before the branch for claims returns, so each registered trick raises the event, with
    // or without a feature spot.
    mutator.event_history_.PushEvent(MakeTrickRegistered(info.time_, take_off, v, identity));

    std::u32string const name = MakeTrickNameOrEmpty(trick_score::Span(identity));
    if (claim.claimed) {
        V3 const centre = GetPlayerCenterPosition(info.players_[0]);
        mutator.event_history_.PushEmptyAt(FeatureSpotClaimed, centre, info.time_);
        mutator.PlayMenuSound(info.time_, "featurespot_claimed0", 1.0f);
        V2 const screen = info.camera_.viewport;
        // Narrow screens get smaller text: 1024 x 768 has the ratio 1.33 and takes 0.7, 1920 x
        // 1080 has 1.78 and takes 0.75. The test of the height comes first to avoid dividing by
        // zero.
        float const size = screen.y > 0.0f && screen.x / screen.y < 1.55f ? 0.7f : 0.75f;
        int const row = perspective != 0 ? 4 : 3;
        math::Vec3<float> const gold{1.0f, 0.7f, 0.0f};
        auto const points = [](float p) { return util::to_u32string_number(0, 0, '.', p); };
        if (claim.replaced_value) {
            ns_game_texts::AddAnimatedText(
                info, mutator,
                FormatText(Translate("{} - Top trick improved from {} to {}!"), {name, points(*claim.replaced_value), points(v)}),
                3000, row, 0, {}, gold, size);
        } else {
            ns_game_texts::AddAnimatedText(info, mutator, FormatText(Translate("New top trick with {} points!"), {points(v)}),
                                           3000, row, 0, {}, gold, size);
            ns_game_texts::AddAnimatedText(info, mutator, name, 3000, row + 1, 200, {}, gold, size);
        }
        mutator.AddSimpleRenderer(simple_renderers::make_new_featurespot_anim(info.time_, 0.5f, claim.position), info.time_);
        // A claim has its own sound and texts, so the best score, the milestone and the ordinary
        // trick sound are skipped.
        return;
    }
    static constexpr std::array<std::uint32_t, 9> milestones = {5, 10, 25, 50, 100, 150, 200, 500, 1000};
    if (improved) {
        // A new best takes precedence: if the same performance is also a milestone, such as the
        // tenth, the milestone text isn't shown.
        ns_game_texts::AddTrickLineText(
            info, mutator, FormatText(Translate("Best {} with {} p"), {name, util::to_u32string_number(0, 0, '.', v)}), 2);
    } else if (std::find(milestones.begin(), milestones.end(), c + 1) != milestones.end()) {
        ns_game_texts::AddTrickLineText(
            info, mutator,
            FormatText(Translate("{} performed {} times on this map"), {name, util::to_u32string(std::to_string(c + 1))}),
            perspective != 0 ? 0 : 2);
    }
    mutator.PlayMenuSound(info.time_, TrickSoundName(v), 0.5f);
}

void TrickEventHandler::ImplTrickEventHandler::JumpStatistics(SessionInfo const& info) {
    EventHistory const& h = info.event_history_;
    GameEvent const* take_off = h.Newest(TakeOff);
    if (!take_off)
        return;
    // Only samples from the take-off onwards count, so the highest and lowest points belong to the
    // current jump.
    EventRange const samples = h.LowerBoundByTime(PlayerSample, take_off->time);
    if (samples.empty())
        return;
    float high = samples.begin()->position.z;
    float low = high;
    for (GameEvent const& s : samples) {
        high = std::max(high, s.position.z);
        low = std::min(low, s.position.z);
    }
    V3 const rider = GetPlayerCenterPosition(info.players_[0]);
    // Half a world unit per metre is the scale here: 60 units along the ground give 30 m. A
    // take-off at z 100 with samples between 70 and 110 gives 5 m up and 15 m down.
    float const d = math::length(Ground(rider) - Ground(take_off->position)) * 0.5f;
    float const up = (high - take_off->position.z) * 0.5f;
    float const down = (take_off->position.z - low) * 0.5f;
    std::u32string text = JumpStatisticsText(d, up, down);
    if (!text.empty())
        PushLine(lists[2], info, take_off->time, std::move(text));
}

void TrickEventHandler::ImplTrickEventHandler::Draw(SessionInfo const& info, FrameInfoMutator& frame) const {
    // The positions are read at the first call and kept in static variables, so later changes to
    // the configuration have no effect while the program runs.
    static V2 const a_from = misc::live_file::get_vec2("challenge_hud.challenge_trick_texts.start_pos01", {0.5f, 0.3f});
    static V2 const a_to = misc::live_file::get_vec2("challenge_hud.challenge_trick_texts.stop_pos01", {0.5f, 0.25f});
    static V2 const b_from = misc::live_file::get_vec2("challenge_hud.trick_texts.start_pos01", {0.5f, 0.3f});
    static V2 const b_to = misc::live_file::get_vec2("challenge_hud.trick_texts.stop_pos01", {0.5f, 0.25f});
    static V2 const c_from = misc::live_file::get_vec2("challenge_hud.distance_texts.start_pos01", {0.5f, 0.7f});
    static V2 const c_to = misc::live_file::get_vec2("challenge_hud.distance_texts.stop_pos01", {0.5f, 0.65f});
    EventHistory const& h = info.event_history_;
    bool const crashed = IsCrashActive(h);
    bool const in_progress = IsTrickInProgress(h);
    auto const* closed = h.NewestPayload<TrickSequenceClosed>();
    // Bit 0 of the closing flags greys the texts, but only until the next sequence opens;
    // otherwise a new trick would start in the colour of the last landing.
    bool const bad_landing = closed && (closed->flags & 1u) != 0 && !in_progress;
    V2 const size = frame.frame.target_sizes_.drawable_f;
    float const g = size.y > 0.0f && size.x / size.y < 1.55f ? 0.6f : 1.0f;

    auto const draw = [&](trick_lines_t const& lines, V2 from, V2 to, bool jump_list) {
        if (lines.empty())
            return;
        V3 colour{1.0f, 1.0f, 1.0f};
        // A rail counts as part of the trick for the first two lists, so their text stays white on
        // it; the jump list turns yellow there.
        bool const airborne = h.IsAirborne() || (!jump_list && h.IsOnRail());
        if (crashed)
            colour = {0.5f, 0.0f, 0.0f};
        else if (bad_landing)
            colour = {0.5f, 0.5f, 0.5f};
        else if (lines.back().push_frame + 1 < info.update_count_ && !airborne)
            colour = jump_list ? V3{1.0f, 0.9f, 0.0f} : V3{1.0f, 0.75f, 0.0f};
        // Measured from the newest line, so each push puts the whole list back at `from`; a trick
        // that is still scoring therefore stands still and moves only once it ends. An age of 1.05
        // s gives m = 0.5, halfway between the two positions.
        float const m = math::remap_clamped(info.time_ - lines.back().push_time, 0.1f, kLineHold, 0.0f, 1.0f);
        V2 const p = from + (to - from) * m;
        std::array<float, 3> const rows = {p.y, p.y + 0.07f * g, p.y + 0.12f * g};
        std::array<float, 3> const sizes = {0.07f * g, 0.05f * g, 0.03f * g};
        // Only the last two lines are drawn, both at the same place: the newest at full strength
        // and the one before it at a tenth, as a faint trace of the previous value.
        std::size_t const first = lines.size() >= 2 ? lines.size() - 2 : 0;
        for (std::size_t i = first; i < lines.size(); ++i) {
            trick_line_t const& line = lines[i];
            // Each line fades by its own age: at 2.25 s the newest has alpha 0.5, and from 2.5 s
            // on it is skipped.
            float const alpha = (i + 1 == lines.size() ? 1.0f : 0.1f) *
                                math::remap_clamped(info.time_ - line.push_time, kLineHold, kLineHold + 0.5f, 1.0f, 0.0f);
            if (alpha <= 0.0f)
                continue;
            for (std::size_t k = 0; k < 3; ++k) {
                std::u32string const& text = line.texts[k];
                if (text.empty())
                    continue;
                AddTextToLayer(frame.frame, text.data(), text.size(), "contrailone", 2, 0, 0, p.x, rows[k], sizes[k],
                               colour.x, colour.y, colour.z, alpha, {1, 1});
            }
        }
    };
    draw(lists[0], a_from, a_to, false);
    draw(lists[1], b_from, b_to, false);
    draw(lists[2], c_from, c_to, true);
}

template class GeneralHandler<trickeventhandler_renderdata_t>;

TrickEventHandler::TrickEventHandler()
    : GeneralHandler("trick_event"), impl_(std::make_unique<ImplTrickEventHandler>()) {}

// Defined here because destroying impl_ needs the complete ImplTrickEventHandler.
TrickEventHandler::~TrickEventHandler() = default;

void TrickEventHandler::impl_update(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const&,
                                    inputhandled_t&) {
    impl_->Update(info, mutator);
}

void TrickEventHandler::CreateRenderData(SessionInfo const& info, FrameInfoMutator& frame,
                                         trickeventhandler_renderdata_t&) {
    // An open menu only suppresses the drawing; the lists are left as they are.
    if (SessionInfo::IsMenuOpen(info.event_history_))
        return;
    impl_->Draw(info, frame);
}

// Returns a reference to the live list, whose lines change with the next update; copy them to keep
// them. The same holds for the two accessors below.
trick_lines_t const& TrickEventHandler::ChallengeLines() const {
    return impl_->lists[0];
}
trick_lines_t const& TrickEventHandler::TrickLines() const {
    return impl_->lists[1];
}
trick_lines_t const& TrickEventHandler::JumpLines() const {
    return impl_->lists[2];
}

}  // namespace game
