/*
 * Switches between idle and running: a run begins when the rider is fast on the ground and lasts
 * until FlowRunEnds says stop. While it runs, each update adds distance and score, notes the rate
 * at which a new influence set in, and lets FlowRate derive the next rate from those anchors.
 * impl_update writes the state in ImplFlowHandler and CreateRenderData reads it to draw the text
 * lines and the bar. Score and anchors use the previous update's rate, so they must be handled
 * before the rate is replaced.
 */
#include "game_src/general_handlers/flow_handler.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game_src/events/event_history.h"
#include "game_src/frame/frame_info.h"
#include "game_src/frame/frame_layers.h"
#include "game_src/gamemenu/menu_services.h"
#include "game_src/general_handlers/detail/general_handler_impl.h"
#include "game_src/general_handlers/game_texts.h"
#include "game_src/player/player_motion.h"
#include "game_src/player/player_state.h"
#include "game_src/saves/preferences_local.h"
#include "game_src/saves/saved_game_holder.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_mutator.h"
#include "game_src/session/session_state.h"
#include "game_src/update_context.h"
#include "math_src/remap.h"
#include "misc_src/live_file.h"

namespace game {
namespace {

using enum EEvent;

constexpr float kFlowSpeedKmh = 70.0f;
constexpr float kRestSeconds = 5.0f;  // between the end of a run and the next start
constexpr float kPathStepSq = 25.0f;  // a path point every 5 world units
// A warp or rewind can move the rider far in one update; with this cap such a jump counts as 2
// units at most.
constexpr float kMaxStep = 2.0f;      // world units a single update may add to the distance
constexpr float kHoldSeconds = 1.5f;

bool IsFreeRoamingForFlow(EventHistory const& h) {
    return !h.ActiveChallengePayload() && !h.ActiveLiftRidePayload() && !h.IsPopupOpen() && !h.IsMenuOpen();
}

// Puts the number, padded on the left with spaces, in place of the first {} of the translated
// text: 42 at width 4 gets two spaces, which keeps the line's length steady as the value grows.
// Width 0 pads nothing, longer numbers are not cut, and a translation without {} comes back
// unchanged.
std::u32string Padded(std::string_view key, long value, std::size_t width) {
    std::string digits = std::to_string(value);
    if (digits.size() < width)
        digits.insert(0, width - digits.size(), ' ');
    std::u32string text = ns_game_texts::Translate(key);
    std::size_t const at = text.find(U"{}");
    if (at != std::u32string::npos)
        text.replace(at, 2, std::u32string(digits.begin(), digits.end()));
    return text;
}

// Opacity of the text lines: it rises to 0.8 between 1 s and 2 s into a run, holds for 2 s after
// the end, then reaches 0 at 4 s.
float TextFade(bool running, float start, float end, float now) {
    if (running)
        return math::remap_clamped(now - start, 1.0f, 2.0f, 0.0f, 0.8f);
    return math::remap_clamped(now - end, 2.0f, 4.0f, 0.8f, 0.0f);
}

}  // namespace

struct FlowHandler::ImplFlowHandler {
    std::vector<flow_colour_step_t> colour_scale{
        {.threshold = 0.4f, .colour = {1.0f, 0.5f, 0.0f, 1.0f}},
        {.threshold = 0.6f, .colour = {1.0f, 1.0f, 0.0f, 1.0f}},
        {.threshold = 0.8f, .colour = {0.0f, 1.0f, 0.0f, 1.0f}},
    };
    bool visible = false;
    bool running = false;
    // Set at the first start and not cleared afterwards, so a finished run's result can still be
    // shown while running is false.
    bool ever_ran = false;
    float start_time = 0.0f;
    // Far enough back that the rest time does not block the first run: at time 0 the gap is
    // already 1000 s.
    float end_time = -1000.0f;
    float rate = 0.0f;
    float shown_rate = 0.0f;
    float score = 0.0f;
    float distance = 0.0f;
    std::vector<math::Vec3<float>> path;
    std::optional<math::Vec3<float>> last_position;
    flow_anchors_t anchors;
    bool was_steering[2] = {false, false};
    bool was_busy = false;
    // The HUD shows the newest two lines only; older ones are not kept.
    std::vector<ns_game_texts::hud_line_t> lines;
};

// The order of the tests is the priority: trick, steering, air, rail, gliding. Each remap starts
// at the rate stored when its influence began, so the rate moves on from there without a jump.
// Steering begun at rate 0.2 gives 0.4 after 0.4 s and stays at 0.6 from 0.8 s on; begun at 0.9,
// it sinks to 0.6 instead.
float FlowRate(flow_anchors_t const& a, flow_activity_t const& act, float now) {
    // For one second a trick overrides the rest and sets the rate directly: a value of 550 gives
    // 0.875, and 800 or more gives 1.
    if (a.trick_time && now - *a.trick_time < 1.0f)
        return math::remap_clamped(a.trick_value, 300.0f, 800.0f, 0.75f, 1.0f);
    // With both directions held, right (index 0) decides.
    for (int c = 0; c < 2; ++c)
        if (act.steer[c])
            return math::remap_clamped(now - a.steer_start[c], 0.0f, 0.8f, a.steer_rate[c], 0.6f);
    if (act.airborne_since)
        return math::remap_clamped(now - *act.airborne_since, 0.0f, 0.5f, a.air_rate, 0.7f);
    if (act.rail_since)
        return math::remap_clamped(now - *act.rail_since, 0.0f, 0.5f, a.rail_rate, 0.7f);
    return math::remap_clamped(now - a.glide_start, 0.0f, 0.25f, a.glide_rate, 0.1f);
}

// Both this test and the one in FlowRunEnds are strict, so at exactly 70 km/h a run neither starts
// nor ends.
bool FlowRunStarts(float now, float last_end, float speed_kmh, bool in_air) {
    return now - last_end > kRestSeconds && speed_kmh > kFlowSpeedKmh && !in_air;
}

// Low speed does not end a run in the air or on a rail; it is judged again once the rider is back
// on the ground.
bool FlowRunEnds(bool restarted, float speed_kmh, bool in_air, bool free_roaming) {
    if (restarted || !free_roaming)
        return true;
    return speed_kmh < kFlowSpeedKmh && !in_air;
}

template class GeneralHandler<flow_handler_renderdata_t>;

FlowHandler::FlowHandler() : GeneralHandler("flowhandler"), impl_(std::make_unique<ImplFlowHandler>()) {}

FlowHandler::~FlowHandler() = default;

std::span<flow_colour_step_t const> FlowHandler::ColourScale() const { return impl_->colour_scale; }
bool FlowHandler::Running() const { return impl_->running; }
float FlowHandler::Rate() const { return impl_->rate; }
float FlowHandler::Score() const { return impl_->score; }
float FlowHandler::Distance() const { return impl_->distance; }

void FlowHandler::impl_update(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const&,
                              inputhandled_t&) {
    ImplFlowHandler& s = *impl_;
    EventHistory const& h = info.event_history_;
    float const now = info.time_;
    float const dt = info.step_;
    bool const free = IsFreeRoamingForFlow(h);
    bool const owned = info.context_.saved_game_.HasInventoryItem("flowometer") &&
                       info.context_.preferences_.GetBool("flowometer_visible", false);
    // A run in progress is let through even when free roaming has stopped, so that the code below
    // can end it properly and set its end time. The following update then returns here.
    if (!owned || (!free && !s.running)) {
        s.visible = false;
        s.running = false;
        return;
    }
    if (info.session_state_.multiplayer_) {
        s.visible = false;
        s.running = false;
        return;
    }
    s.visible = true;

    PlayerState const& player = info.players_[0];
    float const kmh = player.motion_.speed_ * 3.6f;
    // The state comes from the order of events: airborne means the newest take-off is later than
    // the newest landing, and the rail works the same way.
    bool const airborne = h.IsNewerThanAll(TakeOff, {Landed});
    bool const on_rail = h.IsNewerThanAll(RailOn, {RailOff});
    bool const in_air = airborne || on_rail;
    math::Vec3<float> const p = GetPlayerCenterPosition(player);

    if (!s.running) {
        if (FlowRunStarts(now, s.end_time, kmh, in_air)) {
            s.path.clear();
            s.distance = s.score = s.rate = s.shown_rate = 0.0f;
            s.start_time = now;
            s.running = s.ever_ran = true;
            s.lines.clear();
            // Resets the other anchors to their defaults and lets gliding begin now at rate 0, so
            // a plain descent climbs to 0.1 within 0.25 s.
            s.anchors = {.glide_start = now};
            s.last_position = p;
        }
    } else {
        // Decided before the sums below, so the update that ends the run still adds its distance
        // and score.
        bool const ended = FlowRunEnds(info.frame_events_.Contains(Restart), kmh, in_air, free);
        if (s.path.empty() || math::length_sq(p - s.path.back()) > kPathStepSq)
            s.path.push_back(p);
        if (s.last_position)
            s.distance += std::min(math::length(p - *s.last_position), kMaxStep);
        s.last_position = p;
        // Uses the rate from the previous update: 0.6 over a step of 1/60 s adds 1 point.
        s.score += s.rate * dt * 100.0f;

        control_record_t const& c = player.controls_;
        bool const steer[2] = {std::abs(c[EControl::SteerRight].value) > kControlActiveThreshold,
                               std::abs(c[EControl::SteerLeft].value) > kControlActiveThreshold};
        // The start time and rate are taken only when steering begins. Taking them on every update
        // would restart the 0.8 s ramp again and again, and the rate would not follow its line to
        // 0.6.
        for (int i = 0; i < 2; ++i) {
            if (steer[i] && !s.was_steering[i]) {
                s.anchors.steer_start[i] = now;
                s.anchors.steer_rate[i] = s.rate;
            }
            s.was_steering[i] = steer[i];
        }
        if (info.frame_events_.Contains(TakeOff))
            s.anchors.air_rate = s.rate;
        if (info.frame_events_.Contains(RailOn))
            s.anchors.rail_rate = s.rate;
        // Gliding is the absence of steering, air and rail, so its anchor is set when the last of
        // them stops.
        bool const busy = steer[0] || steer[1] || in_air;
        if (s.was_busy && !busy) {
            s.anchors.glide_start = now;
            s.anchors.glide_rate = s.rate;
        }
        s.was_busy = busy;
        // Tricks without a positive value are ignored, and an earlier trick's anchor then stays in
        // force until its second is over.
        if (GameEvent const* trick = info.frame_events_.FindLast(TrickRegistered))
            if (auto const* list = trick->payload.GetIf<ns_events::record_list_t>(); list && list->value > 0.0f) {
                s.anchors.trick_time = trick->time;
                s.anchors.trick_value = list->value;
            }
        flow_activity_t const act{.steer = {steer[0], steer[1]},
                                  .airborne_since = airborne ? h.LastTime(TakeOff) : std::nullopt,
                                  .rail_since = on_rail ? h.LastTime(RailOn) : std::nullopt};
        s.rate = FlowRate(s.anchors, act, now);

        if (ended) {
            s.end_time = now;
            s.running = false;
            // Lets the bar's rate drain towards 0 after the run; the score and distance are kept
            // for the text.
            s.rate = 0.0f;
            immortal_data_t const& d = info.context_.immortal_.Data();
            // A run that ends in a crash or because free roaming stopped is not offered to the
            // records.
            if (!h.CrashTimeIfActive() && free && d.current_scene_ && d.scene_info_) {
                std::array<bool, 2> const beaten = mutator.saved_game_.UpdateFlowRecords(
                    *d.current_scene_, *d.scene_info_, s.path, s.score, s.distance);
                // One message at most: a new best score takes precedence over a new best distance.
                if (beaten[0])
                    ns_game_texts::AddNewSceneMaxText(info, mutator,
                                                      Padded("New best flow score: {}p", std::lround(s.score), 0));
                else if (beaten[1])
                    ns_game_texts::AddNewSceneMaxText(
                        info, mutator, Padded("New best flow distance: {}p", std::lround(0.5f * s.distance), 0));
            }
        }
    }

    // The bar follows the rate by at most 0.5 per second, so going from 0.1 to 0.6 takes a full
    // second. The min and max stop it exactly at the rate instead of swinging past it.
    float const step = 0.5f * dt;
    s.shown_rate = s.shown_rate < s.rate ? std::min(s.shown_rate + step, s.rate) : std::max(s.shown_rate - step, s.rate);

    if (s.ever_ran && TextFade(s.running, s.start_time, s.end_time, now) > 0.01f) {
        // After the run the push time stays at the end time, so the line ages while its text is
        // pushed anew. The distance is halved for display: 300 world units read as 150 m.
        ns_game_texts::hud_line_t line{.push_time = s.running ? now : s.end_time};
        line.texts[1] = Padded("Flow score: {} p", std::lround(s.score), 4);
        line.texts[2] = Padded("Flow distance: {}m", std::lround(0.5f * s.distance), 3);
        s.lines.push_back(std::move(line));
        if (s.lines.size() > 2)
            s.lines.erase(s.lines.begin());
    }
}

void FlowHandler::CreateRenderData(SessionInfo const& info, FrameInfoMutator& mutator, flow_handler_renderdata_t&) {
    ImplFlowHandler const& s = *impl_;
    if (!s.visible || !s.ever_ran)
        return;
    float const now = info.time_;
    // These static values are read at the first call and kept; later changes to the settings do
    // not reach them.
    static math::Vec2<float> const from = misc::live_file::get_vec2("challenge_hud.flow_texts.start_pos01", {});
    static math::Vec2<float> const to = misc::live_file::get_vec2("challenge_hud.flow_texts.stop_pos01", {});
    static float const bkg_scale = misc::live_file::get_float("challenge_hud.flowometer.bkg_rect_scale", 1.0f);
    float const notch = info.context_.preferences_.GetHasNotch() ? 0.05f : 0.0f;
    math::Vec2<float> const start{from.x + notch, from.y};

    float const text_fade = TextFade(s.running, s.start_time, s.end_time, now);
    if (text_fade > 0.01f) {
        math::Vec3<float> colour{1.0f, 0.85f, 0.0f};
        if (info.event_history_.CrashTimeIfActive())
            colour = {0.5f, 0.0f, 0.0f};
        else if (!s.running) {
            // Gold turns to white within 0.25 s after a run without a crash: at k = 0.5 the colour
            // is (1, 0.925, 0.5).
            float const k = math::remap_clamped(now - s.end_time, 0.0f, 0.25f, 0.0f, 1.0f);
            colour = {1.0f, 0.85f + 0.15f * k, k};
        }
        ns_game_texts::DrawLineList(info, s.lines, colour, mutator, start, {to.x + notch, to.y}, text_fade,
                                    kHoldSeconds);
    }

    // The bar fades in together with the text but is gone 1 s after the end, while the text stays
    // longer to be read.
    float const bar_fade = s.running ? math::remap_clamped(now - s.start_time, 1.0f, 2.0f, 0.0f, 0.8f)
                                     : math::remap_clamped(now - s.end_time, 0.0f, 1.0f, 0.8f, 0.0f);
    if (bar_fade <= 0.01f)
        return;
    FrameInfo& frame = mutator.frame;
    math::Rect<float> const bar{start.x, start.y, start.x + 0.15f, start.y + 0.03f};
    // The background is scaled about the bar's centre, so it grows evenly on all sides while the
    // bar keeps its place.
    float const cx = 0.5f * (bar.x0 + bar.x1);
    float const cy = 0.5f * (bar.y0 + bar.y1);
    float const hw = 0.5f * (bar.x1 - bar.x0) * bkg_scale;
    float const hh = 0.5f * (bar.y1 - bar.y0) * bkg_scale;
    math::Rect<float> const box{cx - hw, cy - hh, cx + hw, cy + hh};
    auto const& choices = ns_gamemenu::kRoundedBackgrounds;
    std::string_view const texture = ns_gamemenu::PickClosestAspectTexture(
        choices.data(), choices.data() + choices.size(), box, static_cast<float>(frame.target_sizes_.screen.x),
        static_cast<float>(frame.target_sizes_.screen.y));
    AddTextureSpriteToLayer(frame, texture, box, {0.0f, 0.0f, 0.0f, 0.5f * bar_fade}, 1, 0.0f, {0.0f, 0.0f, 1.0f, 1.0f});
    float const r = std::clamp(s.shown_rate, 0.0f, 1.0f);
    // The same gradient is drawn in two pieces, bright up to the rate and at 30 % beyond it.
    // Cutting the texture at r as well keeps the colours in place while the split moves: at r =
    // 0.6 the bright piece is 0.09 wide and shows the first 60 % of the texture.
    float const split = bar.x0 + (bar.x1 - bar.x0) * r;
    AddTextureSpriteToLayer(frame, "flowometer_gradient_rgb", {bar.x0, bar.y0, split, bar.y1},
                            {1.0f, 1.0f, 1.0f, bar_fade}, 2, 0.0f, {0.0f, 0.0f, r, 1.0f});
    AddTextureSpriteToLayer(frame, "flowometer_gradient_rgb", {split, bar.y0, bar.x1, bar.y1},
                            {1.0f, 1.0f, 1.0f, 0.3f * bar_fade}, 2, 0.0f, {r, 0.0f, 1.0f, 1.0f});
}

}  // namespace game
