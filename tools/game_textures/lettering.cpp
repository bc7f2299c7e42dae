/*
 * Turns a string into a row-major array of per-pixel ink coverage by laying it out twice: once at
 * a fixed measuring scale to find the inked box, then at the scale and offset that fit that box to
 * the request. The pen positions from the first pass are reused, rescaled, in the second. dilate
 * and shifted return new masks of the same size, so they can be chained on the result before
 * painting.
 */
#include "lettering.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>

#include "texture_files.h"

namespace gt {

// stb_truetype keeps a pointer to the font data in `info`, so `bytes` must stay alive and
// unchanged as long as `info` is used.
struct font_face::impl {
    std::vector<unsigned char> bytes;
    stbtt_fontinfo info{};
};

font_face::font_face(std::string const& path) : impl_(new impl) {
    std::ifstream in(path, std::ios::binary);
    impl_->bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // A missing or empty file leaves no bytes, and -1 sends it down the same failure path as an
    // unrecognised format.
    int const offset = impl_->bytes.empty() ? -1 : stbtt_GetFontOffsetForIndex(impl_->bytes.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&impl_->info, impl_->bytes.data(), offset)) {
        fail("not a font stb_truetype can read: " + path);
    }
}

font_face::~font_face() { delete impl_; }

std::vector<double> font_face::text_mask(canvas const& target, std::string_view text, vec2 centre, double ink_height,
                                         double max_width) const {
    stbtt_fontinfo const* info = &impl_->info;
    // Pen positions and the inked box at a measuring scale, in font units times that scale.
    double const measure = stbtt_ScaleForPixelHeight(info, 1000.0f);
    std::vector<double> pen;
    double x = 0.0;
    // The box starts inside out, so text without ink leaves ink_x1 below ink_x0, which is tested
    // before any scaling.
    double ink_x0 = 1e9, ink_y0 = 1e9, ink_x1 = -1e9, ink_y1 = -1e9;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // One byte is one code point; the unsigned cast keeps bytes above 127 from turning
        // negative.
        int const cp = static_cast<unsigned char>(text[i]);
        pen.push_back(x);
        int x0, y0, x1, y1;
        // A glyph without an outline, such as a space, gives no box but still advances the pen.
        if (stbtt_GetCodepointBox(info, cp, &x0, &y0, &x1, &y1)) {
            ink_x0 = std::min(ink_x0, x + x0 * measure);
            ink_x1 = std::max(ink_x1, x + x1 * measure);
            ink_y0 = std::min(ink_y0, -y1 * measure);  // y down
            ink_y1 = std::max(ink_y1, -y0 * measure);
        }
        int advance, bearing;
        stbtt_GetCodepointHMetrics(info, cp, &advance, &bearing);
        x += advance * measure;
        if (i + 1 < text.size())
            x += stbtt_GetCodepointKernAdvance(info, cp, static_cast<unsigned char>(text[i + 1])) * measure;
    }
    int const w = target.width();
    int const h = target.height();
    std::vector<double> mask(static_cast<std::size_t>(w) * h, 0.0);
    if (ink_x1 <= ink_x0) return mask;
    // From measuring units to target pixels.
    double k = ink_height * h / (ink_y1 - ink_y0);
    // Both limits are in canvas heights and the smaller scale wins. On a 128-pixel-high canvas,
    // 0.26 tall and 0.62 wide allow 33.28 by 79.36 pixels.
    k = std::min(k, max_width * h / (ink_x1 - ink_x0));
    double const scale = measure * k;
    double const origin_x = centre.x * h - (ink_x0 + ink_x1) * 0.5 * k;
    double const baseline = centre.y * h - (ink_y0 + ink_y1) * 0.5 * k;
    for (std::size_t i = 0; i < text.size(); ++i) {
        int const cp = static_cast<unsigned char>(text[i]);
        double const gx = origin_x + pen[i] * k;
        // The whole pixel places the bitmap and the fraction goes to the rasteriser, so spacing
        // isn't rounded. 41.75 gives 41 and 0.75; floor turns -0.25 into -1 and 0.75.
        int const ix = static_cast<int>(std::floor(gx));
        int const iy = static_cast<int>(std::floor(baseline));
        float const sx = static_cast<float>(gx - ix);
        float const sy = static_cast<float>(baseline - iy);
        int bx0, by0, bx1, by1;
        stbtt_GetCodepointBitmapBoxSubpixel(info, cp, static_cast<float>(scale), static_cast<float>(scale), sx, sy,
                                            &bx0, &by0, &bx1, &by1);
        int const bw = bx1 - bx0;
        int const bh = by1 - by0;
        if (bw <= 0 || bh <= 0) continue;
        std::vector<unsigned char> glyph(static_cast<std::size_t>(bw) * bh);
        stbtt_MakeCodepointBitmapSubpixel(info, glyph.data(), bw, bh, bw, static_cast<float>(scale),
                                          static_cast<float>(scale), sx, sy, cp);
        for (int y = 0; y < bh; ++y)
            for (int xx = 0; xx < bw; ++xx) {
                int const px = ix + bx0 + xx;
                int const py = iy + by0 + y;
                if (px < 0 || py < 0 || px >= w || py >= h) continue;
                double& m = mask[static_cast<std::size_t>(py) * w + px];
                // Neighbouring glyphs can share pixels, so coverage adds up and is capped: 0.6 and
                // 0.7 give 1.
                m = std::min(1.0, m + glyph[static_cast<std::size_t>(y) * bw + xx] / 255.0);
            }
    }
    return mask;
}

// Visits a square of neighbours for each pixel, so the cost grows with the square of the radius.
// With radius 2 the weight is 1 at distance 1, 0.5 at distance 2 and 0 from 2.5 on.
std::vector<double> dilate(std::vector<double> const& mask, int width, int height, double radius) {
    std::vector<double> out(mask.size(), 0.0);
    int const r = static_cast<int>(std::ceil(radius));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double best = 0.0;
            for (int dy = -r; dy <= r; ++dy)
                for (int dx = -r; dx <= r; ++dx) {
                    int const sx = x + dx, sy = y + dy;
                    if (sx < 0 || sy < 0 || sx >= width || sy >= height) continue;
                    // Soft edge: full inside the radius, fading over the last pixel.
                    double const weight = std::clamp(radius + 0.5 - std::hypot(dx, dy), 0.0, 1.0);
                    best = std::max(best, mask[static_cast<std::size_t>(sy) * width + sx] * weight);
                }
            out[static_cast<std::size_t>(y) * width + x] = best;
        }
    return out;
}

// Each pixel pulls its value from (x - dx, y - dy), so positive offsets move the ink right and
// down. With dx = 3, column 5 takes column 2 and columns 0 to 2 stay empty.
std::vector<double> shifted(std::vector<double> const& mask, int width, int height, int dx, int dy) {
    std::vector<double> out(mask.size(), 0.0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int const sx = x - dx, sy = y - dy;
            if (sx >= 0 && sy >= 0 && sx < width && sy < height)
                out[static_cast<std::size_t>(y) * width + x] = mask[static_cast<std::size_t>(sy) * width + sx];
        }
    return out;
}

}  // namespace gt
