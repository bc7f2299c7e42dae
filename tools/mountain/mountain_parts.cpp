// Every generated part file of a demo mountain, written with the game's own writers (the same
// layouts its readers use), plus the images and the ".etc2" containers.

#include <lodepng.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "etc2_writer.h"
#include "game_src/scene/editor_scene.h"
#include "game_src/scene/ground_block.h"
#include "game_src/scene/minimap.h"
#include "game_src/scene/scene_info.h"
#include "game_src/serialization/blockhandler_file.h"
#include "game_src/serialization/compressed_height.h"
#include "game_src/serialization/editor_scene_file.h"
#include "game_src/serialization/minimap_file.h"
#include "game_src/serialization/sceneinfo_file.h"
#include "math_src/bounds.h"
#include "mountain/mountain.h"

namespace mountain {
namespace {

using V2 = math::Vec2<float>;
using bytes_t = std::vector<unsigned char>;

// An 8-bit grey image over a world rectangle: pixel (i, j) sits on min + (i, j) * extent / (size - 1),
// row 0 on the rectangle's lower y edge, as every grid of the game.
struct grey_t {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<unsigned char> pixels;

    grey_t(std::int32_t w, std::int32_t h, unsigned char fill)
        : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, fill) {}
    // The caller keeps i and j within the image; ski_marks, for instance, tests its column before
    // writing.
    unsigned char& at(std::int32_t i, std::int32_t j) {
        return pixels[static_cast<std::size_t>(j) * width + i];
    }
};

// The first pixel lies on min and the last on max, so both sides need at least 2 pixels. With 5
// pixels over 0 to 100 m, pixel 1 is at 25 m.
V2 pixel_pos(V2 min, V2 max, std::int32_t w, std::int32_t h, std::int32_t i, std::int32_t j) {
    return {min.x + (max.x - min.x) * static_cast<float>(i) / static_cast<float>(w - 1),
            min.y + (max.y - min.y) * static_cast<float>(j) / static_cast<float>(h - 1)};
}

bytes_t png(grey_t const& image) {
    bytes_t out;
    unsigned const error = lodepng::encode(out, image.pixels, static_cast<unsigned>(image.width),
                                           static_cast<unsigned>(image.height), LCT_GREY, 8);
    if (error != 0)
        throw std::runtime_error(std::string("PNG encoding failed: ") + lodepng_error_text(error));
    return out;
}

bytes_t jpg(grey_t const& image) {
    bytes_t out;
    // The encoder hands over its output in pieces, so each call appends. The lambda has to be free
    // of captures to serve as a plain function pointer, which is why the buffer travels through
    // the context argument.
    auto write = [](void* context, void* data, int size) {
        auto* o = static_cast<bytes_t*>(context);
        auto const* b = static_cast<unsigned char const*>(data);
        o->insert(o->end(), b, b + size);
    };
    if (stbi_write_jpg_to_func(write, &out, image.width, image.height, 1, image.pixels.data(), 92) == 0)
        throw std::runtime_error("JPEG encoding failed");
    return out;
}

bytes_t etc2(grey_t const& image) {
    etc2::image_u8_t level0{
        .width = image.width, .height = image.height, .channels = 1, .texels = image.pixels};
    return etc2::write_container(etc2::compress_with_mips(level0));
}

// sun_direction holds the horizontal offset for one unit of height, and the result points from the
// ground to the sun. (0, 0) is straight overhead and (1, 0) stands 45 degrees high. The fixed
// height of 1 keeps the length from being zero and makes every ray climb.
math::Vec3<float> sun_dir(model_t const& m) {
    math::Vec3<float> const s{m.sun_direction.x, m.sun_direction.y, 1.0f};
    return s / math::length(s);
}

// 255 where the sun reaches the ground, 70 where the terrain casts a shadow (a march of 4 m steps
// towards the sun over 600 m, until the ray is above every summit).
grey_t hard_occlusion(model_t const& m, std::int32_t w, std::int32_t h) {
    grey_t image(w, h, 255);
    math::Vec3<float> const sun = sun_dir(m);
    float const top = *std::max_element(m.heights.data().begin(), m.heights.data().end());
    for (std::int32_t j = 0; j < h; ++j) {
        for (std::int32_t i = 0; i < w; ++i) {
            V2 const p = pixel_pos(m.world_min, m.world_max, w, h, i, j);
            // Starting half a metre above the ground keeps a point from being shaded by its own
            // surface.
            math::Vec3<float> q{p.x, p.y, HeightAt(m, p) + 0.5f};
            for (int step = 0; step < 150; ++step) {
                q += sun * 4.0f;
                // Above the highest sample nothing can block the ray, and outside the world there
                // is no terrain to ask about. This test must precede the height lookup so that
                // only positions inside the map are sampled.
                if (q.z > top || q.x < m.world_min.x || q.y < m.world_min.y || q.x > m.world_max.x ||
                    q.y > m.world_max.y)
                    break;
                if (HeightAt(m, {q.x, q.y}) > q.z) {
                    image.at(i, j) = 70;
                    break;
                }
            }
        }
    }
    return image;
}

// The hard shadows blurred over 3 pixels either way.
grey_t soft_occlusion(grey_t const& hard) {
    grey_t image(hard.width, hard.height, 255);
    constexpr std::int32_t r = 3;
    for (std::int32_t j = 0; j < hard.height; ++j) {
        for (std::int32_t i = 0; i < hard.width; ++i) {
            int sum = 0;
            int n = 0;
            // At the borders the window is cut off, and dividing by the pixels actually counted
            // keeps the edges from darkening: 49 inside, 16 in a corner. With 24 of 49 pixels in
            // shadow the result is (24 * 70 + 25 * 255) / 49 = 164.
            for (std::int32_t y = std::max(0, j - r); y <= std::min(hard.height - 1, j + r); ++y) {
                for (std::int32_t x = std::max(0, i - r); x <= std::min(hard.width - 1, i + r); ++x, ++n)
                    sum += hard.pixels[static_cast<std::size_t>(y) * hard.width + x];
            }
            image.at(i, j) = static_cast<unsigned char>(sum / n);
        }
    }
    return image;
}

// Darker in hollows: the mean height 8 m around a point above the point itself.
grey_t environment_occlusion(model_t const& m, std::int32_t w, std::int32_t h) {
    grey_t image(w, h, 255);
    for (std::int32_t j = 0; j < h; ++j) {
        for (std::int32_t i = 0; i < w; ++i) {
            V2 const p = pixel_pos(m.world_min, m.world_max, w, h, i, j);
            float const here = HeightAt(m, p);
            float around = 0.0f;
            for (V2 d : {V2{8, 0}, V2{-8, 0}, V2{0, 8}, V2{0, -8}})
                around += HeightAt(m, p + d);
            // On crests and even slopes the surroundings are not higher than the point, so the
            // value is 0 and the pixel stays white.
            float const hollow = std::max(0.0f, around / 4.0f - here);
            // Each metre of hollow takes away 40 levels: 1 m gives 215, and from about 4.1 m on
            // the floor of 90 holds, so no hollow turns black.
            image.at(i, j) = static_cast<unsigned char>(std::clamp(255.0f - 40.0f * hollow, 90.0f, 255.0f));
        }
    }
    return image;
}

// Rise over run from central differences across 2 m, a finer step than the function of the same
// name used for placing trees; a result of 1.0 is 45 degrees.
float slope_at(model_t const& m, V2 p) {
    float const e = 1.0f;
    float const gx = (HeightAt(m, {p.x + e, p.y}) - HeightAt(m, {p.x - e, p.y})) / (2.0f * e);
    float const gy = (HeightAt(m, {p.x, p.y + e}) - HeightAt(m, {p.x, p.y - e})) / (2.0f * e);
    return std::sqrt(gx * gx + gy * gy);
}

// Cells walkers avoid: water, slopes steeper than 45 degrees, and 8 m around every house.
grey_t avoid_grid(model_t const& m) {
    math::marray_size_t const n = m.heights.size();
    // One pixel per height sample, so the same i and j also index the material grid, which Build
    // makes the same size.
    grey_t image(n.width, n.height, 0);
    // Collected once, so the loop over the cells below tests only the houses and not every item.
    std::vector<V2> houses;
    for (game::GameItem const& item : m.items) {
        if (game::GetBaseTypeOfEntityType(item.subtype_) == game::EGameItemBaseType::House)
            houses.push_back({item.pos_.x, item.pos_.y});
    }
    for (std::int32_t j = 0; j < n.height; ++j) {
        for (std::int32_t i = 0; i < n.width; ++i) {
            V2 const p = pixel_pos(m.world_min, m.world_max, n.width, n.height, i, j);
            bool avoid = m.materials(i, j) == 200 || slope_at(m, p) > 1.0f;
            for (V2 const& h : houses)
                avoid = avoid || math::length_sq(p - h) < 8.0f * 8.0f;
            // 255 marks a cell to avoid, 0 a free one.
            image.at(i, j) = avoid ? 255 : 0;
        }
    }
    return image;
}

// Untouched snow with three old tracks down the piste, wandering about its centre line.
grey_t ski_marks(model_t const& m, std::int32_t metres_per_pixel) {
    // The image covers the rectangle the game computes from the items and the world, not
    // necessarily the whole world, so positions are converted by way of r and not with the grid's
    // own indices.
    math::Rect<float> const r = game::ComputeSkiMarksBounds(m.items, m.world_min, m.world_max);
    std::int32_t const w =
        static_cast<std::int32_t>((r.x1 - r.x0) / static_cast<float>(metres_per_pixel)) + 1;
    std::int32_t const h =
        static_cast<std::int32_t>((r.y1 - r.y0) / static_cast<float>(metres_per_pixel)) + 1;
    grey_t image(w, h, 255);
    math::marray_size_t const n = m.materials.size();
    for (std::int32_t j = 0; j < h; ++j) {
        float const y = r.y0 + static_cast<float>(j * metres_per_pixel);
        // The material row nearest to this image row. The two grids differ in origin and
        // resolution, so j cannot be used directly.
        auto const row = static_cast<std::int32_t>(std::lround(
            (y - m.world_min.y) / (m.world_max.y - m.world_min.y) * static_cast<float>(n.height - 1)));
        // The middle of the piste is the mean x of the samples in this row that carry the piste
        // material, so the tracks follow its bends without knowing the corridor.
        float sum = 0.0f;
        int count = 0;
        for (std::int32_t i = 0; i < n.width; ++i) {
            if (m.materials(i, row) == m.piste_material) {
                sum += m.world_min.x + (m.world_max.x - m.world_min.x) * static_cast<float>(i) /
                                           static_cast<float>(n.width - 1);
                ++count;
            }
        }
        // A row without piste stays untouched, and the division below is spared a zero count.
        if (count == 0)
            continue;
        float const centre = sum / static_cast<float>(count);
        for (float offset : {-9.0f, 2.0f, 11.0f}) {
            // Each track swings 6 m to either side. Adding the offset to the sine's argument as
            // well shifts the phase, so the three tracks do not run parallel.
            float const x = centre + offset + 6.0f * std::sin(y / 23.0f + offset);
            auto const i = static_cast<std::int32_t>((x - r.x0) / static_cast<float>(metres_per_pixel));
            // A track is three pixels wide, with a dark middle and lighter edges. Taking the
            // minimum means that where tracks cross, a light edge does not paint over a dark
            // middle.
            for (std::int32_t k = i - 1; k <= i + 1; ++k) {
                if (k >= 0 && k < w)
                    image.at(k, j) = std::min<unsigned char>(image.at(k, j), k == i ? 205 : 232);
            }
        }
    }
    return image;
}

// The terrain of the map as one triangle strip over the map's grid, on the terrain (world metres):
// a strip along each row of cells, the rows joined by repeating the last vertex of one and the first
// of the next (both rows have an even vertex count, so the winding holds).
std::vector<math::Vec3<float>> minimap_strip(model_t const& m, std::int32_t w, std::int32_t h) {
    std::vector<math::Vec3<float>> strip;
    auto at = [&](std::int32_t i, std::int32_t j) {
        V2 const p = pixel_pos(m.world_min, m.world_max, w, h, i, j);
        return math::Vec3<float>{p.x, p.y, HeightAt(m, p)};
    };
    for (std::int32_t j = 0; j + 1 < h; ++j) {
        // The two repeated vertices give triangles without area, which draw nothing but carry the
        // strip back to the left edge. A grid of 96 by 160 makes 159 rows of 192 vertices plus 158
        // joins of 2, in all 30844.
        if (j > 0) {
            strip.push_back(strip.back());
            strip.push_back(at(0, j + 1));
        }
        for (std::int32_t i = 0; i < w; ++i) {
            // The vertex with the larger y goes first, which makes the first triangle of each row
            // counterclockwise seen from above. Swapping the two lines would turn the whole
            // terrain over.
            strip.push_back(at(i, j + 1));
            strip.push_back(at(i, j));
        }
    }
    return strip;
}

// Samples the model on a fixed grid of 96 by 160 whatever the size of the world. Normals, heights,
// materials and the strip all use this grid and the same order, so one index means the same place
// in each of them.
game::MiniMap minimap(model_t const& m) {
    constexpr std::int32_t w = 96;
    constexpr std::int32_t h = 160;
    std::vector<math::Vec2<unsigned char>> normals;
    std::vector<float> heights;
    std::vector<unsigned char> materials;
    math::marray_size_t const n = m.materials.size();
    for (std::int32_t j = 0; j < h; ++j) {
        for (std::int32_t i = 0; i < w; ++i) {
            V2 const p = pixel_pos(m.world_min, m.world_max, w, h, i, j);
            float const e = 4.0f;
            // The difference of the lower and higher neighbour on each axis, with the sampling
            // distance as z, is the unnormalised surface normal. Ground climbing 1 m per metre
            // along x gives (-8, 0, 8), and so (-0.71, 0, 0.71).
            math::Vec3<float> normal{HeightAt(m, {p.x - e, p.y}) - HeightAt(m, {p.x + e, p.y}),
                                     HeightAt(m, {p.x, p.y - e}) - HeightAt(m, {p.x, p.y + e}), 2.0f * e};
            normal = normal / math::length(normal);
            // Maps -1 to 0 and 1 to 255; 0 becomes 128 and -0.71 becomes 37. Only x and y are
            // stored: z is positive here and the length is 1, so z follows from them.
            auto byte = [](float v) {
                return static_cast<unsigned char>(std::lround((v * 0.5f + 0.5f) * 255.0f));
            };
            normals.push_back({byte(normal.x), byte(normal.y)});
            heights.push_back(HeightAt(m, p));
            // Materials are indices, which cannot be blended like heights, so the nearest sample
            // is taken. Column 0 maps to the first one and column 95 to the last.
            std::int32_t const ci =
                static_cast<std::int32_t>(std::lround(static_cast<float>(i) * (n.width - 1) / (w - 1)));
            std::int32_t const cj =
                static_cast<std::int32_t>(std::lround(static_cast<float>(j) * (n.height - 1) / (h - 1)));
            materials.push_back(m.materials(ci, cj));
        }
    }
    game::MiniMap map;
    map.gnormals_ = math::marray<math::Vec2<unsigned char>>({w, h}, std::move(normals));
    map.hdata_ = math::marray<float>({w, h}, std::move(heights));
    map.mdata_ = math::marray<unsigned char>({w, h}, std::move(materials));
    map.points_ = minimap_strip(m, w, h);
    // The map's light: the sun, and a fill from the opposite side of the sky.
    map.first_point_ = sun_dir(m);
    // Mirrors the horizontal part of the sun's direction. The z of 2 is larger than the sun's, so
    // the fill light stands higher, and it keeps the length above zero.
    math::Vec3<float> const fill{-map.first_point_.x, -map.first_point_.y, 2.0f};
    map.second_point_ = fill / math::length(fill);
    return map;
}

// How the compressed height file of a build quality cuts and quantises the heights.
game::ns_compressed_hdata::compress_options_t height_options(game::ESceneBuildQuality quality) {
    // The lowest quality stores 8 bits per height in blocks of 32 cells, the others 16 bits in
    // blocks of 64. Both the height file and the editor scene take their options here, so a change
    // affects them alike.
    if (quality == game::ESceneBuildQuality::GQ1)
        return {.block_cells = 32, .bits = 8, .downsample = 1};
    return {.block_cells = 64, .bits = 16, .downsample = 1};
}

// The vertical range is that of the terrain samples alone; items standing on the ground do not
// raise the box. The grid must not be empty, as both iterators are dereferenced.
math::BoundingBox world_box(model_t const& m) {
    auto const [lo, hi] = std::minmax_element(m.heights.data().begin(), m.heights.data().end());
    return math::box_from_min_max({m.world_min.x, m.world_min.y, *lo}, {m.world_max.x, m.world_max.y, *hi});
}

}  // namespace

game::EditorScene MakeEditorScene(model_t const& m, game::ESceneBuildQuality quality) {
    // The heights are compressed and unpacked again on purpose: the scene then has the same
    // rounding as the height file of this quality, and what is derived from it fits the ground as
    // it will be loaded.
    math::marray<float> heights =
        game::ns_compressed_hdata::CompressHeights(m.heights, height_options(quality)).to_marrayf_par();
    // A copy, because the model is const and SceneGrids is given grids to take over.
    math::marray<unsigned char> materials = m.materials;
    game::SceneGrids grids(std::move(heights), std::move(materials));
    return game::EditorScene(m.items, m.world_min, m.world_max, std::move(grids),
                             game::ns_serialization::SunPolarFromDirection(m.sun_direction));
}

// The play lists are checked against the finished scene info before it is handed out, so MakeParts
// passes through this check as well when it writes the scene info part.
game::ns_scene::SceneInfo MakeSceneInfo(model_t const& m, game::ESceneBuildQuality quality) {
    game::ns_scene::SceneInfo info(MakeEditorScene(m, quality));
    CheckPlayLists(m, info);
    return info;
}

// Builds all the parts for one quality in memory and returns them as pairs of file name and
// contents; storing them is left to the caller. An image that fails to encode as PNG or JPEG
// throws, and then no parts are returned at all.
std::vector<std::pair<std::string, std::vector<unsigned char>>> MakeParts(model_t const& m,
                                                                          game::ESceneBuildQuality quality) {
    bool const high = quality != game::ESceneBuildQuality::GQ1;
    // The path function returns the file name unchanged, so the names are not tied to any folder.
    game::ns_serialization::ScenePaths const paths{[](std::string const& file) { return file; }, {}, m.name};
    auto name = [&](char const* base, char const* extension) {
        return paths.part_path(quality, base, extension);
    };

    // Occlusion images at 4 m per pixel (2 m at the higher qualities), sides multiples of 4 for the
    // ETC2 blocks.
    float const metres = high ? 2.0f : 4.0f;
    // The integer division by 4 and the multiplication round down: 1000 m at 4 m per pixel is 250
    // and becomes 248. The minimum of 4 leaves a tiny world with one whole block, and with 2
    // pixels a side for the halved environment image, the least that pixel_pos can divide by.
    auto side = [&](float extent) {
        return std::max<std::int32_t>(4, static_cast<std::int32_t>(extent / metres) / 4 * 4);
    };
    std::int32_t const ow = side(m.world_max.x - m.world_min.x);
    std::int32_t const oh = side(m.world_max.y - m.world_min.y);
    // The shadow march is the costly step, so it runs once; the blur and both file formats of each
    // image reuse its result.
    grey_t const hard = hard_occlusion(m, ow, oh);
    grey_t const soft = soft_occlusion(hard);

    game::ns_compressed_hdata::compress_options_t const heights_options = height_options(quality);

    std::vector<std::pair<std::string, std::vector<unsigned char>>> parts;
    parts.emplace_back(name("scene", "pbin"),
                       game::ns_serialization::WriteSceneFile(m.items, world_box(m), m.sun_direction));
    parts.emplace_back(name("game_height_data_compressed", "pbin"),
                       game::ns_compressed_hdata::WriteCompressedHeights(
                           game::ns_compressed_hdata::CompressHeights(m.heights, heights_options)));
    grey_t materials(m.materials.size().width, m.materials.size().height, 0);
    // Replaces the zero fill with the material indices themselves. The image was created with the
    // size of the grid and shares its row order, so the bytes fit as they are. PNG is lossless,
    // which indices need.
    materials.pixels = m.materials.data();
    parts.emplace_back(name("game_material_idx", "png"), png(materials));
    parts.emplace_back(name("ski_marks", "jpg"), jpg(ski_marks(m, high ? 1 : 2)));
    parts.emplace_back(name("minimap", "pbin"), game::ns_serialization::WriteMinimapFile(minimap(m)));
    parts.emplace_back(name("sceneinfo", "pbin"),
                       game::ns_serialization::WriteSceneInfoFile(MakeSceneInfo(m, quality)));
    // Half the resolution of the shadow images on each side.
    parts.emplace_back(name("occlusion_env", "png"), png(environment_occlusion(m, ow / 2, oh / 2)));
    parts.emplace_back(name("avoiddata", "png"), png(avoid_grid(m)));
    // The step of 2 at the lowest quality is passed on to the game's mesh builder; the other
    // qualities use 1.
    parts.emplace_back(name("blockhandlers", "pbin"),
                       game::ns_serialization::WriteBlockHandlerFile(MakeGroundHandlers(m, high ? 1 : 2)));
    parts.emplace_back(name("occlusion_soft_r", "etc2"), etc2(soft));
    parts.emplace_back(name("occlusion_hard_r", "etc2"), etc2(hard));
    parts.emplace_back(name("occlusion_soft_r", "png"), png(soft));
    parts.emplace_back(name("occlusion_hard_r", "png"), png(hard));
    return parts;
}

}  // namespace mountain
