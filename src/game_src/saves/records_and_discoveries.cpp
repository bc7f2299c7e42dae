/*
 * Watches the player and the event history each update and turns what it finds into discoveries,
 * records, star groups, trick sequences and distance totals. Most of the state is not stored here
 * but derived from the order and age of events: a jump is a take-off followed by a landing, and a
 * sequence is open while its opening event is newer than its closing one. The position samples
 * pushed by PlayerTrackSampler feed both the jump measurement and the track saved with a record.
 * Changes go to the current scene's achievements first and are then passed on by
 * StoreAchievements, while sounds, texts and events go out through the mutator.
 */
#include "game_src/saves/records_and_discoveries.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "game_src/events/event_history.h"
#include "game_src/events/popup_kinds.h"
#include "game_src/general_handlers/game_texts.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/player/player_state.h"
#include "game_src/saves/saved_game_holder.h"
#include "game_src/scene/scene_header.h"
#include "game_src/scene/scene_info.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_mutator.h"
#include "game_src/session/session_state.h"
#include "game_src/events/sound_request.h"
#include "game_src/update_context.h"
#include "math_src/remap.h"

namespace game {
namespace {

using enum EEvent;

// After a take-off, any of these ends the jump's claim to a record.
constexpr event_types_t kJumpSpoilers = {LiftRideStarted, LiftRideEnded, Restart, PopupOpened, LoadScene,
                                         NewScene,        Warp,          ChallengeResult, ChallengeEnded,
                                         ChallengeStarted};
// A press stays a trick component until one of these.
constexpr event_types_t kPressEnds = {PressOff, LiftRideStarted, LiftRideEnded,   Restart,
                                      PopupOpened, LoadScene,    NewScene,        Warp,
                                      ChallengeResult, ChallengeEnded, ChallengeStarted};
// Any of these after a sequence opened drops it unscored.
constexpr event_types_t kSequenceInterruptions = {
    TrickSequenceClosed, LiftRideStarted, LiftRideEnded, Crash,       Restart,   InventoryItemCollected,
    SkiPassCollected,    StarGroupProgress, PopupClosed, PopupOpened, LoadScene, NewScene,
    Warp,                ChallengeResult, ChallengeEnded, ChallengeStarted, MenuOpened, MenuClosed,
    TelescopeOn,         TelescopeOff,    PlayerMoved};
// Tested against the events of the current update only, unlike the lists above, which are compared
// by time with the history.
constexpr event_types_t kStarGroupInterruptions = {NewScene, Restart, Warp, LiftRideStarted};

constexpr std::array<char const*, 14> kStarTune = {"c", "d", "e", "g", "e", "d", "e",
                                                   "c", "d", "e", "a", "e", "d", "e"};

constexpr float kStarTimeout = 3.0f;          // seconds between two stars of a group
constexpr float kAnnouncementQuiet = 5.0f;    // seconds since the last feature spot, result, star
constexpr float kSequenceMaxAge = 20.0f;      // seconds a trick sequence may stay open
constexpr float kStoreInterval = 60.0f;       // seconds between stores of the achievements

std::string Format(char const* format, auto... args) {
    char buffer[160];
    int const n = std::snprintf(buffer, sizeof buffer, format, args...);
    // snprintf returns the length the full text would need, so a longer text is clamped to the 159
    // characters that fit. A negative error result becomes an empty string.
    return std::string(buffer, static_cast<std::size_t>(std::clamp(n, 0, int(sizeof buffer) - 1)));
}

std::string FormatText(std::string_view key, std::string const& a, std::string const& b) {
    // The key's two placeholders in order.
    std::string text(key);
    for (std::string const* arg : {&a, &b}) {
        auto const at = text.find("{}");
        if (at == std::string::npos)
            break;
        // Each pass replaces the first placeholder still left. A key with a single one ends the
        // loop early and ignores b, which is why such callers pass an empty text.
        text.replace(at, 2, *arg);
    }
    return text;
}

// A world length as the game's metres text (world units are half metres on screen).
std::string MetersText(float world_length) {
    return Format("%.0f", world_length * 0.5f);
}

std::string SceneDisplayName(SessionInfo const& info) {
    SceneHeader const* scene = info.context_.immortal_.Data().current_scene_.get();
    return scene ? scene->displayname_ : std::string();
}

bool InThisUpdate(SessionInfo const& info, event_types_t types) {
    return std::any_of(types.begin(), types.end(), [&](EEvent t) { return info.frame_events_.Contains(t); });
}

// The comparison is strict: an event with exactly the reference time does not count as newer.
bool HasNewerThan(EventHistory const& history, event_types_t types, float time) {
    GameEvent const* newest = history.LatestOf(types);
    return newest && newest->time > time;
}

void PushStarGroupProgress(SessionInfo const& info, SessionMutator& mutator, std::uint64_t group,
                           std::uint8_t taken, std::uint64_t star) {
    GameEvent e;
    FillEvent<StarGroupProgress>(e, info.time_, PlayerCenter(info),
                                 ns_events::star_group_t{.group_index = group, .star_taken = taken, .star_index = star});
    mutator.event_history_.PushEvent(std::move(e));
}

// Used for a timeout, an interruption and a completed group alike. The group index is left in the
// state because the closing event, marked by star_taken 0, still names it.
void EndStarGroup(SessionInfo const& info, SessionMutator& mutator) {
    star_group_state_t& s = mutator.session_state_.star_group_;
    s.next_star = 0;
    s.in_progress = false;
    s.ended_time = info.time_;
    PushStarGroupProgress(info, mutator, s.group, 0, 0);
}

void PushSequenceEnd(SessionInfo const& info, SessionMutator& mutator, math::Vec3<float> at, float score,
                     std::uint8_t flags) {
    GameEvent e;
    FillEvent<TrickSequenceClosed>(e, info.time_, at, ns_events::sequence_end_t{.score = score, .flags = flags});
    mutator.event_history_.PushEvent(std::move(e));
}

// A record beaten and announced: its celebration.
void CelebrateNewMax(SessionInfo const& info, SessionMutator& mutator, std::string const& text) {
    PlayGameSound(info, mutator, "new_max_claimed");
    ns_game_texts::AddNewSceneMaxText(info, mutator, ns_game_texts::Translate(text));
}

// At most one text is chosen, in a fixed order: length, air time, drop, height, then flow results.
// Each also needs a minimum size, so a record can be replaced silently: a jump of 38 world units
// may set a new length record but stays below the 40 needed here. A length of 50 units is shown as
// 25m. Index 1, speed, has no text.
std::optional<std::string> JumpAnnouncement(SessionInfo const& info, jump_measure_t const* jump,
                                            std::array<bool, 5> const& replaced) {
    std::string const scene = SceneDisplayName(info);
    if (jump) {
        if (replaced[3] && jump->length > 40.0f)
            return FormatText("Longest jump on {}: {}m", scene, MetersText(jump->length));
        if (replaced[0] && jump->air_time > 5.0f)
            return FormatText("Longest air time on {}: {}s", scene, Format("%2.1f", jump->air_time));
        if (replaced[2] && jump->drop && *jump->drop > 40.0f)
            return FormatText("Highest drop on {}: {}m", scene, MetersText(*jump->drop));
        if (replaced[4] && jump->height && *jump->height > 20.0f)
            return FormatText("Best air on {}: {}m", scene, MetersText(*jump->height));
    }
    // Flow results come from this update's events, so they can be announced without any jump.
    if (auto const* flow = info.frame_events_.FindLast<FlowResult>()) {
        if (flow->new_score != 0 && flow->score > 5000.0f)
            return FormatText("New best flow score: {}", Format("%4.0f", std::round(flow->score)), "");
        if (flow->new_distance != 0 && flow->distance > 300.0f)
            return FormatText("New longest flow distance: {} m", Format("%3.0f", flow->distance * 0.5f), "");
    }
    return std::nullopt;
}

// Decides only whether a celebration may be shown; the records themselves are kept whatever it
// answers.
bool MayAnnounce(SessionInfo const& info) {
    auto const& pending = info.pending_tutorial_controls_;
    if (std::find(pending.begin(), pending.end(), std::uint8_t{7}) != pending.end())
        return false;
    if (info.event_history_.ActiveChallengePayload() || InMultiplayerRoom(info))
        return false;
    // A type that never happened holds nothing back: a player who never ran a challenge or caught a
    // star still hears of a record.
    for (EEvent const quiet : {FeatureSpotClaimed, ChallengeResult, StarGroupProgress}) {
        auto const age = info.event_history_.TimeSinceLast(quiet, info.time_);
        // An event 4 seconds old still blocks the text, one exactly 5 seconds old no longer does.
        if (age && *age < kAnnouncementQuiet)
            return false;
    }
    return true;
}

}  // namespace

math::Vec3<float> PlayerCenter(SessionInfo const& info) {
    // Index 0 is read without a check, so players_ must hold at least one entry.
    return GetPlayerCenterPosition(info.players_[0]);
}

math::Vec3<float> PlayerVelocity(SessionInfo const& info) {
    return GetPlayerVelocity(info.players_[0]);
}

bool InMultiplayerRoom(SessionInfo const& info) {
    return info.session_state_.multiplayer_ != nullptr;
}

SceneAchievements* MutableCurrentSceneAchievements(SessionMutator& mutator) {
    immortal_data_t const& d = mutator.immortal_.Data();
    // Null until both the scene header and the scene info are present, so callers test the result
    // before using it.
    if (!d.current_scene_ || !d.scene_info_)
        return nullptr;
    return &mutator.saved_game_._GetSceneAchivements_Mutable(*d.current_scene_, *d.scene_info_);
}

void StoreAchievements(SessionMutator& mutator, SceneAchivementFilter const& filter, bool important) {
    SceneHeader const* current = mutator.immortal_.Data().current_scene_.get();
    if (!current)
        return;
    // Changes to the achievements must be made before this call, because it hands over their
    // present state. The change is noted as important only when the caller asks for it.
    mutator.saved_game_.SceneAchievementsToStrings(*current, filter);
    if (important)
        mutator.saved_game_.NoteChange(true);
}

void PlayGameSound(SessionInfo const& info, SessionMutator& mutator, std::string_view name) {
    sound_request_t sound;
    sound.time = info.time_;
    sound.SetName(name);
    sound.one_shot = 1;
    sound.menu = 1;
    sound.mix_group = 2;
    mutator.PlaySound(sound);
}

// Discoveries need undisturbed free riding: an open menu, a challenge, an active crash, a lift
// ride or a multiplayer room each rule them out.
bool IsFreeForDiscoveries(SessionInfo const& info) {
    EventHistory const& h = info.event_history_;
    return !h.IsMenuOpen() && !h.ActiveChallengePayload() && !h.CrashTimeIfActive() &&
           !h.ActiveLiftRidePayload() && !InMultiplayerRoom(info);
}

bool IsNearTrial(math::Vec3<float> player, math::Vec3<float> centre) {
    float const dx = player.x - centre.x;
    float const dy = player.y - centre.y;
    // The horizontal limit is 30 units, compared as a square. Offsets of 18 and 23 give 853 and
    // pass, 18 and 24 give exactly 900 and fail. The player may be at most 10 units below the
    // centre, with no limit above it.
    return dx * dx + dy * dy < 900.0f && player.z >= centre.z - 10.0f;
}

void DiscoverTrials(SessionInfo const& info, SessionMutator& mutator) {
    if (!info.scene_info_ || !IsFreeForDiscoveries(info))
        return;
    math::Vec3<float> const player = PlayerCenter(info);
    for (ChallengeInfo const& trial : info.scene_info_->challenges_) {
        if (trial.is_trial_ == 0 || trial.gates_.empty())
            continue;
        SceneAchievements* achievements = MutableCurrentSceneAchievements(mutator);
        // A trial already in the set is skipped, so its text and sound come once. Without
        // achievements to record it in, nothing is announced either.
        if (!achievements || achievements->cname_to_discovered_.contains(trial.name_))
            continue;
        auto const& [a, b] = trial.gates_.front();
        // The trial's place is the midpoint of its first gate, hence the check for empty gates
        // above.
        if (!IsNearTrial(player, (a + b) * 0.5f))
            continue;
        // Inserted before storing, so that the stored state includes it. The loop goes on
        // afterwards, and a second trial close by can be found in the same update.
        achievements->cname_to_discovered_.insert(trial.name_);
        StoreAchievements(mutator, SceneAchivementFilter{.challenges_ = 1});
        ns_game_texts::AddAnimatedText(info, mutator, ns_game_texts::Translate("Trial discovered!"), 4000);
        PlayGameSound(info, mutator, "trial_discovered");
    }
}

std::optional<jump_measure_t> MeasureJump(EventHistory const& history) {
    GameEvent const* take_off = history.Newest(TakeOff);
    GameEvent const* landing = history.Newest(Landed);
    // The newest take-off must lie strictly before the newest landing. If the player is in the air
    // again, the newest take-off is the later one and there is no finished jump to measure.
    if (!take_off || !landing || take_off->time >= landing->time)
        return std::nullopt;
    // Any spoiler newer than the take-off voids the jump, even one that came after the landing.
    if (HasNewerThan(history, kJumpSpoilers, take_off->time))
        return std::nullopt;
    EventRange const samples = history.EventsBetween(PlayerSample, take_off->time, landing->time);
    // Without a sample between the two events there is no highest point to measure from.
    if (samples.empty())
        return std::nullopt;
    float highest = samples.begin()->position.z;
    for (GameEvent const& s : samples)
        highest = std::max(highest, s.position.z);
    math::Vec3<float> const start = take_off->position;
    math::Vec3<float> const end = landing->position;
    jump_measure_t jump{.take_off_time = take_off->time,
                        .landing_time = landing->time,
                        .air_time = history.PlayTimeBetween(take_off->time, landing->time),
                        .length = math::length(end - start)};
    // Set only when some sample lies above the take-off point; a jump that only falls has no
    // height.
    if (start.z < highest)
        jump.height = highest - start.z;
    // A drop counts only if the path stayed less than 2 units above the take-off. From 100 with a
    // top of 101 and a landing at 60, height is 1 and drop is 40; with a top of 103, height is 3
    // and there is no drop.
    if (highest < start.z + 2.0f && start.z > end.z)
        jump.drop = start.z - end.z;
    return jump;
}

bool ImproveRecord(float& record, std::vector<math::Vec3<float>>& positions, float value, float margin,
                   std::vector<track_sample_t> const& track) {
    // The margin keeps tiny gains from replacing a record: with 10 stored and a margin of 1, 11 is
    // refused and 11.5 is taken. Written as a negated greater-than, the test also refuses NaN.
    if (!(value > record + margin))
        return false;
    record = value;
    // The old track is dropped together with the old value, so the positions belong to the record
    // they are stored with.
    positions.clear();
    for (track_sample_t const& sample : track)
        positions.push_back(sample.position);
    return true;
}

void UpdateJumpRecords(SessionInfo const& info, SessionMutator& mutator) {
    EventHistory const& h = info.event_history_;
    if (h.IsMenuOpen() || h.CrashTimeIfActive() || InMultiplayerRoom(info) ||
        info.frame_events_.Contains(Crash))
        return;
    SceneAchievements* records = MutableCurrentSceneAchievements(mutator);
    if (!records)
        return;
    // Which records were replaced: air time, speed, drop, length, height.
    std::array<bool, 5> replaced{};
    std::optional<jump_measure_t> jump;
    // An update with a landing measures the jump and leaves speed alone.
    if (info.frame_events_.Contains(Landed)) {
        jump = MeasureJump(h);
        if (jump) {
            auto const track = PlayerTrackSampler::Track(h, jump->take_off_time, jump->landing_time);
            replaced[0] = ImproveRecord(records->max_airtime_sec_, records->max_airtime_sec_positions_,
                                        jump->air_time, 1.0f, track);
            if (jump->drop)
                replaced[2] = ImproveRecord(records->max_drop_meters_, records->max_drop_meters_positions_,
                                            *jump->drop, 1.0f, track);
            replaced[3] = ImproveRecord(records->max_airdist_meters_, records->max_airdist_meters_positions_,
                                        jump->length, 1.0f, track);
            if (jump->height)
                replaced[4] = ImproveRecord(records->max_airheight_meters_, records->max_airheight_meters_positions_,
                                            *jump->height, 1.0f, track);
        }
    } else if (!h.IsAirborne() && !h.ActiveLiftRidePayload()) {
        // Speed is judged only on the ground and off the lift, so falling or riding up sets no
        // speed record. A record of 20 is replaced only above 25, and its track covers just the
        // last sampling interval.
        float const speed = math::length(PlayerVelocity(info));
        float const since = info.time_ - PlayerTrackSampler::kInterval;
        replaced[1] = ImproveRecord(records->max_speed_mps_, records->max_speed_mps_positions_, speed, 5.0f,
                                    PlayerTrackSampler::Track(h, since, info.time_));
    }
    // Stored once, however many of the five records this update replaced.
    if (std::find(replaced.begin(), replaced.end(), true) != replaced.end())
        StoreAchievements(mutator, SceneAchivementFilter{.max_records_ = 1});
    // This comes after storing, so a blocked announcement does not cost the player the record.
    if (!MayAnnounce(info))
        return;
    if (auto const text = JumpAnnouncement(info, jump ? &*jump : nullptr, replaced))
        CelebrateNewMax(info, mutator, *text);
}

std::string StarSoundName(std::uint64_t index) {
    // The tune repeats every 14 stars: index 3 plays "stargroup_g" and index 14 starts again with
    // "stargroup_c".
    return std::string("stargroup_") + kStarTune[index % kStarTune.size()];
}

void UpdateStarGroups(SessionInfo const& info, SessionMutator& mutator) {
    // While the player is busy the whole update is skipped, and a group in progress keeps its
    // state. The timeout is looked at again once the player is free.
    if (!info.scene_info_ || !IsFreeForDiscoveries(info) || info.event_history_.IsPopupOpen())
        return;
    star_group_state_t& s = mutator.session_state_.star_group_;
    float const now = info.time_;
    if (s.in_progress) {
        bool const timed_out = now - s.last_star_time > kStarTimeout;
        if (timed_out || InThisUpdate(info, kStarGroupInterruptions)) {
            // Only running out of time plays the missed sound; a restart, warp, new scene or lift
            // ride ends the group quietly.
            if (timed_out)
                PlayGameSound(info, mutator, "stargroup_missed");
            EndStarGroup(info, mutator);
            // Leaving here means a new group cannot start in the update that ended the last one.
            return;
        }
    }
    auto const& groups = info.scene_info_->stargroups_;
    math::Vec3<float> const player = PlayerCenter(info);
    for (std::uint64_t g = 0; g < groups.size(); ++g) {
        // Once a group has begun, stars of the other groups are ignored until it ends.
        if (s.in_progress && g != s.group)
            continue;
        auto const& group = groups[g];
        // An idle player can begin a group only at its first star, and the stars must then be
        // taken in order.
        std::uint64_t const index = s.in_progress ? s.next_star : 0;
        // Also passes over groups without stars.
        if (index >= group.stars_.size())
            continue;
        math::Vec4<float> const star = group.stars_[index];
        math::Vec3<float> const centre{star.x, star.y, star.z};
        // The star's fourth component is its catch radius, squared to match the squared distance.
        // A player exactly on the edge catches it.
        if (math::length_sq(player - centre) > star.w * star.w)
            continue;

        // Indices count from 0 but the text from 1: the first star of five shows "1/5".
        ns_game_texts::AddWorldText(
            info, mutator, ns_game_texts::Translate(Format("%llu/%zu", static_cast<unsigned long long>(index + 1),
                                                           group.stars_.size())),
            2000, 0);
        PushStarGroupProgress(info, mutator, g, 1, index);
        PlayGameSound(info, mutator, StarSoundName(index));
        s.group = g;
        s.in_progress = true;
        s.next_star = index + 1;
        // Every caught star restarts the 3 seconds allowed for reaching the next.
        s.last_star_time = now;

        if (s.next_star == group.stars_.size()) {
            SceneAchievements* achievements = MutableCurrentSceneAchievements(mutator);
            // A group caught before gets a short notice only, without the completion event and
            // popup.
            if (achievements && achievements->stargroups_catched_.contains(group.name_)) {
                ns_game_texts::AddAnimatedText(
                    info, mutator, ns_game_texts::Translate(FormatText("{} already collected!", group.name_, "")),
                    3000);
            } else {
                GameEvent completed;
                FillEvent<StarGroupCompleted>(completed, now, player, ns_events::text_t<22>{.text = group.name_});
                mutator.event_history_.PushEvent(std::move(completed));
                GameEvent popup;
                MakeEventPopup(popup, ns_popup::kModal, ns_popup::kSkiPasses, "", now);
                mutator.event_history_.PushEvent(std::move(popup));
                // A non-null result means that current_scene_ and scene_info_ are both set, which
                // the two dereferences below rely on.
                if (achievements) {
                    immortal_data_t const& d = mutator.immortal_.Data();
                    mutator.saved_game_.InsertDiscoveredName(*d.current_scene_, *d.scene_info_, group.name_);
                }
            }
            // Resets the state after the last star too; otherwise next_star would stay past the
            // end of the group until the timeout.
            EndStarGroup(info, mutator);
        }
        // At most one star is taken per update, even where catch radii overlap.
        return;
    }
}

void LogCrash(SessionInfo const& info, SessionMutator& mutator) {
    if (GameEvent const* crash = info.frame_events_.FindLast(Crash)) {
        GameEvent const* newest = info.event_history_.Newest(Crash);
        // The frame event tells that a crash happened now; the position comes from the history's
        // newest crash, with the frame's own as the fallback.
        mutator.session_state_.crash_log_.push_back({.time = info.time_, .position = (newest ? newest : crash)->position});
    }
}

void UpdateTrickSequences(SessionInfo const& info, SessionMutator& mutator) {
    EventHistory const& h = info.event_history_;
    float const now = info.time_;
    GameEvent const* opened = h.Newest(TrickSequenceOpened);
    GameEvent const* closed = h.Newest(TrickSequenceClosed);
    // There is no separate flag: a sequence opened at 12 s and last closed at 9 s is open.
    bool const open = opened && (!closed || opened->time > closed->time);
    if (!open) {
        for (EEvent const component : {TakeOff, RailOn, PressOn}) {
            if (GameEvent const* e = info.frame_events_.FindLast(component)) {
                // Opened at the place of the take-off, rail or press, but stamped with the current
                // time, from which the age and interruption tests count.
                mutator.event_history_.PushEmptyAt(TrickSequenceOpened, e->position, now);
                return;
            }
        }
        return;
    }
    if (now - opened->time > kSequenceMaxAge || HasNewerThan(h, kSequenceInterruptions, opened->time)) {
        // A dropped sequence closes with score 0 and flag 1, where a regular end below passes flag
        // 0.
        PushSequenceEnd(info, mutator, PlayerCenter(info), 0.0f, 1);
        return;
    }
    // A sequence is not ended in the update that still carries its opening event.
    if (info.frame_events_.Contains(TrickSequenceOpened))
        return;
    GameEvent const* press = h.Newest(PressOn);
    GameEvent const* press_end = h.LatestOf(kPressEnds);
    // A press lasts until any event of kPressEnds is newer than it, so a restart or warp ends it
    // even without a PressOff.
    bool const press_active = press && (!press_end || press->time > press_end->time);
    if (h.IsAirborne() || h.IsOnRail() || press_active)
        return;
    std::size_t const landings = h.LowerBoundByTime(Landed, opened->time).size();
    auto const landing_age = h.TimeSinceLast(Landed, now);
    // After the first landing the sequence waits 0.1 seconds, leaving room for a quick second
    // take-off. With two or more landings it does not wait.
    if (landings < 2 && landing_age && *landing_age < 0.1f)
        return;
    for (EEvent const settling : {RailOff, PressOff})
        if (auto const age = h.TimeSinceLast(settling, now); age && *age < 0.3f)
            return;
    // The newest of the three ending events gives the place where the sequence closes.
    GameEvent const* end = h.LatestOf({Landed, RailOff, PressOff});
    if (!end)
        return;
    // The sequence's score comes from the trick scoring of the gameplay handlers, which has not
    // joined the game yet: a closed sequence scores 0 and earns no trick level.
    float const score = 0.0f;
    PushSequenceEnd(info, mutator, end->position, score, 0);
    float const level = math::remap_clamped(score, 500.0f, 2000.0f, 0.0f, 5.0f);
    if (level > 0.0f) {
        GameEvent e;
        FillEvent<TrickLevel>(e, now, end->position, ns_events::trick_level_t{.level = level});
        mutator.event_history_.PushEvent(std::move(e));
    }
}

bool PlayerTrackSampler::IsDue(EventHistory const& history, float now) {
    auto const age = history.TimeSinceLast(PlayerSample, now);
    // In the air every update is sampled, so that the top of a jump is caught closely; on the
    // ground one sample per interval is enough. With no sample yet, one is due at once.
    return !age || history.IsAirborne() || *age >= kInterval;
}

void PlayerTrackSampler::Update(SessionInfo const& info, SessionMutator& mutator) {
    if (!IsDue(info.event_history_, info.time_))
        return;
    GameEvent e;
    FillEvent<PlayerSample>(e, info.time_, PlayerCenter(info), ns_events::player_sample_t{.velocity = PlayerVelocity(info)});
    mutator.event_history_.PushEvent(std::move(e));
}

std::vector<track_sample_t> PlayerTrackSampler::Track(EventHistory const& history, float t0, float t1) {
    std::vector<track_sample_t> track;
    for (GameEvent const& e : history.EventsBetween(PlayerSample, t0, t1)) {
        auto const* sample = e.PayloadIf<PlayerSample>();
        // A sample without a payload keeps its time and position and gets a zero velocity.
        track.push_back({.time = e.time, .position = e.position, .velocity = sample ? sample->velocity : math::Vec3<float>{}});
    }
    return track;
}

void UpdateStatistics(SessionInfo const& info, SessionMutator& mutator, std::optional<math::Vec3<float>> previous) {
    SceneAchievements* achievements = MutableCurrentSceneAchievements(mutator);
    if (achievements && previous) {
        math::Vec3<float> const now = PlayerCenter(info);
        // Each update adds at most 1 unit, so a jump in position of 300 units, as after a warp,
        // adds only 1 to the total.
        achievements->total_ski_distance_meters_ += std::min(1.0f, math::length(now - *previous));
        // Only descent is summed: going from 50 to 48 adds 2, climbing back adds nothing.
        achievements->total_height_meters_ += std::max(0.0f, previous->z - now.z);
    }
    auto& interval_start = mutator.context_.game_data_.post_player_.store_interval_start;
    // The first call only starts the interval; a store follows once more than 60 seconds have
    // passed, and the interval then starts anew.
    if (!interval_start) {
        interval_start = info.time_;
    } else if (info.time_ - *interval_start > kStoreInterval) {
        interval_start = info.time_;
        StoreAchievements(mutator, SceneAchivementFilter{.loads_ = 1}, false);  // distances only: a local save is enough
    }
}

}  // namespace game
