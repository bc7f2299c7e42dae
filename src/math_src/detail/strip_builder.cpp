#include "math_src/detail/strip_builder.h"

#include <algorithm>
#include <array>
#include <functional>
#include <limits>
#include <queue>
#include <utility>

namespace math::detail {
namespace {

constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();

// Every directed edge of every drawable triangle, grouped by its start vertex (compressed rows over
// the vertices up to the largest one used), with the triangle's third vertex, so that "the triangle
// continuing the strip across u->v" is a scan of the few edges leaving u.
struct edge_rows_t {
    struct entry_t {
        std::uint16_t to = 0;
        std::uint16_t third = 0;
        std::uint32_t triangle = 0;
    };
    std::vector<std::uint32_t> row_start;  // largest vertex + 2 offsets into entries
    std::vector<entry_t> entries;
};

using triangle_t = std::array<std::uint16_t, 3>;

edge_rows_t make_edge_rows(std::vector<triangle_t> const& triangles) {
    // Rows only as far as the triangles reach: every vertex asked about is a corner of one of them,
    // and a small model does not pay for the whole 16-bit range.
    std::size_t largest = 0;
    for (triangle_t const& t : triangles)
        largest = std::max<std::size_t>({largest, t[0], t[1], t[2]});
    edge_rows_t rows;
    rows.row_start.assign(largest + 2, 0);
    for (triangle_t const& t : triangles)
        for (int k = 0; k < 3; ++k)
            ++rows.row_start[t[k] + 1u];
    for (std::size_t v = 1; v < rows.row_start.size(); ++v)
        rows.row_start[v] += rows.row_start[v - 1];
    rows.entries.resize(rows.row_start.back());
    std::vector<std::uint32_t> fill(rows.row_start.begin(), rows.row_start.end() - 1);
    for (std::uint32_t i = 0; i < triangles.size(); ++i) {
        triangle_t const& t = triangles[i];
        for (int k = 0; k < 3; ++k)
            rows.entries[fill[t[k]]++] = {t[(k + 1) % 3], t[(k + 2) % 3], i};
    }
    return rows;
}

class strip_builder {
public:
    explicit strip_builder(std::vector<triangle_t> triangles)
        : triangles_(std::move(triangles)),
          rows_(make_edge_rows(triangles_)),
          used_(triangles_.size(), 0),
          trial_(triangles_.size(), 0),
          free_neighbours_(triangles_.size(), 0) {
        for (std::uint32_t t = 0; t < triangles_.size(); ++t)
            for_each_neighbour(t, [&](std::uint32_t) { ++free_neighbours_[t]; });
    }

    // Greedy: start each run at a free triangle with the fewest free neighbours (a corner of what is
    // left, so runs do not cut the rest into islands), try its three rotations and keep the longest.
    std::vector<std::uint16_t> build() {
        std::priority_queue<std::pair<std::uint32_t, std::uint32_t>, std::vector<std::pair<std::uint32_t, std::uint32_t>>,
                            std::greater<>>
            starts;
        for (std::uint32_t t = 0; t < triangles_.size(); ++t)
            starts.emplace(free_neighbours_[t], t);
        std::vector<std::uint16_t> strip;
        while (!starts.empty()) {
            auto const [count, t] = starts.top();
            starts.pop();
            if (used_[t] || count != free_neighbours_[t])  // taken, or an outdated entry
                continue;
            run_t const run = longest_run_from(t);
            append_run(strip, run.indices);
            for (std::uint32_t const r : run.triangles)
                take(r, starts);
        }
        return strip;
    }

private:
    struct run_t {
        std::vector<std::uint16_t> indices;
        std::vector<std::uint32_t> triangles;
    };

    // f(n) for every triangle n that holds the reverse of an edge of t (may repeat a triangle that
    // touches t along several edges, and counts each such edge once).
    template <typename F>
    void for_each_neighbour(std::uint32_t t, F&& f) const {
        triangle_t const& tri = triangles_[t];
        for (int k = 0; k < 3; ++k) {
            std::uint16_t const from = tri[(k + 1) % 3];
            std::uint16_t const to = tri[k];
            for (std::uint32_t e = rows_.row_start[from]; e < rows_.row_start[from + 1u]; ++e)
                if (rows_.entries[e].to == to && rows_.entries[e].triangle != t)
                    f(rows_.entries[e].triangle);
        }
    }

    bool is_free(std::uint32_t t) const { return !used_[t] && trial_[t] != trial_id_; }

    // The free triangle holding the directed edge from->to, preferring the one with the fewest free
    // neighbours (only non-manifold edges offer a choice); `none` when there is none.
    std::pair<std::uint32_t, std::uint16_t> continuation(std::uint16_t from, std::uint16_t to) const {
        std::pair<std::uint32_t, std::uint16_t> best{none, 0};
        for (std::uint32_t e = rows_.row_start[from]; e < rows_.row_start[from + 1u]; ++e) {
            edge_rows_t::entry_t const& entry = rows_.entries[e];
            if (entry.to != to || !is_free(entry.triangle))
                continue;
            if (best.first == none || free_neighbours_[entry.triangle] < free_neighbours_[best.first])
                best = {entry.triangle, entry.third};
        }
        return best;
    }

    // The run from t in one rotation. With u, v the last two indices, the next triangle (u, v, w) is
    // drawn as is at an even position and reversed at an odd one, so it must hold u->v or v->u.
    run_t run_from(std::uint32_t t, int rotation) {
        ++trial_id_;
        triangle_t const& tri = triangles_[t];
        run_t run;
        run.indices = {tri[rotation], tri[(rotation + 1) % 3], tri[(rotation + 2) % 3]};
        run.triangles = {t};
        trial_[t] = trial_id_;
        while (true) {
            std::size_t const n = run.indices.size();
            std::uint16_t const u = run.indices[n - 2];
            std::uint16_t const v = run.indices[n - 1];
            bool const odd = (n - 2) % 2 == 1;
            auto const [next, w] = odd ? continuation(v, u) : continuation(u, v);
            if (next == none)
                return run;
            trial_[next] = trial_id_;
            run.indices.push_back(w);
            run.triangles.push_back(next);
        }
    }

    run_t longest_run_from(std::uint32_t t) {
        run_t best = run_from(t, 0);
        for (int rotation = 1; rotation < 3; ++rotation) {
            run_t run = run_from(t, rotation);
            if (run.indices.size() > best.indices.size())
                best = std::move(run);
        }
        return best;
    }

    template <typename Queue>
    void take(std::uint32_t t, Queue& starts) {
        used_[t] = 1;
        for_each_neighbour(t, [&](std::uint32_t n) {
            if (used_[n])
                return;
            --free_neighbours_[n];
            starts.emplace(free_neighbours_[n], n);
        });
    }

    // Joins a run with degenerate triangles: the last index of the strip and the first of the run are
    // repeated, plus one more when needed so that the run's first triangle lands on an even position
    // and keeps its winding. Every joining triple repeats an index and draws nothing.
    static void append_run(std::vector<std::uint16_t>& strip, std::vector<std::uint16_t> const& run) {
        if (!strip.empty()) {
            std::uint16_t const last = strip.back();
            strip.push_back(last);
            if (strip.size() % 2 == 0)
                strip.push_back(last);
            strip.push_back(run.front());
        }
        strip.insert(strip.end(), run.begin(), run.end());
    }

    std::vector<triangle_t> triangles_;
    edge_rows_t rows_;
    std::vector<char> used_;
    std::vector<std::uint32_t> trial_;  // trial id of the run attempt that holds the triangle
    std::uint32_t trial_id_ = 0;
    std::vector<std::uint32_t> free_neighbours_;
};

}  // namespace

std::vector<std::uint16_t> build_stitched_strip(std::span<std::uint16_t const> triangle_list) {
    std::vector<triangle_t> triangles;
    triangles.reserve(triangle_list.size() / 3);
    for (std::size_t i = 0; i + 2 < triangle_list.size(); i += 3) {
        triangle_t const t{triangle_list[i], triangle_list[i + 1], triangle_list[i + 2]};
        if (t[0] != t[1] && t[1] != t[2] && t[2] != t[0])
            triangles.push_back(t);
    }
    return strip_builder(std::move(triangles)).build();
}

}  // namespace math::detail
