// The room messages as bytes on the wire, and what a receiver makes of short, foreign and forged
// datagrams.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>

#include "network_src/msg_packer.h"
#include "support/test_support.h"

namespace {

using namespace ns_network;

// Building from a list keeps zero bytes, at which a string made from a plain literal would end.
std::string bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values)
        s.push_back(static_cast<char>(v));
    return s;
}

// One flag byte, eight type bytes, an eight-byte room id and a four-byte uid make 21 bytes. With
// the flag at 1, each number has its least significant byte first.
std::string const kLeave7In5 = bytes({0x01, 0x0C, 0x06, 0x9B, 0x5B, 0x44, 0x80, 0x00, 0x00, 0x05, 0, 0, 0, 0, 0, 0,
                                      0, 0x07, 0, 0, 0});
// The same layout with a second uid at the end, 25 bytes in all.
std::string const kPing7To9In5 = bytes({0x01, 0x6B, 0x90, 0x6E, 0xCA, 0x5B, 0x1B, 0x01, 0x00, 0x05, 0, 0, 0, 0,
                                        0, 0, 0, 0x07, 0, 0, 0, 0x09, 0, 0, 0});
// The text follows its eight-byte count, which starts at offset 21, and the version takes the last
// two bytes: 21 + 8 + 12 + 2 = 43.
std::string const kAnnounce7In5 =
    bytes({0x01, 0xA1, 0x8D, 0x67, 0x0A, 0x2B, 0x0E, 0x07, 0x00, 0x05, 0, 0, 0, 0, 0, 0, 0, 0x07, 0, 0, 0, 0x0C, 0, 0,
           0, 0, 0, 0, 0}) +
    "192.168.1.20" + bytes({0, 0});

TEST(MsgPacker, RoomMessagesHaveTheirExactBytesBothWays) {
    i_will_leave_t const leave{.room_id = 5, .client_uid = 7};
    i_connect_t const ping{.room_id = 5, .from_uid = 7, .to_uid = 9};
    i_am_in_this_room_t const announce{.room_id = 5, .client_uid = 7, .ip = "192.168.1.20", .version = 0};

    // One buffer serves both messages, so each comparison takes only as many bytes as pack_message
    // reports written.
    std::string buffer(kRoomMessageBuffer, '\0');
    EXPECT_EQ(buffer.substr(0, pack_message(leave, buffer.data(), buffer.size())), kLeave7In5);
    EXPECT_EQ(buffer.substr(0, pack_message(ping, buffer.data(), buffer.size())), kPing7To9In5);
    EXPECT_EQ(pack_message(announce), kAnnounce7In5);
    EXPECT_EQ(kAnnounce7In5.size(), 43u);

    EXPECT_EQ(get_msg_type(kLeave7In5), kMsgLeave);
    auto const back = unpack_message<i_am_in_this_room_t>(kAnnounce7In5);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->room_id, 5u);
    EXPECT_EQ(back->client_uid, 7u);
    EXPECT_EQ(back->ip, "192.168.1.20");
    // A receiver reads the fields it knows and does not mind a longer datagram.
    auto const ping_back = unpack_message<i_connect_t>(kPing7To9In5 + "extra bytes are ignored");
    ASSERT_TRUE(ping_back);
    EXPECT_EQ(ping_back->to_uid, 9u);

    // Every field at its own width and place.
    i_am_in_this_room_t const wide{.room_id = 0x0102030405060708ULL, .client_uid = 0xA0B0C0D0u, .ip = "10.0.0.1",
                                   .version = 0x1234};
    auto const wide_back = unpack_message<i_am_in_this_room_t>(pack_message(wide));
    ASSERT_TRUE(wide_back);
    EXPECT_EQ(wide_back->room_id, wide.room_id);
    EXPECT_EQ(wide_back->client_uid, wide.client_uid);
    EXPECT_EQ(wide_back->ip, wide.ip);
    EXPECT_EQ(wide_back->version, wide.version);
    auto const leave_back = unpack_message<i_will_leave_t>(kLeave7In5);
    ASSERT_TRUE(leave_back);
    EXPECT_EQ(leave_back->room_id, 5u);
    EXPECT_EQ(leave_back->client_uid, 7u);
    // A zero flag: every field's bytes come most significant first.
    auto const swapped = unpack_message<i_connect_t>(bytes({0x00, 0x00, 0x01, 0x1B, 0x5B, 0xCA, 0x6E, 0x90, 0x6B, 0, 0,
                                                            0, 0, 0, 0, 0, 0x05, 0, 0, 0, 0x07, 0, 0, 0, 0x09}));
    // The type is reversed along with the fields; unless it were swapped before the comparison,
    // this would not be taken for a ping.
    ASSERT_TRUE(swapped);
    EXPECT_EQ(swapped->room_id, 5u);
    EXPECT_EQ(swapped->from_uid, 7u);
    EXPECT_EQ(swapped->to_uid, 9u);
}

TEST(MsgPacker, ShortForeignAndForgedDatagramsGiveNothing) {
    struct case_t {
        char const* what;
        std::string datagram;
        bool as_ping;  // unpack as i_connect_t, else as the announce
        char const* warning;  // the one warning logged, or null for none
    };
    std::string announce_with_huge_count = kAnnounce7In5;
    // The count claims 2^63 - 1 characters while the datagram keeps its 43 bytes, so the count
    // must be checked against what is there.
    announce_with_huge_count.replace(21, 8, bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}));
    std::string announce_with_long_text = kAnnounce7In5;
    // 65 is one over the cap of 64. The 80 bytes added below make sure the text is really present,
    // so the cap alone refuses it.
    announce_with_long_text.replace(21, 8, bytes({65, 0, 0, 0, 0, 0, 0, 0}));
    announce_with_long_text += std::string(80, 'x');
    // A leave is 21 bytes, too short for a ping, yet nothing is logged: the type is compared
    // before the remaining fields are read. The cuts fall at field edges or inside them: 17 bytes
    // end just after the room id, and 35 end after six of the twelve address characters (29 + 6).
    case_t const cases[] = {
        {"a leave read as a ping", kLeave7In5, true, nullptr},
        {"a ping cut after its room id", kPing7To9In5.substr(0, 17), true, "datasize: 17"},
        {"an empty datagram", "", true, "datasize: 0"},
        {"a forged text count", announce_with_huge_count, false, "datasize: 43"},
        {"a text over the cap", announce_with_long_text, false, "at most 64"},
        {"an announce cut inside its text", kAnnounce7In5.substr(0, 35), false, "datasize: 35"},
    };
    for (case_t const& c : cases) {
        // A new capture for each case keeps one case's warning out of the next one's count.
        test::LogCapture log;
        bool const empty = c.as_ping ? !unpack_message<i_connect_t>(c.datagram)
                                     : !unpack_message<i_am_in_this_room_t>(c.datagram);
        EXPECT_TRUE(empty) << c.what;
        auto const lines = log.lines_with("unpack_message exception:");
        // The warning must appear once and name its cause. A null here demands an entirely empty
        // log, not just the absence of this exception line.
        if (c.warning) {
            ASSERT_EQ(lines.size(), 1u) << c.what;
            EXPECT_NE(lines[0].find(c.warning), std::string::npos) << c.what << ": " << lines[0];
        } else {
            EXPECT_TRUE(log.text().empty()) << c.what << ": " << log.text();
        }
    }
}

TEST(MsgPacker, TheTypeNeedsNineBytesAndAZeroFlagSwapsIt) {
    // The flag and the type take 1 + 8 bytes, so every length from 0 to 8 must fail, the empty
    // datagram included.
    for (std::size_t size = 0; size <= 8; ++size) {
        test::LogCapture log;
        EXPECT_FALSE(get_msg_type(kLeave7In5.substr(0, size))) << size;
        auto const lines = log.lines_with("get_msg_type exception:");
        ASSERT_EQ(lines.size(), 1u) << size;
        EXPECT_NE(lines[0].find("datasize: " + std::to_string(size)), std::string::npos) << lines[0];
    }
    // The leave's type bytes in reverse order after a zero flag. No fields follow, because reading
    // the type needs only these nine bytes.
    std::string big_endian = bytes({0x00, 0x00, 0x00, 0x80, 0x44, 0x5B, 0x9B, 0x06, 0x0C});
    EXPECT_EQ(get_msg_type(big_endian), kMsgLeave);
}

// A ping takes 25 bytes. One byte less must throw rather than write past the end or cut the
// message, and exactly 25 must do, with no room needed for a terminator.
TEST(MsgPacker, AFixedBufferTooSmallThrowsInsteadOfGrowing) {
    i_connect_t const ping{.room_id = 5, .from_uid = 7, .to_uid = 9};
    char buffer[24];
    EXPECT_ANY_THROW(pack_message(ping, buffer, sizeof buffer));
    char exact[25];
    EXPECT_EQ(pack_message(ping, exact, sizeof exact), 25u);
}

}  // namespace
