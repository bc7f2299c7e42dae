/*
 * Starts and ends lift rides and picks the text shown with each start. An update either ends the
 * running ride once its progress reaches 1 or looks for a lift that is near, visible and unlocked,
 * and starts it on a tap or a button release. A start runs in a fixed order: progress is reset,
 * the event is pushed, the ride is counted in the saved game, and the text is chosen from the new
 * count. The handler holds no state; it reads the event history, session state and saved game
 * through the info and writes through the mutator.
 */
#include "game_src/general_handlers/lift_ride_handler.h"

#include <array>
#include <cmath>

#include "game_src/general_handlers/detail/general_handler_impl.h"
#include "game_src/input/control_record.h"
#include "game_src/events/event_history.h"
#include "game_src/session/game_data.h"
#include "game_src/events/game_event.h"
#include "game_src/general_handlers/game_texts.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/player/player_state.h"
#include "game_src/saves/preferences_local.h"
#include "game_src/session/random_sequences.h"
#include "game_src/saves/records_and_discoveries.h"
#include "game_src/saves/saved_game_holder.h"
#include "game_src/scene/editor_scene.h"
#include "game_src/scene/scene_info.h"
#include "game_src/scene/scene_sampling.h"
#include "game_src/saves/scene_achievement_stats.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_mutator.h"
#include "game_src/session/session_state.h"
#include "game_src/update_context.h"
#include "kestel_src/input_state.h"
#include "util_src/string_util.h"

namespace game {
namespace {

using enum EEvent;

constexpr float kNearbySq = 900.0f;          // (30 m)^2
constexpr float kStationRaise = 3.0f;        // m above the ground where the station is projected
constexpr float kStationTapRadiusSq = 0.04f;  // (0.2 of the screen)^2
// Applies only to rides that reach the last branch of AddLiftRideHintText, so tips are rarer than
// one ride in three while other texts take precedence.
constexpr float kTipChance = 0.33f;

// The table's size scales the random draw, so adding or removing an entry changes which tip a
// given random value picks.
constexpr std::array<std::string_view, 13> kHintKeys = {
    "Hint: Tap screen in lifts to ride faster",
    "Hint: Combine tricks and rails for higher scores",
    "Hint: Press and hold to set a pin in the piste map",
    "Hint: Yellow shimmering in the piste map indicates a ski pass",
    "Hint: Purple shimmering in the piste map indicates an undiscovered trial",
    "Hint: After visiting a challenge, you can fast-travel to it from the piste map",
    "Hint: After visiting a lift, you can fast-travel to it from the piste map",
    "Hint: Spread your skis in air to fly longer",
    "Hint: Use the rewind button when things go wrong",
    "Hint: Double-tap your ski poles to slap things",
    "Hint: Landing tricks gives a slight speed bonus",
    "Hint: Pushing other skiers gives a slight speed bonus",
    "Hint: Press the player to zoom in",
};

// Positions are fractions of the screen and the edges count as inside. These bounds stay the same
// for every window shape, unlike those of InMiddleOfAnyWindow; the two agree at 16:9.
bool InScreenBox(math::Vec2<float> p) {
    return p.x >= 0.25f && p.x <= 0.75f && p.y >= 0.05f && p.y <= 0.95f;
}

// Whether a point at `p` on the camera's screen lies within the middle of the view, measured so that
// it does not depend on the window's shape: the camera keeps its vertical angle, so a portrait window
// shows a narrower slice of the world; its middle half is taken as wide as a 16:9 window's.
bool InMiddleOfAnyWindow(math::Camera const& camera, math::Vec2<float> p) {
    // A 16:9 window gives a half width of 0.25, so x 0.25 to 0.75 passes. A square one gives 0.25
    // * 1.78 = 0.44, so about 0.06 to 0.94 passes. A viewport without height takes the reference
    // shape, which avoids a division by zero.
    constexpr float kReferenceAspect = 16.0f / 9.0f;
    float const aspect = camera.viewport.y > 0.0f ? camera.viewport.x / camera.viewport.y : kReferenceAspect;
    float const half_width = 0.25f * kReferenceAspect / aspect;
    return std::abs(p.x - 0.5f) <= half_width && p.y >= 0.05f && p.y <= 0.95f;
}

// Where `p` shows on the camera's screen; none behind the camera, where a projection would mirror it
// into view.
std::optional<math::Vec2<float>> ProjectInFront(math::Camera const& camera, math::Vec3<float> p) {
    auto const& m = camera.view_projection.m;
    // The sum is the w coordinate by which a perspective projection divides. Zero is refused along
    // with the negative values, since nothing can be divided by it.
    if (m[12] * p.x + m[13] * p.y + m[14] * p.z + m[15] <= 0.0f)
        return std::nullopt;
    return camera.WorldToScreen(p);
}

// The first point of the cable's curve counts as the bottom, so the order of the curve's points
// matters. A lift without points has no station, and the search for the nearest lift passes over
// it.
std::optional<math::Vec3<float>> BottomStation(ns_sceneinfo_types::LiftInfo const& lift) {
    if (lift.linear_curve_.empty())
        return std::nullopt;
    return lift.linear_curve_.front();
}

// Without a scene, or with either grid empty, the ground counts as height 0, so the caller still
// gets a number to project.
float GroundHeightAt(SessionInfo const& info, math::Vec2<float> p) {
    EditorScene const* scene = info.editor_scene_;
    if (!scene || scene->grids_.heights_.empty() || scene->grids_.material_idx_.empty())
        return 0.0f;
    return ns_scene::SampleHeight(scene->grids_.heights_, scene->grids_.material_idx_, scene->world_min_,
                                  scene->world_max_, p);
}

// "{}" of the translated key replaced by `value`.
std::u32string TranslateWith(std::string_view key, std::u32string const& value) {
    // Only the first placeholder is replaced, and the 2 below is its length. A translation without
    // one comes back unchanged, so the value is then simply not shown.
    std::u32string text = ns_game_texts::Translate(key);
    std::size_t const at = text.find(U"{}");
    if (at != std::u32string::npos)
        text.replace(at, 2, value);
    return text;
}

bool RideTextAlive(SessionInfo const& info) {
    EventHistory const& h = info.event_history_;
    // The ride that the text announces starts with the next update, after the text's first check.
    bool const riding = h.ActiveLiftRidePayload() != nullptr || h.IncomingHas(LiftRideStarted);
    return riding && !h.IsPopupOpen() && !h.IsMenuOpen();
}

// The magnitude is compared, so a control pushed either way counts as in use. This keeps a touch
// that is already steering from starting a ride; a value exactly at the threshold still counts as
// rest.
bool ControlsAtRest(control_record_t const& control) {
    for (control_slot_t const& slot : control.slots)
        if (std::abs(slot.value) > kControlActiveThreshold)
            return false;
    return true;
}

// The progress must go back to 0 here, because the update ends any active ride whose progress is 1
// or more and a value left from the last ride would end this one at once. The count is read before
// the registration, so the event carries the rides made earlier: 0 on a first ride. The texts come
// last because they expect the new ride to be counted.
void StartRide(SessionInfo const& info, SessionMutator& mutator, std::size_t index) {
    ns_sceneinfo_types::LiftInfo const& lift = info.scene_info_->lifts_[index];
    mutator.session_state_.lift_ride_progress_ = 0.0f;
    std::uint32_t const count = LiftRideCount(info, lift.name_);
    math::Vec3<float> const c = GetPlayerCenterPosition(info.players_[0]);
    GameEvent e;
    MakeEventLiftRide(e, index, count, info.time_, {c.x, c.y, c.z, 0.0f, 0.0f, 0.0f});
    mutator.event_history_.PushEvent(std::move(e));
    RegisterLiftRide(mutator, lift.name_);
    AddLiftRideHintText(lift, info, mutator);
}

}  // namespace

// Instantiates the base template here, where the header with its implementation is included, so
// other files can link against it.
template class GeneralHandler<dummy_liftride_handler_renderdata_t>;

LiftRideHandler::LiftRideHandler() : GeneralHandler("lift_ride_handler") {}

LiftRideHandler::~LiftRideHandler() = default;

void LiftRideHandler::impl_update(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const& input,
                                  inputhandled_t& handled) {
    EventHistory const& h = info.event_history_;
    // These states block the end of a ride as well as its start. A ride whose progress reaches 1
    // while a menu is open gets its end event in the first update after the menu closes.
    if (h.ActiveChallengePayload() || h.CrashTimeIfActive() || h.IsMenuOpen() || !info.scene_info_ ||
        info.scene_info_->lifts_.empty() || h.IsPopupOpen())
        return;

    if (ns_events::lift_ride_t const* ride = h.ActiveLiftRidePayload()) {
        // The return below applies whether or not the ride has arrived, so a second ride cannot
        // start while one is active. The end event repeats the lift id of the ride it closes.
        if (info.session_state_.lift_ride_progress_ >= 1.0f) {
            GameEvent e;
            FillEvent<LiftRideEnded>(e, info.time_, kNoEventPosition, ns_events::lift_ride_t{.lift_id = ride->lift_id});
            mutator.event_history_.PushEvent(std::move(e));
        }
        return;
    }

    std::optional<std::size_t> const lift = FindVisibleLiftNearby(info);
    if (!lift)
        return;
    math::Vec3<float> const bottom = *BottomStation(info.scene_info_->lifts_[*lift]);
    // The tap target is 3 m above the sampled ground, not the curve's own point that the
    // visibility test used. The two can project differently, so this result needs its own check.
    std::optional<math::Vec2<float>> const station = ProjectInFront(
        info.camera_, {bottom.x, bottom.y, GroundHeightAt(info, {bottom.x, bottom.y}) + kStationRaise});
    if (!station)
        return;
    math::Vec2<float> const tap = input.primary_touch_rel.pos;
    // The distance is in screen fractions. Offsets of 0.1 and 0.15 give 0.01 + 0.0225 = 0.0325, a
    // hit; 0.15 and 0.15 give 0.045, a miss. As each axis is scaled by its own length, the tap
    // area is an ellipse in pixels unless the window is square.
    float const dx = tap.x - station->x;
    float const dy = tap.y - station->y;
    bool const tapped = InScreenBox(*station) && InScreenBox(tap) && dx * dx + dy * dy < kStationTapRadiusSq &&
                        handled.handled == 0 && ControlsAtRest(info.control_) &&
                        (input.primary_phase == kestel::einput_phase::began ||
                         input.primary_phase == kestel::einput_phase::began_ended);
    // The button acts when it is released, while a touch acts when it begins. It needs no aiming:
    // the lift found above is the one taken.
    bool const pressed = kestel::is_controller_active(input) &&
                         input.key_phase[kestel::keys::pad_a] == kestel::einput_phase::ended;
    if (!tapped && !pressed)
        return;
    // Marks the input as used, so that code which checks this flag later in the update does not
    // act on the same tap.
    handled.handled = 1;
    StartRide(info, mutator, *lift);
}

std::optional<std::size_t> FindNearestPointToPlayer(SessionInfo const& info) {
    if (!info.scene_info_)
        return std::nullopt;
    auto const& lifts = info.scene_info_->lifts_;
    math::Vec3<float> const c = GetPlayerCenterPosition(info.players_[0]);
    std::optional<std::size_t> nearest;
    float nearest_sq = 0.0f;
    for (std::size_t i = 0; i < lifts.size(); ++i) {
        auto const bottom = BottomStation(lifts[i]);
        if (!bottom)
            continue;
        float const d = math::length_sq(*bottom - c);
        // The strict comparison keeps the earlier lift when two are equally far. Squared distances
        // are enough, as only their order matters.
        if (!nearest || d < nearest_sq) {
            nearest = i;
            nearest_sq = d;
        }
    }
    if (!nearest)
        return std::nullopt;
    std::uint64_t const passes =
        ChallengeMedalStats(info.CurrentSceneAchievementsEntry(), *info.scene_info_).skipasses_caught_;
    std::int32_t const required = lifts[*nearest].required_skipasses_;
    // The sign is tested first because a negative requirement would turn into a huge number in the
    // cast. A locked nearest lift ends the search with none; the next nearest is not tried.
    if (required > 0 && passes < static_cast<std::uint64_t>(required))
        return std::nullopt;
    // Lifts that share a name are reported under one index: if entries 2 and 5 have the same name
    // and 5 is nearest, the result is 2.
    for (std::size_t i = 0; i < lifts.size(); ++i)
        if (lifts[i].name_ == lifts[*nearest].name_)
            return i;
    return nearest;
}

std::optional<std::size_t> FindVisibleLiftNearby(SessionInfo const& info) {
    std::optional<std::size_t> const lift = FindNearestPointToPlayer(info);
    if (!lift)
        return std::nullopt;
    math::Vec3<float> const bottom = *BottomStation(info.scene_info_->lifts_[*lift]);
    std::optional<math::Vec2<float>> const on_screen = ProjectInFront(info.camera_, bottom);
    if (!on_screen || !InMiddleOfAnyWindow(info.camera_, *on_screen))
        return std::nullopt;
    // The distance includes height. An offset of 18 m and 24 m gives 324 + 576 = 900, which is not
    // above the limit, so exactly 30 m still counts as near.
    if (math::length_sq(bottom - GetPlayerCenterPosition(info.players_[0])) > kNearbySq)
        return std::nullopt;
    return lift;
}

std::uint32_t RegisterLiftRide(SessionMutator& mutator, std::string const& lift_name) {
    immortal_data_t const& d = mutator.immortal_.Data();
    // Without a current scene nothing is counted, and the 0 returned tells this apart from a
    // registered ride.
    if (!d.current_scene_ || !d.scene_info_)
        return 0;
    mutator.saved_game_.RegisterLiftRide(*d.current_scene_, *d.scene_info_, lift_name);
    return SceneAchievements::GetUIntOrDefault(
        mutator.saved_game_.GetSceneAchivements(*d.current_scene_, *d.scene_info_).liftname_to_num_rides_,
        lift_name, 0);
}

std::uint32_t LiftRideCount(SessionInfo const& info, std::string const& lift_name) {
    return SceneAchievements::GetUIntOrDefault(info.CurrentSceneAchievementsEntry().liftname_to_num_rides_,
                                               lift_name, 0);
}

void AddLiftRideHintText(ns_sceneinfo_types::LiftInfo const& lift, SessionInfo const& info,
                         SessionMutator& mutator) {
    auto const& rides = info.CurrentSceneAchievementsEntry().liftname_to_num_rides_;
    std::uint32_t const n = LiftRideCount(info, lift.name_);
    std::uint64_t total = 0;
    // The total spans every lift of the current mountain, whereas n belongs to this lift alone. At
    // most one branch below applies, so their order sets which text wins.
    for (auto const& [name, count] : rides)
        total += count;
    text_alive_fn const alive = [](SessionInfo const& i, SimpleRenderer const&) {
        return RideTextAlive(i) ? EDeadOrAliveText::Alive : EDeadOrAliveText::Dead;
    };
    math::Vec3<float> const white{1.0f, 1.0f, 1.0f};
    bool const first_mountain = info.CurrentSceneIndex() == 0;
    if (n == 1) {
        ns_game_texts::AddAnimatedText(info, mutator, TranslateWith("First ride on {}", util::to_u32string(lift.text_)),
                                       5000, 0, 1000, alive, white, 1.0f);
        ns_game_texts::AddAnimatedText(info, mutator,
                                       ns_game_texts::Translate("You can now fast travel to this lift from the map"),
                                       5000, 2, 2000, alive, white, 0.7f);
    } else if (first_mountain && (total == 2 || total == 5 || total == 10)) {
        // A first ride on a lift takes the branch above even when it is the second, fifth or tenth
        // ride in total, and this hint is then skipped for that total.
        ns_game_texts::AddAnimatedText(info, mutator, ns_game_texts::Translate("Hint: Tap screen to ride faster."),
                                       5000, 0, 1000, alive, white, 0.7f);
    } else if (first_mountain && info.context_.preferences_.GetUInt("lift_enters_from_minimap", 0) == 0 &&
               total >= 4) {
        // While the preference stays 0, repeat rides on the first mountain show this at totals 4,
        // 6 to 9 and from 11 on, so the random tips below do not appear at those totals.
        ns_game_texts::AddAnimatedText(info, mutator,
                                       ns_game_texts::Translate("Hint: You can also use lifts from the minimap"),
                                       5000, 0, 1000, alive, white, 0.7f);
    } else {
        // The cursor is a reference into data that outlives this call, so each draw moves the
        // sequence on for its next user. The mask keeps the index within 0 to 65535.
        std::uint64_t& cursor = mutator.immortal_.Data().random_cursor_;
        ++cursor;
        if (RandomDoubleAt(cursor & 0xFFFFu) < kTipChance) {
            // The tip comes from the next value of the same sequence rather than the C library's
            // rand(), so that a replayed script shows the same tips.
            ++cursor;
            // A value of 0.5 gives 0.5 * 13 = 6.5, cut to index 6, the seventh tip.
            auto const index = static_cast<std::size_t>(RandomDoubleAt(cursor & 0xFFFFu) * kHintKeys.size());
            ns_game_texts::AddAnimatedText(info, mutator, GetRandomHintText(index), 5000, 0, 1000, alive, white,
                                           0.6f);
        }
    }
}

std::span<std::string_view const> HintTextKeys() {
    return kHintKeys;
}

// The modulo accepts any index: 13 wraps to the first tip.
std::u32string GetRandomHintText(std::size_t index) {
    return ns_game_texts::Translate(kHintKeys[index % kHintKeys.size()]);
}

}  // namespace game
