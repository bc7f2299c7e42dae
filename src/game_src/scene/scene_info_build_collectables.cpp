// Collectables of a mountain: the ski passes (with whether a player may be sent to them), the star
// groups and the placed inventory items.

#include <cmath>
#include <string>

#include "game_src/scene/editor_scene.h"
#include "game_src/scene/game_item.h"
#include "game_src/scene/scene_info_build.h"
#include "game_src/scene/scene_info_build_common.h"
#include "game_src/scene/scene_sampling.h"
#include "math_src/polyline.h"
#include "util_src/parallel.h"
#include "util_src/string_util.h"

namespace game::ns_scene::build {
namespace {

// Whether a player may be sent (warped) to a ski pass.
enum class EWarpable : std::uint8_t { Yes, No };

// Ground under which a warp would land the player badly: deep water, shallow water and the ground
// material 203.
bool IsUnwarpableMaterial(unsigned char material) {
    return material == 200 || material == 201 || material == 203;
}

EWarpable WarpTest(EditorScene const& scene, WaterTriangles const& water, math::Vec3<float> const& p) {
    // The pass's own position and the four corners of a 2 m square around it, so a pass just
    // beside bad ground is refused too.
    math::Vec2<float> const around[] = {
        {p.x, p.y}, {p.x + 1, p.y + 1}, {p.x - 1, p.y + 1}, {p.x + 1, p.y - 1}, {p.x - 1, p.y - 1}};
    for (math::Vec2<float> const& q : around) {
        if (IsUnwarpableMaterial(
                SampleMaterialIdx(scene.grids_.material_idx_, scene.world_min_, scene.world_max_, q)))
            return EWarpable::No;
    }
    // The water outlines are checked only at the pass itself, not at the surrounding corners.
    for (auto const& triangle : water) {
        if (StrictlyInsideTriangle2d(triangle, {p.x, p.y}))
            return EWarpable::No;
    }
    return EWarpable::Yes;
}

}  // namespace

// Computes two barycentric coordinates scaled by twice the area; the sign makes the test
// independent of the winding. For (0,0), (4,0), (0,4) the area is 8: point (1,1) gives s = u = 4
// and 8 < 16, so it is inside, while (2,2) gives 16 and lies on the edge, which does not count. A
// triangle without area contains nothing.
bool StrictlyInsideTriangle2d(std::array<math::Vec3<float>, 3> const& t, math::Vec2<float> p) {
    math::Vec3<float> const& a = t[0];
    math::Vec3<float> const& b = t[1];
    math::Vec3<float> const& c = t[2];
    float const area = 0.5f * (-b.y * c.x + a.y * (-b.x + c.x) + a.x * (b.y - c.y) + b.x * c.y);
    float const sign = area < 0.0f ? -1.0f : (area > 0.0f ? 1.0f : 0.0f);
    float const s = (a.y * c.x - a.x * c.y + (c.y - a.y) * p.x + (a.x - c.x) * p.y) * sign;
    float const u = (a.x * b.y - a.y * b.x + (a.y - b.y) * p.x + (b.x - a.x) * p.y) * sign;
    return s > 0.0f && u > 0.0f && s + u < 2.0f * area * sign;
}

// Needs the start position in info and the finished water triangles, so both have to be built
// earlier.
void BuildSkipasses(ItemTables const& tables, SceneInfo& info, WaterTriangles const& water) {
    auto const items = tables.of_subtype(EGameItemSub::Various_Star0);
    EditorScene const& scene = tables.scene();
    // Sized up front so that the parallel tests each write their own slot; index i then refers to
    // the same pass in both lists.
    std::vector<EWarpable> warpable(items.size(), EWarpable::No);
    util::par_transform(items.begin(), items.end(), warpable.begin(), [&scene, &water](GameItem const* item) {
        return WarpTest(scene, water, item->placed());
    });

    for (std::size_t i = 0; i < items.size(); ++i) {
        GameItem const& item = *items[i];
        math::Vec3<float> const p = item.placed();
        // The number is the index among all passes, named ones included, so unnamed passes can
        // skip numbers.
        std::string const name =
            util::capitalize_words(item.text_.empty() ? "unnamed_skipass_" + std::to_string(i) : item.text_);

        math::Vec2<float> direction = FacingFromRotation(item.rot_z_);
        if (item.rot_z_ == 0.0f) {
            // Unrotated passes face the start position, so a warped player looks towards it.
            math::Vec2<float> const to_start = info.start_position_.pos_ - math::Vec2<float>{p.x, p.y};
            // The guard avoids dividing by zero for a pass at the start position, which keeps the
            // facing of its rotation.
            if (math::length_sq(to_start) > math::zero_length_sq)
                direction = to_start / math::length(to_start);
        }

        ns_sceneinfo_types::SkipassInfo pass{.pos_ = p, .name_ = name, .text_ = DisplayText(name)};
        // A refused pass is still listed, only without a warp target.
        if (warpable[i] == EWarpable::Yes)
            pass.warp_ = RestartPosition{{p.x, p.y}, direction};
        info.skipasses_.push_back(std::move(pass));
    }
}

void BuildStarGroups(ItemTables const& tables, SceneInfo& info) {
    auto const items = tables.of_subtype(EGameItemSub::Various_StarGroup0);
    items_by_ground_t const named = NamedItemsByGround(items);
    items_by_ground_t const by_ground = ItemsByGround(items);

    std::vector<math::Vec3<float>> points;
    for (GameItem const* item : items)
        points.push_back(item->placed());

    // Counts the groups that are kept, named or not, so a discarded single star does not use a
    // number.
    std::size_t k = 0;
    for (std::vector<math::Vec3<float>> const& group : math::cluster_points(std::move(points), 30.0f)) {
        if (group.size() < 2)
            continue;
        std::vector<math::Vec3<float>> const chain = ChainOriented(group, EOrientation::Downhill);
        // Any star of the group may carry the name; when several do, the highest placed one
        // supplies it.
        GameItem const* const name_item = NamedCandidate(named, chain);
        std::string const name = name_item != nullptr ? name_item->text_ : "unnamed_stargroup_" + std::to_string(k);
        ++k;

        ns_sceneinfo_types::StarGroupInfo stars{
            .name_ = name, .name_u32_ = util::to_u32string(name), .text_ = DisplayText(name)};
        for (math::Vec3<float> const& p : chain) {
            // The lookup throws on an unknown key, so the chain must return the placed x and y
            // unchanged. Where stars share a ground position, the first item supplies height and
            // scale.
            GameItem const& star = *by_ground.at({p.x, p.y});
            math::Vec3<float> const at = star.placed();
            stars.stars_.push_back({at.x, at.y, at.z, mean_scale(star)});
        }
        info.stargroups_.push_back(std::move(stars));
    }
}

// The text is taken over as it is: an item without one keeps an empty name, unlike passes and star
// groups.
void BuildInventorySpots(ItemTables const& tables, SceneInfo& info) {
    for (GameItem const* item : tables.of_subtype(EGameItemSub::Various_InventoryItem))
        info.inventory_spots_.push_back({.pos_ = item->placed(), .name_ = item->text_});
}

}  // namespace game::ns_scene::build
