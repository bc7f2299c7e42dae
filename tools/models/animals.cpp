// The animals of the mountain: bear, red deer, roe deer, moose, wolf and fox, built from one body plan
// (an ellipsoid body on four two-segment legs, a neck, a head with a snout, ears, a tail and, for the
// deer and the moose, antlers). The walking ones are three-frame models whose legs swing through a
// trot; the standing moose are the same bodies at rest with their own colours.

#include "models/animals.h"

#include "models/model_families.h"

namespace models {
namespace {

enum class ears_t { round, pointed, long_ };
enum class tail_t { stub, brush, bushy };
enum class antlers_t { none, branched, spikes, palms };

struct plan_t {
    double length;  // body, nose of the chest to the rump
    double width;   // body half width
    double depth;   // body half height
    double leg;     // hip to ground
    double leg_r;   // leg radius at the top
    double head;    // head radius
    double snout;   // snout length
    double neck_up, neck_fwd;  // head centre above and ahead of the body's front
    ears_t ears;
    tail_t tail;
    antlers_t antlers;
    bool hump;
    double swing;  // leg swing at a full step, radians
};

plan_t plan_of(animal_kind kind) {
    switch (kind) {
    case animal_kind::bear:
        return {1.7, 0.42, 0.45, 0.55, 0.12, 0.2, 0.16, 0.12, 0.14, ears_t::round, tail_t::stub, antlers_t::none, true,
                0.35};
    case animal_kind::stag:
        return {1.4, 0.22, 0.28, 0.85, 0.055, 0.11, 0.17, 0.5, 0.14, ears_t::long_, tail_t::stub, antlers_t::branched,
                false, 0.4};
    case animal_kind::roe:
        return {1.05, 0.17, 0.22, 0.62, 0.042, 0.085, 0.12, 0.38, 0.08, ears_t::long_, tail_t::stub, antlers_t::spikes,
                false, 0.4};
    case animal_kind::moose:
        return {2.1, 0.36, 0.45, 1.15, 0.08, 0.17, 0.34, 0.22, 0.3, ears_t::long_, tail_t::stub, antlers_t::palms, true,
                0.35};
    case animal_kind::wolf:
        return {1.0, 0.15, 0.2, 0.52, 0.045, 0.11, 0.17, 0.18, 0.1, ears_t::pointed, tail_t::brush, antlers_t::none,
                false, 0.45};
    case animal_kind::fox:
        return {0.62, 0.09, 0.11, 0.27, 0.027, 0.075, 0.1, 0.1, 0.05, ears_t::pointed, tail_t::bushy, antlers_t::none,
                false, 0.45};
    }
    return plan_of(animal_kind::wolf);
}

// Direction of a leg segment swung by phi about the x axis: forward (+y) for positive phi.
vec3 down(double phi) { return {0.0, std::sin(phi), -std::cos(phi)}; }

void antler_pieces(std::vector<piece_t>& out, plan_t const& p, vec3 head) {
    for (double const side : {1.0, -1.0}) {
        std::string const s = side > 0 ? "l" : "r";
        vec3 const base = head + vec3{side * p.head * 0.4, -p.head * 0.15, p.head * 0.55};
        auto const out_up = [&](double x, double y, double z) { return base + vec3{side * x, y, z}; };
        switch (p.antlers) {
        case antlers_t::none:
            break;
        case antlers_t::branched: {
            vec3 const mid = out_up(0.16, -0.1, 0.3), top = out_up(0.26, -0.12, 0.62);
            out.push_back({"antler_beam0" + s, "antler", tube(base, mid, 0.024, 0.02, 5)});
            out.push_back({"antler_beam1" + s, "antler", tube(mid + (mid - base) * 0.12, top, 0.017, 0.012, 5)});
            out.push_back({"antler_tine0" + s, "antler", tube(out_up(0.05, -0.03, 0.1), out_up(0.09, 0.17, 0.2), 0.014, 0.007, 4)});
            out.push_back({"antler_tine1" + s, "antler", tube(mid + (top - mid) * 0.15, out_up(0.2, 0.12, 0.44), 0.014, 0.007, 4)});
            out.push_back({"antler_tine2" + s, "antler", tube(out_up(0.23, -0.11, 0.52), out_up(0.3, 0.04, 0.7), 0.011, 0.006, 4)});
            break;
        }
        case antlers_t::spikes: {
            vec3 const top = out_up(0.05, -0.03, 0.2);
            out.push_back({"antler_beam" + s, "antler", tube(base, top, 0.016, 0.01, 4)});
            out.push_back({"antler_tine" + s, "antler", tube(out_up(0.025, -0.01, 0.1), out_up(0.035, 0.07, 0.15), 0.011, 0.008, 4)});
            break;
        }
        case antlers_t::palms: {
            vec3 const root = out_up(0.22, -0.02, 0.06);
            out.push_back({"antler_beam" + s, "antler", tube(base, root, 0.035, 0.03, 5)});
            // The palm: a flat plate rising outward and back from the beam.
            std::array<vec3, 8> c;
            for (int i = 0; i < 8; ++i) {
                double const x = (i & 4) ? 0.52 : 0.2;
                double const y = (i & 2) ? 0.12 : -0.22;
                double const lift = (i & 4) ? 0.24 : 0.04;
                double const t = (i & 1) ? 0.02 : -0.02;
                c[i] = base + vec3{side * x, y - (i & 4 ? 0.08 : 0.0), lift + t + ((i & 2) ? 0.06 : 0.0)};
            }
            if (side < 0)  // mirrored corners keep the numbering's sides: swap the x halves
                for (int i = 0; i < 4; ++i)
                    std::swap(c[i], c[i + 4]);
            out.push_back({"antler_palm" + s, "antler", hexa(c)});
            for (int t = 0; t < 4; ++t) {
                vec3 const at = out_up(0.53 - 0.04 * t, 0.1 - 0.09 * t, 0.28 - 0.02 * t);
                out.push_back({"antler_tine" + std::to_string(t) + s, "antler",
                               tube(at - vec3{side * 0.03, 0, 0.02}, at + vec3{side * 0.07, -0.02, 0.14}, 0.016, 0.006, 4)});
            }
            break;
        }
        }
    }
}

}  // namespace

std::vector<material_t> animal_materials(animal_kind kind) {
    vec3 coat{0.30, 0.23, 0.17};
    if (kind == animal_kind::wolf)
        coat = {0.45, 0.45, 0.47};
    return {{"coat", coat}, {"legs", {0.50, 0.45, 0.38}}, {"dark", {0.07, 0.06, 0.06}},
            {"antler", {0.78, 0.72, 0.60}}, {"light", {0.90, 0.88, 0.84}}};
}

std::vector<piece_t> animal_pieces(animal_kind kind, double step) {
    plan_t const p = plan_of(kind);
    std::vector<piece_t> out;
    double const cz = p.leg + p.depth * 0.55;  // body centre height
    out.push_back({"coat_body", "coat", ellipsoid({0, 0, cz}, {p.width, p.length * 0.5, p.depth})});
    if (p.hump)
        out.push_back({"coat_hump", "coat",
                       ellipsoid({0, p.length * 0.22, cz + p.depth * 0.55}, {p.width * 0.7, p.length * 0.24, p.depth * 0.5})});

    // Legs: front left and back right swing together, then the other pair. A leg swinging back bends
    // at the knee, lifting its foot.
    int n = 0;
    for (double const fy : {1.0, -1.0})
        for (double const side : {1.0, -1.0}) {
            double const phase = fy * side;
            double const phi = p.swing * step * phase;
            vec3 const hip{side * p.width * 0.55, fy * p.length * 0.3, p.leg};
            vec3 const knee = hip + down(phi) * (p.leg * 0.5);
            double const shin = phi < 0.0 ? phi * 1.8 : phi * 0.6;
            vec3 const foot = knee + down(shin) * (p.leg * 0.46);
            std::string const id = std::to_string(n++);
            out.push_back({"legs_upper" + id, "legs", tube(hip + vec3{0, 0, p.depth * 0.4}, knee, p.leg_r, p.leg_r * 0.72, 6)});
            out.push_back({"legs_lower" + id, "legs", tube(knee + down(phi) * (-p.leg_r * 0.5), foot, p.leg_r * 0.6, p.leg_r * 0.5, 6)});
            out.push_back({"dark_foot" + id, "dark", tube(foot + down(shin) * (-p.leg_r * 0.5), foot + down(shin) * (p.leg * 0.04 + 0.01),
                                                           p.leg_r * 0.62, p.leg_r * 0.66, 6)});
        }

    // Neck and head, the head a little lower at the middle of the stride.
    vec3 const neck_root{0, p.length * 0.36, cz + p.depth * 0.25};
    vec3 const head{0, p.length * 0.5 + p.neck_fwd, cz + p.neck_up - 0.02 * p.length * (1.0 - std::abs(step))};
    out.push_back({"coat_neck", "coat", tube(neck_root, head, p.head * 0.75, p.head * 0.55, 6)});
    out.push_back({"coat_head", "coat", ellipsoid(head, {p.head * 0.8, p.head * 1.05, p.head * 0.85})});
    vec3 const snout0 = head + vec3{0, p.head * 0.55, -p.head * 0.15};
    vec3 const snout1 = snout0 + vec3{0, p.snout, -p.head * 0.3};
    double const snout_r = kind == animal_kind::moose ? p.head * 0.6 : p.head * 0.5;
    out.push_back({"coat_snout", "coat", tube(snout0, snout1 - (snout1 - snout0) * (snout_r * 0.3 / math::length(snout1 - snout0)), snout_r, snout_r * 0.65, 6)});
    out.push_back({"dark_nose", "dark", ellipsoid(snout1, vec3{1, 1, 1} * (snout_r * 0.45), 0)});
    for (double const side : {1.0, -1.0}) {
        std::string const s = side > 0 ? "l" : "r";
        out.push_back({"dark_eye" + s, "dark",
                       ellipsoid(head + vec3{side * p.head * 0.62, p.head * 0.55, p.head * 0.3}, vec3{1, 1, 1} * (p.head * 0.14), 0)});
        vec3 const ear = head + vec3{side * p.head * 0.4, -p.head * 0.2, p.head * 0.45};
        switch (p.ears) {
        case ears_t::round:
            out.push_back({"coat_ear" + s, "coat", ellipsoid(ear + vec3{side * 0.02, 0, 0.05}, {p.head * 0.25, p.head * 0.12, p.head * 0.25}, 0)});
            break;
        case ears_t::pointed:
            out.push_back({"coat_ear" + s, "coat",
                           cone_between(ear, ear + vec3{side * p.head * 0.35, 0.0, p.head * 1.05}, p.head * 0.3, 4)});
            break;
        case ears_t::long_:
            out.push_back({"coat_ear" + s, "coat",
                           ellipsoid_between(ear, ear + vec3{side * p.head * 1.0, -p.head * 0.2, p.head * 0.5}, p.head * 0.18, 0)});
            break;
        }
    }
    if (kind == animal_kind::moose)
        out.push_back({"coat_bell", "coat", ellipsoid_between(head + vec3{0, 0.0, -p.head * 0.6}, head + vec3{0, -0.05, -p.head * 1.9},
                                                              p.head * 0.25, 0)});

    // Tail, swishing from side to side with the stride.
    vec3 const rump{0, -p.length * 0.47, cz + p.depth * 0.35};
    double const swish = 0.12 * p.length * step;
    switch (p.tail) {
    case tail_t::stub:
        out.push_back({"coat_tail", "coat", ellipsoid_between(rump, rump + vec3{swish * 0.3, -p.length * 0.1, -p.depth * 0.25}, p.width * 0.25, 0)});
        break;
    case tail_t::brush:
        out.push_back({"coat_tail", "coat", ellipsoid_between(rump, rump + vec3{swish, -p.length * 0.4, -p.depth * 1.3}, p.width * 0.4)});
        break;
    case tail_t::bushy: {
        vec3 const tip = rump + vec3{swish, -p.length * 0.75, -p.depth * 0.9};
        out.push_back({"coat_tail", "coat", ellipsoid_between(rump, tip, p.width * 0.6)});
        vec3 const d = (tip - rump) / math::length(tip - rump);
        out.push_back({"light_tailtip", "light", ellipsoid_between(tip - d * (p.length * 0.12), tip + d * (p.length * 0.05), p.width * 0.42, 0)});
        break;
    }
    }
    antler_pieces(out, p, head);
    // Down onto the lowest foot: a swinging leg lifts the body a little.
    double ground = 1e9;
    for (piece_t const& piece : out)
        for (vec3 const& v : piece.mesh.v)
            ground = std::min(ground, v.z);
    for (piece_t& piece : out)
        for (vec3& v : piece.mesh.v)
            v.z -= ground;
    return out;
}

void write_animal_models(std::filesystem::path const& animated, std::filesystem::path const& out, double scale) {
    struct named_t {
        char const* stem;
        animal_kind kind;
    };
    for (named_t const& a : {named_t{"NPC_AnimatedBear0", animal_kind::bear}, {"NPC_AnimatedDeer0", animal_kind::stag},
                             {"NPC_AnimatedDeer1", animal_kind::roe}, {"NPC_AnimatedMoose0", animal_kind::moose},
                             {"NPC_AnimatedWolf0", animal_kind::wolf}, {"NPC_AnimatedFox0", animal_kind::fox}}) {
        write_frames(animated, a.stem,
                     {scaled(animal_pieces(a.kind, -1.0), scale), scaled(animal_pieces(a.kind, 0.0), scale),
                      scaled(animal_pieces(a.kind, 1.0), scale)});
    }
    // The standing moose: a bull, and a cow without antlers.
    std::vector<piece_t> const bull = scaled(animal_pieces(animal_kind::moose, 0.0), scale);
    write_pieces(out, "npc_standingmoose0", animal_materials(animal_kind::moose), bull);
    std::vector<piece_t> cow;
    for (piece_t const& piece : scaled(animal_pieces(animal_kind::moose, 0.0), scale * 0.92))
        if (piece.material != "antler" && piece.name != "coat_bell")
            cow.push_back(piece);
    write_pieces(out, "npc_standingmoose1", animal_materials(animal_kind::moose), cow);
}

}  // namespace models
