// The slalom poles and the beam between the poles of a gate.

#include "models/model_families.h"
#include "models/model_kit.h"

namespace models {
namespace {

// A slalom gate pole with its flag, and the beam drawn between gate poles.
void slalom_pole(std::filesystem::path const& out) {
    model_writer pole("slalompole_gate_trial");
    pole.material({"pole", {0.85, 0.10, 0.10}});
    pole.material({"flag", {0.10, 0.25, 0.85}});
    pole.object("pole", "pole", prism(0, 0, 0.025, 0.0, 1.8, 8));
    pole.object("flag", "flag", box({0.03, -0.006, 1.2}, {0.6, 0.006, 1.7}));
    pole.write(out);

    model_writer beam("slalompole_beam");
    beam.material({"beam", {0.95, 0.60, 0.05}});
    beam.object("beam", "beam", box({0.0, -0.03, -0.03}, {1.0, 0.03, 0.03}));
    beam.write(out);
}

}  // namespace

void write_slalom_pole_models(std::filesystem::path const& out) {
    slalom_pole(out);
}

}  // namespace models
