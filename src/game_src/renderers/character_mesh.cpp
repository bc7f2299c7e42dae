/*
 * Turns the text of an outfit's OBJ file into one unindexed vertex buffer, and later poses the
 * pieces of that buffer on the rider's segments. Loading merges groups by name, centres them on
 * their part's box and appends their triangles, recording a vertex range and bounds per group.
 * BuildCharacterPieceTable reads those records and the tuning keys, and BuildCharacterRenderParts
 * combines the table with the posed segments each frame. The vertex ranges in the table index the
 * buffer they were recorded for, so a table belongs with the mesh it was built from.
 */
#include "game_src/renderers/character_mesh.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <tuple>

#include "gfx_src/obj_loader.h"
#include "gfx_src/obj_parser.h"
#include "kestel_src/assets.h"
#include "math_src/bounds.h"
#include "math_src/camera.h"
#include "math_src/model_matrix.h"
#include "math_src/vertex_pack.h"
#include "misc_src/live_file.h"
#include "util_src/exception.h"

namespace game {
namespace {

using V3 = math::Vec3<float>;

// Compared with squared lengths: a vector shorter than about 0.0007 counts as having no direction.
constexpr float kTinySq = 1.0f / 2097152.0f;                   // 2^-21
constexpr double kTinyAreaSq = 1.0 / 70368744177664.0;         // 2^-46
// A part box thinner than this along its source axis cannot be stretched to a segment.
constexpr float kMinSourceLength = 1e-4f;

// A group of the file after merging by name.
struct merged_group_t {
    // Distinct corners; the faces index into this list, so entries may be appended but not
    // reordered.
    std::vector<V3> positions;
    std::vector<math::Face> faces;
    V3 colour;
};

// The part name a group belongs to: the first table name it begins with; none for "bbox" groups and
// groups without one.
std::optional<std::string_view> PartOfGroup(std::string_view group) {
    // Tested first, because a name that holds both a part name and "bbox" would otherwise pass as
    // drawable geometry.
    if (group.find("bbox") != std::string_view::npos)
        return std::nullopt;
    for (std::string_view const name : kCharacterPartNames)
        if (group.starts_with(name))
            return name;
    return std::nullopt;
}

// Welds a group's corners that share a position exactly, so the smooth normals see shared vertices.
void AppendCorners(merged_group_t& g, std::vector<math::Vec3<double>> const& corners) {
    // Rebuilt from the positions already present, so when a second file group merges into the same
    // name, its corners also weld to those of the first.
    std::map<std::tuple<float, float, float>, std::uint32_t> index;
    for (std::uint32_t i = 0; i < g.positions.size(); ++i)
        index.emplace(std::tuple(g.positions[i].x, g.positions[i].y, g.positions[i].z), i);
    std::array<std::uint32_t, 3> face{};
    // Three corners in a row make a face. Leftover corners add positions but no face: seven
    // corners give two faces.
    for (std::size_t c = 0; c < corners.size(); ++c) {
        V3 const p{static_cast<float>(corners[c].x), static_cast<float>(corners[c].y), static_cast<float>(corners[c].z)};
        // The index offered is the one the corner would get if appended. When the position is
        // already known, emplace leaves the map alone and returns the existing index.
        auto const [it, added] = index.emplace(std::tuple(p.x, p.y, p.z), static_cast<std::uint32_t>(g.positions.size()));
        if (added)
            g.positions.push_back(p);
        face[c % 3] = it->second;
        if (c % 3 == 2)
            g.faces.push_back({face[0], face[1], face[2]});
    }
}

// The file's groups merged by name (one trailing "_" dropped; the colour of the last one wins).
// Read straight from the text: the pieces are small closed solids that need none of the general
// loader's welding and repair, which made loading the ten outfits take seconds.
std::map<std::string, merged_group_t> MergeGroups(std::string_view name, std::string_view obj_text,
                                                  std::string_view mtl_text) {
    gfx::obj_materials_t const materials = gfx::ParseMtlMaterials(mtl_text, gfx::MtlNameForObj(name));
    std::map<std::string, merged_group_t> groups;
    for (auto const& [group_name, parsed] : gfx::ParseObjGroups(obj_text, name)) {
        std::string merged = group_name;
        // One underscore is dropped at most: "torso_" merges into "torso", while "torso__" becomes
        // "torso_".
        if (merged.ends_with('_'))
            merged.pop_back();
        merged_group_t& g = groups[merged];
        AppendCorners(g, parsed.positions);
        auto const material = materials.find(parsed.material_name);
        // A material name that the MTL does not define gives white.
        g.colour = material != materials.end() ? material->second.Kd : V3{1.0f, 1.0f, 1.0f};
    }
    return groups;
}

// The box the part's groups are centred on: its "bbox" group when it has one, else all its groups.
math::BoundingBox ReferenceBox(std::map<std::string, merged_group_t> const& groups, std::string_view part) {
    // The first non-empty match in name order is used. The part name may stand anywhere in a
    // "bbox" group's name, whereas the fallback below takes just the groups that begin with it.
    for (auto const& [name, g] : groups)
        if (name.find(part) != std::string::npos && name.find("bbox") != std::string::npos && !g.positions.empty())
            return math::make_bounds_sphere(g.positions);
    std::vector<V3> all;
    for (auto const& [name, g] : groups)
        if (std::string_view(name).starts_with(part))
            all.insert(all.end(), g.positions.begin(), g.positions.end());
    return math::make_bounds_sphere(all);
}

// Decides whether a triangle may contribute a normal. The last test is the strictest on area,
// since n is twice the area long: a right triangle with legs of 0.03 gives 0.0009, squared 8.1e-7,
// and passes the 4.8e-7 limit; legs of 0.02 give 1.6e-7 and fail.
bool IsValidTriangle(V3 a, V3 b, V3 c) {
    V3 const n = math::cross(b - a, c - a);
    double const area_sq = static_cast<double>(math::dot(n, n)) * 0.25;
    auto const edge_ok = [](V3 d) { return static_cast<double>(math::dot(d, d)) > kTinyAreaSq; };
    return area_sq > kTinyAreaSq && edge_ok(b - a) && edge_ok(c - b) && edge_ok(a - c) && math::dot(n, n) > kTinySq;
}

// The fallback comes back as given, without being normalised, so callers may pass a zero vector to
// mean "no direction".
V3 UnitOr(V3 v, V3 fallback) {
    float const len_sq = math::dot(v, v);
    return len_sq <= kTinySq ? fallback : v / std::sqrt(len_sq);
}

// The packer returns three 16-bit fields in one word, x lowest. The casts keep the bit pattern, so
// negative components survive.
gfx::packed_normal_t PackNormal(V3 n) {
    std::uint64_t const bits = math::pack_snorm16x3({n.x, n.y, n.z});
    return {static_cast<std::int16_t>(bits & 0xffff), static_cast<std::int16_t>((bits >> 16) & 0xffff),
            static_cast<std::int16_t>((bits >> 32) & 0xffff)};
}

// Both vectors grow together, one entry per corner, so their size is also the index of the next
// vertex to be written.
struct streams_t {
    std::vector<V3> positions;
    std::vector<gfx::packed_normal_t> normals;
};

// The group's triangles, unindexed: each corner's normal halfway between the vertex's area-weighted
// smooth normal and the face normal.
void EmitGroup(merged_group_t const& g, V3 shift, streams_t& out) {
    std::vector<V3> smooth(g.positions.size());
    std::vector<V3> face_normals(g.faces.size(), V3{0.0f, 0.0f, 1.0f});
    // A first pass over all faces is needed because a vertex's smooth normal is complete only when
    // every face that touches it has been added.
    for (std::size_t k = 0; k < g.faces.size(); ++k) {
        math::Face const& f = g.faces[k];
        V3 const a = g.positions[f.a], b = g.positions[f.b], c = g.positions[f.c];
        // A rejected triangle adds nothing to the smooth normals and keeps +z as its face normal,
        // but the second loop still emits it, so a group yields three vertices per face.
        if (!IsValidTriangle(a, b, c))
            continue;
        V3 const n = math::cross(b - a, c - a);  // twice the area along the normal
        face_normals[k] = UnitOr(n, {0.0f, 0.0f, 1.0f});
        // Half the cross product is as long as the triangle's area, so large faces weigh more.
        // Legs of 1 and 2 give a cross product of length 2 and add a vector of length 1.
        for (std::uint32_t const i : {f.a, f.b, f.c})
            smooth[i] += n * 0.5f;
    }
    for (V3& n : smooth)
        n = UnitOr(n, {0.0f, 0.0f, 1.0f});
    for (std::size_t k = 0; k < g.faces.size(); ++k) {
        math::Face const& f = g.faces[k];
        for (std::uint32_t const i : {f.a, f.b, f.c}) {
            // When the smooth and face normals point in opposite directions their sum nearly
            // vanishes, and the smooth normal is used instead.
            V3 const mid = (smooth[i] + face_normals[k]) * 0.5f;
            out.positions.push_back(g.positions[i] - shift);
            out.normals.push_back(PackNormal(UnitOr(mid, smooth[i])));
        }
    }
}

std::string TuningKey(std::string_view prefix, std::string_view part) {
    std::string key(prefix);
    key += part;
    return key;
}

float AxisComponent(V3 v, char axis) { return axis == 'x' ? v.x : axis == 'y' ? v.y : v.z; }

// Full stretch along the source axis and half of it across, so a piece made 20% longer becomes 10%
// thicker. An unrecognised axis scales all three directions alike.
V3 DefaultScalePower(std::string const& axis) {
    if (axis == "x")
        return {1.0f, 0.5f, 0.5f};
    if (axis == "y")
        return {0.5f, 1.0f, 0.5f};
    if (axis == "z")
        return {0.5f, 0.5f, 1.0f};
    return {1.0f, 1.0f, 1.0f};
}

// Rx(x) x Ry(y) x Rz(z), degrees: a vertex turns about z first.
math::Mat4 EulerRotation(V3 degrees) {
    float const k = 3.14159265358979f / 180.0f;
    float const cx = std::cos(degrees.x * k), sx = std::sin(degrees.x * k);
    float const cy = std::cos(degrees.y * k), sy = std::sin(degrees.y * k);
    float const cz = std::cos(degrees.z * k), sz = std::sin(degrees.z * k);
    math::Mat4 rx = math::mat4_identity(), ry = math::mat4_identity(), rz = math::mat4_identity();
    // Matrices are stored row by row and act on column vectors: a turn of +90 degrees about z
    // takes +x to +y.
    rx.m[5] = cx, rx.m[6] = -sx, rx.m[9] = sx, rx.m[10] = cx;
    ry.m[0] = cy, ry.m[2] = sy, ry.m[8] = -sy, ry.m[10] = cy;
    rz.m[0] = cz, rz.m[1] = -sz, rz.m[4] = sz, rz.m[5] = cz;
    return math::mat4_mul(rx, math::mat4_mul(ry, rz));
}

struct part_tuning_t {
    std::string axis;
    V3 scale_power;
    math::Mat4 rotation;
    bool segment_frame = true;
};

// The axis is read first because the default scale power depends on it. Each key has a default, so
// a model loads without tuning.
part_tuning_t ReadTuning(std::string_view part) {
    part_tuning_t t;
    t.axis = misc::live_file::get_string(TuningKey("cmodel.srclen_axis.", part), "z");
    t.scale_power = misc::live_file::get_vec3(TuningKey("cmodel.scale_power.", part), DefaultScalePower(t.axis));
    t.rotation = EulerRotation(misc::live_file::get_vec3(TuningKey("cmodel.rot.", part), {0.0f, 0.0f, 0.0f}));
    t.segment_frame = misc::live_file::get_int(TuningKey("cmodel.matrix_rot_type.", part), 0) == 0;
    return t;
}

// Skis and boards are exempt in two places: they add no outline segment and their hue is not
// shifted.
bool IsEquipment(std::string_view part) {
    return part == "skidir" || part == "skitwin" || part == "boarddir" || part == "boardtwin";
}

// Truncates towards zero, so a negative input keeps its sign: -0.25 stays -0.25. ShiftHue
// therefore adds 1 and takes the fraction again to wrap into [0, 1).
float Fract(float v) { return v - std::trunc(v); }

// Turns the hue by a fraction of the colour circle and keeps the largest component and the
// saturation. Red (1, 0, 0) with a shift of 1/3 has hue 0, so its new hue is 1/3: the channels
// come out as 0, 1 and 0, which is green.
V3 ShiftHue(V3 c, float shift) {
    float const hi = std::max({c.x, c.y, c.z});
    float const lo = std::min({c.x, c.y, c.z});
    float const delta = hi - lo;
    float hue = 0.0f;
    float sat = 0.0f;
    // Greys have no hue, and delta would be a zero divisor below. With saturation left at 0 each
    // channel returns hi, so they pass through unchanged.
    if (hi != lo) {
        sat = delta / hi;
        float h = 0.0f;
        if (hi == c.x)
            h = (c.y - c.z) / delta;
        else if (hi == c.y)
            h = (c.z - c.x) / delta + 2.0f;
        else
            h = (c.x - c.y) / delta + 4.0f;
        hue = Fract(h / 6.0f);
    }
    float const h = hue + shift;
    auto const channel = [&](float k) {
        float const f = std::clamp(std::fabs(Fract(Fract(h + k) + 1.0f) * 6.0f - 3.0f) - 1.0f, 0.0f, 1.0f);
        return hi * (1.0f + sat * (f - 1.0f));
    };
    return {channel(1.0f), channel(2.0f / 3.0f), channel(1.0f / 3.0f)};
}

}  // namespace

gfx::ObjVBO LoadCharacterModelMeshFromText(std::string_view name, std::string_view obj_text,
                                           std::string_view mtl_text) {
    std::map<std::string, merged_group_t> const groups = MergeGroups(name, obj_text, mtl_text);
    gfx::ObjVBO model;
    streams_t streams;
    for (auto const& [group_name, g] : groups) {
        std::optional<std::string_view> const part = PartOfGroup(group_name);
        if (!part || g.faces.empty())
            continue;
        // The box belongs to the part, not to the single group, so several groups of one part are
        // shifted by the same centre and keep their places relative to each other.
        math::BoundingBox const box = ReferenceBox(groups, *part);
        gfx::ObjGroup record;
        record.name = group_name;
        record.color = g.colour;
        // Min and max are stored relative to the centre, matching the shifted vertices, while the
        // centre itself stays in the file's coordinates.
        record.bounds = {.min = box.min - box.centre, .max = box.max - box.centre, .centre = box.centre,
                         .radius = box.radius};
        // Must be read before EmitGroup appends; the growth of the stream afterwards gives the
        // vertex count.
        record.first_vertex = static_cast<std::uint32_t>(streams.positions.size());
        EmitGroup(g, box.centre, streams);
        record.vertex_count = static_cast<std::uint32_t>(streams.positions.size()) - record.first_vertex;
        model.parts.push_back(std::move(record));
    }
    // One entry per emitted vertex, all with the same value, so the three streams passed on have
    // equal length.
    std::vector<gfx::packed_occlusion_t> const occlusion(streams.positions.size(),
                                                         gfx::packed_occlusion_t{math::pack_unorm8(0.25),
                                                                                 math::pack_unorm8(0.25)});
    gfx::BuildPartsVBO(model, streams.positions, streams.normals, occlusion);
    model.corners = gfx::ModelBoxCorners(streams.positions);
    return model;
}

gfx::ObjVBO LoadCharacterModelMesh(std::string_view file_name) {
    std::optional<std::string> const obj = kestel::assets::load_text_found(file_name);
    if (!obj)
        throw util::exception("Character model not found: " + std::string(file_name));
    // Unlike the OBJ, a missing MTL file is not an error: its text is taken as empty, and groups
    // whose material is not found turn white.
    std::optional<std::string> const mtl = kestel::assets::load_text_found(gfx::MtlNameForObj(file_name));
    return LoadCharacterModelMeshFromText(file_name, *obj, mtl.value_or(std::string()));
}

CharacterPieceTable BuildCharacterPieceTable(std::vector<gfx::ObjGroup> const& groups, std::string_view model_name) {
    CharacterPieceTable table;
    for (std::string_view const part : kCharacterPartNames) {
        // The entry is created before the groups are searched, so a part without pieces still
        // appears in the table with an empty list.
        std::vector<CharacterModelPiece>& pieces = table[std::string(part)];
        part_tuning_t const tuning = ReadTuning(part);
        // A tuned axis that is not exactly one character long falls back to z for the measurement.
        char const axis = tuning.axis.size() == 1 ? tuning.axis[0] : 'z';
        for (gfx::ObjGroup const& g : groups) {
            if (!std::string_view(g.name).starts_with(part) || g.name.find("bbox") != std::string::npos)
                continue;
            // A longer part name with this one as its prefix never occurs in the table.
            float const source_length = AxisComponent(g.bounds.max - g.bounds.min, axis == 'x' || axis == 'y' ? axis : 'z');
            // Written as a negated comparison so that NaN is caught too. CharacterPieceMatrix
            // divides by this length, so it must not get near zero.
            if (!(source_length > kMinSourceLength))
                throw util::exception("Character model " + std::string(model_name) + ": part \"" + g.name +
                                        "\" has no extent along its source axis " + std::string(1, axis) +
                                        " (" + std::to_string(source_length) + " m), so it cannot be stretched");
            // The line flag goes just to the group whose name equals the part name. A part made of
            // "torso" and "torso_2" thus gives one outline segment, not two on top of each other.
            pieces.push_back(CharacterModelPiece{
                .group_name = g.name,
                .first_vertex = g.first_vertex,
                .vertex_count = g.vertex_count,
                .line_flag = g.name == part && !IsEquipment(part),
                .source_length = source_length,
                .scale_power = tuning.scale_power,
                .rotation = tuning.rotation,
                .segment_frame = tuning.segment_frame,
                .colour = g.color,
            });
        }
    }
    return table;
}

math::Mat4 CharacterPieceMatrix(CharacterModelPiece const& piece, V3 a, V3 b, V3 up) {
    V3 const along = b - a;
    float const len_sq = math::dot(along, along);
    float const len = std::sqrt(len_sq);
    math::Mat4 r = math::mat4_identity();
    // Local x goes to the side, y to up and z along the segment. Up is normalised but not made
    // perpendicular to the segment, so the three columns form a pure rotation only if the caller's
    // up is already at right angles to it.
    if (piece.segment_frame) {
        // A segment too short to have a direction keeps the identity rotation, which also avoids
        // the division by len.
        if (len_sq > kTinySq) {
            V3 const d = along / len;
            V3 const u = UnitOr(up, {0.0f, 0.0f, 0.0f});
            V3 const s = UnitOr(math::cross(u, d), {0.0f, 0.0f, 0.0f});
            for (int row = 0; row < 3; ++row) {
                r.m[row * 4 + 0] = row == 0 ? s.x : row == 1 ? s.y : s.z;
                r.m[row * 4 + 1] = row == 0 ? u.x : row == 1 ? u.y : u.z;
                r.m[row * 4 + 2] = row == 0 ? d.x : row == 1 ? d.y : d.z;
            }
        }
    } else {
        r = math::rotation_between({0.0f, 0.0f, 1.0f}, UnitOr(along, {0.0f, 0.0f, 1.0f}));
    }
    // k is the relative change in length. A source length of 0.4 on a segment of 0.5 gives 0.25,
    // so an axis with power 1 scales by 1.25 and one with power 0.5 by 1.125. Power 0 leaves an
    // axis unscaled.
    float const k = len / piece.source_length - 1.0f;
    math::Mat4 s = math::mat4_identity();
    s.m[0] = 1.0f + piece.scale_power.x * k;
    s.m[5] = 1.0f + piece.scale_power.y * k;
    s.m[10] = 1.0f + piece.scale_power.z * k;
    // The tuning rotation acts on the vertices first, so the scale powers apply along the axes
    // after that turn; r then carries the result onto the segment.
    math::Mat4 m = math::mat4_mul(r, math::mat4_mul(s, piece.rotation));
    // The vertices were centred on their part's box at load, so moving the origin to the midpoint
    // centres the piece on its segment.
    V3 const mid = (a + b) * 0.5f;
    m.m[3] = mid.x;
    m.m[7] = mid.y;
    m.m[11] = mid.z;
    return m;
}

// The order matters: the target is blended in last, so the hue shift does not alter it. With a
// whitening of 0.02, a component of 0.5 becomes 0.51 before the other steps.
V3 CharacterPieceColour(V3 c, std::string_view part_name, character_render_style_t const& style) {
    c = c + (V3{1.0f, 1.0f, 1.0f} - c) * style.whitening;
    if (style.hue_shift != 0.0f && part_name != "head" && !IsEquipment(part_name))
        c = ShiftHue(c, style.hue_shift);
    return c + (style.target - c) * style.blend;
}

void BuildCharacterRenderParts(CharacterParts const& parts, CharacterPieceTable const& table, math::Camera const& camera,
                               character_render_style_t const& style) {
    // Points and colours are filled in step, so outlines are written only when both lists are
    // given.
    bool const lines = style.line_points != nullptr && style.line_colours != nullptr;
    for (CharacterPart const& part : parts) {
        std::string_view const name = CharacterPartName(part.kind);
        // The table's std::less<> comparator lets a string_view be looked up without building a
        // string each time.
        auto const entry = table.find(name);
        if (name.empty() || entry == table.end())
            continue;
        for (CharacterModelPiece const& piece : entry->second) {
            V3 const c = CharacterPieceColour(piece.colour, name, style);
            if (lines && piece.line_flag) {
                style.line_points->push_back(part.from);
                style.line_points->push_back(part.to);
                math::Vec4<float> const lc{c.x * style.line_brightness, c.y * style.line_brightness,
                                           c.z * style.line_brightness, 0.7f};
                style.line_colours->push_back(lc);
                style.line_colours->push_back(lc);
            }
            // Checked after the outline is written, so a caller may ask for outlines without
            // instances.
            if (style.instances == nullptr)
                continue;
            // The reference is valid until the next append to the vector, so it must not be kept
            // beyond this iteration.
            CharacterPartInstance& inst = style.instances->emplace_back();
            math::Mat4 const model = CharacterPieceMatrix(piece, part.from, part.to, part.up);
            math::make_model_matrices_inverse(inst.matrices, model);
            inst.model_view_projection = math::mat4_transpose(math::mat4_mul(camera.view_projection, model));
            inst.colour = c;
            inst.first_vertex = piece.first_vertex;
            inst.vertex_count = piece.vertex_count;
        }
    }
}

}  // namespace game
