/*
 * Turns the moving characters of a scene into things to draw and to collide with. Loading fills
 * one model map for the animated kinds and one for the static ones. The edit pass looks each new
 * character up in those maps to give it a collision shape and a box, so loading has to come first.
 * The frame pass looks up the same maps, builds each matrix from the character's current position,
 * heading and distance travelled, and sends static figures to the shared batches and animated ones
 * to lists per kind. Labels go out on the way, as text in a 2D layer.
 */
#include "game_src/renderers/npc_renderer.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "game_src/environment/season_env.h"
#include "game_src/events/event_history.h"
#include "game_src/npc/npc_looks.h"
#include "game_src/player/player_state.h"
#include "game_src/renderers/detail/game_item_renderer_impl.h"
#include "game_src/renderers/model_prefetch.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/scene/game_item.h"
#include "game_src/session/game_data.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/session/session_info.h"
#include "game_src/texts/text_dictionary.h"
#include "game_src/update_context.h"
#include "gfx_src/fonts.h"
#include "gfx_src/mesh_map.h"
#include "gfx_src/obj_loader.h"
#include "gfx_src/text_layout.h"
#include "kestel_src/assets.h"
#include "loc_src/languages.h"
#include "math_src/bounds.h"
#include "math_src/camera.h"
#include "math_src/model_matrix.h"
#include "math_src/remap.h"
#include "util_src/log.h"
#include "util_src/parallel.h"
#include "util_src/string_util.h"

namespace game {
namespace {

using ns_entitydata::NPCData;
using ns_framedata::NPCInstanceLists;
using ns_framedata::NPCRenderData;

// Used for both the drawn matrix and the collision shape, so figures and the bodies the player
// touches stay the same size.
constexpr float kFigureScale = 1.33f;
constexpr std::string_view kBodyMaterial = "npc_npctest";

// Matrices here are row-major and act on column vectors, so a positive angle turns +x towards +y:
// a quarter turn takes (1, 0, 0) to (0, 1, 0).
math::Mat4 TurnAboutZ(float a) {
    float const c = std::cos(a), s = std::sin(a);
    return math::Mat4{{c, -s, 0, 0, s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
}

// A positive angle turns +y towards +z, which tips a model looking along +y upwards at the front.
math::Mat4 TurnAboutX(float a) {
    float const c = std::cos(a), s = std::sin(a);
    return math::Mat4{{1, 0, 0, 0, 0, c, -s, 0, 0, s, c, 0, 0, 0, 0, 1}};
}

// The body transform without sway or scale: the box of the model as it stands.
math::Mat4 BodyTransform(NPCData const& data) {
    // Models look along +y, so heading pi/2 needs no turn, and heading 0 turns by -pi/2, which
    // points the figure along +x.
    math::Mat4 m = TurnAboutZ(data.heading_ - 1.5707964f);
    m.m[3] = data.position_.x;
    m.m[7] = data.position_.y;
    m.m[11] = data.position_.z;
    return m;
}

// Whether labels are hidden for the whole frame: a challenge, a lift ride, the open menu or a popup,
// or the game's label switch.
bool LabelsHidden(SessionInfo const& info) {
    EventHistory const& h = info.event_history_;
    return h.ActiveChallengePayload() != nullptr || h.ActiveLiftRidePayload() != nullptr || h.IsMenuOpen() ||
           h.IsPopupOpen() || (info.context_.immortal_.Data().flag_.load(std::memory_order_relaxed) & 1) != 0;
}

// Places one character's label above the top of its box, faded by its distance from the first
// player. Whether labels are wanted at all is the caller's decision; this only drops those that
// cannot be laid out or would be too faint.
void PushLabel(GameItemRendererParams_CreateRenderData& params, Entity const& e, NPCData const& data) {
    SessionInfo const& info = params.sessioninfo;
    // The 2D layers' space; a platform that reports no screen (headless) draws into the drawable.
    math::Vec2<std::int32_t> screen = info.game_data_.screen_size_;
    // One bad dimension replaces both, so width and height always come from the same source.
    if (screen.x <= 0 || screen.y <= 0)
        screen = {static_cast<std::int32_t>(info.game_data_.drawable_size_.x),
                  static_cast<std::int32_t>(info.game_data_.drawable_size_.y)};
    if (screen.x <= 0 || screen.y <= 0 || gfx::Fonts::loaded_count() == 0)
        return;
    math::Vec3<float> const anchor{e.box_.centre.x, e.box_.centre.y, e.box_.max.z};
    float const distance = math::length(anchor - GetPlayerCenterPosition(info.players_[0]));
    // Full strength of 0.8 up to distance 10, gone at 20; at 15 the label has alpha 0.4.
    float const alpha = math::remap_clamped(distance, 10.0f, 20.0f, 0.8f, 0.0f);
    // Written as a negation so that a NaN alpha also drops the label.
    if (!(alpha > 0.01f))
        return;
    std::u32string text = U"\"";
    text += data.knocked_ != 0 ? std::u32string(U"...") : TranslateKey(data.label_key_);
    text += U"\"";
    math::Vec2<float> const at = info.camera_.WorldToScreen(anchor);
    float const w = static_cast<float>(screen.x), h = static_cast<float>(screen.y);
    gfx::TextDrawItem item;
    // The projected anchor is a fraction of the screen, scaled here to its size. The label is
    // lifted by 0.04 of the height, which is 40 on a screen 1000 high.
    gfx::LayoutText(item, text.data(), text.size(),
                    ns_loc::font_for_language(BoundDisplayLanguage().value_or(0), "contrailone"),
                    {at.x * w, (at.y - 0.04f) * h}, screen.x, screen.y, {0.9f, 1.0f, 0.9f}, 0.04f * h, alpha,
                    gfx::TextPlacement(gfx::ETextOffsetSource::TopLeft, gfx::ETextCenterMode::Both));
    item.shadow_offset = {1, 1};
    item.shadow_alpha_factor = 1.0f;
    params.layers[1].texts.push_back(std::move(item));
}

}  // namespace

// The pointer leads into the renderer's own model map; the render data does not own the mesh.
gfx::SubObjVBO const* NPCRenderData::AnimatedMesh(EGameItemSub sub) const {
    for (auto const& [kind, mesh] : animated_meshes_)
        if (kind == sub)
            return mesh;
    return nullptr;
}

std::string NPCStaticModelFile(EGameItemSub sub) {
    std::string name = GetEntityTypeLowerName(sub);
    // For example, "npc_x_car" becomes "standing_x_car.obj", while "npc_x" simply becomes
    // "npc_x.obj".
    if (util::icontains(name, "_car") || util::icontains(name, "_snowgroomer"))
        name = util::ReplaceAllCopy(name, "npc_", "standing_");
    return name + ".obj";
}

namespace {

// A drawn NPC kind and the model file it reads.
struct npc_model_kind_t {
    EGameItemSub sub{};
    // Points into the entity type name table, so it relies on that table staying in place.
    std::string const* name = nullptr;
    model_file_t file;
};

// The one list of kinds, files and formats that both the prefetch list and the loader walk, which
// keeps their order and file names in step.
std::vector<npc_model_kind_t> NPCModelKinds() {
    std::vector<npc_model_kind_t> kinds;
    for (EGameItemSub const sub : GetEntityTypesOfBaseType(EGameItemBaseType::NPC)) {
        std::string const& name = GetEntityTypeNames()[to_index(sub)];
        // Case-sensitive: kinds with "Control" in their name get no model here. The others read a
        // file named in original case if animated, in lower case if static.
        if (name.find("Control") != std::string::npos)
            continue;
        bool const animated = IsAnimatedNPCSub(sub);
        kinds.push_back({.sub = sub,
                         .name = &name,
                         .file = {.file = animated ? name + ".obj" : NPCStaticModelFile(sub),
                                  .format = animated ? EModelFormat::ThreeFrames : EModelFormat::Obj}});
    }
    return kinds;
}

}  // namespace

std::vector<model_file_t> NPCRenderer::ModelFiles() {
    std::vector<model_file_t> files;
    // Skips files the assets lack, as the loader does, so nothing is parsed ahead that the loader
    // would not ask for.
    for (npc_model_kind_t& k : NPCModelKinds())
        if (kestel::assets::can_find_vpath(k.file.file))
            files.push_back(std::move(k.file));
    return files;
}

// Works in three stages: choose the kinds, read their models, then add them to the buffers. Only
// the middle stage runs through the parallel loop, and there each task writes just its own
// element.
npc_models_t LoadNPCModels(gfx::MeshMap& meshes, ModelPrefetch* ahead) {
    struct kind_t {
        EGameItemSub sub{};
        std::string name;
        bool animated = false;
        std::optional<model_file_t> file;  // none when the buffer already holds the mesh
        std::optional<gfx::ObjVBO> model;
    };
    std::vector<kind_t> kinds;
    for (npc_model_kind_t& k : NPCModelKinds()) {
        std::string const& name = *k.name;
        bool const animated = k.file.format == EModelFormat::ThreeFrames;
        std::optional<model_file_t> file = std::move(k.file);
        // A mesh already in its buffer needs no file, so it is neither looked for in the assets
        // nor read again; the last stage fetches it by name.
        if (meshes.GetOrInsert(animated ? "3f" : "vnf").Find(name) != nullptr)
            file.reset();
        else if (!kestel::assets::can_find_vpath(file->file)) {
            LOG_W << "NPC model" << file->file << "missing: no" << name << "drawn";
            continue;
        }
        kinds.push_back(
            {.sub = k.sub, .name = name, .animated = animated, .file = std::move(file), .model = {}});
    }
    // The models are independent and each loads on one thread (welding, repair, smoothing), so they
    // load side by side (or were parsed ahead, and are only waited for); they enter the shared buffers
    // afterwards, in the order above, so the buffers' bytes do not depend on which finished first.
    std::optional<util::par_inline_scope> serial;
    // Held in an optional of the whole function, because a scope made inside the if would end
    // before the loop it is meant to cover.
    if (ahead != nullptr)
        serial.emplace();
    util::par_foreach(kinds.begin(), kinds.end(), [ahead](kind_t& k) {
        if (k.file)
            k.model = ReadModelFile(ahead, *k.file);
    });
    npc_models_t models;
    for (kind_t& k : kinds) {
        gfx::MultiObjVBO& buffer = meshes.GetOrInsert(k.animated ? "3f" : "vnf");
        // An empty model means the buffer already held this mesh. The maps then store a copy of
        // the mesh record, not a reference into the buffer.
        gfx::SubObjVBO const& mesh = k.model ? buffer.AddMesh(k.name, std::move(*k.model)) : buffer.Get(k.name);
        if (k.animated)
            models.animated.insert_or_assign(k.sub, mesh);
        else
            AddStandingModel(models.statics, k.sub, mesh);
    }
    return models;
}

// The sway acts first, in the model's own axes, then the heading, then the position, so a figure
// rocks about its own x axis whichever way it faces.
math::Mat4 NPCModelMatrix(NPCData const& data, float sway) {
    math::Mat4 m = math::mat4_mul(BodyTransform(data), TurnAboutX(sway));
    // Scales the upper 3x3 part only. The translation in elements 3, 7 and 11 stays as it is, so
    // the figure grows about its position: an unswayed model point at height 1 lands 1.33 above
    // it.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            m.m[row * 4 + col] *= kFigureScale;
    return m;
}

// The result stays in model space, without heading or position. Scaling is uniform, so the
// capsule's radius takes the same factor as its end points: 0.3 becomes 0.399.
npc_body_model_t NPCFigureBodyModel(gfx::SubObjVBO const& mesh) {
    npc_body_model_t model{.points = math::box_corners(mesh.bounds), .capsule = mesh.capsule};
    for (math::Vec3<float>& p : model.points)
        p = p * kFigureScale;
    model.capsule.a = model.capsule.a * kFigureScale;
    model.capsule.b = model.capsule.b * kFigureScale;
    model.capsule.radius *= kFigureScale;
    return model;
}

// Generates the template's members for this render data here, from the definitions in the detail
// header.
template class GameItemRenderer<NPCRenderData>;

void NPCRenderer::doLoadGL(GameItemRendererParams_Load& params) {
    models_ = LoadNPCModels(params.mesh_caches, params.models_ahead);
}

// The character's record is changed through its base pointer before the entity is moved into the
// output list, so nothing may touch the entity after the push.
void NPCRenderer::doEdited(GameItemRendererParams_Edited& params) {
    std::vector<pending_entity_t> characters =
        MakeNPCEntities(params.gameitems, params.height_query, params.random_cursor);
    for (pending_entity_t& character : characters) {
        auto* data = dynamic_cast<NPCData*>(character.data_.get());
        gfx::SubObjVBO const* mesh = nullptr;
        if (auto const a = models_.animated.find(character.subtype_); a != models_.animated.end())
            mesh = &a->second;
        else if (auto const s = models_.statics.models.find(character.subtype_); s != models_.statics.models.end())
            mesh = &s->second;
        if (data != nullptr && mesh != nullptr) {
            data->body_model_ = NPCFigureBodyModel(*mesh);
            // The box is taken at zero sway; the rocking of the drawn figure is not part of it.
            character.box_ = TransformedModelBounds(*mesh, NPCModelMatrix(*data, 0.0f));
        }
        // A character without a model is still added, with the box it was made with.
        params.new_entities.push_back(std::move(character));
    }
}

void NPCRenderer::CreateRenderData(GameItemRendererParams_CreateRenderData& params, NPCRenderData& data) {
    // The render data is reused, so old instances are cleared before the early return; otherwise a
    // frame with nothing visible would still draw the last ones. The kinds stay as keys with empty
    // lists.
    for (auto& [sub, lists] : data.main_instances_)
        lists.clear();
    for (auto& [sub, lists] : data.occlusion_instances_)
        lists.clear();
    if (params.visible.empty())
        return;
    SessionInfo const& info = params.sessioninfo;
    bool const labels_hidden = LabelsHidden(info);
    SeasonEnv const& season = info.context_.immortal_.Data().season_env_;
    EnvMaterial const& body_material = season.MaterialOrBase(kBodyMaterial);
    EnvMaterial const& glow_material = season.base_material_emissive_;

    for (std::uint32_t const id : params.visible) {
        Entity const& e = params.entities[id];
        auto const* npc = dynamic_cast<NPCData const*>(e.data_.get());
        // The negated test also skips a NaN. An inactive character gets no label, no shadow and no
        // figure.
        if (npc == nullptr || !(npc->active_ > 0.0f))
            continue;
        // The lookup needs the occlusion-only list to be sorted by index.
        bool const occlusion_only = ContainsSortedIndex(params.occlusion_only, id);
        if (!labels_hidden && !npc->label_key_.empty() && !info.event_history_.IsTelescopeActive())
            PushLabel(params, e, *npc);

        // The pose follows the distance travelled and not the clock, so the steps keep pace with
        // the movement.
        npc_walk_pose_t const pose = NPCWalkPose(e.subtype_, npc->distance_travelled_);
        math::Mat4 const m = NPCModelMatrix(*npc, pose.sway);

        if (auto const a = models_.animated.find(e.subtype_); a != models_.animated.end()) {
            // Inserting at the lower bound keeps the list sorted by kind with one entry per kind.
            auto const at = std::lower_bound(data.animated_meshes_.begin(), data.animated_meshes_.end(), e.subtype_,
                                             [](auto const& entry, EGameItemSub s) { return entry.first < s; });
            if (at == data.animated_meshes_.end() || at->first != e.subtype_)
                data.animated_meshes_.insert(at, {e.subtype_, &a->second});
            else
                at->second = &a->second;  // the models may have been replaced since (tests)
            // Every push below must be matched in the other lists of the same pass, because one
            // index stands for one instance. The shadow lists carry view matrices and the drawn
            // lists carry model records, while colour and frame value go into both.
            NPCInstanceLists& shadow = FindOrInsertBatch(data.occlusion_instances_, e.subtype_);
            shadow.instance_colors_.push_back(npc->tint_);
            shadow.view_model_matrices_.push_back(
                math::mat4_transpose(math::mat4_mul(params.occlusion_camera.view_projection, m)));
            shadow.frame_values_.push_back(pose.frame);
            // Comes after the shadow pushes, so a character outside the main view still casts its
            // shadow.
            if (occlusion_only)
                continue;
            NPCInstanceLists& drawn = FindOrInsertBatch(data.main_instances_, e.subtype_);
            math::ModelMatrices block;
            math::make_model_matrices(block, m);
            drawn.instance_colors_.push_back(npc->tint_);
            drawn.model_records_.push_back(block);
            drawn.frame_values_.push_back(pose.frame);
            continue;
        }

        auto const body = models_.statics.models.find(e.subtype_);
        if (body == models_.statics.models.end())
            continue;
        // Only the body mesh goes into the occlusion batches; the window and glow parts are added
        // to the material batches alone.
        AddOcclusionInstance(params.occlusion_batches, params.occlusion_camera, &body->second, m, 1.0f);
        if (occlusion_only)
            continue;
        math::ModelMatrices block;
        math::make_model_matrices(block, m);
        AddWindowAndGlowInstances(params.material_batches, models_.statics, e.subtype_, glow_material, block);
        // The key holds the address of the renderer's own mesh record, so the models must stay in
        // place until the batches are drawn.
        AddMaterialInstance(params.material_batches,
                            MaterialBatchKey{.first_group = 1, .opaque = 1, .mesh = &body->second, .fixed_param = 1,
                                             .material = body_material, .part_colours = 1},
                            block);
    }
}

}  // namespace game
