#pragma once
// A small vector painter for the baked interface textures: shapes are signed distance functions
// (negative inside, in canvas units), painted with one pixel of anti-aliasing over an RGBA canvas.
//
//   gt::canvas c(128, 128);                                  // units: the height is 1, x runs to w / h
//   c.fill(gt::circle({0.5, 0.5}, 0.4), gt::white);
//   c.erase(gt::circle({0.5, 0.5}, 0.2));                    // a hole: alpha taken away
//   etc2::image_u8_t img = c.to_image(1);                    // "_r": grey = brightness x alpha
//
// Row 0 of the canvas is its top (y = 0), the row the game shows at the top of a sprite.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "etc2_writer.h"

namespace gt {

constexpr double kPi = 3.14159265358979323846;

struct vec2 {
    double x = 0.0;
    double y = 0.0;
};
inline vec2 operator+(vec2 a, vec2 b) { return {a.x + b.x, a.y + b.y}; }
inline vec2 operator-(vec2 a, vec2 b) { return {a.x - b.x, a.y - b.y}; }
inline vec2 operator*(vec2 a, double s) { return {a.x * s, a.y * s}; }
vec2 rotate(vec2 p, double radians);

struct rgba_t {
    double r = 0.0, g = 0.0, b = 0.0, a = 1.0;
};
constexpr rgba_t white{1, 1, 1, 1};
constexpr rgba_t black{0, 0, 0, 1};
rgba_t grey(double v, double alpha = 1.0);
rgba_t hex(std::uint32_t rgb, double alpha = 1.0);
rgba_t mix(rgba_t a, rgba_t b, double t);

// Signed distance in canvas units.
using shape = std::function<double(vec2)>;

shape circle(vec2 centre, double radius);
// An axis-aligned box of half extents `half` with corners rounded by `radius`.
shape box(vec2 centre, vec2 half, double radius = 0.0);
// A stroke from a to b, `half_width` on each side, round ends.
shape segment(vec2 a, vec2 b, double half_width);
// A polygon (either winding; may be concave).
shape polygon(std::vector<vec2> points);
// A five-or-more pointed star: `points` tips at radius `outer`, notches at `inner`, first tip up.
shape star(vec2 centre, double outer, double inner, int points = 5, double turn = 0.0);
// The outline of a shape, `half_width` on each side of its edge.
shape stroke(shape s, double half_width);
// An arc of a circle from angle a0 to a1 (radians, 0 along +x, growing clockwise on screen as y
// points down), `half_width` thick, round ends.
shape arc(vec2 centre, double radius, double a0, double a1, double half_width);
shape unite(shape a, shape b);
shape subtract(shape a, shape b);
shape intersect(shape a, shape b);
// The shape moved by `offset`, turned by `radians` about `pivot`, scaled about `pivot`.
shape transformed(shape s, vec2 pivot, double radians, double scale = 1.0, vec2 offset = {});
// Mirrored left to right about x = `axis`.
shape mirrored_x(shape s, double axis);

class canvas {
public:
    canvas(int width, int height, rgba_t background = {0, 0, 0, 0});

    int width() const { return width_; }
    int height() const { return height_; }
    double aspect() const { return double(width_) / height_; }  // the x extent in units

    // Paints `colour` where the shape is, over what is there.
    void fill(shape const& s, rgba_t colour);
    // Paints per pixel: `colour_at` gets the pixel centre in units.
    void fill(shape const& s, std::function<rgba_t(vec2)> const& colour_at);
    // Takes the shape's coverage out of the alpha.
    void erase(shape const& s);
    // Paints `colour` over every pixel by the coverage `mask` gives (0..1 per pixel, row-major).
    void fill_mask(std::vector<double> const& mask, rgba_t colour);
    // Sets every pixel from a function of its centre (units); nothing is blended.
    void set(std::function<rgba_t(vec2)> const& colour_at);
    // Copies `other` into this canvas with its top left at pixel (x, y), replacing what was there.
    void blit(canvas const& other, int x, int y);

    rgba_t& at(int x, int y) { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }
    rgba_t const& at(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }

    // 8-bit texels: 1 channel = brightness x alpha (the grey a white-on-black glyph shows), 3 = RGB
    // over black, 4 = straight RGBA.
    etc2::image_u8_t to_image(int channels) const;

private:
    double coverage(shape const& s, int x, int y) const;

    int width_;
    int height_;
    std::vector<rgba_t> pixels_;
};

// Value noise on a lattice that wraps every `period` cells, in [0, 1]; (u, v) in texture units, so
// a texture made from it tiles.
double periodic_noise(std::uint32_t seed, double u, double v, int period);
// Octaves of doubling frequency and halving weight, normalised to [0, 1]; octave o samples the
// noise of seed + seed_step o (0: one lattice at every octave).
double periodic_fbm(std::uint32_t seed, double u, double v, int period, int octaves, std::uint32_t seed_step = 17u);

double smoothstep(double edge0, double edge1, double x);
// [0, 1] to a texel byte, rounded; values outside are clamped.
std::uint8_t to_byte(double v);

}  // namespace gt
