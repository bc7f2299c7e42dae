#include "game_src/general_handlers/playbuttons/play_buttons_multiplayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <optional>
#include <vector>

#include "game_src/events/event_history.h"
#include "game_src/events/game_event.h"
#include "game_src/general_handlers/playbuttons/play_buttons_render.h"
#include "game_src/multiplayer/multiplayer_session.h"
#include "game_src/scene/scene_info.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/session/session_state.h"
#include "game_src/session_fixture.h"
#include "math_src/marray.h"

namespace {

using V2 = math::Vec2<float>;

game::ChallengeInfo Challenge(std::uint8_t kind, std::uint8_t trial, std::uint8_t mode) {
    game::ChallengeInfo c;
    c.kind_ = kind;
    c.is_trial_ = trial;
    c.multiplayer_mode_ = mode;
    return c;
}

struct participant_case_t {
    std::uint32_t id = 0;
    std::optional<std::uint32_t> challenge;  // the index of the challenge it reports
};

participant_case_t Participant(std::uint32_t id, std::optional<std::uint32_t> challenge = std::nullopt) {
    return {id, challenge};
}

// Each participant reports a challenge whose record gives its index, as a shared challenge's would.
game::SceneParticipants Room(std::vector<participant_case_t> const& participants,
                             std::vector<std::uint32_t> order = {}) {
    game::SceneParticipants room;
    for (auto const& p : participants) {
        room.insert_client(p.id);
        if (p.challenge) {
            std::uint64_t const id = 1000u + *p.challenge;
            room.challenges_[id].challenge_index = *p.challenge;
            room.client_challenges_[p.id] = id;
        }
    }
    room.room_order_ = std::move(order);
    return room;
}

TEST(RandomRoomChallenge, TheLeastRunEligibleChallengesWithoutTheNewestParticipantsOne) {
    // 0: room only; 1: alone only; 2: a plain gate race; 3: a trick challenge; 4: a gate trial;
    // 5: room or alone, whatever its kind.
    std::vector<game::ChallengeInfo> const challenges = {Challenge(1, 0, 2), Challenge(1, 0, 1), Challenge(1, 0, 0),
                                                         Challenge(2, 0, 0), Challenge(1, 1, 0), Challenge(2, 0, 3)};
    EXPECT_TRUE(game::IsRandomRoomChallenge(challenges[0]));
    EXPECT_FALSE(game::IsRandomRoomChallenge(challenges[1]));
    EXPECT_TRUE(game::IsRandomRoomChallenge(challenges[2]));
    EXPECT_FALSE(game::IsRandomRoomChallenge(challenges[3]));
    EXPECT_FALSE(game::IsRandomRoomChallenge(challenges[4]));
    EXPECT_TRUE(game::IsRandomRoomChallenge(challenges[5]));

    struct Case {
        char const* what;
        std::vector<participant_case_t> participants;
        std::vector<std::uint32_t> order;
        std::vector<std::uint32_t> expected;
    };
    std::vector<Case> const cases = {
        {"nobody runs anything: every eligible one", {Participant(5), Participant(9)}, {5, 9}, {0, 2, 5}},
        {"the least run ones", {Participant(5, 0), Participant(9, 0), Participant(11, 2)}, {}, {5}},
        {"not the one the newest participant runs", {Participant(5, 2), Participant(9, 5)}, {5, 9}, {0}},
        {"the newest one's challenge left out of the least run", {Participant(5, 0), Participant(9, 2), Participant(11, 5)},
         {11}, {0, 2}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(game::RandomChallengeCandidates(challenges, Room(c.participants, c.order)), c.expected);
    }
    std::vector<game::ChallengeInfo> const none_eligible = {Challenge(1, 0, 1), Challenge(2, 0, 0)};
    EXPECT_TRUE(game::RandomChallengeCandidates(none_eligible, Room({Participant(5)})).empty());
}

// The dice button on a mountain whose only room challenge is the one the newest rider runs: nothing
// is offered, and nothing is picked from the empty list; with one left, that one is proposed.
TEST(RandomRoomChallenge, AProposalWithNothingLeftToOfferRaisesNothing) {
    test::SessionFixture s;
    auto info = std::make_unique<game::ns_scene::SceneInfo>();
    info->challenges_ = {Challenge(1, 0, 1), Challenge(1, 0, 2)};
    s.immortal().scene_info_ = std::move(info);
    auto room = std::make_unique<game::MultiplayerSession>();
    room->participants_ = Room({Participant(5), Participant(9, 1)}, {5, 9});
    room->participants_.local_id_ = 5;
    s.state().multiplayer_ = std::move(room);
    auto frame = s.Frame(1.0f);
    EXPECT_TRUE(s.Raised([&] { game::ProposeRandomChallenge(frame->info, frame->mutator); }).empty());

    s.state().multiplayer_->participants_ = Room({Participant(5), Participant(9)}, {5, 9});
    auto again = s.Frame(2.0f);
    std::vector<game::GameEvent> const raised =
        s.Raised([&] { game::ProposeRandomChallenge(again->info, again->mutator); });
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_EQ(raised[0].Payload<game::EEvent::Participant>().challenge, 1u);
}

TEST(WarpToParticipant, TheNextByIdWrappingRoundAndTheFirstForAnUnknownId) {
    std::vector<std::uint32_t> const ids = {7, 12, 30};
    struct Case {
        std::uint32_t last;
        std::uint32_t expected;
    };
    for (Case const c : {Case{0, 7}, Case{7, 12}, Case{12, 30}, Case{30, 7}, Case{8, 7}}) {
        SCOPED_TRACE(c.last);
        EXPECT_EQ(game::NextWarpTarget(ids, c.last), c.expected);
    }
    // A participant with id 0: the first warp goes to the one after it.
    EXPECT_EQ(game::NextWarpTarget(std::vector<std::uint32_t>{0, 4}, 0), 4u);
    EXPECT_EQ(game::NextWarpTarget({}, 0), std::nullopt);
}

TEST(WarpToParticipant, ThePlaceLiesBehindTheTargetOnAFreeCellElseOneMetreAhead) {
    std::vector<float> const random = {0.0f, 0.0f, 1.0f, 1.0f, 0.5f, 0.5f, 0.25f, 0.75f};
    V2 const target{100.0f, 50.0f};
    V2 const heading{0.0f, 3.0f};  // riding towards +y
    math::marray_bool const open;  // no grid: nothing blocked
    for (std::uint64_t start = 0; start < random.size(); start += 2) {
        std::uint64_t cursor = start;
        V2 const place = game::WarpPlace(target, heading, open, {0.0f, 0.0f}, {200.0f, 200.0f}, random, cursor);
        EXPECT_EQ(cursor, start + 2);
        V2 const offset = place - target;
        float const r = std::hypot(offset.x, offset.y);
        EXPECT_GE(r, 2.0f - 1e-4f);
        EXPECT_LE(r, 3.5f + 1e-4f);
        // Within 60 degrees of straight behind (-y).
        EXPECT_LE(std::acos(std::clamp(-offset.y / r, -1.0f, 1.0f)), std::numbers::pi_v<float> / 3.0f + 1e-4f);
    }

    // Every cell blocked: fifty candidates tried, two numbers each, then one metre ahead.
    math::marray_bool blocked(math::marray_size_t{4, 4});
    for (std::int32_t y = 0; y < 4; ++y)
        for (std::int32_t x = 0; x < 4; ++x)
            blocked.set(x, y, true);
    std::uint64_t cursor = 0;
    V2 const ahead = game::WarpPlace(target, heading, blocked, {0.0f, 0.0f}, {200.0f, 200.0f}, random, cursor);
    EXPECT_EQ(cursor, 100u);
    EXPECT_NEAR(ahead.x, 100.0f, 1e-5f);
    EXPECT_NEAR(ahead.y, 51.0f, 1e-5f);
    // A target standing still counts as heading +y.
    cursor = 0;
    V2 const still = game::WarpPlace(target, {0.0f, 0.0f}, blocked, {0.0f, 0.0f}, {200.0f, 200.0f}, random, cursor);
    EXPECT_NEAR(still.y, 51.0f, 1e-5f);

    // Only the cell the first candidate falls in is blocked: the second candidate is taken. The
    // first (u = v = 0) lies 2 m away, 60 degrees off the reverse heading towards -x, at about
    // (98.3, 49); the second (u = v = 1) 3.5 m away, 60 degrees off towards +x.
    math::marray_bool one(math::marray_size_t{201, 201});
    one.set(98, 49, true);
    cursor = 0;
    V2 const second = game::WarpPlace(target, heading, one, {0.0f, 0.0f}, {200.0f, 200.0f}, random, cursor);
    EXPECT_EQ(cursor, 4u);
    EXPECT_NEAR(second.x, 100.0f + 3.5f * std::sqrt(3.0f) / 2.0f, 1e-4f);
    EXPECT_NEAR(second.y, 48.25f, 1e-4f);
}

TEST(FollowParticipant, TheNextOtherThanTheLocalOneWrappingRound) {
    std::vector<std::uint32_t> const ids = {3, 5, 8, 13};
    struct Case {
        std::uint32_t current;
        std::optional<std::uint32_t> expected;
    };
    for (Case const c : {Case{3, 8}, Case{8, 13}, Case{13, 3}, Case{0, 3}, Case{5, 3}}) {
        SCOPED_TRACE(c.current);
        EXPECT_EQ(game::NextFollowedParticipant(ids, 5, c.current), c.expected);
    }
    std::vector<std::uint32_t> const alone = {5};
    EXPECT_EQ(game::NextFollowedParticipant(alone, 5, 0), std::nullopt);
}

TEST(ParticipantsBadge, OnTheRewindAloneBesideItInARoomCloserWithTheTelescope) {
    math::Rect<float> const rewind{0.02f, 0.1f, 0.06f, 0.2f};
    EXPECT_EQ(game::ParticipantsRect(rewind, false, true), rewind);
    math::Rect<float> const room = game::ParticipantsRect(rewind, true, false);
    EXPECT_NEAR(room.x0, 0.07f, 1e-6f);
    EXPECT_NEAR(room.x1, 0.11f, 1e-6f);
    EXPECT_EQ(room.y0, rewind.y0);
    math::Rect<float> const telescope = game::ParticipantsRect(rewind, true, true);
    EXPECT_NEAR(telescope.x0, 0.03f, 1e-6f);
}

TEST(WeaponButtons, SizeAndColourFollowTheEnergyAndTheCharge) {
    game::weapon_colours_t const colours{.no_energy = {0, 0, 0, 1},
                                         .has_energy = {1, 1, 1, 1},
                                         .min_power = {0, 1, 0, 1},
                                         .max_power = {1, 0, 0, 1}};
    float const now = 10.0f;
    // Low energy: both shrink with it and show the no-energy colour, held or not.
    game::WeaponTriggerState low{.charge = 1.5f, .press_a = now - 0.5f};
    auto const l = game::WeaponButtonLooks(low, now, 0.1f, colours);
    EXPECT_NEAR(l.left.size, 0.075f, 1e-6f);
    EXPECT_NEAR(l.right.size, 0.075f, 1e-6f);
    EXPECT_EQ(l.left.colour, colours.no_energy);

    // Ready, the left one held half a second: eased 0.75, so 1.2375 of the size, 3/4 towards max power.
    game::WeaponTriggerState ready{.charge = 6.0f, .press_a = now - 0.5f};
    auto const r = game::WeaponButtonLooks(ready, now, 0.1f, colours);
    EXPECT_TRUE(r.left.active);
    EXPECT_NEAR(r.left.size, 0.12375f, 1e-6f);
    EXPECT_NEAR(r.left.colour.x, 0.75f, 1e-6f);
    EXPECT_NEAR(r.left.colour.y, 0.25f, 1e-6f);
    EXPECT_FALSE(r.right.active);
    EXPECT_NEAR(r.right.size, 0.1f, 1e-6f);
    EXPECT_EQ(r.right.colour, colours.has_energy);

    // Both held: both take the longer hold, capped at 1 s.
    game::WeaponTriggerState both{.charge = 9.0f, .press_a = now - 0.2f, .press_b = now - 3.0f};
    auto const b = game::WeaponButtonLooks(both, now, 0.1f, colours);
    EXPECT_NEAR(b.left.size, 0.13f, 1e-6f);
    EXPECT_NEAR(b.right.size, 0.13f, 1e-6f);
}

TEST(WeaponButtons, EachEnergyPipFillsWithItsShotAndTheChargingOneSpins) {
    float const now = 4.0f;
    game::WeaponTriggerState idle{.charge = 4.5f};
    struct Case {
        int pip;
        float scale;
    };
    // Full, half, empty: 0.85, 0.55 and 0.25 of the square, times 0.8.
    for (Case const c : {Case{1, 0.68f}, Case{2, 0.44f}, Case{3, 0.2f}}) {
        SCOPED_TRACE(c.pip);
        game::energy_pip_t const p = game::EnergyPip(idle, now, c.pip);
        EXPECT_NEAR(p.scale, c.scale, 1e-5f);
        EXPECT_FALSE(p.spinning);
        EXPECT_NEAR(p.alpha_factor, 1.0f, 1e-6f);
    }
    // Charging half a second: only the pip whose range holds the energy gains it and spins.
    game::WeaponTriggerState charging{.charge = 4.5f, .press_b = now - 0.5f};
    game::energy_pip_t const second = game::EnergyPip(charging, now, 2);
    EXPECT_TRUE(second.spinning);
    EXPECT_NEAR(second.scale, 0.68f, 1e-5f);
    EXPECT_NEAR(second.alpha_factor, 2.25f, 1e-5f);
    EXPECT_FALSE(game::EnergyPip(charging, now, 1).spinning);
    // An energy right at a pip's upper end belongs to that pip.
    game::WeaponTriggerState at_three{.charge = 3.0f, .press_a = now - 1.0f};
    EXPECT_TRUE(game::EnergyPip(at_three, now, 1).spinning);
    EXPECT_FALSE(game::EnergyPip(at_three, now, 2).spinning);
}

}  // namespace
