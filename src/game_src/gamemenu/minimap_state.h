#pragma once
// Everything the piste map page keeps between frames: its three cameras, the selection, the pin, the
// gestures, the fog-of-war copy, the projection into map space, the buttons and the left panel of
// the last update. The page's load puts a fresh record into the page state; its update changes it;
// its render data reads it.
//
//   game::ns_gamemenu::MinimapState state;         // the defaults of a freshly loaded page
//   Camera const cam = MakeMinimapCamera(screen_px, state.cam_current_);
//
// A plain record: read and written only by the page's update and render-data code, one after the
// other on the worker thread, so it needs no lock. What it points to (fog grid) is shared, read-only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/container/flat_map.hpp>

#include "game_src/gamemenu/minimap_highlight.h"
#include "game_src/gamemenu/minimap_projection.h"
#include "game_src/scene/scene_header.h"
#include "gfx_src/sprite_batch.h"
#include "gfx_src/text_layout.h"
#include "kestel_src/input_state.h"
#include "math_src/marray.h"
#include "math_src/vec.h"

namespace game {
struct SessionInfo;
struct SessionMutator;
}  // namespace game

namespace game::ns_gamemenu {

struct MinimapState;

// The map camera: it stands at (pos_, height_) in map space and looks along the direction given by
// yaw_ and polar_. MakeMinimapCamera turns it into a GL camera.
struct minimap_camera_t {
    math::Vec2<float> pos_{0.0f, 0.0f};  // ground position of the eye
    float height_ = 1200.0f;             // eye height, map units
    float fov_ = 60.0f;                  // vertical field of view, degrees, kept within "minimap.fov_range"
    float radius_ = 1.0f;                // from the eye to the point it looks at
    float yaw_ = 1.3f;                   // heading of the view, radians
    float polar_ = 2.4f;                 // angle of the view from straight up, radians
    math::Vec2<float> near_far_ = MinimapLimits().near_far;  // "minimap.near_far"

    friend bool operator==(minimap_camera_t const&, minimap_camera_t const&) = default;
};

// A tappable row or button of the map page: its tap area (screen fractions), label, fade and action.
struct leftinfo_button_t {
    using action_fn = std::function<void(SessionInfo const&, SessionMutator&, MinimapState&,
                                         std::optional<highlight_t>&)>;
    std::int32_t id_ = 0;
    std::u32string label_;
    math::Rect<float> rect_{0.0f, 0.0f, -1.0f, 0.0f};  // empty: x1 below x0
    float alpha_ = 0.0f;
    action_fn action_;
    math::Vec4<float> color_{};
};

// The left information panel of one update: its texts, tappable rows, flag and sport icons, and its
// right edge (screen fractions).
struct leftinfo_t {
    std::vector<gfx::TextDrawItem> texts_;
    std::vector<leftinfo_button_t> buttons_;
    std::vector<gfx::SpriteItem> flags_;
    std::vector<gfx::SpriteItem> icons_;
    float width_ = 0.0f;
};

struct MinimapState {
    float pin_scale_ = 1.0f;         // map pin size factor, 1..4: 4 when placed or grabbed, easing back
    bool pin_dragging_ = false;      // the pin is being dragged with a finger
    float pin_drag_start_ = 0.0f;    // session seconds at which the drag began
    bool pin_near_edge_ = false;     // dragging in the screen's outer tenth: releasing removes the pin
    minimap_camera_t cam_target_;    // the camera the view moves to
    minimap_camera_t cam_current_;   // the camera the map is drawn with; eases towards cam_target_
    minimap_camera_t cam_saved_;     // the camera to return to when the selection is cleared
    float last_press_time_ = 0.0f;   // session seconds of the last pointer press
    math::Vec2<float> anchor_screen_{};  // screen point under which a zoom keeps the map fixed
    math::Vec2<float> anchor_map_{};     // map-plane point under anchor_screen_ when the zoom began
    bool anchor_valid_ = false;          // a zoom gesture is in progress
    SceneHeader fog_sceneheader_;                // mountain whose fog-of-war copy is held
    std::optional<std::int32_t> fog_version_;    // changes whenever the fog copy is replaced
    std::shared_ptr<math::marray<unsigned char> const> fog_data_;
    highlight_t highlight_;
    leftinfo_button_t lower_center_button_;
    std::vector<leftinfo_button_t> frame_buttons_;  // every button of this update, rebuilt each update
    float highlight_blend_ = 0.0f;   // 0..1, +-0.15 per update while a highlight is / is not set
    wpos_to_mappos_fn wpos_to_mappos_ = make_wpos_to_mappos({0.0f, 500.0f}, 1.0f);
    float height_scale_ = 1.0f;      // the projection's height factor; 0.6 once the page updates
    std::vector<math::Vec3<float>> track_points_;  // the player's track since the last start, world
    math::Vec3<float> map_vec_a_{0.0f, 0.0f, 1.0f};  // eased copies of the minimap's two light vectors
    math::Vec3<float> map_vec_b_{0.0f, 0.0f, 1.0f};
    kestel::touch_list touches_;     // this update's touches
    leftinfo_t leftinfo_;
    bool gesture_parallel_ = false;  // two fingers move the same way (tilt/orbit), not apart (pinch)
    bool gesture_active_ = false;    // a two-finger gesture has been classified
    math::Vec2<float> gesture_start_[2] = {};  // the two fingers when a finger last touched down
    math::Vec3<float> orbit_pivot_{};
    bool orbit_pivot_valid_ = false;
    float slide_ = 100.0f;           // horizontal offset of the mountain background, easing to slide_target_
    float slide_target_ = 100.0f;    // +1 per switch to the next mountain, -1 per switch back
    bool stick_rotating_ = false;    // the right stick was held sideways in the last update
    boost::container::flat_map<std::uint64_t, std::string> visible_scenes_;  // scene index to first name
    float last_switch_time_ = 0.0f;  // session seconds of the last mountain switch
    float pinch_distance_ = 0.0f;    // the two fingers' distance in the last pinch update (screen fractions)
};

}  // namespace game::ns_gamemenu
