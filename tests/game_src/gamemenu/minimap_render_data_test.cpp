/*
 * Checks what the map draws from a scene and the player's progress: the overlay's lines and fills,
 * the names of the star icons, the ski pass counts and the marker sprites. Small scenes are put
 * together in memory and handed to BuildMapOverlay, which fills two vectors, or to the marker
 * functions, which write into the layers of a FrameInfo. Lines are looked up by position, so a
 * changed draw order fails these tests as much as a changed colour does. The marker tests also
 * need a camera and the world-to-map conversion, and the fixture adds a font for the texts.
 */
#include "game_src/gamemenu/minimap_render_data.h"

#include <gtest/gtest.h>

#include <memory>
#include <string_view>
#include <vector>

#include "game_src/frame/frame_info.h"
#include "game_src/gamemenu/minimap_projection.h"
#include "game_src/multiplayer/multiplayer_session.h"
#include "game_src/saves/scene_achievement_stats.h"
#include "game_src/saves/scene_achievements.h"
#include "game_src/scene/scene_info.h"
#include "support/test_fonts.h"

namespace {

using math::Vec2;
using math::Vec3;
using math::Vec4;
namespace gm = game::ns_gamemenu;

// The two piste colours differ in hue and alpha, so drawing one kind in the other's colour shows
// up.
constexpr gm::overlay_colours_t kColours{.featurespot_edge = {1, 1, 0, 0.5f},
                                         .featurespot_fill = {1, 1, 0, 0.2f},
                                         .piste_groomed = {0, 0, 1, 0.8f},
                                         .piste_ungroomed = {1, 0, 0, 0.6f}};

// Two lifts, one groomed and one ungroomed piste, one house.
game::ns_scene::SceneInfo SmallMountain() {
    game::ns_scene::SceneInfo info;
    // The lifts differ only in x, which is how the tests tell the second one (100) from the first
    // (0).
    for (float x : {0.0f, 100.0f}) {
        game::ns_sceneinfo_types::LiftInfo lift;
        lift.linear_curve_ = {{x, 0, 0}, {x, 50, 20}, {x, 100, 40}};
        info.lifts_.push_back(lift);
    }
    info.groomed_centerlines_ = {{{0, 0, 0}, {10, 10, 0}}};
    info.offpiste_paths_ = {{{5, 0, 0}, {15, 10, 0}}};
    info.house_positions_ = {{50, 60, 7}};
    return info;
}

struct built_t {
    std::vector<gm::MapLine> lines;
    std::vector<gm::MapFill> fills;
};

// Runs the overlay with the fixed colours and a fixed time and returns fresh vectors, so that two
// results can be compared side by side. Without a player argument no arrow is drawn.
built_t Build(game::ns_scene::SceneInfo const& info, game::SceneAchievements const& progress,
              gm::highlight_t highlight, float blend, bool unlocked, std::optional<gm::map_player_t> player = {}) {
    built_t b;
    gm::BuildMapOverlay({.info = info,
                         .progress = progress,
                         .highlight = highlight,
                         .highlight_blend = blend,
                         .unlocked = unlocked,
                         .player = player,
                         .time = 0.5f,
                         .colours = kColours},
                        b.lines, b.fills);
    return b;
}

TEST(MinimapOverlay, LiftsPistesAndHousesInDrawOrderWithTheirAlphas) {
    auto const info = SmallMountain();
    // Empty progress means no record lines, so the count of four comes from the scene alone.
    game::SceneAchievements const progress;
    built_t const none = Build(info, progress, {}, 0.0f, true);
    ASSERT_EQ(none.lines.size(), 4u);  // two lifts, then the groomed and the ungroomed piste
    EXPECT_EQ(none.lines[0].colour_, (Vec4<float>{0, 0, 0, 1}));
    EXPECT_EQ(none.lines[0].width_, 2.0f);
    EXPECT_EQ(none.lines[1].points_.front(), (Vec3<float>{100, 0, 0}));
    EXPECT_EQ(none.lines[2].colour_, kColours.piste_groomed);
    EXPECT_EQ(none.lines[2].width_, 4.0f);
    EXPECT_EQ(none.lines[3].colour_, kColours.piste_ungroomed);
    // The house: a 10 m square as a fan of four triangles round its centre.
    ASSERT_EQ(none.fills.size(), 1u);
    // Four triangles of three vertices each; the fan is stored as separate triangles, not with a
    // shared centre.
    EXPECT_EQ(none.fills[0].vertices_.size(), 12u);
    EXPECT_FLOAT_EQ(none.fills[0].colour_.w, 0.4f);

    // With lift 1 highlighted at full blend only it and nothing else of its kind or the pistes shows.
    gm::highlight_t h;
    h.lidx_ = 1;
    built_t const lit = Build(info, progress, h, 1.0f, true);
    // A faded line stays in the list with an alpha of 0, so the positions are the same with and
    // without a highlight. The blend drives the fade: at 0 each line has its own alpha, and at 1
    // only the highlighted lift is left.
    EXPECT_EQ(lit.lines[0].colour_.w, 0.0f);
    EXPECT_EQ(lit.lines[1].colour_.w, 1.0f);
    EXPECT_EQ(lit.lines[2].colour_.w, 0.0f);
    EXPECT_EQ(lit.lines[3].colour_.w, 0.0f);
}

// Each of the three records lacks something different: the flow score has points but no value, the
// drop has a value but a single point, and the air distance has both. Only the last gives a line.
TEST(MinimapOverlay, RecordsNeedAValueAndTwoPointsAndAnUnlockedMountain) {
    auto const info = SmallMountain();
    game::SceneAchievements progress;
    progress.max_flow_score_ = 0.0f;  // no value: no line
    progress.max_flow_score_positions_ = {{0, 0, 0}, {1, 1, 1}};
    progress.max_drop_meters_ = 12.0f;  // one point: a label but no line
    progress.max_drop_meters_positions_ = {{3, 3, 3}};
    progress.max_airdist_meters_ = 20.0f;
    progress.max_airdist_meters_positions_ = {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}};

    built_t const open = Build(info, progress, {}, 0.0f, true);
    // Two lifts, the air distance and two pistes. The records are drawn between the lifts and the
    // pistes, which is why the new line has position 2.
    ASSERT_EQ(open.lines.size(), 5u);
    gm::MapLine const& air = open.lines[2];  // after the lifts
    EXPECT_EQ(air.points_.front(), (Vec3<float>{0, 0, 2}));  // lifted by 2
    // Moved 40 % toward white: (0, 0.5, 0.5, 1) -> (0.4, 0.7, 0.7, 1).
    EXPECT_FLOAT_EQ(air.colour_.x, 0.4f);
    EXPECT_FLOAT_EQ(air.colour_.y, 0.7f);
    EXPECT_FLOAT_EQ(air.colour_.w, 1.0f);

    built_t const locked = Build(info, progress, {}, 0.0f, false);
    // Locking takes away only the record line; both lifts and both pistes are still drawn.
    EXPECT_EQ(locked.lines.size(), 4u);

    // RecordPaths sees nothing but the progress, so being locked plays no part here, and the drop
    // stays in although it has too few points for a line. The flow score is left out for its
    // missing value.
    auto const paths = gm::RecordPaths(progress);
    ASSERT_EQ(paths.size(), 2u);  // the drop (labelled at its last point) and the air distance (at its first)
    // The single point is both first and last. It comes back 1 higher than it was recorded, at z =
    // 4 instead of 3.
    EXPECT_EQ(paths[0].points[paths[0].label_index], (Vec3<float>{3, 3, 4}));
    EXPECT_EQ(paths[1].label_index, 0u);
}

TEST(MinimapOverlay, ThePlayersArrowPointsAlongItsSkisAndPulses) {
    // An empty scene leaves only the arrow and the track to draw.
    game::ns_scene::SceneInfo const info;
    game::SceneAchievements const progress;
    std::vector<Vec3<float>> const track{{-5, 0, 5}, {0, 0, 5}};
    built_t b;
    gm::BuildMapOverlay({.info = info,
                         .progress = progress,
                         .player = gm::map_player_t{{0, 0, 5}, {1, 0}},
                         .track = track,
                         .time = 0.5f,
                         .colours = kColours},
                        b.lines, b.fills);
    ASSERT_EQ(b.lines.size(), 2u);
    auto const& outline = b.lines[0].points_;
    ASSERT_EQ(outline.size(), 5u);
    // The player stands at x = 0 and its skis point along +x, so the tip is 35 ahead. The sides
    // lie a quarter of that, 8.75, to the right and left.
    EXPECT_NEAR(outline[2].x, 35.0f, 1e-4f);
    EXPECT_NEAR(outline[2].y, 0.0f, 1e-4f);
    EXPECT_NEAR(outline[1].y, -8.75f, 1e-4f);
    EXPECT_NEAR(outline[3].y, 8.75f, 1e-4f);
    // The arrow lies flat at the player's own height of 5.
    EXPECT_EQ(outline[1].z, 5.0f);
    // At t = 0.5 the wave stands at |0.5 - 1| x 0.2 = 0.1.
    EXPECT_FLOAT_EQ(b.lines[0].colour_.w, 0.8f);
    ASSERT_EQ(b.fills.size(), 1u);
    EXPECT_FLOAT_EQ(b.fills[0].colour_.w, 0.4f);
    // The track comes after the arrow's outline, so it is the second line.
    EXPECT_EQ(b.lines[1].points_.size(), 2u);  // the track
}

TEST(MinimapOverlay, AHighlightedGateCourseComesFirstAsASmoothedStrip) {
    game::ns_scene::SceneInfo info;
    game::ChallengeInfo course;
    course.kind_ = 1;
    // Each gate is a pair of end points. The course runs through their middles, here from (5, 0,
    // 0) to (5, 100, 0).
    course.gates_ = {{{0, 0, 0}, {10, 0, 0}}, {{0, 100, 0}, {10, 100, 0}}};
    info.challenges_ = {course};
    game::SceneAchievements const progress;
    gm::highlight_t h;
    h.cidx_ = 0;
    built_t const b = Build(info, progress, h, 0.6f, true);
    ASSERT_FALSE(b.lines.empty());
    EXPECT_EQ(b.lines[0].width_, 3.0f);
    // The course takes the blend itself as its alpha, so it fades in while the other lines fade
    // out.
    EXPECT_FLOAT_EQ(b.lines[0].colour_.w, 0.6f);
    // Two gates give more than two points because the smoothing adds some between them. The strip
    // must still start exactly in the middle of the first gate.
    EXPECT_GT(b.lines[0].points_.size(), 2u);
    EXPECT_EQ(b.lines[0].points_.front(), (Vec3<float>{5, 0, 0}));

    // A course of one gate, or of two gates at one place, draws no course and ends nothing.
    for (std::size_t gates : {1u, 2u}) {
        // assign replaces the old gates with equal copies, so with two of them the course has a
        // length of 0. The highlight still points at this challenge, and since the scene has no
        // lifts or pistes the list must be empty.
        info.challenges_[0].gates_.assign(gates, {{0, 0, 0}, {10, 0, 0}});
        built_t const none = Build(info, progress, h, 0.6f, true);
        EXPECT_TRUE(none.lines.empty()) << gates;
    }
}

// Builds the results of one challenge from its star limits. Without a best value best_ stays
// unset, which is not the same as a best of 0.
game::ChallengeResultsSummary Summary(std::vector<float> thresholds, std::optional<float> best) {
    game::ChallengeResultsSummary s;
    s.goal_.thresholds.assign(thresholds.begin(), thresholds.end());
    if (best)
        s.best_ = game::ChallengeResultsSummary::best_t{*best, 1};
    return s;
}

TEST(MinimapStarIcons, FollowTheLevelCountAndTheLevelReached) {
    struct case_t {
        std::vector<float> thresholds;  // higher is better
        std::optional<float> best;
        char const* icon;
    };
    // The first number in the name is how many thresholds the best value has passed, the second
    // how many stars are shown. With four thresholds the fourth star appears only once three are
    // reached: 25 gives 2 of 3, but 35 gives 3 of 4. A challenge without thresholds shows three
    // empty stars.
    case_t const cases[] = {
        {{10}, std::nullopt, "minimap_icon_0_of_1_star"},
        {{10}, 12.0f, "minimap_icon_1_of_1_star"},
        {{10, 20}, 25.0f, "minimap_icon_2_of_2_star"},
        {{10, 20, 30}, 5.0f, "minimap_icon_0_of_3_star"},
        {{10, 20, 30}, 31.0f, "minimap_icon_3_of_3_star"},
        {{10, 20, 30, 40}, 25.0f, "minimap_icon_2_of_3_star"},
        {{10, 20, 30, 40}, 35.0f, "minimap_icon_3_of_4_star"},
        {{10, 20, 30, 40}, 45.0f, "minimap_icon_4_of_4_star"},
        {{}, 45.0f, "minimap_icon_0_of_3_star"},
    };
    for (case_t const& c : cases)
        EXPECT_EQ(gm::ChallengeStarIconName(Summary(c.thresholds, c.best)), c.icon) << c.thresholds.size();
}

// The missing count is the requirement minus the passes, stopping at 0. CountItemsBetween counts
// lifts first and challenges second, taking each requirement above the lower count and up to the
// higher one.
TEST(MinimapSkiPasses, MissingPassesAndWhatAChangeOfTheCountUnlocks) {
    game::ns_scene::SceneInfo info;
    for (int required : {3, 4, 6, 7}) {
        game::ChallengeInfo c;
        c.required_skipasses_ = required;
        c.name_ = "c" + std::to_string(required);
        info.challenges_.push_back(c);
    }
    for (int required : {0, 5}) {
        game::ns_sceneinfo_types::LiftInfo l;
        l.required_skipasses_ = required;
        info.lifts_.push_back(l);
    }
    EXPECT_EQ(gm::MissingSkiPassesForChallenge(3, info.challenges_, "c6"), 3u);
    // 6 - 7 must not wrap round in an unsigned number, so with more passes than needed the result
    // is 0.
    EXPECT_EQ(gm::MissingSkiPassesForChallenge(7, info.challenges_, "c6"), 0u);
    // A name that no challenge has also counts as nothing missing; it is not an error.
    EXPECT_EQ(gm::MissingSkiPassesForChallenge(0, info.challenges_, "nothing"), 0u);

    using counts = std::pair<std::uint64_t, std::uint64_t>;
    EXPECT_EQ(game::CountItemsBetween(info, 3, 6), (counts{1, 2}));  // lift 5; challenges 4 and 6, not 3
    // Swapping the counts gives the same result, so losing passes reports the same items as
    // gaining them.
    EXPECT_EQ(game::CountItemsBetween(info, 6, 3), (counts{1, 2}));
    // Challenge 4 is not counted, as nothing changes when both counts are the same.
    EXPECT_EQ(game::CountItemsBetween(info, 4, 4), (counts{0, 0}));
    // The lift that needs 0 passes is left out: it was open from the start, so no change of the
    // count can unlock it.
    EXPECT_EQ(game::CountItemsBetween(info, 0, 100), (counts{1, 4}));
}

}  // namespace

namespace {
namespace markers {

// A frame's named quads of a texture on a layer, and the alphas they carry.
std::vector<float> QuadAlphas(game::FrameInfo const& frame, std::size_t layer, std::string_view texture) {
    // The result is in draw order and is empty when the texture was not drawn. Only sprites_rgba
    // is searched, so the shadows, which go to sprites_alpha, are not mistaken for markers.
    std::vector<float> alphas;
    for (gfx::SpriteItem const& q : frame.layers_[layer].sprites_rgba)
        if (q.texture.view() == texture)
            alphas.push_back(q.color.w);
    return alphas;
}

// Holds a scene with one challenge and a camera above its gate. A test changes the members it
// needs and then calls Markers, which reads them anew each time.
class MapMarkers : public ::testing::Test {
protected:
    MapMarkers() {
        game::ChallengeInfo c;
        c.kind_ = 4;
        c.name_ = "far jump";
        // The requirement of 5 is the turning point of the tests: 3 passes leave 2 missing, and
        // exactly 5 are enough.
        c.required_skipasses_ = 5;
        c.thresholds_ = {10.0f, 20.0f, 30.0f};
        c.gates_ = {{{100, 100, 0}, {110, 100, 0}}};
        info_.challenges_ = {c};
        // The camera looks straight down, so the up vector has to be a level one; +z would be
        // parallel to the view and leave the picture's rotation undefined.
        camera_.SetPerspective({1280, 720}, {10, 5000}, {100, 100, 1000}, {100, 100, 0}, {0, 1, 0}, 40);
    }
    // Each call fills a new frame, so the locked and the open result can be held next to each
    // other without their sprites mixing.
    std::unique_ptr<game::FrameInfo> Markers(std::uint64_t collected, bool unlocked = true) {
        auto frame = std::make_unique<game::FrameInfo>();
        gm::AddMapMarkers(*frame, camera_, gm::make_wpos_to_mappos({0, 500}, 0.6f), {1280, 720}, 0.07f, 0,
                          {.info = info_,
                           .progress = progress_,
                           .highlight = highlight_,
                           .unlocked = unlocked,
                           .collected = collected});
        return frame;
    }

    // Has to outlive every call to Markers, since the "+2" and "New" texts are set while the frame
    // is being filled.
    test::ScopedFonts fonts_{{test::MakeFont("staatliches", test::AsciiGlyphs({.width = 8, .xadvance = 9}))}};
    game::ns_scene::SceneInfo info_;
    game::SceneAchievements progress_;
    gm::highlight_t highlight_;
    math::Camera camera_;
};

TEST_F(MapMarkers, AChallengeShortOfSkiPassesIsHalfSeenUnderALockWithItsCount) {
    auto const locked = Markers(3);
    EXPECT_EQ(QuadAlphas(*locked, 1, "challenge_distance"), (std::vector<float>{0.5f}));
    // The lock takes the place of the stars and shares the icon's alpha of 0.5, and so does the
    // text in it.
    EXPECT_EQ(QuadAlphas(*locked, 2, "minimap_icon_lock"), (std::vector<float>{0.5f}));
    EXPECT_TRUE(QuadAlphas(*locked, 2, "minimap_icon_0_of_3_star").empty());
    ASSERT_EQ(locked->layers_[2].texts.size(), 1u);  // "+2" in the lock
    EXPECT_FLOAT_EQ(locked->layers_[2].texts[0].alpha, 0.5f);

    auto const open = Markers(5);
    EXPECT_EQ(QuadAlphas(*open, 1, "challenge_distance"), (std::vector<float>{1.0f}));
    EXPECT_TRUE(QuadAlphas(*open, 2, "minimap_icon_lock").empty());
    EXPECT_EQ(QuadAlphas(*open, 2, "minimap_icon_0_of_3_star"), (std::vector<float>{1.0f}));
    EXPECT_EQ(open->layers_[2].texts.size(), 1u);  // "New": never opened

    // Once opened it is no longer new.
    progress_.cname_to_num_starts_["far jump"] = 1;
    EXPECT_TRUE(Markers(5)->layers_[2].texts.empty());
}

TEST_F(MapMarkers, ALockedMountainShowsNoChallengeOrLift) {
    game::ns_sceneinfo_types::LiftInfo lift;
    lift.linear_curve_ = {{0, 0, 0}, {0, 50, 10}, {0, 100, 20}};
    info_.lifts_ = {lift};
    // Ten passes are more than the challenge needs, so only the unlocked flag can be what hides
    // it.
    auto const frame = Markers(10, false);
    for (std::size_t layer : {1u, 2u})
        EXPECT_TRUE(frame->layers_[layer].sprites_rgba.empty()) << layer;
    // Unlocked, the lift has its icon and a dot at each end.
    auto const open = Markers(10, true);
    // The curve has three points but only its two ends get a dot.
    EXPECT_EQ(QuadAlphas(*open, 1, "minimap_icon_dot").size(), 2u);
}

// The other players' markers: square in pixels at 0.03 of the screen width whatever the screen, centred
// where the camera shows each player, in its colour halfway to white at the page's alpha, on the top
// layer and with no shadow.
TEST(MapParticipantMarkers, EachPlayerIsAFixedSquareInItsLightenedColour) {
    struct case_t {
        math::Vec2<int> screen;
        game::client_uid_t uid;
        Vec3<float> colour;  // ParticipantColor(uid) moved 50 % toward white
    };
    case_t const cases[] = {
        {{1280, 720}, 0, {0.75f, 0.5f, 0.5f}},       // (0.5, 0, 0)
        {{720, 1280}, 7, {0.955f, 0.785f, 0.535f}},  // (0.91, 0.57, 0.07)
        {{2048, 1536}, 2, {0.63f, 0.51f, 0.76f}},    // (0.26, 0.02, 0.52)
    };
    // With this conversion the players' height of -10 becomes (-10 + 10) x 0.6 = 0, the height the
    // camera looks at. That puts the first player exactly in the middle of the screen.
    auto const to_map = gm::make_wpos_to_mappos({0, 500}, 0.6f);
    // Landscape, portrait and a squarer screen are tried, since a mistake in the aspect would not
    // show on a square one.
    for (case_t const& c : cases) {
        math::Camera camera;
        camera.SetPerspective({static_cast<float>(c.screen.x), static_cast<float>(c.screen.y)}, {10, 5000}, {100, 100, 1000}, {100, 100, 0}, {0, 1, 0}, 40);
        // One player under the camera, one to its east (+x, to the right on the screen).
        std::vector<gm::map_participant_t> const players{{c.uid, {100, 100, -10}}, {c.uid, {150, 100, -10}}};
        game::FrameInfo frame;
        gm::AddParticipantMarkers(frame, camera, to_map, c.screen, 0.6f, players);
        auto const& sprites = frame.layers_[3].sprites_red;
        ASSERT_EQ(sprites.size(), 2u) << c.screen.x;
        for (std::size_t layer = 0; layer < 3; ++layer)
            EXPECT_TRUE(frame.layers_[layer].sprites_red.empty() && frame.layers_[layer].sprites_alpha.empty() &&
                        frame.layers_[layer].sprites_rgba.empty())
                << "a shadow on layer " << layer;
        gfx::SpriteItem const& under = sprites[0];
        EXPECT_EQ(under.texture.view(), "multiplayer_participant_r");
        float const aspect = static_cast<float>(c.screen.x) / static_cast<float>(c.screen.y);
        // Half of 0.03 on each side of the centre.
        EXPECT_NEAR(under.destination.x0, 0.5f - 0.015f, 1e-4f);
        EXPECT_NEAR(under.destination.x1, 0.5f + 0.015f, 1e-4f);
        // The height is a fraction of the screen height and so needs the aspect: on 1280 x 720 it
        // is 0.03 x 1.778 = 0.0533, which is 38.4 pixels, the same as 0.03 x 1280.
        EXPECT_NEAR(under.destination.y1 - under.destination.y0, 0.03f * aspect, 1e-4f);
        EXPECT_NEAR(0.5f * (under.destination.y0 + under.destination.y1), 0.5f, 1e-4f);
        EXPECT_NEAR(under.color.x, c.colour.x, 1e-5f);
        EXPECT_NEAR(under.color.y, c.colour.y, 1e-5f);
        EXPECT_NEAR(under.color.z, c.colour.z, 1e-5f);
        // The alpha is the one passed in; lightening changes only the three colour parts.
        EXPECT_FLOAT_EQ(under.color.w, 0.6f);
        EXPECT_EQ(under.rotation, 0.0f);
        gfx::SpriteItem const& east = sprites[1];
        EXPECT_GT(east.destination.x0, under.destination.x1);
        EXPECT_NEAR(east.destination.x1 - east.destination.x0, 0.03f, 1e-5f);  // no smaller for being off-centre
    }
}

// The map shows every other client of the room once its rider has been posed, never the local one.
TEST(MapParticipantMarkers, OnlyOtherPlayersWithAShownPoseArePlaced) {
    game::MultiplayerSession room;
    // 3 is the local client, 5 another player that is ready, and 9 another player without a
    // snapshot.
    for (game::client_uid_t id : {3u, 5u, 9u}) {
        game::ParticipantFrame& f = room.FindOrAddFrame(id);
        // 9 gets a position as well, so a valid looking position alone must not be enough to put a
        // player on the map.
        f.shown_position = {static_cast<float>(id), 1, 2};
        if (id != 9)
            f.snapshots.emplace_back();  // 9's first frame came in, its rider is not shown yet
    }
    std::vector<gm::map_participant_t> const players = gm::MapParticipants(room, 3);
    ASSERT_EQ(players.size(), 1u);
    EXPECT_EQ(players[0].uid, 5u);
    EXPECT_EQ(players[0].position, (Vec3<float>{5, 1, 2}));
}

}  // namespace markers
}  // namespace
