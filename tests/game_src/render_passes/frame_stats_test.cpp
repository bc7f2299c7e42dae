/*
 * Checks how frame timings and per-frame or per-update counts become the lines of a text report.
 * Part of the tests hand samples straight to the percentile, summary and formatting functions and
 * compare numbers or whole lines. The others go through the recorder, which is reached by free
 * functions and so shares its state across tests: they enable it first, record a few values, then
 * search the report for the expected text. Medians follow the nearest-rank rule that the first
 * test pins down.
 */
#include "game_src/render_passes/frame_stats.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

TEST(FrameStats, PercentilesAreNearestRankSamples) {
    struct Case {
        std::vector<double> samples;
        double fraction;
        double want;
    };
    // Filled from 100 down to 1, so a percentile that trusted the input order instead of ranking
    // the values would fail.
    std::vector<double> hundred;
    for (int i = 100; i >= 1; --i)
        hundred.push_back(i);
    // Nearest rank picks an existing sample and never averages two: half of {4, 1, 3, 2} is rank 2
    // of 1, 2, 3, 4, so 2 and not 2.5. Fraction 0 still gives the smallest sample, 1.0 the
    // largest, and no samples give 0.
    for (Case const& c : std::vector<Case>{
             {{}, 0.5, 0.0},
             {{7.0}, 0.99, 7.0},
             {{3.0, 1.0, 2.0}, 0.5, 2.0},
             {{4.0, 1.0, 3.0, 2.0}, 0.5, 2.0},
             {hundred, 0.99, 99.0},
             {hundred, 1.0, 100.0},
             {hundred, 0.0, 1.0},
         })
        EXPECT_DOUBLE_EQ(game::Percentile(c.samples, c.fraction), c.want);
}

TEST(FrameStats, TheSummaryHasFramesMedianTailAndPassMedians) {
    std::vector<double> intervals(200, 5.0);
    intervals[17] = 40.0;  // one hitch: the median ignores it
    intervals[18] = 41.0;
    intervals[19] = 42.0;  // three of 200: the 99th percentile sees them
    std::array<std::vector<double>, game::kRenderPassCount> passes;
    passes[static_cast<std::size_t>(game::ERenderPass::Scene)] = {3.0, 1.0, 2.0};
    // 201 frames go with 200 intervals, since an interval lies between two frames; the frame count
    // is passed in on its own.
    game::frame_stats_summary_t const s = game::SummariseFrameStats(201, intervals, passes);
    EXPECT_EQ(s.frames, 201u);
    EXPECT_DOUBLE_EQ(s.median_ms, 5.0);
    // Rank 0.99 * 200 = 198 of the sorted intervals: 197 fives come first, so the smallest of the
    // three hitches, 40, is the answer.
    EXPECT_DOUBLE_EQ(s.p99_ms, 40.0);
    EXPECT_DOUBLE_EQ(s.pass_median_ms[static_cast<std::size_t>(game::ERenderPass::Scene)], 2.0);
    // No samples were given for this pass, so its median falls back to 0.
    EXPECT_DOUBLE_EQ(s.pass_median_ms[static_cast<std::size_t>(game::ERenderPass::Targets)], 0.0);

    std::string const text = game::FormatFrameStats(s, true);
    EXPECT_NE(text.find("frames 201"), std::string::npos) << text;
    // The rate comes from the median interval: 1000 / 5 ms = 200 fps.
    EXPECT_NE(text.find("median 5.00 ms (200.0 fps), 99th percentile 40.00 ms"), std::string::npos) << text;
    EXPECT_NE(text.find("pass scene"), std::string::npos) << text;
    // With the flag false the pass lines drop out.
    EXPECT_EQ(game::FormatFrameStats(s, false).find("pass "), std::string::npos);
}

TEST(FrameStats, TheTextLineHasTheMedianAndTheLargestCountOfTextsPerFrame) {
    struct Case {
        std::vector<std::uint32_t> per_frame;
        char const* want;
    };
    // {0, 0, 0, 40} shows why the maximum stands beside the median: a single busy frame leaves the
    // median at 0.
    for (Case const& c : std::vector<Case>{
             {{}, "frame stats: text items per frame median 0, maximum 0\n"},
             {{3, 0, 7, 2, 2}, "frame stats: text items per frame median 2, maximum 7\n"},
             {{0, 0, 0, 40}, "frame stats: text items per frame median 0, maximum 40\n"},
         })
        EXPECT_EQ(game::FormatTextItemStats(c.per_frame), c.want);

    // Recorded frames reach the report on a line of their own.
    game::EnableFrameStats({});
    for (std::uint32_t n : {4u, 9u, 4u})
        game::FrameStatsRecordTextItems(n);
    std::string const report = game::FrameStatsReport();
    EXPECT_NE(report.find("\nframe stats: text items per frame median 4, maximum 9\n"), std::string::npos)
        << report;
}

// A run without tracks reads as nothing uploaded; a run that laid some tells how often and how much.
TEST(FrameStats, TheSkiMarkLineCountsTheCellsUploadedPerFrame) {
    struct Case {
        std::vector<std::uint32_t> per_frame;
        char const* want;
    };
    // Idle frames count towards the median but not towards the "in N frames" figure: {0, 12, 30,
    // 12, 0} sorts to a median of 12, has 3 frames above zero and sums to 54.
    for (Case const& c : std::vector<Case>{
             {{}, "frame stats: ski-mark cells uploaded per frame median 0, maximum 0, in 0 frames, 0 in all\n"},
             {{0, 0, 0}, "frame stats: ski-mark cells uploaded per frame median 0, maximum 0, in 0 frames, 0 in all\n"},
             {{0, 12, 30, 12, 0},
              "frame stats: ski-mark cells uploaded per frame median 12, maximum 30, in 3 frames, 54 in all\n"},
         })
        EXPECT_EQ(game::FormatSkiMarkStats(c.per_frame), c.want);

    game::EnableFrameStats({});
    // Two samples, 5 and 0: the median takes the lower one, 0, while the maximum and the total
    // keep the 5.
    game::FrameStatsRecordSkiMarkCells(5);
    game::FrameStatsRecordSkiMarkCells(0);
    std::string const report = game::FrameStatsReport();
    EXPECT_NE(report.find("\nframe stats: ski-mark cells uploaded per frame median 0, maximum 5, in 1 frames, 5 in all\n"),
              std::string::npos)
        << report;
}

// An empty world and a living one read differently: the entities left at quit, and per game update
// the median and the fewest entities and characters moved.
TEST(FrameStats, TheWorldLinesTellAnEmptyWorldFromALivingOne) {
    struct Case {
        std::size_t at_quit;
        std::vector<std::uint32_t> entities;
        std::vector<std::uint32_t> characters;
        char const* want;
    };
    // Entities and characters are ranked separately: 3, 4, 4, 5, 9 gives median 4 and fewest 3,
    // while 0, 1, 2, 2, 3 gives 2 and 0.
    for (Case const& c : std::vector<Case>{
             {0, {}, {},
              "frame stats: entities at quit 0\n"
              "frame stats: world entities updated per game update median 0, fewest 0, over 0 updates\n"
              "frame stats: characters updated per game update median 0, fewest 0\n"},
             {16, {5, 3, 9, 4, 4}, {2, 1, 3, 0, 2},
              "frame stats: entities at quit 16\n"
              "frame stats: world entities updated per game update median 4, fewest 3, over 5 updates\n"
              "frame stats: characters updated per game update median 2, fewest 0\n"},
         })
        EXPECT_EQ(game::FormatWorldStats(c.at_quit, c.entities, c.characters), c.want);

    game::EnableFrameStats({});
    // Entities come first, characters second; swapping the arguments would swap the two lines'
    // figures.
    game::FrameStatsRecordWorldUpdate(7, 2);
    game::FrameStatsRecordWorldUpdate(6, 1);
    game::FrameStatsRecordEntitiesAtQuit(25);
    std::string const report = game::FrameStatsReport();
    EXPECT_NE(report.find("\nframe stats: entities at quit 25\n"
                          "frame stats: world entities updated per game update median 6, fewest 6, over 2 updates\n"
                          "frame stats: characters updated per game update median 1, fewest 1\n"),
              std::string::npos)
        << report;
}

// Birds near the view or none: the median and the most birds moved per game update, on their own line.
TEST(FrameStats, TheBirdLineCountsTheBirdsEachUpdateMoved) {
    EXPECT_EQ(game::FormatBirdStats({}), "frame stats: birds updated per game update median 0, most 0\n");
    std::vector<std::uint32_t> const birds{12, 30, 14};
    EXPECT_EQ(game::FormatBirdStats(birds), "frame stats: birds updated per game update median 14, most 30\n");

    game::EnableFrameStats({});
    // The largest value sits in the middle, so "most 5" can't come from the last sample alone.
    game::FrameStatsRecordBirds(3);
    game::FrameStatsRecordBirds(5);
    game::FrameStatsRecordBirds(4);
    std::string const report = game::FrameStatsReport();
    EXPECT_NE(report.find("\nframe stats: birds updated per game update median 4, most 5\n"), std::string::npos)
        << report;
}

// The snow pebbles the spray keeps in the world: the median and the most per game update, on their own
// line after the birds'.
TEST(FrameStats, ThePebbleLineCountsThePebblesAfterEachUpdate) {
    EXPECT_EQ(game::FormatPebbleStats({}), "frame stats: snow pebbles per game update median 0, most 0\n");
    std::vector<std::uint32_t> const pebbles{0, 40, 7};
    EXPECT_EQ(game::FormatPebbleStats(pebbles), "frame stats: snow pebbles per game update median 7, most 40\n");

    game::EnableFrameStats({});
    // The bird test records up to 5 birds; when both run in one process, "most 2" holds only if
    // enabling clears the earlier samples.
    game::FrameStatsRecordBirds(2);
    game::FrameStatsRecordPebbles(0);
    game::FrameStatsRecordPebbles(9);
    game::FrameStatsRecordPebbles(3);
    std::string const report = game::FrameStatsReport();
    // Both lines are sought as one string, which fixes their order and lets nothing come between
    // them.
    EXPECT_NE(report.find("\nframe stats: birds updated per game update median 2, most 2\n"
                          "frame stats: snow pebbles per game update median 3, most 9\n"),
              std::string::npos)
        << report;
}

// How far the trains have run, at the first and the last update recorded: on its own line after the
// pebbles', so a run shows that the trains moved.
TEST(FrameStats, TheTrainLineShowsTheMetresRunAtTheFirstAndTheLastUpdate) {
    EXPECT_EQ(game::FormatTrainStats({}), "frame stats: trains ran 0 m by the first game update, 0 m by the last\n");

    game::EnableFrameStats({});
    game::FrameStatsRecordPebbles(1);
    game::FrameStatsRecordTrains(0.5f);
    // A middle value that must not show up: the line takes the first and last records only. 0.5
    // prints as 0, so rounding halves up would break the expected text.
    game::FrameStatsRecordTrains(30.0f);
    game::FrameStatsRecordTrains(1800.4f);
    std::string const report = game::FrameStatsReport();
    EXPECT_NE(report.find("frame stats: snow pebbles per game update median 1, most 1\n"
                          "frame stats: trains ran 0 m by the first game update, 1800 m by the last\n"),
              std::string::npos)
        << report;
}

}  // namespace
