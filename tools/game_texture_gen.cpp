// Bakes the game's interface textures (icons, map icons, flags, glyphs, gradients, animation atlases,
// backdrops, logotypes) into <out>/, each painted by its function in tools/game_textures/. A name's
// suffix gives its channels as the game reads them: "_r" grey, "_rgb" colour, anything else RGBA.
// Textures are written as ".etc2" containers of their mip levels (the game loads those without
// decoding a PNG or generating mipmaps) unless marked otherwise; those as PNG.
//
//   zuv_game_texture_gen <out folder> --script lobster.otf --caps BebasNeue-Regular.otf
//                        --display Cabin-BoldItalic.otf [--sheet contact.png] [--only NAME]
//
// `--sheet` also writes one PNG showing every texture on a checked ground with its name, for a
// person to look at; `--only` bakes one texture, always as a PNG. The same inputs always give the same bytes.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "etc2_writer.h"
#include "game_textures/catalogue.h"
#include "game_textures/lettering.h"
#include "game_textures/texture_files.h"

namespace {

using gt::fail;
using gt::write_file;
using gt::write_png;

int channels_of(std::string_view name) {
    if (name.ends_with("_r")) return 1;
    if (name.ends_with("_rg")) return 2;
    if (name.ends_with("_rgb")) return 3;
    return 4;
}

// Every texture shrunk into a cell of a grid, on a checked ground (so transparency shows), with its
// name below; grey textures in white on the ground's dark squares.
void write_sheet(std::string const& path, std::vector<std::pair<std::string, gt::canvas>> const& all,
                 gt::font_face const& label_face) {
    constexpr int kCell = 160, kImage = 136, kColumns = 12;
    int const rows = (static_cast<int>(all.size()) + kColumns - 1) / kColumns;
    gt::canvas sheet(kCell * kColumns, kCell * rows, gt::grey(0.2));
    for (int y = 0; y < sheet.height(); ++y)
        for (int x = 0; x < sheet.width(); ++x)
            if (((x / 8) + (y / 8)) % 2 == 0) sheet.at(x, y) = gt::grey(0.28);
    for (std::size_t i = 0; i < all.size(); ++i) {
        auto const& [name, c] = all[i];
        int const cx = static_cast<int>(i % kColumns) * kCell, cy = static_cast<int>(i / kColumns) * kCell;
        double const scale = std::min(double(kImage) / c.width(), double(kImage) / c.height());
        int const w = std::max(1, static_cast<int>(c.width() * scale)), h = std::max(1, static_cast<int>(c.height() * scale));
        int const ox = cx + (kCell - w) / 2, oy = cy + 4 + (kImage - h) / 2;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Box filter over the source texels of this cell pixel.
                int const x0 = static_cast<int>(x / scale), x1 = std::max(x0 + 1, static_cast<int>((x + 1) / scale));
                int const y0 = static_cast<int>(y / scale), y1 = std::max(y0 + 1, static_cast<int>((y + 1) / scale));
                gt::rgba_t sum{0, 0, 0, 0};
                int n = 0;
                for (int sy = y0; sy < std::min(y1, c.height()); ++sy)
                    for (int sx = x0; sx < std::min(x1, c.width()); ++sx, ++n) {
                        gt::rgba_t const p = c.at(sx, sy);
                        sum = {sum.r + p.r * p.a, sum.g + p.g * p.a, sum.b + p.b * p.a, sum.a + p.a};
                    }
                if (n == 0 || sum.a <= 0) continue;
                gt::rgba_t p{sum.r / sum.a, sum.g / sum.a, sum.b / sum.a, sum.a / n};
                if (channels_of(name) == 1) p = gt::grey((p.r + p.g + p.b) / 3 * p.a);  // as the game stores it
                gt::rgba_t& d = sheet.at(ox + x, oy + y);
                d = gt::mix(d, {p.r, p.g, p.b, 1.0}, channels_of(name) == 1 ? 1.0 : p.a);
            }
        gt::canvas label(kCell, 18, gt::grey(0.0, 0.0));
        label.fill_mask(label_face.text_mask(label, name, {label.aspect() / 2, 0.5}, 0.5, label.aspect() * 0.96), gt::white);
        for (int y = 0; y < label.height(); ++y)
            for (int x = 0; x < label.width(); ++x) {
                gt::rgba_t& d = sheet.at(cx + x, cy + kImage + 4 + y);
                d = gt::mix(d, gt::white, label.at(x, y).a);
            }
    }
    write_png(path, sheet.to_image(3));
}

}  // namespace

int main(int argc, char** argv) {
    std::string out, script, caps, display, sheet, only;
    for (int i = 1; i < argc; ++i) {
        std::string_view const arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) fail(std::string(arg) + " needs a value");
            return argv[++i];
        };
        if (arg == "--script") script = value();
        else if (arg == "--caps") caps = value();
        else if (arg == "--display") display = value();
        else if (arg == "--sheet") sheet = value();
        else if (arg == "--only") only = value();
        else if (out.empty() && !arg.starts_with("--")) out = arg;
        else fail("unknown argument " + std::string(arg));
    }
    if (out.empty() || script.empty() || caps.empty() || display.empty())
        fail("usage: zuv_game_texture_gen <out folder> --script FONT --caps FONT --display FONT [--sheet PNG] [--only NAME]");
    std::error_code error;
    std::filesystem::create_directories(out, error);
    if (error) fail(out + ": " + error.message());

    gt::font_face const script_face(script), caps_face(caps), display_face(display);
    gt::fonts_t const fonts{script_face, caps_face, display_face};
    std::vector<gt::entry_t> entries;
    gt::add_surfaces(entries, fonts);
    gt::add_flags(entries, fonts);
    gt::add_icons(entries, fonts);
    gt::add_map_icons(entries, fonts);
    gt::add_help_pictures(entries, fonts);

    std::set<std::string> seen;
    std::vector<gt::entry_t const*> todo;
    for (gt::entry_t const& e : entries) {
        if (!seen.insert(e.name).second) fail("painted twice: " + e.name);
        if (only.empty() || e.name == only) todo.push_back(&e);
    }
    // Each texture on its own: the workers take them in turn.
    std::vector<std::optional<gt::canvas>> painted(todo.size());
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i = next++; i < todo.size(); i = next++) {
            gt::entry_t const& e = *todo[i];
            auto const start = std::chrono::steady_clock::now();
            gt::canvas c = e.paint();
            etc2::image_u8_t const img = c.to_image(channels_of(e.name));
            std::string const base = out + "/" + e.name;
            if (e.compressed && only.empty())
                write_file(base + ".etc2", etc2::write_container(etc2::compress_with_mips(img)));
            else
                write_png(base + ".png", img);
            if (std::getenv("ZUV_TEXTURE_GEN_TIMES"))
                std::fprintf(stderr, "%s %.3f s\n", e.name.c_str(),
                             std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            if (!sheet.empty()) painted[i] = std::move(c);
        }
    };
    std::vector<std::thread> workers;
    unsigned const threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    for (unsigned t = 1; t < threads; ++t) workers.emplace_back(work);
    work();
    for (std::thread& t : workers) t.join();
    if (!sheet.empty()) {
        std::vector<std::pair<std::string, gt::canvas>> all;
        for (std::size_t i = 0; i < todo.size(); ++i) all.emplace_back(todo[i]->name, std::move(*painted[i]));
        write_sheet(sheet, all, caps_face);
    }
    return 0;
}
