// The fallen rider: 31 point masses joined by 30 distance links, integrated with damped Verlet steps
// of 0.02 s, held up by the terrain, and read back as the player's position and motion.

#include <algorithm>
#include <cmath>

#include "game_src/player/player_motion.h"
#include "game_src/player/player_state.h"
#include "game_src/player/player_step.h"
#include "game_src/player/posture_state.h"

namespace game {
namespace {

using D3 = math::Vec3<double>;

constexpr double kDamping = 0.99;
constexpr double kGravityStep = 0.0044;  // m per sub-step squared: 11 m/s^2 over 0.02 s

void Integrate(TumblingNode& n) {
    D3 const p = n.position;
    D3 const d = p - n.previous;
    n.position = {p.x + d.x * kDamping, p.y + d.y * kDamping, p.z + d.z * kDamping - kGravityStep};
    n.previous = p;
}

void GroundResponse(TumblingNode& n, PlayerTerrain const& terrain) {
    float const x = static_cast<float>(n.position.x);
    float const y = static_cast<float>(n.position.y);
    math::Vec2<float> const around[4] = {{x + 2.0f, y}, {x - 2.0f, y}, {x, y + 2.0f}, {x, y - 2.0f}};
    double h = 0.0;
    D3 normal;
    for (math::Vec2<float> const& q : around) {
        h += terrain.Height(q);
        math::Vec3<float> const nq = terrain.Normal(q);
        normal += D3{nq.x, nq.y, nq.z};
    }
    h *= 0.25;
    if (n.position.z >= h)
        return;
    D3 const d = n.position - n.previous;
    D3& p = n.position;
    D3& q = n.previous;
    p.z = h;
    q.x = p.x + d.x * (-0.25 * normal.x) * kDamping;
    q.y = p.y + d.y * (-0.25 * normal.y) * kDamping;
    q.z = h + d.z * (-0.25 * normal.z) * kDamping;
    // The motion into the ground ends at the contact. Kept, it would grow under gravity to a steady
    // 0.14 m per sub-step downward, and a body lying still would read as moving at 7 m/s.
    q.z = std::min(q.z, h);
    D3 const d2 = p - q;
    double const before = math::length_sq(d);
    double const after = math::length_sq(d2);
    if (before < after) {
        double const len2 = std::sqrt(after);
        q += d2 * ((len2 - std::sqrt(before)) / len2 * kDamping);
    }
}

void Relax(TumblingLink const& link, std::array<TumblingNode, kTumblingNodes>& nodes) {
    if (link.rest_length_sq == 0.0)
        return;
    D3& a = nodes[link.a].position;
    D3& b = nodes[link.b].position;
    D3 const ab = a - b;
    double const len_sq = math::length_sq(ab);
    double const len = std::sqrt(len_sq);
    D3 const u = len_sq <= math::zero_length_sq_d ? D3{} : ab / len;
    double const c = std::sqrt(link.rest_length_sq) - len;
    double const w = link.weight_a + link.weight_b;
    a += u * (c * link.weight_a / w);
    b -= u * (c * link.weight_b / w);
}

}  // namespace

void StepTumblingBody(PlayerState& player, PlayerTerrain const& terrain) {
    PostureState& posture = player.posture_;
    for (TumblingNode& n : posture.tumbling_nodes_)
        Integrate(n);
    for (int pass = 0; pass < 3; ++pass) {
        for (TumblingNode& n : posture.tumbling_nodes_)
            GroundResponse(n, terrain);
        for (TumblingLink const& l : posture.tumbling_links_)
            Relax(l, posture.tumbling_nodes_);
    }
}

void ReadTumblingMotion(PlayerState& player) {
    auto const& nodes = player.posture_.tumbling_nodes_;
    PlayerMotion& m = player.motion_;
    D3 const mid = (nodes[6].position + nodes[7].position) * 0.5;
    m.position_ = {static_cast<float>(mid.x), static_cast<float>(mid.y), static_cast<float>(mid.z)};
    D3 v;
    for (int k : {6, 7, 8, 9})
        v += nodes[k].position - nodes[k].previous;
    v *= 0.25;
    math::Vec3<float> const vf{static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
    // Kept in m/s like the riding speed, so every reader of the speed sees one unit.
    SetVelocity(m, vf / 0.02f);
}

}  // namespace game
