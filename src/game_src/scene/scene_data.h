#pragma once
// The per-scene runtime data that is neither authored content (the editor scene) nor descriptive
// data (the scene info): the terrain occlusion images in compressed or plain form, the environment
// occlusion image, the avoid grid, and the ground block handlers with a quadtree over their blocks.
//
// Filled once by the scene loader on its thread, then handed over; afterwards read without locks by
// the worker and the main thread (the frame driver never lets them run at the same time). The GL
// uploads and the GL holders' destruction run on the main thread.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/container/small_vector.hpp>

#include "game_src/scene/ground_block.h"
#include "gl_src/compressed_texture.h"
#include "gl_src/gl_texture_holder.h"
#include "gl_src/gl_vbo_holder.h"
#include "math_src/bounds.h"
#include "math_src/marray.h"
#include "math_src/vec.h"

namespace game {

// One node of the block quadtree. Children are four consecutive nodes: + 0 below the centre in x and
// y, + 1 at or above in x, + 2 at or above in y, + 3 both.
struct block_tree_node_t {
    struct item_t {
        math::BoundingBox box;
        std::array<math::Vec3<float>, 8> corners;
    };

    math::BoundingBox box;  // union of the items' boxes and the children's; empty when none
    std::array<math::Vec3<float>, 8> corners{};
    std::uint64_t first_child = 0;
    bool split = false;
    std::optional<std::uint64_t> parent;  // absent for the root
    std::uint64_t depth = 0;
    math::Vec2<float> rect_min;
    math::Vec2<float> rect_max;
    math::Vec2<float> centre;
    boost::container::small_vector<item_t, 36> items;
    boost::container::small_vector<ns_ground::GroundBlock, 36> entries;  // entries[k] belongs to items[k]
};

class SceneData {
public:
    // Leaves split past this many items; nodes this deep never split.
    static constexpr std::size_t kBlockLeafItems = 36;
    static constexpr std::uint64_t kBlockMaxDepth = 32;

    // Empty; the block tree over (-16000, -16000)..(16000, 16000) after Reset with those bounds.
    SceneData();
    // Clears inside a guard: nothing escapes (a throw is logged as "Who the hell threw ...").
    ~SceneData();
    SceneData(SceneData const&) = delete;
    SceneData& operator=(SceneData const&) = delete;

    // For a scene whose editor bounds are given (metres): the block tree becomes one empty root
    // over the bounds grown to four times their size about their centre, env_occlusion_ 64 x 64
    // bytes of 0, blockhandlers_ and keyed_lists_ empty. min_x > max_x stands for
    // (-16000, -16000)..(16000, 16000).
    void Reset(float min_x, float min_y, float max_x, float max_y);

    // The block tree cut back to one empty root over exactly this rectangle (metres).
    void ResetBlockTree(math::Vec2<float> rect_min, math::Vec2<float> rect_max);

    // Inserts a block entry with its box, descending from `node` by the box centre; a leaf past 36
    // items below depth 32 splits and redistributes. The scene loader passes node 0.
    void BlockTreeInsert(std::uint64_t node, ns_ground::GroundBlock const& entry,
                         math::BoundingBox const& box);

    // Main thread. Uploads what the loader left for GL: each occlusion texture from its compressed
    // container, else from its plain image, into `soft` and `hard`, then drops the CPU copies; and
    // every block handler's pending vertex data (its indexed form when it has one, which then
    // replaces the plain buffer). A second call finds nothing left to do.
    static void UploadOcclusionTexturesGL(SceneData& data, gl::GLTextureHolder& soft,
                                          gl::GLTextureHolder& hard);

    // Takes the holder's content into a new shared holder stored under `name` (replacing one of that
    // name); `vbo` is left empty with a fresh generation.
    static void AddSharedObject(SceneData& data, std::string const& name, gl::GLVBOHolder& vbo);
    // The shared holder stored under `name`, or an empty pointer.
    static std::shared_ptr<gl::GLVBOHolder> FindSharedObject(SceneData const& data, std::string const& name);

    std::optional<gl::CompressedTexture> occlusion_soft_compressed_;
    std::optional<gl::CompressedTexture> occlusion_hard_compressed_;
    math::marray<unsigned char> occlusion_soft_;  // 8-bit single channel
    math::marray<unsigned char> occlusion_hard_;
    std::int32_t generation_a_ = 0;  // drawn from the global object counter at construction
    std::int32_t generation_b_ = 0;
    std::map<EGroundMaterial, ns_ground::BlockHandler> blockhandlers_;
    std::vector<block_tree_node_t> block_tree_;  // node 0 is the root
    math::marray<unsigned char> env_occlusion_;
    // Cells that walkers avoid, one bit per cell over the world rectangle.
    math::marray_bool avoid_data_;
    std::map<std::string, gl::GLVBOHolder> named_vbos_;
    // Vertex buffers that item renderers build for the scene and look up by name.
    std::map<std::string, std::shared_ptr<gl::GLVBOHolder>> shared_vbos_;
    // Filled only by the developer loader.
    std::optional<math::marray<float>> height_grid_;
    std::optional<math::marray<unsigned char>> material_grid_;
    std::map<std::uint64_t, std::vector<std::uint32_t>> keyed_lists_;
    // Written only by the developer loader.
    std::array<math::marray<unsigned char>, 4> editor_grids_;

private:
    void init_node(std::uint64_t index, std::optional<std::uint64_t> parent, std::uint64_t depth,
                   math::Vec2<float> rect_min, math::Vec2<float> rect_max);
    void recompute_node_box(std::uint64_t index);
};

}  // namespace game
