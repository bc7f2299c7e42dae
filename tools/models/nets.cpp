// The nets, fences, railings and wall stones: the models of their poles, rails and stones. Poles
// and bars stand on z = 0 and are 1 long, so the net renderer scales them to the length of each
// post or rail and by a thickness factor across; the stone row fills -1..1 in y and z, which the
// renderer stretches over a gap of the wall and one layer's height.

#include "models/model_families.h"
#include "models/model_kit.h"

namespace models {
namespace {

// A straight bar of `sides` sides and radius `radius`, 1 long up z.
void bar(std::filesystem::path const& out, std::string const& stem, std::string const& object, double radius,
         int sides, material_t const& material) {
    model_writer w(stem);
    w.material(material);
    w.object(object, material.name, prism(0.0, 0.0, radius, 0.0, 1.0, sides));
    w.write(out);
}

// The fabric net's pole: a slim painted pole with a knob on top.
void fabric_pole(std::filesystem::path const& out) {
    model_writer w("net_fabric_pole");
    w.material({"pole", {0.9, 0.9, 0.9}});
    w.object("pole", "pole", prism(0.0, 0.0, 0.02, 0.0, 0.96, 8));
    w.object("pole_knob", "pole", cone(0.0, 0.0, 0.026, 0.96, 1.0, 8));
    w.write(out);
}

// A sawn plank: wide across x, thin across y.
void plank(std::filesystem::path const& out) {
    model_writer w("net_wood_plank");
    w.material({"plank", {0.55, 0.4, 0.25}});
    w.object("plank", "plank", box({-0.03, -0.008, 0.0}, {0.03, 0.008, 1.0}));
    w.write(out);
}

// A flat bar of a metal fence: a strip across x with a rib along it.
void metal_fence(std::filesystem::path const& out) {
    model_writer w("net_metalfence");
    w.material({"metal", {0.55, 0.56, 0.58}});
    w.object("fence", "metal", box({-0.03, -0.006, 0.0}, {0.03, 0.006, 1.0}));
    w.object("fence_rib", "metal", box({-0.008, 0.012, 0.0}, {0.008, 0.02, 1.0}));
    w.write(out);
}

// One layer of a dry stone wall: a row of four lumpy stones side by side along y, each filling the
// layer's height, with a little of the row's thickness left between them.
void stone_row(std::filesystem::path const& out) {
    model_writer w("net_stone");
    w.material({"stone", {0.45, 0.44, 0.42}});
    for (int k = 0; k < 4; ++k) {
        mesh_t m = icosphere(1);
        double const centre_y = -0.75 + 0.5 * k;
        for (std::size_t i = 0; i < m.v.size(); ++i) {
            double const r = 0.85 + 0.2 * bump(static_cast<std::uint32_t>(i), 31 + k);
            m.v[i] = {m.v[i].x * r * 0.42, centre_y + m.v[i].y * r * 0.26, m.v[i].z * r * 0.92};
        }
        w.object("stone_" + std::to_string(k), "stone", m);
    }
    w.write(out);
}

}  // namespace

void write_net_models(std::filesystem::path const& out) {
    fabric_pole(out);
    stone_row(out);
    bar(out, "net_wood_log", "log", 0.03, 8, {"wood", {0.45, 0.32, 0.2}});
    plank(out);
    bar(out, "net_metalpipe", "pipe", 0.02, 12, {"metal", {0.6, 0.6, 0.62}});
    metal_fence(out);
}

}  // namespace models
