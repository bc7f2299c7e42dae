/*
 * Compresses 8-bit images of one to four channels into ETC2 and EAC blocks and serialises the
 * result. An image is halved step by step down to 1 x 1, and each level is cut into 4 x 4 blocks
 * whose encoders try candidate settings and keep the one with the least squared error. Scoring
 * imitates the decoder, including its clamping, so the chosen indices fit what will be shown.
 * Writing the container is a separate step that takes the finished texture. Nothing is shared
 * between calls except constant tables.
 */
#include "etc2_writer.h"

#include <cereal/archives/portable_binary.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>

#include "gl_src/etc2_tables.h"

namespace etc2 {
namespace {

constexpr auto const& kColourTables = gl::etc2::kIntensity;
constexpr auto const& kEacTables = gl::etc2::kEacModifier;

int colour_modifier(int table, int index) {
    // The low bit of the index picks one of the table's two sizes and the high bit the sign, so 0
    // and 2 are the same step up and down. encode_rgb_block stores these two bits in separate
    // fields.
    int const m = kColourTables[table][index & 1];
    return index < 2 ? m : -m;
}

// Bit position of texel (x, y) in the index fields: the formats number texels column by column.
int bit_index(int texel) { return (texel % 4) * 4 + texel / 4; }

// Puts the top bits into byte 0 by shifting, so the result does not depend on the byte order of
// the machine.
std::array<std::uint8_t, 8> big_endian(std::uint64_t bits) {
    std::array<std::uint8_t, 8> out{};
    for (int i = 0; i < 8; ++i) out[i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
    return out;
}

using rgb_t = std::array<int, 3>;

struct subblock_fit_t {
    int table = 0;
    std::array<int, 16> index{};  // per texel of the block; only the subblock's texels are set
    // Starts at the largest value, so the first table tried replaces it.
    std::int64_t error = std::numeric_limits<std::int64_t>::max();
};

// The best table and texel indices for the texels of one subblock around a base colour.
subblock_fit_t fit_subblock(std::array<std::array<std::uint8_t, 3>, 16> const& texels,
                            std::array<bool, 16> const& member, rgb_t const& base) {
    subblock_fit_t best;
    // Tries all eight tables. Within a table each texel can take its nearest colour independently,
    // so the result is the best for this base. The base itself is not varied.
    for (int table = 0; table < 8; ++table) {
        subblock_fit_t fit{.table = table, .index = {}, .error = 0};
        for (int t = 0; t < 16; ++t) {
            if (!member[t]) continue;
            std::int64_t texel_best = std::numeric_limits<std::int64_t>::max();
            for (int i = 0; i < 4; ++i) {
                std::int64_t e = 0;
                for (int c = 0; c < 3; ++c) {
                    // Clamped before comparing, because the decoder clamps too: base 250 with a
                    // modifier of 10 counts as 255, not 260.
                    int const d = std::clamp(base[c] + colour_modifier(table, i), 0, 255) - texels[t][c];
                    e += d * d;
                }
                if (e < texel_best) {
                    texel_best = e;
                    fit.index[t] = i;
                }
            }
            fit.error += texel_best;
        }
        // On a tie the lower table number stays.
        if (fit.error < best.error) best = fit;
    }
    return best;
}

// Repeats the four bits, so 0..15 spreads over the full 0..255: 6 becomes 102 and 15 becomes 255.
int expand4(int v) { return v * 17; }
// Fills the low three bits with the top three of the value: 12 becomes 96 + 3 = 99, and 31 becomes
// 255.
int expand5(int v) { return (v << 3) | (v >> 2); }

struct eac_fit_t {
    int base = 0;
    int multiplier = 1;
    int table = 0;
    std::array<int, 16> index{};
    std::int64_t error = std::numeric_limits<std::int64_t>::max();
};

// Decoded value of an EAC texel: 8-bit alpha, or the unsigned 11-bit channel.
int eac_decode(int base, int multiplier, int modifier, bool eleven_bit) {
    // In 11-bit form the base counts in steps of 8 with an offset of 4: base 100, modifier -3 and
    // multiplier 2 give 804 - 48 = 756.
    if (eleven_bit) return std::clamp(base * 8 + 4 + modifier * multiplier * 8, 0, 2047);
    return std::clamp(base + modifier * multiplier, 0, 255);
}

void try_eac(eac_fit_t& best, std::array<int, 16> const& target, int base, int multiplier, int table,
             bool eleven_bit) {
    eac_fit_t fit{.base = base, .multiplier = multiplier, .table = table, .index = {}, .error = 0};
    // Stops as soon as the candidate is no better than the best so far. Its remaining indices are
    // then unset, which does no harm because the comparison at the end rejects it.
    for (int t = 0; t < 16 && fit.error < best.error; ++t) {
        std::int64_t texel_best = std::numeric_limits<std::int64_t>::max();
        for (int i = 0; i < 8; ++i) {
            std::int64_t const d = eac_decode(base, multiplier, kEacTables[table][i], eleven_bit) - target[t];
            if (d * d < texel_best) {
                texel_best = d * d;
                fit.index[t] = i;
            }
        }
        fit.error += texel_best;
    }
    if (fit.error < best.error) best = fit;
}

}  // namespace

std::array<std::uint8_t, 8> encode_rgb_block(std::array<std::array<std::uint8_t, 3>, 16> const& texels) {
    // Up to four candidates are compared: two ways to split the block, each with two ways to store
    // the colours.
    std::int64_t best_error = std::numeric_limits<std::int64_t>::max();
    std::uint64_t best_bits = 0;

    for (int flip = 0; flip < 2; ++flip) {
        // flip 0: two 2 x 4 halves side by side; flip 1: two 4 x 2 halves one above the other.
        std::array<std::array<bool, 16>, 2> member{};
        std::array<std::array<double, 3>, 2> average{};
        for (int t = 0; t < 16; ++t) {
            // Texels are numbered row by row. Texel 6 is x = 2, y = 1, so it falls in half 1 for
            // flip 0 and in half 0 for flip 1.
            int const half = flip == 0 ? (t % 4) / 2 : (t / 4) / 2;
            member[half][t] = true;
            // Each half holds eight texels, so dividing every one by 8 adds up to the average.
            for (int c = 0; c < 3; ++c) average[half][c] += texels[t][c] / 8.0;
        }

        // Individual mode: two 4-bit colours. Differential mode: a 5-bit colour and a 3-bit signed
        // difference, usable only while the second colour stays within 0..31 (otherwise an ETC2
        // decoder reads the block as one of its other modes).
        for (int diff = 0; diff < 2; ++diff) {
            std::array<rgb_t, 2> quant{};
            std::array<rgb_t, 2> base{};
            bool usable = true;
            for (int h = 0; h < 2; ++h)
                for (int c = 0; c < 3; ++c) {
                    if (diff == 0) {
                        // Scoring later uses the expanded value and not the average, so the
                        // rounding loss counts: an average of 100 gives 6, which stands for 102.
                        quant[h][c] = std::clamp(static_cast<int>(std::lround(average[h][c] / 17.0)), 0, 15);
                        base[h][c] = expand4(quant[h][c]);
                    } else {
                        // The finer 5-bit grid brings an average of 100 to 12, which stands for
                        // 99.
                        quant[h][c] = std::clamp(static_cast<int>(std::lround(average[h][c] * 31.0 / 255.0)), 0, 31);
                        base[h][c] = expand5(quant[h][c]);
                    }
                }
            if (diff == 1)
                for (int c = 0; c < 3; ++c) {
                    int const d = quant[1][c] - quant[0][c];
                    // The range of a 3-bit two's complement number. One channel outside it rules
                    // out the mode for the whole block.
                    if (d < -4 || d > 3) usable = false;
                }
            // Individual mode is never skipped, so at least one candidate always fills best_bits.
            if (!usable) continue;

            subblock_fit_t const first = fit_subblock(texels, member[0], base[0]);
            subblock_fit_t const second = fit_subblock(texels, member[1], base[1]);
            std::int64_t const error = first.error + second.error;
            // Equal errors keep the earlier candidate, so flip 0 goes before flip 1 and individual
            // before differential mode.
            if (error >= best_error) continue;

            std::uint64_t bits = 0;
            for (int c = 0; c < 3; ++c) {
                if (diff == 1) {
                    bits |= std::uint64_t(quant[0][c]) << (59 - 8 * c);
                    // The mask keeps the low three bits of a negative difference, so -2 is stored
                    // as 6.
                    bits |= std::uint64_t((quant[1][c] - quant[0][c]) & 7) << (56 - 8 * c);
                } else {
                    bits |= std::uint64_t(quant[0][c]) << (60 - 8 * c);
                    bits |= std::uint64_t(quant[1][c]) << (56 - 8 * c);
                }
            }
            // The header bits below the colours: the two table numbers at 39..37 and 36..34, then
            // the mode at 33 and the flip at 32.
            bits |= std::uint64_t(first.table) << 37;
            bits |= std::uint64_t(second.table) << 34;
            bits |= std::uint64_t(diff) << 33;
            bits |= std::uint64_t(flip) << 32;
            for (int t = 0; t < 16; ++t) {
                int const index = member[0][t] ? first.index[t] : second.index[t];
                int const at = bit_index(t);
                // High index bits go to 31..16 and low ones to 15..0. Texel 1 has bit position 4,
                // so its two bits land at 20 and 4.
                bits |= std::uint64_t(index >> 1) << (16 + at);
                bits |= std::uint64_t(index & 1) << at;
            }
            best_error = error;
            best_bits = bits;
        }
    }
    return big_endian(best_bits);
}

std::array<std::uint8_t, 8> encode_eac_block(std::array<std::uint8_t, 16> const& values, bool eleven_bit) {
    std::array<int, 16> target{};
    // Spreads 0..255 over 0..2047 with rounding: 128 becomes 1028 and 255 becomes 2047.
    for (int t = 0; t < 16; ++t) target[t] = eleven_bit ? (values[t] * 2047 + 127) / 255 : values[t];
    auto const [lo_it, hi_it] = std::minmax_element(target.begin(), target.end());
    double const lo = *lo_it;
    double const hi = *hi_it;
    double const scale = eleven_bit ? 8.0 : 1.0;
    double const offset = eleven_bit ? 4.0 : 0.0;

    // For each table, the multiplier that stretches its modifier range over the block's range and
    // the base that centres it, with their neighbours.
    eac_fit_t best;
    for (int table = 0; table < 16; ++table) {
        // Entries 3 and 7 are taken as the lowest and highest modifier of the table.
        double const m_lo = kEacTables[table][3];
        double const m_hi = kEacTables[table][7];
        // For values 40 to 200 and modifiers from -15 to 14 this is 160 / 29 = 5.5, so multipliers
        // 5 and 6 are tried.
        double const ideal = (hi - lo) / (scale * (m_hi - m_lo));
        for (double m : {std::floor(ideal), std::ceil(ideal)}) {
            // A flat block gives 0, which is raised to 1; 15 is the most that the 4-bit field
            // holds.
            int const multiplier = std::clamp(static_cast<int>(m), 1, 15);
            double const centre = ((lo + hi) / 2.0 - offset) / scale - (m_lo + m_hi) / 2.0 * multiplier;
            for (int db = -1; db <= 1; ++db) {
                // Rounding can miss the best base by a little, so both neighbours are tried. The
                // clamp keeps the base within its 8 bits.
                int const base = std::clamp(static_cast<int>(std::lround(centre)) + db, 0, 255);
                try_eac(best, target, base, multiplier, table, eleven_bit);
            }
        }
    }
    std::uint64_t bits = std::uint64_t(best.base) << 56 | std::uint64_t(best.multiplier) << 52 |
                         std::uint64_t(best.table) << 48;
    // Three bits per texel, counted down from the top: the first texel starts at bit 45 and the
    // last in column order at bit 0. The colour blocks count upwards instead.
    for (int t = 0; t < 16; ++t) bits |= std::uint64_t(best.index[t]) << (45 - 3 * bit_index(t));
    return big_endian(bits);
}

std::vector<std::uint8_t> compress_level(image_u8_t const& image) {
    if (image.channels < 1 || image.channels > 4) throw std::invalid_argument("etc2: 1 to 4 channels");
    if (image.width < 1 || image.height < 1) throw std::invalid_argument("etc2: empty image");
    std::vector<std::uint8_t> out;
    auto append = [&out](std::array<std::uint8_t, 8> const& block) { out.insert(out.end(), block.begin(), block.end()); };
    // Blocks are written row by row. A 10 x 6 image gives 3 x 2 blocks, which is 48 bytes for one
    // or three channels and 96 for two or four.
    for (std::int32_t by = 0; by < image.height; by += 4) {
        for (std::int32_t bx = 0; bx < image.width; bx += 4) {
            auto texel = [&](int t, int c) {
                // Blocks reaching past the edge repeat the last column or row: at width 10 the
                // third block reads columns 8, 9, 9, 9.
                return image.at(std::min(bx + t % 4, image.width - 1), std::min(by + t / 4, image.height - 1), c);
            };
            auto channel = [&](int c) {
                std::array<std::uint8_t, 16> v{};
                for (int t = 0; t < 16; ++t) v[t] = texel(t, c);
                return v;
            };
            auto colour = [&] {
                std::array<std::array<std::uint8_t, 3>, 16> v{};
                for (int t = 0; t < 16; ++t) v[t] = {texel(t, 0), texel(t, 1), texel(t, 2)};
                return v;
            };
            switch (image.channels) {
                case 1: append(encode_eac_block(channel(0), true)); break;
                case 2:
                    append(encode_eac_block(channel(0), true));
                    append(encode_eac_block(channel(1), true));
                    break;
                case 3: append(encode_rgb_block(colour())); break;
                default:
                    // Only four channels get here, as the count was checked above. The alpha block
                    // has to come before the colour block.
                    append(encode_eac_block(channel(3), false));
                    append(encode_rgb_block(colour()));
                    break;
            }
        }
    }
    return out;
}

image_u8_t half_size(image_u8_t const& image) {
    // A side never drops below 1, so a narrow image keeps shrinking along its other side only.
    image_u8_t out{.width = std::max(image.width / 2, 1),
                   .height = std::max(image.height / 2, 1),
                   .channels = image.channels,
                   .texels = {}};
    out.texels.resize(static_cast<std::size_t>(out.width) * out.height * out.channels);
    for (std::int32_t y = 0; y < out.height; ++y)
        for (std::int32_t x = 0; x < out.width; ++x)
            for (std::int32_t c = 0; c < out.channels; ++c) {
                int sum = 0;
                // Averages a 2 x 2 square. Where a side is 1 the index is clamped, so the same
                // texel is read twice and the divisor of 4 stays right.
                for (int d = 0; d < 4; ++d)
                    sum += image.at(std::min(2 * x + d % 2, image.width - 1), std::min(2 * y + d / 2, image.height - 1), c);
                // Adding 2 rounds to the nearest value: a sum of 42 gives 11, where plain division
                // would give 10.
                out.texels[(static_cast<std::size_t>(y) * out.width + x) * out.channels + c] =
                    static_cast<std::uint8_t>((sum + 2) / 4);
            }
    return out;
}

gl::CompressedTexture compress_with_mips(image_u8_t const& level0) {
    gl::CompressedTexture out{.format = level0.channels,
                               .width = static_cast<std::uint32_t>(level0.width),
                               .height = static_cast<std::uint32_t>(level0.height),
                               .levels = {}};
    image_u8_t level = level0;
    // An 8 x 2 image gives levels 8 x 2, 4 x 1, 2 x 1 and 1 x 1. An empty image never loops here,
    // because compress_level throws first.
    while (true) {
        out.levels.push_back(compress_level(level));
        if (level.width == 1 && level.height == 1) break;
        // Halves the uncompressed level, so block errors are not passed down the chain.
        level = half_size(level);
    }
    return out;
}

std::vector<unsigned char> write_container(gl::CompressedTexture const& texture, bool little_endian) {
    using archive_t = cereal::PortableBinaryOutputArchive;
    std::ostringstream stream;
    {
        // The archive writes its byte order marker first and swaps the numbers where needed. The
        // inner scope ends its life before the stream is read.
        archive_t ar(stream, little_endian ? archive_t::Options::LittleEndian() : archive_t::Options::BigEndian());
        ar(texture.format, texture.width, texture.height);
        // Cast to a fixed width, so the field has eight bytes whatever the size of size_t. A
        // reader has to take the fields in this same order.
        ar(static_cast<std::uint64_t>(texture.levels.size()));
        for (std::vector<std::uint8_t> const& level : texture.levels) {
            ar(static_cast<std::uint64_t>(level.size()));
            // The blocks are single bytes and are not swapped. An empty level is written as its
            // zero length alone.
            if (!level.empty()) ar(cereal::binary_data(level.data(), level.size()));
        }
    }
    std::string const bytes = stream.str();
    return {bytes.begin(), bytes.end()};
}

}  // namespace etc2
