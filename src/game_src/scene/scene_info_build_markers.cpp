// Stages of the scene-info builder for the markers gameplay reacts to: jumps with their landing
// zones, tutorial triggers, half-pipes, avalanche tracks with their triggers, the trigger zones of
// rolling objects and info texts.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "game_src/scene/game_item.h"
#include "game_src/scene/scene_info_build.h"
#include "game_src/scene/scene_info_build_lookup.h"
#include "math_src/polyline.h"
#include "util_src/exception.h"
#include "util_src/string_util.h"

namespace game::ns_scene::build {

namespace detail {
namespace {

// CityHash64 in the form of the 64-bit standard string hash the info-text ids were first made with,
// for texts of at most 32 bytes (the base words are at most 20).
constexpr std::uint64_t kK0 = 0xc3a5c85c97cb3127ULL;
constexpr std::uint64_t kK1 = 0xb492b66fbe98f273ULL;
constexpr std::uint64_t kK2 = 0x9ae16a3b2f90404fULL;
constexpr std::uint64_t kK3 = 0xc949d7c7509e6557ULL;

template <typename T>
T Load(char const* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

std::uint64_t Rotate(std::uint64_t v, int shift) {
    return shift == 0 ? v : (v >> shift) | (v << (64 - shift));
}

std::uint64_t ShiftMix(std::uint64_t v) {
    return v ^ (v >> 47);
}

std::uint64_t HashLen16(std::uint64_t u, std::uint64_t v) {
    constexpr std::uint64_t kMul = 0x9ddfea08eb382d69ULL;
    std::uint64_t a = (u ^ v) * kMul;
    a ^= a >> 47;
    std::uint64_t b = (v ^ a) * kMul;
    b ^= b >> 47;
    return b * kMul;
}

std::uint64_t HashLen0To16(char const* s, std::uint64_t len) {
    if (len > 8) {
        std::uint64_t const a = Load<std::uint64_t>(s);
        std::uint64_t const b = Load<std::uint64_t>(s + len - 8);
        return HashLen16(a, Rotate(b + len, static_cast<int>(len))) ^ b;
    }
    if (len >= 4) {
        // The shift stays in 32 bits, as in the hash the ids were made with.
        std::uint32_t const a = Load<std::uint32_t>(s);
        std::uint32_t const b = Load<std::uint32_t>(s + len - 4);
        return HashLen16(len + static_cast<std::uint32_t>(a << 3), b);
    }
    if (len > 0) {
        auto const a = static_cast<unsigned char>(s[0]);
        auto const b = static_cast<unsigned char>(s[len >> 1]);
        auto const c = static_cast<unsigned char>(s[len - 1]);
        std::uint32_t const y = static_cast<std::uint32_t>(a) + (static_cast<std::uint32_t>(b) << 8);
        std::uint32_t const z = static_cast<std::uint32_t>(len) + (static_cast<std::uint32_t>(c) << 2);
        return ShiftMix(y * kK2 ^ z * kK3) * kK2;
    }
    return kK2;
}

std::uint64_t HashLen17To32(char const* s, std::uint64_t len) {
    std::uint64_t const a = Load<std::uint64_t>(s) * kK1;
    std::uint64_t const b = Load<std::uint64_t>(s + 8);
    std::uint64_t const c = Load<std::uint64_t>(s + len - 8) * kK2;
    std::uint64_t const d = Load<std::uint64_t>(s + len - 16) * kK0;
    return HashLen16(Rotate(a - b, 43) + Rotate(c, 30) + d, a + Rotate(b ^ kK3, 20) - c + len);
}

}  // namespace

std::uint64_t ShortTextHash(std::string_view text) {
    KESTEL_ASSERT_MSG(text.size() <= 32, "length:" << text.size());
    return text.size() <= 16 ? HashLen0To16(text.data(), text.size())
                             : HashLen17To32(text.data(), text.size());
}

std::string InfoTextBaseWord(std::string const& text) {
    std::string word = util::to_lower_inplace(util::trim_whitespace(text));
    word = util::ReplaceAllCopy(word, "_linebreak_", "");
    std::replace(word.begin(), word.end(), ' ', '_');
    while (word.find("__") != std::string::npos)
        word = util::ReplaceAllCopy(word, "__", "_");
    std::erase_if(word, [](char c) {
        return !(c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'));
    });
    return word.substr(0, 20);
}

}  // namespace detail

namespace {

using math::Vec2;
using math::Vec3;
using math::Vec4;

constexpr float kJumpStopReachSq = 2500.0f;  // a stop belongs to a start less than 50 m away
constexpr float kHalfpipeRadius = 50.0f;     // linking distance of half-pipe markers
constexpr float kHalfpipeSpacing = 4.0f;     // metres between centre-line samples
constexpr int kHalfpipeSearchCells = 10;     // the radius search looks this many 1 m cells each way
constexpr float kAvalancheRadius = 10.0f;
constexpr float kAvalancheSpacing = 3.0f;

float DistSq(Vec4<float> const& a, Vec4<float> const& b) {
    return math::length_sq(Vec3<float>{a.x - b.x, a.y - b.y, a.z - b.z});
}

using cell_t = std::pair<long, long>;

cell_t CellOf(float x, float y) {
    return {std::lround(x), std::lround(y)};
}

// Half-pipe markers in 1 m cells by their placed (x, y); an exact copy of a marker already in its
// cell is not added again.
using halfpipe_grid_t = std::map<cell_t, std::vector<GameItem const*>>;

// The mean scale of the marker nearest to `s` in the ground plane among the 21 x 21 cells around
// s's cell (rows by y, then x; the first of equals); -1 when those cells hold none.
float HalfpipeRadiusAt(halfpipe_grid_t const& grid, Vec2<float> s) {
    cell_t const centre = CellOf(s.x, s.y);
    GameItem const* best = nullptr;
    float best_d = std::numeric_limits<float>::infinity();
    for (long dy = -kHalfpipeSearchCells; dy <= kHalfpipeSearchCells; ++dy) {
        for (long dx = -kHalfpipeSearchCells; dx <= kHalfpipeSearchCells; ++dx) {
            auto const it = grid.find({centre.first + dx, centre.second + dy});
            if (it == grid.end())
                continue;
            for (GameItem const* item : it->second) {
                Vec3<float> const p = item->placed();
                float const d = math::length_sq(Vec2<float>{p.x - s.x, p.y - s.y});
                if (best == nullptr || d < best_d) {
                    best = item;
                    best_d = d;
                }
            }
        }
    }
    return best != nullptr ? mean_scale(*best) : -1.0f;
}

// Fills the radii of samples that found no marker from their neighbours: from the first sample on,
// each radius not above 0 takes the largest of itself and its two neighbours, and the sweep starts
// over as soon as one turns positive, so measured radii spread from the start of the line first.
// At least one radius is positive.
void FillMissingRadii(std::vector<float>& radii) {
    std::size_t const n = radii.size();
    auto const any_negative = [&radii] {
        return std::any_of(radii.begin(), radii.end(), [](float r) { return r < 0.0f; });
    };
    while (any_negative()) {
        for (std::size_t i = 0; i < n; ++i) {
            if (radii[i] > 0.0f)
                continue;
            float const before = i > 0 ? radii[i - 1] : radii[i];
            float const after = i + 1 < n ? radii[i + 1] : radii[i];
            radii[i] = std::max({radii[i], before, after});
            if (radii[i] > 0.0f)
                break;
        }
    }
}

ns_sceneinfo_types::HalfpipeInfo MakeHalfpipe(std::vector<Vec2<float>> const& samples,
                                              std::vector<float> const& radii) {
    ns_sceneinfo_types::HalfpipeInfo pipe;
    Vec2<float> lo{std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
    Vec2<float> hi{std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest()};
    pipe.min_radius_ = std::numeric_limits<float>::max();
    pipe.max_radius_ = std::numeric_limits<float>::lowest();
    for (std::size_t k = 0; k < samples.size(); ++k) {
        Vec2<float> const s = samples[k];
        float const r = radii[k];
        pipe.points_.push_back({s, r});
        if (k + 1 < samples.size())
            pipe.segments_.push_back({s, samples[k + 1]});
        pipe.min_radius_ = std::min(pipe.min_radius_, r);
        pipe.max_radius_ = std::max(pipe.max_radius_, r);
        // The four points (x +- r, y) and (x, y +- r) bound the circle whatever the sign of r.
        lo = {std::min({lo.x, s.x - r, s.x + r}), std::min({lo.y, s.y - r, s.y + r})};
        hi = {std::max({hi.x, s.x - r, s.x + r}), std::max({hi.y, s.y - r, s.y + r})};
    }
    Vec2<float> const centre = (lo + hi) * 0.5f;
    pipe.rect_min_ = centre + (lo - centre) * 1.1f;
    pipe.rect_max_ = centre + (hi - centre) * 1.1f;
    return pipe;
}

}  // namespace

void BuildJumps(ItemTables const& tables, SceneInfo& info) {
    std::vector<ns_sceneinfo_types::JumpInfo> jumps;
    for (GameItem const* start : tables.of_subtype(EGameItemSub::Various_JumpStart))
        jumps.push_back({.start_ = detail::RawSphere(*start), .stops_ = {}});
    for (GameItem const* stop_item : tables.of_subtype(EGameItemSub::Various_JumpStop)) {
        Vec4<float> const stop = detail::RawSphere(*stop_item);
        ns_sceneinfo_types::JumpInfo* nearest = nullptr;
        float nearest_d = 0.0f;
        for (ns_sceneinfo_types::JumpInfo& jump : jumps) {
            float const d = DistSq(jump.start_, stop);
            if (nearest == nullptr || d < nearest_d) {
                nearest = &jump;
                nearest_d = d;
            }
        }
        if (nearest != nullptr && nearest_d < kJumpStopReachSq)
            nearest->stops_.push_back(stop);
    }
    std::erase_if(jumps, [](ns_sceneinfo_types::JumpInfo const& jump) { return jump.stops_.empty(); });
    info.jumps_ = std::move(jumps);
}

void BuildTutorialTriggers(ItemTables const& tables, SceneInfo& info) {
    for (GameItem const* item : tables.of_subtype(EGameItemSub::Various_TutorialTrigger))
        info.tutorial_triggers_.push_back({.sphere_ = detail::RawSphere(*item),
                                           .a_ = item->ints_[3],
                                           .b_ = item->ints_[4],
                                           .text_ = item->text_});
}

void BuildHalfpipes(ItemTables const& tables, SceneInfo& info) {
    halfpipe_grid_t grid;
    std::vector<GameItem const*> markers;  // the markers of the grid, in item order
    for (GameItem const* item : tables.of_subtype(EGameItemSub::Various_CameraHalfPipe)) {
        Vec3<float> const p = item->placed();
        std::vector<GameItem const*>& cell = grid[CellOf(p.x, p.y)];
        if (std::any_of(cell.begin(), cell.end(), [item](GameItem const* other) { return *other == *item; }))
            continue;
        cell.push_back(item);
        markers.push_back(item);
    }

    for (std::vector<Vec3<float>> const& cluster :
         math::cluster_points(detail::PlacedPositions(markers), kHalfpipeRadius)) {
        if (cluster.size() < 2)
            continue;
        std::vector<Vec3<float>> chain = math::chain_points(cluster);
        if (chain.front().z < chain.back().z)
            std::reverse(chain.begin(), chain.end());
        for (Vec3<float>& p : chain)
            p.z = 0.0f;

        std::vector<Vec2<float>> samples;
        std::vector<float> radii;
        for (Vec3<float> const& p : math::polyline_smooth(chain, kHalfpipeSpacing)) {
            samples.push_back({p.x, p.y});
            radii.push_back(HalfpipeRadiusAt(grid, samples.back()));
        }
        if (!std::any_of(radii.begin(), radii.end(), [](float r) { return r > 0.0f; })) {
            // A line of markers that all have no size: the scene is broken, not the player's doing.
            util::assert_site site("util::any_of(radiuses, predicates::is_greater_than(0))", __FILE__,
                                     __func__, __LINE__);
            util::throw_error(site);
        }
        FillMissingRadii(radii);
        info.halfpipes_.push_back(MakeHalfpipe(samples, radii));
    }
}

void BuildAvalanches(ItemTables const& tables, SceneInfo& info) {
    for (EGameItemSub const sub : {EGameItemSub::Particles_Avalanche0, EGameItemSub::Particles_Avalanche1}) {
        std::span<GameItem const* const> const items = tables.of_subtype(sub);
        for (std::vector<std::size_t> const& group :
             detail::ClusterItemsInGroundPlane(items, kAvalancheRadius)) {
            if (group.size() < 2)
                continue;
            std::vector<Vec3<float>> points;
            for (std::size_t const i : group)
                points.push_back(items[i]->placed());
            std::vector<Vec3<float>> track =
                math::polyline_smooth(math::chain_points(points), kAvalancheSpacing);
            if (track.size() < 2)
                continue;
            info.avalanches_.push_back({.path_ = std::move(track),
                                        .triggers_ = {},
                                        .subtype_ = static_cast<std::int32_t>(sub),
                                        .spacing_ = kAvalancheSpacing});
        }
    }

    for (GameItem const* trigger : tables.of_subtype(EGameItemSub::Particles_AvalancheTrigger)) {
        Vec4<float> const sphere = detail::PlacedSphere(*trigger);
        Vec3<float> const centre{sphere.x, sphere.y, sphere.z};
        ns_sceneinfo_types::AvalancheInfo* nearest = nullptr;
        float nearest_d = 0.0f;
        for (ns_sceneinfo_types::AvalancheInfo& avalanche : info.avalanches_) {
            float const d =
                math::length_sq(math::closest_point_on_polyline(centre, avalanche.path_) - centre);
            if (nearest == nullptr || d < nearest_d) {
                nearest = &avalanche;
                nearest_d = d;
            }
        }
        if (nearest != nullptr)
            nearest->triggers_.push_back(sphere);
    }
}

void BuildRollingTriggerZones(ItemTables const& tables, SceneInfo& info) {
    for (GameItem const* item : tables.of_subtype(EGameItemSub::Moving_TriggerZone)) {
        Vec4<float> const sphere = detail::RawSphere(*item);
        for (EGameItemSub const key :
             {EGameItemSub::Moving_RollingTriggered_Rock0, EGameItemSub::Moving_RollingTriggered_TreeLog0,
              EGameItemSub::Moving_RollingTriggered_TreeLogWheel0}) {
            // Three entries per zone: the rolling-object update reads them that way.
            std::vector<Vec4<float>>& zones = info.rolling_trigger_zones_[static_cast<std::uint32_t>(key)];
            zones.insert(zones.end(), 3, sphere);
        }
    }
}

void BuildInfoTexts(ItemTables const& tables, SceneInfo& info) {
    constexpr float kMinRadius = 10.0f;
    std::unordered_set<std::string> taken;
    for (EGameItemSub const sub :
         {EGameItemSub::Various_InfoText0, EGameItemSub::Various_InfoTextEverywhere0}) {
        for (GameItem const* item : tables.of_subtype(sub)) {
            // A stable id made from the text, so a saved list of texts seen survives other edits.
            std::string const base = detail::InfoTextBaseWord(item->text_);
            std::string const stem = base + std::to_string(detail::ShortTextHash(base) % 1999) + "_v";
            std::string id;
            for (int n = 1;; ++n) {
                id = stem + std::to_string(n);
                if (taken.insert(id).second)
                    break;
            }
            Vec4<float> sphere = detail::PlacedSphere(*item);
            sphere.w = std::max(sphere.w, kMinRadius);
            info.infotexts_.push_back({.id_ = std::move(id),
                                       .text_ = item->text_,
                                       .sphere_ = sphere,
                                       .i0_ = item->ints_[0],
                                       .i1_ = item->ints_[1],
                                       .i2_ = item->ints_[2],
                                       .everywhere_ = sub == EGameItemSub::Various_InfoTextEverywhere0});
        }
    }
}

}  // namespace game::ns_scene::build
