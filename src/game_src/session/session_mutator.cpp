/*
 * Gives an update its means of changing the game and turns its calls into queued work.
 * BuildSessionMutator binds references to state owned elsewhere, so the mutator holds no data of
 * its own. Sounds, removals and renderers are appended to lists in the session state, while a
 * season change becomes a function queued in the update context.
 */
#include "game_src/session/session_mutator.h"

#include "game_src/gamemenu/minimap_database.h"
#include "game_src/general_handlers/ad_handler.h"
#include "game_src/session/game_data.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/frame/render_thread_data.h"
#include "game_src/update_context.h"

namespace game {

// The context and what it reaches must outlive the returned references. The entity tree and ad
// state are dereferenced here, so both must exist before the call.
SessionMutator BuildSessionMutator(UpdateContext& context) {
    MiscImmortalData& immortal = context.immortal_;
    immortal_data_t& d = immortal.Data();
    return SessionMutator{
        .event_history_ = d.event_history_,
        .event_history_b_ = d.event_history_,
        .skimarks_handler_ = d.skimarks_handler_,
        .entity_tree_ = *d.entity_tree_,
        .preferences_local_ = context.preferences_,
        .saved_game_ = context.saved_game_,
        .immortal_ = immortal,
        .session_state_ = immortal.EnsureSessionState(),
        .immortal_value_ = d.mutator_value_,
        .minimap_database_ = context.minimap_database_,
        .context_ = context,
        .ad_state = *context.game_data_.ad_state_,
    };
}

void SessionMutator::PlaySound(sound_request_t const& request) {
    session_state_.sound_requests_.push_back(request);
}

void SessionMutator::PlayMenuClick(float time) {
    sound_request_t click;
    click.time = time;
    click.SetName("menu_click0");
    click.volume = 1.0f;
    click.menu = 1;
    click.value_a = 0.0f;
    click.value_b = 1.0f;
    click.one_shot = 1;
    click.mix_group = 2;
    PlaySound(click);
}

// Unlike PlayMenuClick, this leaves value_a and value_b at the request's defaults.
void SessionMutator::PlayMenuSound(float time, std::string_view name, float volume) {
    sound_request_t sound;
    sound.time = time;
    sound.SetName(name);
    sound.volume = volume;
    sound.one_shot = 1;
    sound.menu = 1;
    sound.mix_group = 2;
    PlaySound(sound);
}

void SessionMutator::QueueEntityRemoval(std::uint32_t entity_id) {
    session_state_.entity_ids_to_remove_.push_back(entity_id);
}

void SessionMutator::AddSimpleRenderer(SimpleRenderer const& renderer, float time) {
    // The start time goes on the stored copy, leaving the caller's renderer unchanged. Growing the
    // vector can move its elements, so references to them must not be kept across this call.
    SimpleRenderer& added = session_state_.simple_renderers_.emplace_back(renderer);
    added.start_time_ = time;
}

void SessionMutator::RemoveSimpleRenderer(std::uint32_t id) {
    session_state_.simple_renderers_to_remove_.push_back(id);
}

void SessionMutator::SetSeasonEnv(SeasonEnv const& env) {
    // The environment is captured by value because the request runs after this call, when the
    // caller's object may be gone.
    context_.render_thread_requests_.push_back([env](RenderThreadData& data) { data.season_env_ = env; });
}

}  // namespace game
