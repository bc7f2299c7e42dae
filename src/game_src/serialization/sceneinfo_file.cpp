/*
 * Reads and writes one scene info record through a single set of templates, so that both
 * directions share one field order. io_sceneinfo walks the record and hands each list of records
 * to the function for its element; IO::kReading picks the branch where reading has to build a
 * container and writing only walks one. ReadSceneInfoFile fills a fresh record and filters it only
 * after the whole walk, so dropping entries cannot disturb the position in the stream.
 * WriteSceneInfoFile runs the same walk over a copy and does not filter.
 */
#include "game_src/serialization/sceneinfo_file.h"

#include <algorithm>
#include <sstream>

#include "game_src/serialization/binary_io.h"
#include "util_src/log.h"

namespace game::ns_serialization {
namespace {

using namespace game::ns_sceneinfo_types;

// When reading, the length taken from s is replaced by the stored one, and s must have that size
// before the array call fills it in place. A three-letter text takes 8 bytes of count and 3 * 4
// bytes of units, 20 in all.
template <class IO>
void io_u32text(IO& io, std::u32string& s, std::string_view what) {
    std::uint64_t n = s.size();
    io.count(n, 4, what);
    if constexpr (IO::kReading)
        s.resize(static_cast<std::size_t>(n));
    io.array(s.data(), n);
}

template <class IO>
void io_mat4(IO& io, math::Mat4& m) {
    io.array(m.m.data(), 16);
}

template <class IO>
void io_restart(IO& io, RestartPosition& r) {
    io_vec2(io, r.pos_);
    io_vec2(io, r.dir_);
}

template <class IO>
void io_gate(IO& io, gate_segment_t& g) {
    io_vec3_pair(io, g.first, g.second);
}

// The outer element size is 8 because an inner list, even an empty one, begins with its own u64
// count; element_bytes applies to the inner lists. Two polylines of 3 and 0 points at 12 bytes a
// point take 8 + (8 + 36) + 8 = 60 bytes.
template <class IO, typename T, typename F>
void io_list_of_lists(IO& io, std::vector<std::vector<T>>& lists, std::uint64_t element_bytes,
                      std::string_view what, F&& io_element) {
    io_list(io, lists, 8, what,
            [&](std::vector<T>& list) { io_list(io, list, element_bytes, what, io_element); });
}

template <class IO>
void io_skipass(IO& io, SkipassInfo& s) {
    io_vec3(io, s.pos_);
    // Takes 1 byte when absent and 17 when present, as a restart position is four floats.
    io.optional(s.warp_, [&io](RestartPosition& r) { io_restart(io, r); });
    io.text(s.name_, "a ski pass name");
    io.text(s.text_, "a ski pass text");
}

template <class IO>
void io_stargroup(IO& io, StarGroupInfo& s) {
    io_vec4_list(io, s.stars_, "stars");
    io.text(s.name_, "a star group name");
    io_u32text(io, s.name_u32_, "a star group name");
    io.text(s.text_, "a star group text");
}

template <class IO>
void io_tutorial(IO& io, TutorialTriggerInfo& t) {
    io_vec4(io, t.sphere_);
    io.scalar(t.a_);
    io.scalar(t.b_);
    io.text(t.text_, "a tutorial text");
}

template <class IO>
void io_challenge(IO& io, ChallengeInfo& c) {
    io_list(io, c.gates_, 24, "gates", [&io](gate_segment_t& g) { io_gate(io, g); });
    io_list(io, c.beamlight_gates_, 24, "beam-light gates", [&io](gate_segment_t& g) { io_gate(io, g); });
    io.scalar(c.kind_);
    io.scalar(c.param_);
    io.scalar(c.subtype_);
    io.scalar(c.kind2_);
    io.scalar(c.param2_);
    io.scalar(c.is_trial_);
    io.scalar(c.required_skipasses_);
    io_capped_floats(io, c.thresholds_, "thresholds");
    io.optional(c.time_limit_, [&io](float& v) { io.scalar(v); });
    io.text(c.name_, "a challenge name");
    io_u32text(io, c.name_u32_, "a challenge name");
    io.text(c.text_, "a challenge text");
    io.scalar(c.reference_speed_);
    io.scalar(c.difficulty_);
    io.scalar(c.multiplayer_mode_);
    io.scalar(c.weapon_mode_);
}

template <class IO>
void io_lift(IO& io, LiftInfo& l) {
    io_vec3_list(io, l.linear_curve_, "lift poles");
    io_vec3_list(io, l.smooth_curve_, "lift curve");
    io_vec3_list(io, l.up_vectors_, "lift up vectors");
    io.scalar(l.subtype_);
    io.scalar(l.required_skipasses_);
    // The UTF-32 name comes before the plain one here, while star groups and challenges store the
    // two the other way round. Reordering them to match would misread existing files.
    io_u32text(io, l.name_u32_, "a lift name");
    io.text(l.name_, "a lift name");
    io.text(l.text_, "a lift text");
}

template <class IO>
void io_avalanche(IO& io, AvalancheInfo& a) {
    io_vec3_list(io, a.path_, "avalanche path");
    io_vec4_list(io, a.triggers_, "avalanche triggers");
    io.scalar(a.subtype_);
    io.scalar(a.spacing_);
}

template <class IO>
void io_shaper(IO& io, ShaperPoint& p) {
    io_vec3(io, p.pos_);
    io.scalar(p.width_);
    io.scalar(p.angle_);
}

template <class IO>
void io_tree(IO& io, TreeInfo& t) {
    // The three matrices are stored separately and none is recomputed from the others on reading.
    // At 64 bytes each they make up 192 of the 220 bytes given as a tree's size.
    io_mat4(io, t.yaw_);
    io_mat4(io, t.tilt_);
    io_vec3(io, t.position_);
    io_mat4(io, t.transform_);
    io.scalar(t.size_);
    io.scalar(t.subtype_);
    io.optional(t.fall_trigger_, [&io](math::Vec4<float>& v) { io_vec4(io, v); });
    io.scalar(t.trigger_flag_);
    io.scalar(t.falls_towards_);
    io.scalar(t.tilt_angle_);
    io.scalar(t.flag_);
}

template <class IO>
void io_infotext(IO& io, InfoTextInfo& t) {
    io.text(t.id_, "an info text id");
    io.text(t.text_, "an info text");
    io_vec4(io, t.sphere_);
    io.scalar(t.i0_);
    io.scalar(t.i1_);
    io.scalar(t.i2_);
    io.scalar(t.everywhere_);
}

template <class IO>
void io_halfpipe(IO& io, HalfpipeInfo& h) {
    io_vec2(io, h.rect_min_);
    io_vec2(io, h.rect_max_);
    io_list(io, h.segments_, 16, "half-pipe segments",
            [&io](std::pair<math::Vec2<float>, math::Vec2<float>>& s) {
                io_vec2(io, s.first);
                io_vec2(io, s.second);
            });
    io_list(io, h.points_, 12, "half-pipe points", [&io](std::pair<math::Vec2<float>, float>& p) {
        io_vec2(io, p.first);
        io.scalar(p.second);
    });
    io.scalar(h.min_radius_);
    io.scalar(h.max_radius_);
}

// Writing follows the hash map's own iteration order, so two maps with equal contents can produce
// different bytes.
template <class IO>
void io_rolling_zones(IO& io, std::unordered_map<std::uint32_t, std::vector<math::Vec4<float>>>& zones) {
    std::uint64_t n = zones.size();
    io.count(n, 12, "rolling trigger zones");
    if constexpr (IO::kReading) {
        for (std::uint64_t i = 0; i < n; ++i) {
            std::uint32_t key = 0;
            std::vector<math::Vec4<float>> list;
            io.scalar(key);
            // The list is read before the key is looked up, because even a repeated key's bytes
            // must be consumed to reach the next key.
            io_vec4_list(io, list, "rolling trigger zones");
            zones.emplace(key, std::move(list));  // a repeated key keeps the first list
        }
    } else {
        for (auto& [key, list] : zones) {
            // Map keys are const, so a local copy goes to the same scalar call that fills its
            // argument when reading.
            std::uint32_t k = key;
            io.scalar(k);
            io_vec4_list(io, list, "");
        }
    }
}

template <class IO>
void io_cable_grid(IO& io, cable_grid_t& grid) {
    std::uint64_t n = grid.size();
    io.count(n, 16, "cable grid cells");
    if constexpr (IO::kReading) {
        // Reserving avoids rehashing while the cells go in. It must stay after io.count, which has
        // by then refused a count that the remaining bytes cannot hold.
        grid.reserve(
            static_cast<std::size_t>(std::max<std::uint64_t>(n, grid.size()) / grid.max_load_factor()));
        for (std::uint64_t i = 0; i < n; ++i) {
            cable_cell_t cell;
            io.scalar(cell.x);
            io.scalar(cell.y);
            std::vector<std::vector<math::Vec3<float>>> lines;
            io_list_of_lists(io, lines, 12, "cable polylines",
                             [&io](math::Vec3<float>& v) { io_vec3(io, v); });
            grid.emplace(cell,
                         cable_polylines_t(lines.begin(), lines.end()));  // the first entry of a cell wins
        }
    } else {
        for (auto const& [cell, polylines] : grid) {
            cable_cell_t c = cell;
            io.scalar(c.x);
            io.scalar(c.y);
            // The lines pass through nested vectors, the form io_list_of_lists takes; reading
            // turns them back into cable_polylines_t.
            std::vector<std::vector<math::Vec3<float>>> lines(polylines.begin(), polylines.end());
            io_list_of_lists(io, lines, 12, "", [&io](math::Vec3<float>& v) { io_vec3(io, v); });
        }
    }
}

// The order of these calls is the file format: sections carry no tags or lengths, so moving,
// adding or retyping one shifts everything after it. The size passed with a list is the least one
// element can take, with its own lists and texts empty and its optionals absent. It has to change
// together with the element's fields, since a size set too high could refuse a valid file.
template <class IO>
void io_sceneinfo(IO& io, ns_scene::SceneInfo& s) {
    auto vec3 = [&io](math::Vec3<float>& v) { io_vec3(io, v); };
    auto vec4 = [&io](math::Vec4<float>& v) { io_vec4(io, v); };

    // 29 is 12 for the position, 1 for the presence byte and 8 for each of the two text lengths.
    io_list(io, s.skipasses_, 29, "ski passes", [&io](SkipassInfo& v) { io_skipass(io, v); });
    io_list(io, s.stargroups_, 32, "star groups", [&io](StarGroupInfo& v) { io_stargroup(io, v); });
    io_restart(io, s.start_position_);
    io_list(io, s.retail_start_positions_, 16, "retail start positions",
            [&io](RestartPosition& v) { io_restart(io, v); });
    io_list(io, s.tutorial_triggers_, 32, "tutorial triggers",
            [&io](TutorialTriggerInfo& v) { io_tutorial(io, v); });
    io_list(io, s.challenges_, 72, "challenges", [&io](ChallengeInfo& v) { io_challenge(io, v); });
    // 56 is six u64 counts, for three point lists and three texts, plus 8 for the two scalars.
    io_list(io, s.lifts_, 56, "lifts", [&io](LiftInfo& v) { io_lift(io, v); });
    // Power lines are LiftInfo records too, so a change to io_lift alters both sections.
    io_list(io, s.powerlines_, 56, "power lines", [&io](LiftInfo& v) { io_lift(io, v); });
    io_list(io, s.avalanches_, 24, "avalanches", [&io](AvalancheInfo& v) { io_avalanche(io, v); });
    io_rolling_zones(io, s.rolling_trigger_zones_);
    // The order inside the braces is file order as well. These seven lists share a loop because
    // their points are four floats; the three in the next loop have three-float points.
    for (auto* paths : {&s.skimarks_many_paths_, &s.skimarks_single_paths_, &s.skimarks_few_paths_,
                        &s.all_ground_paths_, &s.groomed_paths_, &s.hardpressed_paths_, &s.footmarks_paths_})
        io_list_of_lists(io, *paths, 16, "ground paths", vec4);
    for (auto* paths : {&s.groomed_centerlines_, &s.offpiste_paths_, &s.water_polygons_})
        io_list_of_lists(io, *paths, 12, "paths", vec3);
    io_list_of_lists(io, s.shaper_paths_, 20, "shaper paths", [&io](ShaperPoint& p) { io_shaper(io, p); });
    io_vec4_list(io, s.event_spots_, "event spots");
    io_list(io, s.trees_, 220, "trees", [&io](TreeInfo& v) { io_tree(io, v); });
    io_list(io, s.lights_, 32, "lights", [&io](LightInfo& v) {
        io_vec4(io, v.sphere_);
        io_vec4(io, v.color_);
    });
    io_vec4_list(io, s.topdown_camera_zones_, "top-down camera zones");
    io_list(
        io, s.lamp_segments_, 24, "lamp segments",
        [&io](std::pair<math::Vec3<float>, math::Vec3<float>>& v) { io_vec3_pair(io, v.first, v.second); });
    io_cable_grid(io, s.cable_grid_);
    io.scalar(s.cable_grid_count_);
    io.scalar(s.cable_grid_cell_);
    io_list(io, s.infotexts_, 45, "info texts", [&io](InfoTextInfo& v) { io_infotext(io, v); });
    io_vec3_list(io, s.chimneys_, "chimneys");
    io.optional(s.snowfall_threshold_z_, [&io](float& v) { io.scalar(v); });
    io_list_of_lists(io, s.car_lanes_, 12, "car lanes", vec3);
    io_box(io, s.bounds_);
    io_vec3_list(io, s.house_positions_, "house positions");
    // 24 is 16 for start_ and 8 for the count of stops_, so a jump without stops is a valid entry
    // and is kept.
    io_list(io, s.jumps_, 24, "jumps", [&io](JumpInfo& v) {
        io_vec4(io, v.start_);
        io_vec4_list(io, v.stops_, "jump stops");
    });
    io_list(io, s.inventory_spots_, 20, "inventory spots", [&io](InventorySpot& v) {
        io_vec3(io, v.pos_);
        io.text(v.name_, "an inventory spot name");
    });
    io_list(io, s.halfpipes_, 40, "half-pipes", [&io](HalfpipeInfo& v) { io_halfpipe(io, v); });
}

// ---- Entries the game could not use: dropped after reading, each with a warning naming the file.

// Removes the elements for which `why` gives a reason, logging "<file>: <what> <index> [name] dropped:
// <reason>" with the element's index in the file.
template <typename T, typename Why, typename Name>
void drop_unusable(std::vector<T>& list, std::string const& file, std::string_view what, Why&& why,
                   Name&& name) {
    // Counts dropped elements too, so if elements 1 and 3 are unusable the log says 1 and 3, not 1
    // and 2. The lambda captures it by reference because the algorithm may copy its predicate, and
    // the copies must share one counter.
    std::size_t index = 0;
    std::erase_if(list, [&](T const& element) {
        char const* const reason = why(element);
        if (reason != nullptr) {
            // The name is taken while the element is still whole; later survivors are moved into
            // the slots of dropped ones.
            std::string const n = name(element);
            // An entry without a name loses the quotes as well, as in "a.pbin: avalanche 2
            // dropped: a path of fewer than two points".
            LOG_W << file + ": " + std::string(what) + " " + std::to_string(index) +
                         (n.empty() ? std::string() : " \"" + n + "\"") + " dropped: " + reason;
        }
        ++index;
        return reason != nullptr;
    });
}

// Lift riding, the cable layout and the restart at a lift read both curves from their first two points
// to their last and one up vector per pole.
char const* lift_fault(LiftInfo const& l) {
    // The first failed check gives the reason: one pole without up vectors is reported as too few
    // poles, not as a mismatch.
    if (l.linear_curve_.size() < 2)
        return "fewer than two poles";
    if (l.smooth_curve_.size() < 2)
        return "a smoothed curve of fewer than two points";
    // Only the poles are compared with the up vectors. Four poles, 30 smoothed points and four up
    // vectors pass; five poles with four up vectors do not.
    if (l.up_vectors_.size() != l.linear_curve_.size())
        return "not one up vector per pole";
    return nullptr;
}

// A challenge's start pose and its run read its first gate of both lists.
char const* challenge_fault(ChallengeInfo const& c) {
    // The lists have separate counts in the file, so either can be empty while the other is not.
    if (c.gates_.empty())
        return "no gates";
    if (c.beamlight_gates_.empty())
        return "no beam-light gates";
    return nullptr;
}

// Looks only at the number of points, so one template serves every point type. Curves have no
// name, and the empty string leaves just the index in the warning.
template <typename T>
void drop_short_curves(std::vector<std::vector<T>>& curves, std::string const& file, std::string_view what) {
    drop_unusable(
        curves, file, what,
        [](std::vector<T> const& c) { return c.size() < 2 ? "fewer than two points" : nullptr; },
        [](std::vector<T> const&) { return std::string(); });
}

// Survivors keep their order and close up: with lift 1 dropped, the file's lift 2 becomes element
// 1 in memory. An index in a warning therefore refers to the file, not to the loaded list.
void drop_unusable_entries(ns_scene::SceneInfo& s, std::string const& file) {
    auto lift_name = [](LiftInfo const& l) { return l.name_; };
    drop_unusable(s.lifts_, file, "lift", lift_fault, lift_name);
    drop_unusable(s.powerlines_, file, "power line", lift_fault, lift_name);
    drop_unusable(s.challenges_, file, "challenge", challenge_fault,
                  [](ChallengeInfo const& c) { return c.name_; });
    drop_unusable(
        s.avalanches_, file, "avalanche",
        [](AvalancheInfo const& a) {
            return a.path_.size() < 2 ? "a path of fewer than two points" : nullptr;
        },
        [](AvalancheInfo const&) { return std::string(); });
    // The labels tell the seven lists apart in the warnings, where reading gives them all the one
    // description "ground paths".
    std::pair<std::vector<std::vector<math::Vec4<float>>>*, char const*> const ground_paths[] = {
        {&s.skimarks_many_paths_, "ski-mark path (many)"},
        {&s.skimarks_single_paths_, "ski-mark path (single)"},
        {&s.skimarks_few_paths_, "ski-mark path (few)"},
        {&s.all_ground_paths_, "ground path"},
        {&s.groomed_paths_, "groomed path"},
        {&s.hardpressed_paths_, "hard-pressed path"},
        {&s.footmarks_paths_, "foot-mark path"}};
    for (auto const& [paths, what] : ground_paths)
        drop_short_curves(*paths, file, what);
    drop_short_curves(s.groomed_centerlines_, file, "groomed centre line");
    drop_short_curves(s.offpiste_paths_, file, "off-piste path");
    drop_short_curves(s.water_polygons_, file, "water area");
    drop_short_curves(s.shaper_paths_, file, "shaper path");
    drop_short_curves(s.car_lanes_, file, "car lane");
}

}  // namespace

ns_scene::SceneInfo ReadSceneInfoFile(std::istream& in, std::string const& file) {
    PartReader io(in, file);
    ns_scene::SceneInfo info;
    io_sceneinfo(io, info);
    drop_unusable_entries(info, file);
    return info;
}

// An entry that reading would drop is still written: an avalanche with a single path point goes
// into the bytes and disappears, with a warning, when they are read back.
std::vector<unsigned char> WriteSceneInfoFile(ns_scene::SceneInfo const& info) {
    std::ostringstream out;
    {
        // The inner block destroys the writer before the bytes are taken from out.
        PartWriter io(out);
        ns_scene::SceneInfo copy = info;  // the shared layout takes its record by reference
        io_sceneinfo(io, copy);
    }
    std::string const bytes = out.str();
    // Each char is converted to unsigned char, so a byte held as -1 becomes 255.
    return {bytes.begin(), bytes.end()};
}

}  // namespace game::ns_serialization
