// Ghost files: a recorded run written as floats and read back whole, through bytes in a preference
// folder; and the reader's refusals, each a file that must give no ghost at all.

#include "game_src/ghost/ghost_recorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "kestel_src/storage.h"
#include "support/test_support.h"

namespace {

using game::CharacterPart;
using game::CharacterParts;
using game::GhostRecorder;

// A run of `samples` samples of `parts` parts each, every value distinct.
GhostRecorder MakeRun(std::size_t samples, std::size_t parts) {
    GhostRecorder run;
    for (std::size_t i = 0; i < samples; ++i) {
        float const t = 0.1f * static_cast<float>(i);
        CharacterParts frame;
        for (std::size_t k = 0; k < parts; ++k) {
            // Parts of one sample start 10 apart and use six consecutive values, so a swapped axis
            // or part shows up. The whole numbers are exact in a float, and the two end points
            // always differ, which keeps the zero-length rule out of these runs.
            float const b = static_cast<float>(100 * i + 10 * k);
            frame.push_back({.from = {b, b + 1, b + 2},
                             .to = {b + 3, b + 4, b + 5},
                             .up = {0, 0, 1},
                             .kind = static_cast<std::uint8_t>(k % 12)});
        }
        // Times and parts are parallel lists: entry i of one belongs to entry i of the other.
        run.track.times.push_back(t);
        run.track.parts.push_back(frame);
    }
    run.result = 42.5f;
    run.played_time = 12.0f;
    run.sport = 3;
    run.valid = true;
    return run;
}

TEST(GhostRecorder, ARunSurvivesItsFileInThePreferenceFolder) {
    // This has to exist before the first write, so that the file goes into the test's own
    // preference folder.
    test::ScopedPrefFolder const prefs("ghost_round_trip");
    GhostRecorder const run = MakeRun(5, 18);
    std::vector<float> const floats = game::GhostToFloats(run);
    // Ten header floats, then for each sample one time and 18 parts of 10 floats: 10 + 5 x 181 =
    // 915.
    ASSERT_EQ(floats.size(), 10u + 181u * 5u);
    EXPECT_EQ(floats[0], 669.0f);
    EXPECT_EQ(floats[4], 180.0f);

    std::string const name = game::GhostFileName("firnhorn", "Slalom", "best");
    ASSERT_TRUE(kestel::storage::write(name, game::GhostFloatsToBytes(floats)));
    auto const bytes = kestel::storage::read(name);
    ASSERT_TRUE(bytes.has_value());
    std::optional<GhostRecorder> const back = game::make_from_floats(game::GhostBytesToFloats(*bytes));
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(back->valid);
    EXPECT_EQ(back->track.times, run.track.times);
    ASSERT_EQ(back->track.parts.size(), run.track.parts.size());
    // The sizes were asserted equal above, so the index is valid in both runs. Passing both end
    // iterators makes a differing number of parts fail as well.
    for (std::size_t i = 0; i < run.track.parts.size(); ++i)
        EXPECT_TRUE(std::equal(back->track.parts[i].begin(), back->track.parts[i].end(), run.track.parts[i].begin(),
                               run.track.parts[i].end()))
            << "sample " << i;
    EXPECT_EQ(back->result, run.result);
    EXPECT_EQ(back->played_time, run.played_time);
    EXPECT_EQ(back->sport, run.sport);
}

TEST(GhostRecorder, HeaderValuesReadAsTheirDefaults) {
    struct Case {
        char const* what;
        std::size_t index;
        float value;
        std::optional<float> result;
        std::optional<float> played;
        std::uint8_t sport;
    };
    // The header holds the result at index 2, the played time at 3 and the sport at 5. A negative
    // result means none, while 0 is a real result; for the played time it is 0 that means none.
    Case const cases[] = {
        {"no result", 2, -1.0f, std::nullopt, 12.0f, 3},
        {"a result of 0", 2, 0.0f, 0.0f, 12.0f, 3},
        {"no played time", 3, 0.0f, 42.5f, std::nullopt, 3},
        {"sport 0 is 1", 5, 0.0f, 42.5f, 12.0f, 1},
    };
    for (Case const& c : cases) {
        std::vector<float> floats = game::GhostToFloats(MakeRun(2, 18));
        floats[c.index] = c.value;
        std::optional<GhostRecorder> const run = game::make_from_floats(floats);
        ASSERT_TRUE(run.has_value()) << c.what;
        EXPECT_EQ(run->result, c.result) << c.what;
        EXPECT_EQ(run->played_time, c.played) << c.what;
        EXPECT_EQ(run->sport, c.sport) << c.what;
    }
}

TEST(GhostRecorder, AZeroFrameSizeMeansEighteenParts) {
    std::vector<float> floats = game::GhostToFloats(MakeRun(3, 18));
    // Index 4 is the number of floats per frame. The run was made with 18 parts, so its data still
    // fits the size that 0 stands for.
    floats[4] = 0.0f;
    std::optional<GhostRecorder> const run = game::make_from_floats(floats);
    ASSERT_TRUE(run.has_value());
    EXPECT_EQ(run->track.parts[2].size(), 18u);
}

TEST(GhostRecorder, TwentyFourPartsAreTheMost) {
    // 24 parts make 240 floats per frame; the 250 refused in the bad files below would be 25
    // parts.
    std::optional<GhostRecorder> const run = game::make_from_floats(game::GhostToFloats(MakeRun(2, 24)));
    ASSERT_TRUE(run.has_value());
    EXPECT_EQ(run->track.parts[1].size(), 24u);
}

TEST(GhostRecorder, APartOfZeroLengthGetsItsSecondPointOneUnitFurtherInY) {
    GhostRecorder run = MakeRun(1, 2);
    // Part 1 of sample 0 starts at (10, 11, 12). With both points equal, the second one comes back
    // as (10, 12, 12).
    run.track.parts[0][1].to = run.track.parts[0][1].from;
    std::optional<GhostRecorder> const back = game::make_from_floats(game::GhostToFloats(run));
    ASSERT_TRUE(back.has_value());
    CharacterPart const& p = back->track.parts[0][1];
    EXPECT_EQ(p.to.x, p.from.x);
    EXPECT_EQ(p.to.y, p.from.y + 1.0f);
    EXPECT_EQ(p.to.z, p.from.z);
}

TEST(GhostRecorder, BadFilesGiveNoGhost) {
    float const nan = std::numeric_limits<float>::quiet_NaN();
    float const inf = std::numeric_limits<float>::infinity();
    std::vector<float> const good = game::GhostToFloats(MakeRun(3, 18));  // 10 + 3 + 540 floats
    struct Case {
        char const* what;
        std::size_t index;  // the float changed; past the end: the file is cut to `value` floats
        float value;
    };
    // Each row breaks one thing in a valid file of 553 floats. The three times sit at 10 to 12 and
    // the parts follow from 13, each with its kind as the tenth float, hence 10 + 3 + 9. A sample
    // count of 4 would need 10 + 4 + 720 floats, more than there are. NaN, infinity and 3e38 fit
    // no integer type, and converting such a float is undefined behaviour in C++, so they have to
    // be refused while still floats.
    Case const cases[] = {
        {"nine floats", 999999, 9.0f},
        {"no floats", 999999, 0.0f},
        {"cut by one float", 999999, static_cast<float>(good.size() - 1)},
        {"another tag", 0, 670.0f},
        {"sport 7", 5, 7.0f},
        {"sport -1", 5, -1.0f},
        {"sport 2.5", 5, 2.5f},
        {"sport NaN", 5, nan},
        {"sport huge", 5, 1e30f},
        {"250 floats per frame", 4, 250.0f},
        {"245 floats per frame", 4, 245.0f},
        {"negative floats per frame", 4, -10.0f},
        {"floats per frame NaN", 4, nan},
        {"floats per frame infinite", 4, inf},
        {"one sample more", 1, 4.0f},
        {"negative samples", 1, -3.0f},
        {"samples NaN", 1, nan},
        {"samples far beyond the file", 1, 1e12f},
        {"samples past any size", 1, 3e38f},
        {"a fractional sample count", 1, 2.5f},
        {"a time NaN", 11, nan},
        {"a point infinite", 14, inf},
        {"a part kind negative", 10 + 3 + 9, -1.0f},
        {"a part kind past a byte", 10 + 3 + 9, 300.0f},
    };
    for (Case const& c : cases) {
        std::vector<float> floats = good;
        // The index 999999 lies past the end and selects the cut, where the value is the new
        // length instead of a new float.
        if (c.index < floats.size())
            floats[c.index] = c.value;
        else
            floats.resize(static_cast<std::size_t>(c.value));
        EXPECT_FALSE(game::make_from_floats(floats).has_value()) << c.what;
    }
    // The control case: since the untouched file is accepted, each refusal above comes from its
    // one change.
    ASSERT_TRUE(game::make_from_floats(good).has_value()) << "the unchanged file";
}

TEST(GhostRecorder, BytesThatAreNoWholeFloatsGiveNone) {
    std::vector<unsigned char> bytes = game::GhostFloatsToBytes(game::GhostToFloats(MakeRun(1, 18)));
    EXPECT_EQ(game::GhostBytesToFloats(bytes).size(), bytes.size() / 4);
    // One stray byte voids the whole buffer; the complete floats before it are not returned
    // either.
    bytes.push_back(0);
    EXPECT_TRUE(game::GhostBytesToFloats(bytes).empty());
}

TEST(GhostRecorder, ARunWithoutSamplesWritesNothing) {
    // Without samples not even the ten header floats are written.
    EXPECT_TRUE(game::GhostToFloats(GhostRecorder{}).empty());
}

TEST(GhostFileName, SceneDataKeepsOnlyPlainCharacters) {
    struct Case {
        char const* scene;
        char const* challenge;
        char const* kind;
        char const* name;
    };
    // Letters, digits, underscores and hyphens stay; spaces, dots, slashes, line breaks and both
    // bytes of the UTF-8 letter are dropped. Scene and challenge names thus cannot add a folder to
    // the path: ../../etc becomes etc. The only dot left is that of the fixed .bin ending.
    Case const cases[] = {
        {"firnhorn", "Slalom", "best", "gen_ghostrecorder_firnhorn_Slalom_best.bin"},
        {"firn_horn-2", "Giant Slalom", "last", "gen_ghostrecorder_firn_horn-2_GiantSlalom_last.bin"},
        {"../../etc", "a/b\\c", "last", "gen_ghostrecorder_etc_abc_last.bin"},
        {"ber\xc3\xa4", "x.bin\n", "best", "gen_ghostrecorder_ber_xbin_best.bin"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(game::GhostFileName(c.scene, c.challenge, c.kind), c.name) << c.scene << " " << c.challenge;
}

}  // namespace
