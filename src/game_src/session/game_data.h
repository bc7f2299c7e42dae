#pragma once
// Process-wide game data held by the globals: the ad state, this device's random local identifier
// and device facts, the camera distance setting and the count of game updates. Written on the main
// thread at start-up and by the update job afterwards.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game_src/frame/render_target_sizes.h"
#include "math_src/vec.h"

namespace game {

namespace ns_ads {
struct AdState;
}

// One player sample of a record's track: where the player was and how fast it moved.
struct track_sample_t {
    float time = 0.0f;  // game seconds
    math::Vec3<float> position;  // metres
    math::Vec3<float> velocity;  // m/s
};

// What the event processing after the player remembers between updates and across scenes.
struct post_player_memory_t {
    std::uint8_t local_save_status = 0;  // last seen saving statuses, see SavedGameHolderLoadingInfo
    std::uint8_t cloud_save_status = 0;
    std::uint32_t import_status = 0;
    std::optional<double> sign_in_shown_at;  // session seconds; the notice is not shown again while set
    std::optional<std::uint64_t> controller;           // identity of the last seen controller
    std::optional<math::Vec3<float>> previous_center;  // the player's centre one update ago, metres
    std::optional<float> store_interval_start;         // game seconds
};

// The rectangles of the play buttons that other code places things beside, as the play-button
// handler last built them (fractions of the screen, y down). Zero until first built.
struct play_button_rects_t {
    math::Rect<float> participants;  // written every update
    math::Rect<float> rewind;
    math::Rect<float> play;
    math::Rect<float> map;
    math::Rect<float> random_challenge;
    math::Rect<float> backpack;
};

namespace ns_gamemenu {
// One menu page's fade: its page id and its alpha in [0, 1].
struct PageFade {
    std::uint8_t page_id = 0;
    float alpha = 0.0f;
};
}  // namespace ns_gamemenu

// What one game update did to the world's entities.
struct world_update_counts_t {
    std::uint32_t entities = 0;    // entities a family step updated (world_entity_update.h)
    std::uint32_t characters = 0;  // of those, non-player characters
    std::uint32_t birds = 0;       // of those, birds (each swarm counts once)
    std::uint32_t pebbles = 0;     // snow pebbles in the entity index after the update
    float train_metres = 0.0f;     // the farthest any train has run since the scene began
};

// The camera distance setting.
enum class ECameraDistance : std::uint8_t { Near = 0, Normal = 1, Far = 2, VeryFar = 3 };

struct game_data_t {
    std::shared_ptr<ns_ads::AdState> ad_state_;
    std::shared_ptr<ns_ads::AdState> ad_state_shared_;  // the same object, for the ad service's side
    // Upper 32 bits of a random UUID: this device among the clients of a room.
    std::uint32_t local_id_ = 0;
    bool has_bottom_inset_ = false;
    bool is_ipad_ = false;
    bool is_not_ipad_ = true;
    std::string preferred_language_;  // UTF-8, the first preferred language
    ECameraDistance camera_distance_ = ECameraDistance::Normal;
    float camera_base_distance_ = 37.0f;  // metres, scaled by the camera distance setting
    // The drawable's size in pixels, the camera's aspect; the frame driver sets it before each update.
    math::Vec2<float> drawable_size_{1000.0f, 1000.0f};
    play_button_rects_t play_button_rects_;
    // The screen in pixels (touch positions and the 2D layers live in it); set by the frame driver
    // before the update starts, zero until the first game frame.
    math::Vec2<std::int32_t> screen_size_;
    // The frame target sizes: computed by the loading sequence, again when the window's size or the
    // resolution setting changes (UpdateRenderTargetSizes, main thread); every frame takes a copy.
    RenderTargetSizes target_sizes_;
    // The game menu's controller cursor, a fraction of the screen, and its click kind (4: a press).
    math::Vec2<float> menu_cursor_{0.5f, 0.5f};
    // 0 none, 1 pressed, 2 held, 4 released in the menu's latest update; 0 in an update without
    // controller input, so one press is one release.
    std::uint8_t menu_cursor_click_ = 0;
    // Where the cursor was at its last press, and 1 once the cursor has been used (never cleared).
    // Both written by the game menu's update.
    math::Vec2<float> menu_click_pos_{0.5f, 0.5f};
    std::uint8_t menu_cursor_shown_ = 0;
    // Every menu page's fade, in increasing page id; empty until the game menu has loaded. Written
    // by the game menu's update, read by its pages.
    std::vector<ns_gamemenu::PageFade> menu_page_fades_;
    // How fully the menu covers the screen, in [0, 1]: 1 once a page that draws over the whole screen
    // has faded in, when the frames skip the 3D scene. Written by the game menu's update, 0 while
    // the menu is not shown.
    float menu_cover_ = 0.0f;
    std::uint64_t update_count_ = 0;      // game updates run
    // Written by every game update in which the world's entities moved (none while the menu or a
    // modal popup holds them still); the frame driver takes it for the frame statistics after its
    // wait for the worker.
    std::optional<world_update_counts_t> world_update_;
    post_player_memory_t post_player_;
    std::uint32_t big_message_id_ = 0;     // the simple renderer of the big message on screen, 0: none
    // How the player's input is read: 0 key grids until the loading sequence sets 1, real touches.
    std::uint32_t input_scheme_ = 0;
    // The first start on this device ("num_session_starts" read 0 when loading began); the saved
    // game's cloud step reads it.
    bool first_session_ = false;
    // 1 once the loading sequence has begun.
    std::uint32_t loading_flag_ = 0;
    // Set by the music once its stems are registered; the sound effects load after it.
    bool music_loaded_ = false;
    // Game seconds: renewed every update while the jukebox's button of the playing song is held;
    // far in the past until then.
    float jukebox_hold_time_ = -1.0e9f;
};

}  // namespace game
