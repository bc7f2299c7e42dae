#include "game_src/gamemenu/minimap_screenshots.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <map>
#include <string>
#include <vector>

#include "game_src/render_passes/minimap_screenshots_draw.h"
#include "misc_src/png_io.h"

namespace {

namespace ss = game::ns_gamemenu::ns_minimapscreenshots;
using bytes_t = std::vector<unsigned char>;

// A w x h JPEG of one grey level.
bytes_t TinyJpeg(int w, int h, unsigned char grey) {
    std::vector<unsigned char> const pixels(static_cast<std::size_t>(w * h * 3), grey);
    bytes_t out;
    auto write = [](void* context, void* data, int size) {
        auto* o = static_cast<bytes_t*>(context);
        o->insert(o->end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
    };
    stbi_write_jpg_to_func(write, &out, w, h, 3, pixels.data(), 90);
    return out;
}

// Files by path; counts the reads.
struct fake_assets_t {
    std::map<std::string, bytes_t> files;
    std::shared_ptr<int> reads = std::make_shared<int>(0);
    ss::screenshot_source_t source() const {
        return {.paths =
                    [files = files] {
                        std::vector<std::string> paths;
                        for (auto const& [path, bytes] : files)
                            paths.push_back(path);
                        return paths;
                    },
                .load = [files = files, reads = reads](std::string const& path) -> std::optional<bytes_t> {
                    ++*reads;
                    auto const it = files.find(path);
                    return it == files.end() ? std::nullopt : std::optional<bytes_t>(it->second);
                }};
    }
};

// One scheduling step, then waits for the task it added.
void Update(ss::ScreenshotStore& store, game::SceneHeader const& viewed) {
    ss::ScheduleScreenshots(store, viewed);
    store.que_.wait();
}

// Slot -> (mountain, picture width) of the decoded pictures.
std::map<std::uint64_t, std::pair<std::string, int>> Slots(ss::ScreenshotStore const& store) {
    std::map<std::uint64_t, std::pair<std::string, int>> slots;
    for (auto const& [slot, image] : store.images_->copy())
        slots[slot] = {image.sceneheader.firstname_, image.image ? image.image->width : -1};
    return slots;
}

TEST(MinimapScreenshots, AMountainsPicturesAreListedOnceThenDecodedOneSlotPerUpdate) {
    fake_assets_t assets;
    assets.files = {{"minimap_screenshots/kaltsee_2.jpg", TinyJpeg(6, 2, 30)},
                    {"minimap_screenshots/kaltsee_0.jpg", TinyJpeg(4, 2, 10)},
                    {"minimap_screenshots/kaltsee_1.jpg", TinyJpeg(5, 2, 20)},
                    {"minimap_screenshots/firnhorn_0.jpg", TinyJpeg(2, 2, 90)}};
    ss::ScreenshotStore store(assets.source());
    game::SceneHeader const kaltsee("kaltsee");

    Update(store, kaltsee);  // the listing: three files read, nothing decoded
    EXPECT_EQ(*assets.reads, 3);
    EXPECT_TRUE(Slots(store).empty());
    using slots_t = std::map<std::uint64_t, std::pair<std::string, int>>;
    Update(store, kaltsee);
    EXPECT_EQ(Slots(store), (slots_t{{0, {"kaltsee", 4}}}));
    Update(store, kaltsee);
    Update(store, kaltsee);
    // In path order: file i in slot i.
    EXPECT_EQ(Slots(store), (slots_t{{0, {"kaltsee", 4}}, {1, {"kaltsee", 5}}, {2, {"kaltsee", 6}}}));
    Update(store, kaltsee);  // all in: nothing more is read or decoded
    EXPECT_EQ(*assets.reads, 3);
    EXPECT_TRUE(store.que_.idle());

    // Another locked mountain takes slot 0; coming back decodes it again, the other slots stay.
    game::SceneHeader const firnhorn("firnhorn");
    Update(store, firnhorn);
    Update(store, firnhorn);
    EXPECT_EQ(Slots(store).at(0), (std::pair<std::string, int>{"firnhorn", 2}));
    Update(store, kaltsee);
    EXPECT_EQ(Slots(store), (slots_t{{0, {"kaltsee", 4}}, {1, {"kaltsee", 5}}, {2, {"kaltsee", 6}}}));
    EXPECT_EQ(*assets.reads, 4);  // each mountain's files are read once
}

TEST(MinimapScreenshots, MissingAndUndecodablePicturesLeaveTheMapWithoutThem) {
    fake_assets_t assets;
    assets.files = {{"minimap_screenshots/kaltsee_0.jpg", bytes_t{0xFF, 0xD8, 0xFF, 0x00, 0x12}},
                    {"minimap_screenshots/kaltsee_1.jpg", TinyJpeg(3, 2, 40)}};
    ss::ScreenshotStore store(assets.source());
    game::SceneHeader const none("agpat_island");
    for (int i = 0; i < 3; ++i)
        Update(store, none);
    EXPECT_EQ(store.files_->copy().at(none).size(), 0u);
    EXPECT_TRUE(Slots(store).empty());

    game::SceneHeader const kaltsee("kaltsee");
    for (int i = 0; i < 4; ++i)
        EXPECT_NO_THROW(Update(store, kaltsee));
    // The damaged file holds its slot without a picture and is not decoded again.
    using slots_t = std::map<std::uint64_t, std::pair<std::string, int>>;
    EXPECT_EQ(Slots(store), (slots_t{{0, {"kaltsee", -1}}, {1, {"kaltsee", 3}}}));
    EXPECT_TRUE(store.que_.idle());
}

TEST(MinimapScreenshots, APictureBelongsToAMountainByItsWholeFirstName) {
    struct case_t {
        char const* path;
        char const* mountain;
        bool expected;
    };
    case_t const cases[] = {
        {"minimap_screenshots/kaltsee_0.jpg", "kaltsee", true},
        {"minimap_screenshots/kaltsee_12.jpg", "kaltsee", true},
        {"minimap_screenshots/kaltsee.jpg", "kaltsee", true},
        {"assets/minimap_screenshots/kaltsee_1.jpg", "kaltsee", true},
        {"minimap_screenshots/kaltsee_0.jpg", "see", false},       // a part of another's name
        {"minimap_screenshots/kaltsee_0.jpg", "kalt", false},
        {"minimap_screenshots/big_kaltsee_0.jpg", "kaltsee", false},
        {"minimap_screenshots/kaltsee_a.jpg", "kaltsee", false},
        {"minimap_screenshots/kaltsee_.jpg", "kaltsee", false},
        {"minimap_screenshots/kaltsee_0.png", "kaltsee", false},
        {"other/kaltsee_0.jpg", "kaltsee", false},
        {"old_minimap_screenshots/kaltsee_0.jpg", "kaltsee", false},
        {"minimap_screenshots/kaltsee_0.jpg", "", false},
    };
    for (case_t const& c : cases)
        EXPECT_EQ(ss::IsScreenshotOf(c.path, c.mountain), c.expected) << c.path << " of " << c.mountain;
}

TEST(MinimapScreenshots, PicturesSitSideBySideAroundTheMiddle) {
    // Three 16:9 pictures on a 4:3 screen of 800 pixels: 0.6 wide each, the first from 0.2 to 0.8,
    // the second 10 pixels right of it, the third 10 pixels left of the first.
    std::vector<math::Vec2<std::int32_t>> const sizes = {{160, 90}, {320, 180}, {16, 9}};
    std::vector<math::Rect<float>> const r = game::MinimapScreenshotRects(sizes, {800.0f, 600.0f});
    ASSERT_EQ(r.size(), 3u);
    float const px = 1.0f / 800.0f;
    EXPECT_NEAR(r[0].x0, 0.2f, 1e-5f);
    EXPECT_NEAR(r[0].x1, 0.8f, 1e-5f);
    EXPECT_NEAR(r[1].x0, 0.8f + 10.0f * px, 1e-5f);
    EXPECT_NEAR(r[1].x1 - r[1].x0, 0.6f, 1e-5f);
    EXPECT_NEAR(r[2].x1, 0.2f - 10.0f * px, 1e-5f);
    for (auto const& rect : r) {
        EXPECT_FLOAT_EQ(rect.y0, 0.275f);
        EXPECT_FLOAT_EQ(rect.y1, 0.725f);
    }
    // A fourth goes right of the second; a picture without area ends the row.
    std::vector<math::Vec2<std::int32_t>> const more = {{16, 9}, {16, 9}, {16, 9}, {16, 9}, {0, 9}, {16, 9}};
    std::vector<math::Rect<float>> const r4 = game::MinimapScreenshotRects(more, {800.0f, 600.0f});
    ASSERT_EQ(r4.size(), 4u);
    EXPECT_NEAR(r4[3].x0, r4[1].x1 + 10.0f * px, 1e-5f);
}

}  // namespace
