/*
 * Holds the geometry and bookkeeping behind snowballs and ramps: keeping a bullet's trail short,
 * testing a direction against a sector, finding a bullet by its payload id, and turning a placed
 * obstacle into capsules. The functions keep no state, so the result depends only on what the
 * caller passes in.
 */
#include "game_src/world/weapon_data.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace game {
namespace {

using V2 = math::Vec2<float>;
using V3 = math::Vec3<float>;

constexpr float kTrailMerge = 0.05f;       // s: closer samples move the last one
constexpr float kSectorMinDistSq = 0.01f;  // 0.1 m

float Wrap(float a) {
    float const two_pi = 2.0f * std::numbers::pi_v<float>;
    float const w = std::fmod(a, two_pi);
    return w < 0.0f ? w + two_pi : w;
}

}  // namespace

void AddWeaponTrailSample(std::vector<weapon_trail_sample_t>& trail, float time, V3 position) {
    // The last sample keeps its old time on purpose. If it moved along too, steps of 0.016 s would
    // merge forever and the trail would never grow.
    if (!trail.empty() && time - trail.back().time < kTrailMerge) {
        trail.back().position = position;
        return;
    }
    if (trail.size() >= ns_entitydata::WeaponBullet::kTrailSamples)
        trail.erase(trail.begin());
    trail.push_back({time, position});
}

bool IsInAngleSector(V2 from, V2 to, float start, float end) {
    V2 const d = to - from;
    if (math::length_sq(d) < kSectorMinDistSq)
        return false;
    float const two_pi = 2.0f * std::numbers::pi_v<float>;
    float const s = Wrap(start);
    float angle = Wrap(std::atan2(d.y, d.x));
    float e = Wrap(end);
    // Angle and end are lifted to lie at or after the start, which handles sectors crossing zero:
    // from 350 to 10 degrees the end becomes 370, and a direction of 5 becomes 365, inside. Start
    // and end that wrap to the same angle give an empty sector.
    while (angle < s)
        angle += two_pi;
    while (e < s)
        e += two_pi;
    return s < angle && angle < e;
}

std::optional<std::uint32_t> FindWeaponBulletEntity(EntityTree const& tree, std::uint64_t bullet_id) {
    for (std::uint32_t id : tree.subtype_list(EGameItemSub::Weapon_Proxy_WeaponBullet0)) {
        auto const* bullet = dynamic_cast<ns_entitydata::WeaponBullet const*>(tree.entity(id).data_.get());
        if (bullet && bullet->id == bullet_id)
            return id;
    }
    return std::nullopt;
}

weapon_obstacle_shapes_t MakeWeaponObstacleShapes(height_at_t const& height_at,
                                                  ns_entitydata::WeaponObstacle const& obstacle, float age) {
    float const r = obstacle.charge;
    V2 const d = obstacle.direction;
    V2 const h{-d.y, d.x};
    float const length = std::clamp(4.0f + 8.0f * r, 4.0f, 12.0f);
    // The ramp rises out of the snow during its first 0.1 s. With charge 0.5 it is 8 m long and 2
    // m high, and 1 m high at age 0.05.
    float const height = (2.0f * r + 1.0f) * std::clamp(age / 0.1f, 0.0f, 1.0f);
    V2 const p{obstacle.position.x, obstacle.position.y};
    weapon_obstacle_shapes_t shapes;
    for (float const m : {-0.7f, 0.0f, 0.7f}) {
        V2 const a = p - d * (length + 1.0f) + h * m;
        V2 const b = p - d + h * m;
        V3 const a3{a.x, a.y, height_at(a) - 0.25f};
        V3 const b3{b.x, b.y, height_at(b) + height - 0.25f};
        shapes.beams.push_back({a3, b3, 0.35f});
        V3 const post = a3 + (b3 - a3) * 0.8f;
        V2 const at{post.x, post.y};
        // The foot reaches the ground or 1 m below the beam point, whichever is lower, so a post
        // is at least 0.9 m long even while the ramp is still flat.
        shapes.posts.push_back({{post.x, post.y, post.z - 0.1f},
                                {post.x, post.y, std::min(height_at(at), post.z - 1.0f)},
                                0.175f});
    }
    return shapes;
}

float WeaponThrowSpeed(float charge) {
    // Charge 0.5 gives about 48.6 m/s; the cap is reached at charge 1.
    return std::clamp(27.777779f + charge * 41.666664f, 27.777779f, 69.44444f);
}

}  // namespace game
