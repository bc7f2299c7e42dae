/*
 * Exercises the two steps that turn stored bytes into a player's saved game: parsing one copy, and
 * merging several copies into a holder. The merge tests build their candidates by hand, run the
 * import once, and then read the keys in the holder and the figures the import left in the loading
 * info. The parse tests feed raw bytes to the parser and look at the progress and the keys that
 * come out. Nothing here touches a disc or the cloud; a copy's source is just a tag on the
 * candidate.
 */
#include "game_src/saves/saved_game_merge.h"

#include <gtest/gtest.h>

#include "game_src/saves/saved_game_holder.h"
#include "game_src/saves/saved_game_loading_info.h"
#include "misc_src/raw_container.h"
#include "support/test_support.h"

namespace {

using game::EParsedDataSrc;
using game::preference_map_t;
using game::ns_savedgameutil::parsed_savedgame_data_t;

// Builds a parsed copy without going through bytes, so a test can pick the source, keys and size
// freely. The size is not measured from the map; it matters where two copies have equal progress.
parsed_savedgame_data_t Candidate(EParsedDataSrc src, preference_map_t map, std::int64_t size = 100) {
    parsed_savedgame_data_t c;
    c.src_ = src;
    // Has to come before the move below: read from the moved-from map, the progress could be lost.
    c.progress_ = game::ns_savedgameutil::progress_of(map);
    c.prefstrings_ = std::move(map);
    c.size_ = size;
    return c;
}

std::vector<unsigned char> Bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

// One import into a holder of its own. The info is created fresh as well, so the status and the
// candidate progresses read afterwards come from this run alone.
struct import_t {
    game::SavedGameHolder holder;
    std::shared_ptr<game::SavedGameHolderLoadingInfo> info = std::make_shared<game::SavedGameHolderLoadingInfo>();
    void run(std::vector<parsed_savedgame_data_t> candidates) {
        game::ImportParsedSavedGameDatas(holder, *info, std::move(candidates));
    }
    // Returns a visible marker for a missing key, so a failed check tells a key that never arrived
    // from one that arrived with an empty value.
    std::string at(std::string const& key) const {
        auto const it = holder.Strings().find(key);
        return it == holder.Strings().end() ? "<absent>" : it->second;
    }
};

// Progresses 50 (file), 80 (cloud) and 80 (memory): memory is the best; the cloud's items and its
// higher lift count come in, its other keys do not.
TEST(SavedGameMerge, MemoryWinsTheTopProgressAndTakesTheOthersItemsAndCounts) {
    std::string const rides = "scene_achievements.firnhorn.liftname_to_num_rides_.north";
    import_t i;
    // Traced through: the snowglobe comes from the disc copy, the telescope from the cloud copy,
    // and the cloud's 7 rides replace memory's 3. That makes three incoming keys on top of
    // progress 80, hence the 83 below.
    i.run({Candidate(EParsedDataSrc::LocalDisc, {{"game_progress", "50"}, {"inventory_item.snowglobe", "1"}}),
           Candidate(EParsedDataSrc::Cloud, {{"game_progress", "80"},
                                             {"inventory_item.telescope", "1"},
                                             {rides, "7"},
                                             {"local_setting", "cloud"}}),
           Candidate(EParsedDataSrc::Ram, {{"game_progress", "80"}, {rides, "3"}, {"local_setting", "memory"}})});
    // The status tells which source won: 4 for memory here, 3 for the cloud and 2 for a disc copy
    // in other tests. The values 1 and 0 stand for a failed import and a fresh start.
    EXPECT_EQ(i.info->import_status.load(), 4u);
    EXPECT_EQ(i.at("inventory_item.telescope"), "1");
    EXPECT_EQ(i.at("inventory_item.snowglobe"), "1");
    EXPECT_EQ(i.at(rides), "7");
    EXPECT_EQ(i.at("local_setting"), "memory");
    // Three keys came in: the merged copy outranks every copy it was made from.
    EXPECT_EQ(i.holder.GameProgress(), 83);
    // These hold each copy's progress as it came in, so memory shows 80 here and not the merged
    // 83.
    EXPECT_EQ(i.info->disc_candidate_progress.load(), 50);
    EXPECT_EQ(i.info->cloud_candidate_progress.load(), 80);
    EXPECT_EQ(i.info->ram_candidate_progress.load(), 80);
}

// Progress ties at 80, so the sizes 1200 and 900 decide. The key "who" is not one the merge brings
// over from the losing copy, which is why its value reveals the winner.
TEST(SavedGameMerge, AmongEqualProgressesTheLargerTextIsTheBest) {
    import_t i;
    i.run({Candidate(EParsedDataSrc::LocalDisc, {{"game_progress", "80"}, {"who", "small"}}, 900),
           Candidate(EParsedDataSrc::Cloud, {{"game_progress", "80"}, {"who", "large"}}, 1200)});
    EXPECT_EQ(i.at("who"), "large");
    EXPECT_EQ(i.info->import_status.load(), 3u);
}

// Beyond items and counts, the other copy's star groups, its larger XP, its better records (with
// their positions) and its results are progress too.
TEST(SavedGameMerge, StarGroupsXpRecordsAndResultsOfTheOtherCopyAreKept) {
    std::string const s = "scene_achievements.firnhorn.";
    import_t i;
    // The disc copy wins with 100 against 60, so whatever shows up from the cloud below was merged
    // in key by key and did not come from the choice of the best copy.
    i.run({Candidate(EParsedDataSrc::LocalDisc, {{"game_progress", "100"},
                                                 {"xp_total", "300"},
                                                 {s + "max_speed_mps_", "20"},
                                                 {s + "max_speed_mps_positions_", "1 1 1"},
                                                 {s + "max_flow_score_", "90"},
                                                 {s + "cname_to_results_.gates", "30.5 41"},
                                                 {"inventory_item.snowglobe", ""}}),
           Candidate(EParsedDataSrc::Cloud, {{"game_progress", "60"},
                                             {"xp_total", "900"},
                                             {s + "stargroups_catched_.wall_stars", "1"},
                                             {s + "max_speed_mps_", "25"},
                                             {s + "max_speed_mps_positions_", "2 2 2"},
                                             {s + "max_flow_score_", "50"},
                                             {s + "cname_to_results_.gates", "28 30.5"},
                                             {"inventory_item.snowglobe", "1"}})});
    EXPECT_EQ(i.at(s + "stargroups_catched_.wall_stars"), "1");
    EXPECT_EQ(i.at("xp_total"), "900");
    EXPECT_EQ(i.at(s + "max_speed_mps_"), "25");
    // The positions belong to the speed record and must come from the same copy as the 25; keeping
    // "1 1 1" would tie the new record to the places of the old one.
    EXPECT_EQ(i.at(s + "max_speed_mps_positions_"), "2 2 2");
    // The merge goes by value and not by source: the cloud's 50 is below the 90 already held, so
    // the best copy's score stays.
    EXPECT_EQ(i.at(s + "max_flow_score_"), "90");
    // Both lists are joined in ascending order, and 30.5, present in each, appears once.
    EXPECT_EQ(i.at(s + "cname_to_results_.gates"), "28 30.5 41");
    EXPECT_EQ(i.at("inventory_item.snowglobe"), "1");  // the best copy's empty value is no count
    EXPECT_GT(i.holder.GameProgress(), 100);
}

TEST(SavedGameMerge, NoReadableCopyLeavesTheHolderAsItWas) {
    import_t i;
    i.holder.Strings()["kept"] = "yes";
    test::LogCapture log;
    // The first candidate has a key but no progress, which makes this a failure; a
    // default-constructed candidate alone is the fresh start tested next.
    i.run({Candidate(EParsedDataSrc::LocalDisc, {{"no_progress", "1"}}), parsed_savedgame_data_t{}});
    EXPECT_EQ(log.lines_with("SavedGameHolder read failure").size(), 1u) << log.text();
    EXPECT_EQ(i.info->import_status.load(), 1u);
    EXPECT_EQ(i.at("kept"), "yes");
    // The import counts as done even when it failed, so code that waits for it does not have to
    // tell the two outcomes apart.
    EXPECT_TRUE(i.holder.Imported());
}

// A first start has nothing on disc or in the cloud: the holder starts fresh and the player is not
// told that an import failed.
TEST(SavedGameMerge, NothingStoredYetIsAFreshStartNotAFailure) {
    import_t i;
    test::LogCapture log;
    i.run({parsed_savedgame_data_t{}});
    EXPECT_TRUE(log.lines_with("SavedGameHolder read failure").empty()) << log.text();
    EXPECT_EQ(i.info->import_status.load(), 0u);
    EXPECT_TRUE(i.holder.Imported());
}

// All bits set, a count no real map can reach, so it can mark the cases where the number of keys
// is left open.
constexpr std::size_t kAnyKeys = ~std::size_t{0};

// One input for the parser and what must come out. A progress of -1 means the bytes gave no
// progress; keys may be kAnyKeys.
struct parse_case_t {
    char const* name;
    std::vector<unsigned char> bytes;
    std::int64_t progress;
    std::size_t keys;
};

// GoogleTest finds this by argument-dependent lookup. Without it a failing case would be shown as
// a dump of the struct's raw bytes.
void PrintTo(parse_case_t const& c, std::ostream* os) {
    *os << c.name;
}

// Overwrites the first byte after the eight-letter container mark and leaves the rest as it was,
// so the sum is the one thing that disagrees. The index is unchecked: the container must have at
// least nine bytes.
std::vector<unsigned char> WithChecksum(std::vector<unsigned char> container, unsigned char sum_byte) {
    container[8] = sum_byte;
    return container;
}

// One byte over the bound, and it begins with a valid progress line. If the size check were
// skipped the parse would give 100, so the expected -1 proves the refusal.
std::vector<unsigned char> Oversized() {
    std::string text = "game_progress:100\n";
    text.resize(game::kSavedGameMaxBytes + 1, '\n');
    return Bytes(text);
}

class SavedGameCandidate : public ::testing::TestWithParam<parse_case_t> {};

TEST_P(SavedGameCandidate, ReadsAsTheCaseSays) {
    auto const c = game::ns_savedgameutil::rawdata_to_parseddata_func(GetParam().bytes, EParsedDataSrc::Cloud);
    EXPECT_EQ(c.progress_, GetParam().progress);
    // A container read as text yields whatever keys its bytes happen to form, so the mismatch case
    // checks its progress alone.
    if (GetParam().keys != kAnyKeys) {
        EXPECT_EQ(c.prefstrings_.size(), GetParam().keys);
    }
}

// The last argument names each case after its name field, so those names must be unique and made
// of letters and digits, or GoogleTest rejects them.
INSTANTIATE_TEST_SUITE_P(
    Cases, SavedGameCandidate,
    ::testing::Values(
        parse_case_t{"Container", misc::raw_compress("game_progress:12\nxp_total:3\n"), 12, 2},
        parse_case_t{"PlainText", Bytes("game_progress:7\n"), 7, 1},
        // A sum that does not match: the container is not unpacked, its bytes are read as text.
        parse_case_t{"ChecksumMismatch", WithChecksum(misc::raw_compress("game_progress:12\n"), 0x55), -1, kAnyKeys},
        parse_case_t{"Empty", {}, -1, 0},
        // Refused before anything is decoded, however plain its text.
        parse_case_t{"LargerThanTheBound", Oversized(), -1, 0}),
    [](auto const& info) { return std::string(info.param.name); });

// Lists are put in order and freed of repeats on reading: "41 30.5 41" becomes "30.5 41".
TEST(SavedGameLoadFilter, ResultListsAndTheSceneListAreSortedAndSportsDropped) {
    auto const c = game::ns_savedgameutil::rawdata_to_parseddata_func(
        Bytes("kloaded_sceneheaders:kaltsee firnhorn kaltsee\n"
              "scene_achievements.firnhorn.cname_to_results_.gates:41 30.5 41\n"
              "scene_achievements.firnhorn.cname_to_result_sports_.gates:1 2 1\n"),
        EParsedDataSrc::LocalDisc);
    EXPECT_EQ(c.prefstrings_.at("kloaded_sceneheaders"), "firnhorn kaltsee");
    EXPECT_EQ(c.prefstrings_.at("scene_achievements.firnhorn.cname_to_results_.gates"), "30.5 41");
    // The key stays with an empty value; were it erased, at() would throw here.
    EXPECT_EQ(c.prefstrings_.at("scene_achievements.firnhorn.cname_to_result_sports_.gates"), "");
    auto const data = game::ns_savedgameutil::prefstrings_to_savedgamedata_func(
        {{"kloaded_sceneheaders", "a b a Bad"}, {"loaded_build_versions", "237 230 237"}});
    // Four words with one repeat leave two headers, so one of the three distinct words is refused
    // too.
    EXPECT_EQ(data.loaded_headers.size(), 2u);
    EXPECT_EQ(data.build_versions, (std::vector<int>{230, 237}));
}

}  // namespace
