#include "game_src/skimarks/skimarks_stamps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "game_src/scene/editor_scene.h"
#include "game_src/scene/scene_proxy.h"
#include "game_src/skimarks/ski_contact.h"
#include "game_src/skimarks/skimarks_handler.h"

namespace {

using game::ns_skimarkshandler::SkimarksHandler;

constexpr std::int32_t kSide = 16;

// A flat scene of snow at height 0 whose ski-mark rectangle spans 15 m over 16 x 16 cells: one
// cell per metre, cell (i, j) at (i, j) metres.
struct Fixture {
    game::EditorScene scene;
    game::SceneProxy proxy = MakeProxy(scene);
    SkimarksHandler marks{
        math::marray<unsigned char>({kSide, kSide}, std::vector<unsigned char>(kSide* kSide, 255))};

    static game::SceneProxy MakeProxy(game::EditorScene const& e) {
        game::SceneProxy p = game::MakeSceneProxy(e, nullptr);
        p.skimarks_rect_ = {0.0f, 0.0f, 15.0f, 15.0f};
        return p;
    }
    std::uint8_t at(std::int32_t x, std::int32_t y) const {
        return marks.marks_[static_cast<std::size_t>(x + kSide * y)];
    }
};

// Row y of the picture is grid row y (y grows downwards here, northwards in the world).
using grid_t = std::array<std::uint8_t, kSide * kSide>;

// clang-format off
// A horizontal line to value 40 and a slanted one to value 0.
constexpr grid_t kLineMarks = {
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 199, 97, 58, 55, 55, 55, 55, 61, 98, 199, 255, 255, 255, 255,
    255, 255, 147, 40, 40, 40, 40, 40, 40, 40, 40, 147, 255, 255, 255, 255,
    255, 255, 199, 97, 58, 55, 55, 55, 55, 61, 98, 199, 255, 255, 255, 255,
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255, 255, 255, 189, 127, 189, 255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255, 255, 141, 22, 0, 94, 255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255, 189, 23, 0, 0, 93, 255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 189, 34, 0, 0, 34, 189, 255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 70, 0, 0, 22, 189, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    255, 141, 9, 0, 11, 141, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    255, 63, 0, 15, 141, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    255, 141, 63, 141, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
};

// A band 4 m wide along y = 8 darkened by 100 and a slanted band 2 m wide darkened by 60. The band's
// edges (rows 6 and 10) lie on the triangles' borders and stay untouched; the first cell of each run
// and the cell after it lose half.
constexpr grid_t kWideTrackMarks = {
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255, 225, 225, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255, 225, 195, 195, 225, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255, 255, 255, 225, 195, 195, 225, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255, 255, 255, 255, 255, 225, 225, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255, 255, 205, 155, 155, 155, 155, 155, 155, 155, 205, 255, 255, 255,
    255, 255, 255, 255, 205, 155, 155, 155, 155, 155, 155, 155, 205, 255, 255, 255,
    255, 255, 255, 255, 205, 155, 155, 155, 155, 155, 155, 155, 205, 255, 255, 255,
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
};
// clang-format on

bool Matches(SkimarksHandler const& h, grid_t const& want) {
    return std::equal(h.marks_.begin(), h.marks_.end(), want.begin(), want.end());
}

std::string Print(SkimarksHandler const& h) {
    std::string s = "\n";
    for (std::int32_t y = 0; y < h.size_.height; ++y) {
        for (std::int32_t x = 0; x < h.size_.width; ++x)
            s += std::to_string(h.marks_[static_cast<std::size_t>(x + h.size_.width * y)]) + ",";
        s += "\n";
    }
    return s;
}

// Every cell that differs from `before` lies in a listed dirty rectangle, so the frame's partial
// upload brings it to the texture.
void ExpectChangesReported(std::vector<std::uint8_t> const& before, SkimarksHandler const& after) {
    for (std::int32_t y = 0; y < after.size_.height; ++y)
        for (std::int32_t x = 0; x < after.size_.width; ++x) {
            std::size_t const i = static_cast<std::size_t>(x + after.size_.width * y);
            if (before[i] == after.marks_[i])
                continue;
            bool const listed =
                std::any_of(after.dirty_rects_.begin(), after.dirty_rects_.end(),
                            [&](auto const& r) { return r.x0 <= x && x < r.x1 && r.y0 <= y && y < r.y1; });
            EXPECT_TRUE(listed) << "cell " << x << ", " << y << " changed but is not reported";
        }
}

TEST(SkimarksStamps, LineMarksDarkenTheLineAndBlendItsNeighbours) {
    Fixture f;
    std::vector<std::uint8_t> const before = f.marks.marks_;
    game::ns_skimarkshandler::AddLineMark(f.marks, {{3.0f, 4.0f}, {10.0f, 4.0f}}, f.proxy, 40);
    game::ns_skimarkshandler::AddLineMark(f.marks, {{2.0f, 13.0f}, {6.0f, 8.2f}}, f.proxy, 0);
    EXPECT_TRUE(Matches(f.marks, kLineMarks)) << Print(f.marks);
    ExpectChangesReported(before, f.marks);
}

TEST(SkimarksStamps, WideTrackMarksFillABandAlongTheSegment) {
    Fixture f;
    std::vector<std::uint8_t> const before = f.marks.marks_;
    game::ns_skimarkshandler::AddWideTrackMark(f.marks, {{3.0f, 8.0f}, {12.0f, 8.0f}}, f.proxy, 100, 4.0f);
    game::ns_skimarkshandler::AddWideTrackMark(f.marks, {{2.0f, 2.0f}, {8.0f, 5.0f}}, f.proxy, 60, 2.0f);
    EXPECT_TRUE(Matches(f.marks, kWideTrackMarks)) << Print(f.marks);
    ExpectChangesReported(before, f.marks);
}

TEST(SkimarksStamps, ALineWithinOneCellSetsItOnceAndBlendsEachNeighbourTwice) {
    Fixture f;
    game::ns_skimarkshandler::AddLineMark(f.marks, {{5.1f, 5.1f}, {5.2f, 5.2f}}, f.proxy, 0);
    EXPECT_EQ(f.at(5, 5), 0);
    EXPECT_EQ(f.at(4, 5), 63);   // 255 -> 0 / 2 + 255 / 2 = 127 -> 127 / 2 = 63
    EXPECT_EQ(f.at(6, 6), 141);  // 255 -> 3 * 63 = 189 -> 3 * 47 = 141
    EXPECT_EQ(f.at(7, 5), 255);
}

TEST(SkimarksStamps, MarksAtTheBorderLandOnTheBorderCellsAndAreReported) {
    Fixture f;
    std::vector<std::uint8_t> const before = f.marks.marks_;
    game::ns_skimarkshandler::AddLineMark(f.marks, {{-3.0f, 0.0f}, {2.0f, 0.0f}}, f.proxy, 0);
    game::ns_skimarkshandler::AddWideTrackMark(f.marks, {{10.0f, 14.0f}, {20.0f, 14.0f}}, f.proxy, 90, 4.0f);
    EXPECT_EQ(f.at(0, 0), 0);
    EXPECT_EQ(f.at(2, 0), 0);
    EXPECT_EQ(f.at(12, 13), 255 - 90);
    EXPECT_EQ(f.at(15, 13), 255 - 45);  // the band runs past the grid: its end is clamped onto the edge
    ExpectChangesReported(before, f.marks);
}

TEST(SkimarksStamps, ShortBandsAndHighObjectsLeaveNothing) {
    Fixture f;
    game::ns_skimarkshandler::AddWideTrackMark(f.marks, {{5.0f, 5.0f}, {5.05f, 5.05f}}, f.proxy, 100, 2.0f);
    game::ns_skimarkshandler::AddTrackMarkAt(f.marks, {5.0f, 5.0f, 1.0f}, 0.5f, f.proxy, {});
    EXPECT_TRUE(std::all_of(f.marks.marks_.begin(), f.marks.marks_.end(), [](auto v) { return v == 255; }));
    EXPECT_TRUE(f.marks.dirty_rects_.empty());
}

TEST(SkimarksStamps, AnObjectOnTheGroundLeavesARoundDip) {
    Fixture f;
    // Radius 16 m: the box spans cells 3 .. 11 (4 m either side of 7.3), half size 4.
    game::ns_skimarkshandler::AddTrackMarkAt(f.marks, {7.3f, 7.3f, 0.2f}, 16.0f, f.proxy, {});
    EXPECT_EQ(f.at(7, 7), 0);
    EXPECT_EQ(f.at(9, 7), 63);  // 2 cells of 4: 127 / 2
    EXPECT_EQ(f.at(11, 7), 127);
    EXPECT_EQ(f.at(11, 11), 127);
    EXPECT_EQ(f.at(12, 7), 255);
    EXPECT_EQ(f.marks.dirty_rects_, (std::vector<game::ns_skimarkshandler::dirty_rect_t>{{3, 3, 12, 12}}));
}

// An image that did not decode leaves a grid without cells: every stamp must leave it alone
// instead of writing past it.
TEST(SkimarksStamps, EveryStampIsANoOpOnAGridWithoutCells) {
    Fixture f;
    using stamp_t = std::function<void(SkimarksHandler&)>;
    std::vector<std::pair<char const*, stamp_t>> const stamps = {
        {"line",
         [&](SkimarksHandler& h) {
             game::ns_skimarkshandler::AddLineMark(h, {{1, 1}, {9, 9}}, f.proxy, 0);
         }},
        {"wide",
         [&](SkimarksHandler& h) {
             game::ns_skimarkshandler::AddWideTrackMark(h, {{1, 1}, {9, 9}}, f.proxy, 50, 2);
         }},
        {"round",
         [&](SkimarksHandler& h) {
             game::ns_skimarkshandler::AddTrackMarkAt(h, {5, 5, 0}, 2, f.proxy, {});
         }},
        {"triangle",
         [&](SkimarksHandler& h) {
             game::ns_skimarkshandler::RasterizeTriangle(h, f.proxy.skimarks_rect_, {0, 0}, {9, 0}, {0, 9},
                                                         50);
         }},
    };
    for (math::marray_size_t const size : {math::marray_size_t{0, 0}, {0, 16}, {16, 0}}) {
        for (auto const& [name, stamp] : stamps) {
            SkimarksHandler h(math::marray<unsigned char>(size, {}));
            stamp(h);
            EXPECT_TRUE(h.marks_.empty()) << name;
            EXPECT_TRUE(h.dirty_rects_.empty()) << name;
        }
    }
}

}  // namespace

namespace {

using game::ns_skimarkshandler::random_floats_t;

TEST(SkimarksStamps, AnAntiAliasedSegmentCoversItsEndsByHalf) {
    Fixture f;
    game::ns_skimarkshandler::RasterizeSegment(f.marks, f.proxy.skimarks_rect_, 100, {2.0f, 5.0f},
                                               {9.0f, 5.0f});
    EXPECT_EQ(f.at(2, 5), 205);
    EXPECT_EQ(f.at(9, 5), 205);
    for (std::int32_t x = 3; x <= 8; ++x)
        EXPECT_EQ(f.at(x, 5), 155) << x;
    EXPECT_EQ(f.at(5, 4), 255);
    EXPECT_EQ(f.at(5, 6), 255);
    game::ns_skimarkshandler::RasterizeSegment(f.marks, f.proxy.skimarks_rect_, 100, {12.0f, 12.0f},
                                               {12.0f, 12.0f});
    EXPECT_EQ(f.at(12, 12), 255);
}

TEST(SkimarksStamps, AGroomerLeavesStripesAlongItsWay) {
    Fixture f;
    std::vector<float> table(65536, 0.5f);  // noise 25 everywhere
    std::uint64_t cursor = 0;
    random_floats_t const random{.table = table, .cursor = &cursor};
    game::ns_skimarkshandler::AddTrackMarkBetween(f.marks, {{3.0f, 7.0f}, {11.0f, 7.0f}}, f.proxy, random);
    // Travelling along x: every third row nearly black; the band spans rows 4 .. 9 (7 -+ 2.8 rounded,
    // the upper bound exclusive) and columns 3 .. 10.
    EXPECT_EQ(f.at(5, 6), 8 + 25);
    EXPECT_EQ(f.at(5, 7), 96 + 25);
    EXPECT_EQ(f.at(3, 4), 96 + 25);
    EXPECT_EQ(f.at(10, 9), 8 + 25);
    EXPECT_EQ(f.at(11, 7), 255);
    EXPECT_EQ(f.at(5, 10), 255);
    EXPECT_EQ(cursor, 0u);  // indexed, not drawn
    EXPECT_EQ(f.marks.dirty_rects_, (std::vector<game::ns_skimarkshandler::dirty_rect_t>{{3, 4, 11, 10}}));

    // Across the wrap seam: nothing.
    Fixture g;
    game::ns_skimarkshandler::AddTrackMarkBetween(g.marks, {{14.0f, 7.0f}, {16.0f, 7.0f}}, g.proxy, random);
    EXPECT_TRUE(std::all_of(g.marks.marks_.begin(), g.marks.marks_.end(), [](auto v) { return v == 255; }));
}

game::SkiContact Skier(float y, float z) {
    game::SkiContact c;
    c.centre_ = {5.0f, y, z};
    c.skis_ = {{{4.0f, y + 1.0f, z}, {4.0f, y - 1.0f, z}, {6.0f, y + 1.0f, z}, {6.0f, y - 1.0f, z}}};
    c.skis_valid_ = true;
    c.poles_ = {{{3.0f, y, z}, {7.0f, y, z}}};
    c.poles_valid_ = true;
    return c;
}

TEST(SkimarksStamps, SkiTracksFollowTheSkisOnTheGroundOnly) {
    std::vector<float> table(65536, 0.0f);  // the extra lines get amount / 5
    std::uint64_t cursor = 0;
    random_floats_t const random{.table = table, .cursor = &cursor};
    struct case_t {
        char const* what;
        game::SkiContact prev;
        game::SkiContact cur;
        bool marks;
    };
    game::SkiContact other_lead = Skier(6.0f, 0.0f);
    other_lead.lead_ = 1;
    std::vector<case_t> const cases = {
        {"gliding", Skier(5.0f, 0.0f), Skier(6.0f, 0.0f), true},
        {"high in the air", Skier(5.0f, 3.0f), Skier(6.0f, 3.0f), false},
        {"different leading bytes, poles included", Skier(5.0f, 0.0f), other_lead, false},
    };
    for (case_t const& c : cases) {
        Fixture f;
        std::vector<std::uint8_t> const before = f.marks.marks_;
        game::ns_skimarkshandler::AddSkiTrackMarks(f.marks, {}, 1, c.prev, c.cur, f.proxy, random, false);
        bool const changed = f.marks.marks_ != before;
        EXPECT_EQ(changed, c.marks) << c.what;
        ExpectChangesReported(before, f.marks);
        if (c.marks) {
            // The rear halves of the current skis (x 4 and 6, y 5 .. 6): the line's ends are
            // covered by half of 128, the lines between the frames add a fifth of it.
            EXPECT_EQ(f.at(4, 6), 187) << c.what;
            EXPECT_EQ(f.at(6, 6), 187) << c.what;
            EXPECT_EQ(f.at(5, 6), 255) << c.what;  // between the skis
            EXPECT_LT(f.at(3, 6), 255) << c.what;  // the pole tip's way from y 5 to 6
            EXPECT_EQ(cursor, 4u);                 // one draw per interpolated ski line
        }
    }
}

}  // namespace
