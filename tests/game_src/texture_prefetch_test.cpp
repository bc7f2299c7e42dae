// Textures decoded ahead of their steps: each index gets its own texture's pixels whatever order the
// steps take them in and however many threads decode, a failed decode fails its own index only,
// and a prefetch dropped before its textures are taken stops without waiting for the rest.

#include "game_src/loading/texture_prefetch.h"

#include <gtest/gtest.h>
#include <lodepng.h>

#include <atomic>
#include <map>
#include <string>
#include <vector>

namespace {

// Read-only files (the threads read them at once): PNG "t<i>_r.png" is 2 x 1 texels of grey i.
struct grey_files_t {
    std::map<std::string, std::vector<unsigned char>> files;
    std::atomic<int> reads{0};

    explicit grey_files_t(int count) {
        for (int i = 0; i < count; ++i) {
            auto const v = static_cast<unsigned char>(i);
            std::vector<unsigned char> const rgba = {v, v, v, 255, v, v, v, 255};
            std::vector<unsigned char> png;
            EXPECT_EQ(lodepng::encode(png, rgba, 2, 1, LCT_RGBA, 8), 0u);
            files["t" + std::to_string(i) + "_r.png"] = png;
        }
    }

    game::texture_files_t source() {
        return {.find_vpath = [this](std::string_view name) -> std::optional<std::string> {
                    return files.contains(std::string(name)) ? std::optional<std::string>(name) : std::nullopt;
                },
                .load_raw = [this](std::string_view vpath) -> std::optional<std::vector<unsigned char>> {
                    ++reads;
                    return files.at(std::string(vpath));
                }};
    }
};

TEST(TexturePrefetch, EachIndexGetsItsOwnTextureAndOnlyTheMissingOneFails) {
    for (std::int32_t threads : {1, 3}) {
        SCOPED_TRACE(threads);
        grey_files_t files(12);
        std::vector<std::string> names;
        for (int i = 0; i < 12; ++i)
            names.push_back(i == 7 ? "missing_r" : "t" + std::to_string(i) + "_r");
        game::TexturePrefetch prefetch(names, files.source(), threads);
        // Taken out of order: the last first, then the rest.
        for (std::size_t index : {11u, 0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u}) {
            SCOPED_TRACE(index);
            if (index == 7) {
                EXPECT_THROW((void)prefetch.Take(index), std::exception);
                continue;
            }
            game::texture_pixels_t const pixels = prefetch.Take(index);
            EXPECT_EQ(pixels.width, 2);
            EXPECT_EQ(pixels.height, 1);
            EXPECT_EQ(pixels.bytes_per_texel, 1);
            EXPECT_EQ(pixels.level0, (std::vector<unsigned char>(2, static_cast<unsigned char>(index))));
            ASSERT_EQ(pixels.mips.size(), 1u);  // 1 x 1
        }
        EXPECT_EQ(files.reads.load(), 11);  // each file read once
    }
}

// A texture needed before its step (the loading screen's) is taken by name, once.
TEST(TexturePrefetch, ATextureTakenByNameIsHandedOutOnce) {
    grey_files_t files(3);
    game::TexturePrefetch prefetch({"t0_r", "t1_r", "t2_r"}, files.source(), 2);
    std::optional<game::texture_pixels_t> const first = prefetch.TakeByName("t1_r");
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->level0, (std::vector<unsigned char>(2, 1)));
    EXPECT_FALSE(prefetch.TakeByName("t1_r").has_value());
    EXPECT_FALSE(prefetch.TakeByName("t9_r").has_value());
    EXPECT_EQ(prefetch.Take(2).level0, (std::vector<unsigned char>(2, 2)));
}

TEST(TexturePrefetch, DroppedBeforeTheTexturesAreTakenItStopsDecoding) {
    grey_files_t files(1);
    std::vector<std::string> const names(20000, "t0_r");
    { game::TexturePrefetch prefetch(names, files.source(), 2); }
    EXPECT_LT(files.reads.load(), 20000);
}

}  // namespace
