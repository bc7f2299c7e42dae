/*
 * Runs the light cycle and the season of the loaded mountain. For each mountain it meets, it
 * resolves the names of lights and seasons into entries of the definition tables and keeps that
 * record. Every update advances a timer, which selects two neighbouring lights and their blend for
 * the session's light, then draws a season if none is applied and recolours the trees to match.
 * The records refer into the tables, so replacing the tables discards them. Both mountains an
 * update needs must be recorded before references to either are taken.
 */
#include "game_src/general_handlers/env_handler.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include <boost/container/small_vector.hpp>

#include "game_src/general_handlers/detail/general_handler_impl.h"
#include "game_src/events/event_history.h"
#include "game_src/events/menu_page_ids.h"
#include "game_src/general_handlers/tree_season_colours.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/scene/scene_header.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_mutator.h"
#include "game_src/session/session_state.h"
#include "game_src/world/tree_data.h"
#include "math_src/remap.h"
#include "util_src/log.h"

namespace game {
namespace {

// The first light stands alone up to 116 s and the next one from 124 s on. At 240 s that next
// light becomes the current one, so nothing jumps.
constexpr float kCyclePeriod = 240.0f;  // seconds per light, its blend into the next included
// The blend into the next light runs from 116 s to 124 s of a period.
constexpr float kBlendStart = 116.0f / kCyclePeriod;
constexpr float kBlendEnd = 124.0f / kCyclePeriod;
// The gains come on top of the normal advance: a fast light passes at 81 times normal speed, a
// night light at 11 times.
constexpr float kFastGain = 80.0f;
constexpr float kNightGain = 10.0f;
constexpr float kHeldGain = 10.0f;
constexpr float kMapPageEase = 0.1f;  // of the way to the shown mountain's light, per update
// Bounds the redraws, since a mountain with a single season can never offer a different one.
constexpr int kMaxSeasonDraws = 50;
// No valid index can equal this, so the first draw is always accepted.
constexpr std::size_t kNoSeason = std::numeric_limits<std::size_t>::max();

using light_entry_t = std::map<std::string, gfx::LightEnv, std::less<>>::const_iterator;
using season_entry_t = std::map<std::string, SeasonEnv, std::less<>>::const_iterator;

// What one mountain draws from. The entries point into the handler's tables, which outlive it.
struct mountain_env_t {
    SceneHeader scene;
    boost::container::small_vector<light_entry_t, 5> lights;  // in cycle order
    // A light may be listed in both fast and night; the timer then uses the fast gain.
    boost::container::small_vector<std::size_t, 4> fast;      // indices into lights
    boost::container::small_vector<std::size_t, 4> night;
    boost::container::small_vector<season_entry_t, 5> seasons;
};

math::Vec4<float> Lerp(math::Vec4<float> a, math::Vec4<float> b, float t) {
    return a + (b - a) * t;
}

float Lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

bool Holds(auto const& indices, std::size_t i) {
    return std::find(indices.begin(), indices.end(), i) != indices.end();
}

std::string Join(auto const& entries) {
    std::string out;
    for (auto const& entry : entries)
        out += (out.empty() ? "" : ", ") + entry->first;
    return out.empty() ? "none" : out;
}

std::string MountainName(SceneHeader const& scene) {
    return scene.firstname_.empty() ? std::string("no mountain yet") : "mountain " + scene.firstname_;
}

}  // namespace

// Returns a new value, so the map page can pass the current light as input and assign the result
// back to it.
gfx::LightEnv LerpLightEnv(gfx::LightEnv const& a, gfx::LightEnv const& b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return gfx::LightEnv{
        .scale_ = Lerp(a.scale_, b.scale_, t),
        .colorSun_ = Lerp(a.colorSun_, b.colorSun_, t),
        .colorSky_ = Lerp(a.colorSky_, b.colorSky_, t),
        .colorSunIndirect_ = Lerp(a.colorSunIndirect_, b.colorSunIndirect_, t),
        .colorAmbient_ = Lerp(a.colorAmbient_, b.colorAmbient_, t),
        .fao_dark_light_ = a.fao_dark_light_ + (b.fao_dark_light_ - a.fao_dark_light_) * t,
        .material_color_scale_ = Lerp(a.material_color_scale_, b.material_color_scale_, t),
        .gamma_denominator_ = Lerp(a.gamma_denominator_, b.gamma_denominator_, t),
        .lightsource_amplitude_ = Lerp(a.lightsource_amplitude_, b.lightsource_amplitude_, t),
    };
}

// With three lights, timer 118 gives t = 0.4917: i0 = 0, i1 = 1, and a linear blend of 0.25 that
// smooths to 0.156. Timer 600 gives t = 2.5, so i0 = 2 and i1 wraps round to 0. On an exact
// multiple of the period floor and ceil agree, both indices name the same light and f is 0. A
// count of 0 returns the default phase, which must not be used as an index.
day_cycle_phase_t DayCyclePhase(float timer, std::size_t count) {
    if (count == 0)
        return {};
    double const t = static_cast<double>(timer) / kCyclePeriod;
    auto const wrap = [count](double v) {
        return static_cast<std::size_t>(static_cast<std::uint64_t>(std::max(v, 0.0)) % count);
    };
    float const fraction = std::clamp(static_cast<float>(t - std::floor(t)), 0.0f, 1.0f);
    float const f = math::remap_clamped(fraction, kBlendStart, kBlendEnd, 0.0f, 1.0f);
    return {.i0 = wrap(std::floor(t)), .i1 = wrap(std::ceil(t)), .f = f * f * (3.0f - 2.0f * f)};
}

// Expects a timer that already contains this update's step; old_timer is the value before it. With
// old_timer 10 and step 0.1 the timer comes in as 10.1: a fast light makes it 18.1, a night light
// 11.1. When held, these become 19.1 and 12.1, while any other light goes back to 10, which stops
// the cycle there.
float DayCycleTimerAfterSpeed(float timer, float old_timer, float step, bool fast, bool night, bool held) {
    if (fast)
        timer += kFastGain * step;
    else if (night)
        timer += kNightGain * step;
    if (held)
        timer = fast || night ? timer + kHeldGain * step : old_timer;
    return timer;
}

// The sequence depends only on the counter, so equal counters give equal draws. With 4 seasons,
// counter 0 and last 1, the first draw (c = 1) gives 1 and is rejected, and the second (c = 2)
// gives 2. After 50 repeats the last index is returned even though it equals the previous one. A
// count of 0 leaves the counter untouched.
std::size_t DrawSeasonIndex(std::uint64_t& counter, std::size_t count, std::size_t last) {
    std::size_t index = 0;
    if (count == 0)
        return index;
    for (int draw = 0; draw < kMaxSeasonDraws; ++draw) {
        std::uint64_t const c = ++counter;
        index = static_cast<std::size_t>(((c * 32767u) ^ (c * 1073610755u) ^ c) % count);
        if (index != last)
            break;
    }
    return index;
}

struct EnvHandler::ImplEnvHandler {
    env_tables_t tables;
    std::vector<mountain_env_t> mountains;  // by scene hash; built once each, never removed
    // Works together with the session's applied_season_id_: a season is drawn unless both are set,
    // so a session whose id was cleared gets a new one.
    bool season_applied = false;
    // An index into the seasons of the mountain it was drawn for, kept to avoid the same index
    // next time.
    std::size_t last_season = kNoSeason;
    float timer = 0.0f;  // seconds

    void EnsureMountain(SceneHeader const& scene);
    mountain_env_t const& Mountain(SceneHeader const& scene) const;
    void UpdateLight(SessionInfo const& info, SessionState& state, mountain_env_t const& here,
                     mountain_env_t const* shown, float old_timer);
    void ApplySeason(SessionInfo const& info, SessionMutator& mutator, mountain_env_t const& here);
    static void ColourTrees(SessionMutator& mutator);
};

// Keeps the vector sorted so that the binary search in Mountain works. An insertion can move the
// elements, which invalidates references obtained from Mountain earlier.
void EnvHandler::ImplEnvHandler::EnsureMountain(SceneHeader const& scene) {
    auto const at =
        std::lower_bound(mountains.begin(), mountains.end(), scene,
                         [](mountain_env_t const& m, SceneHeader const& s) { return m.scene < s; });
    if (at != mountains.end() && at->scene == scene)
        return;
    mountain_env_names_t const names = MountainEnvNames(tables, scene.firstname_);
    mountain_env_t m{.scene = scene};
    // The size is read before the light is appended, so it equals the index that light is about to
    // get; appending first would make the indices one too high.
    for (std::string const& name : names.lights) {
        if (IsFastLight(name))
            m.fast.push_back(m.lights.size());
        if (IsNightLight(name))
            m.night.push_back(m.lights.size());
        m.lights.push_back(tables.lights.find(name));
    }
    // Each name has to be a key of its table, because the iterators are dereferenced later without
    // a check against end().
    for (std::string const& name : names.seasons)
        m.seasons.push_back(tables.seasons.find(name));
    LOG_I << "Environment of" << MountainName(scene) << "- lights:" << Join(m.lights)
          << "- seasons:" << Join(m.seasons);
    mountains.insert(at, std::move(m));
}

// Valid only for a scene that has been through EnsureMountain; otherwise the search may end on
// another mountain or past the last one.
mountain_env_t const& EnvHandler::ImplEnvHandler::Mountain(SceneHeader const& scene) const {
    auto const at =
        std::lower_bound(mountains.begin(), mountains.end(), scene,
                         [](mountain_env_t const& m, SceneHeader const& s) { return m.scene < s; });
    return *at;  // EnsureMountain ran for it
}

void EnvHandler::ImplEnvHandler::UpdateLight(SessionInfo const& info, SessionState& state,
                                             mountain_env_t const& here, mountain_env_t const* shown,
                                             float old_timer) {
    EventHistory const& history = info.event_history_;
    if (SessionInfo::IsMenuOpen(history) &&
        SessionInfo::CurrentMenuPage(history) == ns_gamemenu::kPageMinimap) {
        // Moves a tenth of the remaining way per update, about 65% after ten. The cycle's light is
        // not computed meanwhile, but the timer keeps the step impl_update added.
        if (shown != nullptr && !shown->lights.empty())
            state.light_ = LerpLightEnv(state.light_, shown->lights.front()->second, kMapPageEase);
        return;
    }
    if (here.lights.empty())
        return;
    // The light uses the timer before the speed-up below, which therefore shows from the next
    // update on.
    day_cycle_phase_t const p = DayCyclePhase(timer, here.lights.size());
    state.light_ = LerpLightEnv(here.lights[p.i0]->second, here.lights[p.i1]->second, p.f);
    // A light counts only while it is shown alone, at f exactly 0 or 1. During a blend neither
    // flag is set, so a blend between fast lights is not rushed.
    bool const fast = (p.f == 0.0f && Holds(here.fast, p.i0)) || (p.f == 1.0f && Holds(here.fast, p.i1));
    bool const night = (p.f == 0.0f && Holds(here.night, p.i0)) || (p.f == 1.0f && Holds(here.night, p.i1));
    bool const held = history.ActiveChallengePayload() != nullptr || state.multiplayer_ != nullptr;
    timer = DayCycleTimerAfterSpeed(timer, old_timer, info.step_, fast, night, held);
}

void EnvHandler::ImplEnvHandler::ApplySeason(SessionInfo const& info, SessionMutator& mutator,
                                             mountain_env_t const& here) {
    SessionState& state = mutator.session_state_;
    // A mountain without seasons returns before the event is pushed, so SeasonApplied is recorded
    // only when a season really follows.
    if ((season_applied && state.applied_season_id_) || here.seasons.empty())
        return;
    mutator.event_history_.PushEmpty(EEvent::SeasonApplied, info.time_);
    immortal_data_t& d = mutator.immortal_.Data();
    // The counter lives in the immortal data, and the draw advances it there.
    last_season = DrawSeasonIndex(d.random_cursor_, here.seasons.size(), last_season);
    SeasonEnv const& season = here.seasons[last_season]->second;
    // ColourTrees reads this copy, so it must be written before the new id makes the trees look
    // out of date.
    d.season_env_ = season;
    mutator.SetSeasonEnv(season);
    state.applied_season_id_ = season.id_;
    season_applied = true;
    LOG_I << "Season" << here.seasons[last_season]->first << "applied on" << MountainName(here.scene);
}

void EnvHandler::ImplEnvHandler::ColourTrees(SessionMutator& mutator) {
    SessionState& state = mutator.session_state_;
    // Called on every update, but walks the trees only while the two ids differ.
    if (state.applied_season_id_ == state.trees_season_id_)
        return;
    SeasonEnv const& season = mutator.immortal_.Data().season_env_;
    EntityTree& tree = mutator.entity_tree_;
    for (std::uint32_t const id : tree.CollectByBaseType(EGameItemBaseType::Tree)) {
        Entity& entity = tree.entity(id);
        auto* data = dynamic_cast<ns_entitydata::Tree*>(entity.data_.get());
        if (data == nullptr)
            continue;  // a trigger or a light-scatter proxy
        tree_season_look_t const look = TreeSeasonLook(season, entity.subtype_, id);
        data->leaf_colour_ = look.leaf_colour;
        data->trunk_colour_ = look.trunk_colour;
        data->snow_leaves_ = look.snow;
        data->snow_trunk_ = look.snow;
    }
    // Recorded after the loop, so the walk is not repeated until one of the ids changes.
    state.trees_season_id_ = state.applied_season_id_;
}

template class GeneralHandler<dummy_env_handler_renderdata_t>;

EnvHandler::EnvHandler() : GeneralHandler("env_handler"), impl_(std::make_unique<ImplEnvHandler>()) {}

// Defined here because destroying the unique_ptr needs the complete ImplEnvHandler type.
EnvHandler::~EnvHandler() = default;

void EnvHandler::impl_load_gl(IGeneralHandler_LoadParams&) {
    SetDefinitions(LoadEnvDefinitions(asset_env_files()));
}

void EnvHandler::SetDefinitions(env_tables_t tables) {
    // Cleared first, since the mountains hold iterators into the old tables. They are rebuilt on
    // demand by the next update; the timer and the season stay.
    impl_->mountains.clear();
    impl_->tables = std::move(tables);
}

float EnvHandler::DayCycleTimer() const {
    return impl_->timer;
}

void EnvHandler::impl_update(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const&,
                             inputhandled_t&) {
    ImplEnvHandler& m = *impl_;
    immortal_data_t const& d = mutator.immortal_.Data();

    // 1. Mountains: the loaded one (a nameless one before any is chosen) and the map page's.
    SceneHeader const loaded = d.current_scene_ ? *d.current_scene_ : SceneHeader{};
    // Stays null without a scene list or with an index beyond its end, and the map page then
    // leaves the light as it is.
    SceneHeader const* shown = nullptr;
    if (info.scene_headers_ != nullptr) {
        std::uint64_t const index =
            SessionInfo::CurrentMinimapScene(info.event_history_, info.minimap_scene_default_);
        if (index < info.scene_headers_->size())
            shown = &(*info.scene_headers_)[index];
    }
    // Both calls come before any Mountain call, because the second insertion could move the record
    // that here refers to.
    m.EnsureMountain(loaded);
    if (shown != nullptr)
        m.EnsureMountain(*shown);
    mountain_env_t const& here = m.Mountain(loaded);

    // 2. Timer.
    float const old_timer = m.timer;
    // Added before the light is computed; old_timer keeps the earlier value so that a held cycle
    // can go back to it.
    m.timer += info.step_;
    if (info.frame_events_.Contains(EEvent::NewScene))
        m.timer = 0.0f;

    // 3, 4. Light and cycle speed.
    m.UpdateLight(info, mutator.session_state_, here, shown ? &m.Mountain(*shown) : nullptr, old_timer);

    // 5, 6. Season and trees.
    m.ApplySeason(info, mutator, here);
    // Runs after ApplySeason, so a season drawn in this update reaches the trees in the same
    // update.
    ImplEnvHandler::ColourTrees(mutator);
}

}  // namespace game
