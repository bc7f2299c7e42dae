/*
 * Picks the ground ranges to draw this frame, grouped by material and ordered from near to far. A
 * walk down the block tree drops blocks that are out of view or hidden by terrain, picks a detail
 * level by distance and files the rest under their material. Each list is then merged where ranges
 * adjoin in the buffer, and sorted. The record is reused between frames, so it must be reset
 * before the walk, which also sets up the material entries the walk looks up.
 */
#include "game_src/renderers/ground_renderer.h"

#include <algorithm>

#include "game_src/renderers/detail/game_item_renderer_impl.h"
#include "game_src/saves/preferences_local.h"
#include "game_src/scene/ground_lod.h"
#include "game_src/scene/editor_scene.h"
#include "game_src/scene/scene_data.h"
#include "game_src/scene/scene_proxy.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_state.h"
#include "game_src/update_context.h"
#include "math_src/camera.h"

namespace game {
namespace {

using ns_framedata::GroundPatchDraw;
using ns_framedata::GroundRenderData;
using ns_framedata::ground_kind_patches_t;

bool IsEmptyBox(math::BoundingBox const& box) { return box.max.x < box.min.x; }

class PatchCollector {
public:
    PatchCollector(SceneData const& scene, math::Camera const& camera, SceneProxy const* terrain, GroundRenderData& data)
        : scene_(scene), camera_(camera), terrain_(terrain), data_(data) {}

    // Tests this node's blocks one by one, then its children by their boxes. `items` runs parallel
    // to `entries`: items[k] holds the bounds of entries[k]. The node's own box is not tested
    // here, so the root is walked even when out of view.
    void Walk(std::size_t index) {
        block_tree_node_t const& node = scene_.block_tree_[index];
        for (std::size_t k = 0; k < node.entries.size(); ++k)
            if (camera_.frustum.test_points(node.items[k].box, node.items[k].corners))
                Add(node.entries[k]);
        if (!node.split)
            return;
        for (std::size_t c = 0; c < 4; ++c) {
            // The four children sit in a row: with first_child 5 they are 5, 6, 7 and 8.
            std::size_t const child = static_cast<std::size_t>(node.first_child) + c;
            if (child >= scene_.block_tree_.size())
                continue;
            block_tree_node_t const& n = scene_.block_tree_[child];
            if (IsEmptyBox(n.box))
                continue;
            math::EFrustumOverlap const overlap = camera_.frustum.outside_mask(n.box, math::box_corners(n.box));
            if (overlap == math::EFrustumOverlap::Outside)
                continue;
            // A child wholly in view needs no more frustum tests below it, though Add may still
            // drop its blocks; one that straddles the edge is walked further.
            if (overlap == math::EFrustumOverlap::Inside)
                AddSubtree(child);
            else
                Walk(child);
        }
    }

private:
    void AddSubtree(std::size_t index) {
        block_tree_node_t const& node = scene_.block_tree_[index];
        for (ns_ground::GroundBlock const& block : node.entries)
            Add(block);
        if (!node.split)
            return;
        for (std::size_t c = 0; c < 4; ++c)
            if (std::size_t const child = static_cast<std::size_t>(node.first_child) + c;
                child < scene_.block_tree_.size())
                AddSubtree(child);
    }

    // A block stays unless the terrain hides every probe above it from the eye.
    bool Hidden(ns_ground::GroundBlock const& block) const {
        // The check for no probes matters: all_of is true for an empty list, so such a block would
        // count as hidden.
        if (terrain_ == nullptr || terrain_->editor_scene_ == nullptr || block.points_.empty())
            return false;
        return std::all_of(block.points_.begin(), block.points_.end(), [&](math::Vec3<float> const& p) {
            return terrain_->IsLineOccluded(p, camera_.eye);
        });
    }

    // Metres from the eye to the nearest point of the box (0 inside it).
    float NearestDistance(math::BoundingBox const& box) const {
        math::Vec3<float> const& e = camera_.eye;
        // On each axis at most one difference is positive: for a box from 10 to 20, an eye at 4
        // gives 6, at 15 gives 0 and at 23 gives 3.
        math::Vec3<float> const d{std::max({box.min.x - e.x, 0.0f, e.x - box.max.x}),
                                  std::max({box.min.y - e.y, 0.0f, e.y - box.max.y}),
                                  std::max({box.min.z - e.z, 0.0f, e.z - box.max.z})};
        return math::length(d);
    }

    void Add(ns_ground::GroundBlock const& block) {
        // A block whose material has no entry is dropped. That is checked first, so the line tests
        // run only for blocks that can be drawn.
        auto it = std::find_if(data_.materials.begin(), data_.materials.end(),
                               [&](ground_kind_patches_t const& e) { return e.material == block.byte_; });
        if (it == data_.materials.end() || Hidden(block))
            return;
        math::Vec3<float> const d = block.box_.centre - camera_.eye;
        std::size_t const level =
            ns_ground::GroundLodLevel(block.lods_, NearestDistance(block.box_), kGroundLodErrorPerMetre);
        // Level 0 is the block's full range; level n is lods_[n - 1]. Reduced ranges get join 0,
        // so merging does not trim them.
        if (level != 0) {
            ns_ground::GroundBlockLod const& lod = block.lods_[level - 1];
            it->patches.push_back(GroundPatchDraw{.first = lod.first,
                                                  .count = lod.count,
                                                  .join = 0,
                                                  .distance2 = math::dot(d, d),
                                                  .box = block.box_,
                                                  .level = static_cast<std::uint8_t>(level)});
            return;
        }
        it->patches.push_back(GroundPatchDraw{.first = block.value_a_,
                                              .count = block.value_b_,
                                              .join = block.value_c_,
                                              .distance2 = math::dot(d, d),
                                              .box = block.box_});
    }

    SceneData const& scene_;
    math::Camera const& camera_;
    SceneProxy const* terrain_;
    GroundRenderData& data_;
};

}  // namespace

std::int32_t GroundQuality(std::uint32_t gfx_quality) { return gfx_quality == 1 ? 1 : 3; }

// Keeps the entries sorted by material, which lower_bound needs, and inserts only while there is
// spare capacity, so the container never has to grow.
void ResetGroundKinds(GroundRenderData& data) {
    for (std::uint8_t const kind : kGroundKinds) {
        auto it = std::lower_bound(data.materials.begin(), data.materials.end(), kind,
                                   [](ground_kind_patches_t const& e, std::uint8_t k) { return e.material < k; });
        if ((it == data.materials.end() || it->material != kind) && data.materials.size() < data.materials.capacity())
            data.materials.insert(it, ground_kind_patches_t{.material = kind, .patches = {}});
    }
    for (ground_kind_patches_t& entry : data.materials)
        entry.patches.clear();
}

// Joins ranges that follow each other in the buffer, then trims the linking vertices. With join 2,
// ranges 100+50 and 150+30 (first+count) become 100+80, trimmed to 101+78: one vertex off each
// end.
void MergeGroundPatches(std::vector<GroundPatchDraw>& patches) {
    // Without this the resize below would turn an empty list into one blank patch.
    if (patches.empty())
        return;
    std::sort(patches.begin(), patches.end(), [](GroundPatchDraw const& a, GroundPatchDraw const& b) {
        return a.level != b.level ? a.level < b.level : a.first < b.first;
    });
    std::size_t kept = 0;
    for (std::size_t k = 1; k < patches.size(); ++k) {
        GroundPatchDraw& last = patches[kept];
        // Ranges with and without linking vertices stay apart, because the trim below applies to a
        // merged range as a whole.
        if (patches[k].level == last.level && (patches[k].join == 0) == (last.join == 0) &&
            patches[k].first == last.first + last.count) {
            last.count += patches[k].count;
            // Only the last block's linking vertices end the merged range; those in between stay
            // inside it.
            last.join = patches[k].join;
            last.box = math::box_union(last.box, patches[k].box);
            last.distance2 = std::min(last.distance2, patches[k].distance2);
        } else {
            patches[++kept] = patches[k];
        }
    }
    patches.resize(kept + 1);
    // Trimming waits until merging is done, as it moves the ends that the adjacency test compares.
    for (GroundPatchDraw& p : patches) {
        if (p.join == 0)
            continue;
        // A range shorter than its linking vertices (a corrupt file) draws nothing.
        p.count = p.count > p.join ? p.count - p.join : 0;
        p.first += 1;
    }
    std::erase_if(patches, [](GroundPatchDraw const& p) { return p.count == 0; });
}

void CollectGroundPatches(SceneData const& scene, math::Camera const& camera, SceneProxy const* terrain,
                          GroundRenderData& data) {
    ResetGroundKinds(data);
    if (scene.block_tree_.empty())
        return;
    PatchCollector(scene, camera, terrain, data).Walk(0);
    for (ground_kind_patches_t& entry : data.materials) {
        MergeGroundPatches(entry.patches);
        // Merging left the patches in buffer order, so the distance order is made afterwards; a
        // merged patch counts with its nearest block.
        std::sort(entry.patches.begin(), entry.patches.end(),
                  [](GroundPatchDraw const& a, GroundPatchDraw const& b) { return a.distance2 < b.distance2; });
    }
}

template class GameItemRenderer<GroundRenderData>;

void GroundRenderer::CreateRenderData(GameItemRendererParams_CreateRenderData& params,
                                      GroundRenderData& data) {
    SessionInfo const& info = params.sessioninfo;
    SceneProxy const& proxy = info.scene_proxy_;
    data.bounds = {proxy.world_min_.x, proxy.world_min_.y, proxy.world_max_.x, proxy.world_max_.y};
    data.bounds2 = {proxy.skimarks_rect_.x0, proxy.skimarks_rect_.y0, proxy.skimarks_rect_.x1,
                    proxy.skimarks_rect_.y1};
    data.drift_offset = info.session_state_.snow_slide_.drift_offset;
    data.quality = GroundQuality(info.context_.preferences_.GetUInt("gfx_quality", 3));
    if (info.scene_data_ == nullptr || info.scene_data_->blockhandlers_.empty()) {
        // Scenes without generated ground (dropped editor scenes) have no ground mesh to draw.
        ResetGroundKinds(data);
        return;
    }
    // The proxy is passed even when it has no editor scene; Hidden then keeps every block.
    CollectGroundPatches(*info.scene_data_, info.camera_, &proxy, data);
}

}  // namespace game
