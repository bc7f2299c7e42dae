/*
 * Keeps a scene's ground blocks, occlusion images and vertex buffers from loading through upload
 * to teardown. The blocks sit in a quadtree held in one flat vector whose nodes link by index, so
 * links survive a reallocation while references to nodes do not. Reset has to come before the
 * inserts, because it replaces the tree and drops the block handlers. The upload hands images and
 * vertices to GL and frees the CPU images, so it belongs after the filling.
 */
#include "game_src/scene/scene_data.h"

#include <exception>

#include "gl_src/gl_headers.h"
#include "math_src/bounds.h"
#include "util_src/log.h"
#include "util_src/object_id.h"

namespace game {
namespace {

constexpr float kWorldLimit = 16000.0f;  // metres; the region of a scene data without a scene

// The child of a split node whose quarter holds `c`.
std::uint64_t child_for(block_tree_node_t const& n, math::Vec3<float> const& c) {
    // A centre exactly on a dividing line goes to the upper side, so one child is always picked:
    // right of the centre but below it gives first_child + 1. Call it only on a split node; before
    // that first_child is 0, the root itself.
    return n.first_child + (c.x < n.centre.x ? 0 : 1) + (c.y < n.centre.y ? 0 : 2);
}

}  // namespace

SceneData::SceneData() : generation_a_(util::next_object_id()), generation_b_(util::next_object_id()) {
    // A size of 32000 about centre 0 gives a root rectangle from -64000 to 64000 on both axes.
    Reset(-kWorldLimit, -kWorldLimit, kWorldLimit, kWorldLimit);
}

SceneData::~SceneData() {
    try {
        occlusion_soft_compressed_.reset();
        occlusion_hard_compressed_.reset();
        occlusion_soft_ = {};
        occlusion_hard_ = {};
        // Keeps the root and drops all other nodes; split is cleared below so that the root does
        // not refer to children that are gone.
        block_tree_.resize(1);
        block_tree_[0].items.clear();
        block_tree_[0].entries.clear();
        block_tree_[0].split = false;
        env_occlusion_ = {};
        named_vbos_.clear();
        for (auto& [material, handler] : blockhandlers_) {
            handler.blocks_ = {};
            gl::GLVBOHolder empty;
            handler.vbo_.swap(empty);  // the old buffer goes to the deferred deletion with `empty`
            gl::GLVBOHolder empty_lod;
            handler.lod_vbo_.swap(empty_lod);
        }
        blockhandlers_.clear();
    } catch (std::exception const& e) {
        LOG_E << "Who the hell threw e!?" << e.what();
    } catch (...) {
        LOG_E << "Who the hell threw me!?";
    }
}

void SceneData::init_node(std::uint64_t index, std::optional<std::uint64_t> parent, std::uint64_t depth,
                          math::Vec2<float> rect_min, math::Vec2<float> rect_max) {
    block_tree_node_t& n = block_tree_[index];
    n = block_tree_node_t{};
    n.parent = parent;
    n.depth = depth;
    n.rect_min = rect_min;
    n.rect_max = rect_max;
    n.centre = (rect_min + rect_max) / 2.0f;
    n.corners = math::box_corners(n.box);
    n.items.reserve(kBlockLeafItems);
    n.entries.reserve(kBlockLeafItems);
}

void SceneData::Reset(float min_x, float min_y, float max_x, float max_y) {
    if (min_x > max_x) {
        min_x = -kWorldLimit;
        min_y = -kWorldLimit;
        max_x = kWorldLimit;
        max_y = kWorldLimit;
    }
    math::Vec2<float> const size{max_x - min_x, max_y - min_y};
    math::Vec2<float> const centre{(min_x + max_x) / 2.0f, (min_y + max_y) / 2.0f};
    // Twice the size on each side of the centre: bounds from 0 to 1000 have centre 500 and give
    // -1500 to 2500.
    ResetBlockTree(centre - size * 2.0f, centre + size * 2.0f);
    env_occlusion_ = math::marray<unsigned char>({64, 64}, std::vector<unsigned char>(64 * 64, 0));
    blockhandlers_.clear();
    keyed_lists_.clear();
}

void SceneData::ResetBlockTree(math::Vec2<float> rect_min, math::Vec2<float> rect_max) {
    block_tree_.clear();
    block_tree_.emplace_back();
    init_node(0, std::nullopt, 0, rect_min, rect_max);
}

void SceneData::recompute_node_box(std::uint64_t index) {
    block_tree_node_t& n = block_tree_[index];
    math::BoundingBox box;
    for (block_tree_node_t::item_t const& item : n.items)
        box = math::box_union(box, item.box);
    // The test matters because first_child of an unsplit node is 0 and would pull in the root's
    // children.
    if (n.split) {
        for (std::uint64_t c = 0; c < 4; ++c)
            box = math::box_union(box, block_tree_[n.first_child + c].box);
    }
    n.box = box;
    n.corners = math::box_corners(box);
}

void SceneData::BlockTreeInsert(std::uint64_t node, ns_ground::GroundBlock const& entry,
                                math::BoundingBox const& box) {
    // Only the box centre picks the path, so a block reaching across a dividing line is stored
    // once and a node's box can extend past its rectangle.
    while (block_tree_[node].split)
        node = child_for(block_tree_[node], box.centre);

    {
        block_tree_node_t& n = block_tree_[node];
        n.items.push_back({box, math::box_corners(box)});
        n.entries.push_back(entry);
        n.box = math::box_union(n.box, box);
        n.corners = math::box_corners(n.box);
    }

    block_tree_node_t const& n = block_tree_[node];
    // The new item is already in, so 36 items stay together and the 37th splits the leaf. Blocks
    // with the same centre fall into the same quarter at each split; the depth limit ends that,
    // and a leaf at depth 32 simply keeps growing.
    if (!n.split && n.items.size() > kBlockLeafItems && n.depth < kBlockMaxDepth) {
        std::uint64_t const first = block_tree_.size();
        math::Vec2<float> const lo = n.rect_min;
        math::Vec2<float> const hi = n.rect_max;
        math::Vec2<float> const c = n.centre;
        std::uint64_t const depth = n.depth + 1;
        block_tree_.resize(first + 4);  // invalidates `n`
        // The order of these rectangles must match the offsets in child_for: + 1 for the upper x
        // half, + 2 for the upper y half.
        init_node(first + 0, node, depth, lo, c);
        init_node(first + 1, node, depth, {c.x, lo.y}, {hi.x, c.y});
        init_node(first + 2, node, depth, {lo.x, c.y}, {c.x, hi.y});
        init_node(first + 3, node, depth, c, hi);

        block_tree_node_t& parent = block_tree_[node];
        parent.split = true;
        parent.first_child = first;
        // Moved into locals because the inserts below can resize block_tree_ again, for instance
        // when all 37 items land in one child. References into the vector would then dangle, so
        // the loop also looks the node up by index each time.
        auto items = std::move(parent.items);
        auto entries = std::move(parent.entries);
        parent.items.clear();
        parent.entries.clear();
        for (std::size_t k = 0; k < items.size(); ++k)
            BlockTreeInsert(child_for(block_tree_[node], items[k].box.centre), entries[k], items[k].box);
        return;
    }

    for (std::optional<std::uint64_t> current = node; block_tree_[*current].parent;
         current = block_tree_[*current].parent)
        recompute_node_box(*current);
}

void SceneData::UploadOcclusionTexturesGL(SceneData& data, gl::GLTextureHolder& soft,
                                          gl::GLTextureHolder& hard) {
    auto upload = [](std::optional<gl::CompressedTexture>& compressed, math::marray<unsigned char>& plain,
                     gl::GLTextureHolder& holder, char const* compressed_label, char const* plain_label) {
        if (compressed) {
            // The new texture is made before the swap, so the erase acts on the one the holder had
            // before.
            gl::GLTextureHolder fresh = gl::GLTextureHolder::upload_compressed(*compressed, compressed_label);
            holder.swap(fresh);
            fresh.erase();
        } else if (plain.size().product() != 0) {
            holder.upload_impl(0, {plain.size().width, plain.size().height}, GL_UNSIGNED_BYTE,
                               plain.data().data(), GL_RED, GL_R8, GL_TEXTURE_2D, plain_label);
        } else {
            return;
        }
        compressed.reset();
        plain = {};
    };
    upload(data.occlusion_soft_compressed_, data.occlusion_soft_, soft, "occlusion_soft_compressed_",
           "occlusion_soft_");
    upload(data.occlusion_hard_compressed_, data.occlusion_hard_, hard, "occlusion_hard_compressed_",
           "occlusion_hard_");
    // Indexed buffers replace the plain ones they were made from; the plain bytes go unsent.
    auto const take_indexed = [](gl::GLVBOHolder& vbo, gl::IndexedVertices& indexed) {
        if (vbo.uploaded() || indexed.indices.vertex_count() == 0)
            return;
        vbo = std::move(indexed.vertices);
        indexed.vertices = gl::GLVBOHolder();
        // Only the indices are sent here; the vertices moved into vbo go up with the flush in the
        // loop below, which therefore has to come second.
        indexed.indices.flush_raw_dataGL_();
    };
    for (auto& [material, handler] : data.blockhandlers_) {
        take_indexed(handler.vbo_, handler.indexed_);
        take_indexed(handler.lod_vbo_, handler.lod_indexed_);
        if (!handler.vbo_.uploaded())
            handler.vbo_.flush_raw_dataGL_();
        if (!handler.lod_vbo_.uploaded() && handler.lod_vbo_.vertex_count() != 0)
            handler.lod_vbo_.flush_raw_dataGL_();
    }
}

void SceneData::AddSharedObject(SceneData& data, std::string const& name, gl::GLVBOHolder& vbo) {
    auto shared = std::make_shared<gl::GLVBOHolder>();
    // The swap hands the buffer over without copying vertices. Replacing a name drops only the
    // map's reference, so code still holding the old pointer keeps that holder alive.
    shared->swap(vbo);
    data.shared_vbos_[name] = std::move(shared);
}

std::shared_ptr<gl::GLVBOHolder> SceneData::FindSharedObject(SceneData const& data, std::string const& name) {
    auto const it = data.shared_vbos_.find(name);
    return it == data.shared_vbos_.end() ? nullptr : it->second;
}

}  // namespace game
