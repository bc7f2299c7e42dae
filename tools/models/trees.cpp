// The trees: one model per tree kind, with "trunk" and "lea..." parts.

#include "models/model_families.h"
#include "models/model_kit.h"

namespace models {
namespace {

// A spruce ("gran"): a trunk and three stacked cones of needles. Parts "trunk" and "leaves_" (the tree
// renderer keeps parts containing "trunk" and "lea").
void fir_tree(std::filesystem::path const& out) {
    model_writer w("tree_gran_tall0");
    w.material({"bark", {0.32, 0.22, 0.14}});
    w.material({"needles", {0.10, 0.30, 0.16}, 8.0});
    w.object("trunk", "bark", prism(0, 0, 0.16, 0.0, 1.4, 8));
    w.object("leaves_lower", "needles", cone(0, 0, 1.5, 0.8, 3.2, 10));
    w.object("leaves_middle", "needles", cone(0, 0, 1.15, 2.1, 4.3, 9));
    w.object("leaves_upper", "needles", cone(0, 0, 0.8, 3.3, 5.6, 8));
    w.write(out);
}

}  // namespace

void write_tree_models(std::filesystem::path const& out) {
    fir_tree(out);
}

}  // namespace models
