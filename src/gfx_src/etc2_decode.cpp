/*
 * Decodes one level of ETC2 or EAC blocks into tightly packed 8-bit texels. DecodeEtc2Level checks
 * the byte count against the level's size, walks the blocks row by row, decodes each into 4 x 4
 * scratch arrays and copies out the part that lies inside the image. The format picks the
 * decoders: one or two EAC blocks for 1 and 2, an RGB block for 3, and an EAC alpha block followed
 * by an RGB block for 4. The block decoders read 8 bytes without checking a length, so they depend
 * on the size check before them.
 */
#include "gfx_src/etc2_decode.h"

#include <algorithm>
#include <array>
#include <string>

#include "gl_src/etc2_tables.h"
#include "util_src/exception.h"

namespace gfx {
namespace {

// The 16 texels of one block, texel (x, y) at y * 4 + x.
using block_rgb_t = std::array<std::array<std::uint8_t, 3>, 16>;
using block_channel_t = std::array<std::uint8_t, 16>;

// A block's 64 bits: the first byte holds bits 63..56.
std::uint64_t BlockBits(std::uint8_t const* block) {
    std::uint64_t bits = 0;
    // Building the number by shifts gives the same bit positions on hosts of either byte order.
    for (int i = 0; i < 8; ++i)
        bits = bits << 8 | block[i];
    return bits;
}

// Bits hi..lo of `bits`, lo in bit 0 of the result.
int Field(std::uint64_t bits, int hi, int lo) {
    // Field(bits, 60, 59) shifts by 59 and masks with 3. The widest field read here has 8 bits, so
    // the result fits an int and is never negative.
    return static_cast<int>((bits >> lo) & ((std::uint64_t{1} << (hi - lo + 1)) - 1));
}

int Bit(std::uint64_t bits, int at) { return Field(bits, at, at); }

// Widening a colour field to 8 bits by repeating its top bits.
int Extend4(int v) { return v << 4 | v; }
// Repeating the top bits makes the range reach both ends: 0 stays 0, 31 becomes 248 + 7 = 255, and
// 16 becomes 132.
int Extend5(int v) { return v << 3 | v >> 2; }
int Extend6(int v) { return v << 2 | v >> 4; }
int Extend7(int v) { return v << 1 | v >> 6; }

// A bare cast would wrap, turning 260 into 4 instead of 255.
std::uint8_t Clamp255(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

using gl::etc2::kDistance;
using gl::etc2::kEacModifier;
using gl::etc2::kIntensity;

// The 2-bit index of texel (x, y): its high bit in bits 31..16, its low bit in bits 15..0, texels
// taken column by column.
int ColourIndex(std::uint64_t bits, int x, int y) {
    // Texel (2, 1) has i = 9 and takes bits 25 and 9, while its place in the output array, which
    // runs row by row, is 6.
    int const i = x * 4 + y;
    return Bit(bits, 16 + i) << 1 | Bit(bits, i);
}

using colour_t = std::array<int, 3>;

// The sums may leave 0..255; they are clamped only when a texel is written.
colour_t Offset(colour_t c, int d) { return {c[0] + d, c[1] + d, c[2] + d}; }

// T and H modes: four paint colours picked by the texel index.
void PaintBlock(std::uint64_t bits, std::array<colour_t, 4> const& paint, block_rgb_t& out) {
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            colour_t const& c = paint[static_cast<std::size_t>(ColourIndex(bits, x, y))];
            out[static_cast<std::size_t>(y * 4 + x)] = {Clamp255(c[0]), Clamp255(c[1]), Clamp255(c[2])};
        }
}

void DecodeT(std::uint64_t bits, block_rgb_t& out) {
    // Red is read around bit 58, because that bit and bits 63..61 are taken up by the red overflow
    // that selects this mode. Field values 2 and 1 join to 9, which widens to 153.
    colour_t const c1{Extend4(Field(bits, 60, 59) << 2 | Field(bits, 57, 56)), Extend4(Field(bits, 55, 52)),
                      Extend4(Field(bits, 51, 48))};
    colour_t const c2{Extend4(Field(bits, 47, 44)), Extend4(Field(bits, 43, 40)), Extend4(Field(bits, 39, 36))};
    // The index skips bit 33, which is set in every block that gets here.
    int const d = kDistance[Field(bits, 35, 34) << 1 | Bit(bits, 32)];
    PaintBlock(bits, {c1, Offset(c2, d), c2, Offset(c2, -d)}, out);
}

void DecodeH(std::uint64_t bits, block_rgb_t& out) {
    // Green and blue are pieced together around bits 55..53 and 50, which produce the green
    // overflow that selects this mode. Bit 63 is left out too, as it serves to keep red in range.
    colour_t const c1{Extend4(Field(bits, 62, 59)), Extend4(Field(bits, 58, 56) << 1 | Bit(bits, 52)),
                      Extend4(Bit(bits, 51) << 3 | Field(bits, 49, 47))};
    colour_t const c2{Extend4(Field(bits, 46, 43)), Extend4(Field(bits, 42, 39)), Extend4(Field(bits, 38, 35))};
    // The order of the two colours supplies the lowest bit of the distance index, so only two bits
    // are stored for a choice of eight. Equal colours give 1.
    int const order = (c1[0] << 16 | c1[1] << 8 | c1[2]) >= (c2[0] << 16 | c2[1] << 8 | c2[2]) ? 1 : 0;
    int const d = kDistance[Bit(bits, 34) << 2 | Bit(bits, 32) << 1 | order];
    PaintBlock(bits, {Offset(c1, d), Offset(c1, -d), Offset(c2, d), Offset(c2, -d)}, out);
}

void DecodePlanar(std::uint64_t bits, block_rgb_t& out) {
    // The gaps at bits 63 and 55 keep red and green in range, and those at 47..45 and 42 make blue
    // overflow, which selects this mode.
    colour_t const o{Extend6(Field(bits, 62, 57)), Extend7(Bit(bits, 56) << 6 | Field(bits, 54, 49)),
                     Extend6(Bit(bits, 48) << 5 | Field(bits, 44, 43) << 3 | Field(bits, 41, 39))};
    colour_t const h{Extend6(Field(bits, 38, 34) << 1 | Bit(bits, 32)), Extend7(Field(bits, 31, 25)),
                     Extend6(Field(bits, 24, 19))};
    colour_t const v{Extend6(Field(bits, 18, 13)), Extend7(Field(bits, 12, 6)), Extend6(Field(bits, 5, 0))};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            auto& texel = out[static_cast<std::size_t>(y * 4 + x)];
            // The colour is o at texel (0, 0) and would reach h at x = 4 and v at y = 4, just
            // outside the block. Adding 2 before the shift rounds the division by 4: with o = v =
            // 100 and h = 120, texel (3, 0) gets 462 >> 2 = 115.
            for (std::size_t c = 0; c < 3; ++c)
                texel[c] = Clamp255((x * (h[c] - o[c]) + y * (v[c] - o[c]) + 4 * o[c] + 2) >> 2);
        }
}

// The individual and differential modes: two subblocks (2 x 4 side by side, or 4 x 2 one above the
// other when the flip bit is set), each a base colour shifted by its table's intensity.
void DecodeSubblocks(std::uint64_t bits, std::array<colour_t, 2> const& base, block_rgb_t& out) {
    bool const flip = Bit(bits, 32) != 0;
    int const table[2] = {Field(bits, 39, 37), Field(bits, 36, 34)};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            // Texel (2, 0) is in the second subblock without the flip bit and in the first with
            // it.
            int const sub = (flip ? y : x) >= 2 ? 1 : 0;
            int const index = ColourIndex(bits, x, y);
            int const magnitude = kIntensity[table[sub]][index & 1];
            // The low index bit picks one of the table's two magnitudes and the high bit the sign,
            // so index 3 subtracts the second.
            int const d = index >= 2 ? -magnitude : magnitude;
            colour_t const c = Offset(base[static_cast<std::size_t>(sub)], d);
            out[static_cast<std::size_t>(y * 4 + x)] = {Clamp255(c[0]), Clamp255(c[1]), Clamp255(c[2])};
        }
}

void DecodeRgbBlock(std::uint8_t const* block, block_rgb_t& out) {
    std::uint64_t const bits = BlockBits(block);
    // With bit 33 clear each subblock has its own 4-bit colour, so there is no sum that could
    // overflow and no other mode to test for.
    if (Bit(bits, 33) == 0) {
        DecodeSubblocks(bits,
                        {colour_t{Extend4(Field(bits, 63, 60)), Extend4(Field(bits, 55, 52)), Extend4(Field(bits, 47, 44))},
                         colour_t{Extend4(Field(bits, 59, 56)), Extend4(Field(bits, 51, 48)), Extend4(Field(bits, 43, 40))}},
                        out);
        return;
    }
    // A 5-bit base plus a signed 3-bit difference; a second colour outside 0..31 selects another mode.
    auto const second = [&](int hi) {
        int const base = Field(bits, hi, hi - 4);
        int const delta = Field(bits, hi - 5, hi - 7);
        // The difference is in two's complement: 4..7 stand for -4..-1. Base 30 with difference 3
        // gives 33, which is outside.
        return std::array<int, 2>{base, base + (delta >= 4 ? delta - 8 : delta)};
    };
    auto const outside = [](std::array<int, 2> const& pair) { return pair[1] < 0 || pair[1] > 31; };
    std::array<int, 2> const r = second(63);
    std::array<int, 2> const g = second(55);
    std::array<int, 2> const b = second(47);
    // The tests must run in this order. Once red overflows, the green and blue bits are ordinary
    // colour data and may look like an overflow by chance; the same holds for blue after green.
    if (outside(r))
        DecodeT(bits, out);
    else if (outside(g))
        DecodeH(bits, out);
    else if (outside(b))
        DecodePlanar(bits, out);
    else
        DecodeSubblocks(bits,
                        {colour_t{Extend5(r[0]), Extend5(g[0]), Extend5(b[0])},
                         colour_t{Extend5(r[1]), Extend5(g[1]), Extend5(b[1])}},
                        out);
}

// One EAC block: 8-bit values (the alpha of RGBA8 ETC2 EAC), or 11-bit values rounded to 8 bits.
void DecodeEacBlock(std::uint8_t const* block, bool eleven_bit, block_channel_t& out) {
    std::uint64_t const bits = BlockBits(block);
    int const base = Field(bits, 63, 56);
    int const multiplier = Field(bits, 55, 52);
    int const* const modifiers = kEacModifier[Field(bits, 51, 48)];
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y) {
            int const i = x * 4 + y;
            // Indices are 3 bits each from bit 47 down, column by column: texel (1, 2) has i = 6
            // and reads bits 29..27, and the last texel reads bits 2..0.
            int const modifier = modifiers[Field(bits, 47 - 3 * i, 45 - 3 * i)];
            int value = 0;
            if (!eleven_bit) {
                value = std::clamp(base + modifier * multiplier, 0, 255);
            } else {
                // A multiplier of 0 still applies the modifier here, in steps of one 11-bit unit,
                // whereas the 8-bit form then yields the plain base.
                int const step = multiplier == 0 ? 1 : multiplier * 8;
                int const v11 = std::clamp(base * 8 + 4 + modifier * step, 0, 2047);
                // Adding 1023, half the divisor rounded down, rounds to nearest: 2047 gives 255
                // and 1024 gives 128.
                value = (v11 * 255 + 1023) / 2047;
            }
            out[static_cast<std::size_t>(y * 4 + x)] = static_cast<std::uint8_t>(value);
        }
}

}  // namespace

// Zero marks an unknown format, and a caller must rule it out before dividing by the result.
// Formats 2 and 4 store two 8-byte blocks per 4 x 4 texels.
std::size_t Etc2BlockBytes(std::int32_t format) {
    switch (format) {
        case 1:
        case 3:
            return 8;
        case 2:
        case 4:
            return 16;
        default:
            return 0;
    }
}

std::vector<std::uint8_t> DecodeEtc2Level(std::int32_t format, std::uint32_t width, std::uint32_t height,
                                          std::span<std::uint8_t const> blocks, std::string_view label) {
    std::size_t const block_bytes = Etc2BlockBytes(format);
    if (block_bytes == 0)
        throw util::exception(std::string(label) + ": unknown compressed format " + std::to_string(format));
    // Rounds up, so 5 texels need 2 blocks. Widening before the addition keeps a width near 2^32
    // from wrapping.
    std::size_t const blocks_x = (std::size_t{width} + 3) / 4;
    std::size_t const blocks_y = (std::size_t{height} + 3) / 4;
    // Each factor is checked against the blocks there are before it multiplies: sides near 2^32 make
    // a product that wraps (2^30 x 2^30 blocks of 16 bytes is 2^64), and a wrapped product would let
    // a tampered header through to a texel count that wraps too.
    std::size_t const given = blocks.size() / block_bytes;
    // The order of the terms matters: the zero test protects the division, and the product is
    // formed only once it is known not to exceed given. A 6 x 5 level of format 3 needs 2 x 2
    // blocks, exactly 32 bytes. A level with a zero side must come with no bytes.
    bool const fits = blocks.size() % block_bytes == 0 && (blocks_x == 0 || blocks_y <= given / blocks_x) &&
                      blocks_x * blocks_y == given;
    if (!fits)
        throw util::exception(std::string(label) + ": " + std::to_string(blocks.size()) + " bytes of blocks for " +
                                std::to_string(width) + " x " + std::to_string(height) + " texels, wanted " +
                                std::to_string(blocks_x) + " x " + std::to_string(blocks_y) + " blocks of " +
                                std::to_string(block_bytes) + " bytes");
    auto const channels = static_cast<std::size_t>(format);
    // After the check there are at most 16 texels per given block, so this size is bounded by the
    // input.
    std::vector<std::uint8_t> texels(std::size_t{width} * height * channels);
    block_rgb_t rgb{};
    block_channel_t first{};
    block_channel_t second{};
    std::uint8_t const* block = blocks.data();
    for (std::size_t by = 0; by < blocks_y; ++by)
        for (std::size_t bx = 0; bx < blocks_x; ++bx, block += block_bytes) {
            switch (format) {
                case 1:
                    DecodeEacBlock(block, true, first);
                    break;
                case 2:
                    DecodeEacBlock(block, true, first);
                    DecodeEacBlock(block + 8, true, second);
                    break;
                case 3:
                    DecodeRgbBlock(block, rgb);
                    break;
                // Only format 4 gets here, because the others were refused above.
                default:
                    DecodeEacBlock(block, false, first);  // alpha
                    DecodeRgbBlock(block + 8, rgb);
                    break;
            }
            // Blocks at the right and bottom edges may reach past the image. At width 6 the second
            // block keeps 2 columns; bx * 4 is always below width, so the subtraction cannot wrap.
            std::size_t const x_end = std::min<std::size_t>(4, width - bx * 4);
            std::size_t const y_end = std::min<std::size_t>(4, height - by * 4);
            for (std::size_t y = 0; y < y_end; ++y) {
                // For format 3 at width 6, the first row of block (1, 1) starts at byte (4 * 6 +
                // 4) * 3 = 84.
                std::uint8_t* dst = texels.data() + ((by * 4 + y) * width + bx * 4) * channels;
                for (std::size_t x = 0; x < x_end; ++x) {
                    std::size_t const t = y * 4 + x;
                    switch (format) {
                        case 1:
                            *dst++ = first[t];
                            break;
                        case 2:
                            *dst++ = first[t];
                            *dst++ = second[t];
                            break;
                        case 3:
                            dst = std::copy(rgb[t].begin(), rgb[t].end(), dst);
                            break;
                        default:
                            // Alpha comes first in the block data but last in the texel; copy
                            // returns the position just after blue, where it belongs.
                            dst = std::copy(rgb[t].begin(), rgb[t].end(), dst);
                            *dst++ = first[t];
                            break;
                    }
                }
            }
        }
    return texels;
}

}  // namespace gfx
