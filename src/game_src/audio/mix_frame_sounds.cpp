/*
 * Turns one frame of game state, events and sound requests into calls on the audio handler.
 * Continuous sounds are not played directly: the rules write a target volume and pan per loop name
 * through SetLoopSound, and UpdateLoops then glides towards those targets and starts or stops
 * channels, so it has to run after the rules. One-shots are collected in lists first and started
 * last, limited per wave. Loop, wind and timing state lives in SfxHandlerState between frames,
 * while requested loop sources persist in SessionState. Most game sounds are scaled by a common
 * factor that falls with popups, the telescope and the menu.
 */
#include "game_src/audio/mix_frame_sounds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include <boost/container/small_vector.hpp>

#include "game_src/audio/sfx_state.h"
#include "game_src/audio/sound_pan_gain.h"
#include "game_src/events/event_history.h"
#include "game_src/events/game_event.h"
#include "game_src/events/sound_request.h"
#include "game_src/general_handlers/sfx_handler.h"
#include "game_src/player/player_motion.h"
#include "game_src/player/player_state.h"
#include "game_src/saves/preferences_local.h"
#include "game_src/scene/editor_scene.h"
#include "game_src/scene/entity_subtypes.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_state.h"
#include "game_src/update_context.h"
#include "game_src/world/snow_slide_data.h"
#include "kestel_src/audio_handler.h"
#include "math_src/fade_times.h"
#include "math_src/remap.h"

namespace game::ns_audio {
namespace {

// Below this a gain or volume is silence.
constexpr float kAudible = 0.0001f;
// Seconds between two starts of the same wave.
constexpr float kGameInterval = 0.5f;
// Also the interval for the sounds that play whether or not the menu is open.
constexpr float kMenuInterval = 0.1f;

struct one_shot_t {
    std::uint64_t wave = 0;
    // Already includes the fades and the sound's own volume, but not the player's output volume,
    // which StartOneShots applies.
    float gain = 0.0f;
    float pan = 0.0f;
};
using one_shot_list_t = boost::container::small_vector<one_shot_t, 40>;

// The game sounds' factor and the menu fades of one frame.
struct factors_t {
    float g = 1.0f;            // every game sound
    float menu_open1 = 0.0f;   // menu sounds: the menu-open window over 1 s
    float menu_open = 0.0f;    // loops: the menu-open window over 0.25 s
    float menu_closed = 1.0f;  // loops: the menu-closed window over 0.25 s
};

// The frame as the continuous sounds see it.
struct listener_t {
    float now = 0.0f;
    float dt = 0.0f;
    math::Vec3<float> centre;  // the player's, metres
    float speed_kmh = 0.0f;
};

math::FadeTimes Window(event_window_t const& w, float now) {
    return {.start = w.start, .end = w.end, .now = now};
}

factors_t Factors(EventHistory const& h, float now) {
    using enum EEvent;
    float const popup = math::fade_envelope({.start = h.LastTime(PopupOpened), .end = h.LastTime(PopupClosed), .now = now},
                                            1.0f, 1.0f);
    // Several events besides TelescopeOff end this window. Without them, a restart or a scene
    // change during telescope use could leave the game sounds faded out.
    float const telescope = math::fade_envelope(
        Window(h.WindowAfterLatest({TelescopeOn},
                                   {TelescopeOff, NewScene, LiftRideStarted, LiftRideEnded, Restart, PlayerMoved,
                                    WentToBackground},
                                   0.0f),
               now),
        1.0f, 1.0f);
    math::FadeTimes const closed = Window(h.WindowAfterLatest({MenuClosed}, {MenuOpened}, 0.0f), now);
    math::FadeTimes const open = Window(h.WindowAfterLatest({MenuOpened}, {MenuClosed}, 0.0f), now);
    float const menu_closed1 = math::fade_envelope(closed, 1.0f, 1.0f);
    // The factors multiply, so any one of them can silence the game on its own: a popup envelope
    // of 0.5 and a telescope envelope of 0.5 with the menu fully closed give 0.25.
    return {.g = (1.0f - popup) * (1.0f - telescope) * menu_closed1,
            .menu_open1 = math::fade_envelope(open, 1.0f, 1.0f),
            .menu_open = math::fade_envelope(open, 0.25f, 0.25f),
            .menu_closed = math::fade_envelope(closed, 0.25f, 0.25f)};
}

std::optional<std::uint64_t> WaveOf(SfxHandlerState const& s, std::string_view name) {
    auto const it = s.wave_ids.find(name);
    if (it == s.wave_ids.end())
        return std::nullopt;
    return it->second;
}

void AddOneShot(one_shot_list_t& list, SfxHandlerState const& s, std::string_view name, float gain, float pan) {
    // Dropping a silent shot here also keeps it out of last_played, so it cannot hold back an
    // audible start of the same wave shortly afterwards.
    if (gain < kAudible)
        return;
    if (std::optional<std::uint64_t> const wave = WaveOf(s, name))
        list.push_back({.wave = *wave, .gain = gain, .pan = pan});
}

math::Vec3<float> EntityPosition(Entity const& e) {
    // The middle of the bounding box.
    return (e.box_.min + e.box_.max) * 0.5f;
}

// The entity of sub-type `sub` nearest to `p`, if any (none for a sub-type the catalogue lacks).
std::optional<math::Vec3<float>> NearestOfSubType(EntityTree const& tree, std::optional<EGameItemSub> sub,
                                                  math::Vec3<float> p) {
    std::optional<math::Vec3<float>> best;
    if (!sub)
        return best;
    // Starting from infinity lets the first entity win; the strict comparison below keeps the
    // earlier one on a tie. Squared distances are enough for comparing and save the roots.
    float best_sq = std::numeric_limits<float>::infinity();
    for (std::uint32_t id : tree.subtype_list(*sub)) {
        math::Vec3<float> const at = EntityPosition(tree.entity(id));
        float const d = math::length_sq(at - p);
        if (d < best_sq) {
            best_sq = d;
            best = at;
        }
    }
    return best;
}

// The positional ambience: each sub-type's nearest entity sounds its loop, a later entry of the same
// name replacing the earlier target.
struct ambience_source_t {
    // Empty when the catalogue has no such name; NearestOfSubType then finds nothing and the entry
    // is skipped.
    std::optional<EGameItemSub> sub;
    std::string_view sound;
};

// The sub-types the mixing listens for, looked up by name once.
struct listened_subtypes_t {
    std::optional<EGameItemSub> star = FindEntityTypeByName("Various_Star0");
    std::array<ambience_source_t, 4> ambience = {{
        {FindEntityTypeByName("House_Church0"), "church_bells"},
        {FindEntityTypeByName("House_Church1"), "church_bells"},
        {FindEntityTypeByName("House_Eldstad0"), "fire_cracking"},
        {FindEntityTypeByName("Standing_TrainPassingBar0"), "train_crossing"},
    }};
};

listened_subtypes_t const& ListenedSubTypes() {
    // A function-local static, so the name lookups run on the first call and their results are
    // kept for the rest of the program.
    static listened_subtypes_t const subtypes;
    return subtypes;
}

// 2. The frame's requests.
struct one_shot_lists_t {
    // Started only while the menu is closed, with gains scaled by the game factor.
    one_shot_list_t game;
    // Started only while the menu is open, with gains scaled by the one-second menu fade.
    one_shot_list_t menu;
    // Started in either case, without any of the frame's fades.
    one_shot_list_t everywhere;
};

// The vector is kept sorted by name, which the binary search relies on. Inserting may move the
// elements, so a returned reference holds only until the next call. The created flag tells the
// caller to give the new source its starting values.
loop_source_t& SourceOf(std::vector<loop_source_t>& sources, std::string_view name, bool& created) {
    auto const it = std::lower_bound(sources.begin(), sources.end(), name,
                                     [](loop_source_t const& s, std::string_view n) { return s.name < n; });
    created = it == sources.end() || it->name != name;
    if (created)
        return *sources.insert(it, loop_source_t{.name = std::string(name)});
    return *it;
}

void TakeRequests(SfxHandlerState const& s, std::span<sound_request_t const> requests, SessionInfo const& info,
                  factors_t const& f, math::Vec3<float> centre, one_shot_lists_t& lists,
                  std::vector<loop_source_t>& sources) {
    // Per name, this frame's winning loop request.
    struct winner_t {
        sound_request_t const* request = nullptr;
        float pan = 0.0f;
    };
    // Both lists hold pointers into the requests, which therefore have to stay in place until the
    // end of this function.
    boost::container::small_vector<std::pair<std::string_view, winner_t>, 16> positional;
    boost::container::small_vector<std::pair<std::string_view, winner_t>, 16> plain;
    auto const find = [](auto& list, std::string_view name) -> winner_t* {
        for (auto& [n, w] : list)
            if (n == name)
                return &w;
        return nullptr;
    };

    for (sound_request_t const& r : requests) {
        std::string_view const name = r.Name();
        if (r.one_shot == 1) {
            float u = r.volume;
            float pan = r.pan;
            // For a positioned one-shot the gain and pan computed from the place replace the
            // requested volume and pan altogether.
            if (r.position) {
                pan_gain_t const pg = SoundPanAndGain(info.camera_, centre, *r.position);
                u = pg.gain;
                pan = pg.pan;
            }
            float const v = SfxVolume(s, name);
            // A mix group other than 0, 1 or 2 adds nothing. For group 0, a game factor of 0.5, a
            // gain of 0.8 and a sound volume of 0.5 make 0.2.
            if (r.mix_group == 0)
                AddOneShot(lists.game, s, name, f.g * u * v, pan);
            else if (r.mix_group == 1)
                AddOneShot(lists.menu, s, name, f.menu_open1 * u * v, pan);
            else if (r.mix_group == 2)
                AddOneShot(lists.everywhere, s, name, u * v, pan);
            continue;
        }
        if (r.position) {
            // Among positioned loop requests of one name the nearest to the player wins, whatever
            // volume they ask for; on equal distance the earlier stays.
            winner_t* w = find(positional, name);
            if (w == nullptr) {
                positional.push_back({name, {.request = &r}});
            } else if (math::length_sq(*r.position - centre) < math::length_sq(*w->request->position - centre)) {
                w->request = &r;
            }
        } else {
            winner_t* w = find(plain, name);
            if (w == nullptr) {
                plain.push_back({name, {.request = &r, .pan = r.pan}});
            } else if (r.volume > w->request->volume) {
                // The loudest request wins, but its pan is averaged with the pan held so far.
                // Volume 0.3 at pan -1 followed by 0.5 at pan 1 gives volume 0.5 at pan 0. A
                // request that is no louder changes neither.
                w->pan = (w->pan + r.pan) * 0.5f;
                w->request = &r;
            }
        }
    }

    for (auto const& [name, w] : positional) {
        bool created = false;
        loop_source_t& source = SourceOf(sources, name, created);
        // A new source starts at its target, so it does not slide in from a zero gain and a
        // centred pan. A known source keeps its values and glides from there.
        if (created) {
            pan_gain_t const pg = SoundPanAndGain(info.camera_, centre, *w.request->position);
            source.gain = pg.gain;
            source.pan = pg.pan;
            source.requested_volume = 0.0f;
            source.requested_pan = 0.0f;
        }
        source.position = *w.request->position;
        source.positional = true;
        source.non_positional = false;
    }
    // This pass comes second, so a name requested both with and without a position ends up as a
    // plain source.
    for (auto const& [name, w] : plain) {
        bool created = false;
        loop_source_t& source = SourceOf(sources, name, created);
        if (created) {
            source.gain = w.request->volume;
            source.pan = w.pan;
        }
        source.requested_volume = w.request->volume;
        source.requested_pan = w.pan;
        source.positional = false;
        source.non_positional = true;
    }
}

// 3. Every remembered loop source glides toward its target and sets its loop.
void UpdateLoopSources(SfxHandlerState& s, std::vector<loop_source_t>& sources, SessionInfo const& info,
                       listener_t const& l, float g) {
    // The share of the remaining distance covered this frame: a third at 60 frames per second, all
    // of it from 0.05 s upwards. The clamp keeps a long frame from overshooting.
    float const k = std::clamp(20.0f * l.dt, 0.0f, 1.0f);
    // A source that was not requested this frame keeps its last request and still sets its loop,
    // so the loop does not go stale. A positional target is recomputed every time, because the
    // player and camera move.
    for (loop_source_t& source : sources) {
        pan_gain_t target{.gain = source.requested_volume, .pan = source.requested_pan};
        if (source.positional)
            target = SoundPanAndGain(info.camera_, l.centre, source.position);
        source.gain += (target.gain - source.gain) * k;
        source.pan += (target.pan - source.pan) * k;
        // This gain is only a target for the loop; UpdateLoops smooths it a second time, more
        // slowly.
        SetLoopSound(s, source.name, l.now, g * SfxVolume(s, source.name) * source.gain, source.pan);
    }
}

// 9. The roar of running avalanches: from the front point nearest the rider, louder the nearer
// (silent from 150 m) and the faster it moves (from 3 to 20 m/s).
void Avalanche(SfxHandlerState& s, SessionInfo const& info, listener_t const& l, float g) {
    float nearest_sq = std::numeric_limits<float>::infinity();
    float speed = 0.0f;
    for (std::uint32_t const id : info.entity_tree_.subtype_list(EGameItemSub::Particles_AvalancheProxy0)) {
        // The cast gives null both for an entity without data and for data of another type.
        auto const* a = dynamic_cast<ns_entitydata::AvalancheData const*>(info.entity_tree_.entity(id).data_.get());
        if (a == nullptr || a->state != ns_entitydata::AvalancheData::kRunning)
            continue;
        for (std::size_t i = 0; i < a->front.size(); ++i) {
            float const d_sq = math::length_sq(a->front[i] - l.centre);
            if (d_sq < nearest_sq) {
                nearest_sq = d_sq;
                // The velocities may be fewer than the front points; a point without one counts as
                // standing still.
                speed = i < a->velocities.size() ? a->velocities[i].speed : 0.0f;
            }
        }
    }
    float weight = 0.0f;
    // With no running avalanche the distance stays infinite and the weight 0. At 75 m and 11.5 m/s
    // both factors are 0.5, so the weight is 0.25.
    if (std::isfinite(nearest_sq))
        weight = math::remap_clamped(std::sqrt(nearest_sq), 0.0f, 150.0f, 1.0f, 0.0f) *
                 math::remap_clamped(speed, 3.0f, 20.0f, 0.0f, 1.0f);
    SetLoopSound(s, "loop_avalanche", l.now, g * SfxRange(s, "loop_avalanche", weight), 0.0f);
}

// 4. The near star's shimmer.
void NearStar(SfxHandlerState& s, SessionInfo const& info, listener_t const& l, float g) {
    EventHistory const& h = info.event_history_;
    float weight = 0.0f;
    if (std::optional<math::Vec3<float>> const star =
            NearestOfSubType(info.entity_tree_, ListenedSubTypes().star, l.centre)) {
        // Full within 10 m, gone from 20 m, and 0.5 at 15 m.
        weight = math::remap_clamped(math::length(*star - l.centre), 10.0f, 20.0f, 1.0f, 0.0f);
    }
    // The shimmer is held at zero during a challenge or a crash. The loop is still set below, so
    // it glides out instead of waiting to go stale.
    if (h.ActiveChallengePayload() != nullptr || h.CrashTimeIfActive())
        weight = 0.0f;
    SetLoopSound(s, "near_star_sound", l.now, g * 0.025f * weight * SfxVolume(s, "near_star_sound"), 0.0f);
}

std::uint32_t CollisionSubType(GameEvent const& e) {
    auto const* bytes = e.PayloadIf<EEvent::Collision>();
    // Without a payload the result is 0, which CollisionSound looks up like any other sub-type
    // number.
    if (bytes == nullptr)
        return 0;
    std::uint32_t sub = 0;
    // The number is the first four bytes of the payload in the machine's own byte order; copying
    // avoids any demand on their alignment.
    std::memcpy(&sub, bytes->bytes.data(), sizeof sub);
    return sub;
}

// 5. The frame's events as game one-shots.
void EventSounds(SfxHandlerState const& s, SessionInfo const& info, listener_t const& l, float g,
                 one_shot_list_t& game) {
    static constexpr std::array<std::string_view, 3> kPoles = {"lift_passes_pole0", "lift_passes_pole1",
                                                               "lift_passes_pole2"};
    auto const add = [&](std::string_view name) { AddOneShot(game, s, name, g * SfxVolume(s, name), 0.0f); };
    // These sounds join the game list, so events arriving while the menu is open make no sound.
    for (GameEvent const& e : info.frame_events_.Events()) {
        switch (e.type) {
        case EEvent::Restart:
            add("game_rewind");
            break;
        case EEvent::AvalancheStarted:
            add("avalanche_start");
            break;
        case EEvent::Collision:
            // An empty name means that this kind of object has no hit sound.
            if (std::string_view const name = CollisionSound(CollisionSubType(e)); !name.empty())
                add(name);
            break;
        case EEvent::LiftStationPassed: {
            // One of three variants at random, so that passing a row of stations does not repeat a
            // single sample.
            std::string_view const name = kPoles[static_cast<std::size_t>(std::rand() % 3)];
            pan_gain_t const pg = SoundPanAndGain(info.camera_, l.centre, e.position);
            AddOneShot(game, s, name, g * pg.gain * SfxVolume(s, name), pg.pan);
            break;
        }
        case EEvent::PoleDown:
            add("player_pole_down");
            break;
        case EEvent::Landed:
            add(LandingSound(LandingStrength(e)));
            break;
        default:
            break;
        }
    }
}

// 6. Bells, fire and the level crossing from the nearest of their kind.
void PositionalAmbience(SfxHandlerState& s, SessionInfo const& info, listener_t const& l, float g) {
    for (auto const& [sub, name] : ListenedSubTypes().ambience) {
        std::optional<math::Vec3<float>> const at = NearestOfSubType(info.entity_tree_, sub, l.centre);
        // Without such an entity the loop is left unset, and UpdateLoops fades it once its last
        // setting is more than a second old.
        if (!at)
            continue;
        pan_gain_t const pg = SoundPanAndGain(info.camera_, l.centre, *at);
        // A further fade on top of the positional gain: whole up to 20 m, half at 25 m, zero from
        // 30 m.
        float const near = math::remap_clamped(math::length(*at - l.centre), 20.0f, 30.0f, 1.0f, 0.0f);
        SetLoopSound(s, name, l.now, g * pg.gain * near * SfxVolume(s, name), pg.pan);
    }
}

// 0 at the scene's lowest point, 1 at its highest.
float HeightFraction(SfxHandlerState& s, SessionInfo const& info, float z) {
    EditorScene const* scene = info.editor_scene_;
    if (scene == nullptr)
        return 0.0f;
    // Finding the range means walking the whole height grid, so it is kept under the scene's
    // address and computed again only when that address changes.
    if (s.height_range_of != scene) {
        auto const& heights = scene->grids_.heights_;
        float lo = std::numeric_limits<float>::infinity();
        float hi = -lo;
        for (float v : heights.data()) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        // An empty grid leaves lo at plus and hi at minus infinity; the range then becomes 0 to 0.
        s.height_range = lo <= hi ? math::Vec2<float>{lo, hi} : math::Vec2<float>{0.0f, 0.0f};
        s.height_range_of = scene;
    }
    return math::remap_clamped(z, s.height_range.x, s.height_range.y, 0.0f, 1.0f);
}

std::string BirdName(std::uint32_t index) {
    return "eerie_birdbkg" + std::to_string(index);
}

// 7. Two streams of bird backgrounds, fewer high up.
void Birds(SfxHandlerState& s, listener_t const& l, float h, float g) {
    // Full volume up to 0.8 of the height range, half from 0.9, and 0.75 at 0.85.
    float const bq = math::remap_clamped(h, 0.8f, 0.9f, 1.0f, 0.5f);
    // The factor 0.1 makes each pick last ten seconds. The second stream is 123.5 s ahead, or
    // 12.35 picks, so the two streams change birds at different moments and do not fall silent
    // together.
    bird_pick_t const first = BirdPick(l.now * 0.1f);
    bird_pick_t const second = BirdPick((l.now + 123.0f + 0.5f) * 0.1f);
    std::string const a = BirdName(first.index);
    SetLoopSound(s, a, l.now, g * bq * first.fade * SfxVolume(s, a), 0.0f);
    // Both streams would write to the same loop, and the second setting would replace the first
    // with its own fade.
    if (second.index == first.index)
        return;
    std::string const b = BirdName(second.index);
    SetLoopSound(s, b, l.now, g * bq * second.fade * SfxVolume(s, b), 0.0f);
}

// 8. Wind: by the speed against the top speed, in the air, and on the summits while slow.
void Wind(SfxHandlerState& s, SessionInfo const& info, PlayerState const& player, listener_t const& l, float h,
          float g) {
    BonusGroup const& top = player.motion_.top_speed_;
    // The bonus counts only up to max_bonus. std::clamp requires its upper bound not to lie below
    // the lower, so base plus max_bonus must not be negative.
    float const limit = std::clamp(top.base + top.bonus, 0.0f, top.base + top.max_bonus);
    // Both speeds in m/s: the ratio of the speed to the effective top speed.
    float const r = limit > 0.0f ? math::length(player.velocity_) / limit : 0.0f;
    // With a limit of 25 m/s, a speed of 17.5 m/s gives a ratio of 0.7 and a weight of 0.5; the
    // wind is silent up to half the limit and full from 0.9 of it.
    float const w0 = math::remap_clamped(std::clamp(r, 0.0f, 1.0f), 0.5f, 0.9f, 0.0f, 1.0f);
    SetLoopSound(s, "wind_speed0", l.now, g * w0 * SfxVolume(s, "wind_speed0"), 0.0f);
    // The air wind needs an eighth of a second to rise from 0 to 1 or to fall back.
    float const step = 8.0f * l.dt;
    // Only after a take-off: the history calls the air window open also before any event ends it.
    EventHistory const& history = info.event_history_;
    bool const airborne = history.Newest(EEvent::TakeOff) != nullptr && history.IsAirborne();
    s.air_wind = std::clamp(s.air_wind + (airborne ? step : -step), 0.0f, 1.0f);
    SetLoopSound(s, "wind_speed2", l.now, g * s.air_wind * SfxVolume(s, "wind_speed2"), 0.0f);
    float const summit = math::remap_clamped(h, 0.85f, 0.9f, 0.0f, 1.0f);
    // The speed wind displaces the summit wind: the more of the one, the less of the other.
    SetLoopSound(s, "wind_mountain0", l.now, g * (1.0f - w0) * summit * SfxVolume(s, "wind_mountain0"), 0.0f);
}

// 10. The lift loop, slow or fast, while riding a lift.
void Lift(SfxHandlerState& s, SessionInfo const& info, listener_t const& l, float g) {
    // Off the lift neither loop is set any more, and UpdateLoops fades their volume out between
    // one and three seconds after the last setting.
    if (info.event_history_.ActiveLiftRidePayload() == nullptr)
        return;
    bool const fast = info.session_state_.fast_lift_;
    // Both loops are set on each frame of the ride, one of them to zero, so a change of lift speed
    // becomes a crossfade.
    SetLoopSound(s, "loop_lift", l.now, fast ? 0.0f : g * SfxVolume(s, "loop_lift"), 0.0f);
    SetLoopSound(s, "loop_lift_fast", l.now, fast ? g * SfxVolume(s, "loop_lift_fast") : 0.0f, 0.0f);
}

// 11. Skiing by ground material, turning and crashing.
void Surfaces(SfxHandlerState& s, PlayerState const& player, listener_t const& l, float g) {
    PlayerMotion const& m = player.motion_;
    SurfaceContact const& surface = m.surface_;
    float const z = m.position_.z;
    bool const contact = IsGrounded(z, surface.height);
    // 255 stands for no ground material, as on water or a rail; both material ranges below leave
    // it out.
    std::uint8_t const material = surface.kind == kSurfaceTerrain ? GroundMaterial(surface) : 255;
    bool const down = m.tumbling_ == 1;
    // The water surface has to be more than 1.1 above the player's position, so merely touching
    // water does not count.
    bool const under_water = surface.kind == kSurfaceWater && surface.height > z + 1.1f;
    // Turning strength from 0 to 1, reached at a turn rate of 4 in either direction; a rate of 2
    // gives 0.5.
    float const turn = std::min(1.0f, std::fabs(m.turn_rate_) * 0.25f);
    bool const snow = contact && surface.kind == kSurfaceTerrain;
    bool const water = contact && surface.kind == kSurfaceWater;
    bool const rail = contact && surface.kind == kSurfaceRail;
    bool powder = false, pist = false, other = false, ground = false, grass = false, ice = false, asphalt = false;
    // Materials from 100 to 199 count as ground and fall into exactly one of powder, pist and
    // other. Those from 200 have sounds for three numbers only; the rest leave every flag false
    // and so set the skiing loops to zero.
    if (material >= 100 && material <= 199 && snow && !rail) {
        powder = material == 101;
        pist = material == 102 || material == 104;
        other = !powder && !pist;
        ground = true;
    } else if (material >= 200 && material != 255 && snow && !rail) {
        grass = material == 202;
        ice = material == 204;
        asphalt = material == 206;
    }
    float const speed = l.speed_kmh;
    // Rises from 0 at x0 to top at 25 km/h. With x0 3 and top 0.8, a speed of 14 km/h gives 0.4.
    auto const A = [speed](float x0, float top) { return math::remap_clamped(speed, x0, 25.0f, 0.0f, top); };
    auto const set = [&](std::string_view name, float base, float c) {
        // Turning raises the level by up to the share c. A base of 0.4 with turn 0.5 and c 0.3
        // becomes 0.46.
        float const level = std::clamp(base * (1.0f + turn * c), 0.0f, 1.0f);
        SetLoopSound(s, name, l.now, g * level * SfxVolume(s, name), 0.0f);
    };
    // Every surface loop is set on every frame, those that do not apply to zero, so leaving a
    // surface fades its sound at once. Some flags drive two layers: pist also feeds the normal
    // loop, and a rail sounds both wood and metal.
    auto const f = [](bool b) { return b ? 1.0f : 0.0f; };
    set("loop_skiing_normal", f(other || pist) * A(3.0f, 0.8f), 0.3f);
    set("loop_skiing_pist", f(pist) * A(3.0f, 0.2f), 0.1f);
    set("loop_skiing_powder", f(powder) * A(3.0f, 0.8f), 0.3f);
    set("loop_skiing_rail_wood", f(rail) * A(2.0f, 0.8f), 0.3f);
    set("loop_skiing_rail_metal", f(rail) * A(2.0f, 0.1f), 0.3f);
    set("loop_skiing_water", f(water) * A(2.0f, 0.8f), 0.6f);
    set("loop_skiing_ice", f(ice) * A(2.0f, 0.8f), 0.6f);
    set("loop_skiing_grass", f(grass) * A(2.0f, 0.8f), 0.6f);
    set("loop_skiing_asphalt", f(asphalt) * A(2.0f, 0.8f), 0.6f);
    set("loop_skiing_under_water", f(down && under_water), 0.0f);

    // Any turn at all on terrain other than grass, ice or asphalt. The level starts at 0.4 even at
    // low speed and reaches 0.6 at 15 km/h.
    float const bright = f(snow && turn != 0.0f && !grass && !ice && !asphalt);
    SetLoopSound(s, "loop_turning_bright", l.now,
                 g * std::clamp(bright * math::remap_clamped(speed, 3.0f, 15.0f, 0.4f, 0.6f), 0.0f, 1.0f) *
                     SfxVolume(s, "loop_turning_bright"),
                 0.0f);
    // Follows the same check that allows the sharp-turn tap, narrowed to the materials from 100 to
    // 199.
    bool const boost = IsSharpTurnTapAllowed(player.controls_, z, surface.height, l.now) && ground;
    SetLoopSound(s, "loop_turning_boost", l.now, g * SfxRange(s, "loop_turning_boost", turn * f(boost)), 0.0f);
    // Grows with speed while tumbling on terrain: 25 km/h gives a weight of 0.5, and it is full
    // from 50 km/h.
    SetLoopSound(s, "loop_crashing", l.now,
                 g * SfxRange(s, "loop_crashing", std::clamp(speed / 50.0f * f(down && snow), 0.0f, 1.0f)), 0.0f);
}

// 12. Every loop toward its targets; channels start and stop with audibility.
void UpdateLoops(SfxHandlerState& s, kestel::audio::audio_handler& audio, factors_t const& f, float now, float dt,
                 float volume) {
    // The glide covers four times the frame time as a share of the distance, about 0.067 at 60
    // frames per second and everything from 0.25 s.
    float const a = std::clamp(4.0f * dt, 0.0f, 1.0f);
    for (auto& [name, loop] : s.loops) {
        // The factors below are multiplied into the value that is stored for the next frame, so
        // they compound while below 1. From volume 0.6 towards 1 with a share of 0.1 the glide
        // gives 0.64; a menu factor of 0.5 makes that 0.32, and the next frame goes on from 0.32.
        float cur = loop.volume + (loop.target_volume - loop.volume) * a;
        // A loop that is no longer set fades by itself: whole for one second, half after two, zero
        // after three. One-shot entries are exempt.
        if (!loop.one_shot)
            cur *= math::remap_clamped(now - loop.last_set, 1.0f, 3.0f, 1.0f, 0.0f);
        // Bit 2 exempts a loop from the closed-menu fade and bit 1 from the open-menu fade. With
        // the flags at 1, as SetLoopSound leaves them, a loop is heard with the menu closed and
        // fades when it opens.
        if ((loop.flags & 2) == 0)
            cur *= f.menu_closed;
        if ((loop.flags & 1) == 0)
            cur *= f.menu_open;
        float const pan = loop.pan + (loop.target_pan - loop.pan) * a;
        // The target counts as well, so a loop rising from zero is started although its current
        // volume is still inaudible. For the same reason a loop whose target stays audible is not
        // quiet even when its current volume has faded to nothing.
        bool const quiet = std::max(cur, loop.target_volume) < kAudible;

        if (loop.playing) {
            bool stopped = false;
            if (quiet) {
                if (!loop.silent) {
                    loop.silent = true;
                    loop.silent_since = now;
                }
                // The channel is kept for more than a second of quiet, so a short dip, such as a
                // brief hop off the snow, does not restart the wave.
                if (now - loop.silent_since > 1.0f) {
                    audio.stop_channel(loop.handle);
                    loop.playing = false;
                    loop.silent = false;
                    stopped = true;
                }
            } else {
                loop.silent = false;
            }
            // After a stop the handle must not be used again.
            if (!stopped)
                audio.set_channel_volume_pan(loop.handle, cur * volume, pan);
        } else if (!quiet) {
            // A loop without a loaded wave stays silent and tries again each frame.
            if (std::optional<std::uint64_t> const wave = WaveOf(s, name)) {
                loop.handle = audio.play(*wave, loop.one_shot, cur * volume, pan, 0.0f);
                loop.playing = true;
            }
        }
        // Stored without the output volume, so a new volume setting takes effect on the next frame
        // without disturbing the glide.
        loop.volume = cur;
        loop.pan = pan;
    }
}

// 13. The one-shots, each wave no more often than its interval.
void StartOneShots(SfxHandlerState& s, kestel::audio::audio_handler& audio, one_shot_list_t const& list,
                   float interval, float now, float volume) {
    for (one_shot_t const& shot : list) {
        // The times are kept per wave and shared by all lists. With an interval of 0.5, a wave
        // started at 5.0 is refused at 5.3 and allowed at 5.5. Two shots of the same wave in one
        // frame are 0 s apart, so only the first plays.
        auto const last = s.last_played.find(shot.wave);
        if (last != s.last_played.end() && now - last->second < interval)
            continue;
        s.last_played.insert_or_assign(shot.wave, now);
        audio.play(shot.wave, true, shot.gain * volume, shot.pan, 0.0f);
    }
}

}  // namespace

float SfxOutputVolume(std::uint32_t index) {
    static constexpr std::array<float, 3> kLevels = {0.0f, 0.33f, 0.66f};
    // Indices 0, 1 and 2 give 0, 0.297 and 0.594; any higher index gives 0.9.
    return (index < kLevels.size() ? kLevels[index] : 1.0f) * 0.9f;
}

std::string_view LandingSound(float impact) {
    // The limits belong to the harder class: exactly 0.2 is medium and exactly 0.5 is hard.
    if (impact < 0.2f)
        return "player_landed_soft";
    if (impact < 0.5f)
        return "player_landed_medium";
    return "player_landed_hard";
}

std::string_view CollisionSound(std::uint32_t sub_type) {
    // The number comes from raw payload bytes, so it is checked before it is cast and used as an
    // index into the names.
    if (sub_type >= kGameItemSubCount)
        return {};
    auto const sub = static_cast<EGameItemSub>(sub_type);
    std::string_view const name = GetEntityTypeNames()[sub_type];
    switch (GetBaseTypeOfEntityType(sub)) {
    case EGameItemBaseType::Lift:
        return "hit_lift";
    case EGameItemBaseType::Tree:
        return "hit_tree";
    case EGameItemBaseType::Net:
        // Within a base type only the exact names listed get a sound of their own; any other net
        // counts as plastic and any other standing object gets the general hit.
        if (name == "Net_Stone0")
            return "hit_net_stone";
        if (name == "Net_Proxy_HardPole0")
            return "hit_net_wood";
        return "hit_net_plastic";
    case EGameItemBaseType::Standing:
        if (name == "Standing_Stone0" || name == "Standing_Stone1" || name == "Standing_Stone2")
            return "hit_stone";
        return "hit_standing";
    default:
        return {};
    }
}

bird_pick_t BirdPick(float x) {
    auto const n = static_cast<std::uint64_t>(static_cast<std::int64_t>(std::floor(x)));
    // A pure function of the whole part of x, so a pick needs no stored state and stays the same
    // throughout its slot. The products wrap modulo 2^64. Slot 0 gives index 0 and slot 1 gives
    // index 7.
    std::uint64_t const hash = (n * 0x3FFE0003ull) ^ (n * 0x7FFFull) ^ n;
    float const f = x - std::floor(x);
    // The fade is zero at both ends of a slot, so the bird changes unheard. It rises over the
    // first tenth, being 0.5 at a fraction of 0.051, stays whole up to 0.899 and falls to zero at
    // 0.999.
    float fade = 1.0f;
    if (f < 0.101f)
        fade = (f - 0.001f) / 0.1f;
    else if (f > 0.899f)
        fade = 1.0f - (f - 0.899f) / 0.100000024f;
    return {.index = static_cast<std::uint32_t>(hash % 10), .fade = std::clamp(fade, 0.0f, 1.0f)};
}

void SetLoopSound(SfxHandlerState& sfx, std::string_view name, float now, float volume, float pan) {
    // An unknown name gets a fresh entry. Only the targets are written, never the current volume,
    // so the sound moves gradually; when a name is set twice in a frame, the later call wins. The
    // time stamp keeps the loop from fading as stale.
    auto it = sfx.loops.find(name);
    if (it == sfx.loops.end())
        it = sfx.loops.emplace(std::string(name), LoopSound{}).first;
    LoopSound& loop = it->second;
    loop.target_volume = volume;
    loop.target_pan = pan;
    loop.one_shot = false;
    loop.flags = 1;
    loop.last_set = now;
}

void MixFrameSounds(SfxHandlerState& sfx, kestel::audio::audio_handler& audio,
                    std::span<sound_request_t const> requests, SessionInfo const& info, SessionState& state,
                    std::uint32_t sfx_volume_index) {
    // Until the handler is running the frame's requests are dropped, not kept for later.
    if (sfx.load_state != SfxHandlerState::kRunning)
        return;
    // The first player is the listener, so the session must have at least one.
    PlayerState const& player = info.players_[0];
    listener_t const l{.now = info.time_,
                       .dt = info.step_,
                       .centre = GetPlayerCenterPosition(player),
                       .speed_kmh = math::length(player.velocity_) * 3.6f};
    factors_t const f = Factors(info.event_history_, l.now);
    float const g = f.g;

    one_shot_lists_t lists;
    // Requests are taken in before the sources glide, so a loop requested this frame is already
    // set this frame. The rules that follow overwrite a source's target if they use the same loop
    // name.
    TakeRequests(sfx, requests, info, f, l.centre, lists, state.loop_sources_);
    UpdateLoopSources(sfx, state.loop_sources_, info, l, g);
    NearStar(sfx, info, l, g);
    EventSounds(sfx, info, l, g, lists.game);
    PositionalAmbience(sfx, info, l, g);
    float const h = HeightFraction(sfx, info, l.centre.z);
    Birds(sfx, l, h, g);
    Wind(sfx, info, player, l, h, g);
    Avalanche(sfx, info, l, g);
    Lift(sfx, info, l, g);
    Surfaces(sfx, player, l, g);

    float const volume = SfxOutputVolume(sfx_volume_index);
    // Runs at output volume zero too: the loops keep their state moving on silent channels and are
    // at the right level when the volume is raised.
    UpdateLoops(sfx, audio, f, l.now, l.dt, volume);
    if (volume > 0.0f) {
        // The list that does not match the menu's state is discarded with the frame, so its sounds
        // are not played late.
        if (!info.event_history_.IsMenuOpen())
            StartOneShots(sfx, audio, lists.game, kGameInterval, l.now, volume);
        else
            StartOneShots(sfx, audio, lists.menu, kMenuInterval, l.now, volume);
        StartOneShots(sfx, audio, lists.everywhere, kMenuInterval, l.now, volume);
    }
}

void MixFrameSounds(IGeneralHandler& sfx, std::span<sound_request_t const> requests, std::span<EEvent const>,
                    SessionInfo const& info, SessionState& state) {
    // Does nothing for a handler of another type or one without an audio device, so callers need
    // not check either.
    auto* handler = dynamic_cast<SfxHandler*>(&sfx);
    if (handler == nullptr)
        return;
    kestel::audio::audio_handler* audio = handler->Audio();
    if (audio == nullptr)
        return;
    std::uint32_t const index = info.context_.preferences_.GetUInt("volume_idx_sfx", 2);
    MixFrameSounds(handler->State(), *audio, requests, info, state, index);
}

}  // namespace game::ns_audio
