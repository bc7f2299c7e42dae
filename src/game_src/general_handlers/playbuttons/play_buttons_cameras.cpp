// The telescope and the replay viewer as the play buttons steer them: the handler writes their
// camera parameters into the session state and the camera update (camera_update.h) reads them.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "game_src/camera/camera_update.h"
#include "game_src/events/event_history.h"
#include "game_src/events/game_event.h"
#include "game_src/general_handlers/igeneral_handler.h"
#include "game_src/general_handlers/playbuttons/play_buttons_state.h"
#include "game_src/ghost/ghost_recorder.h"
#include "game_src/multiplayer/multiplayer_session.h"
#include "game_src/player/player_state.h"
#include "game_src/scene/scene_info.h"
#include "game_src/scene/scene_proxy.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_mutator.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/session/random_sequences.h"
#include "game_src/session/session_state.h"
#include "game_src/skimarks/ski_contact.h"
#include "game_src/skimarks/skimarks_stamps.h"
#include "kestel_src/input_state.h"
#include "math_src/angle.h"
#include "misc_src/live_file.h"

namespace game {
namespace {

using kestel::einput_phase;
namespace keys = kestel::keys;

constexpr float kDegree = std::numbers::pi_v<float> / 180.0f;
constexpr std::uint8_t kKeyBack = 6;
constexpr float kStickDeadZone = 0.2f;

// A key counts when its phase is `ended`, so holding it down triggers nothing; `codes` are indexes
// into key_phase and must lie within it.
bool Released(kestel::input_state const& input, std::initializer_list<std::uint8_t> codes) {
    return std::any_of(codes.begin(), codes.end(),
                       [&](std::uint8_t code) { return input.key_phase[code] == einput_phase::ended; });
}

bool Active(kestel::touch_t const& t) { return t.phase == einput_phase::began || t.phase == einput_phase::held; }

// Ended touches may still be in the list, so its size is not the number of fingers down.
std::size_t ActiveTouchCount(kestel::input_state const& input) {
    return static_cast<std::size_t>(std::count_if(input.touches_rel.begin(), input.touches_rel.end(), Active));
}

math::Vec2<float> Stick(kestel::input_state const& input, std::size_t x, std::size_t y) {
    return kestel::apply_stick_dead_zone(kStickDeadZone, {input.axes[x], input.axes[y]});
}

// The two ends of a range in ascending order.
math::Vec2<float> Ordered(math::Vec2<float> range) { return {std::min(range.x, range.y), std::max(range.x, range.y)}; }

// The heading (radians) of the horizontal part of `v`.
float Heading(math::Vec3<float> v) {
    // The floor under the length keeps a zero or purely vertical vector from dividing by zero;
    // such a vector gives heading 0.
    float const s = std::max(std::sqrt(v.x * v.x + v.y * v.y), 0.000001f);
    // asin covers just the half plane with x >= 0, so the other half is mirrored: (-1, 0) gives a
    // = 0 and heading pi, (-1, -1) gives a = -pi/4 and heading 5 pi/4.
    float const a = std::asin(std::clamp(v.y / s, -1.0f, 1.0f));
    return v.x >= 0.0f ? a : std::numbers::pi_v<float> - a;
}

// The player's horizontal velocity as a heading (radians), reversed while riding switch.
float VelocityHeading(PlayerState const& player) {
    float heading = Heading(GetPlayerVelocity(player));
    // The sum is not wrapped back into one turn, so callers must accept headings above pi.
    if (player.motion_.riding_switch_)
        heading += std::numbers::pi_v<float>;
    return heading;
}

// Falls back to the first other client in the list when the chosen id is not there, for example
// after that player has left; null when nobody else is in the room.
ParticipantFrame const* FollowedParticipant(MultiplayerSession const& room) {
    ParticipantFrame const* first_other = nullptr;
    for (auto const& [id, frame] : room.ListOtherClients(room.participants_.local_id_)) {
        if (id == room.participants_.telescope_followed_id_)
            return frame;
        if (first_other == nullptr)
            first_other = frame;
    }
    return first_other;
}

// Picks a point worth watching in the reference client's challenge: the racer closest to the
// finish, else a spot above the middle of the course. Empty when the reference client has no
// challenge, its index is out of range or the challenge has no gates.
std::optional<math::Vec3<float>> RaceTarget(MultiplayerSession const& session,
                                            std::span<ChallengeInfo const> challenges,
                                            std::function<float(math::Vec2<float>)> const& height) {
    SceneParticipants const& room = session.participants_;
    // The reference is the local player when flags_ is 1, otherwise the last id in room_order_,
    // with 0 standing in for an empty room.
    client_uid_t const reference_id =
        room.flags_ == 1 ? room.local_id_ : (room.room_order_.empty() ? 0 : room.room_order_.back());
    std::optional<std::uint32_t> const reference = room.client_challenge_index(reference_id);
    if (!reference || *reference >= challenges.size())
        return std::nullopt;
    std::uint32_t const index = *reference;
    auto const& gates = challenges[index].gates_;
    if (gates.empty())
        return std::nullopt;
    // A gate is a pair of points; the finish and the start are the midpoints of the last and the
    // first pair.
    math::Vec3<float> const finish = (gates.back().first + gates.back().second) * 0.5f;
    math::Vec3<float> const start = (gates.front().first + gates.front().second) * 0.5f;
    // No participant is told to be done yet: every one still in the challenge races.
    ParticipantFrame const* nearest = nullptr;
    float nearest_sq = 0.0f;
    for (auto const& [id, frame] : session.ListOtherClients(room.local_id_)) {
        if (room.client_challenge_index(id) != index)
            continue;
        math::Vec3<float> const d = frame->shown_position - finish;
        float const sq = math::dot(d, d);
        // Racers within 5 units of the finish (25 squared) are passed over, so the view moves on
        // to the next one still on the way.
        if (sq > 25.0f && (nearest == nullptr || sq < nearest_sq)) {
            nearest = frame;
            nearest_sq = sq;
        }
    }
    if (nearest != nullptr)
        return nearest->shown_position;
    // With no racer left to show, the view rests halfway between start and finish, 10 above the
    // ground there.
    math::Vec2<float> const middle{0.5f * (start.x + finish.x), 0.5f * (start.y + finish.y)};
    return math::Vec3<float>{middle.x, middle.y, height(middle) + 10.0f};
}

// The recorded run the running replay shows, when it is kept.
GhostRecorder const* ReplayedRun(SessionInfo const& info) {
    std::optional<replay_selection_t> const selection = info.event_history_.ActiveReplay();
    return selection ? FindGhost(info.session_state_, selection->ghost_list, selection->challenge) : nullptr;
}

// The replayed run's skis or board from one frame step ago to the replay time, into the snow.
void LayReplayTracks(SessionInfo const& info, SessionMutator& mutator, GhostRecorder const& run, float time) {
    // A missing sport or one outside 1 to 4 is laid as sport 1.
    std::uint8_t const sport = run.sport && *run.sport >= 1 && *run.sport <= 4 ? *run.sport : 1;
    auto const contact = [&](float at) {
        std::vector<posed_part_t> const posed = ToPosedParts(SampleCharacterPartsTrack(run.track, at));
        return MakeSkiContactFromParts(posed, sport);
    };
    ns_skimarkshandler::random_floats_t const random{.table = RandomFloatSequence(),
                                                     .cursor = &mutator.immortal_.Data().random_cursor_};
    // The marks join two poses sampled from the track, one step apart, so they depend on the
    // replay time and not on what was laid before. The random cursor lives in the immortal data
    // and is advanced through the pointer.
    ns_skimarkshandler::AddSkiTrackMarks(mutator.skimarks_handler_, info.session_state_.ski_mark_offset_, sport,
                                         contact(time - info.step_), contact(time), info.scene_proxy_, random, false);
}

// A replay chosen this update plays its recorded run, when it is kept, from the start to its last key. The
// piste map's choice has set the same clock already; a replay asked for otherwise (a script) gets it here.
void StartReplay(SessionInfo const& info, replay_view_t& r) {
    std::optional<replay_selection_t> const selection = info.event_history_.ActiveReplay();
    if (!selection)
        return;
    character_parts_track_t const* track =
        FindGhostTrack(info.session_state_, selection->ghost_list, selection->challenge);
    if (track == nullptr)
        return;
    r.time = 0.0f;
    r.length = track->times.back();
}

}  // namespace

// State 2 follows a participant and state 1 watches the race. In other states there is no target,
// which leaves the aim to the player's touches and sticks.
std::optional<math::Vec3<float>> TelescopeTarget(MultiplayerSession const& room,
                                                 std::span<ChallengeInfo const> challenges,
                                                 std::uint8_t state,
                                                 std::function<float(math::Vec2<float>)> const& height) {
    if (state == 2) {
        ParticipantFrame const* followed = FollowedParticipant(room);
        return followed != nullptr ? std::optional(followed->shown_position) : std::nullopt;
    }
    if (state == 1)
        return RaceTarget(room, challenges, height);
    return std::nullopt;
}

// Places the eye on the line from the target towards the anchor and turns it to the target. Pitch
// is measured from straight up: 0 is up, pi/2 level. With the anchor 200 away over flat ground at
// the target's height, the eye comes to 80 away and 25 up; the look vector is then 80 across and
// 45 down, a pitch of about 119 degrees.
telescope_aim_t AimTelescope(math::Vec3<float> target, math::Vec3<float> anchor,
                             std::function<float(math::Vec2<float>)> const& height) {
    constexpr float kSameSq = 1.0f / (1 << 21);
    math::Vec3<float> const away = anchor - target;
    float const away_sq = math::dot(away, away);
    // When anchor and target coincide there is no direction to normalise, so a fixed one is used
    // instead of dividing by zero.
    math::Vec3<float> const d =
        away_sq <= kSameSq ? math::Vec3<float>{0.0f, 1.0f, 0.0f} : away / std::sqrt(away_sq);
    math::Vec3<float> eye = anchor;
    // An anchor within 80 is used as it is; a farther one is drawn in to 80, where new ground may
    // lie, so the height is checked again.
    if (away_sq > 80.0f * 80.0f) {
        eye = target + d * 80.0f;
        eye.z = std::max(eye.z, height({eye.x, eye.y}) + 25.0f);
    }
    // The eye stays at least 25 above the target, so the view looks down on it.
    eye.z = std::max(eye.z, target.z + 25.0f);
    // Aiming 20 below the target places the target above the centre of the picture.
    math::Vec3<float> look = target - math::Vec3<float>{0.0f, 0.0f, 20.0f} - eye;
    if (math::dot(look, look) <= kSameSq)
        look = {0.0f, 1.0f, 0.0f};
    return {.eye = eye,
            .yaw = Heading(look),
            .pitch = std::acos(std::clamp(look.z / math::length(look), -1.0f, 1.0f))};
}

// Fades in within half a second in state 0 and in about three seconds in the other states, and out
// within half a second in each of them. The result stays in 0 to 1.
float NextTelescopeBlend(float blend, bool active, std::uint8_t state, float step) {
    if (active)
        blend += step * (state == 0 ? 2.0f : 0.33f);
    else
        blend -= step * 2.0f;
    return std::clamp(blend, 0.0f, 1.0f);
}

// Steers the telescope in a fixed order: blend, start values on opening, automatic aim at a
// target, closing by controller, then touches and sticks, with the limits applied last. With a
// target the player keeps control of the zoom alone, because the aim is computed anew each update.
void UpdateTelescope(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const& input,
                     inputhandled_t& handled, play_context_t const& c) {
    // These statics are read once, on the first call. The pitch limits are given in degrees and
    // kept in radians; ordering the ends satisfies std::clamp, which needs the lower bound first.
    static math::Vec2<float> const pitch_range =
        Ordered(misc::live_file::get_vec2("cam.telescope.phi_minmax_deg", {}) * kDegree);
    static math::Vec2<float> const fov_range = Ordered(misc::live_file::get_vec2("cam.telescope.fov_minmax", {}));
    static math::Vec3<float> const offset = misc::live_file::get_vec3("cam.telescope.offset", {});
    telescope_view_t& t = mutator.session_state_.telescope_;
    // Moved before the early return below, so the view keeps fading out after the telescope has
    // been closed.
    t.blend = NextTelescopeBlend(t.blend, c.telescope_active, c.telescope_state, info.step_);
    if (t.blend <= 0.0f || handled.handled != 0 || !c.telescope_active)
        return;

    // Opening starts the view from the player: looking the way they travel, from their position
    // plus the offset. The anchor then stays put while the player may move on.
    if (info.frame_events_.Contains(EEvent::TelescopeOn)) {
        PlayerState const& player = info.players_[0];
        t.yaw = VelocityHeading(player);
        // 120 degrees from straight up, which is 30 degrees below level.
        t.pitch = 2.0943952f;
        t.fov = info.camera_.fov > 0.0f ? info.camera_.fov : 60.0f;
        t.anchor = GetPlayerCenterPosition(player) + offset;
        t.eye = t.anchor;
    }
    std::optional<math::Vec3<float>> target;
    MultiplayerSession const* room = info.session_state_.multiplayer_.get();
    // Without a scene the ground counts as height 0.
    auto const height = [&](math::Vec2<float> p) {
        return info.scene_proxy_.editor_scene_ != nullptr ? info.scene_proxy_.GetGroundPoint(p).z : 0.0f;
    };
    if (room != nullptr && info.scene_info_ != nullptr)
        target =
            TelescopeTarget(*room, info.scene_info_->challenges_, c.telescope_state, height);
    if (target) {
        telescope_aim_t const aim = AimTelescope(*target, t.anchor, height);
        t.yaw = aim.yaw;
        t.pitch = aim.pitch;
        // The eye covers a share of the remaining way each update, 0.1 of it at a step of 0.02 s.
        // The cap at 1 keeps a long step from overshooting.
        float const k = std::min(5.0f * info.step_, 1.0f);
        t.eye = t.eye + (aim.eye - t.eye) * k;
        // The eased path can cut through a hill between the old and the new place, so the height
        // is checked again after the move.
        t.eye.z = std::max(t.eye.z, height({t.eye.x, t.eye.y}) + 30.0f);
    }
    // Both ways out from here on call this, so yaw is the one angle that leaves without bounds.
    auto const limit = [&] {
        t.pitch = std::clamp(t.pitch, pitch_range.x, pitch_range.y);
        t.fov = std::clamp(t.fov, fov_range.x, fov_range.y);
    };
    bool const controller = kestel::is_controller_active(input);
    // State 1 cannot be closed by these keys.
    if ((c.telescope_state == 0 || c.telescope_state == 2) && controller &&
        Released(input, {keys::pad_y, keys::pad_a, keys::pad_dpad_down, keys::pad_start, keys::pad_back, keys::pad_b,
                         kKeyBack})) {
        mutator.event_history_.PushEmpty(EEvent::TelescopeOff, info.time_);
        handled.handled = 1;
        limit();
        return;
    }
    if (c.telescope_state != 1) {
        auto const& touches = input.touches_rel;
        std::size_t const active = ActiveTouchCount(input);
        if ((active == 1 || active == 2) && !touches.empty()) {
            // With one touch in the list front and back are the same finger: both distances are 0,
            // so the zoom stays, and the average below is that finger's own movement.
            kestel::touch_t const& a = touches.front();
            kestel::touch_t const& b = touches.back();
            float const before = math::length(b.prev_pos - a.prev_pos);
            float const now = math::length(b.pos - a.pos);
            // Spreading the fingers narrows the field of view: from 0.2 to 0.3 apart lowers it by
            // 15.
            t.fov += 150.0f * (before - now);
            // A target has already set yaw and pitch in this update, so a drag counts just without
            // one.
            if (!target) {
                math::Vec2<float> const moved = ((a.pos - a.prev_pos) + (b.pos - b.prev_pos)) * 0.5f;
                t.yaw += 4.0f * moved.x;
                t.pitch -= 2.0f * moved.y;
                handled.handled = 1;
            }
        }
    }
    math::Vec2<float> const left = Stick(input, kestel::axis::left_x, kestel::axis::left_y);
    math::Vec2<float> const right = Stick(input, kestel::axis::right_x, kestel::axis::right_y);
    t.fov += 80.0f * info.step_ * right.y;
    // Either stick turns the view sideways and their deflections add up; up and down belongs to
    // the left stick, as the right one zooms.
    if (!target && (left.y != 0.0f || left.x + right.x != 0.0f)) {
        t.yaw -= 2.0f * info.step_ * (left.x + right.x);
        t.pitch += 2.0f * info.step_ * left.y;
    }
    limit();
}

// Advances the replay clock first, then turns input into target values for the orbit and eases the
// shown camera towards them. Angles are in degrees here, unlike the telescope's. It runs after the
// button input, which may already have moved the clock, paused it or ended the replay in this
// update.
void UpdateReplayView(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const& input,
                      inputhandled_t& handled, play_context_t const& c) {
    if (!c.replay_active)
        return;
    static math::Vec2<float> const distance_range = Ordered(misc::live_file::get_vec2("camera.replaycam.minmax_dist", {}));
    static math::Vec2<float> const pitch_range = Ordered(misc::live_file::get_vec2("camera.replaycam.minmax_phi_deg", {}));
    replay_view_t& r = mutator.session_state_.replay_;
    if (info.frame_events_.Contains(EEvent::ReplayStarted))
        StartReplay(info, r);
    float const length = std::max(r.length, 0.0f);
    // `speed` is a percentage: at 50 a step of 0.02 s moves the replay by 0.01 s. The inner clamp
    // brings a time left outside the run back first, and the clock stops at the end instead of
    // wrapping.
    if (!r.paused)
        r.time = std::clamp(std::clamp(r.time, 0.0f, length) + info.step_ * static_cast<float>(r.speed) * 0.01f, 0.0f,
                            length);
    // The clock has already moved, so playback goes on while a button holds the input; the camera
    // and the tracks wait for the next free update.
    if (handled.handled != 0)
        return;

    // One touch above the time line orbits; two pinch the distance.
    std::size_t const active = ActiveTouchCount(input);
    auto const& touches = input.touches_rel;
    GhostRecorder const* run = ReplayedRun(info);
    if (active == 1) {
        auto const touch = std::find_if(touches.begin(), touches.end(), Active);
        // Where the touch began decides its use, so an orbit drag may cross into the time line
        // without starting to scrub.
        if (touch->start_pos.y < 0.9f) {
            // A touch that has just begun counts as no movement, so the camera does not jump.
            math::Vec2<float> const moved = touch->phase == einput_phase::began ? math::Vec2<float>{} : touch->pos - touch->prev_pos;
            r.pitch_target -= 150.0f * moved.y;
            r.yaw_target -= 150.0f * 1.3f * moved.x;
        } else if (run != nullptr) {
            // The time line at the bottom: the replay eases towards the touched point of the run.
            r.time = ScrubbedReplayTime(r.time, touch->pos.x, run->track.times.back(), length, info.step_);
            // Time and place of the last scrub are kept in the replay state.
            r.scrub_time = info.time_;
            r.scrub_x = touch->pos.x;
        }
    } else if (active == 2) {
        kestel::touch_t const& a = touches.front();
        kestel::touch_t const& b = touches.back();
        // Spreading the fingers brings the camera closer: 0.1 more between them takes 15 off the
        // distance.
        r.distance_target += 150.0f * (math::length(b.prev_pos - a.prev_pos) - math::length(b.pos - a.pos));
    }
    if (kestel::is_controller_active(input)) {
        math::Vec2<float> const left = Stick(input, kestel::axis::left_x, kestel::axis::left_y);
        math::Vec2<float> const right = Stick(input, kestel::axis::right_x, kestel::axis::right_y);
        r.distance_target += right.y;
        r.pitch_target += left.y;
        r.yaw_target -= 1.3f * left.x;
    }
    // Limited before the pitch, because the ground check below computes the camera's place from
    // this distance.
    r.distance_target = std::clamp(r.distance_target, distance_range.x, distance_range.y);
    // The recorded runs carry no ground check of their own: every replayed run keeps its camera
    // over the snow.
    if (run != nullptr && info.scene_proxy_.editor_scene_ != nullptr)
        if (std::optional<math::Vec3<float>> const focus = ReplayFocus(info)) {
            auto const ground = [&](math::Vec2<float> p) { return info.scene_proxy_.GetGroundPoint(p).z; };
            // The limit only lowers the pitch target, which raises the camera; a steeper view
            // chosen by the player stays.
            r.pitch_target = std::min(
                r.pitch_target, ReplayPitchLimit(pitch_range, r.distance_target, r.yaw_target, *focus, ground));
        }
    r.pitch_target = std::clamp(r.pitch_target, pitch_range.x, pitch_range.y);

    // A step of 0.1 s or more reaches the targets at once; at 0.02 s a fifth of the way is
    // covered.
    float const k = std::clamp(10.0f * info.step_, 0.0f, 1.0f);
    // The turn is taken from the angle difference by the shorter way, so crossing the 0/360 seam
    // does not swing the camera round.
    r.yaw += k * math::shortest_turn_degrees(r.yaw, r.yaw_target);
    r.pitch += k * math::shortest_turn_degrees(r.pitch, r.pitch_target);
    r.distance += k * (r.distance_target - r.distance);

    if (kestel::is_controller_active(input) &&
        Released(input, {keys::pad_y, keys::pad_b, keys::pad_start, keys::pad_back, kKeyBack})) {
        // The play buttons' own keys may have ended it in this update already: one end is enough.
        if (!mutator.event_history_.IncomingHas(EEvent::ReplayEnded))
            mutator.event_history_.PushEmpty(EEvent::ReplayEnded, info.time_);
        handled.handled = 1;
    }

    // Comes after the clock's move and any scrub, so the marks end at the pose now shown.
    if (run != nullptr && run->valid)
        LayReplayTracks(info, mutator, *run, r.time);
}

// Finds the largest pitch at which the camera, `distance` from the focus, stays more than 25 above
// the ground below it. Pitch is the angle from straight up: at distance 100 and 60 degrees the
// camera is 50 above the focus and about 87 to the side, so the ground there must lie less than 25
// above the focus.
float ReplayPitchLimit(math::Vec2<float> pitch_range, float distance, float yaw, math::Vec3<float> focus,
                       std::function<float(math::Vec2<float>)> const& ground) {
    // Written as a negation so that equal ends, or a NaN among them, also return here without a
    // search.
    if (!(pitch_range.y > pitch_range.x))
        return pitch_range.y;
    float const heading = yaw * std::numbers::pi_v<float> / 180.0f;
    // Tries the lowest camera first and lifts it in steps of 2 degrees, calling `ground` once per
    // step.
    for (float p = pitch_range.y; p > pitch_range.x; p -= 2.0f) {
        float const polar = p * std::numbers::pi_v<float> / 180.0f;
        float const across = distance * std::sin(polar);
        math::Vec2<float> const at{focus.x + std::cos(heading) * across, focus.y + std::sin(heading) * across};
        if (focus.z + distance * std::cos(polar) > ground(at) + 25.0f)
            return p;
    }
    return pitch_range.y;
}

float ScrubbedReplayTime(float time, float touch_x, float last_key, float length, float step) {
    float const u = std::clamp((touch_x - 0.1f) / 0.8f, 0.0f, 1.0f);
    // At least one second, so a very short run still has a usable line; the final clamp to
    // `length` keeps the result inside the replay.
    float const run_length = std::max(1.0f, last_key);
    float const goal = u * run_length;
    // The share covered is twice the step, so the replay glides to the finger instead of jumping.
    float const moved = std::clamp(time + (goal - time) * 2.0f * step, 0.0f, run_length);
    return std::clamp(moved, 0.0f, std::max(length, 0.0f));
}

}  // namespace game
