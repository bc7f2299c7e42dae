/*
 * Turns placed net items into bodies and shared fabric triangles, then turns the visible bodies
 * into draw batches. BuildNetEntities groups items by sub-type, splits each group into polylines
 * and passes these to the fabric or fence builders. doEdited packs the fabric triangles of all
 * three poses into one buffer and stores it in the scene data under kNetFabricsName; doFlushGL and
 * CreateRenderData find it there by the same name. doLoadGL fills models_, which doEdited reads
 * for the pole height and CreateRenderData for meshes, so it has to run first for real model sizes
 * to count.
 */
#include "game_src/renderers/net_renderer.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>

#include "game_src/renderers/detail/game_item_renderer_impl.h"
#include "game_src/renderers/model_prefetch.h"
#include "game_src/renderers/net_builders.h"
#include "game_src/scene/game_item.h"
#include "game_src/scene/scene_data.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/session/session_info.h"
#include "game_src/update_context.h"
#include "gfx_src/mesh_map.h"
#include "gfx_src/multi_obj_vbo.h"
#include "gfx_src/obj_loader.h"
#include "gl_src/gl_headers.h"
#include "gl_src/gl_vbo_holder.h"
#include "math_src/direction.h"
#include "math_src/frustum.h"
#include "math_src/polyline.h"
#include "util_src/parallel.h"
#include "util_src/string_util.h"

namespace game {
namespace {

using V3 = math::Vec3<float>;
using S = EGameItemSub;
using ns_entitydata::NetData;
using ns_entitydata::NetPole;
using ns_framedata::NetFabricDraw;
using ns_framedata::NetRenderData;
using net_renderer_util::point_scale_map_t;

// The nine fabric sub-types in the order their nets are built.
constexpr std::array<S, 9> kFabricOrder = {S::Net_Blue0, S::Net_Blue1,   S::Net_Blue2,   S::Net_Red0,   S::Net_Red1,
                                           S::Net_Red2,  S::Net_Orange0, S::Net_Orange1, S::Net_Orange2};

// Net items closer than this to another of their sub-type belong to the same polyline.
constexpr float kClusterRadius = 20.0f;

// One sub-type's work. `items` borrows pointers into the caller's item vector, which must not be
// resized while groups exist; BuildGroup derives the other two fields from it.
struct group_result_t {
    std::vector<GameItem const*> items;
    point_scale_map_t scales;
    std::vector<std::vector<V3>> polylines;
};

// Touches nothing but its own group, which is what lets BuildNetEntities run it in parallel. Where
// two items share an anchor, emplace keeps the first one's scale. Scale (1, 2, 3) is stored as its
// mean, 2.
void BuildGroup(group_result_t& g) {
    g.scales.max_load_factor(0.9f);
    g.scales.reserve(static_cast<std::size_t>(std::ceil(static_cast<double>(g.items.size()) / 0.9)));
    std::vector<V3> anchors;
    anchors.reserve(g.items.size());
    for (GameItem const* item : g.items) {
        V3 const p = item->placed();
        anchors.push_back(p);
        g.scales.emplace(p, (item->scale_.x + item->scale_.y + item->scale_.z) / 3.0f);
    }
    for (std::vector<V3> const& cluster : math::cluster_points(std::move(anchors), kClusterRadius))
        g.polylines.push_back(math::chain_points(cluster));
}

net_renderer_util::net_radiuses_mul_t ToMultipliers(net_text_choice_t const& c) { return {c.first, c.second}; }

// The instance of a drawn pole: its matrices, optionally lifted.
math::ModelMatrices PoleMatrices(NetPole const& pole, float lift) {
    math::ModelMatrices block;
    block.model = pole.model;
    // m[11] is the z translation. Moving a model does not change its normals, so the pole's stored
    // normal matrix is reused as it is.
    block.model.m[11] += lift;
    block.model_t = math::mat4_transpose(block.model);
    block.normal = pole.normal;
    return block;
}

}  // namespace

template class GameItemRenderer<NetRenderData>;

// An index into models_, whose order is that of kNetModelFiles. 0 is the fabric pole and 1 the
// wall stone; Wood, WhiteWood, RedWood and Birch share 2 and differ by material in
// CreateRenderData. Reordering the file table means changing these numbers too.
std::size_t NetModelForMaterial(ENetPoleMaterial material) {
    switch (material) {
    case ENetPoleMaterial::Plank:
        return 3;
    case ENetPoleMaterial::MetalPipe:
        return 4;
    case ENetPoleMaterial::MetalFence:
        return 5;
    default:
        return 2;
    }
}

// Overwrites only what the text mentions, so calling it for one item after another lets later
// texts override earlier ones and keeps the rest.
void ApplyNetItemText(std::string const& text, net_text_choice_t& choice) {
    if (text.empty())
        return;
    static constexpr std::array<std::pair<char const*, ENetPoleMaterial>, 6> kKeywords{{
        {"birch", ENetPoleMaterial::Birch},
        {"metalpipe", ENetPoleMaterial::MetalPipe},
        {"whitewood", ENetPoleMaterial::WhiteWood},
        {"metalfence", ENetPoleMaterial::MetalFence},
        {"redwood", ENetPoleMaterial::RedWood},
        {"plank", ENetPoleMaterial::Plank},
    }};
    // The table's order decides, not the text's: a text with both "plank" and "birch" gives Birch.
    for (auto const& [word, material] : kKeywords)
        if (util::icontains(text, word)) {
            choice.material = material;
            break;
        }
    std::vector<float> numbers;
    for (std::string const& token : util::split(text, " ")) {
        // Accepts tokens made of digits, '-' and '.' alone, so "1e3" and "+2" are passed over. An
        // empty token also gets through, as all_of is true for it, and is left to stof_opt.
        bool const numeric = std::all_of(token.begin(), token.end(), [](char c) {
            return (c >= '0' && c <= '9') || c == '-' || c == '.';
        });
        if (!numeric)
            continue;
        if (std::optional<float> const v = util::stof_opt(token))
            numbers.push_back(*v);
    }
    // A single number leaves `second` as it was, and numbers after the second are ignored. "plank
    // 0.5 2" sets first to 0.5 and second to 2.
    if (numbers.size() == 1)
        choice.first = numbers[0];
    else if (numbers.size() >= 2) {
        choice.first = numbers[0];
        choice.second = numbers[1];
    }
}

// Joins nets of one colour whose vertex ranges touch, to save draw calls. Sorting by colour and
// then first vertex makes such ranges neighbours. The order of the input is lost.
void MergeFabricDraws(std::vector<NetFabricDraw>& draws) {
    std::sort(draws.begin(), draws.end(), [](NetFabricDraw const& a, NetFabricDraw const& b) {
        return std::tie(a.colour.x, a.colour.y, a.colour.z, a.first_vertex) <
               std::tie(b.colour.x, b.colour.y, b.colour.z, b.first_vertex);
    });
    for (std::size_t i = 0; i + 1 < draws.size(); ++i) {
        NetFabricDraw& a = draws[i];
        NetFabricDraw& b = draws[i + 1];
        // The earlier range is folded into the later one, so a chain keeps growing: {0, 156},
        // {156, 156}, {312, 84} ends as {0, 396}. Emptied entries are erased below, together with
        // one-point nets, which have no vertices.
        if (a.colour == b.colour && a.first_vertex + a.vertex_count == b.first_vertex) {
            b.first_vertex = a.first_vertex;
            b.vertex_count += a.vertex_count;
            a.vertex_count = 0;
        }
    }
    std::erase_if(draws, [](NetFabricDraw const& d) { return d.vertex_count == 0; });
}

net_build_result_t BuildNetEntities(SceneProxy const& proxy, std::vector<GameItem> const& items, EntityTree& tree,
                                    float fabric_pole_top) {
    // An ordered map, so the fence groups below are visited in sub-type order and bodies are added
    // in the same order for the same items. Its nodes do not move, which keeps the pointers in
    // `work` valid.
    std::map<S, group_result_t> groups;
    for (GameItem const& item : items)
        groups[item.subtype_].items.push_back(&item);
    std::vector<group_result_t*> work;
    for (auto& [sub, g] : groups)
        work.push_back(&g);
    // Only the grouping runs in parallel; the builders below append to the one tree and the shared
    // lists, so they run one after another.
    util::par_foreach(work.begin(), work.end(), [](group_result_t* g) { BuildGroup(*g); });

    net_build_result_t lists;
    // The three sub-types of a colour follow each other in kFabricOrder, so their vertex ranges
    // touch and MergeFabricDraws can join them.
    for (S const sub : kFabricOrder) {
        auto const found = groups.find(sub);
        if (found == groups.end())
            continue;
        for (std::vector<V3> const& line : found->second.polylines)
            net_renderer_util::BuildFabricNet(proxy, line, sub, found->second.scales, tree, lists, fabric_pole_top);
    }

    for (auto const& [sub, g] : groups) {
        net_renderer_util::NetBuilderFn const* builder = net_renderer_util::FindNetBuilder(sub);
        if (builder == nullptr)
            continue;
        // As in BuildGroup, the first of several items at one anchor wins, so text and scale come
        // from the same item.
        tsl::hopscotch_map<V3, GameItem const*> by_anchor;
        for (GameItem const* item : g.items)
            by_anchor.emplace(item->placed(), item);
        for (std::vector<V3> const& line : g.polylines) {
            // One choice covers the whole polyline, built up along its points. Texts "birch 0.5"
            // and then "2" give Birch with first = 2 and second at its default.
            net_text_choice_t choice;
            for (V3 const& p : line) {
                // Looked up by exact position, so a chained point must still equal an item's
                // anchor bit for bit, signed zeros aside; a miss throws.
                auto const it = by_anchor.find(p);
                if (it == by_anchor.end())
                    throw std::out_of_range("Couldn't find key.");
                ApplyNetItemText(it->second->text_, choice);
            }
            (*builder)(proxy, line, g.scales, choice.material, ToMultipliers(choice), tree);
        }
    }
    return lists;
}

std::vector<model_file_t> NetRenderer::ModelFiles() {
    std::vector<model_file_t> files;
    for (std::size_t i = 0; i < kNetModelFiles.size(); ++i)
        files.push_back({.file = kNetModelFiles[i], .flatness = kNetModelUpBlend[i]});
    return files;
}

// models_ holds plain pointers to meshes owned by the cache, so those entries must stay in place
// as long as this renderer uses them.
void NetRenderer::doLoadGL(GameItemRendererParams_Load& params) {
    gfx::MultiObjVBO& vnf = params.mesh_caches.GetOrInsert("vnf");
    std::vector<model_file_t> const files = ModelFiles();
    for (std::size_t i = 0; i < files.size(); ++i)
        models_[i] = &vnf.GetOrCreate(
            files[i].file, [&params, &files, i] { return ReadModelFile(params.models_ahead, files[i]); });
}

void NetRenderer::doEdited(GameItemRendererParams_Edited& params) {
    // The top of the fabric pole model, by which BuildFabricNet scales poles to their height; 1
    // stands in when the model is absent or has an empty box.
    float const pole_top = models_[0] != nullptr && !math::is_empty_box(models_[0]->bounds) ? models_[0]->bounds.max.z
                                                                                           : 1.0f;
    net_build_result_t lists = BuildNetEntities(params.height_query, params.gameitems, params.entity_tree, pole_top);
    // The bodies are already in the tree here; without scene data only the fabric buffer is left
    // out.
    if (params.scenedata == nullptr)
        return;
    gl::GLVBOHolder buffer;
    if (!lists.outward.empty()) {
        std::size_t const n = lists.outward.size();
        // Flat shading: a triangle's three vertices share its normal. `n` comes from the outward
        // list but indexes all three, which works because they have equal length.
        auto const normals = [n](std::vector<V3> const& v) {
            std::vector<V3> out(n);
            for (std::size_t t = 0; t + 2 < n; t += 3) {
                V3 const normal = math::triangle_normal(v[t], v[t + 1], v[t + 2]);
                out[t] = out[t + 1] = out[t + 2] = normal;
            }
            return out;
        };
        std::vector<V3> const on = normals(lists.outward);
        std::vector<V3> const un = normals(lists.upright);
        std::vector<V3> const in = normals(lists.inward);
        gl::VertexData data{.vertex_count = static_cast<std::uint32_t>(n), .streams = {}};
        // Position and normal pairs for outward, upright and inward, 12 bytes (three floats) per
        // vertex. The order decides which stream is which for the net program, so the two must
        // change together.
        for (std::vector<V3> const* stream : std::array<std::vector<V3> const*, 6>{&lists.outward, &on, &lists.upright, &un, &lists.inward, &in})
            data.streams.push_back({stream->data(), 12, 3, GL_FLOAT, 4});
        buffer = gl::GLVBOHolder(data);
    }
    SceneData::AddSharedObject(*params.scenedata, kNetFabricsName, buffer);
}

// flushed() keeps a mesh from being uploaded again on later calls.
void NetRenderer::doFlushGL(GameItemRendererParams_FlushGL& params) {
    std::shared_ptr<gl::GLVBOHolder> const mesh = SceneData::FindSharedObject(params.scenedata, kNetFabricsName);
    if (mesh && !mesh->flushed() && mesh->vertex_count() > 0)
        mesh->flush_raw_dataGL_();
}

void NetRenderer::CreateRenderData(GameItemRendererParams_CreateRenderData& params, NetRenderData& data) {
    SessionInfo const& info = params.sessioninfo;
    immortal_data_t const& immortal = info.context_.immortal_.Data();
    SeasonEnv const& season = immortal.season_env_;
    EnvMaterial const stone = season.MaterialOrBase("Hard_Stone0");
    EnvMaterial const pole_material = season.MaterialOrBase("net_pole_material");
    EnvMaterial const metal_pipe = season.MaterialOrBase("net_metalpipe");
    EnvMaterial const metal_fence = season.MaterialOrBase("net_metalfence");
    EnvMaterial const base = season.MaterialOrBase("");
    V3 const wood = season.ColorByName("garsgard");
    // Red moves halfway to 1 while green and blue are halved: (0.4, 0.3, 0.2) becomes (0.7, 0.15,
    // 0.1).
    V3 const red_wood{(1.0f + wood.x) / 2.0f, wood.y / 2.0f, wood.z / 2.0f};

    data.fabric_draws.clear();
    data.fabric_mesh = immortal.scene_data_ ? SceneData::FindSharedObject(*immortal.scene_data_, kNetFabricsName)
                                            : std::shared_ptr<gl::GLVBOHolder>{};

    auto const key_for = [](void const* mesh, EnvMaterial const& m) {
        return MaterialBatchKey{.first_group = 1, .opaque = 1, .mesh = mesh, .state_a = 0, .state_b = 0,
                                .fixed_param = 1, .material = m};
    };
    auto const with_colour = [&base](V3 c) {
        EnvMaterial m = base;
        m.color_ = {c.x, c.y, c.z, 1.0f};
        return m;
    };
    // Bodies listed in occlusion_only stop after the occlusion instance. Without a material no
    // material instance is added, which the birch case uses to add its own kind.
    auto const add = [&](std::uint32_t id, void const* mesh, math::ModelMatrices const& block,
                         std::optional<EnvMaterial> const& material) {
        if (mesh == nullptr)
            return;
        AddOcclusionInstance(params.occlusion_batches, params.occlusion_camera, mesh, block.model, 1.0f);
        if (ContainsSortedIndex(params.occlusion_only, id))
            return;
        if (material)
            AddMaterialInstance(params.material_batches, key_for(mesh, *material), block);
    };

    for (std::uint32_t const id : params.visible) {
        if (id >= params.entities.size())
            continue;
        Entity const& e = params.entities[id];
        // Fabric segment bodies exist for collision and carry no data, so they drop out here.
        if (e.data_ == nullptr)
            continue;
        if (net_renderer_util::IsFabricNetSub(e.subtype_)) {
            auto const* pole = dynamic_cast<NetPole const*>(e.data_.get());
            if (pole == nullptr)
                continue;
            EnvMaterial m = pole_material;
            V3 const c = net_renderer_util::NetColorForSub(e.subtype_);
            m.color_ = {c.x, c.y, c.z, 1.0f};
            add(id, models_[0], PoleMatrices(*pole, 0.0f), m);
            continue;
        }
        switch (e.subtype_) {
        case S::Net_Stone0: {
            auto const* pole = dynamic_cast<NetPole const*>(e.data_.get());
            if (pole != nullptr)
                add(id, models_[1], PoleMatrices(*pole, 0.0f), stone);
            break;
        }
        case S::Net_Proxy_Fabric: {
            auto const* net = dynamic_cast<NetData const*>(e.data_.get());
            if (net == nullptr)
                break;
            // One pole in view is enough to draw the whole net, and the break keeps it to a single
            // draw.
            for (NetPole const& pole : net->poles)
                if (info.view_volume_.test_rect(pole.bounds)) {
                    data.fabric_draws.push_back({net->colour, net->first_vertex, net->vertex_count});
                    break;
                }
            break;
        }
        case S::Net_Proxy_HardPole0:
        case S::Net_Proxy_HardPole_Railable0: {
            auto const* pole = dynamic_cast<NetPole const*>(e.data_.get());
            if (pole == nullptr)
                break;
            // The lift moves just the drawn matrices; the body's capsule stays where the builder
            // put it.
            float const lift = e.subtype_ == S::Net_Proxy_HardPole_Railable0 ? pole->draw_lift : 0.0f;
            void const* mesh = models_[NetModelForMaterial(pole->material)];
            math::ModelMatrices const block = PoleMatrices(*pole, lift);
            switch (pole->material) {
            case ENetPoleMaterial::Wood:
            case ENetPoleMaterial::Plank:
                add(id, mesh, block, with_colour(wood));
                break;
            case ENetPoleMaterial::MetalPipe:
                add(id, mesh, block, metal_pipe);
                break;
            case ENetPoleMaterial::WhiteWood:
                add(id, mesh, block, with_colour({1.0f, 1.0f, 1.0f}));
                break;
            case ENetPoleMaterial::MetalFence:
                add(id, mesh, block, metal_fence);
                break;
            case ENetPoleMaterial::RedWood:
                add(id, mesh, block, with_colour(red_wood));
                break;
            case ENetPoleMaterial::Birch:
                add(id, mesh, block, std::nullopt);
                // Repeats the tests inside `add`, since its early returns do not stop this second
                // instance.
                if (mesh != nullptr && !ContainsSortedIndex(params.occlusion_only, id))
                    AddMeshIdInstance(params.meshid_batches, reinterpret_cast<std::uintptr_t>(mesh), block);
                break;
            default:
                break;
            }
            break;
        }
        default:
            break;
        }
    }
    // Runs once the visible bodies are gathered, as joining needs the complete list.
    MergeFabricDraws(data.fabric_draws);
}

}  // namespace game
