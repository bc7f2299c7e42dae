#pragma once
// The general handler "arw": marks the mountain's lifts and challenge starts on screen while the player
// skis freely: an icon, a star badge and a "new" mark at each lift's bottom station and each challenge's
// start gate, with the name, the ski passes still needed or the difficulty beside it. A marker that lies
// off screen is pinned to the screen edge in its direction and slides along it as the view turns. The
// markers fade in after the menu closes and out while a popup shows or a lift is ridden; they dim near
// the player and vanish beyond 120 world units or 20 above the player.
//
// Two map pins: the goal of a running top-to-bottom challenge, and the pin the player set on the map,
// both pinned to the screen edge while off screen. A map pin the player reaches (within 10 world units)
// is taken off the map and its marker fades out where it stood over a second.
//
// Worker thread: the update keeps the markers' screen positions, the render data draws them into the
// frame's 2D layers 1 and 2.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "game_src/general_handlers/general_handler.h"
#include "math_src/vec.h"

namespace math {
struct Camera;
}

namespace game {
namespace ns_scene {
struct SceneInfo;
}

// Screen fractions (y down) of `point` as seen by `camera`, always on screen: the projection itself when
// it lies in front of the camera within [0, 1] on both axes; otherwise where the ray from `from` (the
// player, on screen) through `point` crosses into the screen, or, when it never does, the last place
// on screen along the way from `from` towards `point`.
math::Vec2<float> ProjectToScreenOrEdge(math::Camera const& camera, math::Vec3<float> from, math::Vec3<float> point);

// The opacity of a marker `distance` world units from the player and `height` above it: 0.7 up to 60
// units away and up to 10 units above, falling to 0 at 120 and 20.
float MarkerOpacity(float distance, float height);

struct ArrowMarker {
    math::Vec3<float> point;  // world position
    std::optional<math::Vec2<float>> screen;  // smoothed; none before the first update
    std::uint8_t kind = 0;  // the challenge kind; 0 for a lift
    std::string_view badge;  // the star badge texture; empty without one
    std::size_t index = 0;   // in the scene's lift or challenge list
    bool is_new = false;
    std::string_view icon;
};

// The map pin as the markers know it: where it stands, where it shows and how strongly (1 while it is on
// the map, falling to 0 once reached).
struct ArrowTarget {
    math::Vec3<float> point;
    std::optional<math::Vec2<float>> screen;  // smoothed; none when there is no pin
    float fade = 0.0f;
    bool reached = false;  // taken off the map: fading out where it stood
};

struct ArrowsState {
    std::vector<ArrowMarker> lift_markers;
    std::vector<ArrowMarker> challenge_markers;
    float alpha = 0.0f;  // the overall opacity, 0..1
    std::optional<math::Vec2<float>> goal_pin;  // the running top-to-bottom challenge's goal, on screen
    ArrowTarget target;
};

struct ArrowsRenderData {};

class Handler_Arrows final : public GeneralHandler<ArrowsRenderData> {
public:
    Handler_Arrows();

    void impl_update(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const& input,
                     inputhandled_t& handled) override;

    ArrowsState const& State() const { return state_; }

protected:
    void CreateRenderData(SessionInfo const& info, FrameInfoMutator& frame, ArrowsRenderData& data) override;

private:
    void UpdateTarget(SessionInfo const& info, SessionMutator& mutator, math::Vec3<float> from);
    void UpdateGoalPin(SessionInfo const& info, ns_scene::SceneInfo const& scene, math::Vec3<float> from);

    ArrowsState state_;
};

}  // namespace game
