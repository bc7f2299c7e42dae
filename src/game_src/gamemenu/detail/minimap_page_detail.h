#pragma once
// What the map page's update shares between its files: this update's input and view of the viewed
// mountain, and the gesture steps (pin, pan, pinch, controller) that run on them. Only the map page's
// own .cpp files include it. Worker thread.

#include <cstdint>
#include <memory>
#include <optional>

#include "game_src/gamemenu/minimap_projection.h"
#include "game_src/gamemenu/minimap_state.h"
#include "game_src/saves/scene_achievement_stats.h"
#include "kestel_src/input_state.h"
#include "math_src/camera.h"
#include "math_src/vec.h"

namespace game {
struct SceneHeader;
struct SessionInfo;
struct SessionMutator;
struct inputhandled_t;
namespace ns_scene {
struct SceneInfo;
}
}  // namespace game

namespace game::ns_gamemenu::detail {

using math::Vec2;
using math::Vec3;

// The input of one update as the page reads it.
struct page_input_t {
    Vec2<float> pointer;
    Vec2<float> pointer_delta;  // 0 in the update the pointer went down
    kestel::einput_phase pointer_phase = kestel::einput_phase::none;
    Vec2<float> cursor;         // the controller's menu cursor
    std::uint8_t click = 0;     // 4: a confirm button was released this update
    bool tap = false;
    bool confirm = false;       // the controller's bottom or left action button was released
    bool controller = false;
};

// Everything one update knows of the viewed mountain.
struct page_view_t {
    std::uint64_t index = 0;
    SceneHeader const* header = nullptr;
    std::shared_ptr<ns_scene::SceneInfo const> info;
    SceneAchievements const* achievements = nullptr;
    SceneProgressStats stats;
    bool here = false;      // the viewed mountain is the loaded one
    bool unlocked = false;
    bool locked = false;    // known to be locked (neither is set while the answer is not in)
    Vec3<float> player;     // the player's centre here, the mountain's start elsewhere
    wpos_to_mappos_fn to_map;
    Vec2<int> screen_px{1, 1};
};

bool Released(kestel::input_state const& input, std::uint8_t key);
// Screen point of a world position through the projection and the camera.
Vec2<float> ToScreen(math::Camera const& camera, page_view_t const& v, Vec3<float> world);
// The loaded mountain's terrain point shown under the screen point; none without a loaded terrain.
std::optional<Vec3<float>> TerrainUnder(SessionInfo const& info, page_view_t const& v, minimap_camera_t const& cam,
                                        Vec2<float> screen);
// The map pin at `at` (world), grown to full size, with its sound.
void PlacePin(SessionMutator& mutator, MinimapState& s, Vec3<float> at, float time);

// A dragged pin removed at the screen's edge, a resting finger grabbing the pin, the pin's size.
void PinLongPressAndSize(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const& input,
                         page_view_t const& v, MinimapState& s, inputhandled_t& handled);
// The pin following a dragging finger, else one finger panning the map.
void PinDragAndPan(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const& input,
                   page_view_t const& v, page_input_t const& in, MinimapState& s, inputhandled_t const& handled);
void TwoFingerGestures(kestel::input_state const& input, page_view_t const& v, MinimapState& s,
                       inputhandled_t const& handled);
void ControllerCamera(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const& input,
                      page_view_t const& v, page_input_t const& in, MinimapState& s);
// Turning the view about a pivot on the map: the right stick held sideways, or two fingers moving
// the same way. The pivot is the ground under the screen's centre when the turn begins.
void OrbitGestures(SessionInfo const& info, kestel::input_state const& input, page_view_t const& v,
                   MinimapState& s);

}  // namespace game::ns_gamemenu::detail
