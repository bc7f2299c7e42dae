#pragma once
// Lettering in the game's fonts: text rasterised with stb_truetype from an outline font file into a
// coverage mask the size of a canvas, to paint through (gt::canvas::fill_mask).
//
//   gt::font_face const lobster("/usr/share/fonts/.../lobster.otf");
//   c.fill_mask(lobster.text_mask(c, "Zuvella", {0.5 * c.aspect(), 0.5}, 0.7, 0.9 * c.aspect()), gt::white);

#include <string>
#include <string_view>
#include <vector>

#include "canvas.h"

namespace gt {

class font_face {
public:
    // Reads the font; a file stb_truetype cannot read ends the program with a message.
    explicit font_face(std::string const& path);
    ~font_face();
    font_face(font_face const&) = delete;
    font_face& operator=(font_face const&) = delete;

    // Coverage (0..1 per pixel of `target`) of `text` (ASCII) whose inked box is centred on
    // `centre` and `ink_height` units tall, shrunk to at most `max_width` units wide.
    std::vector<double> text_mask(canvas const& target, std::string_view text, vec2 centre, double ink_height,
                                  double max_width) const;

private:
    struct impl;
    impl* impl_;
};

// The mask grown by `radius` pixels (each pixel the largest value within the radius): an outline
// or a shadow of lettering.
std::vector<double> dilate(std::vector<double> const& mask, int width, int height, double radius);
// The mask moved by (dx, dy) pixels.
std::vector<double> shifted(std::vector<double> const& mask, int width, int height, int dx, int dy);

}  // namespace gt
