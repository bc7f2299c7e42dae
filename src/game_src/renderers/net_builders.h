#pragma once
// The builders of the net renderer: each turns one polyline of net items into bodies of the entity
// tree with NetPole payloads and capsules. Fences, railings and walls (net_builders.cpp): posts,
// rails, braces and planks become Net_Proxy_HardPole0 bodies, rails a rider can grind
// Net_Proxy_HardPole_Railable0 bodies, wall stones Net_Stone0 bodies. Fabric nets
// (net_fabrics.cpp): a pole body per point, a segment body per gap and one net body, and the net's
// triangles in three shared vertex lists.
//
// Every random choice reads the shared random tables at indices derived from the polyline's first
// point, so a scene always builds the same fences. No state between calls.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include <tsl/hopscotch_map.h>

#include "game_src/renderers/net_renderer.h"
#include "math_src/vec.h"
#include "math_src/vec_hash.h"

namespace game {

struct SceneProxy;
class EntityTree;

namespace net_renderer_util {

// An anchor point's mean item scale.
using point_scale_map_t = tsl::hopscotch_map<math::Vec3<float>, float>;

// The two thickness multipliers of the item texts: the first for rails and planks, the second for
// posts and braces.
struct net_radiuses_mul_t {
    float first = 1.0f;
    float second = 1.0f;
};

using NetBuilderFn = std::function<void(SceneProxy const&, std::vector<math::Vec3<float>>, point_scale_map_t const&,
                                        ENetPoleMaterial, net_radiuses_mul_t, EntityTree&)>;

// The random seed of a polyline starting at `first` (its x and y).
std::uint64_t PolylineSeed(math::Vec3<float> const& first);

// The terrain height at (x, y); 0 without a scene.
float TerrainHeight(SceneProxy const& proxy, float x, float y);

// One bar from a to b drawn with the material's model `thickness` wide: a railable body unless
// `plain`, with a capsule of radius 0.54 x `collision` when given. Mode 0 rolls it at random about
// its axis, mode 1 within 10 degrees (both advance `counter` first), mode 2 keeps its local x
// horizontal. Returns the body's id.
std::uint32_t AddNetBar(EntityTree& tree, std::uint64_t& counter, math::Vec3<float> a, math::Vec3<float> b,
                        ENetPoleMaterial material, std::optional<float> collision, bool plain, int mode,
                        float thickness);

// Item scales reach the builders unchecked: a rail fence gap gets at most kMaxRailsPerGap rails and
// a wall gap at most kMaxWallLayers layers (each cut short with a logged warning), and a wall gap
// whose height is not a number gets no stones.
inline constexpr std::size_t kMaxRailsPerGap = 256;
inline constexpr int kMaxWallLayers = 64;

void BuildGarsGardStraight(SceneProxy const& proxy, std::vector<math::Vec3<float>> points,
                           point_scale_map_t const& scales, ENetPoleMaterial material, net_radiuses_mul_t k,
                           EntityTree& tree);
void BuildGarsGardAligned(SceneProxy const& proxy, std::vector<math::Vec3<float>> points,
                          point_scale_map_t const& scales, ENetPoleMaterial material, net_radiuses_mul_t k,
                          EntityTree& tree);
void BuildStaket(SceneProxy const& proxy, std::vector<math::Vec3<float>> points, point_scale_map_t const& scales,
                 ENetPoleMaterial material, net_radiuses_mul_t k, EntityTree& tree);
void BuildBridgeRailA(SceneProxy const& proxy, std::vector<math::Vec3<float>> points,
                      point_scale_map_t const& scales, ENetPoleMaterial material, net_radiuses_mul_t k,
                      EntityTree& tree);
void BuildBridgeRailB(SceneProxy const& proxy, std::vector<math::Vec3<float>> points,
                      point_scale_map_t const& scales, ENetPoleMaterial material, net_radiuses_mul_t k,
                      EntityTree& tree);
void BuildBridgeRailC(SceneProxy const& proxy, std::vector<math::Vec3<float>> points,
                      point_scale_map_t const& scales, ENetPoleMaterial material, net_radiuses_mul_t k,
                      EntityTree& tree);
void BuildBridgeRailWide(SceneProxy const& proxy, std::vector<math::Vec3<float>> points,
                         point_scale_map_t const& scales, ENetPoleMaterial material, net_radiuses_mul_t k,
                         EntityTree& tree);
// Refuses (with a logged warning, adding nothing) a polyline whose plank spacing, the first
// multiplier, is not a positive number or would lay more than kMaxPlanksPerGap planks in a gap.
void BuildBridgePlanks(SceneProxy const& proxy, std::vector<math::Vec3<float>> points,
                       point_scale_map_t const& scales, ENetPoleMaterial material, net_radiuses_mul_t k,
                       EntityTree& tree);
inline constexpr double kMaxPlanksPerGap = 4096.0;
// Throws std::out_of_range for a point missing from `scales`.
void BuildStoneWall(SceneProxy const& proxy, std::vector<math::Vec3<float>> points,
                    point_scale_map_t const& scales, ENetPoleMaterial material, net_radiuses_mul_t k,
                    EntityTree& tree);

// The builder of a fence-like sub-type; none for the fabric and proxy sub-types.
NetBuilderFn const* FindNetBuilder(EGameItemSub sub);

// The nine fabric sub-types in drawing order, and their colours.
bool IsFabricNetSub(EGameItemSub sub);
math::Vec3<float> NetColorForSub(EGameItemSub sub);

// One fabric net from its polyline: poles, segments, the net body, and its triangles appended to
// the three lists. `pole_top` is the height of the fabric pole model.
void BuildFabricNet(SceneProxy const& proxy, std::span<math::Vec3<float> const> points, EGameItemSub sub,
                    point_scale_map_t const& scales, EntityTree& tree, net_build_result_t& lists, float pole_top);

}  // namespace net_renderer_util
}  // namespace game
