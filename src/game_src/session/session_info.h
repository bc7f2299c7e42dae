#pragma once
// The read-only view of the game that every update receives: the event processing, the world
// update, every general handler, menu page and simple renderer, and the render-data job (which
// builds its own for the frame it renders). It holds references into the update context (the
// session side of the globals) and the immortal data, copies of the small state that must not
// change while the frame is built (camera, head flags, controls), the frame's time, and answers the
// questions many handlers ask.
//
//   game::SessionInfo const info = game::BuildSessionInfo(context, t, dt, frame_events, head, n);
//   if (game::SessionInfo::IsMenuOpen(info.event_history_)) ...
//
// Built on the worker, used by one job, never shared between threads. The references stay valid
// for the whole frame because the main thread waits for the worker before changing what they
// point to.

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/container/static_vector.hpp>

#include "game_src/input/control_record.h"
#include "game_src/session/head_flags.h"
#include "game_src/scene/scene_proxy.h"
#include "math_src/camera.h"
#include "math_src/frustum.h"
#include "math_src/vec.h"

namespace ns_loc {
class Localizator;
}

namespace game {

class EditorScene;
class EntityTree;
class EventHistory;
class FrameEvents;
struct UpdateContext;
struct env_fog_params_t;
struct game_data_t;
struct mesh_part_t;
struct PlayerState;
struct SceneAchievements;
class SceneData;
struct SceneHeader;
struct SessionState;
namespace ns_scene {
struct SceneInfo;
}
namespace ns_skimarkshandler {
struct SkimarksHandler;
}

using tutorial_controls_t = boost::container::static_vector<std::uint8_t, 16>;

struct SessionInfo {
    EventHistory const& event_history_;
    FrameEvents const& frame_events_;  // this update's events and their type ids
    SceneData const* scene_data_;      // null until a scene is installed
    ns_scene::SceneInfo const* scene_info_;
    SessionState const& session_state_;
    EditorScene const* editor_scene_;
    ns_skimarkshandler::SkimarksHandler const& skimarks_handler_;
    EntityTree const& entity_tree_;
    std::array<PlayerState, 2> const& players_;
    head_flags_t head_flags_;
    math::Camera camera_;
    // The loaded scene's proxy, built for this frame; all null without an editor scene.
    SceneProxy scene_proxy_;
    // The view volume of camera_ (not widened), the camera as the frame began (the update moves the
    // camera after building this info); the world update tests positions against it.
    math::Frustum view_volume_;
    float time_;               // game seconds of the frame (not the adjusted event time)
    float step_;               // seconds
    std::uint16_t head_byte_;  // bit 8 set when the immortal data's head byte is set, the byte below
    std::uint64_t update_count_;
    control_record_t control_;
    // The same history, scene info and session state again, as the handlers of the second group
    // reach them.
    EventHistory const& event_history_b_;
    ns_scene::SceneInfo const* scene_info_b_;
    SessionState const& session_state_b_;
    // The minimap scene value: its default, the scene list it indexes.
    std::uint64_t minimap_scene_default_;
    std::vector<SceneHeader> const* scene_headers_;  // null until the headers are loaded
    game_data_t const& game_data_;
    tutorial_controls_t pending_tutorial_controls_;  // ids whose instruction is not done yet
    env_fog_params_t const& env_fog_params_;
    UpdateContext const& context_;
    std::chrono::steady_clock::time_point built_at_;
    bool valid_ = true;

    SessionState const& GetSessionState() const { return session_state_; }
    // Empty until the scene headers are loaded.
    std::vector<SceneHeader> const& GetAllSceneHeaders() const;

    // The newest of the menu events (MenuOpened, MenuClosed) is an opening.
    static bool IsMenuOpen(EventHistory const& history);
    // 1 without menu events; else the age of the newest one mapped over 0.2 s onto 0..1 while the
    // menu is open and onto 1..0 while it is closed.
    static float MenuFade(EventHistory const& history, float time);
    // The page of the newest MenuPage event; 9, the title page, without one.
    static std::uint8_t CurrentMenuPage(EventHistory const& history);
    // The newest earlier page that differs from the current one; the current one when none does.
    static std::uint8_t PreviousMenuPage(EventHistory const& history);
    // The scene index of the newest MinimapScene event, else `default_value`.
    static std::uint64_t CurrentMinimapScene(EventHistory const& history, std::uint64_t default_value);
    // The flag of the newest MinimapScene event: set when it was raised after a finished challenge.
    static bool MinimapSceneAfterChallenge(EventHistory const& history);
    // The song named by the newest SongChosen event when it is one the music knows; "song_menu"
    // otherwise.
    static std::string_view CurrentSongName(EventHistory const& history);

    bool IsSportSelected() const;
    // 1 to 4; any other stored value reads as 1.
    std::uint8_t GetPlayerSport() const;
    // The position of the current scene in the scene list; 0 when it is not there. Also the
    // multiplayer room id.
    std::uint64_t CurrentSceneIndex() const;
    // The current scene's achievements, or an all-default record when it has none.
    SceneAchievements const& CurrentSceneAchievementsEntry() const;
    // The telescope state (TelescopeOn) as a multiplayer room sees it: none while it is not active;
    // 0 outside a room; 1 when the room's first flag bit is set; else 2 without an open popup, and
    // with one 1 for a popup of kind 10, else 2.
    std::optional<std::uint8_t> TelescopeState() const;
    // The duel's start countdown. In a room, while a popup of kind 0 is open and a participant was
    // named (Participant): the larger of the time since the popup opened and the time the shared
    // challenge of that id has run (now minus its start time plus the seconds it had run then; 0 for
    // an unknown id). None otherwise (seconds).
    std::optional<float> DuelCountdownTime(float now) const;
    // The second body's centre when it is within 4 m of the first, else the first centre; and the
    // first centre.
    static std::pair<math::Vec3<float>, math::Vec3<float>> PickNearerTarget(PlayerState const& first,
                                                                            PlayerState const& second);
    // The mesh part named after the sub-type in the first mesh record that has one; null when no
    // record has it.
    mesh_part_t const* FindSubTypeMesh(std::uint32_t sub_type) const;
    // The same search for `name`, starting at record `first_record`.
    mesh_part_t const* FindMeshPart(std::size_t first_record, std::string_view name) const;
};

// Builds the view of one frame (worker thread). Creates the session state when none exists yet.
SessionInfo BuildSessionInfo(UpdateContext const& context, float time, float step,
                             FrameEvents const& frame_events, std::optional<std::uint8_t> head_byte,
                             std::uint64_t update_count);

// "Ctrl_Tutorial_..." for ids 0..16, empty above.
std::string_view TutorialControlName(std::uint8_t id);
// The tutorial controls in the order the session lists them, with their preference keys.
std::span<std::pair<std::uint8_t, std::string> const> TutorialControlTable();
// The 21 song names the music knows.
std::span<std::string_view const> KnownSongNames();

// "Near", "Normal", "Far", "Very far" translated; empty for any other setting.
std::u32string CameraDistanceName(ns_loc::Localizator& localizer, std::uint8_t setting);

}  // namespace game
