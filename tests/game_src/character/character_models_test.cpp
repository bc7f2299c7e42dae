// The outfit catalogue and the posed rider as parts: how many parts each sport gets, which joints
// they span, blending two poses, and sampling a recorded track.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game_src/character/character_models.h"
#include "game_src/player/player_state.h"
#include "game_src/skimarks/ski_contact.h"
#include "misc_src/live_file.h"
#include "util_src/exception.h"

namespace {

using game::CharacterPart;
using game::CharacterParts;
using V3 = math::Vec3<float>;

// The sport is written to both the motion and the posture. The posture's copy is set after
// PoseUpright, so nothing the pose writes there can replace it.
game::PlayerState UprightPlayer(std::uint8_t sport) {
    game::PlayerState player;
    player.motion_.position_ = {10.0f, 20.0f, 100.0f};
    player.motion_.sport_ = sport;
    game::PoseUpright(player.posture_, player.motion_);
    player.posture_.sport_ = sport;
    return player;
}

// Each part is one unit long along z, stands at the given x and has its up on y. Lists that differ
// only in x therefore blend to numbers that are easy to predict: x 0 and x 2 at one half give 1.
CharacterParts Parts(std::initializer_list<std::uint8_t> kinds, float x) {
    CharacterParts parts;
    for (std::uint8_t const kind : kinds)
        parts.push_back(CharacterPart{.from = {x, 0.0f, 0.0f}, .to = {x, 0.0f, 1.0f}, .up = {0.0f, 1.0f, 0.0f},
                                      .kind = kind});
    return parts;
}

TEST(CharacterModels, TheCatalogueListsTenOutfitsInItsOwnOrder) {
    game::InitCharacterModelInfos();
    ASSERT_EQ(game::cmodelinfos.size(), 10u);
    EXPECT_EQ(game::cmodelinfos.front().cmodel_name_, "cmodel_standard");
    EXPECT_EQ(game::cmodelinfos.back().cmodel_name_, "cmodel_skipatrol");
    // The index list keeps the catalogue's order and is not sorted: 21 comes before 20.
    EXPECT_EQ(game::MakeCharacterModelIndexList(game::cmodelinfos),
              (std::vector<std::uint8_t>{0, 21, 20, 22, 23, 40, 41, 42, 43, 44}));
    game::InitCharacterModelInfos();  // a second call builds nothing more
    EXPECT_EQ(game::cmodelinfos.size(), 10u);
}

TEST(CharacterModels, ASecondEntryWithAnIndexInUseFails) {
    std::vector<game::CharacterModelInfo> infos = game::MakeCharacterModelInfos();
    try {
        // Index 0 already belongs to the first entry, cmodel_standard. The new name differs, so
        // the index alone causes the refusal.
        game::AddCharacterModelInfo(infos, {0, "cmodel_again", U"Again"});
        FAIL() << "a duplicate index was accepted";
    } catch (util::exception const& e) {
        // The message carries the source text of the failed condition, so even renaming the
        // lambda's parameter in that check makes this expectation fail.
        EXPECT_NE(std::string(e.what()).find("util::none_of(cmodelinfos, [cminfo](auto&& cmodelinfo) { return "
                                             "cmodelinfo.cmodel_idx_ == cminfo.cmodel_idx_; })"),
                  std::string::npos)
            << e.what();
    }
    // The refused entry must leave the list as it was, still with ten entries.
    EXPECT_EQ(infos.size(), 10u);
}

TEST(CharacterParts, EachSportGetsItsEquipmentBeforeTheTwelveBodyParts) {
    struct case_t {
        std::uint8_t sport;
        std::size_t count;
        std::vector<std::string_view> leading;  // the first names, in order
    };
    // The counts are the twelve body parts plus equipment: two skis and two poles make 16, one
    // board makes 13, and sports 0 and 5 carry nothing and stay at 12.
    for (case_t const& c : std::vector<case_t>{
             {1, 16, {"skidir", "skidir", "pole", "pole", "torso"}},
             {2, 16, {"skitwin", "skitwin", "pole", "pole", "torso"}},
             {3, 13, {"boarddir", "torso", "head"}},
             {4, 13, {"boardtwin", "torso", "head"}},
             {0, 12, {"torso", "head", "leglower"}},
             {5, 12, {"torso", "head", "leglower"}},
         }) {
        SCOPED_TRACE(static_cast<int>(c.sport));
        CharacterParts parts;
        game::PlaceCharacterParts(parts, UprightPlayer(c.sport), 0.0f);
        // A wrong count ends the test here, before the loop below could index past the end of the
        // parts.
        ASSERT_EQ(parts.size(), c.count);
        for (std::size_t i = 0; i < c.leading.size(); ++i)
            EXPECT_EQ(game::CharacterPartName(parts[i].kind), c.leading[i]) << i;
        EXPECT_EQ(game::CharacterPartName(parts.back().kind), "hand");
    }
}

TEST(CharacterParts, PartsSpanTheirJointsRaisedByTheLift) {
    // Sport 1 fixes the indices used below: 0 and 1 are the skis, 2 and 3 the poles, 4 the torso,
    // 5 the head and 6 the first lower leg.
    game::PlayerState const player = UprightPlayer(1);
    CharacterParts parts;
    game::PlaceCharacterParts(parts, player, 0.25f);
    // Every point is moved by the configured render offset too.
    V3 const offset = misc::live_file::get_vec3("character.render_offset", {}) + V3{0, 0, 0.25f};
    // The lift is added to the render offset first and the sum then to the joint. The comparisons
    // below are exact, so a change in the order of these float additions can make them fail by
    // rounding alone.
    auto const joint = [&](int j) { return game::GetCharacterJointPosition(player.posture_, j, false) + offset; };
    // Skis and poles run from the segment's end joint to its start; the torso from the shoulders to
    // the hips; the left shin from the ankle to the knee.
    EXPECT_EQ(parts[0].from, joint(0));
    EXPECT_EQ(parts[0].to, joint(2));
    EXPECT_EQ(parts[2].from, joint(15));
    EXPECT_EQ(parts[2].to, joint(14));
    EXPECT_EQ(parts[4].from, joint(30));
    EXPECT_EQ(parts[4].to, joint(29));
    EXPECT_EQ(parts[6].from, joint(4));
    EXPECT_EQ(parts[6].to, joint(26));
    // The roll reference is the posture segment's axis.
    math::Vec3<double> const axis = player.posture_.segments_[21].axis_;
    // The segment's axis is in doubles and the part's up in floats, hence a tolerance here and
    // exact equality for the ends.
    EXPECT_NEAR(parts[4].up.x, axis.x, 1e-6);
    EXPECT_NEAR(parts[4].up.y, axis.y, 1e-6);
    EXPECT_NEAR(parts[4].up.z, axis.z, 1e-6);
    // The ski-marks reader finds both skis and both pole tips in the parts.
    std::vector<game::posed_part_t> const posed = game::ToPosedParts(parts);
    game::SkiContact const contact = game::MakeSkiContactFromParts(posed, 1);
    EXPECT_TRUE(contact.skis_valid_);
    EXPECT_TRUE(contact.poles_valid_);
}

TEST(CharacterParts, BlendingFollowsTheSecondListWhenTheShapesDiffer) {
    CharacterParts skier;
    CharacterParts boarder;
    game::PlaceCharacterParts(skier, UprightPlayer(1), 0.0f);
    game::PlaceCharacterParts(boarder, UprightPlayer(3), 0.0f);
    CharacterParts out;
    // With 16 parts against 13 there is no pairing to blend, so the second list is taken whole,
    // although a fraction of 0.3 lies nearer the first.
    game::LerpCharacterParts(out, skier, boarder, 0.3f);
    EXPECT_EQ(out, boarder);
    // Same count, one kind different.
    game::LerpCharacterParts(out, Parts({5, 9}, 0.0f), Parts({5, 4}, 2.0f), 0.5f);
    // The kinds differ only at the second part, yet the first is not blended either: its x is 2,
    // where a blend at one half would give 1.
    EXPECT_EQ(out, Parts({5, 4}, 2.0f));
    game::LerpCharacterParts(out, CharacterParts{}, CharacterParts{}, 0.5f);
    // The output still held two parts from the call before, so this also shows that old contents
    // are dropped.
    EXPECT_TRUE(out.empty());
}

TEST(CharacterParts, BlendingClampsTheFractionAndKeepsUpUnit) {
    CharacterParts a = Parts({5, 9}, 0.0f);
    CharacterParts b = Parts({5, 9}, 2.0f);
    // This up has length 3 on purpose, so that a plain blend would not come out as a unit vector.
    b[0].up = {0.0f, 0.0f, 3.0f};
    CharacterParts at1;
    CharacterParts beyond;
    game::LerpCharacterParts(at1, a, b, 1.0f);
    game::LerpCharacterParts(beyond, a, b, 1.7f);
    // A fraction of 1.7 must give what 1 gives; without the clamp, x would run on past 2 to 3.4.
    EXPECT_EQ(beyond, at1);
    CharacterParts half;
    game::LerpCharacterParts(half, a, b, 0.5f);
    EXPECT_FLOAT_EQ(half[0].from.x, 1.0f);
    EXPECT_NEAR(math::length(half[0].up), 1.0f, 1e-6f);
    // The ratio of 3 shows that the blend comes before the normalising. Had the second up been
    // made unit length first, the ratio would be 1.
    EXPECT_NEAR(half[0].up.z / half[0].up.y, 3.0f, 1e-5f);  // (0, 0.5, 1.5) normalised
}

TEST(CharacterParts, ATrackIsHeldOutsideItsKeysAndBlendedBetweenThem) {
    // Times and parts run in parallel, one list of parts for each key, with the times ascending.
    game::character_parts_track_t track;
    track.times = {1.0f, 3.0f};
    track.parts = {Parts({5}, 0.0f), Parts({5}, 4.0f)};
    struct case_t {
        float time;
        float x;
    };
    // Time 1.5 lies a quarter of the way from key 1 to key 3, so x is a quarter of 4, which is 1.
    // Times 0 and 9 lie outside the keys and take the nearest key's x.
    for (case_t const& c : std::vector<case_t>{{0.0f, 0.0f}, {1.0f, 0.0f}, {1.5f, 1.0f}, {3.0f, 4.0f}, {9.0f, 4.0f}}) {
        SCOPED_TRACE(c.time);
        EXPECT_FLOAT_EQ(game::SampleCharacterPartsTrack(track, c.time)[0].from.x, c.x);
    }
    EXPECT_EQ(game::SampleCharacterPartsTrack(track, 3.0f), track.parts[1]);  // a key's own parts, unchanged
    // A single key has no neighbour to blend with, so its parts also serve for a time before it.
    game::character_parts_track_t const one{.times = {5.0f}, .parts = {Parts({4, 4}, 7.0f)}};
    EXPECT_EQ(game::SampleCharacterPartsTrack(one, 0.0f), one.parts[0]);
}

TEST(CharacterParts, OffsettingMovesTheEndsButNotTheRoll) {
    CharacterParts out;
    game::OffsetCharacterParts(out, Parts({5}, 1.0f), {1.0f, 2.0f, 3.0f});
    // The start (1, 0, 0) plus the offset (1, 2, 3) gives (2, 2, 3); the far end begins one higher
    // in z and so ends at 4.
    EXPECT_EQ(out[0].from, (V3{2.0f, 2.0f, 3.0f}));
    EXPECT_EQ(out[0].to, (V3{2.0f, 2.0f, 4.0f}));
    // Up is a direction and not a point, so adding the offset to it would tilt the part's roll.
    EXPECT_EQ(out[0].up, (V3{0.0f, 1.0f, 0.0f}));
}

}  // namespace
