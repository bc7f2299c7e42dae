/*
 * Runs one game update: advances the event history, builds a read-only view and a mutator of the
 * session, then lets the steps change the session through them in a fixed order. Events and player
 * come first, then the camera, whose widened view volume selects the world entities to update;
 * handlers, popup, simple renderers, haptics and sound follow. Two things link the steps: the
 * session state, which carries the removal and sound queues that are drained here, and an
 * input-handled flag passed from the handlers to the popup. The id lists live in a scratch struct
 * owned by the caller, so their capacity is reused from update to update.
 */
#include "game_src/game_update.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "game_src/audio/mix_frame_sounds.h"
#include "game_src/camera/camera_update.h"
#include "game_src/events/event_handler.h"
#include "game_src/events/event_history.h"
#include "game_src/events/popup_kinds.h"
#include "game_src/session/game_data.h"
#include "game_src/saves/scene_achievements.h"
#include "game_src/general_handlers/igeneral_handler.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/saves/preferences_local.h"
#include "game_src/scene/entity_subtypes.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_mutator.h"
#include "game_src/update_context.h"
#include "game_src/world/train_data.h"
#include "game_src/world/world_entity_update.h"
#include "kestel_src/device_utils.h"
#include "kestel_src/env.h"
#include "kestel_src/input_state.h"
#include "math_src/frustum.h"
#include "util_src/log.h"

namespace game {
namespace {

// The order here is the update order, but only among entities outside the view: those in view have
// already run, in base-type order. List each sub-type once, because ids updated in this pass are
// not added to the list of updated ids and a repeated entry would step its entities twice.
constexpr std::array<EGameItemSub, 12> kEveryFrameSubTypes = {
    EGameItemSub::Lift_Proxy_Lift,
    EGameItemSub::Particles_ParticlesProxy0,
    EGameItemSub::Character_PlayerProxy,
    EGameItemSub::Particles_AvalancheProxy0,
    EGameItemSub::Train_Proxy_Railway,
    EGameItemSub::Train_Car0,
    EGameItemSub::Train_Car1,
    EGameItemSub::Train_Car2,
    EGameItemSub::Train_Car3,
    EGameItemSub::Train_CarBuss0,
    EGameItemSub::Train_CarBuss1,
    EGameItemSub::Train_CarBuss2,
};

// Haptic strength (milliseconds) of the event types that tap by themselves.
constexpr std::array<std::pair<EEvent, int>, 6> kHapticTable = {{{EEvent::BrakeOn, 2},
                                                                 {EEvent::Jump, 2},
                                                                 {EEvent::PoleSwing, 2},
                                                                 {EEvent::TreeTrunkHit, 5},
                                                                 {EEvent::Landed, 2},
                                                                 {EEvent::Crash, 50}}};

// Compared with a squared length, so it stands for a distance of about 0.0007 from the eye. Below
// that the direction from the eye is meaningless and dividing by its length could blow up.
constexpr float kSquaredDistanceAtEye = 4.7683716e-7f;
// Three unit plane normals this close to dependent (a volume squashed flat, or all corners at the
// eye) meet in no single point.
constexpr float kMinPlaneDeterminant = 1e-6f;

math::Frustum FrustumOfCorners(std::array<math::Vec3<float>, 8> const& corners) {
    math::Frustum view;
    view.corners_ = corners;
    // The planes are derived from the corners, so this has to follow the assignment above; a
    // frustum with new corners and old planes would cull against the wrong volume.
    view.make_planes();
    return view;
}

// --- The update's steps.

math::Frustum WidenedViewFrustum(math::Camera const& camera) {
    return WidenViewVolume(CameraFrustumCorners(camera), camera.eye, kViewMarginMetres);
}

// Updates one entity and counts it under the family whose step ran.
void UpdateAndCount(std::uint32_t id, SessionInfo const& info, SessionMutator& mutator,
                    world_update_counts_t& counts) {
    Entity& entity = mutator.entity_tree_.entity(id);
    // Read before the update runs, so the count reflects the family the entity had when its step
    // was chosen, even if the step changes the entity.
    EWorldFamily const family = WorldFamilyOf(entity.subtype_, entity.base_type_);
    UpdateWorldEntity(entity, info, mutator);
    // An entity without a family still goes through the update call above but stays out of the
    // totals. Characters and birds are counted twice on purpose: once in the overall number and
    // once in their own.
    if (family == EWorldFamily::None)
        return;
    ++counts.entities;
    if (family == EWorldFamily::NonPlayerCharacter)
        ++counts.characters;
    if (family == EWorldFamily::Bird)
        ++counts.birds;
}

// Works in two passes: first the visible lists, recording each id, then the every-frame sub-types
// minus the recorded ids. An every-frame entity that is in view is therefore stepped by the first
// pass and skipped by the second.
world_update_counts_t UpdateWorldEntities(EntityTree const& tree, SessionInfo const& info, SessionMutator& mutator,
                                          update_scratch_t& scratch) {
    world_update_counts_t counts;
    scratch.updated.clear();
    for (auto const& list : scratch.visible_by_base_type) {
        for (std::uint32_t const id : list) {
            UpdateAndCount(id, info, mutator, counts);
            scratch.updated.push_back(id);
        }
    }
    // The ids were gathered list by list and so are in no overall order; the set difference below
    // needs them ascending and would let already updated entities through otherwise.
    std::sort(scratch.updated.begin(), scratch.updated.end());
    for (EGameItemSub const sub_type : kEveryFrameSubTypes) {
        // AppendNotYetUpdated only appends, so without this the ids of the previous sub-type would
        // be updated again.
        scratch.to_update.clear();
        AppendNotYetUpdated(tree.subtype_list(sub_type), scratch.updated, scratch.sub_type_ids,
                            scratch.to_update);
        // Iterates over the scratch copy, not the tree's own list, so an update that changes that
        // list does not disturb the loop.
        for (std::uint32_t const id : scratch.to_update)
            UpdateAndCount(id, info, mutator, counts);
    }
    // Takes the size of the whole sub-type list, so pebbles that were not updated this frame count
    // too.
    counts.pebbles = static_cast<std::uint32_t>(tree.subtype_list(EGameItemSub::Moving_SnowPebble).size());
    // Keeps the largest run among the trains of all railways, not a sum. The cast gives null for
    // an entity whose data is absent or of another type, and that entity is skipped.
    for (std::uint32_t const id : tree.subtype_list(EGameItemSub::Train_Proxy_Railway))
        if (auto const* railway = dynamic_cast<ns_entitydata::Railway const*>(tree.entity(id).data_.get()))
            for (ns_entitydata::railway_train_t const& train : railway->trains)
                counts.train_metres = std::max(counts.train_metres, train.run);
    return counts;
}

void UpdateGeneralHandlers(UpdateContext& context, SessionInfo const& info, SessionMutator& mutator,
                           kestel::input_state const& input, inputhandled_t& handled) {
    // Cleared once before the loop, not between handlers: a value set by one handler is still
    // there for the later ones and for the popup step. Every handler runs even when the flag is
    // already set.
    handled.handled = 0;
    for (auto& handler : context.general_handlers_)
        handler->impl_update(info, mutator, input, handled);
}

// A tap counts on release, not on press. The pad button is looked at only while a joypad is
// reported.
bool IsTap(kestel::input_state const& input) {
    if (input.primary_phase == kestel::einput_phase::ended)
        return true;
    return input.joypad_kind.has_value() &&
           input.key_phase[kestel::keys::pad_a] == kestel::einput_phase::ended;
}

// A tap on an open popup steps it while it is young and not yet stepped, and closes it otherwise.
void UpdateOpenPopup(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const& input,
                     inputhandled_t& handled) {
    EventHistory const& history = info.event_history_;
    if (!history.IsPopupOpen())
        return;
    float const t = info.time_;
    // Closing the menu closes the popup as well, without a tap and before the checks on its kind
    // and on the handled flag.
    if (info.frame_events_.Contains(EEvent::MenuClosed)) {
        mutator.event_history_.PushEmpty(EEvent::PopupClosed, t);
        return;
    }
    auto const kind = history.OpenPopupKind();
    if (handled.handled != 0 || !kind || *kind == ns_popup::kDuelStart || *kind == ns_popup::kSportChoice ||
        !IsTap(input))
        return;
    GameEvent const* opened = history.Newest(EEvent::PopupOpened);
    float const age = opened ? t - opened->time : 0.0f;
    float min_age = 1.5f;
    // While a crash is active the wait drops to 0.25 s, except in the first scene when it has been
    // loaded fewer than two times. Popup opened at 10.0, tap at 11.0: normally the age of 1.0 is
    // below 1.5 and the tap steps it; with the short wait the same tap closes it.
    if (history.CrashTimeIfActive()) {
        bool const first_visits =
            info.CurrentSceneIndex() == 0 && info.CurrentSceneAchievementsEntry().num_times_loaded_ < 2;
        min_age = first_visits ? 1.5f : 0.25f;
    }
    // One step is enough: once the popup has been stepped, the next tap closes it whatever its
    // age. A popup whose opening event is not found counts as young, so its first tap steps it
    // too.
    if ((age < min_age || !opened) && history.PopupStepsSinceOpened() == 0) {
        mutator.event_history_.PushEmpty(EEvent::PopupStep, t);
    } else {
        mutator.event_history_.PushEmpty(EEvent::PopupClosed, t);
        handled.handled = 1;
    }
}

void UpdateSimpleRenderers(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const& input,
                           SessionState& state) {
    auto& renderers = state.simple_renderers_;
    // A renderer's update may add renderers: it runs on a moved-out copy, so growing the list never
    // moves the renderer it is given.
    for (std::size_t i = 0; i < renderers.size(); ++i) {
        SimpleRenderer renderer = std::move(renderers[i]);
        if (renderer.update_)
            renderer.update_(info, mutator, input, renderer);
        ++renderer.frame_counter_;
        // Writes the renderer back to the same index, so an update callback must not shorten or
        // reorder the list; removal goes through the queue of ids instead. Renderers added during
        // the loop are reached by it in this same update, as the size is read anew each time
        // round.
        renderers[i] = std::move(renderer);
    }
    float const t = info.time_;
    auto const& removed = state.simple_renderers_to_remove_;
    // The comparison is strict: started at 10 with a duration of 2, a renderer survives time 12
    // and goes at the first update after it. Since this follows the update loop, expired and
    // removed renderers still get one last update.
    std::erase_if(renderers, [&](SimpleRenderer const& r) {
        bool const expired = r.has_duration_ && t - r.start_time_ > r.duration_;
        return expired || std::find(removed.begin(), removed.end(), r.id_) != removed.end();
    });
    state.simple_renderers_to_remove_.clear();
}

void FireHaptics(UpdateContext const& context, FrameEvents const& events) {
    if (!context.preferences_.GetBool("vibrate_enabled", true))
        return;
    int const level = FrameHapticLevel(events, context.game_data_.local_id_);
    if (level == 0 || !kestel::env::exists())
        return;
    kestel::env& env = kestel::env::the();
    kestel::apple_util::vibrator(env.vibrator()).vibrate(env, level);
}

void MixSounds(UpdateContext& context, SessionInfo const& info, SessionState& state) {
    auto const sfx = std::find_if(context.general_handlers_.begin(), context.general_handlers_.end(),
                                  [](auto const& h) { return h->GetName() == "audio_sfx"; });
    // Without the sound-effect handler the requests are dropped unplayed, so they never pile up.
    if (sfx != context.general_handlers_.end()) {
        auto const& types = info.frame_events_.Types();
        ns_audio::MixFrameSounds(**sfx, state.sound_requests_, {types.data(), types.size()}, info, state);
    }
    state.sound_requests_.clear();
}

}  // namespace

std::span<EGameItemSub const> EveryFrameSubTypes() {
    return kEveryFrameSubTypes;
}

// With the eye at the origin and 20 metres, the corner (3, 0, 4) is 5 away, so it gains 20/5 = 4
// times its own vector and lands on (15, 0, 20), at distance 25.
std::array<math::Vec3<float>, 8> WidenFrustumCorners(std::array<math::Vec3<float>, 8> const& corners,
                                                     math::Vec3<float> eye, float metres) {
    std::array<math::Vec3<float>, 8> widened = corners;
    for (auto& corner : widened) {
        math::Vec3<float> const away = corner - eye;
        float const distance_sq = math::length_sq(away);
        if (distance_sq <= kSquaredDistanceAtEye)
            corner.y += metres;
        else
            corner = corner + away * (metres / std::sqrt(distance_sq));
    }
    return widened;
}

math::Frustum WidenViewVolume(std::array<math::Vec3<float>, 8> const& corners, math::Vec3<float> eye,
                              float metres) {
    math::Frustum const view = FrustumOfCorners(corners);
    std::array<math::Vec3<float>, 8> widened{};
    for (std::size_t k = 0; k < 8; ++k) {
        // Corner k lies on one plane of each pair: left or right (bit 2), bottom or top (bit 1),
        // near or far (bit 0). The widened corner is where the three moved planes meet:
        // n . p = -(d + metres) for each.
        std::array<math::Vec4<float>, 3> const planes = {view.planes_[(k & 4) ? 1 : 0],
                                                          view.planes_[(k & 2) ? 3 : 2],
                                                          view.planes_[(k & 1) ? 5 : 4]};
        // Corner k = 5 has bits 2 and 0 set and so uses planes 1, 2 and 5. The normals point
        // inwards, so adding metres to d moves a plane outwards: for n = (1, 0, 0) and d = 5 the
        // plane x = -5 becomes x = -25 when widened by 20.
        math::Vec3<float> const n0 = math::xyz(planes[0]);
        math::Vec3<float> const n1 = math::xyz(planes[1]);
        math::Vec3<float> const n2 = math::xyz(planes[2]);
        math::Vec3<float> const c12 = math::cross(n1, n2);
        float const det = math::dot(n0, c12);
        // Written as a negated comparison so that a NaN determinant also takes the fallback. The
        // fallback recomputes all eight corners and drops those already solved, so the two methods
        // never mix in one volume.
        if (!(std::fabs(det) > kMinPlaneDeterminant))
            return FrustumOfCorners(WidenFrustumCorners(corners, eye, metres));
        // Cramer's rule for the three plane equations. Dividing by the signed determinant makes
        // the result independent of the handedness of the three normals, which differs from corner
        // to corner.
        widened[k] = (c12 * -(planes[0].w + metres) + math::cross(n2, n0) * -(planes[1].w + metres) +
                      math::cross(n0, n1) * -(planes[2].w + metres)) /
                     det;
    }
    return FrustumOfCorners(widened);
}

bool WorldEntitiesFrozen(EventHistory const& history) {
    return history.IsMenuOpen() || history.IsOpenPopupModal();
}

void AppendNotYetUpdated(std::span<std::uint32_t const> sub_type_ids, std::span<std::uint32_t const> updated,
                         std::vector<std::uint32_t>& scratch, std::vector<std::uint32_t>& out) {
    // Sorts a copy, leaving the caller's list in its own order. Example: {7, 3, 5} with {3, 4}
    // already updated appends 5, 7.
    scratch.assign(sub_type_ids.begin(), sub_type_ids.end());
    std::sort(scratch.begin(), scratch.end());
    std::set_difference(scratch.begin(), scratch.end(), updated.begin(), updated.end(),
                        std::back_inserter(out));
}

// The strongest tap wins and strengths are not added: landing (2) and crashing (50) in the same
// update give 50. Starting from 0 also means that a negative intensity has no effect.
int FrameHapticLevel(FrameEvents const& events, std::uint32_t local_id) {
    int level = 0;
    for (auto const& [type, strength] : kHapticTable)
        if (events.Contains(type))
            level = std::max(level, strength);
    if (auto const* slapped = events.FindLast<EEvent::PlayerSlapped>();
        slapped && slapped->target_client == local_id)
        level = std::max(level, 2);
    if (auto const* hit = events.FindLast<EEvent::BulletHit>(); hit && hit->target_client() == local_id)
        level = std::max(level, 50);
    for (GameEvent const* tap : events.FindAll(EEvent::Haptic)) {
        auto const* payload = tap->PayloadIf<EEvent::Haptic>();
        if (!payload) {
            LOG_W << "Haptic event without its intensity skipped, payload alternative"
                  << tap->payload.index();
            continue;
        }
        level = std::max(level, static_cast<int>(payload->intensity_ms));
    }
    return level;
}

void RunGameUpdate(UpdateContext& context, update_scratch_t& scratch, float time, float step,
                   kestel::input_state const& input) {
    MiscImmortalData& immortal = context.immortal_;
    immortal_data_t& d = immortal.Data();
    // Incremented before use, so the session info carries a count that includes this update.
    std::uint64_t const update_count = ++context.game_data_.update_count_;
    // Has to come before the frame's events are read below, or the steps would act on the events
    // of the previous update.
    d.event_history_.AdvanceFrame(time);
    FrameEvents const frame_events(d.event_history_.ThisFrame());
    SessionInfo const info =
        BuildSessionInfo(context, time, step, frame_events, d.head_flags_.head_byte, update_count);
    SessionMutator mutator = BuildSessionMutator(context);
    SessionState& state = mutator.session_state_;

    // The player as the previous update left it: the proxy's motion and the ski tracks run from it
    // to the player this update steps.
    d.players_[1] = d.players_[0];
    EventHandler::ProcessEvents_InclPlayer(info, immortal, input, mutator);
    EventHandler::ProcessEvents_PostPlayer(info, immortal, input, mutator);
    // The new camera is computed from the previous one, and the view query below uses the result,
    // so entities are selected for this update's view.
    d.camera_ = UpdateCamera(context.game_data_.camera_base_distance_, d.camera_, info, state.camera_state_);
    EntityTree& tree = *d.entity_tree_;
    // Done before the view query so that entities queued for removal are not collected and stepped
    // once more. Ids queued by the steps further down wait for a later flush.
    tree.FlushRemovedIds(state.entity_ids_to_remove_);
    tree.CollectVisibleByBaseType(WidenedViewFrustum(d.camera_), scratch.visible_by_base_type);
    // While the world is frozen the counts in the game data are not touched and keep the values of
    // the last update that moved entities. The steps after this one run regardless.
    if (!WorldEntitiesFrozen(d.event_history_))
        context.game_data_.world_update_ = UpdateWorldEntities(tree, info, mutator, scratch);

    inputhandled_t handled;
    // Must run before the popup step: a tap that a handler marks as handled would otherwise also
    // step or close the popup.
    UpdateGeneralHandlers(context, info, mutator, input, handled);
    UpdateOpenPopup(info, mutator, input, handled);
    UpdateSimpleRenderers(info, mutator, input, state);
    FireHaptics(context, frame_events);
    // Stays last so that sound requests made by any earlier step are mixed in this same update
    // before the queue is cleared.
    MixSounds(context, info, state);
}

}  // namespace game
