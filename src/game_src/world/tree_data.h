#pragma once
// The payloads of the tree family in the entity index. The tree renderer makes them from the scene's
// tree placements; the environment handler writes the season's look into a tree (tree_season_colours.h);
// the world update shakes and fells it (tree_update.cpp); the renderer draws what they hold.

#include <cstdint>
#include <optional>

#include "game_src/scene/entity_tree.h"
#include "math_src/mat4.h"
#include "math_src/vec.h"

namespace game::ns_entitydata {

struct alignas(64) Tree : entity_data_base_t {
    // The placement: drawn at T(position_) x transform_ (rotation and scale, no translation).
    math::Mat4 transform_ = math::mat4_identity();
    math::Vec3<float> position_;
    float scale_ = 1.0f;  // also the trunk's width: the trunk capsule's radius is half of it
    EGameItemSub subtype_ = EGameItemSub::None;
    std::uint8_t challenge_only_ = 0;  // 1: the tree is there only while a challenge runs

    // Linear RGB, multiplied into the leaf and the trunk material. Until a season colours the tree
    // they are plain red and blue, so an uncoloured tree stands out.
    math::Vec3<float> leaf_colour_{1.0f, 0.0f, 0.0f};
    math::Vec3<float> trunk_colour_{0.0f, 0.0f, 1.0f};
    // Snow lying on the leaves and on the trunk; 0 for a bare tree.
    float snow_leaves_ = 0.0f;
    float snow_trunk_ = 0.0f;

    float sway_amplitude_ = 0.0f;   // radians per m/s of wind
    float rustle_amplitude_ = 0.0f; // radians at a fresh touch (twice this), fading over 2 s
    // 1: the trunk is not drawn while the camera looks down along it (the crown hides it).
    std::uint8_t hide_trunk_from_axis_ = 0;
    std::uint8_t leaf_card_kind_ = 0;  // birches with leaves and the leafy pine

    // The trunk from base to top, standing and as drawn and collided now.
    math::Vec3<float> rest_base_;
    math::Vec3<float> rest_top_;
    math::Vec3<float> current_base_;
    math::Vec3<float> current_top_;

    // A falling trigger near the tree: the player's centre inside the sphere pushes it over.
    std::uint8_t falls_on_entry_ = 0;
    std::uint8_t trigger_needs_challenge_ = 0;  // falling on entry needs a running challenge
    std::uint8_t fall_reversed_ = 0;            // falls towards the trigger instead of away from it
    math::Vec3<float> trigger_point_;
    float trigger_radius_ = 0.0f;
    float lean_ = 0.0f;  // radians from upright; only trees below 10 degrees fall

    // How much of the season's snow still lies on the tree, 0..1, and how fast that changes: a touch
    // shakes the snow off, an avalanche heaps it back on. Scales the snow of both instance colours.
    float snow_left_ = 1.0f;
    float snow_left_rate_ = 0.0f;  // per second

    std::optional<float> last_touch_time_;
    std::optional<std::uint32_t> last_toucher_;

    std::optional<math::Vec3<float>> fall_direction_;  // unit, set with the fall speed
    float fall_speed_ = 0.0f;                          // m/s
    float fall_time_ = 0.0f;
    std::uint8_t fallen_ = 0;
};

// The light beam through a tree towards the sun (a body of sub-type Tree_Scattering_Proxy).
struct TreeLightScatterData : entity_data_base_t {
    math::BoundingBox box_;
    // The beam's two ends, each as a pair of edge points (P + r and P - r): it sweeps between them.
    math::Vec3<float> top_plus_;
    math::Vec3<float> bottom_plus_;
    math::Vec3<float> top_minus_;
    math::Vec3<float> bottom_minus_;
    std::uint32_t tree_id_ = 0;  // the tree's body
};

}  // namespace game::ns_entitydata
