/*
 * Places houses in the scene and draws them from models stored per sub-type. SetModel keeps each
 * model with its part ranges and its separate body and window meshes; AddBodies then turns items
 * into entities carrying a hash, the kept lights and collision capsules; CreateRenderData reads
 * that data for the visible houses. The position hash links the stages: it decides which lights
 * burn, which palette may apply and whether shutters are painted. Models must be set before
 * AddBodies runs, since an item without one gets no body.
 */
#include "game_src/renderers/house_renderer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <optional>
#include <random>
#include <string>

#include "game_src/environment/season_env.h"
#include "game_src/renderers/detail/game_item_renderer_impl.h"
#include "game_src/renderers/item_renderer_list.h"
#include "game_src/renderers/side_by_side_models.h"
#include "game_src/scene/game_item.h"
#include "game_src/scene/scene_header.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/session/random_sequences.h"
#include "game_src/session/session_info.h"
#include "game_src/update_context.h"
#include "gfx_src/mesh_map.h"
#include "gfx_src/mesh_parts.h"
#include "math_src/model_matrix.h"
#include "misc_src/live_file.h"
#include "util_src/log.h"
#include "util_src/string_util.h"

namespace game {
namespace {

using V3 = math::Vec3<float>;
using ns_entitydata::HouseEntityData;

// The order must match the values of EHousePart: MakeHousePartRanges stores a range at the word's
// position here, and RangeOf reads it back by the enum's value.
constexpr std::array<std::string_view, 8> kPartWords = {"wall",  "border", "roof", "window",
                                                        "lucka", "base",   "wood", "snow"};

vertex_range_key_t RangeOf(house_part_ranges_t const& ranges, EHousePart part) {
    return ranges[static_cast<std::size_t>(part)];
}

// Negative zero compares equal to zero but has other bits. Mapping both to 0 gives a house at x =
// -0.0 the same hash as one at x = 0.0.
std::uint64_t FloatBits(float v) {
    return v == 0.0f ? 0u : std::bit_cast<std::uint32_t>(v);
}

// Expects a unit fallback, which replaces a vector too short to be divided by its length.
V3 UnitOr(V3 v, V3 fallback) {
    float const l2 = math::length_sq(v);
    return l2 <= math::zero_length_sq ? fallback : v / std::sqrt(l2);
}

// Draws a value in [0, range) as the standard library's uniform distribution of libc++ does: the
// fewest low bits that cover the range, drawn again until below it. A range of one draws nothing.
std::uint32_t UniformBelow(std::mt19937& engine, std::uint32_t range) {
    if (range <= 1)
        return 0;
    // Using range - 1 keeps powers of two exact: a range of 4 needs 2 bits and the mask 3, while a
    // range of 5 needs 3 bits and the mask 7.
    std::uint32_t const bits = static_cast<std::uint32_t>(std::bit_width(range - 1));
    std::uint32_t const mask = bits >= 32 ? ~0u : (1u << bits) - 1u;
    // Rejecting values keeps the draw even, which a plain remainder would not. For a range of 5
    // the values 5, 6 and 7 are thrown away. More than half of the masked values always fit, so
    // fewer than two draws are needed on average, but each one advances the engine and shifts
    // later results.
    for (;;) {
        std::uint32_t const v = static_cast<std::uint32_t>(engine()) & mask;
        if (v < range)
            return v;
    }
}

std::vector<V3> TrianglePoints(gfx::ObjGroup const& part, math::Face const& f) {
    return {part.positions.at(f.a), part.positions.at(f.b), part.positions.at(f.c)};
}

// The wall parts' box in model space; none without wall parts.
std::optional<math::BoundingBox> WallBox(gfx::SubObjVBO const& model) {
    std::optional<math::BoundingBox> box;
    for (gfx::ObjGroup const& part : model.parts) {
        if (!util::to_lower_inplace(part.name).starts_with("wall"))
            continue;
        for (V3 const& p : part.positions) {
            // The first point seeds the box. Starting from a default box instead could pull the
            // model's origin into it.
            if (!box) {
                box = math::BoundingBox{.min = p, .max = p};
                continue;
            }
            box->min = {std::min(box->min.x, p.x), std::min(box->min.y, p.y), std::min(box->min.z, p.z)};
            box->max = {std::max(box->max.x, p.x), std::max(box->max.y, p.y), std::max(box->max.z, p.z)};
        }
    }
    return box;
}

}  // namespace

// Finds each part by the start of its lower-cased name, so "Wall_01" counts as a wall. A word that
// no part matches keeps a zero range, which CreateRenderData takes as nothing to paint.
house_part_ranges_t MakeHousePartRanges(gfx::SubObjVBO const& model, std::string_view subtype_name) {
    house_part_ranges_t ranges{};
    for (gfx::ObjGroup const& part : model.parts) {
        std::string const name = util::to_lower_inplace(part.name);
        if (name.size() < 4)
            continue;
        auto const word = std::find_if(kPartWords.begin(), kPartWords.end(),
                                       [&name](std::string_view w) { return name.starts_with(w); });
        if (word == kPartWords.end())
            continue;
        vertex_range_key_t& range = ranges[static_cast<std::size_t>(word - kPartWords.begin())];
        // Each word holds a single range, so a second part with the same word replaces the first
        // after this warning, and only the later part gets painted.
        if (range != vertex_range_key_t{})
            LOG_W << "Erroreous names for" << subtype_name << "range already set";
        range = {part.first_vertex, part.vertex_count};
    }
    return ranges;
}

// Read from right to left: scale, turn about x, turn about z, then move into place. The three
// scales are averaged, so (1, 2, 3) becomes 2 on each axis; a uniform scale keeps round shapes
// such as the collision capsules round.
math::Mat4 MakeHouseTransform(GameItem const& item) {
    float const s = (item.scale_.x + item.scale_.y + item.scale_.z) / 3.0f;
    math::Mat4 m = math::mat4_mul(math::mat4_translation(item.placed()), math::mat4_rotation_z(item.rot_z_));
    m = math::mat4_mul(m, math::mat4_rotation_x(item.rot_x_));
    return math::mat4_mul(m, math::mat4_scaling({s, s, s}));
}

// Only x and y enter the hash, so a house that is raised or lowered keeps its lights and colours,
// while one moved sideways may change them. Altering the mixing would reshuffle the houses of
// existing scenes.
std::uint64_t HousePositionHash(GameItem const& item) {
    constexpr std::uint64_t k = 0x9e3779b9u;
    std::uint64_t h = FloatBits(item.pos_.x) + k;
    h ^= FloatBits(item.pos_.y) + k + (h << 6) + (h >> 2);
    return h + k;
}

// Each triangle of a marker part gives one anchor at its centroid, so a light modelled as a quad
// of two triangles yields two lights. Unlike the painted parts, marker names are matched
// case-sensitively.
house_anchors_t HouseAnchors(gfx::SubObjVBO const& model, math::Mat4 const& m) {
    math::ModelMatrices block;
    math::make_model_matrices_inverse(block, m);
    std::array<float, 9> const& n = block.normal;  // row-major upper 3 x 3 of the inverse, transposed
    auto const normal_of = [&n](V3 v) {
        return V3{n[0] * v.x + n[3] * v.y + n[6] * v.z, n[1] * v.x + n[4] * v.y + n[7] * v.z,
                  n[2] * v.x + n[5] * v.y + n[8] * v.z};
    };
    house_anchors_t out;
    for (gfx::ObjGroup const& part : model.parts) {
        bool const light = part.name.starts_with("id_light");
        if (!light && !part.name.starts_with("id_chimney"))
            continue;
        for (math::Face const& f : part.faces) {
            std::vector<V3> const t = TrianglePoints(part, f);
            V3 const at = math::transform_point(m, (t[0] + t[1] + t[2]) / 3.0f);
            if (!light) {
                out.chimneys.push_back(at);
                continue;
            }
            // The winding sets the side the light faces: corners (0,0,0), (1,0,0), (0,1,0) give
            // +z. A triangle without area falls back to +z as well.
            V3 const local = UnitOr(math::cross(t[1] - t[0], t[2] - t[0]), {0.0f, 0.0f, 1.0f});
            out.lights.push_back({at, UnitOr(normal_of(local), {0.0f, 0.0f, 1.0f})});
        }
    }
    return out;
}

// Gives the light and chimney anchors of one item, not collision shapes. It reaches the models
// through the published renderer, so the result is empty until one is published and has a model
// for the sub-type.
house_anchors_t BuildHouseCollisionMesh(GameItem const& item) {
    auto const* houses = dynamic_cast<HouseRenderer const*>(PublishedHouseRenderer());
    gfx::SubObjVBO const* model = houses != nullptr ? houses->Model(item.subtype_) : nullptr;
    if (model == nullptr)
        return {};
    return HouseAnchors(*model, MakeHouseTransform(item));
}

// Shuffles the lights and then cuts the tail, so the hash decides both which lights survive and
// how many. The engine's sequence is fixed by the C++ standard and UniformBelow replaces the
// library's distribution, whose results may differ between implementations, so a house keeps the
// same lights everywhere.
std::vector<HouseLight> KeptHouseLights(std::vector<HouseLight> lights, std::uint64_t hash) {
    std::size_t const n = lights.size();
    std::mt19937 engine(static_cast<std::uint32_t>(hash % 50723u));
    // Written as k + 1 < n because n - 1 would wrap around for an empty list.
    for (std::size_t k = 0; k + 1 < n; ++k) {
        std::uint32_t const j = UniformBelow(engine, static_cast<std::uint32_t>(n - k));
        if (j != 0)
            std::swap(lights[k], lights[k + j]);
    }
    double const d = RandomDoubleAt(hash % kRandomTableSize);
    // How many lights go dark: none of one, one of two in a quarter of the cases, one of three in
    // three quarters, one of four or five, and a third from six on. Seven lights lose 7 / 3 = 2
    // and keep five.
    std::size_t const off = n <= 1   ? 0
                            : n == 2 ? (d < 0.25 ? 1 : 0)
                            : n == 3 ? (d < 0.75 ? 1 : 0)
                            : n <= 5 ? 1
                                     : n / 3;
    lights.resize(n - off);
    return lights;
}

// Rings the wall box with upright capsules. A box of 6 x 4 x 3 m gives r = 1 and axis sides of 4,
// 2, 4 and 2 m, hence twelve posts whose axes run from 1 m to 2 m above its bottom. The sizes are
// taken in model space, and m then places and scales each capsule.
std::vector<math::Capsule> HouseCollisionCapsules(gfx::SubObjVBO const& model, math::Mat4 const& m) {
    std::optional<math::BoundingBox> const box = WallBox(model);
    if (!box)
        return {};
    V3 const size = box->max - box->min;
    float const r = std::min({1.0f, 0.5f * size.x, 0.5f * size.y, 0.5f * size.z});
    // A wall box that is flat along any axis has no room for a capsule, and r = 0 would also break
    // the division below.
    if (!(r > 0.0f))
        return {};
    // Posts flush with the walls, their axes r inside, at most r apart: between two posts the wall
    // gives in by less than 0.14 r. Rejected: one fat capsule per house, which bulges far out of a
    // wall that is lower than the house is deep.
    V3 const lo = box->min + V3{r, r, r}, hi = box->max - V3{r, r, r};
    std::array<V3, 4> const corners = {V3{lo.x, lo.y, 0.0f}, V3{hi.x, lo.y, 0.0f}, V3{hi.x, hi.y, 0.0f},
                                       V3{lo.x, hi.y, 0.0f}};
    std::vector<math::Capsule> out;
    for (std::size_t side = 0; side < 4; ++side) {
        V3 const a = corners[side], b = corners[(side + 1) % 4];
        float const length = math::length(b - a);
        // When r is half the box's width, two corners coincide and the length is 0. At least one
        // step still sets a post there and keeps the division by steps valid.
        int const steps = std::max(1, static_cast<int>(std::ceil(length / r)));
        // The end corner is left out because the next side starts with it; including it would
        // double the corner posts.
        for (int i = 0; i < steps; ++i) {
            V3 const p = a + (b - a) * (static_cast<float>(i) / static_cast<float>(steps));
            // For low walls r is half the height and both axis ends meet. The max stops rounding
            // from putting the upper end below the lower one.
            out.push_back(
                math::TransformCapsule(m, {V3{p.x, p.y, lo.z}, V3{p.x, p.y, std::max(lo.z, hi.z)}, r}));
        }
    }
    return out;
}

std::vector<V3> HouseChimneyPoints(std::span<GameItem const> items) {
    std::vector<V3> out;
    for (GameItem const& item : items) {
        if (GetBaseTypeOfEntityType(item.subtype_) != EGameItemBaseType::House)
            continue;
        house_anchors_t const a = BuildHouseCollisionMesh(item);
        out.insert(out.end(), a.chimneys.begin(), a.chimneys.end());
    }
    return out;
}

template class GameItemRenderer<ns_framedata::HouseRenderData>;

// Withdrawing the pointer keeps BuildHouseCollisionMesh from reaching a destroyed renderer.
HouseRenderer::~HouseRenderer() {
    WithdrawHouseRenderer(this);
}

// Calling this again for a sub-type replaces all four of its entries together, which keeps them in
// step. CreateRenderData puts the addresses of the stored meshes into batch keys, so the entries
// must outlive the batches made from them.
void HouseRenderer::SetModel(EGameItemSub sub, gfx::SubObjVBO const& model) {
    std::string const& name = GetEntityTypeNames()[to_index(sub)];
    house_models_.insert_or_assign(sub, model);
    part_ranges_.insert_or_assign(sub, MakeHousePartRanges(model, name));
    body_models_.insert_or_assign(sub, gfx::MeshParts::ExcludeByNames(model, {"snow", "window"}));
    window_models_.insert_or_assign(sub, gfx::MeshParts::FindByName(model, "window"));
    // Makes palettes available even when models are set without doLoadGL, since ChooseHouseColors
    // needs a list that is not empty.
    if (color_combinations_.empty())
        color_combinations_ = MakeHouseColorCombinations();
}

gfx::SubObjVBO const* HouseRenderer::Model(EGameItemSub sub) const {
    auto const found = house_models_.find(sub);
    return found == house_models_.end() ? nullptr : &found->second;
}

namespace {

std::vector<std::string const*> HouseModelNames(std::span<EGameItemSub const> subs) {
    std::vector<std::string const*> names;
    for (EGameItemSub const sub : subs)
        names.push_back(&GetEntityTypeNames()[to_index(sub)]);
    return names;
}

model_reading_t HouseModelReading(std::string const&) { return model_reading_t{}; }

}  // namespace

// Uses the same names and the same reading as doLoadGL, so both ask for the same models in the
// same manner. A change to one has to be made in the other.
std::vector<model_file_t> HouseRenderer::ModelFiles() {
    return SideBySideModelFiles(HouseModelNames(GetEntityTypesOfBaseType(EGameItemBaseType::House)),
                                HouseModelReading);
}

void HouseRenderer::doLoadGL(GameItemRendererParams_Load& params) {
    std::vector<EGameItemSub> const subs = GetEntityTypesOfBaseType(EGameItemBaseType::House);
    // A sub-type without a model file is not drawn (the demo content models every one).
    std::vector<gfx::SubObjVBO const*> const meshes = LoadModelsSideBySide(
        params.mesh_caches.GetOrInsert("vnf"), HouseModelNames(subs), HouseModelReading, params.models_ahead);
    for (std::size_t i = 0; i < subs.size(); ++i)
        if (meshes[i] != nullptr)
            SetModel(subs[i], *meshes[i]);
    color_combinations_ = MakeHouseColorCombinations();
}

void HouseRenderer::doEdited(GameItemRendererParams_Edited& params) {
    AddBodies(params.gameitems, params.entity_tree);
}

// One matrix serves the bounds, anchors, capsules and stored transform, so they stay aligned.
// Items without a model are skipped, so the returned ids follow the items' order but need not
// match their indices.
std::vector<std::uint32_t> HouseRenderer::AddBodies(std::span<GameItem const> items, EntityTree& tree) const {
    std::vector<std::uint32_t> ids;
    for (GameItem const& item : items) {
        auto const model = house_models_.find(item.subtype_);
        if (model == house_models_.end())
            continue;
        math::Mat4 const m = MakeHouseTransform(item);
        house_anchors_t const anchors = HouseAnchors(model->second, m);
        auto data = std::make_unique<HouseEntityData>();
        // The hash has to be set first, because the next line uses it to choose the lights.
        data->hash_ = HousePositionHash(item);
        data->lights_ = KeptHouseLights(anchors.lights, data->hash_);
        auto const colorization = item.properties_.find("colorization");
        data->object_colors_ =
            colorization != item.properties_.end() && colorization->second == "ObjectColors";
        std::uint32_t const id =
            tree.AddBody(item.subtype_, TransformedMeshBounds(m, model->second), std::nullopt, m);
        Entity& e = tree.entity(id);
        e.data_ = std::move(data);
        for (math::Capsule const& c : HouseCollisionCapsules(model->second, m))
            e.shapes_.push_back(
                collision_shape_t{.geometry = c, .direction = {0.0f, 1.0f, 0.0f}, .speed = 0.0f});
        ids.push_back(id);
    }
    return ids;
}

void HouseRenderer::CreateRenderData(GameItemRendererParams_CreateRenderData& params,
                                     ns_framedata::HouseRenderData&) {
    // These statics are read once, on the first call, so later configuration changes do not reach
    // the light colours.
    static math::Vec4<float> const light_a = misc::live_file::get_vec4("render.house.light_color_a", {});
    static math::Vec4<float> const light_b = misc::live_file::get_vec4("render.house.light_color_b", {});
    SessionInfo const& info = params.sessioninfo;
    immortal_data_t const& d = info.context_.immortal_.Data();
    // Without a current scene the name is empty, matches no mountain, and leaves the palette to
    // the hash.
    std::string_view const scene = d.current_scene_ ? std::string_view(d.current_scene_->firstname_) : "";
    float const k = info.session_state_.light_.material_color_scale_;
    EnvMaterial const& emissive = d.season_env_.base_material_emissive_;
    // Points from the camera's target back to the eye, that is, towards the viewer.
    V3 const view = UnitOr(info.camera_.eye - info.camera_.target, {0.0f, 0.0f, 1.0f});
    EnvMaterial const glass{.color_ = {1.0f, 0.0f, 0.0f, 1.0f},
                            .alpha_ = 1.0f,
                            .emission_ = 1.0f,
                            .sunSpecular_ = 1.0f,
                            .sunShine_ = 1.0f};

    for (std::uint32_t const id : params.visible) {
        Entity const& e = params.entities[id];
        auto const* data = dynamic_cast<HouseEntityData const*>(e.data_.get());
        auto const model = house_models_.find(e.subtype_);
        if (data == nullptr || model == house_models_.end() || !e.transform_)
            continue;
        math::Mat4 const& t = *e.transform_;
        // Comes before the occlusion_only test on purpose: a house listed there still acts as an
        // occluder but adds nothing to the drawn batches.
        AddOcclusionInstance(params.occlusion_batches, params.occlusion_camera, &model->second, t, 1.0f);
        if (ContainsSortedIndex(params.occlusion_only, id))
            continue;
        math::ModelMatrices block;
        math::make_model_matrices(block, t);
        HouseColorCombination const& c =
            ChooseHouseColors(color_combinations_, e.subtype_, scene, data->hash_);

        if (auto const w = window_models_.find(e.subtype_);
            w != window_models_.end() && !w->second.parts.empty())
            AddMaterialInstance(params.material_batches,
                                MaterialBatchKey{.first_group = 0,
                                                 .opaque = 0,
                                                 .mesh = &w->second,
                                                 .fixed_param = 1,
                                                 .material = glass,
                                                 .part_colours = 1},
                                block);
        // Such a house is drawn as one body mesh with its parts' own colours, so the palette does
        // not touch it. Other houses are painted range by range, and the ranges for roof and snow
        // are not drawn there.
        if (data->object_colors_) {
            AddMaterialInstance(params.material_batches,
                                MaterialBatchKey{.first_group = 1,
                                                 .opaque = 1,
                                                 .mesh = &body_models_.at(e.subtype_),
                                                 .material = emissive,
                                                 .part_colours = 1},
                                block);
        } else {
            house_part_ranges_t const& q = part_ranges_.at(e.subtype_);
            auto const paint = [&](EHousePart part, V3 colour) {
                vertex_range_key_t const range = RangeOf(q, part);
                if (range.count != 0)
                    AddColouredInstance(params.coloured_batches, range, colour * k, block);
            };
            paint(EHousePart::Border, c.border);
            paint(EHousePart::Wall, c.wall);
            paint(EHousePart::Base, c.base);
            paint(EHousePart::Wood, c.wood);
            // KeptHouseLights tests the same table entry, so the two choices are linked: a house
            // that loses one of two lights drew a value below 0.25 and therefore has its shutters
            // painted too.
            if (RandomDoubleAt(data->hash_ % kRandomTableSize) < 0.5)
                paint(EHousePart::Lucka, c.border);
        }

        for (std::size_t m = 0; m < data->lights_.size(); ++m) {
            HouseLight const& light = data->lights_[m];
            // Blends four parts of the light's normal with one part of the view direction, turning
            // the quad slightly towards the viewer. A normal of +x seen from +z gives (0.8, 0,
            // 0.2), about (0.97, 0, 0.24) once normalised.
            V3 const dir = UnitOr(view + (light.normal - view) * 0.8f, {0.0f, 0.0f, 1.0f});
            math::Mat4 const q =
                math::mat4_mul(math::mat4_mul(math::mat4_translation(light.position),
                                              math::rotation_between({0.0f, 0.0f, 1.0f}, dir)),
                               math::mat4_scaling({2.5f, 2.5f, 2.5f}));
            // The entity id and light index fix the blend, so a light does not flicker between
            // frames. Neighbouring ids share entries: light 1 of entity 10 gets the same colour as
            // light 0 of entity 11.
            float const u = RandomFloatAt((id + m) % kRandomTableSize);
            math::Vec4<float> const colour = light_a + (light_b - light_a) * u;
            AddBeamToNamedBatch(params.beam_batches, "lights_fade_r",
                                MakeMatrixQuad(q, colour, {0.0f, 0.0f, 0.5f, 0.5f}, std::nullopt));
        }
    }
}

}  // namespace game
