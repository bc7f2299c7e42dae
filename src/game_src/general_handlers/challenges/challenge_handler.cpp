#include "game_src/general_handlers/challenges/challenge_handler.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numeric>

#include <boost/container/small_vector.hpp>

#include "game_src/general_handlers/detail/general_handler_impl.h"
#include "game_src/general_handlers/challenges/challenge_results.h"
#include "game_src/events/event_history.h"
#include "game_src/events/popup_kinds.h"
#include "game_src/session/game_data.h"
#include "game_src/events/game_event.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/scene/scene_header.h"
#include "game_src/general_handlers/challenges/challenge_gates.h"
#include "game_src/general_handlers/challenges/challenge_goals.h"
#include "game_src/general_handlers/game_texts.h"
#include "game_src/general_handlers/tricks/trick_names.h"
#include "game_src/multiplayer/multiplayer_session.h"
#include "game_src/player/player_state.h"
#include "game_src/saves/records_and_discoveries.h"
#include "game_src/saves/saved_game_holder.h"
#include "game_src/scene/scene_info.h"
#include "game_src/saves/scene_achievement_stats.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_mutator.h"
#include "game_src/session/session_state.h"
#include "game_src/renderers/simple_renderers.h"
#include "game_src/events/sound_request.h"
#include "game_src/general_handlers/hud/duel_countdown.h"
#include "game_src/general_handlers/hud/hud_draw.h"
#include "game_src/general_handlers/playbuttons/play_buttons_state.h"
#include "kestel_src/input_state.h"
#include "game_src/renderers/igame_item_renderer.h"
#include "gfx_src/fonts.h"
#include "gfx_src/text_layout.h"
#include "math_src/remap.h"
#include "util_src/log.h"

namespace game {
namespace {

using enum EEvent;
using V2 = math::Vec2<float>;
using V3 = math::Vec3<float>;

constexpr float kStartLineReachSq = 6400.0f;  // 80 world units from gate 0's first pole
constexpr float kDistanceTickInterval = 1.0f;  // s of play between distance ticks
constexpr float kDuelCountdown = 3.0f;         // s from the proposal to the start
constexpr float kDuelStartBoost = 1.5f;        // the countdown start is faster than the pose's speed
constexpr float kDegenerateSq = 4.76837158e-7f;  // 2^-21: shorter vectors have no direction
constexpr int kBelowSkiPassNotice = 6;           // animated-text line under the notice's rows
constexpr float kPortraitTextSize = 0.7f;        // the result texts' size step on a portrait screen

V2 Ground(V3 const& p) {
    return {p.x, p.y};
}

V3 RiderCentre(SessionInfo const& info) {
    return GetPlayerCenterPosition(info.players_[0]);
}

// A run id from the game time: the integer scramble of the time's bits, so runs repeat.
std::uint64_t NewRunId(float now, std::uint64_t salt) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &now, sizeof bits);
    std::uint64_t const c = (static_cast<std::uint64_t>(bits) << 8) ^ salt;
    return (c * 32767u) ^ (c * 1073610755u) ^ c;
}

ChallengeInfo const* ChallengeAt(SessionInfo const& info, std::uint64_t index) {
    if (!info.scene_info_ || index >= info.scene_info_->challenges_.size())
        return nullptr;
    return &info.scene_info_->challenges_[index];
}

bool IsDuel(std::uint32_t mode) {
    return mode == 1 || mode == 2;
}

// The gate passed last in this run: the newest step of the run that passed a gate of this course.
std::optional<std::size_t> LastPassedGate(EventHistory const& h, float start_time, std::uint32_t index,
                                          std::size_t gate_count) {
    std::optional<std::size_t> last;
    for (GameEvent const& e : h.LowerBoundByTime(ChallengeStep, start_time)) {
        auto const* step = e.PayloadIf<ChallengeStep>();
        if (step && step->passed() && step->challenge == index && step->gate < gate_count)
            last = step->gate;
    }
    return last;
}

// A run's split time at a gate to compare with: the best run's split when stored, else the course
// share of the time the next medal asks for.
std::optional<float> ReferenceTime(SessionInfo const& info, ChallengeInfo const& c, std::size_t gate) {
    SceneAchievements const& a = info.CurrentSceneAchievementsEntry();
    if (auto const split = a.cname_to_gatetimes_.find(c.name_); split != a.cname_to_gatetimes_.end()) {
        if (gate < split->second.size())
            return split->second[gate];
    }
    ChallengeGoalView const view = ChallengeGoalView::Make(c, AllChallengeLevelsShown(a, *info.scene_info_));
    if (view.thresholds.empty())
        return std::nullopt;
    int level = 0;
    if (auto const best = a.GetChallengeResults(c, true).best_)
        level = GetChallengeMedalLevel(view, best->result_);
    std::size_t const next = std::min<std::size_t>(static_cast<std::size_t>(level), view.thresholds.size() - 1);
    return CourseFractionAtGate({c.gates_.data(), c.gates_.size()}, gate) * view.thresholds[next];
}

// The mountain's challenge fields written through to the saved game.
void StoreChallenges(SessionMutator& mutator) {
    StoreAchievements(mutator, SceneAchivementFilter{.challenges_ = 1}, false);
}

// The gates passed in the run that started at `start_time`: each gate's play time since the start,
// in gate order.
std::vector<float> RunGateTimes(EventHistory const& h, float start_time, std::uint32_t index) {
    std::vector<float> times;
    for (GameEvent const& e : h.LowerBoundByTime(ChallengeStep, start_time)) {
        auto const* step = e.PayloadIf<ChallengeStep>();
        if (step && step->passed() && step->challenge == index && step->gate == times.size())
            times.push_back(h.PlayTimeBetween(start_time, e.time));
    }
    return times;
}

// The distance ticks of the run that started at `start_time`: play time to distance from the start.
std::map<float, float> RunDistanceCurve(EventHistory const& h, float start_time) {
    std::map<float, float> curve;
    for (GameEvent const& e : h.LowerBoundByTime(ChallengeDistanceTick, start_time)) {
        auto const* tick = e.PayloadIf<ChallengeDistanceTick>();
        if (!tick)
            continue;
        std::array<float, 3> values{};
        std::memcpy(values.data(), tick->bytes.data(), sizeof values);
        curve[values[0]] = std::sqrt(std::max(values[1], 0.0f));
    }
    return curve;
}

std::u32string TrialTitle(std::uint64_t old_level, std::uint64_t new_level) {
    if (new_level > old_level) {
        if (old_level == 0)
            return ns_game_texts::Translate("Trial completed");
        return ns_game_texts::Translate(old_level <= 2 ? "New ski pass collected" : "Double Diamond collected");
    }
    return ns_game_texts::Translate(old_level == 0 ? "Trial Failed" : "Trial already completed");
}

std::u32string MedalName(std::uint64_t level) {
    static constexpr std::array<char const*, 4> names = {"Bronze!", "Silver!", "Gold!", "Double Diamond!"};
    return level >= 1 && level <= 4 ? ns_game_texts::Translate(names[level - 1]) : std::u32string();
}

text_alive_fn UntilRestartMenuOrPopup() {
    return [](SessionInfo const& info, SimpleRenderer const& r) {
        GameEvent const* e = info.event_history_.LatestOf({Restart, MenuOpened, PopupOpened});
        return e && e->time > r.start_time_ ? EDeadOrAliveText::Dead : EDeadOrAliveText::Alive;
    };
}

constexpr float kSurrenderShown = 2.0f;  // s the surrender notice lives

// "Surrendered" at (0.5, 0.6) on a faint white band, fading in and out within its first second.
SimpleRenderer make_surrendered_simple_renderer() {
    auto draw = [](GameItemRendererParams_CreateRenderData& params, SimpleRenderer const& self) {
        SessionInfo const& info = params.sessioninfo;
        float const fade = SurrenderNoticeFade(info.time_ - self.start_time_);
        math::Vec2<float> const screen = info.game_data_.drawable_size_;
        if (fade <= 0.0f || gfx::Fonts::loaded_count() == 0 || screen.x < 1.0f || screen.y < 1.0f)
            return;
        std::u32string const text = ns_game_texts::Translate("Surrendered");
        gfx::TextDrawItem item;
        gfx::LayoutText(item, text.data(), text.size(), HudFont(info, "contrailone"),
                        {0.5f * screen.x, 0.6f * screen.y}, static_cast<std::int32_t>(screen.x),
                        static_cast<std::int32_t>(screen.y), {1.0f, 1.0f, 1.0f}, 0.05f * screen.y, fade,
                        gfx::TextPlacement(gfx::ETextOffsetSource::TopLeft, gfx::ETextCenterMode::Both));
        float const top = item.bounds.y / screen.y - 0.005f;
        float const bottom = item.bounds.w / screen.y + 0.005f;
        params.layers[1].sprites_red.push_back(gfx::SpriteItem{.texture = "empty_white_r",
                                                               .source = {0.0f, 0.0f, 1.0f, 1.0f},
                                                               .destination = {0.0f, top, 1.0f, bottom},
                                                               .color = {1.0f, 1.0f, 1.0f, 0.15f * fade},
                                                               .rotation = 0.0f});
        params.layers[1].texts.push_back(std::move(item));
    };
    SimpleRenderer r([](SessionInfo const&, SessionMutator&, kestel::input_state const&, SimpleRenderer&) {},
                     std::move(draw));
    r.SetLifetime(kSurrenderShown);
    return r;
}

}  // namespace

std::u32string ChallengeAbortText(EChallengeAbort reason, ChallengeInfo const& challenge) {
    switch (reason) {
    case EChallengeAbort::OutOfTime: return ns_game_texts::Translate("Out of time");
    case EChallengeAbort::Cancelled: return ns_game_texts::Translate("Challenge cancelled");
    case EChallengeAbort::OffCourse:
        return ns_game_texts::Translate(IsHiddenTrackChallenge(challenge) ? "Out of hidden track" : "Gate missed");
    case EChallengeAbort::Failed: return ns_game_texts::Translate("Challenge failed");
    }
    return {};
}

float SurrenderNoticeFade(float age) {
    return std::min(math::remap_clamped(age, 0.0f, 0.4f, 0.0f, 1.0f), math::remap_clamped(age, 0.6f, 1.0f, 1.0f, 0.0f));
}

bool IsChallengeTimeUp(SessionInfo const& info, ChallengeInfo const& challenge, float start_time) {
    if (challenge.kind_ < 2 || challenge.kind_ > 6)
        return false;
    EventHistory const& h = info.event_history_;
    float const play = h.PlayTimeBetween(start_time, info.time_);
    return play > challenge.time_limit_.value_or(0.0f) && !h.IsAirborne() && !h.IsOnRail();
}

duel_start_pose_t DuelStartPose(ChallengeInfo const& challenge, std::size_t participants, std::size_t position_in_room,
                                std::uint64_t run_id) {
    std::vector<gate_segment_t> const& area = challenge.beamlight_gates_;
    duel_start_pose_t pose;
    if (area.size() < 2)
        return pose;
    float const n = static_cast<float>(participants);
    std::size_t const slot = (position_in_room + run_id % 11) % std::max<std::size_t>(2, participants);
    float f = std::clamp(static_cast<float>(slot) / std::max(1.0f, n - 1.0f), 0.0f, 1.0f);
    if (run_id % 2 == 1)
        f = 1.0f - f;
    float const h = 1.0f / (n + 1.0f);
    f = h + f * (1.0f - 2.0f * h);
    V3 const p0 = area[0].first + (area[0].second - area[0].first) * f;
    V3 const p1 = area[1].first + (area[1].second - area[1].first) * f;
    V3 const d = p1 - p0;
    float const len = math::length(d);
    bool const degenerate = len * len <= kDegenerateSq;
    V2 const g = degenerate ? V2{0.0f, 0.5f} : Ground(d / len) * 0.5f;
    pose.position = Ground(p0) - g;
    float const glen = math::length(g);
    pose.direction = glen * glen > kDegenerateSq ? g / glen : V2{0.0f, 1.0f};
    V3 const along = degenerate ? V3{0.0f, 1.0f, 0.0f} : d / len;
    pose.velocity = along * challenge.reference_speed_;
    return pose;
}

// The countdown of a duel, kept in the session state's store across updates.
struct challenge_countdown_state_t {
    boost::container::small_vector<int, 10> played_beeps;
    duel_start_pose_t pose;
};

struct ChallengeHandler::ImplChallengeHandler {
    std::vector<gate_approach_t> approach;
    std::optional<V2> previous;  // the rider's ground position one update ago
    challenge_countdown_state_t countdown;
    bool warned_bad_index = false;

    void Update(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const& input,
                inputhandled_t& handled);
    void UpdateRun(SessionInfo const& info, SessionMutator& mutator, GameEvent const& start,
                   ns_events::challenge_started_t const& run, V2 from, V2 to);
    void WatchStartLines(SessionInfo const& info, SessionMutator& mutator, V2 from, V2 to);
    void UpdateDuelCountdown(SessionInfo const& info, SessionMutator& mutator);
    void SwitchDuelMode(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const& input,
                        inputhandled_t& handled);
    void AnswerDuelInvitation(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const& input,
                              inputhandled_t& handled);

    std::optional<EChallengeAbort> AbortReason(SessionInfo const& info, ChallengeInfo const& c,
                                               ns_events::challenge_started_t const& run, float start_time,
                                               next_gate_t const& next, V2 rider);
    bool FinishDue(SessionInfo const& info, ChallengeInfo const& c, std::uint32_t index, float start_time, V2 rider) const;
    void Abort(SessionInfo const& info, SessionMutator& mutator, ChallengeInfo const& c,
               ns_events::challenge_started_t const& run, EChallengeAbort reason);
    void Finish(SessionInfo const& info, SessionMutator& mutator, ChallengeInfo const& c);
    void TrackGates(SessionInfo const& info, SessionMutator& mutator, ChallengeInfo const& c, std::uint32_t index,
                    float start_time, next_gate_t const& next);
    void TickDistance(SessionInfo const& info, SessionMutator& mutator, ChallengeInfo const& c, GameEvent const& start);
    void Start(SessionInfo const& info, SessionMutator& mutator, ChallengeInfo const& c, std::uint32_t index,
               std::uint32_t mode, std::uint64_t run_id, V3 velocity);
    void HandleFinishedRuns(SessionInfo const& info, SessionMutator& mutator);
    void HandleSurrenders(SessionInfo const& info, SessionMutator& mutator);
    void StoreFinishedRun(SessionInfo const& info, SessionMutator& mutator, ChallengeFinishedData const& data);
};

void ChallengeHandler::ImplChallengeHandler::Update(SessionInfo const& info, SessionMutator& mutator,
                                                    kestel::input_state const& input, inputhandled_t& handled) {
    if (!info.scene_info_)
        return;
    FrameEvents const& frame = info.frame_events_;
    V2 const to = Ground(RiderCentre(info));
    // A rider placed somewhere else did not move there: no line is crossed on the way.
    bool const placed = frame.Contains(Warp) || frame.Contains(PlayerMoved) || frame.Contains(NewScene) ||
                        frame.Contains(RestartDone) || frame.Contains(LiftRideEnded);
    V2 const from = placed || !previous ? to : *previous;
    previous = to;

    EventHistory const& h = info.event_history_;
    if (auto const* run = h.ActiveChallengePayload()) {
        UpdateRun(info, mutator, *h.Newest(ChallengeStarted), *run, from, to);
    } else {
        approach.clear();
        WatchStartLines(info, mutator, from, to);
        UpdateDuelCountdown(info, mutator);
        SwitchDuelMode(info, mutator, input, handled);
        AnswerDuelInvitation(info, mutator, input, handled);
    }
    HandleFinishedRuns(info, mutator);
    HandleSurrenders(info, mutator);
}

// The duels that ended this frame without a finish: the room is told, the player sees it.
void ChallengeHandler::ImplChallengeHandler::HandleSurrenders(SessionInfo const& info, SessionMutator& mutator) {
    for (GameEvent const* e : info.frame_events_.FindAll(ChallengeEnded)) {
        auto const* ended = e->PayloadIf<ChallengeEnded>();
        if (!ended || ended->mode == 0)
            continue;
        GameEvent over;
        FillEvent<TelescopeOn>(over, info.time_, kNoEventPosition, ns_events::empty_t<50>{});
        mutator.event_history_.PushEvent(std::move(over));
        mutator.AddSimpleRenderer(make_surrendered_simple_renderer(), info.time_);
    }
}

// The finished events of this frame: a run alone goes on the session's state stack, stores its result
// and its records and says how it went; a duel's only hands over to the room.
void ChallengeHandler::ImplChallengeHandler::HandleFinishedRuns(SessionInfo const& info, SessionMutator& mutator) {
    for (GameEvent const* e : info.frame_events_.FindAll(ChallengeResult)) {
        auto const* payload = e->PayloadIf<ChallengeResult>();
        if (!payload)
            continue;
        ChallengeFinishedData const data = FromResultPayload(*payload);
        if (data.mode != 0) {
            GameEvent over;
            FillEvent<TelescopeOn>(over, info.time_, kNoEventPosition, ns_events::empty_t<50>{});
            mutator.event_history_.PushEvent(std::move(over));
            continue;
        }
        // Kept for the piste map that opens on the finished run, whatever the result.
        mutator.session_state_.state_stack_.push_back(MakeChallengeResultState(data));
        StoreFinishedRun(info, mutator, data);
    }
}

void ChallengeHandler::ImplChallengeHandler::StoreFinishedRun(SessionInfo const& info, SessionMutator& mutator,
                                                              ChallengeFinishedData const& data) {
    ChallengeInfo const* c = ChallengeAt(info, data.challenge_index);
    if (!c || !data.result || *data.result < 0.0f)
        return;  // a foreign index, or a kind without a result
    float const result = *data.result;
    float const now = info.time_;
    EventHistory const& h = info.event_history_;
    SceneAchievements* a = MutableCurrentSceneAchievements(mutator);
    auto const insert = [&] {
        immortal_data_t const& d = mutator.immortal_.Data();
        if (a && d.current_scene_)
            mutator.saved_game_.InsertChallengeResult(*d.current_scene_, *info.scene_info_, c->name_, data.sport, result);
    };
    // A portrait screen is too narrow for the texts in one line at full size: the medal gets a line of
    // its own and the letters are smaller.
    math::Vec2<float> const screen = info.game_data_.drawable_size_;
    bool const portrait = screen.x < screen.y;
    auto const say = [&](std::u32string text, int line = 0) {
        ns_game_texts::AddAnimatedText(info, mutator, std::move(text), 1500, line, 0, {}, {1.0f, 1.0f, 1.0f},
                                       portrait ? kPortraitTextSize : 1.0f);
    };

    if (c->is_trial_ == 1) {
        if (data.new_level > data.old_level) {
            GameEvent popup;
            MakeEventPopup(popup, ns_popup::kModal, ns_popup::kSkiPasses, {}, now);
            mutator.event_history_.PushEvent(std::move(popup));
            mutator.event_history_.PushEmpty(SkiPassesAwarded, now);
            mutator.event_history_.PushEmpty(ChallengeImproved, now);
        } else {
            mutator.event_history_.PushEmpty(ChallengeNotImproved, now);
        }
        insert();
        if (a)
            StoreChallenges(mutator);
        // With passes won the ski-pass notice fills the upper half of the screen: the result goes below it.
        int const line = data.new_level > data.old_level ? kBelowSkiPassNotice : 0;
        say(TrialTitle(data.old_level, data.new_level) + U"\n\n" + ns_game_texts::Translate("Result:") + U" " +
                ns_texts::ChallengeValueToText(c->kind_, c->param_, 3, 2, result),
            line);
        return;
    }

    insert();
    mutator.event_history_.PushEmpty(ResetInPlace, now);
    GameEvent popup;
    MakeEventPopup(popup, 0, ns_popup::kChallengeResult, {}, now);
    mutator.event_history_.PushEvent(std::move(popup));
    bool const record = !data.previous_best ||
                        (IsLowerBetter(*c) ? result <= *data.previous_best : result >= *data.previous_best);
    GameEvent const* start = h.Newest(ChallengeStarted);
    if (a && record && start) {
        if (c->kind_ == 4 || c->param_ == 3 || c->param_ == 5)
            a->cname_to_seconds_to_distance_[c->name_] = RunDistanceCurve(h, start->time);
        if (c->kind_ == 1 || c->param_ == 4)
            a->cname_to_gatetimes_[c->name_] = RunGateTimes(h, start->time, data.challenge_index);
    }
    if (a)
        StoreChallenges(mutator);
    mutator.event_history_.PushEmpty(data.scene_total_after > data.scene_total_before ? ChallengeImproved
                                                                                      : ChallengeNotImproved,
                                     now);
    std::u32string text = ns_game_texts::Translate(!data.previous_best ? "New challenge finished!"
                                                   : record            ? "New highscore!"
                                                                       : "Challenge finished!");
    if (std::u32string const medal = MedalName(data.new_level); !medal.empty())
        text += (portrait ? U"\n" : U" ") + medal;
    say(std::move(text));
}

void ChallengeHandler::ImplChallengeHandler::UpdateRun(SessionInfo const& info, SessionMutator& mutator,
                                                       GameEvent const& start, ns_events::challenge_started_t const& run,
                                                       V2 from, V2 to) {
    ChallengeInfo const* c = ChallengeAt(info, run.challenge);
    if (!c) {
        // A start naming no challenge of this scene (a stale or foreign event): end it quietly.
        if (!warned_bad_index) {
            LOG_W << "Challenge run names challenge" << run.challenge << "of"
                  << info.scene_info_->challenges_.size() << "; ended";
            warned_bad_index = true;
        }
        GameEvent e;
        MakeEventChallengeEnded(e, run.challenge, run.mode,
                                static_cast<std::uint8_t>(EChallengeAbort::Cancelled), run.run_id, info.time_,
                                RiderCentre(info));
        mutator.event_history_.PushEvent(std::move(e));
        return;
    }
    gates_span_t const gates{c->gates_.data(), c->gates_.size()};
    approach.resize(gates.size());
    next_gate_t const next = CheckNextGate(gates, LastPassedGate(info.event_history_, start.time, run.challenge, gates.size()),
                                           from, to);
    if (!info.frame_events_.Contains(ChallengeStarted)) {
        if (auto const reason = AbortReason(info, *c, run, start.time, next, to)) {
            Abort(info, mutator, *c, run, *reason);
            return;
        }
    }
    if (FinishDue(info, *c, run.challenge, start.time, to)) {
        Finish(info, mutator, *c);
        return;
    }
    if (c->kind_ == 1 || c->kind_ == 3)
        TrackGates(info, mutator, *c, run.challenge, start.time, next);
    if (c->kind_ == 4)
        TickDistance(info, mutator, *c, start);
}

std::optional<EChallengeAbort> ChallengeHandler::ImplChallengeHandler::AbortReason(
    SessionInfo const& info, ChallengeInfo const& c, ns_events::challenge_started_t const& run, float start_time,
    next_gate_t const& next, V2 rider) {
    FrameEvents const& frame = info.frame_events_;
    bool const duel = IsDuel(run.mode);
    for (EEvent const cancel : {Warp, LoadSceneFinished, LoadScene, NewScene, LiftRideEnded, LiftRideStarted})
        if (frame.Contains(cancel))
            return EChallengeAbort::Cancelled;
    if (auto const* restart = frame.FindLast<Restart>(); restart && (restart->value == 0 || (restart->value == 1 && !duel)))
        return EChallengeAbort::Cancelled;
    if (frame.Contains(Crash) && !duel)
        return EChallengeAbort::Failed;
    if (c.kind_ == 3 && IsChallengeTimeUp(info, c, start_time))
        return EChallengeAbort::OutOfTime;
    if ((c.kind_ == 1 || c.kind_ == 3) && !IsTopToBottomChallenge(c)) {
        gates_span_t const gates{c.gates_.data(), c.gates_.size()};
        if (!duel && (next.result == EGateCrossing::Missed || !TrackGateApproach(approach, gates, next.gate, rider)))
            return EChallengeAbort::OffCourse;
        if (duel && next.result == EGateCrossing::Missed && next.gate + 1 == gates.size())
            return EChallengeAbort::OffCourse;
    }
    return std::nullopt;
}

bool ChallengeHandler::ImplChallengeHandler::FinishDue(SessionInfo const& info, ChallengeInfo const& c,
                                                       std::uint32_t index, float start_time, V2 rider) const {
    if (c.kind_ == 2 || c.kind_ == 4 || c.kind_ == 5 || c.kind_ == 6)
        return IsChallengeTimeUp(info, c, start_time);
    if (c.kind_ != 1 && c.kind_ != 3)
        return false;
    if (c.gates_.empty())
        return false;
    gate_segment_t const& last = c.gates_.back();
    if (IsTopToBottomChallenge(c)) {
        V2 const a = Ground(last.first);
        V2 const b = Ground(last.second);
        return math::length(rider - (a + b) * 0.5f) <= 0.5f * math::length(b - a);
    }
    for (GameEvent const* e : info.frame_events_.FindAll(ChallengeStep)) {
        auto const* step = e->PayloadIf<ChallengeStep>();
        if (step && step->passed() && step->challenge == index && step->gate + 1 == c.gates_.size())
            return true;
    }
    return false;
}

void ChallengeHandler::ImplChallengeHandler::Abort(SessionInfo const& info, SessionMutator& mutator,
                                                   ChallengeInfo const& c, ns_events::challenge_started_t const& run,
                                                   EChallengeAbort reason) {
    GameEvent e;
    MakeEventChallengeEnded(e, run.challenge, run.mode, static_cast<std::uint8_t>(reason), run.run_id,
                            info.time_, RiderCentre(info));
    mutator.event_history_.PushEvent(std::move(e));
    bool const alone = !InMultiplayerRoom(info);
    std::uint32_t aborts_on_mountain = 0;
    if (alone) {
        if (SceneAchievements* a = MutableCurrentSceneAchievements(mutator)) {
            ++a->cname_to_num_aborts_[c.name_];
            for (auto const& [name, n] : a->cname_to_num_aborts_)
                aborts_on_mountain += n;
            StoreChallenges(mutator);
        }
    }
    mutator.PlayMenuSound(info.time_, "challenge_aborted0", 0.5f);
    ns_game_texts::AddAnimatedText(info, mutator, ChallengeAbortText(reason, c), 3000, 0, 0, UntilRestartMenuOrPopup(),
                                   {1.0f, 1.0f, 1.0f}, 0.7f);
    if (alone && (aborts_on_mountain == 2 || aborts_on_mountain == 5))
        ns_game_texts::AddAnimatedText(info, mutator, ns_game_texts::Translate("Hint: Press rewind to restart challenge"),
                                       3000, 2, 2000, UntilRestartMenuOrPopup(), {1.0f, 1.0f, 1.0f}, 0.6f);
}

void ChallengeHandler::ImplChallengeHandler::Finish(SessionInfo const& info, SessionMutator& mutator,
                                                    ChallengeInfo const& c) {
    std::optional<ChallengeFinishedData> const data = make_challenge_finished_event_data(info);
    if (!data)
        return;
    GameEvent e;
    FillEvent<ChallengeResult>(e, info.time_, RiderCentre(info), ToResultPayload(*data));
    mutator.event_history_.PushEvent(std::move(e));
    mutator.PlayMenuSound(info.time_, "challenge_finished0", 0.5f);
    if ((c.kind_ == 1 || c.kind_ == 3) && !c.gates_.empty()) {
        gate_segment_t const& last = c.gates_.back();
        mutator.AddSimpleRenderer(
            simple_renderers::make_light_to_sky_simple_renderer(info.time_, {last.first, last.second}, {1.0f, 1.0f, 0.8f}),
            info.time_);
    }
}

void ChallengeHandler::ImplChallengeHandler::TrackGates(SessionInfo const& info, SessionMutator& mutator,
                                                        ChallengeInfo const& c, std::uint32_t index, float start_time,
                                                        next_gate_t const& next) {
    if (next.result == EGateCrossing::None)
        return;
    auto const gate = static_cast<std::uint32_t>(next.gate);
    float const play = info.event_history_.PlayTimeBetween(start_time, info.time_);
    GameEvent e;
    if (next.result == EGateCrossing::Passed) {
        FillEvent<ChallengeStep>(
            e, info.time_, kNoEventPosition,
            ns_events::challenge_step_t{.challenge = index,
                                        .gate = gate,
                                        .play_time = play,
                                        .reference_time = ReferenceTime(info, c, next.gate),
                                        .kind = ns_events::challenge_step_t::kPassed});
    } else {
        MakeEventChallengeGateMissed(e, index, gate, info.time_, play);
        mutator.PlayMenuSound(info.time_, "mplayer_missed_gate", 1.0f);
    }
    mutator.event_history_.PushEvent(std::move(e));
}

void ChallengeHandler::ImplChallengeHandler::TickDistance(SessionInfo const& info, SessionMutator& mutator,
                                                          ChallengeInfo const& c, GameEvent const& start) {
    EventHistory const& h = info.event_history_;
    float const play = h.PlayTimeBetween(start.time, info.time_);
    if (play <= kDistanceTickInterval)
        return;
    GameEvent const* last = h.Newest(ChallengeDistanceTick);
    if (last && last->time > start.time && info.time_ - last->time <= kDistanceTickInterval)
        return;
    float const distance_sq = math::length_sq(Ground(RiderCentre(info)) - Ground(start.position));
    float record = 0.0f;
    record = info.CurrentSceneAchievementsEntry().SecondsToDistanceAt(c.name_, play).value_or(0.0f);
    ns_events::bytes_t<18, 16> payload;
    std::array<float, 3> const values = {play, distance_sq, record};
    std::memcpy(payload.bytes.data(), values.data(), sizeof values);
    GameEvent e;
    FillEvent<ChallengeDistanceTick>(e, info.time_, kNoEventPosition, payload);
    mutator.event_history_.PushEvent(std::move(e));
}

void ChallengeHandler::ImplChallengeHandler::Start(SessionInfo const& info, SessionMutator& mutator,
                                                   ChallengeInfo const& c, std::uint32_t index, std::uint32_t mode,
                                                   std::uint64_t run_id, V3 velocity) {
    GameEvent e;
    MakeEventChallengeStarted(e, index, mode, run_id, info.game_data_.local_id_, info.time_, RiderCentre(info),
                              {velocity.x, velocity.y, velocity.z});
    mutator.event_history_.PushEvent(std::move(e));
    GameEvent gate0;
    MakeEventChallengeStep(gate0, index, info.time_);
    mutator.event_history_.PushEvent(std::move(gate0));

    std::uint32_t starts_before = 0;
    if (SceneAchievements* a = MutableCurrentSceneAchievements(mutator)) {
        starts_before = SceneAchievements::GetUIntOrDefault(a->cname_to_num_starts_, c.name_, 0);
        immortal_data_t const& d = mutator.immortal_.Data();
        mutator.saved_game_.IncrementChallengeStarts(*d.current_scene_, *d.scene_info_, c.name_);
    }
    std::u32string const& name = c.name_u32_;
    auto const say = [&](char const* key, int line, int delay_ms, float size) {
        ns_game_texts::AddAnimatedText(info, mutator, FormatText(ns_game_texts::Translate(key), {name}), 3000, line,
                                       delay_ms, {}, {1.0f, 1.0f, 1.0f}, size);
    };
    if (IsDuel(mode)) {
        say("Ski duel on {} started", 4, 0, 1.0f);
    } else if (starts_before != 0) {
        say("{} Started!", 4, 0, 1.0f);
    } else {
        say("First try on {}", 4, 0, 1.0f);
        say("You can now fast travel to this challenge from the map", 6, 1000, 0.5f);
    }
}

void ChallengeHandler::ImplChallengeHandler::WatchStartLines(SessionInfo const& info, SessionMutator& mutator, V2 from,
                                                             V2 to) {
    EventHistory const& h = info.event_history_;
    if (h.IsPopupOpen() || h.ActiveLiftRidePayload() || from == to || AnyRoomParticipantBusy(info))
        return;
    auto const& challenges = info.scene_info_->challenges_;
    for (std::size_t i = 0; i < challenges.size(); ++i) {
        ChallengeInfo const& c = challenges[i];
        if (c.gates_.empty() || math::length_sq(Ground(c.gates_[0].first) - to) > kStartLineReachSq)
            continue;
        gates_span_t const gates{c.gates_.data(), c.gates_.size()};
        if (CrossedGateLine(c.gates_[0], from, to, GateAimPoint(gates, 0)) != EGateCrossing::Passed)
            continue;
        // A locked challenge (not yet as many ski passes earned on this mountain, medals and star
        // groups counting as ski passes) does not start.
        SceneAchievements const& a = info.CurrentSceneAchievementsEntry();
        if (ChallengeMedalStats(a, *info.scene_info_).earned_total_ <
            static_cast<std::uint64_t>(std::max(c.required_skipasses_, 0)))
            return;
        auto const index = static_cast<std::uint32_t>(i);
        std::uint64_t const run_id = NewRunId(info.time_, i);
        if (InMultiplayerRoom(info)) {
            bool const duel = c.multiplayer_mode_ == 2 || c.multiplayer_mode_ == 3 ||
                              ((c.multiplayer_mode_ == 0 || c.multiplayer_mode_ == 1) &&
                               (IsTopToBottomChallenge(c) || (c.kind_ == 1 && c.is_trial_ == 0)));
            if (duel) {
                GameEvent e;
                MakeEventParticipant(e, index, 1, info.game_data_.local_id_,
                                     static_cast<std::uint32_t>(run_id), info.time_, RiderCentre(info));
                mutator.event_history_.PushEvent(std::move(e));
            }
            return;
        }
        if (c.multiplayer_mode_ == 2)
            return;
        V3 const v = PlayerVelocity(info);
        float const speed = math::length(v);
        V3 const velocity = speed > 0.0f ? v * (c.reference_speed_ / speed) : V3{};
        Start(info, mutator, c, index, 0, run_id, velocity);
        return;
    }
}

void ChallengeHandler::ImplChallengeHandler::UpdateDuelCountdown(SessionInfo const& info, SessionMutator& mutator) {
    MultiplayerSession const* room = info.session_state_.multiplayer_.get();
    if (!room)
        return;
    EventHistory const& h = info.event_history_;
    GameEvent const* proposal = h.Newest(Participant);
    auto const* payload = proposal ? proposal->PayloadIf<Participant>() : nullptr;
    ChallengeInfo const* c = payload ? ChallengeAt(info, payload->challenge) : nullptr;
    if (!c)
        return;
    if (info.frame_events_.Contains(Participant)) {
        auto const& ids = room->participants_.clients_;
        auto const at = std::find(ids.begin(), ids.end(), room->participants_.local_id_);
        std::size_t const position = at == ids.end() ? 0 : static_cast<std::size_t>(at - ids.begin());
        countdown.pose = DuelStartPose(*c, ids.size(), position, payload->run_id);
        countdown.played_beeps.clear();
        // The proposer's screen starts in the mode of the room's newest player: battle when the last
        // shared challenge it finished was fought with weapons, else race.
        if (payload->participant_id == room->participants_.local_id_) {
            SceneParticipants const& p = room->participants_;
            bool fights = false;
            if (!p.room_order_.empty()) {
                client_uid_t const newest = p.room_order_.back();
                for (auto id = p.finished_challenges_.rbegin(); id != p.finished_challenges_.rend(); ++id) {
                    challenge_record_t const* r = SceneParticipants::find_challenge(p.challenges_, *id);
                    if (r && std::any_of(r->members.begin(), r->members.end(),
                                         [newest](member_t const& m) { return m.uid == newest; })) {
                        fights = r->mode_flag;
                        break;
                    }
                }
            }
            mutator.session_state_.multiplayer_->duel_mode_ = fights ? 1 : 2;
        }
        GameEvent warp;
        MakeEventWarp(warp, countdown.pose.velocity, 0, info.time_, countdown.pose.position.x, countdown.pose.position.y,
                      countdown.pose.direction.x, countdown.pose.direction.y);
        mutator.event_history_.PushEvent(std::move(warp));
        GameEvent popup;
        MakeEventPopup(popup, 0, ns_popup::kDuelStart, {}, info.time_);
        mutator.event_history_.PushEvent(std::move(popup));
        return;
    }
    std::optional<float> const since = info.DuelCountdownTime(info.time_);
    if (!since || !h.IsPopupOpen())
        return;
    float const t = std::max(*since, 0.0f);
    static constexpr std::array<char const*, 3> beeps = {"mplayer_cstartbeep0", "mplayer_cstartbeep1",
                                                         "mplayer_cstartbeep2"};
    for (int k = 0; k < 3; ++k) {
        auto& played = countdown.played_beeps;
        if (t >= static_cast<float>(k) && std::find(played.begin(), played.end(), k) == played.end()) {
            played.push_back(k);
            mutator.PlayMenuSound(info.time_, beeps[static_cast<std::size_t>(k)], 1.0f);
        }
    }
    if (t < kDuelCountdown)
        return;
    countdown.played_beeps.clear();
    mutator.PlayMenuSound(info.time_, "mplayer_cstartbeep3", 1.0f);
    mutator.event_history_.PushEmpty(PopupClosed, info.time_);
    GameEvent e;
    MakeEventChallengeStarted(
        e, payload->challenge, payload->mode, payload->run_id, info.game_data_.local_id_, info.time_,
        RiderCentre(info),
        {countdown.pose.velocity.x * kDuelStartBoost, countdown.pose.velocity.y * kDuelStartBoost,
         countdown.pose.velocity.z * kDuelStartBoost});
    mutator.event_history_.PushEvent(std::move(e));
    GameEvent gate0;
    MakeEventChallengeStep(gate0, payload->challenge, info.time_);
    mutator.event_history_.PushEvent(std::move(gate0));
}

// While the local player's own proposal counts down, a tap near the bottom picks race (left) or
// battle (right).
void ChallengeHandler::ImplChallengeHandler::SwitchDuelMode(SessionInfo const& info, SessionMutator& mutator,
                                                            kestel::input_state const& input,
                                                            inputhandled_t& handled) {
    MultiplayerSession* room = mutator.session_state_.multiplayer_.get();
    auto const* proposal = info.event_history_.NewestPayload<Participant>();
    std::optional<float> const since = info.DuelCountdownTime(info.time_);
    if (!room || !proposal || !since || *since >= kDuelCountdown || handled.handled != 0 ||
        proposal->participant_id != room->participants_.local_id_)
        return;
    for (kestel::touch_t const& t : input.touches_rel) {
        if (t.phase != kestel::einput_phase::began_ended || t.pos.y <= 0.7f)
            continue;
        std::uint8_t& mode = room->duel_mode_;
        bool const to_race = t.pos.x >= 0.2f && t.pos.x <= 0.5f && mode == 1;
        bool const to_battle = t.pos.x >= 0.5f && t.pos.x < 0.8f && mode == 2;
        if (!to_race && !to_battle)
            continue;
        mode = to_race ? 2 : 1;
        mutator.PlayMenuSound(info.time_, "menu_click0", 1.0f);
        handled.handled = 1;
        return;
    }
}

// The popup that offers the room's last shared challenge again (its results popup): a tap on the
// left half of the bottom band takes it up as a new duel, on the right half closes it.
void ChallengeHandler::ImplChallengeHandler::AnswerDuelInvitation(SessionInfo const& info, SessionMutator& mutator,
                                                                  kestel::input_state const& input,
                                                                  inputhandled_t& handled) {
    MultiplayerSession const* room = info.session_state_.multiplayer_.get();
    EventHistory const& h = info.event_history_;
    if (!room || handled.handled != 0 || !h.IsPopupOpen() || h.OpenPopupKind() != ns_popup::kDuelInvitation)
        return;
    SceneParticipants const& p = room->participants_;
    if (p.finished_challenges_.empty())
        return;
    auto const record = p.challenges_.find(p.finished_challenges_.back());
    if (record == p.challenges_.end() || !p.clients_.contains(record->second.starter_uid))
        return;
    // The index came from a peer: it must name a challenge of this scene.
    std::uint32_t const index = record->second.challenge_index;
    if (!ChallengeAt(info, index))
        return;
    for (kestel::touch_t const& t : input.touches_rel) {
        if (t.phase != kestel::einput_phase::began_ended || t.pos.y < 0.8f || t.pos.y > 1.0f)
            continue;
        bool const accept = t.pos.x >= 0.2f && t.pos.x < 0.5f;
        bool const decline = t.pos.x >= 0.5f && t.pos.x < 0.8f;
        if (!accept && !decline)
            continue;
        mutator.event_history_.PushEmpty(PopupClosed, info.time_);
        if (accept) {
            GameEvent e;
            MakeEventParticipant(e, index, 1, p.local_id_, static_cast<std::uint32_t>(NewRunId(info.time_, index)),
                                 info.time_, RiderCentre(info));
            mutator.event_history_.PushEvent(std::move(e));
        }
        handled.handled = 1;
        return;
    }
}

template class GeneralHandler<challengehandler_renderdata_t>;

ChallengeHandler::ChallengeHandler()
    : GeneralHandler("challenge_handler"), impl_(std::make_unique<ImplChallengeHandler>()) {}

ChallengeHandler::~ChallengeHandler() = default;

void ChallengeHandler::impl_update(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const& input,
                                   inputhandled_t& handled) {
    impl_->Update(info, mutator, input, handled);
}

void ChallengeHandler::CreateRenderData(SessionInfo const& info, FrameInfoMutator& frame,
                                        challengehandler_renderdata_t&) {
    DrawDuelCountdown(info, frame);
}

}  // namespace game
