#include "math_src/triangle_strip_generator.h"

#include <algorithm>
#include <numeric>

#include <boost/container/small_vector.hpp>
#include <tsl/hopscotch_set.h>

#include "math_src/detail/strip_builder.h"
#include "math_src/detail/triangle_strip_detail.h"
#include "util_src/exception.h"
#include "util_src/log.h"

namespace math {
namespace detail {

std::vector<Face> decode_triangle_strip(std::vector<std::uint32_t> const& strip) {
    std::vector<Face> faces;
    for (std::size_t i = 0; i + 2 < strip.size(); ++i) {
        Face f{strip[i], strip[i + 1], strip[i + 2]};
        if (f.a == f.b || f.b == f.c || f.c == f.a)
            continue;
        if (i % 2 == 1)
            f = {f.c, f.b, f.a};
        faces.push_back(canonical_triangle(f));
    }
    std::sort(faces.begin(), faces.end());
    return faces;
}

std::vector<Face> canonical_sorted_faces(std::vector<Face> const& faces) {
    std::vector<Face> out;
    out.reserve(faces.size());
    for (Face const& f : faces)
        out.push_back(canonical_triangle(f));
    std::sort(out.begin(), out.end());
    return out;
}

high_to_low_vidx_map_t make_high_to_low_vidx_map(std::vector<Face> const& faces) {
    std::vector<std::uint32_t> unique_indices;
    unique_indices.reserve(faces.size() * 3);
    for (Face const& f : faces)
        unique_indices.insert(unique_indices.end(), {f.a, f.b, f.c});
    std::sort(unique_indices.begin(), unique_indices.end());
    unique_indices.erase(std::unique(unique_indices.begin(), unique_indices.end()), unique_indices.end());
    KESTEL_ASSERT(unique_indices.size() < 65536);

    high_to_low_vidx_map_t map{.high_to_low = decltype(map.high_to_low)(16), .low_to_high = {}};
    map.high_to_low.reserve(unique_indices.size());
    for (std::size_t low = 0; low < unique_indices.size(); ++low)
        map.high_to_low.emplace(unique_indices[low], static_cast<std::uint16_t>(low));
    map.low_to_high = std::move(unique_indices);
    return map;
}

namespace {

// Face numbers on one undirected edge; a face with a repeated index may stand twice.
using edge_faces_t = boost::container::small_vector<std::uint32_t, 4>;

std::uint64_t undirected_key(std::uint32_t x, std::uint32_t y) {
    return edge_key({std::min(x, y), std::max(x, y)});
}

bool has_directed_edge(Face const& f, std::uint32_t from, std::uint32_t to) {
    return (f.a == from && f.b == to) || (f.b == from && f.c == to) || (f.c == from && f.a == to);
}

// The index that follows from->to in the face.
std::uint32_t third_index(Face const& f, std::uint32_t from, std::uint32_t to) {
    if (f.a == from && f.b == to)
        return f.c;
    if (f.b == from && f.c == to)
        return f.a;
    return f.b;
}

class homebrewn_builder {
public:
    explicit homebrewn_builder(std::vector<Face> const& faces) : faces_(faces), edge_table_(16) {
        for (std::uint32_t i = 0; i < faces_.size(); ++i) {
            Face const& f = faces_[i];
            for (std::uint64_t const key : {undirected_key(f.a, f.b), undirected_key(f.b, f.c), undirected_key(f.c, f.a)})
                edge_table_[key].push_back(i);
        }
        score_.resize(faces_.size());
        for (std::uint32_t i = 0; i < faces_.size(); ++i) {
            Face const& f = faces_[i];
            score_[i] = static_cast<std::uint32_t>(faces_on(f.a, f.b).size() + faces_on(f.b, f.c).size() +
                                                   faces_on(f.c, f.a).size());
        }
        remaining_.resize(faces_.size());
        std::iota(remaining_.begin(), remaining_.end(), 0u);
        std::stable_sort(remaining_.begin(), remaining_.end(),
                         [this](std::uint32_t x, std::uint32_t y) { return score_[x] > score_[y]; });
        position_.resize(faces_.size());
        for (std::uint32_t k = 0; k < remaining_.size(); ++k)
            position_[remaining_[k]] = k;
        removed_.assign(faces_.size(), 0);
        left_ = faces_.size();
    }

    std::vector<std::uint32_t> build() {
        bool restart = false;
        while (left_ > 0) {
            if (strip_.empty() || restart) {
                start_run(restart);
                restart = false;
            } else {
                restart = !extend_run();
            }
        }
        return std::move(strip_);
    }

private:
    edge_faces_t const& faces_on(std::uint32_t x, std::uint32_t y) const {
        return edge_table_.find(undirected_key(x, y))->second;
    }

    // The face as the triangle at the current parity must hold it: reversed at odd positions.
    Face oriented(std::uint32_t f) const { return odd_ ? canonical_triangle(reversed(faces_[f])) : faces_[f]; }

    void remove(std::uint32_t f) {
        removed_[f] = 1;
        --left_;
    }

    // Takes the remaining face with the lowest score. Of its rotations (x, y, z), the first for which
    // another remaining face holds y->z is used. That test orients the other face by the start
    // triangle's own parity, not by the parity of the triangle that would follow it, so the rotation
    // it picks need not be one the run can grow from; the extension step finds what there is.
    void start_run(bool restart) {
        while (removed_[remaining_.back()])
            remaining_.pop_back();
        std::uint32_t const f = remaining_.back();
        remaining_.pop_back();
        remove(f);
        Face const face = faces_[f];
        Face chosen = face;
        for (Face const rot : {face, Face{face.b, face.c, face.a}, Face{face.c, face.a, face.b}}) {
            edge_faces_t const& others = faces_on(rot.b, rot.c);
            if (std::any_of(others.begin(), others.end(), [&](std::uint32_t o) {
                    return !removed_[o] && has_directed_edge(oriented(o), rot.b, rot.c);
                })) {
                chosen = rot;
                break;
            }
        }
        if (odd_)
            chosen = canonical_triangle(reversed(chosen));
        if (restart) {
            std::uint32_t const last = strip_.back();
            strip_.push_back(last);
            strip_.push_back(chosen.a);
        }
        strip_.insert(strip_.end(), {chosen.a, chosen.b, chosen.c});
        odd_ = !odd_;
    }

    // Appends the lowest-scoring remaining face across the last edge u->v (the last of them in the
    // remaining order among equal scores); false when there is none.
    bool extend_run() {
        std::uint32_t const u = strip_[strip_.size() - 2];
        std::uint32_t const v = strip_.back();
        edge_faces_t candidates;
        for (std::uint32_t const f : faces_on_or_empty(u, v))
            if (!removed_[f] && has_directed_edge(oriented(f), u, v))
                candidates.push_back(f);
        if (candidates.empty())
            return false;
        std::sort(candidates.begin(), candidates.end(),
                  [this](std::uint32_t x, std::uint32_t y) { return position_[x] < position_[y]; });
        candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
        std::stable_sort(candidates.begin(), candidates.end(),
                         [this](std::uint32_t x, std::uint32_t y) { return score_[x] > score_[y]; });
        std::uint32_t const f = candidates.back();
        strip_.push_back(third_index(oriented(f), u, v));
        remove(f);
        odd_ = !odd_;
        return true;
    }

    // The strip's last two indices come from faces, but after a degenerate face they may form no
    // edge of any face.
    edge_faces_t faces_on_or_empty(std::uint32_t x, std::uint32_t y) const {
        auto const it = edge_table_.find(undirected_key(x, y));
        return it == edge_table_.end() ? edge_faces_t{} : it->second;
    }

    std::vector<Face> const& faces_;
    tsl::hopscotch_map<std::uint64_t, edge_faces_t> edge_table_;
    std::vector<std::uint32_t> score_;      // per face: faces on its three edges, itself included
    std::vector<std::uint32_t> remaining_;  // by descending score; removed faces are skipped lazily
    std::vector<std::uint32_t> position_;   // per face: its place in the sorted remaining list
    std::vector<char> removed_;
    std::size_t left_ = 0;
    std::vector<std::uint32_t> strip_;
    bool odd_ = false;  // parity of the next triangle's position in the strip
};

}  // namespace

std::vector<std::uint32_t> build_homebrewn_strip(std::vector<Face> const& faces) {
    return homebrewn_builder(faces).build();
}

}  // namespace detail

namespace {

std::vector<std::uint32_t> stripifier_strip(std::vector<Face> const& faces) {
    detail::high_to_low_vidx_map_t const vmap = detail::make_high_to_low_vidx_map(faces);
    std::vector<std::uint16_t> low;
    low.reserve(faces.size() * 3);
    for (Face const& f : faces)
        for (std::uint32_t const v : {f.a, f.b, f.c})
            low.push_back(vmap.high_to_low.find(v)->second);
    std::vector<std::uint16_t> const low_strip = detail::build_stitched_strip(low);
    std::vector<std::uint32_t> strip;
    strip.reserve(low_strip.size());
    for (std::uint16_t const v : low_strip)
        strip.push_back(vmap.low_to_high[v]);
    return strip;
}

// No directed edge belongs to two faces.
bool is_valid_topology(std::vector<Face> const& faces) {
    std::vector<FaceEdge> edges;
    edges.reserve(faces.size() * 3);
    for (Face const& f : faces)
        edges.insert(edges.end(), {FaceEdge{f.a, f.b}, FaceEdge{f.b, f.c}, FaceEdge{f.c, f.a}});
    std::sort(edges.begin(), edges.end());
    return std::adjacent_find(edges.begin(), edges.end()) == edges.end();
}

std::size_t count_missing(std::vector<Face> const& faces, std::vector<Face> const& in) {
    tsl::hopscotch_set<Face, FaceHash> const set(in.begin(), in.end(), 16);
    return static_cast<std::size_t>(
        std::count_if(faces.begin(), faces.end(), [&set](Face const& f) { return !set.contains(f); }));
}

}  // namespace

std::vector<std::uint32_t> FacesToTriangleStrip(std::vector<Face> const& faces, int* builder) {
    std::vector<Face> const src = detail::canonical_sorted_faces(faces);

    std::vector<std::uint32_t> kit = stripifier_strip(faces);
    std::vector<Face> const kit_faces = detail::decode_triangle_strip(kit);
    if (kit_faces == src) {
        if (builder)
            *builder = 0;
        return kit;
    }

    std::vector<std::uint32_t> own = detail::build_homebrewn_strip(faces);
    std::vector<Face> const own_faces = detail::decode_triangle_strip(own);
    if (own_faces == src) {
        if (builder)
            *builder = 1;
        return own;
    }

    LOG_W << "Invalid trianglestrip"                                            //
          << "is_valid_topology" << is_valid_topology(faces)                    //
          << "is_nvidia_and_homebrewn_result_similar" << (kit_faces == own_faces)  //
          << "num_faces_src" << src.size()                                      //
          << "num_faces_nvidia" << kit_faces.size()                             //
          << "num_faces_homebrewn" << own_faces.size()                          //
          << "num_verts nvidia" << kit.size()                                   //
          << "num_verts homebrewn" << own.size()                                //
          << "num_src_faces_missing_in_nvidia" << count_missing(src, kit_faces)  //
          << "num_nvidia_faces_missing_in_src" << count_missing(kit_faces, src);
    return own.size() < kit.size() ? std::move(own) : std::move(kit);
}

}  // namespace math
