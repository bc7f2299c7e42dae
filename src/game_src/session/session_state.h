#pragma once
// The state of one session on one mountain: re-created for every new scene, so everything kept here
// (simple renderers, queued requests, the map pin) starts afresh per scene, while the event history
// and the scene list in the immortal data persist.
//
// The request lists are filled through the session mutator during an update and emptied by the
// later step of the update job that consumes them. Records only: the rules that change them (the
// camera update, the player step, the ghost recorder) are not included here. Worker thread during
// the update; the main thread only while the worker is idle.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game_src/camera/camera_state.h"
#include "game_src/environment/fog_state.h"
#include "game_src/ghost/ghost_store.h"
#include "game_src/player/player_step_block.h"
#include "game_src/renderers/simple_renderer.h"
#include "game_src/session/challenge_result_state.h"
#include "game_src/session/snow_slide_state.h"
#include "game_src/events/sound_request.h"
#include "game_src/events/weapon_trigger_state.h"
#include "gfx_src/render_context.h"
#include "math_src/vec.h"

namespace game {

class MultiplayerSession;

// A place the player can be put back to by a restart (the rewind), as the event processing after the
// player records them.
struct restart_point_t {
    enum : std::int32_t { kAnyTime = 0, kAlways = 1, kMultiplayerChallenge = 2 };
    math::Vec2<float> position;  // metres; the height is sampled when the point is used
    math::Vec2<float> heading;
    float value = 0.0f;          // kept for the recorder, not read by a restart
    math::Vec3<float> velocity;  // m/s
    std::uint8_t keep = 0;       // handed to the player reset
    // kAlways: taken whatever its distance; kMultiplayerChallenge: only during a challenge in a
    // multiplayer room; anything else: taken when far enough from the player.
    std::int32_t kind = kAnyTime;
};


// The star-group collection game: one group at a time, its stars taken in order.
struct star_group_state_t {
    std::uint64_t group = 0;       // index into the scene info's star groups
    bool in_progress = false;
    std::uint64_t next_star = 0;   // index of the star to take next
    float last_star_time = 0.0f;   // game seconds
    float ended_time = 0.0f;       // game seconds; when the last group ended
};

// Where and when the player crashed on this mountain.
struct crash_log_entry_t {
    float time = 0.0f;  // game seconds
    math::Vec3<float> position;
};

// The replay viewer's clock as the play buttons drive it.
struct replay_view_t {
    float time = 0.0f;    // seconds into the recorded run, in [0, length]
    float length = 0.0f;  // seconds
    bool paused = false;
    std::int32_t speed = 100;  // percent of real time: 100, 50 or 25
    // The orbit camera around the replayed run, eased towards its targets: heading and angle from
    // straight up in degrees, distance in metres.
    float yaw = 0.0f;
    float pitch = 45.0f;
    float distance = 60.0f;
    float yaw_target = 0.0f;
    float pitch_target = 45.0f;
    float distance_target = 60.0f;
    // The last scrub on the time line: when (game seconds; none before the first) and where (x as a
    // fraction of the screen). The time line shows for 2.5 s after it.
    std::optional<float> scrub_time;
    float scrub_x = 0.0f;
};

// The telescope view as the play buttons steer it; the camera update moves towards it by `blend`.
struct telescope_view_t {
    float blend = 0.0f;  // in [0, 1]: how far the camera has moved into the telescope view
    float yaw = 0.0f;    // radians, heading of the view
    float pitch = 2.0943952f;  // radians from straight up; pi / 2 looks level
    float fov = 60.0f;         // degrees, vertical
    math::Vec3<float> anchor;  // where the telescope was set up, metres
    math::Vec3<float> eye;     // the camera position, eased
};

// The last loop request of one sound name (SessionMutator::PlaySound with one_shot 0), remembered
// across frames by the sound mixing until the session state is reset.
struct loop_source_t {
    std::string name;
    float gain = 0.0f;  // smoothed
    float pan = 0.0f;   // smoothed
    math::Vec3<float> position;
    bool positional = false;
    float requested_volume = 0.0f;
    float requested_pan = 0.0f;
    bool non_positional = false;
};

struct SessionState {
    // The lists are reserved for this many entries when the state is created.
    static constexpr std::size_t kReservedRequests = 14;

    SessionState();
    ~SessionState();
    SessionState(SessionState&&) noexcept;
    SessionState& operator=(SessionState&&) noexcept;

    std::vector<SimpleRenderer> simple_renderers_;           // in the order they were added
    std::vector<std::uint32_t> simple_renderers_to_remove_;  // ids; emptied by the renderer step
    star_group_state_t star_group_;
    std::vector<crash_log_entry_t> crash_log_;  // oldest first
    std::vector<std::uint32_t> entity_ids_to_remove_;        // emptied by the entity-index flush
    std::vector<restart_point_t> restart_points_;            // oldest first
    float lift_ride_progress_ = 0.0f;  // of the active lift ride, 0 at boarding, 1 at the exit
    camera_state_t camera_state_;      // the camera's easing between updates (camera_state.h)
    replay_view_t replay_;
    telescope_view_t telescope_;
    player_step_block_t player_step_block_;
    std::vector<sound_request_t> sound_requests_;            // emptied by the sound step
    std::vector<loop_source_t> loop_sources_;                // sorted by name, one per name
    bool fast_lift_ = false;  // a lift ride with the touch held; set by the sound-effect handler
    std::optional<math::Vec3<float>> map_pin_wpos_;          // metres; empty: no pin
    // How far the map page highlights something, in [0, 1]; published by the map page every update
    // it runs. The menu's bottom bar offers no areas while it is above 0.5.
    float map_highlight_blend_ = 0.0f;
    // When the last tree started falling (game seconds); trees start falling at most every 0.05 s.
    std::optional<float> last_tree_fall_time_;
    // The snow slide as the snow-slide handler eases it towards its newest trigger; its ids are the
    // triggers already fired (snow_slide_state.h).
    SnowSlideState snow_slide_;
    // Added to every position a moving body stamps into the ski marks before it is wrapped into the
    // ski-mark rectangle (metres): the opposite of the snow slide's drift, which the ground adds back.
    math::Vec2<float> ski_mark_offset_;
    // How far a change of the rider's place or view has come, in [0, 1]; the local rider is not
    // drawn while it lies within [0.1, 0.9].
    float transition_value_ = 0.0f;
    WeaponTriggerState weapon_trigger_;
    // The environment handler's choices for this session: the light of the day cycle (the frames
    // copy it), the id of the season it applied (empty: none yet, so it draws one) and the season
    // whose colours the trees carry.
    gfx::LightEnv light_;
    std::optional<std::uint32_t> applied_season_id_;
    std::optional<std::uint32_t> trees_season_id_;
    // The distance fog as the fog handler eases it towards its situation's target.
    FogState fog_;
    // Present only while a local-network room is in use; dropping it ends the room.
    std::unique_ptr<MultiplayerSession> multiplayer_;
    // The best and the last recorded run of each challenge of this mountain (ghost_store.h).
    ghost_store_t ghost_best_;
    ghost_store_t ghost_last_;
    // The session's state stack, newest on top: one entry per challenge run of this player finished
    // on this mountain (challenge_result_state.h). The piste map that opens on a finished run reads
    // the top one.
    std::vector<challenge_result_state_t> state_stack_;
};

}  // namespace game
