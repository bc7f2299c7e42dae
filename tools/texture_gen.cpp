// Bakes the game's procedural textures into <out>/ (created when missing): PNG files whose name suffix gives the channel
// count (_r grey, _rgb colour) and one ".etc2" container of compressed mip levels.
//
//   zuv_texture_gen <out folder>
//
// Every texture comes from fixed seeds, so repeated bakes give the same bytes. Rows are written in
// texture order: row 0 is t = 0 once uploaded.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "etc2_writer.h"
#include "game_textures/canvas.h"
#include "game_textures/texture_files.h"

namespace {

using etc2::image_u8_t;
using gt::fail;
using gt::kPi;
using gt::smoothstep;
using gt::to_byte;
using gt::write_file;
using gt::write_png;

// The noise sums here draw every octave from one lattice (gt::periodic_fbm).
constexpr std::uint32_t kNoSeedStep = 0;

image_u8_t make_image(int width, int height, int channels) {
    return image_u8_t{.width = width,
                      .height = height,
                      .channels = channels,
                      .texels = std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * channels)};
}

// ---- Flat ambient-occlusion bevel ----------------------------------------------------------------
//
// Models sample this texture at occlusion coordinates chosen per triangle from the creases around
// it: each corner pattern maps the triangle onto one region of the unit square, whose edges are
// the triangle's edges. A region edge that stands for a concave crease or an open border darkens
// towards it; a convex crease gets a thin highlight; a flat edge leaves the surface as it is.

enum class edge_kind { convex, flat, concave };

struct bevel_region_t {
    std::array<std::array<double, 2>, 3> corner;  // (u, v)
    std::array<edge_kind, 3> edge;                // corner 0 -> 1, 1 -> 2, 2 -> 0
};

// The regions of the corner patterns the model loader assigns; the all-flat pattern samples the
// inside of the second region and needs no region of its own.
constexpr edge_kind C = edge_kind::convex;
constexpr edge_kind F = edge_kind::flat;
constexpr edge_kind K = edge_kind::concave;
bevel_region_t const kBevelRegions[] = {
    {{{{0.5, 0}, {1, 0}, {0.75, 0.25}}}, {K, K, K}},
    {{{{1, 0}, {1, 0.5}, {0.75, 0.25}}}, {C, C, C}},
    {{{{0, 0}, {0.5, 0}, {0.5, 0.5}}}, {K, F, F}},
    {{{{0, 0}, {0.5, 0.5}, {0, 0.5}}}, {F, K, K}},
    {{{{0, 0.5}, {0.5, 1}, {0, 1}}}, {F, F, C}},
    {{{{0, 0.5}, {0.5, 0.5}, {0.5, 1}}}, {C, C, F}},
    {{{{0.5, 0.5}, {1, 1}, {0.5, 1}}}, {K, C, C}},
    {{{{0.5, 0.5}, {1, 0.5}, {1, 1}}}, {K, K, C}},
    {{{{0.5, 0}, {0.75, 0.25}, {0.5, 0.5}}}, {K, F, C}},
    {{{{0.75, 0.25}, {1, 0.5}, {0.5, 0.5}}}, {K, C, F}},
};

double segment_distance(std::array<double, 2> p, std::array<double, 2> a, std::array<double, 2> b) {
    double const dx = b[0] - a[0];
    double const dy = b[1] - a[1];
    double const t = std::clamp(((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(p[0] - (a[0] + t * dx), p[1] - (a[1] + t * dy));
}

// How far inside the triangle p lies: the smallest barycentric coordinate (negative outside).
double insideness(bevel_region_t const& r, std::array<double, 2> p) {
    auto const& [a, b, c] = r.corner;
    double const det = (b[1] - c[1]) * (a[0] - c[0]) + (c[0] - b[0]) * (a[1] - c[1]);
    double const l0 = ((b[1] - c[1]) * (p[0] - c[0]) + (c[0] - b[0]) * (p[1] - c[1])) / det;
    double const l1 = ((c[1] - a[1]) * (p[0] - c[0]) + (a[0] - c[0]) * (p[1] - c[1])) / det;
    return std::min({l0, l1, 1.0 - l0 - l1});
}

double bevel_shade(std::array<double, 2> p) {
    bevel_region_t const* region = &kBevelRegions[0];
    double deepest = -1e9;
    for (bevel_region_t const& r : kBevelRegions) {
        double const inside = insideness(r, p);
        if (inside > deepest) {
            deepest = inside;
            region = &r;
        }
    }
    constexpr double kSurface = 0.86;      // a flat surface
    constexpr double kCreaseDepth = 0.55;  // darkening at a concave crease
    constexpr double kCreaseWidth = 0.10;  // in texture units; the flat pattern samples 0.166 inside
    constexpr double kRimWidth = 0.045;
    double shade = kSurface;
    for (int e = 0; e < 3; ++e) {
        double const d = segment_distance(p, region->corner[e], region->corner[(e + 1) % 3]);
        switch (region->edge[e]) {
            case edge_kind::concave: shade *= 1.0 - kCreaseDepth * (1.0 - smoothstep(0.0, kCreaseWidth, d)); break;
            case edge_kind::convex: shade += (1.0 - shade) * (1.0 - smoothstep(0.0, kRimWidth, d)); break;
            case edge_kind::flat: break;
        }
    }
    return shade;
}

image_u8_t make_bevel(int size, bool noisy) {
    image_u8_t img = make_image(size, size, 1);
    constexpr std::uint32_t kBlotches = 0xB0E1u;
    constexpr std::uint32_t kGrain = 0x5A17u;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            double const u = (x + 0.5) / size;
            double const v = (y + 0.5) / size;
            double shade = bevel_shade({u, v});
            if (noisy) {
                shade *= 0.9 + 0.2 * gt::periodic_fbm(kBlotches, u, v, 8, 4, kNoSeedStep);
                shade += 0.06 * (gt::periodic_noise(kGrain, u, v, size / 2) - 0.5);
            }
            img.texels[static_cast<std::size_t>(y) * size + x] = to_byte(shade);
        }
    return img;
}

// ---- Snow ---------------------------------------------------------------------------------------

// A tiling normal map of wind-packed snow: broad drifts, small lumps and a fine crystal grain.
image_u8_t make_snow_normals(int size) {
    constexpr std::uint32_t kDrifts = 0x5E0Du;
    constexpr std::uint32_t kGrain = 0x91A1u;
    std::vector<double> height(static_cast<std::size_t>(size) * size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            double const u = double(x) / size;
            double const v = double(y) / size;
            height[static_cast<std::size_t>(y) * size + x] =
                0.7 * gt::periodic_fbm(kDrifts, u, v, 4, 4, kNoSeedStep) + 0.3 * gt::periodic_noise(kGrain, u, v, size / 4);
        }
    image_u8_t img = make_image(size, size, 3);
    constexpr double kStrength = 6.0;  // slope scale: height units per texture width / texels
    auto h = [&](int x, int y) { return height[static_cast<std::size_t>((y + size) % size) * size + (x + size) % size]; };
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            double const dx = (h(x + 1, y) - h(x - 1, y)) * 0.5 * kStrength;
            double const dy = (h(x, y + 1) - h(x, y - 1)) * 0.5 * kStrength;
            double const len = std::sqrt(dx * dx + dy * dy + 1.0);
            std::array<double, 3> const n = {-dx / len, -dy / len, 1.0 / len};
            for (int c = 0; c < 3; ++c)
                img.texels[(static_cast<std::size_t>(y) * size + x) * 3 + c] = to_byte(n[c] * 0.5 + 0.5);
        }
    return img;
}

// A soft round powder flake: bright core, gentle fall-off, a little uneven.
image_u8_t make_soft_flake(int size) {
    image_u8_t img = make_image(size, size, 1);
    constexpr std::uint32_t kNoise = 0xF1A4u;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            double const dx = (x + 0.5) / size - 0.5;
            double const dy = (y + 0.5) / size - 0.5;
            double const r = std::hypot(dx, dy) / 0.5 * (0.92 + 0.16 * gt::periodic_noise(kNoise, (x + 0.5) / size, (y + 0.5) / size, 6));
            double const v = std::pow(1.0 - smoothstep(0.0, 1.0, r), 1.5);
            img.texels[static_cast<std::size_t>(y) * size + x] = to_byte(v);
        }
    return img;
}

// A six-armed ice crystal: a small hexagonal core and arms with side branches at 60 degrees, the
// branch pattern drawn from `seed`, plus a faint glow.
image_u8_t make_crystal(int size, std::uint32_t seed) {
    std::uint32_t state = seed * 2654435761u + 12345u;
    auto random = [&state] {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) / double(1u << 24);
    };
    struct segment_t {
        std::array<double, 2> a, b;
        double width;
    };
    // In the frame of one arm: x along the arm, y across it (mirrored), units of the flake radius.
    std::vector<segment_t> arm;
    double const arm_width = 0.035 + 0.03 * random();
    double const arm_length = 0.82 + 0.12 * random();
    arm.push_back({{0.0, 0.0}, {arm_length, 0.0}, arm_width});
    int const branches = 2 + static_cast<int>(random() * 3.0);
    for (int b = 0; b < branches; ++b) {
        double const at = 0.25 + 0.55 * (b + random() * 0.6) / branches;
        double const length = (0.12 + 0.3 * random()) * (1.0 - 0.6 * at);
        double const angle = kPi / 3.0;
        arm.push_back({{at, 0.0}, {at + length * std::cos(angle), length * std::sin(angle)}, arm_width * 0.8});
    }
    double const core = 0.08 + 0.12 * random();

    image_u8_t img = make_image(size, size, 1);
    double const pixel = 2.0 / size;  // one texel in flake radii, the width of the anti-aliased edge
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            double const px = ((x + 0.5) / size - 0.5) * 2.0 / 0.95;
            double const py = ((y + 0.5) / size - 0.5) * 2.0 / 0.95;
            double distance = 1e9;
            double hexagon = -1e9;  // signed distance to the core: the farthest of its six sides
            for (int k = 0; k < 6; ++k) {
                double const a = -k * kPi / 3.0;
                std::array<double, 2> const q = {px * std::cos(a) - py * std::sin(a),
                                                 std::abs(px * std::sin(a) + py * std::cos(a))};
                for (segment_t const& s : arm) distance = std::min(distance, segment_distance(q, s.a, s.b) - s.width);
                hexagon = std::max(hexagon, q[0] - core);
            }
            distance = std::min(distance, hexagon);
            double const body = 1.0 - smoothstep(-pixel, pixel, distance);
            double const glow = 0.25 * std::exp(-std::max(distance, 0.0) / 0.08);
            img.texels[static_cast<std::size_t>(y) * size + x] = to_byte(std::max(body, glow));
        }
    return img;
}

// The loading screen's progress line: white, brightest along its middle, its upper and lower edges
// fading out, so that the line reads as a soft stroke at any length it is stretched to.
image_u8_t make_loading_line(std::int32_t width, std::int32_t height) {
    image_u8_t img{.width = width, .height = height, .channels = 4,
                   .texels = std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4)};
    for (std::int32_t y = 0; y < height; ++y) {
        double const v = (y + 0.5) / height * 2.0 - 1.0;  // -1 at the top edge, 1 at the bottom
        double const alpha = std::clamp((1.0 - std::abs(v)) * 2.5, 0.0, 1.0);
        for (std::int32_t x = 0; x < width; ++x) {
            std::uint8_t* t = &img.texels[(static_cast<std::size_t>(y) * width + x) * 4];
            t[0] = t[1] = t[2] = to_byte(0.9 + 0.1 * (1.0 - std::abs(v)));
            t[3] = to_byte(alpha);
        }
    }
    return img;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) fail("usage: zuv_texture_gen <out folder>");
    std::string const out = std::string(argv[1]) + "/";
    std::error_code error;
    std::filesystem::create_directories(argv[1], error);
    if (error) fail(std::string(argv[1]) + ": " + error.message());

    write_png(out + "flat_ambient_occlusion_bevel_r.png", make_bevel(256, false));
    write_png(out + "flat_ambient_occlusion_bevel_noise_r.png", make_bevel(256, true));

    image_u8_t const normals = make_snow_normals(256);
    write_png(out + "noisy_normals4_rgb.png", normals);
    write_file(out + "noisy_normals4_rgb.etc2", etc2::write_container(etc2::compress_with_mips(normals)));

    write_png(out + "minimap_snow_r.png", make_soft_flake(64));
    for (std::uint32_t i = 0; i < 7; ++i)
        write_png(out + "snowflake" + std::to_string(i) + "_r.png", make_crystal(128, i + 1));
    write_png(out + "loadingline_rgba.png", make_loading_line(64, 16));
    return 0;
}
