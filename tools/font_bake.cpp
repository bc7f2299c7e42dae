// Bakes one of the game's bitmap fonts from an outline font: a glyph table in the BMFont text format
// ("<name>_rgba.txt") and its atlas ("<name>_rgba.png", and uncompressed "<name>_rgba.r8"), all
// written into the output folder.
//
//   zuv_font_bake --name mplus --source Mplus1-Regular.otf --fallback DejaVuSans.ttf
//                 --fallback wqy-microhei.ttc --pixel-height 48 --charset latin1,cyrillic,kana,kanji
//                 --text dictionary.tsv --out bin/assets/fonts
//
// Glyphs are rasterised with stb_truetype at `pixel-height` (ascent to descent, in atlas pixels).
// Besides the named character sets, `--text` adds every code point of a UTF-8 file (the game's
// translated texts, so that each of them can be drawn). Code points the source lacks are taken from
// the first fallback font that has them, at the same em size and baseline; a code point that no font
// has is left out. The atlas holds the glyph coverage as one grey channel; the game uploads it as a
// one-channel texture that reads as white with the coverage in alpha (straight alpha, so filtering
// and mipmaps keep the edges white rather than darkening them), as the text program reads it. One
// channel instead of RGBA quarters the bytes the game decodes, uploads and mipmaps at start-up (the
// file keeps its "_rgba" name, which the glyph table and the texture name carry). Every glyph
// rectangle has a transparent border of kPadding texels inside it and kSpacing texels between
// rectangles: the text layout grows each quad by one texel on every side, and filtering and the
// smaller mip levels reach a little further. The same inputs
// always give the same bytes (sorted code points, a fixed packing order, LodePNG's deterministic
// encoder).

#include <iconv.h>
#include <lodepng.h>
#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kPadding = 1;  // transparent texels inside each glyph rectangle, every side
constexpr int kSpacing = 2;  // texels between rectangles and from the atlas edges
constexpr int kMaxAtlasSize = 4096;
// The atlas height is the packed height rounded up to this many texel rows, not to a power of two:
// the text program samples by the texture's own size, and OpenGL ES 3 mipmaps any size. The largest
// atlas (the fallback font's, 4096 wide) packs into 1084 rows and would take 2048, twice the texture
// memory. A multiple of 64 keeps the first six mip levels exact halvings.
constexpr int kAtlasRowMultiple = 64;

struct options_t {
    std::string name;
    std::string source;
    std::vector<std::string> fallbacks;  // tried in order
    int pixel_height = 0;
    std::vector<std::string> charsets;
    std::vector<std::string> text_files;  // UTF-8 files whose code points are baked too
    std::string out_dir;
};

struct outline_font_t {
    std::vector<unsigned char> bytes;  // stbtt_fontinfo points into these
    stbtt_fontinfo info{};
    float scale = 0.0f;  // font units to atlas pixels
};

struct baked_glyph_t {
    std::uint32_t id = 0;
    int x = 0, y = 0, width = 0, height = 0;  // atlas texels, padding included
    int xoffset = 0, yoffset = 0, xadvance = 0;
    std::vector<unsigned char> coverage;  // (width - 2 padding) x (height - 2 padding), rows top down
};

struct kerning_t {
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    int amount = 0;
};

[[noreturn]] void fail(std::string const& message) { throw std::runtime_error(message); }

std::vector<unsigned char> read_file(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        fail("cannot open " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(std::filesystem::path const& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        fail("cannot write " + path.string());
}

void load_outline_font(outline_font_t& font, std::string const& path) {
    font.bytes = read_file(path);
    int const offset = stbtt_GetFontOffsetForIndex(font.bytes.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&font.info, font.bytes.data(), offset))
        fail("not a font stb_truetype can read: " + path);
}

// JIS X 0208 level 1: the 2965 kanji of everyday Japanese text, rows 16 to 47 of the JIS table,
// taken from the C library's EUC-JP converter (row r, cell c is the byte pair 0xA0 + r, 0xA0 + c).
std::vector<std::uint32_t> jis_level1_kanji() {
    iconv_t const cd = iconv_open("UTF-32LE", "EUC-JP");
    if (cd == reinterpret_cast<iconv_t>(-1))
        fail("the C library has no EUC-JP converter");
    std::vector<std::uint32_t> result;
    for (int row = 16; row <= 47; ++row) {
        for (int cell = 1; cell <= 94; ++cell) {
            char in[2] = {static_cast<char>(0xA0 + row), static_cast<char>(0xA0 + cell)};
            unsigned char out[4] = {};
            char* in_ptr = in;
            char* out_ptr = reinterpret_cast<char*>(out);
            std::size_t in_left = 2;
            std::size_t out_left = 4;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            if (iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<std::size_t>(-1) || out_left != 0)
                continue;  // an unassigned cell (the end of row 47)
            std::uint32_t const cp = out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<std::uint32_t>(out[3]) << 24);
            if (cp >= 0x4E00 && cp <= 0x9FFF)
                result.push_back(cp);
        }
    }
    iconv_close(cd);
    return result;
}

void add_range(std::vector<std::uint32_t>& cps, std::uint32_t first, std::uint32_t last) {
    for (std::uint32_t cp = first; cp <= last; ++cp)
        cps.push_back(cp);
}

std::vector<std::uint32_t> code_points(std::vector<std::string> const& charsets) {
    std::vector<std::uint32_t> cps;
    for (std::string const& set : charsets) {
        if (set == "latin1") {
            add_range(cps, 0x20, 0x7E);
            add_range(cps, 0xA0, 0xFF);
        } else if (set == "cyrillic") {
            add_range(cps, 0x400, 0x45F);
        } else if (set == "kana") {
            add_range(cps, 0x3000, 0x303F);  // CJK punctuation
            add_range(cps, 0x3041, 0x30FF);  // hiragana, katakana
            add_range(cps, 0xFF01, 0xFF5E);  // full-width ASCII
            add_range(cps, 0xFF61, 0xFF9F);  // half-width katakana
        } else if (set == "kanji") {
            std::vector<std::uint32_t> const kanji = jis_level1_kanji();
            cps.insert(cps.end(), kanji.begin(), kanji.end());
        } else {
            fail("unknown character set " + set);
        }
    }
    std::sort(cps.begin(), cps.end());
    cps.erase(std::unique(cps.begin(), cps.end()), cps.end());
    return cps;
}

// The code points of a UTF-8 text, control characters left out. Malformed UTF-8 stops the bake.
std::vector<std::uint32_t> utf8_code_points(std::vector<unsigned char> const& bytes, std::string const& file) {
    std::vector<std::uint32_t> cps;
    for (std::size_t i = 0; i < bytes.size();) {
        unsigned char const lead = bytes[i];
        int const extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : -1;
        bool const truncated = extra > 0 && i + static_cast<std::size_t>(extra) >= bytes.size();
        if (extra < 0 || truncated)
            fail(file + ": not UTF-8 at byte " + std::to_string(i));
        std::uint32_t cp = extra == 0 ? lead : lead & (0x3Fu >> extra);
        for (int k = 1; k <= extra; ++k) {
            unsigned char const cont = bytes[i + static_cast<std::size_t>(k)];
            if ((cont & 0xC0) != 0x80)
                fail(file + ": not UTF-8 at byte " + std::to_string(i));
            cp = (cp << 6) | (cont & 0x3Fu);
        }
        i += static_cast<std::size_t>(extra) + 1;
        if (cp >= 0x20 && cp != 0x7F)
            cps.push_back(cp);
    }
    return cps;
}

int round_px(float v) { return static_cast<int>(std::lround(v)); }

baked_glyph_t rasterise(outline_font_t const& font, int glyph_index, std::uint32_t cp, int base) {
    baked_glyph_t g;
    g.id = cp;
    int advance = 0;
    int lsb = 0;
    stbtt_GetGlyphHMetrics(&font.info, glyph_index, &advance, &lsb);
    g.xadvance = round_px(static_cast<float>(advance) * font.scale);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBox(&font.info, glyph_index, font.scale, font.scale, &x0, &y0, &x1, &y1);
    int const w = x1 - x0;
    int const h = y1 - y0;
    if (w <= 0 || h <= 0 || stbtt_IsGlyphEmpty(&font.info, glyph_index))
        return g;  // a blank: advance only, no rectangle
    g.coverage.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
    stbtt_MakeGlyphBitmap(&font.info, g.coverage.data(), w, h, w, font.scale, font.scale, glyph_index);
    g.width = w + 2 * kPadding;
    g.height = h + 2 * kPadding;
    // The pen sits on the line's top; the baseline is `base` below it, and y0 counts up from there.
    g.xoffset = x0 - kPadding;
    g.yoffset = base + y0 - kPadding;
    return g;
}

// Shelf packing, tallest first (ties by code point), into the smallest power-of-two width whose
// packed height fits in the same width; the height is the packed height rounded up to a multiple of
// kAtlasRowMultiple. Returns (width, height) of the atlas.
std::pair<int, int> pack(std::vector<baked_glyph_t>& glyphs) {
    std::vector<baked_glyph_t*> order;
    for (auto& g : glyphs)
        if (g.width > 0)
            order.push_back(&g);
    std::stable_sort(order.begin(), order.end(),
                     [](baked_glyph_t const* a, baked_glyph_t const* b) { return a->height > b->height; });
    for (int width = 128; width <= kMaxAtlasSize; width *= 2) {
        int x = kSpacing, y = kSpacing, shelf = 0;
        bool fits = true;
        for (baked_glyph_t* g : order) {
            if (g->width + 2 * kSpacing > width) {
                fits = false;
                break;
            }
            if (x + g->width + kSpacing > width) {
                x = kSpacing;
                y += shelf + kSpacing;
                shelf = 0;
            }
            g->x = x;
            g->y = y;
            x += g->width + kSpacing;
            shelf = std::max(shelf, g->height);
        }
        int const used = y + shelf + kSpacing;
        if (!fits || used > width)
            continue;
        int const height = (used + kAtlasRowMultiple - 1) / kAtlasRowMultiple * kAtlasRowMultiple;
        return {width, height};
    }
    fail("the glyphs do not fit into a " + std::to_string(kMaxAtlasSize) + " texel atlas");
}

// The coverage of every glyph, one byte per texel, 0 between glyphs.
std::vector<unsigned char> atlas_pixels(std::vector<baked_glyph_t> const& glyphs, int width, int height) {
    std::vector<unsigned char> coverage(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    for (baked_glyph_t const& g : glyphs) {
        int const w = g.width - 2 * kPadding;
        int const h = g.height - 2 * kPadding;
        for (int row = 0; row < h; ++row) {
            for (int col = 0; col < w; ++col) {
                unsigned char const c = g.coverage[static_cast<std::size_t>(row * w + col)];
                std::size_t const at = static_cast<std::size_t>(g.y + kPadding + row) * static_cast<std::size_t>(width) +
                                       static_cast<std::size_t>(g.x + kPadding + col);
                coverage[at] = c;
            }
        }
    }
    return coverage;
}

std::vector<std::string> split_commas(std::string const& text) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, ',');)
        if (!part.empty())
            parts.push_back(part);
    return parts;
}

options_t parse_options(int argc, char** argv) {
    options_t o;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string_view const key = argv[i];
        std::string const value = argv[i + 1];
        if (key == "--name") o.name = value;
        else if (key == "--source") o.source = value;
        else if (key == "--fallback") o.fallbacks.push_back(value);
        else if (key == "--text") o.text_files.push_back(value);
        else if (key == "--pixel-height") o.pixel_height = std::stoi(value);
        else if (key == "--charset") o.charsets = split_commas(value);
        else if (key == "--out") o.out_dir = value;
        else fail("unknown option " + std::string(key));
    }
    if ((argc - 1) % 2 != 0 || o.name.empty() || o.source.empty() || o.out_dir.empty() || o.pixel_height <= 0 ||
        o.charsets.empty())
        fail("usage: zuv_font_bake --name N --source FONT [--fallback FONT]... --pixel-height PX "
             "--charset latin1[,cyrillic,kana,kanji] [--text UTF8FILE]... --out DIR");
    return o;
}

void bake(options_t const& o) {
    outline_font_t primary;
    load_outline_font(primary, o.source);
    primary.scale = stbtt_ScaleForPixelHeight(&primary.info, static_cast<float>(o.pixel_height));
    int ascent = 0, descent = 0, line_gap = 0;
    stbtt_GetFontVMetrics(&primary.info, &ascent, &descent, &line_gap);
    int const line_height = round_px(static_cast<float>(ascent - descent + line_gap) * primary.scale);
    int const base = round_px(static_cast<float>(ascent) * primary.scale);

    // The same em size in pixels as the primary font, so mixed text keeps one letter size.
    float const em_pixels = primary.scale / stbtt_ScaleForMappingEmToPixels(&primary.info, 1.0f);
    std::vector<outline_font_t> fallbacks(o.fallbacks.size());
    for (std::size_t i = 0; i < fallbacks.size(); ++i) {
        load_outline_font(fallbacks[i], o.fallbacks[i]);
        fallbacks[i].scale = stbtt_ScaleForMappingEmToPixels(&fallbacks[i].info, em_pixels);
    }

    std::vector<std::uint32_t> cps = code_points(o.charsets);
    for (std::string const& file : o.text_files) {
        std::vector<std::uint32_t> const text_cps = utf8_code_points(read_file(file), file);
        cps.insert(cps.end(), text_cps.begin(), text_cps.end());
    }
    std::sort(cps.begin(), cps.end());
    cps.erase(std::unique(cps.begin(), cps.end()), cps.end());

    std::vector<baked_glyph_t> glyphs;
    std::map<std::uint32_t, int> primary_glyphs;  // code point -> glyph index, for kerning
    for (std::uint32_t const cp : cps) {
        int const index = stbtt_FindGlyphIndex(&primary.info, static_cast<int>(cp));
        if (index != 0) {
            glyphs.push_back(rasterise(primary, index, cp, base));
            primary_glyphs[cp] = index;
            continue;
        }
        for (outline_font_t const& fallback : fallbacks) {
            if (int const fallback_index = stbtt_FindGlyphIndex(&fallback.info, static_cast<int>(cp))) {
                glyphs.push_back(rasterise(fallback, fallback_index, cp, base));
                break;
            }
        }
    }
    if (primary_glyphs.count(' ') == 0 || primary_glyphs.count('A') == 0)
        fail(o.source + " has no space or no 'A'");

    // Kerning between the Latin-1 glyphs of the primary font: pairs among thousands of kanji would
    // be millions of lookups for a font whose kanji do not kern.
    std::vector<kerning_t> kernings;
    for (auto const& [first, first_index] : primary_glyphs) {
        if (first > 0xFF)
            break;
        for (auto const& [second, second_index] : primary_glyphs) {
            if (second > 0xFF)
                break;
            int const amount =
                round_px(static_cast<float>(stbtt_GetGlyphKernAdvance(&primary.info, first_index, second_index)) *
                         primary.scale);
            if (amount != 0)
                kernings.push_back({first, second, amount});
        }
    }

    auto const [atlas_width, atlas_height] = pack(glyphs);
    std::vector<unsigned char> const coverage = atlas_pixels(glyphs, atlas_width, atlas_height);

    std::string const stem = o.name + "_rgba";
    std::ostringstream table;
    table << "info face=\"" << o.name << "\" size=" << o.pixel_height
          << " bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 aa=1 padding=" << kPadding << ","
          << kPadding << "," << kPadding << "," << kPadding << " spacing=" << kSpacing << "," << kSpacing << "\n";
    table << "common lineHeight=" << line_height << " base=" << base << " scaleW=" << atlas_width
          << " scaleH=" << atlas_height << " pages=1 packed=0\n";
    table << "page id=0 file=\"" << stem << ".png\"\n";
    table << "chars count=" << glyphs.size() << "\n";
    for (baked_glyph_t const& g : glyphs)
        table << "char id=" << g.id << " x=" << g.x << " y=" << g.y << " width=" << g.width << " height=" << g.height
              << " xoffset=" << g.xoffset << " yoffset=" << g.yoffset << " xadvance=" << g.xadvance
              << " page=0 chnl=15\n";
    table << "kernings count=" << kernings.size() << "\n";
    for (kerning_t const& k : kernings)
        table << "kerning first=" << k.first << " second=" << k.second << " amount=" << k.amount << "\n";

    std::vector<unsigned char> png;
    unsigned const error = lodepng::encode(png, coverage, static_cast<unsigned>(atlas_width),
                                           static_cast<unsigned>(atlas_height), LCT_GREY, 8);
    if (error != 0)
        fail(std::string("PNG encoding failed: ") + lodepng_error_text(error));

    std::filesystem::path const dir(o.out_dir);
    std::filesystem::create_directories(dir);
    write_file(dir / (stem + ".txt"), table.str());
    write_file(dir / (stem + ".png"), std::string_view(reinterpret_cast<char const*>(png.data()), png.size()));
    // The same coverage uncompressed, which the game reads in place of the PNG
    // (gfx_src/font_atlas.h): "ZR8A", width and height as 32-bit little-endian, the texels.
    std::string raw = "ZR8A";
    for (int side : {atlas_width, atlas_height})
        for (int shift = 0; shift < 32; shift += 8)
            raw.push_back(static_cast<char>((static_cast<std::uint32_t>(side) >> shift) & 0xFF));
    raw.append(reinterpret_cast<char const*>(coverage.data()), coverage.size());
    write_file(dir / (stem + ".r8"), raw);
    std::printf("%s: %zu glyphs, %zu kerning pairs, %dx%d atlas, line height %d, base %d\n", o.name.c_str(),
                glyphs.size(), kernings.size(), atlas_width, atlas_height, line_height, base);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        bake(parse_options(argc, argv));
        return 0;
    } catch (std::exception const& e) {
        std::fprintf(stderr, "zuv_font_bake: %s\n", e.what());
        return 1;
    }
}
