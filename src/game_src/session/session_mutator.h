#pragma once
// The way an update changes the game. Every update (event processing, world update, general
// handlers, menu pages, simple renderers) receives one beside its read-only session info. Effects
// leave an update only as:
//   - events pushed into the history (`event_history_.PushEvent`);
//   - requests collected in the session state and consumed by later steps of the same update
//     (sounds, entity removals, simple renderers to add or remove);
//   - requests for the render side (`SetSeasonEnv`), run by the frame driver on the main thread;
//   - tasks for the main thread (`Globals::PostToMainThread`).
//
//   mutator.PlayMenuClick(info.time_);
//   mutator.event_history_.PushEmpty(EEvent::PopupClosed, info.time_);
//
// Built by the update job once per frame; worker thread only; no locks.

#include <cstdint>
#include <string_view>

namespace game {

class EntityTree;
class EventHistory;
class MinimapDatabase;
class MiscImmortalData;
class PreferencesLocal;
class SavedGameHolder;
struct SeasonEnv;
struct SessionState;
struct SimpleRenderer;
struct UpdateContext;
struct sound_request_t;
namespace ns_ads {
struct AdState;
}
namespace ns_skimarkshandler {
struct SkimarksHandler;
}

struct SessionMutator {
    EventHistory& event_history_;
    EventHistory& event_history_b_;  // the same store, as the second group of references reaches it
    ns_skimarkshandler::SkimarksHandler& skimarks_handler_;
    EntityTree& entity_tree_;  // the loaded scene's index; the world update moves entities in it
    PreferencesLocal& preferences_local_;
    SavedGameHolder& saved_game_;
    MiscImmortalData& immortal_;
    SessionState& session_state_;
    std::uint64_t& immortal_value_;
    MinimapDatabase& minimap_database_;
    UpdateContext& context_;
    ns_ads::AdState& ad_state;  // shared by the globals and the ad handler

    // Appends a copy of the request; the sound step at the end of the update plays it.
    void PlaySound(sound_request_t const& request);
    // "menu_click0", one-shot, volume 1, in the menu mix group.
    void PlayMenuClick(float time);
    // A one-shot sound of the menu mix group at `volume` (the challenge and trick sounds).
    void PlayMenuSound(float time, std::string_view name, float volume);
    // Removed from the entity index by this update's flush when queued before it, else by the next.
    void QueueEntityRemoval(std::uint32_t entity_id);
    // Starts the renderer at `time` (game seconds) and keeps a copy in the session state.
    void AddSimpleRenderer(SimpleRenderer const& renderer, float time);
    // The renderer disappears at the end of this update's simple-renderer step.
    void RemoveSimpleRenderer(std::uint32_t id);
    // The render side applies the environment from the next frame on. The caller keeps the immortal
    // data's copy up to date itself.
    void SetSeasonEnv(SeasonEnv const& env);
};

// The mutator of one update over the session side of the globals (worker thread).
SessionMutator BuildSessionMutator(UpdateContext& context);

}  // namespace game
