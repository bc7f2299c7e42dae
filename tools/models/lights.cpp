// The lights of a mountain: the lamp post that lights the piste at dusk, and the line piece the
// various renderer strings its hanging light lines from (cable pieces and the hangers of the lamps).

#include "models/model_families.h"
#include "models/model_kit.h"

namespace models {
namespace {

// A street lamp 4.6 m high: a dark post, an arm reaching 0.8 m along +y and a lamp head whose
// underside glows (the "glow" part, drawn lit by the standing renderer). The beam the various
// renderer draws under it starts just below the head (render.lyktstolpe0.light_beam_offset_a_).
void lamp_post(std::filesystem::path const& out) {
    model_writer w("standing_lyktstolpe0");
    w.material({"iron", {0.16, 0.17, 0.19}});
    w.material({"lamp", {1.0, 0.86, 0.55}});
    w.object("post", "iron", prism(0, 0, 0.07, 0.0, 4.6, 8));
    w.object("base", "iron", prism(0, 0, 0.14, 0.0, 0.35, 8));
    w.object("arm", "iron", box({-0.03, 0.06, 4.48}, {0.03, 0.72, 4.54}));
    w.object("head", "iron", box({-0.2, 0.62, 4.4}, {0.2, 0.98, 4.62}));
    w.object("glow_lamp", "lamp", box({-0.16, 0.66, 4.36}, {0.16, 0.94, 4.395}));
    w.write(out);
}

// A rod of length 1 along y and diameter 1, centred on the origin: the renderer scales it to each
// cable piece (long along y, thin across) and to each hanger (thin, 0.8 m down z).
void hanging_line_part(std::filesystem::path const& out) {
    model_writer w("various_hanginglightline_part");
    w.material({"cable", {0.05, 0.05, 0.05}});
    mesh_t rod = prism(0, 0, 0.5, -0.5, 0.5, 8);
    for (vec3& p : rod.v)
        p = {p.x, p.z, -p.y};  // the prism's axis turned from z onto y
    w.object("cable", "cable", rod);
    w.write(out);
}

}  // namespace

void write_light_models(std::filesystem::path const& out) {
    lamp_post(out);
    hanging_line_part(out);
}

}  // namespace models
