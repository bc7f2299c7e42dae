// The players' messages on the wire: sizes, the pose's bytes, and what a receiver refuses.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "game_src/multiplayer/game_messages.h"
#include "support/test_support.h"

namespace {

using namespace game;

// Comparisons with NaN are false, so a check that only refuses values above a limit would let it
// through; the sanity cases need it beside infinity.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

CharacterPart part(math::Vec3<float> a, math::Vec3<float> b, std::uint8_t kind) {
    return {a, b, {0, 0, 1}, kind};
}

// Builds the valid frame the tests start from, with empty event lists. A count above
// kMaxCharacterParts is cut to it, and kinds cycle through 0 to 11, since 12 is refused as
// unknown. EncodePoseParts fills both the part bytes and part_range.
PlayerFrameMessage frame_with_parts(std::size_t n) {
    PlayerFrameMessage f;
    f.client_uid = 7;
    f.sender_time = 12.5f;
    f.position = {100, 200, 30};
    f.velocity = {1, 12, -3};
    f.sport = 1;
    f.model = 2;
    CharacterParts parts;
    for (std::size_t i = 0; i < std::min(n, kMaxCharacterParts); ++i)
        parts.push_back(part({0.1f * i, -0.3f, 0.5f}, {0.1f * i, 0.2f, 1.5f}, static_cast<std::uint8_t>(i % 12)));
    EncodePoseParts(parts, f);
    return f;
}

TEST(GameMessages, AFrameOf24PartsWithoutEventsTakes349To366Bytes) {
    std::string buffer(kPlayerFrameBuffer, '\0');
    PlayerFrameMessage f = frame_with_parts(24);
    // Of the 349 bytes, 17 come before the part count, 8 are the count, 240 are 24 parts of 10
    // bytes, and 48 are six empty list counts; the other 36 lie between the parts and the lists.
    std::size_t const bare = PackPlayerFrame(f, buffer);
    EXPECT_EQ(bare, 349u);
    f.info = {.kind = ClientGeneralInfo::Starting, .challenge_id = 4, .result = 1.5f, .challenge_index = 2,
              .fail_reason = 3, .mode = 1};
    // Filling in the info adds 17 bytes. The buffer is larger than the frame, so the reader is
    // given only the packed length.
    std::size_t const full = PackPlayerFrame(f, buffer);
    EXPECT_EQ(full, 366u);
    auto const back = UnpackPlayerFrame(std::string_view(buffer.data(), full));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->info, f.info);
    EXPECT_EQ(back->parts.size(), 24u);
    EXPECT_EQ(back->position, f.position);
    EXPECT_EQ(back->sender_time, 12.5f);
}

TEST(GameMessages, PoseBytesDecodeNearTheirPartsAndACollapsedPoseStaysApart) {
    PlayerFrameMessage f = frame_with_parts(16);
    CharacterParts const decoded = DecodePoseParts(f);
    ASSERT_EQ(decoded.size(), 16u);
    // A byte's 255 steps span minus to plus part_range, so one step is twice the range over 255; a
    // range of 1.5 would give about 0.012. The up vector is checked with a range of 1.
    float const step = 2.0f * f.part_range / 255.0f;
    EXPECT_NEAR(decoded[5].from.x, 0.5f, step);
    EXPECT_NEAR(decoded[5].to.z, 1.5f, step);
    EXPECT_NEAR(decoded[5].up.z, 1.0f, 2.0f / 255.0f);
    EXPECT_EQ(decoded[5].kind, 5);

    // Every part at the centre: range 0, every point byte 128, B.y moved to 129, decoded as 0.
    PlayerFrameMessage still;
    CharacterParts centre;
    centre.push_back(part({0, 0, 0}, {0, 0, 0}, 9));
    EncodePoseParts(centre, still);
    EXPECT_EQ(still.part_range, 0.0f);
    pose_part_bytes_t const& b = still.parts[0];
    // Bytes 0 to 2 hold the first point and 3 to 5 the second, so byte 4 is the second point's y.
    // Moving it by one keeps the two points' bytes different.
    EXPECT_EQ(b[0], 128);
    EXPECT_EQ(b[3], 128);
    EXPECT_EQ(b[4], 129);
    CharacterParts const back = DecodePoseParts(still);
    // Offsets are scaled by the range, so with range 0 the moved byte adds no distance.
    EXPECT_EQ(back[0].from, (math::Vec3<float>{0, 0, 0}));
    EXPECT_EQ(back[0].to, (math::Vec3<float>{0, 0, 0}));
}

TEST(GameMessages, AFrameOf30PartsIsReadWholeAndUsesTheFirst24) {
    PlayerFrameMessage f = frame_with_parts(24);
    std::string buffer(kPlayerFrameBuffer, '\0');
    // The string copies the bytes once both arguments are evaluated, so it holds the packed frame
    // as long as packing leaves the buffer's storage in place.
    std::string bytes(buffer.data(), PackPlayerFrame(f, buffer));
    // Six more parts: the count at offset 17 and six parts spliced in after the 24.
    bytes[17] = 30;
    // The parts end at 17 + 8 + 240 = 265, and 60 bytes make six parts of 10. The reader must step
    // over them, or it would take part bytes for the fields that follow.
    bytes.insert(17 + 8 + 24 * 10, std::string(60, '\x40'));
    auto const back = UnpackPlayerFrame(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->parts_sent, 30u);
    EXPECT_EQ(back->parts.size(), 24u);
    EXPECT_EQ(back->position, f.position);
}

TEST(GameMessages, EventListsRoundTripAndAreCutToTheNewestSoTheFrameFits) {
    PlayerFrameMessage f = frame_with_parts(24);
    // Each id equals its index, so the ids show which end of a list was cut: with a limit of 32,
    // for example, the survivors would be 368 to 399.
    for (int i = 0; i < 400; ++i) {
        f.bullets_fired.push_back({.bullet_id = std::uint64_t(i), .time = 1.0f * i, .extra = i % 2 ? 7u : 0u});
        f.bullets_slapped.push_back({.bullet_id = std::uint64_t(i), .slap_id = 1});
        f.bullets_hit_player.push_back({.bullet_id = std::uint64_t(i)});
        f.obstacles.push_back({.obstacle_id = std::uint64_t(i)});
        f.pole_swings.push_back({.swing_id = std::uint32_t(i)});
        f.players_slapped.push_back({.swing_id = std::uint32_t(i), .swinger = 7, .slapped = 9});
    }
    std::string buffer(kPlayerFrameBuffer, '\0');
    std::size_t const n = PackPlayerFrame(f, buffer);
    EXPECT_LE(n, kPlayerFrameBuffer);
    auto const back = UnpackPlayerFrame(std::string_view(buffer.data(), n));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->bullets_fired.size(), kMaxEventsPerList);
    EXPECT_EQ(back->bullets_fired.front().bullet_id, 400u - kMaxEventsPerList);
    EXPECT_EQ(back->bullets_fired.back(), f.bullets_fired.back());
    EXPECT_EQ(back->players_slapped.back(), f.players_slapped.back());
    EXPECT_EQ(back->pole_swings.size(), kMaxEventsPerList);
}

TEST(GameMessages, ForgedCountsAndLongNamesAreRefusedBeforeAnythingIsSized) {
    PlayerFrameMessage const f = frame_with_parts(4);
    std::string buffer(kPlayerFrameBuffer, '\0');
    std::string const bytes(buffer.data(), PackPlayerFrame(f, buffer));
    std::string huge_parts = bytes;
    // The count is replaced in place, low byte first, so the frame keeps its length while claiming
    // far more parts than it could hold.
    huge_parts.replace(17, 8, std::string("\xff\xff\xff\xff\xff\xff\xff\x0f", 8));
    // This count becomes 0x40000000, over a billion events. The explicit length of 8 is needed
    // because the literal contains zero bytes.
    std::string huge_list = bytes;
    // The first event list's count sits 48 bytes before the end (six empty lists of 8 bytes).
    huge_list.replace(huge_list.size() - 48, 8, std::string("\x00\x00\x00\x40\x00\x00\x00\x00", 8));
    // The capture counts from here on, so the totals add up: two forged counts, then the 65-byte
    // name as the third. A message of another type adds no line.
    test::LogCapture log;
    EXPECT_FALSE(UnpackPlayerFrame(huge_parts));
    EXPECT_FALSE(UnpackPlayerFrame(huge_list));
    EXPECT_EQ(log.lines_with("unpack_message exception:").size(), 2u);

    UsernameMessage const ok{.client_uid = 7, .name = "Åsa"};
    auto const back = UnpackUsername(PackUsername(ok));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name, "Åsa");
    EXPECT_FALSE(UnpackUsername(PackUsername({.client_uid = 7, .name = std::string(65, 'n')})));
    EXPECT_FALSE(UnpackUsername(bytes));  // another type: empty, silently
    EXPECT_EQ(log.lines_with("unpack_message exception:").size(), 3u);
}

TEST(GameMessages, AFrameMustBeSaneBeforeAnyOfItReachesTheWorld) {
    struct case_t {
        char const* what;
        void (*spoil)(PlayerFrameMessage&);
    };
    // Each entry spoils one field of a valid frame. The lambdas capture nothing, which lets them
    // convert to plain function pointers.
    case_t const cases[] = {
        {"a NaN position", [](PlayerFrameMessage& f) { f.position.x = nan; }},
        {"a position far outside the world", [](PlayerFrameMessage& f) { f.position.y = 1e7f; }},
        {"an infinite velocity", [](PlayerFrameMessage& f) { f.velocity.z = inf; }},
        {"a speed of 500 m/s", [](PlayerFrameMessage& f) { f.velocity.x = 500; }},
        {"a NaN sender time", [](PlayerFrameMessage& f) { f.sender_time = nan; }},
        {"a part range of 1 km", [](PlayerFrameMessage& f) { f.part_range = 1000; }},
        {"sport 0", [](PlayerFrameMessage& f) { f.sport = 0; }},
        {"sport 5", [](PlayerFrameMessage& f) { f.sport = 5; }},
        {"a model past the catalogue", [](PlayerFrameMessage& f) { f.model = 10; }},
        {"an unknown part kind", [](PlayerFrameMessage& f) { f.parts[0][9] = 12; }},
        {"an unknown info kind", [](PlayerFrameMessage& f) { f.info.kind = 5; }},
        {"a NaN result", [](PlayerFrameMessage& f) { f.info.result = nan; }},
        {"a bullet from the future", [](PlayerFrameMessage& f) { f.bullets_fired.push_back({.time = 99}); }},
        {"an obstacle far away", [](PlayerFrameMessage& f) { f.obstacles.push_back({.position = {0, 0, 1e9f}}); }},
        {"a NaN slap place", [](PlayerFrameMessage& f) { f.players_slapped.push_back({.position = {nan, 0, 0}}); }},
    };
    // The unspoiled frame must pass first, or the refusals below would prove nothing. With 10 as
    // the last argument, model 10 is already out of range.
    EXPECT_TRUE(PlayerFrameIsSane(frame_with_parts(24), 5000.0f, 10));
    // Pole swings and slaps carry places on the mountain, far from its origin, not speeds.
    PlayerFrameMessage placed = frame_with_parts(24);
    // Time 12 lies before the frame's sender time of 12.5, so the place is what is tested: 1204
    // would be refused as a speed, since 500 already is.
    placed.pole_swings.push_back({.time = 12, .position = {330, 1204, 522}, .swing_id = 1});
    placed.players_slapped.push_back({.time = 12, .position = {330, 1204, 522}, .slapped = 7});
    EXPECT_TRUE(PlayerFrameIsSane(placed, 5000.0f, 10));
    for (case_t const& c : cases) {
        // A new frame for each case keeps one spoiled field from causing the next refusal.
        PlayerFrameMessage f = frame_with_parts(24);
        c.spoil(f);
        EXPECT_FALSE(PlayerFrameIsSane(f, 5000.0f, 10)) << c.what;
    }
}

}  // namespace
