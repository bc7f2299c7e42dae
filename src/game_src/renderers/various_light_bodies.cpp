/*
 * Turns placed items, lamp poses and scene lights into plain shapes: transforms for cable parts,
 * and a box with a glow payload for each light. Hanging lines run through three stages: positions
 * are clustered, each cluster is ordered into a chain, and each pair of neighbours becomes one
 * sagging span. Lamp posts and scene lights need a single step from pose or sphere to light body.
 * Nothing here touches the entity tree; the shared state is the lamp settings, which are read once
 * and then kept in function statics.
 */
#include "game_src/renderers/various_light_bodies.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>

#include "game_src/renderers/render_batches.h"
#include "game_src/scene/scene_info.h"
#include "game_src/session/random_sequences.h"
#include "math_src/model_matrix.h"
#include "math_src/polyline.h"
#include "math_src/vec_hash.h"
#include "misc_src/live_file.h"

namespace game {
namespace {

using math::Vec3;
using math::Vec4;

constexpr float kLineGroupRadius = 30.0f;  // items of one line lie closer than this to the next
constexpr float kCableRaise = 4.0f;        // the cable's ends above the items
constexpr float kCableSag = 3.0f;          // how far the middle of a span hangs below its ends
constexpr float kCableSpacing = 2.0f;      // roughly the length of one cable piece
constexpr float kHangerLength = 0.8f;

ns_entitydata::Various_Light_Data MakeLight(Vec4<float> colour, math::Line3<float> const& segment,
                                            math::Vec2<float> widths, Vec4<float> uv_rect) {
    ns_entitydata::Various_Light_Data light;
    light.colour = colour;
    light.segment = segment;
    light.widths = widths;
    light.batch = kLightBatch;
    light.uv_rect = uv_rect;
    return light;
}

// The colour depends on the piece index alone, so the same index gives the same colour in every
// span. With k = 2 the table indexes are 12365, 6805 and 80.
Vec4<float> LampColour(bool coloured, std::uint64_t k) {
    if (!coloured)
        return {1.0f, 1.0f, 0.5f, 0.1f};
    return {RandomFloatAt((12345 + 10 * k) & ~std::uint64_t{2}),
            RandomFloatAt((6765 + 20 * k) & ~std::uint64_t{2}),
            RandomFloatAt((20 + 30 * k) & ~std::uint64_t{3}), 0.1f};
}

void AddSpan(hanging_line_build_t& out, Vec3<float> const& a, Vec3<float> const& b, bool coloured) {
    Vec3<float> const raise{0.0f, 0.0f, kCableRaise};
    // The middle control point lies 4 - 3 = 1 m above the midpoint of the items. For two items at
    // height 10, the control points are at heights 14, 11 and 14.
    std::array<Vec3<float>, 3> const control{
        a + raise, (a + b) * 0.5f + Vec3<float>{0.0f, 0.0f, kCableRaise - kCableSag}, b + raise};
    std::vector<Vec3<float>> const cable = math::polyline_smooth(control, kCableSpacing);
    for (std::size_t k = 0; k + 1 < cable.size(); ++k) {
        Vec3<float> const p = cable[k], q = cable[k + 1];
        Vec3<float> const c = (p + q) * 0.5f;
        float const length = math::length(q - p);
        // Two equal neighbouring points have no direction, so the identity stands in and the
        // division by zero is avoided.
        math::Mat4 const turn = length > 0.0f ? math::rotation_between({0.0f, 1.0f, 0.0f}, (q - p) / length)
                                              : math::mat4_identity();
        // The rod is stretched along y first, then turned to the cable's direction, then moved.
        // The factor 1.04 makes a 2 m piece 2.08 m long, so neighbours overlap slightly where the
        // cable bends.
        out.pieces.push_back(math::mat4_mul(math::mat4_mul(math::mat4_translation(c), turn),
                                            math::mat4_scaling({0.1f, 1.04f * length, 0.1f})));
        if (k % 2 != 0)
            continue;
        // The hanger is centred 0.4 m below the cable piece, which puts its upper end on the cable
        // and its lower end at the lamp.
        Vec3<float> const hanger_mid = c + Vec3<float>{0.0f, 0.0f, -kHangerLength / 2.0f};
        out.pieces.push_back(math::mat4_mul(math::mat4_translation(hanger_mid),
                                            math::mat4_scaling({0.05f, 0.05f, -kHangerLength})));
        Vec3<float> const lamp = c + Vec3<float>{0.0f, 0.0f, -kHangerLength};
        out.lamps.push_back(
            {.box = math::box_from_centre_size(lamp, {3.0f, 3.0f, 3.0f}),
             .light = MakeLight(LampColour(coloured, k),
                                {lamp + Vec3<float>{0.0f, 0.0f, 1.0f}, lamp - Vec3<float>{0.0f, 0.0f, 1.0f}},
                                {2.0f, 2.0f}, AtlasQuadrantRect(0))});
    }
}

// The struct's default member values are passed as the fallback for each setting.
lamp_beam_config_t ReadLampBeamConfig(std::uint32_t kind) {
    std::string const prefix = "render.lyktstolpe" + std::to_string(kind) + ".";
    lamp_beam_config_t const defaults;
    return {.offset_a = misc::live_file::get_vec3(prefix + "light_beam_offset_a_", defaults.offset_a),
            .offset_b = misc::live_file::get_vec3(prefix + "light_beam_offset_b_", defaults.offset_b),
            .radiuses = misc::live_file::get_vec2(prefix + "light_beam_radiuses_", defaults.radiuses),
            .texidx = misc::live_file::get_u64(prefix + "light_beam_texidx_", defaults.texidx)};
}

}  // namespace

// Items in different clusters are never joined. A cluster with a single item gives a chain without
// neighbours and so no cable. Writing the loop test as i + 1 < size also keeps an empty chain from
// wrapping around.
hanging_line_build_t BuildHangingLightLines(std::vector<Vec3<float>> const& positions, bool coloured) {
    hanging_line_build_t out;
    for (std::vector<Vec3<float>> const& group : math::cluster_points(positions, kLineGroupRadius)) {
        std::vector<Vec3<float>> const chain = math::chain_points(group);
        for (std::size_t i = 0; i + 1 < chain.size(); ++i)
            AddSpan(out, chain[i], chain[i + 1], coloured);
    }
    return out;
}

// The first call reads all four kinds, and the language makes that initialisation thread-safe. The
// returned reference stays valid because the array is static.
lamp_beam_config_t const& LampBeamConfig(std::uint32_t kind) {
    static lamp_beam_config_t const kinds[4] = {ReadLampBeamConfig(0), ReadLampBeamConfig(1),
                                                ReadLampBeamConfig(2), ReadLampBeamConfig(3)};
    return kinds[std::min<std::uint32_t>(kind, 3)];
}

Vec4<float> LampBeamColour() {
    static Vec4<float> const colour = misc::live_file::get_vec4("render.lyktstolpe.light_beam_color_", {});
    return colour;
}

light_body_t LampPostBeam(lamp_pose_t const& pose, lamp_beam_config_t const& config, Vec4<float> colour) {
    // Read from right to left: an offset is yawed, pitched, scaled and then moved to the post.
    // Changing the order would swing the beam away from a tilted lamp.
    math::Mat4 const m = math::mat4_mul(
        math::mat4_mul(math::mat4_translation(pose.position),
                       math::mat4_scaling({pose.mean_scale, pose.mean_scale, pose.mean_scale})),
        math::mat4_mul(math::mat4_rotation_x(pose.pitch), math::mat4_rotation_z(pose.yaw)));
    Vec3<float> const a = math::transform_point(m, config.offset_a);
    Vec3<float> const b = math::transform_point(m, config.offset_b);
    // Widths grow half as fast as the offsets: a post of scale 3 has its offsets tripled but its
    // widths only doubled.
    math::Vec2<float> const widths = config.radiuses * ((pose.mean_scale + 1.0f) / 2.0f);
    float const ha = widths.x / 2.0f, hb = widths.y / 2.0f;
    // Each end is padded by half its own width. With a.x = 0, b.x = 5 and widths 2 and 4, the box
    // runs from x = -1 to x = 7.
    Vec3<float> const lo{std::min(a.x - ha, b.x - hb), std::min(a.y - ha, b.y - hb),
                         std::min(a.z - ha, b.z - hb)};
    Vec3<float> const hi{std::max(a.x + ha, b.x + hb), std::max(a.y + ha, b.y + hb),
                         std::max(a.z + ha, b.z + hb)};
    return {.box = math::box_from_min_max(lo, hi),
            .light = MakeLight(colour, {a, b}, widths,
                               AtlasQuadrantRect(static_cast<std::uint32_t>(config.texidx & 0xFF)))};
}

light_body_t SceneLightBody(ns_sceneinfo_types::LightInfo const& light) {
    Vec3<float> const p{light.sphere_.x, light.sphere_.y, light.sphere_.z};
    float const r = light.sphere_.w;
    // The box side is about 1.56 times the radius, so a light of radius 10 gets a box about 15.6
    // wide.
    float const side = r * 1.4142135f * 1.1f;
    // Hashing the position ties the direction to the place, so the glow doesn't turn from frame to
    // frame or depend on the order of the lights.
    auto const hash = static_cast<std::uint32_t>(std::hash<Vec3<float>>{}(p));
    Vec3<float> const u = RandomUnitVectorFromTable(hash);
    return {.box = math::box_from_centre_size(p, {side, side, side}),
            .light = MakeLight(light.color_, {p, p + u}, {r, r}, AtlasQuadrantRect(0))};
}

}  // namespace game
