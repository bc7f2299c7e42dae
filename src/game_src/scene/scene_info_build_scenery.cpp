// Stages of the scene-info builder for the dressing of a mountain: trees with their pose, size and
// falling trigger, coloured lights, lamp posts, chimneys and house positions. Trees and lights that
// the author left unrotated vary by values of the shared random table picked by their position, so
// the same scene always looks the same.

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "game_src/session/random_sequences.h"
#include "game_src/scene/editor_scene.h"
#include "game_src/scene/game_item.h"
#include "game_src/scene/scene_info_build.h"
#include "game_src/scene/scene_info_build_common.h"
#include "game_src/scene/scene_info_build_lookup.h"
#include "math_src/mat4.h"
#include "util_src/string_util.h"

namespace game::ns_scene::build {
namespace {

using math::Vec3;
using math::Vec4;

constexpr std::uint32_t kGolden = 0x9E3779B9u;

std::uint32_t FloatKey(float v) {
    return v == 0.0f ? kGolden : std::bit_cast<std::uint32_t>(v) + kGolden;
}

// Random value number k of an item: the random-float table at a hash of its pos_ (offset left
// out, so a nudged copy of an item looks the same) plus k.
float RandomOf(GameItem const& item, std::uint32_t k) {
    std::uint32_t const hx = FloatKey(item.pos_.x);
    std::uint32_t const hy = FloatKey(item.pos_.y);
    std::uint32_t const c = hx ^ (hy + (hx >> 2) + (hx << 6));
    return RandomFloatAt((c + kGolden + k) % 65536u);
}

bool IsFallTrigger(EGameItemSub sub) {
    return sub == EGameItemSub::Tree_Trigger_FallAway || sub == EGameItemSub::Tree_Trigger_FallTowards;
}

ns_sceneinfo_types::TreeInfo MakeTree(GameItem const& tree, std::span<GameItem const* const> triggers) {
    constexpr float kTriggerReachSq = 400.0f;  // a trigger fells trees less than 20 m away
    ns_sceneinfo_types::TreeInfo info;
    Vec3<float> const at = tree.placed();

    GameItem const* trigger = nullptr;
    float trigger_d = 0.0f;
    for (GameItem const* candidate : triggers) {
        float const d = math::length_sq(candidate->placed() - at);
        if (d < kTriggerReachSq && (trigger == nullptr || d < trigger_d)) {
            trigger = candidate;
            trigger_d = d;
        }
    }
    if (trigger != nullptr) {
        info.fall_trigger_ = detail::PlacedSphere(*trigger);
        info.trigger_flag_ = trigger->flag_;
        info.falls_towards_ = trigger->subtype_ == EGameItemSub::Tree_Trigger_FallTowards;
    }

    // Sizes vary by up to a tenth around 1.0 (the factor is the float just below 0.1).
    info.size_ = (RandomOf(tree, 234) * std::bit_cast<float>(0x3DCCCCC8u) + 0.95f) * mean_scale(tree);
    float yaw = tree.rot_z_;
    float tilt = tree.rot_x_;
    if (tree.rot_z_ == 0.0f && tree.rot_x_ == 0.0f) {
        tilt = RandomOf(tree, 113) * 0.17453292f - 0.08726646f;  // -5 to +5 degrees
        yaw = RandomOf(tree, 567) * 6.2831855f;
    }
    info.yaw_ = math::mat4_rotation_z(yaw);
    info.tilt_ = math::mat4_rotation_x(tilt);
    info.transform_ = math::mat4_mul(info.yaw_, info.tilt_);
    for (std::size_t row = 0; row < 4; ++row) {
        for (std::size_t col = 0; col < 3; ++col)
            info.transform_.m[row * 4 + col] *= info.size_;
    }
    info.position_ = at;
    info.subtype_ = static_cast<std::int32_t>(tree.subtype_);
    info.tilt_angle_ = tilt;
    info.flag_ = tree.flag_;
    return info;
}

Vec3<float> LightColour(EGameItemSub sub) {
    switch (sub) {
        case EGameItemSub::Various_Light_Blue:
            return {0, 0, 1};
        case EGameItemSub::Various_Light_Cyan:
            return {0, 1, 1};
        case EGameItemSub::Various_Light_Red:
            return {1, 0, 0};
        case EGameItemSub::Various_Light_White:
            return {1, 1, 1};
        case EGameItemSub::Various_Light_Yellow:
            return {1, 1, 0};
        default:
            return {0, 0, 0};  // Various_Light_Proxy and any other light
    }
}

ns_sceneinfo_types::LightInfo MakeLight(EditorScene const& scene, GameItem const& item) {
    Vec3<float> const at = item.placed();
    Vec3<float> const base = LightColour(item.subtype_);
    std::array<float, 3> rgb{base.x, base.y, base.z};
    for (std::uint32_t k = 0; k < 3; ++k)
        rgb[k] = std::clamp(rgb[k] + (RandomOf(item, k) * 0.1f - 0.05f), 0.0f, 1.0f);
    return {.sphere_ = {at.x, at.y, TerrainHeight(scene, {at.x, at.y}) + 1.0f, mean_scale(item)},
            .color_ = {rgb[0], rgb[1], rgb[2], 0.2f}};
}

bool IsLight(EGameItemSub sub) {
    std::string const name = util::to_lower_inplace(GetEntityTypeNames()[static_cast<std::size_t>(sub)]);
    return name.find("various_light_") != std::string::npos;
}

}  // namespace

void BuildTrees(ItemTables const& tables, SceneInfo& info) {
    std::vector<GameItem const*> triggers;
    for (EGameItemSub const sub :
         {EGameItemSub::Tree_Trigger_FallAway, EGameItemSub::Tree_Trigger_FallTowards}) {
        std::span<GameItem const* const> const items = tables.of_subtype(sub);
        triggers.insert(triggers.end(), items.begin(), items.end());
    }
    for (GameItem const* tree : tables.of_base_type(EGameItemBaseType::Tree)) {
        if (!IsFallTrigger(tree->subtype_))
            info.trees_.push_back(MakeTree(*tree, triggers));
    }
}

void BuildLampPostsChimneysAndLights(ItemTables const& tables, SceneInfo& info) {
    for (GameItem const* lamp : tables.of_subtype(EGameItemSub::Standing_Lyktstolpe0)) {
        Vec3<float> const p = lamp->placed();
        info.lamp_segments_.push_back({p, p + Vec3<float>{0.0f, 0.0f, 1.0f}});
    }

    // Chimney points come from the "id_chimney" parts of the house models, which only the house
    // renderer loads (an area above this library): a scene info built here lists none, and the
    // renderers' new-scene pass fills them in (HouseChimneyPoints).

    EditorScene const& scene = tables.scene();
    for (GameItem const& item : scene.items_) {
        if (static_cast<std::uint32_t>(item.subtype_) < kGameItemSubCount && IsLight(item.subtype_))
            info.lights_.push_back(MakeLight(scene, item));
    }
}

void BuildHousePositions(ItemTables const& tables, SceneInfo& info) {
    for (GameItem const* house : tables.of_base_type(EGameItemBaseType::House))
        info.house_positions_.push_back(house->placed());
}

}  // namespace game::ns_scene::build
