#include "game_src/npc/npc_looks.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "game_src/session/random_sequences.h"
#include "misc_src/live_file.h"
#include "util_src/string_util.h"

namespace game {
namespace {

using S = EGameItemSub;

// A float's bit pattern, mixed so that every bit of it reaches the low bits (0 for both zeros). The
// bare pattern would do for the combining below only when the low bits differ: positions at whole
// or half metres have their low 16 bits all zero, and every such place got the same colour.
std::uint64_t FloatHash(float v) {
    if (v == 0.0f)
        return 0u;
    std::uint64_t z = std::bit_cast<std::uint32_t>(v);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

}  // namespace

bool IsAnimatedNPCSub(EGameItemSub sub) {
    return util::icontains(GetEntityTypeNames()[to_index(sub)], "animated");
}

math::Vec3<float> NPCBaseColour(EGameItemSub sub) {
    namespace lf = misc::live_file;
    switch (sub) {
    case S::NPC_AnimatedBear0: {
        static math::Vec3<float> const c = lf::get_vec3("npc.colors.bear", {0.627451f, 0.321569f, 0.176471f});
        return c;
    }
    case S::NPC_AnimatedDeer0:
    case S::NPC_AnimatedDeer1: {
        static math::Vec3<float> const c = lf::get_vec3("npc.colors.deer", {0.813725f, 0.160784f, 0.088235f});
        return c;
    }
    case S::NPC_AnimatedMoose0: {
        static math::Vec3<float> const c = lf::get_vec3("npc.colors.moose", {0.813725f, 0.160784f, 0.088235f});
        return c;
    }
    case S::NPC_AnimatedWolf0: {
        static math::Vec3<float> const c = lf::get_vec3("npc.colors.wolf", {0.65f, 0.65f, 0.65f});
        return c;
    }
    case S::NPC_AnimatedFox0: {
        static math::Vec3<float> const c = lf::get_vec3("npc.colors.fox", {1.0f, 0.25f, 0.0f});
        return c;
    }
    default:
        return {1.0f, 1.0f, 1.0f};
    }
}

math::Vec3<float> NPCTint(EGameItemSub sub, float x, float y) {
    constexpr std::uint64_t kGolden = 0x9e3779b9u;
    std::uint64_t const hx = FloatHash(x) + kGolden;
    std::uint64_t const s = hx ^ (FloatHash(y) + kGolden + (hx << 6) + (hx >> 2));
    auto const h = static_cast<std::uint32_t>(s + kGolden);
    math::Vec3<float> const variation{RandomFloatAt((h * 10u + 12345u) % kRandomTableSize),
                                      RandomFloatAt((h * 20u + 6765u) % kRandomTableSize),
                                      RandomFloatAt((h * 30u + 20u) & 0xfffeu)};
    return NPCBaseColour(sub) + variation * 0.05f;
}

npc_walk_pose_t NPCWalkPose(EGameItemSub sub, float walked) {
    float const s = std::sin(3.0f * walked);
    float limit = 0.0f;
    if (to_index(sub) >= to_index(S::NPC_AnimatedBear0) && to_index(sub) <= to_index(S::NPC_AnimatedFox0))
        limit = 0.08726646f;
    else if (sub == S::NPC_Kid)
        limit = 0.03490658f;
    return {.frame = std::clamp(s + 1.0f, 0.0f, 2.0f), .sway = std::clamp(limit * s, -limit, limit)};
}

}  // namespace game
