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

// The frame as 4 x 4 averages, top row first.
picture_t Shrunk(std::vector<unsigned char> const& bottom_up_rgba) {
    picture_t p{kWidth / kShrink, kHeight / kShrink, {}};
    p.rgb.resize(static_cast<std::size_t>(p.width * p.height * 3));
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int dy = 0; dy < kShrink; ++dy)
                    for (int dx = 0; dx < kShrink; ++dx) {
                        int const sy = kHeight - 1 - (y * kShrink + dy);
                        int const sx = x * kShrink + dx;
                        sum += bottom_up_rgba[(static_cast<std::size_t>(sy) * kWidth + sx) * 4 + c];
                    }
                p.rgb[(static_cast<std::size_t>(y) * p.width + x) * 3 + c] =
                    static_cast<unsigned char>((sum + kShrink * kShrink / 2) / (kShrink * kShrink));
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
    ASSERT_TRUE(FinishLoading());
    float const t = now();
    history().PushEmpty(game::EEvent::MenuClosed, t);
    game::GameEvent warp;
    game::MakeEventWarp(warp, math::Vec3<float>{0.0f, -0.5f, 0.0f}, 0, t, 337.0f, 1203.0f, 0, -1);
    history().PushEvent(std::move(warp));
    Frames(45);

    picture_t const shot = Shrunk(gl().read_pixels());
    gl().write_png("reference_view_firnhorn_full");
    std::string const kept = std::string(ZUV_REFERENCE_DIR) + "/firnhorn_below_the_start.png";
    if (std::getenv("ZUV_UPDATE_REFERENCE")) {
        SavePicture(kept, shot);
        GTEST_SKIP() << "wrote " << kept;
    }
    SavePicture(test::output_dir() + "/reference_view_firnhorn.png", shot);

    picture_t const reference = LoadPicture(kept);
    ASSERT_EQ(reference.width, shot.width) << kept << " is missing or of another size";
    ASSERT_EQ(reference.height, shot.height);
    picture_t diff;
    difference_t const d = Compare(shot, reference, diff);
    SavePicture(test::output_dir() + "/reference_view_firnhorn_diff.png", diff);
    std::printf("difference from the kept picture: mean %.3f, share of far pixels %.5f\n", d.mean, d.far_share);
    // The fence alone covers about 0.015 of the picture, the birch group more: a missing fence,
    // wall, net or group of trees moves the far share well above the limit. How many frames the
    // loading takes depends on the machine's load, and with it the trees' sway and the rider's
    // settling at the moment of the shot: on a busy machine the edges of the trees, the fence and
    // the net made a far share of 0.0087 (0.0008 on a quiet one). The game clock is not the cause:
    // it stands at half a second after loading however long that took.
    EXPECT_LT(d.mean, 3.0) << "see reference_view_firnhorn*.png in the test output";
    EXPECT_LT(d.far_share, 0.012) << "see reference_view_firnhorn*.png in the test output";
}

}  // namespace
