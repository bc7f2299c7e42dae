/*
 * Holds the fixed rules for each kind of character, and a few helpers that compare positions and
 * the motion of an entity's collision shapes. MakeNPCProfile starts from a default NPCProfile and
 * overwrites only what a kind needs, so a kind it does not match gets the defaults back. State
 * lists go through set_states, whose sorting NPCProfile::Allows depends on. Speeds are written in
 * km/h and stored in m/s.
 */
#include "game_src/npc/npc_profile.h"

#include <algorithm>
#include <initializer_list>

#include "game_src/scene/entity_tree.h"

namespace game {
namespace {

using S = EGameItemSub;

constexpr float kmh(float v) {
    return v / 3.6f;
}

// Allows uses a binary search, so a list filled without this sort could miss states it contains.
void set_states(NPCProfile& p, std::initializer_list<std::uint32_t> states) {
    p.allowed_states_.assign(states.begin(), states.end());
    std::sort(p.allowed_states_.begin(), p.allowed_states_.end());
}

// Both ends are included. The test relies on the numeric order of the enumerators, so a value
// inserted between `first` and `last` joins the range.
bool in_range(S sub, S first, S last) {
    return to_index(sub) >= to_index(first) && to_index(sub) <= to_index(last);
}

// Kids, the snowboarder and the skiers: they make way, step round obstacles, flee, follow fast
// skiers past them, ride the ground paths or zigzag down, idle and tumble.
void people(NPCProfile& p, float cruise_kmh, float top_kmh, float zigzag) {
    p.leans_ = true;
    set_states(p, {1, 2, 4, 5, 6, 7, 11, 12});
    p.followed_ = {S::Character_PlayerProxy, S::NPC_Kid, S::NPC_Snowboarder0};
    p.cruise_speed_ = kmh(cruise_kmh);
    p.top_speed_ = kmh(top_kmh);
    p.zigzag_width_ = zigzag;
}

}  // namespace

// An empty list allows no state.
bool NPCProfile::Allows(std::uint32_t state) const {
    return std::binary_search(allowed_states_.begin(), allowed_states_.end(), state);
}

NPCProfile MakeNPCProfile(EGameItemSub sub) {
    NPCProfile p;
    switch (sub) {
    case S::NPC_Sledge0:
        p.leans_ = true;
        set_states(p, {1, 2, 6, 7, 11, 12});
        p.cruise_speed_ = kmh(30.0f);
        return p;
    case S::NPC_Kid:
        people(p, 20.0f, 30.0f, 3.0f);
        return p;
    case S::NPC_Snowboarder0:
        people(p, 40.0f, 30.0f, 3.0f);
        return p;
    case S::NPC_Skier0:
    case S::NPC_Skier1:
        people(p, 40.0f, 70.0f, 8.0f);
        // Has to follow the call to people, which turns leaning on.
        p.leans_ = false;
        return p;
    case S::NPC_AnimatedBear0:
    case S::NPC_AnimatedMoose0:
    case S::NPC_AnimatedWolf0:
        set_states(p, {1, 2, 8, 11, 13});
        p.prey_ = {S::Character_PlayerProxy, S::NPC_AnimatedDeer0, S::NPC_AnimatedDeer1, S::NPC_AnimatedMoose0,
                   S::NPC_AnimatedFox0,      S::NPC_Kid,          S::NPC_Snowboarder0};
        p.unshaken_by_ = {S::NPC_AnimatedBear0};
        p.cruise_speed_ = kmh(15.0f);
        p.hunt_speed_ = kmh(40.0f);
        p.aligns_to_ground_ = true;
        return p;
    case S::NPC_AnimatedDeer0:
    case S::NPC_AnimatedDeer1:
    case S::NPC_AnimatedFox0:
        set_states(p, {1, 2, 4, 5, 11, 12, 13});
        p.followed_ = {S::NPC_AnimatedDeer0, S::NPC_AnimatedDeer1, S::NPC_AnimatedFox0};
        p.aligns_to_ground_ = true;
        return p;
    case S::NPC_SnowGroomer0:
    case S::NPC_SnowGroomer1:
        set_states(p, {10, 11});
        p.cruise_speed_ = kmh(15.0f);
        p.aligns_to_ground_ = true;
        return p;
    case S::NPC_SnowScooter0:
        set_states(p, {9, 11, 12});
        p.cruise_speed_ = kmh(65.0f);
        p.aligns_to_ground_ = true;
        return p;
    default:
        break;
    }
    // A run of enumerators is tested here because standard case labels name single values.
    if (sub == S::NPC_StandingMoose0 || sub == S::NPC_StandingMoose1 ||
        in_range(sub, S::NPC_StandingSkier0, S::NPC_StandingSkier12)) {
        p.leans_ = true;
        set_states(p, {11, 12});
        p.cruise_speed_ = kmh(1.0f);
    }
    return p;
}

// Only the sign of the horizontal dot product counts, so `d` need not be unit length. A point
// exactly abeam, or at `a` itself, is not ahead.
bool IsAheadOf(math::Vec3<float> const& a, math::Vec3<float> const& d, math::Vec3<float> const& p) {
    return (p.x - a.x) * d.x + (p.y - a.y) * d.y > 0.0f;
}

// Squaring makes a negative speed count by its size. The result must be compared with a squared
// limit, 25 for 5 m/s, and is 0 for an entity without shapes.
float FastestShapeSpeedSq(Entity const& entity) {
    float best = 0.0f;
    for (collision_shape_t const& s : entity.shapes_)
        best = std::max(best, s.speed * s.speed);
    return best;
}

math::Vec4<float> FastestShapeMotion(Entity const& entity) {
    math::Vec4<float> best{0.0f, 1.0f, 0.0f, 0.0f};
    // Starting below zero lets a shape at rest replace the default and supply its own direction.
    // The default, +y at speed 0, is left only for an entity without shapes; on a tie the first
    // shape wins.
    float best_sq = -1.0f;
    for (collision_shape_t const& s : entity.shapes_) {
        if (s.speed * s.speed > best_sq) {
            best_sq = s.speed * s.speed;
            best = {s.direction.x, s.direction.y, s.direction.z, s.speed};
        }
    }
    return best;
}

}  // namespace game
