#pragma once
// The renderer of the Lift base type: chair lifts, gondolas, cable cars, drag lifts, goods lifts,
// balloons and power lines. When its models load it keeps, per lift sub-type, the pole and station
// models and the cabin model split into body, hanger ("line") and glass ("window") parts, plus the
// bull wheel and the small sheave wheel. When a scene is loaded it builds every lift of the scene info
// with the lift geometry and puts its poles, cable parts, wheels, cabins and the lift itself into the
// entity tree; all cable ribbons go into one shared buffer, "cable_vbo_id". Every frame it hands the
// visible poles, wheels and cabins to the material batches (turning the wheels of running lifts) and
// lists per lift which cable ranges the material pass's lift-cable group draws.
//
//   LiftRenderer renderer;
//   renderer.doLoadGL(load_params);             // main thread, once: the models
//   renderer.doEdited(edit_params);             // main thread, per scene: entities and "cable_vbo_id"
//   renderer.doFlushGL(flush_params);           // main thread: uploads "cable_vbo_id"
//   renderer.doCreateRenderData(frame_params);  // worker, every frame

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "game_src/renderers/game_item_renderer.h"
#include "game_src/renderers/model_file.h"
#include "gfx_src/multi_obj_vbo.h"

namespace gl {
class GLVBOHolder;
}

namespace game {

struct SceneProxy;
namespace ns_scene {
struct SceneInfo;
}

namespace ns_framedata {

// Lift indices 0 to 39 have a cable range list each; fixed cables and power lines use list 0.
inline constexpr std::size_t kMaxSceneLifts = 40;
using lift_cable_range_t = std::pair<std::uint64_t, std::uint64_t>;  // first vertex, vertex count
using lift_cable_ranges_t = std::array<std::vector<lift_cable_range_t>, kMaxSceneLifts>;

struct LiftRenderData {
    lift_cable_ranges_t view_ranges;                // parts seen by the camera
    lift_cable_ranges_t pass_ranges;                // parts seen by the camera or by the occlusion camera
    std::shared_ptr<gl::GLVBOHolder> cable_buffer;  // "cable_vbo_id" of the loaded scene; may be empty
};

}  // namespace ns_framedata

// The name under which the cable ribbons' shared buffer is kept in the scene data.
inline constexpr char const* kLiftCableBufferName = "cable_vbo_id";
// At most this many running lifts are tracked per frame (their wheels turn).
inline constexpr std::size_t kMaxRunningLifts = 42;

// A sorted table of meshes by lift sub-type, of fixed capacity.
class lift_mesh_table_t {
public:
    static constexpr std::size_t kCapacity = 34;
    // Replaces the entry of `subtype` or inserts one in order; a 35th entry throws std::length_error.
    void Insert(std::uint32_t subtype, gfx::SubObjVBO mesh);
    // Null when the table has no entry for the sub-type.
    gfx::SubObjVBO const* Find(std::uint32_t subtype) const;
    std::size_t size() const { return entries_.size(); }
    std::vector<std::pair<std::uint32_t, gfx::SubObjVBO>> const& entries() const { return entries_; }

private:
    std::vector<std::pair<std::uint32_t, gfx::SubObjVBO>> entries_;
};

struct lift_meshes_t {
    lift_mesh_table_t poles;
    lift_mesh_table_t end_poles;      // the first and last pole (the stations)
    lift_mesh_table_t cabin_bodies;   // cabins without their "line" and "window" parts
    lift_mesh_table_t cabin_hangers;  // only the "line" parts
    lift_mesh_table_t cabin_windows;  // only the "window" parts
    lift_mesh_table_t cabins;         // whole
    std::optional<gfx::SubObjVBO> bull_wheel;
    std::optional<gfx::SubObjVBO> small_wheel;
};

// The model's parts whose name contains `word` (keep) or those whose name contains none of `words`
// (drop), with the covered vertex range recomputed. Pure.
gfx::SubObjVBO KeepPartsNamed(gfx::SubObjVBO const& mesh, std::string_view word);
gfx::SubObjVBO DropPartsNamed(gfx::SubObjVBO const& mesh, std::initializer_list<std::string_view> words);

// Fills the body, hanger and window tables from the whole-cabin table.
void SplitCabinMeshes(lift_meshes_t& meshes);

// Builds every lift and power line of the scene info into the tree (poles, cable parts, wheels,
// cabins, then one lift entity each) and returns the cable ribbons' vertices, three floats each.
// Meshes missing from the tables leave their entities without collision shapes (poles) or with a
// box of the cabin's position alone (cabins). Pure apart from the tree.
std::vector<float> BuildLiftEntities(ns_scene::SceneInfo const& info, SceneProxy const& ground,
                                     lift_meshes_t const& meshes, EntityTree& tree);

// The lift indices whose ski-pass requirement `caught` meets: the requirement of a lift is that of
// the first lift of the list with its name. At most kMaxRunningLifts, ascending. Pure.
std::vector<std::uint64_t> RunningLifts(ns_scene::SceneInfo const& info, std::int64_t caught);

class LiftRenderer final : public GameItemRenderer<ns_framedata::LiftRenderData> {
public:
    LiftRenderer() : GameItemRenderer(EGameItemBaseType::Lift) {}
    void doLoadGL(GameItemRendererParams_Load& params) override;
    // The model files doLoadGL reads into empty buffers, in its order: what is parsed ahead for it.
    static std::vector<model_file_t> ModelFiles();
    void doEdited(GameItemRendererParams_Edited& params) override;
    void doFlushGL(GameItemRendererParams_FlushGL& params) override;

    // The tables, for loading in tests.
    lift_meshes_t& meshes() { return meshes_; }

private:
    void CreateRenderData(GameItemRendererParams_CreateRenderData& params,
                          ns_framedata::LiftRenderData& data) override;

    lift_meshes_t meshes_;
};

}  // namespace game
