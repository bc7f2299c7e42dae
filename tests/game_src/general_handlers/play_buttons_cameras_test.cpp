/*
 * Checks how the telescope of a shared room picks the point it watches, and where its eye then
 * stands and looks. Small value types describe a room, MakeRoom turns one into a real session, and
 * TelescopeTarget is asked for a target on a one-challenge course. AimTelescope is tested on its
 * own with given targets and anchors over flat ground. Both functions take the ground height as a
 * callable, so no scene terrain has to be loaded.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <optional>
#include <vector>

#include "game_src/general_handlers/playbuttons/play_buttons_state.h"
#include "game_src/multiplayer/multiplayer_session.h"
#include "game_src/scene/scene_info.h"

namespace {

using V2 = math::Vec2<float>;
using V3 = math::Vec3<float>;

void ExpectNearVec(V3 a, V3 b, char const* what) {
    EXPECT_NEAR(a.x, b.x, 1e-3f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-3f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-3f) << what;
}

// Falls 0.2 m per metre towards +y, which puts the ground at y = 100 at -20, the height of the
// course's second gate.
float Valley(V2 p) {
    return -0.2f * p.y;
}

struct rider_t {
    game::client_uid_t id = 0;
    V3 at;
    std::optional<std::uint32_t> challenge;  // the index of the challenge it runs
};

rider_t Rider(game::client_uid_t id, V3 at, std::optional<std::uint32_t> challenge = std::nullopt) {
    return {id, at, challenge};
}

struct room_t {
    std::vector<rider_t> riders;
    game::client_uid_t followed = 0;
    std::uint32_t flags = 0;
};

room_t Room(std::vector<rider_t> riders) {
    return {std::move(riders)};
}

// The local rider is 1; the others are shown where they ride. A rider running challenge i reports a
// shared challenge whose record names index i.
std::unique_ptr<game::MultiplayerSession> MakeRoom(room_t const& r) {
    // Records are keyed by 100 plus the index, so a key mistaken for an index would miss the
    // one-entry course. Riders on the same challenge share one record.
    auto session = std::make_unique<game::MultiplayerSession>();
    game::SceneParticipants& room = session->participants_;
    room.local_id_ = 1;
    for (rider_t const& p : r.riders) {
        room.insert_client(p.id);
        if (p.challenge) {
            room.challenges_[100u + *p.challenge].challenge_index = *p.challenge;
            room.client_challenges_[p.id] = 100u + *p.challenge;
        }
        // The local rider gets no frame, so the position given for it in a case has no effect.
        if (p.id != room.local_id_)
            session->FindOrAddFrame(p.id).shown_position = p.at;
    }
    room.telescope_followed_id_ = r.followed;
    room.flags_ = r.flags;
    return session;
}

std::vector<game::ChallengeInfo> Course() {
    game::ChallengeInfo c;
    c.gates_ = {{{0, 0, 0}, {10, 0, 0}}, {{0, 100, -20}, {10, 100, -20}}, {{0, 200, -40}, {10, 200, -42}}};
    return {c};
}

TEST(PlayButtonsTelescope, TheTargetIsTheFollowedOrTheLeadingRacer) {
    // The centre of the last gate: its ends lie at -40 and -42, hence -41.
    V3 const finish{5, 200, -41};
    struct Case {
        char const* what;
        room_t room;
        std::uint8_t state;
        std::optional<V3> want;
    };
    // Both helpers take the room by value, so a case can alter it without changing the rooms
    // shared with other cases.
    auto followed = [](room_t room, game::client_uid_t id) {
        room.followed = id;
        return room;
    };
    auto mode = [](room_t room, std::uint32_t flags) {
        room.flags = flags;
        return room;
    };
    room_t const three =
        Room({Rider(1, {0, 0, 0}, 0), Rider(2, {7, 7, 7}), Rider(3, {9, 9, 9})});
    // Rider 2 is 3 m from the finish and counts as done, and rider 4 is 20 m away but on challenge
    // 1. Of riders 3 and 5, at 50 m and 80 m, the nearer one wins.
    room_t const racing =
        Room({Rider(1, {0, 0, 0}, 0), Rider(2, finish + V3{0, -3, 0}, 0), Rider(3, finish + V3{0, -50, 0}, 0),
              Rider(4, finish + V3{0, -20, 0}, 1), Rider(5, finish + V3{0, -80, 0}, 0)});
    // The local rider runs nothing here, so the result depends on whose challenge sets the course:
    // flags 0 finds rider 2, flags 1 finds no target.
    room_t const newest =
        Room({Rider(1, {0, 0, 0}), Rider(2, finish + V3{0, -50, 0}, 0), Rider(3, finish + V3{0, -90, 0}, 0)});
    Case const cases[] = {
        {"alone: steered by hand", three, 0, std::nullopt},
        {"following the chosen one", followed(three, 3), 2, V3{9, 9, 9}},
        {"the chosen one left", followed(three, 8), 2, V3{7, 7, 7}},
        {"never the local rider", followed(three, 1), 2, V3{7, 7, 7}},
        {"nobody else", Room({Rider(1, {0, 0, 0})}), 2, std::nullopt},
        {"the racer nearest the finish, not within 5 m", mode(racing, 1), 1, finish + V3{0, -50, 0}},
        {"the room's newest sets the course", mode(newest, 0), 1, finish + V3{0, -50, 0}},
        {"the local rider sets it in mode 1", mode(newest, 1), 1, std::nullopt},
        {"nobody racing: the course's middle",
         mode(Room({Rider(1, {0, 0, 0}, 0), Rider(2, finish + V3{0, -2, 0}, 0)}), 1), 1,
         V3{5, 100, Valley({5, 100}) + 10}},
        {"a challenge the scene lacks", mode(Room({Rider(1, {0, 0, 0}, 7), Rider(2, {1, 1, 1}, 7)}), 1), 1,
         std::nullopt},
    };
    std::vector<game::ChallengeInfo> const course = Course();
    for (Case const& c : cases) {
        std::optional<V3> const target = game::TelescopeTarget(*MakeRoom(c.room), course, c.state, Valley);
        // Has to stop the test on a mismatch, because the comparison below dereferences the
        // expected value whenever a target came back.
        ASSERT_EQ(target.has_value(), c.want.has_value()) << c.what;
        if (target)
            ExpectNearVec(*target, *c.want, c.what);
    }
}

TEST(PlayButtonsTelescope, ItStandsWithinEightyMetresAboveTheTargetAndLooksBelowIt) {
    constexpr float kPi = std::numbers::pi_v<float>;
    struct Case {
        char const* what;
        V3 target;
        V3 anchor;
        V3 eye;
    };
    auto const flat = [](V2) { return 0.0f; };
    // The eye ends up no more than 80 m out horizontally and at least 25 m above the target. In
    // the first case the anchor is 300 m out at height 100, so the eye comes in to y = 80 and
    // rises to 125.
    Case const cases[] = {
        {"far: pulled to 80 m", {0, 0, 100}, {0, 300, 100}, {0, 80, 125}},
        {"far and low: 25 m over the snow", {0, 0, 0}, {0, -200, 0}, {0, -80, 25}},
        {"near: the anchor", {0, 0, 0}, {30, 40, 50}, {30, 40, 50}},
        {"near and low: raised over the target", {0, 0, 0}, {30, 40, 10}, {30, 40, 25}},
        {"at the anchor", {5, 5, 5}, {5, 5, 5}, {5, 5, 30}},
    };
    for (Case const& c : cases) {
        game::telescope_aim_t const aim = game::AimTelescope(c.target, c.anchor, flat);
        ExpectNearVec(aim.eye, c.eye, c.what);
        // The aim point is 20 m under the target and the eye at least 25 m over it, so this vector
        // is at least 45 m long and the division by its length is defined.
        V3 const look = c.target - V3{0, 0, 20} - aim.eye;
        float const len = math::length(look);
        // Pitch is measured from straight up. Comparing directions instead of angles also covers
        // the last case, which looks straight down and where yaw has no meaning.
        V3 const view{std::sin(aim.pitch) * std::cos(aim.yaw), std::sin(aim.pitch) * std::sin(aim.yaw),
                      std::cos(aim.pitch)};
        ExpectNearVec(view, look / len, c.what);
    }
    // Looking north from due south, 45 degrees down.
    game::telescope_aim_t const aim = game::AimTelescope({0, 0, 0}, {0, -45, 25}, flat);
    // The eye stays at the anchor, so the look vector is (0, 45, -45): yaw points along +y, and
    // pitch is 90 + 45 degrees from the vertical.
    EXPECT_NEAR(aim.yaw, kPi / 2, 1e-5f);
    EXPECT_NEAR(aim.pitch, 3 * kPi / 4, 1e-5f);
}

}  // namespace
