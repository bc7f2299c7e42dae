#include "gfx_src/obj_parser.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>

#include <boost/container/small_vector.hpp>

#include "util_src/exception.h"
#include "util_src/string_util.h"

namespace gfx {
namespace {

// Index lists of one group while the file is read; indices are 0-based and resolved only after the
// last line, so a face may name a vertex that stands later in the file. 64 bits wide so that turning
// any `int` the file spells (down to -2147483648) into a 0-based index cannot overflow; the range check
// in `resolve` rejects what the lists do not hold.
struct group_under_construction_t {
    std::vector<std::int64_t> position_indices;
    std::vector<std::int64_t> texture_indices;
    std::vector<std::int64_t> normal_indices;
    std::string material_name;
};

// The corner lists of one face: at most four corners, six entries once a quad is cut in two.
using corner_list_t = boost::container::small_vector<std::int64_t, 6>;

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The non-empty pieces of `text` between any of the `separators`, as views into it: what
// util::split_view gives, without a string per piece.
std::vector<std::string_view> pieces(std::string_view text, std::string_view separators) {
    std::vector<std::string_view> out;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t const end = std::min(text.find_first_of(separators, from), text.size());
        if (end > from)
            out.push_back(text.substr(from, end - from));
        from = end + 1;
    }
    return out;
}

// SplitLineArguments as views.
std::vector<std::string_view> line_arguments(std::string_view line) {
    std::size_t const blank = line.find(' ');
    return blank == std::string_view::npos ? std::vector<std::string_view>() : pieces(line.substr(blank), " ");
}

// The rest of the line after its first blank, trimmed and lower-cased: object and material names.
std::string name_after_keyword(std::string_view line) {
    std::size_t const blank = line.find(' ');
    std::string_view const rest = blank == std::string_view::npos ? std::string_view() : line.substr(blank);
    return util::to_lower_inplace(util::trim_whitespace(std::string(rest)));
}

// The first `count` arguments of a "v ", "vt " or "vn " line as finite numbers.
template <std::size_t count>
std::array<double, count> read_numbers(std::string_view line, std::string_view source_name) {
    std::vector<std::string_view> const args = line_arguments(line);
    KESTEL_ASSERT_MSG(args.size() >= count, "too few values in" << source_name << "line:" << line);
    std::array<double, count> values{};
    for (std::size_t i = 0; i < count; ++i) {
        values[i] = StringToDouble(std::string(args[i]));
        KESTEL_ASSERT_MSG(std::isfinite(values[i]), "value not finite in" << source_name << "line:" << line);
    }
    return values;
}

// Cuts a list of exactly four corners (a, b, c, d) into (a, b, c) and (a, c, d).
void cut_quad(corner_list_t& corners) {
    if (corners.size() == 4)
        corners = {corners[0], corners[1], corners[2], corners[0], corners[2], corners[3]};
}

void read_face(std::string_view line, group_under_construction_t& group, std::string_view source_name) {
    std::vector<std::string_view> const tokens = line_arguments(line);
    if (tokens.size() >= 5)
        return;  // polygons of five or more corners are not part of the format subset
    // One or two corners would shift every later triangle of the group: consumers read in threes.
    KESTEL_ASSERT_MSG(tokens.empty() || tokens.size() >= 3,
                      "face of fewer than three corners in" << source_name << "line:" << line);
    corner_list_t positions, textures, normals;
    for (std::string_view const token : tokens) {
        // "1//2": keep the normal index in the third place when the texture index is missing.
        std::string const spelled =
            token.find("//") == std::string_view::npos ? std::string(token) : util::ReplaceAllCopy(token, "//", "/-1/");
        std::vector<std::string_view> const parts = pieces(spelled, "/");
        positions.push_back(std::int64_t{util::stoi_or_zero(parts.empty() ? std::string() : std::string(parts[0]))} - 1);
        if (parts.size() > 1) {
            if (int const t = util::stoi_or_zero(std::string(parts[1])); t > 0)
                textures.push_back(t - 1);
        }
        if (parts.size() > 2) {
            if (int const n = util::stoi_or_zero(std::string(parts[2])); n > 0)
                normals.push_back(n - 1);
        }
    }
    cut_quad(positions);
    cut_quad(textures);
    cut_quad(normals);
    group.position_indices.insert(group.position_indices.end(), positions.begin(), positions.end());
    group.texture_indices.insert(group.texture_indices.end(), textures.begin(), textures.end());
    group.normal_indices.insert(group.normal_indices.end(), normals.begin(), normals.end());
}

// The entries of `list` at `indices`; an index outside the list rejects the file.
template <typename V>
std::vector<V> resolve(std::vector<std::int64_t> const& indices, std::vector<V> const& list, char const* kind,
                       std::string const& group_name, std::string_view source_name) {
    std::vector<V> out;
    out.reserve(indices.size());
    for (std::int64_t const index : indices) {
        KESTEL_ASSERT_MSG(index >= 0 && static_cast<std::uint64_t>(index) < list.size(),
                          "face index out of range in" << source_name << "group" << group_name << kind
                                                       << "index" << index + 1 << "of" << list.size());
        out.push_back(list[static_cast<std::size_t>(index)]);
    }
    return out;
}

}  // namespace

double StringToDouble(std::string const& token) {
    std::optional<double> const f = util::stod_opt(token);
    KESTEL_ASSERT_MSG(f.has_value(), "parse double: " << token);
    return *f;
}

std::vector<std::string> SplitLineArguments(std::string_view line) {
    std::vector<std::string_view> const args = line_arguments(line);
    return {args.begin(), args.end()};
}

obj_groups_t ParseObjGroups(std::string_view text, std::string_view source_name) {
    std::vector<std::string_view> const lines = pieces(text, "\n\r");
    // Reserved from what the file holds, so that the lists grow once and a small file allocates little.
    std::vector<math::Vec3<double>> positions, normals;
    std::vector<math::Vec2<double>> texture_coords;
    {
        std::size_t position_lines = 0, texture_lines = 0, normal_lines = 0;
        for (std::string_view const line : lines) {
            position_lines += starts_with(line, "v ");
            texture_lines += starts_with(line, "vt ");
            normal_lines += starts_with(line, "vn ");
        }
        positions.reserve(position_lines);
        texture_coords.reserve(texture_lines);
        normals.reserve(normal_lines);
    }

    std::map<std::string, group_under_construction_t> groups;
    group_under_construction_t* current = &groups["no_name"];

    for (std::string_view const line : lines) {
        if (line.size() <= 2)
            continue;
        if (starts_with(line, "o ")) {
            current = &groups[name_after_keyword(line)];
        } else if (starts_with(line, "usemtl ")) {
            current->material_name = name_after_keyword(line);
        } else if (starts_with(line, "v ")) {
            auto const [x, y, z] = read_numbers<3>(line, source_name);
            positions.push_back({x, y, z});
        } else if (starts_with(line, "vt ")) {
            auto const [u, v] = read_numbers<2>(line, source_name);
            texture_coords.push_back({u, v});
        } else if (starts_with(line, "vn ")) {
            auto const [x, y, z] = read_numbers<3>(line, source_name);
            normals.push_back({x, y, z});
        } else if (starts_with(line, "f ")) {
            read_face(line, *current, source_name);
        }
    }

    obj_groups_t out;
    for (auto const& [name, group] : groups) {
        if (group.position_indices.empty())
            continue;
        out[name] = ObjParsedGroup{
            .positions = resolve(group.position_indices, positions, "position", name, source_name),
            .texture_coords = resolve(group.texture_indices, texture_coords, "texture", name, source_name),
            .normals = resolve(group.normal_indices, normals, "normal", name, source_name),
            .material_name = group.material_name,
        };
    }
    return out;
}

obj_materials_t ParseMtlMaterials(std::string_view text, std::string_view source_name) {
    obj_materials_t materials;
    std::string current_name;

    for (std::string line : util::split_lines_view(text)) {
        for (char& c : line)
            if (c == '\t')
                c = ' ';
        if (std::size_t const hash = line.find('#'); hash != std::string::npos)
            line.resize(hash);
        std::vector<std::string> const tokens = util::split(util::trim_whitespace(std::move(line)), " ");
        if (tokens.size() < 2)
            continue;
        std::string const& keyword = tokens[0];
        if (keyword == "newmtl") {
            current_name = util::to_lower_inplace(util::trim_whitespace(tokens[1]));
            continue;
        }
        // Value n (1-based) of the line as a finite float.
        auto const value = [&](std::size_t n) {
            KESTEL_ASSERT_MSG(n < tokens.size(), "too few values in" << source_name << "for" << keyword << "of"
                                                                     << current_name);
            std::string const& token = tokens[n];
            std::optional<float> const f = util::stof_opt(token);
            KESTEL_ASSERT_MSG(f.has_value(), token << n << "Error converting string to float");
            KESTEL_ASSERT_MSG(std::isfinite(*f), "value not finite in" << source_name << "for" << keyword << "of"
                                                                       << current_name);
            return *f;
        };
        auto const colour = [&] { return math::Vec3<float>{value(1), value(2), value(3)}; };
        if (keyword == "Ns")
            materials[current_name].Ns = value(1);
        else if (keyword == "Ka")
            materials[current_name].Ka = colour();
        else if (keyword == "Kd")
            materials[current_name].Kd = colour();
        else if (keyword == "Ks")
            materials[current_name].Ks = colour();
        else if (keyword == "d")
            materials[current_name].d = value(1);
        else if (keyword == "illum")
            materials[current_name].illum = value(1);
    }
    return materials;
}

}  // namespace gfx
