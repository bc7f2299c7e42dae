// The whole game drawn from a fixed place and compared with a kept picture: the rider is warped to the
// same spot of a demo mountain, facing the same way, the chase camera settles behind, and the frame is
// read back at 1280 x 720. The comparison runs on a quarter-size copy (4 x 4 pixel averages), so the
// few pixels a different software renderer rounds otherwise barely count, while anything that goes
// missing (a forest, the fences, the poles, the rider) or turns another colour fails it.
//
// To take a new picture after a deliberate change of the look: ZUV_UPDATE_REFERENCE=1 runs the cases
// and writes the kept pictures instead of comparing; look at them before committing.

#include <gtest/gtest.h>

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "game_src/events/event_history.h"
#include "game_src/events/game_event.h"
#include "game_src/die_or_ski.h"
#include "game_src/session/misc_immortal_data.h"
#include "support/game_run.h"
#include "support/test_support.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kShrink = 4;

struct picture_t {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;  // top row first
};

// The frame as averages of `shrink` x `shrink` pixels (4 unless told), top row first.
picture_t Shrunk(std::vector<unsigned char> const& bottom_up_rgba, int shrink = kShrink) {
    picture_t p{kWidth / shrink, kHeight / shrink, {}};
    p.rgb.resize(static_cast<std::size_t>(p.width * p.height * 3));
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int dy = 0; dy < shrink; ++dy)
                    for (int dx = 0; dx < shrink; ++dx) {
                        int const sy = kHeight - 1 - (y * shrink + dy);
                        int const sx = x * shrink + dx;
                        sum += bottom_up_rgba[(static_cast<std::size_t>(sy) * kWidth + sx) * 4 + c];
                    }
                p.rgb[(static_cast<std::size_t>(y) * p.width + x) * 3 + c] =
                    static_cast<unsigned char>((sum + shrink * shrink / 2) / (shrink * shrink));
            }
    return p;
}

picture_t LoadPicture(std::string const& path) {
    picture_t p;
    int channels = 0;
    unsigned char* data = stbi_load(path.c_str(), &p.width, &p.height, &channels, 3);
    if (!data)
        return {};
    p.rgb.assign(data, data + static_cast<std::size_t>(p.width * p.height * 3));
    stbi_image_free(data);
    return p;
}

void SavePicture(std::string const& path, picture_t const& p) {
    stbi_flip_vertically_on_write(0);
    stbi_write_png(path.c_str(), p.width, p.height, 3, p.rgb.data(), p.width * 3);
}

struct difference_t {
    double mean = 0.0;         // mean absolute difference per channel, 0..255
    double far_share = 0.0;    // share of pixels with a channel more than 40 apart
};

// The bottom rows are left out: short-lived messages of the platform layer (saving, importing)
// show there at moments that depend on the machine.
constexpr int kLeftOutBottomRows = 12;

difference_t Compare(picture_t const& a, picture_t const& b, picture_t& diff) {
    difference_t d;
    diff = a;
    std::size_t far = 0;
    std::size_t const pixels = static_cast<std::size_t>(a.width) * (a.height - kLeftOutBottomRows);
    for (std::size_t i = 0; i < pixels; ++i) {
        int largest = 0;
        for (int c = 0; c < 3; ++c) {
            int const delta = std::abs(int(a.rgb[i * 3 + c]) - int(b.rgb[i * 3 + c]));
            d.mean += delta;
            largest = std::max(largest, delta);
        }
        far += largest > 40 ? 1 : 0;
        for (int c = 0; c < 3; ++c)
            diff.rgb[i * 3 + c] = static_cast<unsigned char>(std::min(255, largest * 4));
    }
    d.mean /= static_cast<double>(pixels * 3);
    d.far_share = static_cast<double>(far) / static_cast<double>(pixels);
    return d;
}

// A rectangle of the shrunk picture: columns x0..x1 - 1, rows y0..y1 - 1.
struct region_t {
    int x0, y0, x1, y1;
};

struct region_stats_t {
    double mean[3] = {0.0, 0.0, 0.0};
    double detail = 0.0;  // mean absolute difference of neighbouring pixels, all channels
};

region_stats_t Stats(picture_t const& p, region_t r) {
    region_stats_t s;
    auto at = [&](int x, int y, int c) { return int(p.rgb[(static_cast<std::size_t>(y) * p.width + x) * 3 + c]); };
    int n = 0;
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x, ++n)
            for (int c = 0; c < 3; ++c) {
                s.mean[c] += at(x, y, c);
                s.detail += std::abs(at(x + 1, y, c) - at(x, y, c)) + std::abs(at(x, y + 1, c) - at(x, y, c));
            }
    for (double& m : s.mean)
        m /= n;
    s.detail /= n * 6.0;
    return s;
}

double Distance(region_stats_t const& a, region_stats_t const& b) {
    return std::sqrt(std::pow(a.mean[0] - b.mean[0], 2) + std::pow(a.mean[1] - b.mean[1], 2) +
                     std::pow(a.mean[2] - b.mean[2], 2));
}

// The full frame with the depth blur against the same frame without it: the sky sphere stays at the top,
// untouched; the far hill on the left, past the lift, loses its detail; the rider, at the focus, stays
// sharp. (The fog of play closes in only near the far plane, past 0.92 of it, where this view has almost
// no terrain; the blur's unit tests check that its pass draws the session's fog.)
void ExpectBlurred(picture_t const& with, picture_t const& without) {
    region_t const sky{240, 56, 800, 136};  // between the top buttons and the horizon
    region_t const far{0, 168, 380, 240};   // the far hill left of the piste, with its lift
    region_t const rider{608, 392, 672, 488};
    region_stats_t const sky_with = Stats(with, sky);
    region_stats_t const sky_without = Stats(without, sky);
    EXPECT_LT(Distance(sky_with, sky_without), 3.0) << "the sky changed";
    EXPECT_GT(sky_with.mean[2], sky_with.mean[0] + 10.0) << "no blue sky at the top";

    region_stats_t const far_with = Stats(with, far);
    region_stats_t const far_without = Stats(without, far);
    std::printf("far hill detail %.2f blurred, %.2f sharp\n", far_with.detail, far_without.detail);
    EXPECT_LT(far_with.detail, 0.9 * far_without.detail) << "the far terrain is not blurred";

    region_stats_t const rider_with = Stats(with, rider);
    region_stats_t const rider_without = Stats(without, rider);
    EXPECT_GT(rider_with.detail, 0.85 * rider_without.detail) << "the rider at the focus is blurred";
}

struct limits_t {
    double mean = 0.0;       // of the mean absolute difference per channel
    double far_share = 0.0;  // of the share of pixels with a channel more than 40 apart
};

// Compares `shot` with the kept picture `kept_name`.png (or, with ZUV_UPDATE_REFERENCE set, writes
// it). The shot and the difference are written to the test output as `output_name`.png and
// `output_name`_diff.png.
void ExpectLooksAsKept(std::string const& kept_name, std::string const& output_name, picture_t const& shot,
                       limits_t limits) {
    std::string const kept = std::string(ZUV_REFERENCE_DIR) + "/" + kept_name + ".png";
    if (std::getenv("ZUV_UPDATE_REFERENCE")) {
        SavePicture(kept, shot);
        std::printf("wrote %s\n", kept.c_str());
        return;
    }
    SavePicture(test::output_dir() + "/" + output_name + ".png", shot);
    picture_t const reference = LoadPicture(kept);
    ASSERT_EQ(reference.width, shot.width) << kept << " is missing or of another size";
    ASSERT_EQ(reference.height, shot.height);
    picture_t diff;
    difference_t const d = Compare(shot, reference, diff);
    SavePicture(test::output_dir() + "/" + output_name + "_diff.png", diff);
    std::printf("%s: difference from the kept picture: mean %.3f, share of far pixels %.5f\n", kept_name.c_str(),
                d.mean, d.far_share);
    EXPECT_LT(d.mean, limits.mean) << "see " << output_name << "*.png in the test output";
    EXPECT_LT(d.far_share, limits.far_share) << "see " << output_name << "*.png in the test output";
}

class ReferenceView : public ::testing::Test, public test::GameFixture {
public:
    ReferenceView()
        : GameFixture({.prefs_name = "reference_view",
                       .preferences = "is_sport_selected:1\nnum_session_starts:3\nplayer_sport:1\n"
                                      "start_location:firnhorn\n",
                       .env = {.width = kWidth, .height = kHeight, .fixed_step_ns = 16'666'667}}) {}
};

// Firnhorn's plateau below the start, facing down the fall line: the picket fence beside the rider,
// the orange net and the birches on the left, the stone wall on the right, the first gates of the
// easy slalom ahead and the forests below.
TEST_F(ReferenceView, FirnhornBelowTheStartLooksAsKept) {
    // Loading in frames would take as many frames as the machine's load allows, each a step of the
    // game clock: the warp would come at another game time and another age of the new mountain
    // (the chase camera keeps to the skis for a second after it, the mountain fades in over two and
    // the trees sway with the time), and the shot would differ with the load.
    ASSERT_TRUE(FinishLoadingDirectly());
    float const t = now();
    history().PushEmpty(game::EEvent::MenuClosed, t);
    game::GameEvent warp;
    game::MakeEventWarp(warp, math::Vec3<float>{0.0f, -0.5f, 0.0f}, 0, t, 337.0f, 1203.0f, 0, -1);
    history().PushEvent(std::move(warp));
    Frames(45);

    std::vector<unsigned char> const pixels = gl().read_pixels();
    picture_t const shot = Shrunk(pixels);
    gl().write_png("reference_view_firnhorn_full");

    // The same view without the depth blur, whose pass also draws the fog.
    driver().WaitForWorker();
    immortal().render_switches_.depth_blur_on = 0;
    Frames(3);
    gl().write_png("reference_view_firnhorn_plain_full");
    ExpectBlurred(Shrunk(pixels, 1), Shrunk(gl().read_pixels(), 1));

    // The fence alone covers about 0.015 of the picture, the birch group more: a missing fence,
    // wall, net or group of trees moves the far share well above the limit.
    ExpectLooksAsKept("firnhorn_below_the_start", "reference_view_firnhorn", shot, {.mean = 3.0, .far_share = 0.012});
}

// The piste map page at the camera it starts with: Firnhorn, where the rider is, with its lit
// terrain, the blue pistes, the lifts and their icons, the player's arrow and the falling snow; then
// Kaltsee, still locked, with the three pictures of the mountain over its map. Compared at an
// eighth of the size: the kept pictures stay small, and a missing terrain, piste, icon or picture
// still changes far more than the limit allows.
TEST_F(ReferenceView, ThePisteMapOfEachMountainLooksAsKept) {
    ASSERT_TRUE(FinishLoadingDirectly());
    game::GameEvent page;
    game::FillEvent<game::EEvent::MenuPage>(page, now(), game::kNoEventPosition,
                                            game::ns_events::menu_page_t{.page = 10});
    history().PushEvent(std::move(page));
    Frames(120);
    gl().write_png("reference_view_map_firnhorn_full");
    ExpectLooksAsKept("firnhorn_map_page", "reference_view_map_firnhorn", Shrunk(gl().read_pixels(), 8),
                      {.mean = 3.0, .far_share = 0.012});

    game::GameEvent view;
    game::FillEvent<game::EEvent::MinimapScene>(view, now(), game::kNoEventPosition,
                                                game::ns_events::minimap_scene_t{.scene_index = 1, .value = 1});
    history().PushEvent(std::move(view));
    Frames(120);
    gl().write_png("reference_view_map_kaltsee_full");
    ExpectLooksAsKept("kaltsee_map_page", "reference_view_map_kaltsee", Shrunk(gl().read_pixels(), 8),
                      {.mean = 3.0, .far_share = 0.012});
}

}  // namespace
