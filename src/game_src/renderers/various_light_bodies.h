#pragma once
// What the various renderer's lights are made of, worked out without the entity index or a model so
// that the shapes can be checked alone: the cable pieces, hangers and lamps of the hanging light
// lines, the beam of a lamp post and the glow of a scene light. The renderer adds the results as
// bodies (various_lights.cpp).
//
//   hanging_line_build_t const line = BuildHangingLightLines(positions, false);
//   for (math::Mat4 const& m : line.pieces) ...          // Various_HangingLightLine_Proxy bodies
//   for (light_body_t const& lamp : line.lamps) ...      // Various_Light_Proxy bodies
//
// Built on the main thread when a scene loads; the payload is read by the render-data job.

#include <cstdint>
#include <string>
#include <vector>

#include "game_src/scene/entity_tree.h"
#include "math_src/bounds.h"
#include "math_src/mat4.h"
#include "math_src/vec.h"

namespace game {

namespace ns_sceneinfo_types {
struct LightInfo;
}

namespace ns_entitydata {

// One glowing, camera-facing quad along a short segment, drawn into a named quad batch.
struct Various_Light_Data : entity_data_base_t {
    math::Vec4<float> colour;  // r, g, b, alpha
    math::Line3<float> segment;
    math::Vec2<float> widths;   // metres, at the start and at the end
    std::string batch;          // the quad batch's texture name
    math::Vec4<float> uv_rect;  // u min, v min, u max, v max inside the beam atlas
};

}  // namespace ns_entitydata

// The quad batch every light is drawn into.
inline constexpr char const* kLightBatch = "lights_fade_r";

// A light proxy body to add: its box and its payload.
struct light_body_t {
    math::BoundingBox box;
    ns_entitydata::Various_Light_Data light;
};

// The bodies of the lines of one hanging-line sub-type. The cable pieces and hangers are transforms
// of the line-piece model (a unit rod along y, centred on the origin), in build order.
struct hanging_line_build_t {
    std::vector<math::Mat4> pieces;
    std::vector<light_body_t> lamps;
};

// The items (world positions) are grouped by links under 30 m and each group is chained into a line;
// every span between neighbours is a cable raised 4 m at its ends that sags 3 m in the middle, cut
// into pieces about 2 m long. Every even piece of a span (0, 2, ...) gets a 0.8 m hanger and a lamp
// below it: warm yellow, or with `coloured` a colour from the random table by the piece's index.
hanging_line_build_t BuildHangingLightLines(std::vector<math::Vec3<float>> const& positions, bool coloured);

// The beam of one lamp-post kind, in the lamp model's space.
struct lamp_beam_config_t {
    math::Vec3<float> offset_a{1.0f, 1.0f, 1.0f};  // beam start
    math::Vec3<float> offset_b{2.0f, 2.0f, 2.0f};  // beam end
    math::Vec2<float> radiuses{1.0f, 1.0f};        // widths at start and end for mean scale 1
    std::uint64_t texidx = 0;                      // beam-atlas quadrant (its low byte)
};

// Kind n's values under "render.lyktstolpe<n>.", read on first use and kept for the process; kinds
// above 3 read as kind 3. Any thread.
lamp_beam_config_t const& LampBeamConfig(std::uint32_t kind);
// "render.lyktstolpe.light_beam_color_", shared by every kind; read once.
math::Vec4<float> LampBeamColour();

// A placed lamp post.
struct lamp_pose_t {
    math::Vec3<float> position;  // world position (with the item's offset)
    float mean_scale = 1.0f;
    float yaw = 0.0f;    // radians about z
    float pitch = 0.0f;  // radians about x
};

// The beam from offset_a to offset_b under T(position) S(mean scale) Rx(pitch) Rz(yaw), its widths
// grown as (scale + 1) / 2, and a box holding both ends with half their widths around them.
light_body_t LampPostBeam(lamp_pose_t const& pose, lamp_beam_config_t const& config,
                          math::Vec4<float> colour);

// A glow of the light's size at its position, oriented by a random direction of the light's place.
light_body_t SceneLightBody(ns_sceneinfo_types::LightInfo const& light);

}  // namespace game
