/*
 * Checks how the contact points of a skier or boarder are gathered from two sources: the nodes of
 * a posture, or a model's posed parts searched by name. Both give the same structure, in which a
 * valid flag tells whether each group of points may be used. The posture's kind or the sport
 * decides which groups are filled.
 */
#include "game_src/skimarks/ski_contact.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using game::posed_part_t;

// The groups have different coordinates, so a mixed-up group shows in the result. The means are
// easy to follow: the centre is that of (0, 0, 1) and (2, 0, 3), which is (1, 0, 2), and the front
// of the board (1, 2, 0).
game::posture_contact_nodes_t Posture(std::uint8_t kind) {
    game::posture_contact_nodes_t p;
    p.kind = kind;
    p.centre = {{{0, 0, 1}, {2, 0, 3}}};
    p.skis = {{{1, 1, 0}, {1, -1, 0}, {2, 1, 0}, {2, -1, 0}}};
    p.pole_tips = {{{0, 1, 0}, {3, 1, 0}}};
    p.board_front = {{{0, 2, 0}, {2, 2, 0}}};
    p.board_rear = {{{0, -2, 0}, {2, -2, 0}}};
    p.extra = {{{5, 5, 5}, {6, 6, 6}}};
    return p;
}

TEST(SkiContact, AskierPostureGivesSkisPolesAndTheExtraPair) {
    game::SkiContact const c = game::MakeSkiContactFromPosture(Posture(1));
    EXPECT_EQ(c.lead_, 0);
    EXPECT_EQ(c.centre_, (math::Vec3<float>{1, 0, 2}));
    EXPECT_TRUE(c.skis_valid_);
    EXPECT_EQ(c.skis_[3], (math::Vec3<float>{2, -1, 0}));
    EXPECT_TRUE(c.poles_valid_);
    EXPECT_FALSE(c.board_valid_);
    EXPECT_TRUE(c.extra_valid_);
    EXPECT_EQ(c.extra_[1], (math::Vec3<float>{6, 6, 6}));
}

TEST(SkiContact, ABoarderPostureGivesTheMeanBoardLineAndTheExtraPair) {
    game::SkiContact const c = game::MakeSkiContactFromPosture(Posture(3));
    EXPECT_TRUE(c.board_valid_);
    EXPECT_EQ(c.board_[0], (math::Vec3<float>{1, 2, 0}));
    EXPECT_EQ(c.board_[1], (math::Vec3<float>{1, -2, 0}));
    EXPECT_FALSE(c.skis_valid_);
    EXPECT_FALSE(c.poles_valid_);
    EXPECT_TRUE(c.extra_valid_);
}

TEST(SkiContact, PosedPartsGiveTheFirstMatchingPartsAndNeverTheExtraPair) {
    std::vector<posed_part_t> const parts = {
        {"head", {9, 9, 9}, {9, 9, 9}},    {"skitwin", {7, 7, 0}, {7, 6, 0}},
        {"skitwin", {8, 7, 0}, {8, 6, 0}}, {"pole", {0, 0, 1}, {0, 0, 0}},
        {"pole", {1, 0, 1}, {1, 0, 0}},    {"boardtwin", {0, 4, 0}, {0, 2, 0}},
    };
    // No "skidir": the skier's skis come from "skitwin".
    game::SkiContact const skier = game::MakeSkiContactFromParts(parts, 2);
    EXPECT_TRUE(skier.skis_valid_);
    // The skis are stored part by part, two points each, so index 2 is the first point of the
    // second "skitwin". The centre is the mean of the four points: x (7 + 7 + 8 + 8) / 4 = 7.5.
    EXPECT_EQ(skier.skis_[2], (math::Vec3<float>{8, 7, 0}));
    EXPECT_EQ(skier.centre_, (math::Vec3<float>{7.5f, 6.5f, 0}));
    EXPECT_TRUE(skier.poles_valid_);
    // A pole's contact is its second point.
    EXPECT_EQ(skier.poles_[1], (math::Vec3<float>{1, 0, 0}));
    EXPECT_FALSE(skier.board_valid_);
    EXPECT_FALSE(skier.extra_valid_);

    // The same parts with another sport: the poles are present but must not be reported for a
    // boarder.
    game::SkiContact const boarder = game::MakeSkiContactFromParts(parts, 3);
    EXPECT_TRUE(boarder.board_valid_);
    EXPECT_EQ(boarder.centre_, (math::Vec3<float>{0, 3, 0}));
    EXPECT_FALSE(boarder.skis_valid_);
    EXPECT_FALSE(boarder.poles_valid_);
    EXPECT_FALSE(boarder.extra_valid_);
}

TEST(SkiContact, AModelWithoutSkiOrBoardPartsGivesNoContacts) {
    std::vector<posed_part_t> const parts = {{"head", {}, {}}, {"skidir", {}, {}}, {"boots", {}, {}}};
    for (std::uint8_t const sport : {1, 2, 3, 4}) {
        game::SkiContact const c = game::MakeSkiContactFromParts(parts, sport);  // one "skidir" is not two
        EXPECT_FALSE(c.skis_valid_ || c.board_valid_ || c.poles_valid_ || c.extra_valid_) << int{sport};
    }
}

TEST(SkiContact, PartsPastTheTwentyFourthAreNotLookedAt) {
    std::vector<posed_part_t> parts(game::kMaxCharacterParts, posed_part_t{"head", {}, {}});
    // This part is the 25th, at index 24, just past the limit. Once index 3 has the name too, that
    // one is found.
    parts.push_back({"boarddir", {}, {}});
    EXPECT_FALSE(game::FindCharacterPartByName(parts, "boarddir").has_value());
    parts[3].name = "boarddir";
    EXPECT_EQ(game::FindCharacterPartByName(parts, "boarddir"), 3u);
}

}  // namespace
