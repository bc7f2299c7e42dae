// The minimap, scene info and block handler part files: what they hold reads back as written, and a
// truncated or lying file is an error.

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "game_src/serialization/binary_io.h"
#include "game_src/serialization/blockhandler_file.h"
#include "game_src/serialization/minimap_file.h"
#include "game_src/serialization/sceneinfo_file.h"
#include "math_src/bounds.h"
#include "support/test_support.h"
#include "util_src/exception.h"

namespace {

using game::ns_serialization::PartWriter;

// The bytes go into a std::string because the tests cut, search and patch files with substr, find
// and replace, and feed them to std::istringstream. Zero bytes survive, since the string is built
// from a range and not from a C string.
std::string text_of(std::vector<unsigned char> const& bytes) {
    return {bytes.begin(), bytes.end()};
}

// Passes only when read throws a std::exception whose message contains needle. A read that returns
// is recorded as a failure without leaving the function, so a loop over cases goes on. The needle
// matters: a file refused for another reason than the one under test fails here too.
template <typename Read>
void expect_failure(std::string const& bytes, Read&& read, std::string const& needle) {
    std::istringstream in(bytes);
    try {
        read(in);
        ADD_FAILURE() << "no error";
    } catch (std::exception const& e) {
        EXPECT_NE(std::string(e.what()).find(needle), std::string::npos) << e.what();
    }
}

// ---- Minimap

game::MiniMap small_minimap() {
    // The three grids differ in shape and cell size, so a mix-up between them shows: 2 normals of
    // 2 bytes, 4 heights of 4 bytes and 3 materials of 1 byte. PartFiles works out its byte
    // offsets from exactly these sizes and from the two points, so a change here must be carried
    // over there. second_point_ is left unset on purpose of the read-back test below.
    game::MiniMap m;
    m.gnormals_ = math::marray<math::Vec2<unsigned char>>({2, 1}, {{1, 2}, {3, 4}});
    m.hdata_ = math::marray<float>({2, 2}, {1.5f, 2.5f, 3.5f, 4.5f});
    m.mdata_ = math::marray<unsigned char>({3, 1}, {100, 101, 204});
    m.points_ = {{1, 2, 3}, {4, 5, 6}};
    m.first_point_ = {7, 8, 9};
    return m;
}

// The path is no file on disk. The reader takes its bytes from the stream, and the tests look for
// this name in its error messages.
game::MiniMap read_minimap(std::istream& in) {
    return game::ns_serialization::ReadMinimapFile(in, "gen_.t.minimap.gq3.pbin");
}

TEST(MinimapFile, GridsAndPointsReadBack) {
    std::string const bytes = text_of(game::ns_serialization::WriteMinimapFile(small_minimap()));
    std::istringstream in(bytes);
    game::MiniMap const m = read_minimap(in);
    EXPECT_EQ(m.gnormals_.data()[1], (math::Vec2<unsigned char>{3, 4}));
    EXPECT_EQ(m.hdata_.data(), (std::vector<float>{1.5f, 2.5f, 3.5f, 4.5f}));
    EXPECT_EQ(m.mdata_.size(), (math::marray_size_t{3, 1}));
    EXPECT_EQ(m.points_.size(), 2u);
    EXPECT_EQ(m.first_point_, (math::Vec3<float>{7, 8, 9}));
    // small_minimap does not set second_point_, so this is the default going through the file.
    EXPECT_EQ(m.second_point_, (math::Vec3<float>{0, 0, 1}));
}

// A minimap file whose height grid has the given header.
std::string minimap_with_heights(std::int32_t w, std::int32_t h, std::uint64_t n, std::size_t cells) {
    // Writes the layout by hand so that the header can contradict the cells: three grids in the
    // order normals, heights, materials, each as two 4-byte sides, an 8-byte count and then the
    // cells. Only the middle grid gets the arguments, the other two are 0 x 0. The inner scope
    // ends the writer's life before the text is taken.
    std::ostringstream out;
    {
        PartWriter p(out);
        for (int grid = 0; grid < 3; ++grid) {
            bool const heights = grid == 1;
            p.scalar(heights ? w : 0);
            p.scalar(heights ? h : 0);
            p.scalar(heights ? n : std::uint64_t{0});
            // The loop runs on cells and not on n, which lets a header promise more cells than
            // follow it.
            for (std::size_t i = 0; heights && i < cells; ++i)
                p.scalar(1.0f);
        }
        // An empty point list, then six floats for the first and second point, so that a file with
        // a good height grid is complete and loads.
        p.scalar(std::uint64_t{0});
        for (int i = 0; i < 6; ++i)
            p.scalar(0.0f);
    }
    return out.str();
}

// A grid loads when its sides are both zero with no cells, or when their product equals the count
// and the cells are there.
TEST(MinimapFile, GridHeadersMustMatchTheirCellCount) {
    struct case_t {
        char const* what;
        std::int32_t w, h;
        std::uint64_t n;
        std::size_t cells;
        char const* error;  // nullptr: loads
    };
    // Three cases have a product that equals the count and must still fail. 0 x 5 gives 0, but
    // only 0 x 0 passes as an empty grid. -2 x -3 gives 6, but sides may not be negative. 65536 x
    // 65536 gives 2^32, which would wrap to 0 in 32 bits, and with only six cells behind it the
    // count itself is refused.
    case_t const cases[] = {
        {"0 x 0 without cells", 0, 0, 0, 0, nullptr},
        {"2 x 3 with six cells", 2, 3, 6, 6, nullptr},
        {"0 x 5 without cells", 0, 5, 0, 0, "Error deserializing marray"},
        {"size disagreeing with the count", 2, 3, 5, 5, "Error deserializing marray"},
        {"negative sides with a matching product", -2, -3, 6, 6, "Error deserializing marray"},
        {"a count beyond the bytes", 65536, 65536, 1ull << 32, 6, "count"},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.what);
        std::string const bytes = minimap_with_heights(c.w, c.h, c.n, c.cells);
        if (c.error == nullptr) {
            std::istringstream in(bytes);
            EXPECT_EQ(read_minimap(in).hdata_.data().size(), c.cells);
        } else {
            expect_failure(bytes, read_minimap, c.error);
        }
    }
}

TEST(MinimapFile, AFileEndingAfterTheGridsFails) {
    std::string const bytes = text_of(game::ns_serialization::WriteMinimapFile(small_minimap()));
    // The tail being cut is the 8-byte point count, two listed points of three floats, and the
    // first and second point: 8 + 24 + 24 = 56 bytes. What stays ends exactly behind the last
    // material cell, so the grids read well and the point count is the first thing lacking.
    std::size_t const points = 8 + 2 * 12 + 2 * 12;
    expect_failure(bytes.substr(0, bytes.size() - points), read_minimap, "Failed to read");
}

// ---- Scene info

game::ns_scene::SceneInfo read_info(std::istream& in) {
    return game::ns_serialization::ReadSceneInfoFile(in, "gen_.t.sceneinfo.gq3.pbin");
}

// Fills the members with values that differ from one another and from the defaults, then compares
// them after a write and a read. The entries also have to satisfy the reader's checks on lifts,
// challenges and paths, because an unusable entry is dropped on reading and its list would no
// longer compare equal.
TEST(SceneInfoFile, EveryKindOfMemberReadsBack) {
    namespace t = game::ns_sceneinfo_types;
    game::ns_scene::SceneInfo info;
    info.skipasses_.push_back({{1, 2, 3}, game::RestartPosition{{4, 5}, {0, -1}}, "Pass", "Pass text"});
    // The second pass has no restart position and an empty text. Next to the full first one it
    // shows that an absent optional takes up no more than its presence byte, since otherwise the
    // name after it would be misread.
    info.skipasses_.push_back({{6, 7, 8}, std::nullopt, "Second", ""});
    info.stargroups_.push_back({{{1, 2, 3, 0.5f}}, "Stars", U"Stars", "Stars!"});
    info.start_position_ = {{384, 1205}, {0, -1}};
    game::ChallengeInfo challenge;
    challenge.gates_ = {{{1, 2, 3}, {4, 5, 6}}};
    // Two beam-light gates against one ordinary gate, so the lists cannot be swapped unnoticed.
    challenge.beamlight_gates_ = {{{1, 2, 3}, {4, 5, 6}}, {{1, 12, 3}, {4, 15, 6}}};
    // Three values stay within the four thresholds the reader keeps per challenge. With more than
    // four the comparison below would fail.
    challenge.thresholds_ = {10, 20, 30};
    challenge.time_limit_ = 45.0f;
    challenge.name_u32_ = U"Race";
    challenge.difficulty_ = 3;
    info.challenges_ = {challenge};
    t::LiftInfo lift;
    // Two poles, a smoothed curve and one up vector per pole are what the reader asks of a lift
    // before it keeps it.
    lift.linear_curve_ = {{0, 0, 0}, {0, 100, 50}};
    lift.smooth_curve_ = {{0, 0, 0}, {0, 50, 25}, {0, 100, 50}};
    lift.up_vectors_ = {{0, 0, 1}, {0, 0, 1}};
    lift.name_ = "Lift";
    info.lifts_ = {lift};
    info.rolling_trigger_zones_[221] = {{1, 1, 1, 5}};
    info.groomed_paths_ = {{{1, 2, 3, 4}, {5, 6, 7, 8}}, {{9, 9, 9, 1}, {9, 19, 9, 1}, {9, 29, 9, 1}}};
    info.shaper_paths_ = {{{{1, 2, 3}, 4, 5}, {{1, 12, 3}, 4, 5}}};
    t::TreeInfo tree;
    tree.position_ = {3, 4, 5};
    tree.fall_trigger_ = math::Vec4<float>{1, 2, 3, 4};
    tree.size_ = 2;
    info.trees_ = {tree};
    // One negative coordinate makes sure that the cell key is stored with its sign.
    info.cable_grid_[{3, -4}] = {{{1, 2, 3}, {4, 5, 6}}};
    // Deliberately not the number of cells, which is one: the count is a stored value and has to
    // come back as 7.
    info.cable_grid_count_ = 7;
    info.cable_grid_cell_ = 25;
    info.snowfall_threshold_z_ = 300.0f;
    info.bounds_ = math::box_from_min_max({0, 0, 100}, {768, 1280, 600});
    info.house_positions_ = {{300, 1240, 520}};
    info.halfpipes_.push_back({{1, 2}, {3, 4}, {{{0, 0}, {1, 1}}}, {{{0, 0}, 2.5f}}, 2, 3});

    std::string const bytes = text_of(game::ns_serialization::WriteSceneInfoFile(info));
    std::istringstream in(bytes);
    game::ns_scene::SceneInfo const back = read_info(in);
    EXPECT_EQ(back.skipasses_, info.skipasses_);
    EXPECT_EQ(back.stargroups_, info.stargroups_);
    EXPECT_EQ(back.start_position_, info.start_position_);
    EXPECT_EQ(back.challenges_, info.challenges_);
    EXPECT_EQ(back.lifts_, info.lifts_);
    EXPECT_EQ(back.rolling_trigger_zones_, info.rolling_trigger_zones_);
    EXPECT_EQ(back.groomed_paths_, info.groomed_paths_);
    EXPECT_EQ(back.shaper_paths_, info.shaper_paths_);
    // The size is asserted first because the next lines index the list. Trees are then compared by
    // single members, and transform_, which was not set above, is expected to be the identity.
    ASSERT_EQ(back.trees_.size(), 1u);
    EXPECT_EQ(back.trees_[0].fall_trigger_, tree.fall_trigger_);
    EXPECT_EQ(back.trees_[0].transform_, math::mat4_identity());
    EXPECT_EQ(back.trees_[0].size_, 2.0f);
    ASSERT_EQ(back.cable_grid_.count({3, -4}), 1u);
    EXPECT_EQ(back.cable_grid_.at({3, -4}).front().size(), 2u);
    EXPECT_EQ(back.cable_grid_count_, 7u);
    EXPECT_EQ(back.cable_grid_cell_, 25);
    EXPECT_EQ(back.snowfall_threshold_z_, 300.0f);
    // Boxes are compared by their corners through the helper, as in the block handler test.
    EXPECT_TRUE(math::same_corners(back.bounds_, info.bounds_));
    EXPECT_EQ(back.house_positions_, info.house_positions_);
    EXPECT_EQ(back.halfpipes_, info.halfpipes_);
}

// Writes a SceneInfo with nothing set. The empty box has to stay recognisable as empty, the
// snowfall threshold has to stay absent rather than turn into 0, and the start position keeps its
// default direction of (0, 1).
TEST(SceneInfoFile, ADefaultSceneInfoHasNothingAndAnEmptyBox) {
    std::string const bytes = text_of(game::ns_serialization::WriteSceneInfoFile({}));
    std::istringstream in(bytes);
    game::ns_scene::SceneInfo const back = read_info(in);
    EXPECT_TRUE(back.lifts_.empty());
    EXPECT_TRUE(back.challenges_.empty());
    EXPECT_TRUE(math::is_empty_box(back.bounds_));
    EXPECT_FALSE(back.snowfall_threshold_z_.has_value());
    EXPECT_EQ(back.start_position_, (game::RestartPosition{{0, 0}, {0, 1}}));
}

// Scene info bytes with one challenge whose threshold list holds `thresholds` values and which is
// followed by the rest of an empty scene info.
std::string challenge_file(std::vector<float> const& thresholds) {
    // The head, up to and including the challenge's time limit, is written field by field so that
    // the threshold list can have any length. The tail is cut from a file made by the real writer,
    // which spares this function the layout of the later members. The two halves must meet at the
    // same field.
    std::ostringstream out;
    {
        PartWriter p(out);
        p.scalar(std::uint64_t{0});  // ski passes
        p.scalar(std::uint64_t{0});  // star groups
        for (int i = 0; i < 4; ++i)
            p.scalar(0.0f);          // start position
        p.scalar(std::uint64_t{0});  // retail start positions
        p.scalar(std::uint64_t{0});  // tutorial triggers
        p.scalar(std::uint64_t{1});  // one challenge
        // One gate and one beam-light gate.
        for (int list = 0; list < 2; ++list) {
            p.scalar(std::uint64_t{1});
            for (int i = 0; i < 6; ++i)
                p.scalar(float(i));
        }
        // Single bytes and 4-byte integers alternate here, so the width of each scalar matters.
        // The test expects the 4 back in kind_ and the closing 1 of the second group in is_trial_.
        for (std::uint8_t b : {std::uint8_t{4}, std::uint8_t{5}})
            p.scalar(b);
        p.scalar(std::int32_t{0});
        for (std::uint8_t b : {std::uint8_t{4}, std::uint8_t{5}, std::uint8_t{1}})
            p.scalar(b);
        p.scalar(std::int32_t{0});
        p.scalar(std::uint64_t{thresholds.size()});
        for (float f : thresholds)
            p.scalar(f);
        // The presence byte of the optional time limit, followed by its value.
        p.scalar(std::uint8_t{1});
        p.scalar(60.0f);  // time limit
    }
    std::string const head = out.str();
    // The rest: names, speeds and every later member, copied from a file of one default challenge.
    game::ns_scene::SceneInfo rest;
    // The donor challenge has to take up the same number of bytes as tail_at assumes: one gate in
    // each list, no thresholds, and a time limit that is present. Without the time limit its four
    // bytes would be lacking and the cut would fall inside a later member.
    rest.challenges_.push_back({});
    rest.challenges_[0].gates_ = {{{0, 1, 2}, {3, 4, 5}}};
    rest.challenges_[0].beamlight_gates_ = rest.challenges_[0].gates_;
    rest.challenges_[0].time_limit_ = 60.0f;
    std::string const full = text_of(game::ns_serialization::WriteSceneInfoFile(rest));
    // In file order: flag byte, ski pass and star group counts, start position, two more counts,
    // the challenge count, two gate lists of 8 + 24 bytes, the bytes and integers of the
    // challenge, an empty threshold list with its 8-byte count, and the time limit with its
    // presence byte. The sum is 147, the offset of the first byte behind the time limit.
    std::size_t const tail_at = 1 + 8 + 8 + 16 + 8 + 8 + 8 + (8 + 24) + (8 + 24) + 2 + 4 + 3 + 4 + 8 + 1 + 4;
    return head + full.substr(tail_at);
}

// Six thresholds go in and the first four are kept. The time limit of 60 shows that the fifth and
// sixth were still consumed: if the reader stopped after four, the bytes of the 5 and 6 would be
// taken for the fields that follow.
TEST(SceneInfoFile, AChallengeKeepsFourThresholdsAndReadsOn) {
    std::string const bytes = challenge_file({1, 2, 3, 4, 5, 6});
    std::istringstream in(bytes);
    game::ns_scene::SceneInfo const back = read_info(in);
    ASSERT_EQ(back.challenges_.size(), 1u);
    EXPECT_EQ(back.challenges_[0].thresholds_.size(), 4u);
    EXPECT_EQ(back.challenges_[0].thresholds_[3], 4.0f);
    EXPECT_EQ(back.challenges_[0].time_limit_, 60.0f);
    EXPECT_EQ(back.challenges_[0].kind_, 4);
    EXPECT_EQ(back.challenges_[0].is_trial_, 1);
}

TEST(SceneInfoFile, RepeatedCellsAndKeysKeepTheirFirstEntry) {
    game::ns_scene::SceneInfo info;
    info.cable_grid_[{1, 1}] = {{{1, 1, 1}}};
    info.cable_grid_[{2, 2}] = {{{2, 2, 2}}};
    info.cable_grid_count_ = 2;
    std::string bytes = text_of(game::ns_serialization::WriteSceneInfoFile(info));
    // Make the second cell (written second, whichever it is) claim the first one's coordinates.
    std::string const first = std::string("\x01\x00\x00\x00\x01\x00\x00\x00", 8);
    // A cell key is two little-endian 32-bit integers. The length 8 is passed because the text
    // holds zero bytes, at the first of which a plain C string would end.
    std::string const second = std::string("\x02\x00\x00\x00\x02\x00\x00\x00", 8);
    std::size_t const a = bytes.find(first);
    std::size_t const b = bytes.find(second);
    ASSERT_NE(a, std::string::npos);
    ASSERT_NE(b, std::string::npos);
    // The cell that stands later in the file gets the key of the earlier one. If (1, 1) is found
    // before (2, 2), the bytes of (2, 2) are overwritten with (1, 1), otherwise the other way
    // round. Both keys have 8 bytes, so nothing behind them moves.
    bytes.replace(std::max(a, b), 8, std::min(a, b) == a ? first : second);
    std::istringstream in(bytes);
    game::ns_scene::SceneInfo const back = read_info(in);
    EXPECT_EQ(back.cable_grid_.size(), 1u);
    EXPECT_EQ(back.cable_grid_count_, 2u);  // read, not recounted
}

TEST(SceneInfoFile, AbsentOptionalsAndBadFiles) {
    game::ns_scene::SceneInfo info;
    info.skipasses_.push_back({{1, 2, 3}, game::RestartPosition{}, "Pass", ""});
    std::string bytes = text_of(game::ns_serialization::WriteSceneInfoFile(info));
    // The ski pass's presence byte, right after its position: 2 reads as absent, so the four floats
    // of the warp are taken as the name's length and bytes, which lie.
    std::size_t const presence = 1 + 8 + 12;
    // Checks the computed offset, 21, before the byte is changed. If the layout ahead of it
    // shifts, the test stops here instead of spoiling some other field.
    ASSERT_EQ(bytes[presence], 1);
    bytes[presence] = 2;
    // Only the file name is looked for, because the misread bytes decide which check fails first.
    expect_failure(bytes, read_info, "gen_.t.sceneinfo.gq3.pbin");

    std::string const good = text_of(game::ns_serialization::WriteSceneInfoFile(info));
    // Ten bytes less than the whole file: every earlier member is intact, and the reader runs out
    // of bytes near the end.
    expect_failure(good.substr(0, good.size() - 10), read_info, "Failed to read");
    std::string lying = good;
    std::uint64_t const lie = 1ull << 60;
    // Offset 1 skips the flag byte. A count of 2^60 cannot be met by the bytes left, and the
    // reader has to say so instead of making room for it.
    std::memcpy(lying.data() + 1, &lie, 8);  // the ski pass count
    expect_failure(lying, read_info, "count");
}

// ---- Block handlers

game::ns_serialization::blockhandlers_t read_handlers(std::istream& in) {
    return game::ns_serialization::ReadBlockHandlerFile(in, "gen_.t.blockhandlers.gq3.pbin");
}

// Writes one filled handler and one empty one, reads them back, then patches the file so that both
// records carry the same material.
TEST(BlockHandlerFile, HandlersReadBackAndRepeatedMaterialsKeepTheFirst) {
    game::ns_serialization::blockhandlers_t handlers;
    game::ns_ground::BlockHandler snow;
    game::ns_ground::GroundBlock block;
    block.value_a_ = 7;
    block.box_ = math::box_from_min_max({0, 0, 0}, {64, 64, 10});
    block.points_ = {{1, 2, 3}};
    snow.blocks_ = {block, block};
    // Three vertices of 24 bytes. The two attributes of 12 bytes at offsets 0 and 12 fill that
    // stride exactly, and the stride of 24 expected below is not passed in anywhere.
    std::vector<std::uint8_t> vertices(3 * 24, 9);
    snow.vbo_ =
        gl::GLVBOHolder(vertices, 3,
                        {{.offset = 0, .component_count = 3, .byte_size = 12, .component_type = 0x1406},
                         {.offset = 12, .component_count = 3, .byte_size = 12, .component_type = 0x1406}});
    // snow is moved from here, so the checks below compare with block and vertices instead.
    handlers.emplace(static_cast<game::EGroundMaterial>(100), std::move(snow));
    handlers.emplace(static_cast<game::EGroundMaterial>(204), game::ns_ground::BlockHandler{});

    std::string const bytes = text_of(game::ns_serialization::WriteBlockHandlerFile(handlers));
    std::istringstream in(bytes);
    auto const back = read_handlers(in);
    ASSERT_EQ(back.size(), 2u);
    auto const& s = back.at(static_cast<game::EGroundMaterial>(100));
    ASSERT_EQ(s.blocks_.size(), 2u);
    EXPECT_EQ(s.blocks_[1].value_a_, 7u);
    EXPECT_TRUE(math::same_corners(s.blocks_[1].box_, block.box_));
    EXPECT_EQ(s.blocks_[1].points_, block.points_);
    EXPECT_EQ(s.vbo_.vertex_count(), 3u);
    EXPECT_EQ(s.vbo_.stride(), 24u);
    EXPECT_EQ(s.vbo_.raw_data(), vertices);
    EXPECT_EQ(s.vbo_.layout().size(), 2u);
    // Reading only fills the holder with bytes, and nothing has been handed to GL yet.
    EXPECT_FALSE(s.vbo_.uploaded());
    EXPECT_TRUE(back.at(static_cast<game::EGroundMaterial>(204)).blocks_.empty());

    // The same material twice: the second record is dropped.
    std::string twice = bytes;
    // Key, block count, stride, the two presence bytes of target and usage, attribute count,
    // vertex count and byte count: 35 bytes for a handler without content. Counting back from the
    // end finds its key, provided that material 204 is written last, which the assertion below
    // confirms.
    std::size_t const empty_handler_bytes = 1 + 8 + 4 + 1 + 1 + 8 + 4 + 8;  // the last record
    std::size_t const second_key = bytes.size() - empty_handler_bytes;
    // The cast is needed where char is signed: the byte would read as -52 and not equal 204.
    ASSERT_EQ(static_cast<unsigned char>(bytes[second_key]), 204);
    twice[second_key] = 100;
    std::istringstream in2(twice);
    auto const first_wins = read_handlers(in2);
    ASSERT_EQ(first_wins.size(), 1u);
    // Two blocks mean that the filled record won, since the dropped one had none.
    EXPECT_EQ(first_wins.begin()->second.blocks_.size(), 2u);
}

// One handler record of material 100 without blocks and with the given vertex buffer fields.
std::string one_handler(std::uint32_t stride, std::uint8_t target_presence, std::uint32_t vertex_count,
                        std::uint64_t byte_count, std::size_t bytes_present, std::uint32_t attrib_offset = 0,
                        std::uint32_t attrib_size = 0) {
    // The fields are written as given, without a check, so that they can contradict each other. An
    // attrib_size of 0 stands for no attribute at all, and bytes_present is separate from
    // byte_count so that the count can claim more than follows.
    std::ostringstream out;
    {
        PartWriter p(out);
        p.scalar(std::uint64_t{1});
        p.scalar(std::uint8_t{100});
        p.scalar(std::uint64_t{0});
        p.scalar(stride);
        p.scalar(target_presence);
        // With presence 2 the four target bytes are written but the reader skips none of them.
        // They are 92 88 00 00: the first is taken as the usage presence and reads as absent, and
        // the next eight bytes, 88 followed by zeros, become an attribute count of 136. Only 16
        // bytes remain by then, hence the count error that the test expects.
        if (target_presence != 0)  // written as if present
            p.scalar(std::uint32_t{0x8892});
        p.scalar(std::uint8_t{0});  // usage absent
        p.scalar(std::uint64_t{attrib_size == 0 ? 0u : 1u});
        if (attrib_size != 0) {
            // Offset, component type, component count and size, four bytes each. The offset tests
            // below count on these 16 bytes per attribute.
            for (std::uint32_t v : {attrib_offset, 0x1406u, 1u, attrib_size})
                p.scalar(v);
        }
        p.scalar(vertex_count);
        p.scalar(byte_count);
        for (std::size_t i = 0; i < bytes_present; ++i)
            p.scalar(std::uint8_t{0});
    }
    return out.str();
}

// The buffer comes back as the file describes it, whatever its target, usage and stride, and a
// target or usage GL does not know for vertex data is refused.
TEST(BlockHandlerFile, TheBufferKeepsTheFilesStrideTargetAndUsage) {
    struct case_t {
        char const* what;
        gl::vbo_contents_t contents;
        char const* error;  // nullptr: loads
    };
    // 72 bytes, which serve the first case as 3 x 24 and the second as 9 x 8. Vertex count times
    // stride has to equal the byte count or the reader refuses the buffer.
    std::vector<std::uint8_t> const three(3 * 24, 5);
    gl::VertexAttribLayout const position{.offset = 0, .component_count = 3, .byte_size = 12, .component_type = 0x1406};
    case_t const cases[] = {
        {"array buffer for static drawing",
         {.raw_data = three, .vertex_count = 3, .stride = 24, .target = 0x8892, .usage = 0x88E4, .layout = {position}},
         nullptr},
        {"element array buffer for dynamic drawing",
         {.raw_data = three, .vertex_count = 9, .stride = 8, .target = 0x8893, .usage = 0x88E8},
         nullptr},
        {"no vertices, a stride and neither target nor usage", {.stride = 32}, nullptr},
        {"a target that is no buffer target", {.stride = 4, .target = 0x0DE1}, "not a vertex buffer target"},
        {"a usage that is no buffer usage", {.stride = 4, .target = 0x8892, .usage = 7}, "not a buffer usage"},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.what);
        game::ns_serialization::blockhandlers_t handlers;
        game::ns_ground::BlockHandler handler;
        // Holder and writer have to accept the bad targets and usages as well. Both run outside
        // expect_failure, so the refusal has to come from the reader.
        handler.vbo_ = gl::GLVBOHolder(c.contents);
        handlers.emplace(static_cast<game::EGroundMaterial>(100), std::move(handler));
        std::string const bytes = text_of(game::ns_serialization::WriteBlockHandlerFile(handlers));
        if (c.error != nullptr) {
            expect_failure(bytes, read_handlers, c.error);
            continue;
        }
        std::istringstream in(bytes);
        auto const back = read_handlers(in);
        gl::GLVBOHolder const& vbo = back.at(static_cast<game::EGroundMaterial>(100)).vbo_;
        EXPECT_EQ(vbo.stride(), c.contents.stride);
        EXPECT_EQ(vbo.target(), c.contents.target);
        EXPECT_EQ(vbo.usage(), c.contents.usage);
        EXPECT_EQ(vbo.vertex_count(), c.contents.vertex_count);
        EXPECT_EQ(vbo.raw_data(), c.contents.raw_data);
        EXPECT_EQ(vbo.layout().size(), c.contents.layout.size());
        EXPECT_FALSE(vbo.uploaded());
    }
}

TEST(BlockHandlerFile, VertexBuffersMustAgreeWithTheirStride) {
    struct case_t {
        char const* what;
        std::string bytes;
        char const* error;  // nullptr: loads
    };
    // Two vertices of stride 8 need 16 bytes, so 15 fail. An attribute may end exactly at the
    // stride, as 4 + 4 does, but 4 + 8 and 8 + 1 run past it. In the case of 2^31 vertices the
    // product with 8 is 2^34 and agrees with the byte count, which leaves the lack of bytes as the
    // only reason to refuse. The handler count is patched at offset 1, behind the flag byte.
    case_t const cases[] = {
        {"empty buffer, no blocks", one_handler(0, 0, 0, 0, 0), nullptr},
        {"target present", one_handler(8, 1, 2, 16, 16, 4, 4), nullptr},
        {"bytes other than count x stride", one_handler(8, 0, 2, 15, 15), "vertex bytes"},
        {"an attribute past the stride", one_handler(8, 0, 2, 16, 16, 4, 8), "does not fit the stride"},
        {"an attribute offset at the stride", one_handler(8, 0, 2, 16, 16, 8, 1), "does not fit the stride"},
        {"a byte count beyond the file", one_handler(8, 0, 1u << 31, 1ull << 34, 16), "count"},
        {"a handler count beyond the file",
         one_handler(0, 0, 0, 0, 0).replace(1, 8, std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x0F", 8)),
         "count"},
        {"target presence 2 reads as absent", one_handler(0, 2, 0, 0, 0), "count"},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.error == nullptr) {
            std::istringstream in(c.bytes);
            EXPECT_EQ(read_handlers(in).size(), 1u);
        } else {
            expect_failure(c.bytes, read_handlers, c.error);
        }
    }
}

// One handler of one block with one point, and one attribute over two vertices.
std::string small_handler_file() {
    // Every list in this file has at least one entry, so each count has data behind it. The
    // offsets in the next test depend on one block, one point and one attribute.
    game::ns_serialization::blockhandlers_t handlers;
    game::ns_ground::BlockHandler handler;
    game::ns_ground::GroundBlock block;
    block.box_ = math::box_from_min_max({0, 0, 0}, {1, 1, 1});
    block.points_ = {{1, 2, 3}};
    handler.blocks_ = {block};
    gl::VertexAttribLayout const position{
        .offset = 0, .component_count = 3, .byte_size = 12, .component_type = 0x1406};
    // 24 bytes over two vertices make a stride of 12, which the single attribute fills.
    handler.vbo_ = gl::GLVBOHolder(std::vector<std::uint8_t>(24, 1), 2, {position});
    handlers.emplace(static_cast<game::EGroundMaterial>(100), std::move(handler));
    return text_of(game::ns_serialization::WriteBlockHandlerFile(handlers));
}

// Every count of the two files, set to a huge value, fails naming the file before anything is sized;
// every cut of the files fails.
TEST(PartFiles, CountsBeyondTheFileAndCutFilesFail) {
    std::string const minimap = text_of(game::ns_serialization::WriteMinimapFile(small_minimap()));
    std::string const handlers = small_handler_file();
    // The wrappers drop the readers' results, which have different types, so that both fit the
    // same table and the same loop.
    std::function<void(std::istream&)> const read_minimap_fn = [](std::istream& in) { read_minimap(in); };
    std::function<void(std::istream&)> const read_handlers_fn = [](std::istream& in) { read_handlers(in); };
    // Byte offsets of the counts, after the archive's flag byte.
    std::size_t const normals = 1 + 8;
    std::size_t const heights = normals + 8 + 2 * 2 + 8;
    std::size_t const materials = heights + 8 + 4 * 4 + 8;
    std::size_t const points = materials + 8 + 3;
    std::size_t const blocks = 1 + 8 + 1;
    // 38 bytes of the block's own fields lie between the block count and its point count, so this
    // is 10 + 8 + 38 = 56. The attribute count follows at 90 and the vertex byte count at 118.
    std::size_t const block_points = blocks + 8 + 4 + 25 + 4 + 4 + 1;
    std::size_t const attributes = block_points + 8 + 12 + 4 + (1 + 4) + (1 + 4);  // target and usage present
    std::size_t const vertex_bytes = attributes + 8 + 16 + 4;
    struct case_t {
        char const* what;
        std::string const* bytes;
        std::size_t count_at;
        std::function<void(std::istream&)> read;
        char const* file;
    };
    case_t const cases[] = {
        {"minimap normals", &minimap, normals, read_minimap_fn, "gen_.t.minimap.gq3.pbin"},
        {"minimap heights", &minimap, heights, read_minimap_fn, "gen_.t.minimap.gq3.pbin"},
        {"minimap materials", &minimap, materials, read_minimap_fn, "gen_.t.minimap.gq3.pbin"},
        {"minimap points", &minimap, points, read_minimap_fn, "gen_.t.minimap.gq3.pbin"},
        {"handlers", &handlers, 1, read_handlers_fn, "gen_.t.blockhandlers.gq3.pbin"},
        {"blocks", &handlers, blocks, read_handlers_fn, "gen_.t.blockhandlers.gq3.pbin"},
        {"block points", &handlers, block_points, read_handlers_fn, "gen_.t.blockhandlers.gq3.pbin"},
        {"attributes", &handlers, attributes, read_handlers_fn, "gen_.t.blockhandlers.gq3.pbin"},
        {"vertex bytes", &handlers, vertex_bytes, read_handlers_fn, "gen_.t.blockhandlers.gq3.pbin"},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.what);
        std::string lying = *c.bytes;
        ASSERT_LT(c.count_at + 8, lying.size());
        EXPECT_EQ(lying[c.count_at + 7], '\0');  // a small count: its high byte is zero
        // Eight bytes of 7F make a number that is huge and still positive when read as signed.
        for (std::size_t i = c.count_at; i < c.count_at + 8; ++i)
            lying[i] = '\x7F';
        // The patched grid counts no longer match their sides either. Asking for the count message
        // right behind the file name pins down that the comparison with the remaining bytes comes
        // first.
        expect_failure(lying, c.read, std::string(c.file) + ": count");
    }
    for (auto const& [bytes, read] :
         {std::pair{&minimap, read_minimap_fn}, std::pair{&handlers, read_handlers_fn}}) {
        {
            // The uncut file has to load, otherwise the failures in the loop below would say
            // nothing about the cuts.
            std::istringstream whole(*bytes);
            EXPECT_NO_THROW(read(whole));
        }
        // Every length from the empty file up to one byte short of the whole. The message is not
        // checked, only that the reader throws.
        for (std::size_t cut = 0; cut < bytes->size(); ++cut) {
            std::istringstream in(bytes->substr(0, cut));
            EXPECT_ANY_THROW(read(in)) << cut;
        }
    }
}

// A scene info with one usable entry in every list the reader checks.
game::ns_scene::SceneInfo usable_info() {
    namespace t = game::ns_sceneinfo_types;
    // Each list gets exactly one entry, which is why the test below expects a count of 1 after the
    // spoilt entry is gone. Paths have two points, the least that the reader keeps, and the names
    // starting with Good identify the survivors.
    game::ns_scene::SceneInfo info;
    t::LiftInfo lift;
    lift.linear_curve_ = {{0, 0, 0}, {0, 100, 50}};
    lift.smooth_curve_ = lift.linear_curve_;
    lift.up_vectors_ = {{0, 0, 1}, {0, 0, 1}};
    lift.name_ = "Good Lift";
    info.lifts_ = {lift};
    info.powerlines_ = {lift};
    game::ChallengeInfo challenge;
    challenge.gates_ = {{{0, 0, 0}, {5, 0, 0}}};
    challenge.beamlight_gates_ = challenge.gates_;
    challenge.name_ = "Good Run";
    info.challenges_ = {challenge};
    info.avalanches_ = {{.path_ = {{0, 0, 0}, {0, 10, 0}}}};
    info.groomed_paths_ = {{{0, 0, 0, 1}, {0, 10, 0, 1}}};
    info.car_lanes_ = {{{0, 0, 0}, {0, 10, 0}}};
    info.water_polygons_ = {{{0, 0, 0}, {0, 10, 0}, {10, 0, 0}}};
    info.shaper_paths_ = {{{{0, 0, 0}, 1, 0}, {{0, 10, 0}, 1, 0}}};
    return info;
}

TEST(SceneInfoFile, EntriesTheGameCannotUseAreDroppedWithAWarning) {
    namespace t = game::ns_sceneinfo_types;
    using info_t = game::ns_scene::SceneInfo;
    t::LiftInfo const good_lift = usable_info().lifts_[0];
    // Starts from the usable lift and lets the case break a single rule, so that exactly one
    // warning is due. The new name tells the spoilt lift from the good one in the log.
    auto lift_with = [&](auto change) {
        t::LiftInfo l = good_lift;
        l.name_ = "Bad Lift";
        change(l);
        return l;
    };
    game::ChallengeInfo const good_challenge = usable_info().challenges_[0];
    auto challenge_with = [&](auto change) {
        game::ChallengeInfo c = good_challenge;
        c.name_ = "Bad Run";
        change(c);
        return c;
    };
    struct case_t {
        char const* what;
        std::function<void(info_t&)> spoil;
        std::function<std::size_t(info_t const&)> count;  // of the spoilt list after reading
        std::vector<std::string> warning;                 // pieces of the one warning; empty: none
    };
    auto lifts = [](info_t const& s) { return s.lifts_.size(); };
    auto challenges = [](info_t const& s) { return s.challenges_.size(); };
    // The number in a warning is the entry's position in the file. Entries appended behind the
    // usable one are number 1, those inserted at the front are number 0.
    case_t const cases[] = {
        {"a usable file", [](info_t&) {}, lifts, {}},
        {"a lift of one pole",
         [&](info_t& s) { s.lifts_.push_back(lift_with([](t::LiftInfo& l) { l.linear_curve_.resize(1); })); },
         lifts,
         {"lift 1 \"Bad Lift\" dropped", "fewer than two poles"}},
        {"a lift without a smoothed curve",
         [&](info_t& s) {
             // Put in front, so that the usable lift has to survive behind a dropped one.
             s.lifts_.insert(s.lifts_.begin(), lift_with([](t::LiftInfo& l) { l.smooth_curve_.clear(); }));
         },
         lifts,
         {"lift 0 \"Bad Lift\" dropped", "smoothed curve"}},
        {"a lift missing an up vector",
         [&](info_t& s) { s.lifts_.push_back(lift_with([](t::LiftInfo& l) { l.up_vectors_.pop_back(); })); },
         lifts,
         {"lift 1 \"Bad Lift\"", "up vector"}},
        {"a power line of one pole",
         [&](info_t& s) {
             s.powerlines_.push_back(lift_with([](t::LiftInfo& l) { l.linear_curve_.resize(1); }));
         },
         [](info_t const& s) { return s.powerlines_.size(); },
         {"power line 1", "fewer than two poles"}},
        {"a challenge without gates",
         [&](info_t& s) {
             s.challenges_.insert(s.challenges_.begin(),
                                  challenge_with([](game::ChallengeInfo& c) { c.gates_.clear(); }));
         },
         challenges,
         {"challenge 0 \"Bad Run\" dropped", "no gates"}},
        {"a challenge without beam-light gates",
         [&](info_t& s) {
             s.challenges_.push_back(
                 challenge_with([](game::ChallengeInfo& c) { c.beamlight_gates_.clear(); }));
         },
         challenges,
         {"challenge 1 \"Bad Run\"", "no beam-light gates"}},
        {"an avalanche path of one point",
         [](info_t& s) {
             s.avalanches_.push_back({.path_ = {{1, 1, 1}}});
         },
         [](info_t const& s) { return s.avalanches_.size(); },
         {"avalanche 1", "fewer than two points"}},
        {"a groomed path of one point",
         [](info_t& s) {
             s.groomed_paths_.push_back({{1, 1, 1, 1}});
         },
         [](info_t const& s) { return s.groomed_paths_.size(); },
         {"groomed path 1", "fewer than two points"}},
        {"an empty car lane",
         [](info_t& s) { s.car_lanes_.insert(s.car_lanes_.begin(), std::vector<math::Vec3<float>>{}); },
         [](info_t const& s) { return s.car_lanes_.size(); },
         {"car lane 0", "fewer than two points"}},
        {"a water area of one point",
         [](info_t& s) {
             s.water_polygons_.push_back({{1, 1, 1}});
         },
         [](info_t const& s) { return s.water_polygons_.size(); },
         {"water area 1"}},
        {"a shaper path of one point",
         [](info_t& s) {
             s.shaper_paths_.push_back({{{1, 1, 1}, 1, 0}});
         },
         [](info_t const& s) { return s.shaper_paths_.size(); },
         {"shaper path 1"}},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.what);
        info_t info = usable_info();
        c.spoil(info);
        std::string const bytes = text_of(game::ns_serialization::WriteSceneInfoFile(info));
        std::istringstream in(bytes);
        // Made after the writing and right before the reading, so that the captured lines come
        // from the reader.
        test::LogCapture log;
        info_t const back = read_info(in);
        EXPECT_EQ(c.count(back), 1u);  // the usable entry stays
        // A count of 1 alone would also hold if the wrong entry had been dropped, so the names are
        // checked too.
        EXPECT_EQ(back.lifts_[0].name_, "Good Lift");
        EXPECT_EQ(back.challenges_[0].name_, "Good Run");
        std::vector<std::string> const warnings = log.lines_with("dropped");
        if (c.warning.empty()) {
            // warnings.front() is evaluated only when the expectation fails, that is, when there
            // is a first warning to show.
            EXPECT_TRUE(warnings.empty()) << warnings.front();
            continue;
        }
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find("gen_.t.sceneinfo.gq3.pbin"), std::string::npos) << warnings[0];
        for (std::string const& piece : c.warning)
            EXPECT_NE(warnings[0].find(piece), std::string::npos) << piece << " in " << warnings[0];
    }
}

}  // namespace
