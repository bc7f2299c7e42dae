// The standing props: stones, signs, benches and the like.

#include "models/model_families.h"
#include "models/model_kit.h"

namespace models {
namespace {

// A boulder: an icosphere with bumps, squashed, sunk a little into the ground. Its file carries vertex
// normals, which the loader reads and ignores.
void rock(std::filesystem::path const& out) {
    mesh_t m = icosphere(2);
    for (std::size_t i = 0; i < m.v.size(); ++i) {
        double const r = 0.85 + 0.3 * bump(static_cast<std::uint32_t>(i), 7);
        m.v[i] = {m.v[i].x * r * 1.2, m.v[i].y * r * 0.9, m.v[i].z * r * 0.7 + 0.5};
    }
    model_writer w("standing_stone0");
    w.material({"stone", {0.50, 0.49, 0.47}});
    w.object("stone", "stone", m, true);
    w.write(out);
}

}  // namespace

void write_standing_models(std::filesystem::path const& out) {
    rock(out);
}

}  // namespace models
