// The weapon and contact events that travel in the player frames: what a sender puts in, and what a
// receiver raises from them, once each, only from their owner, within each client's budget.

#include "game_src/multiplayer/replicated_events.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "game_src/events/event_history.h"

namespace {

using namespace game;
using enum EEvent;
using V3 = math::Vec3<float>;

// The two clients in these tests: kPeer sends the frames that are replicated, and kLocal is the
// game that receives them.
constexpr client_uid_t kLocal = 7;
constexpr client_uid_t kPeer = 9;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

peer_weapon_limits_t const kLimits{.world_min = {-500.0f, -500.0f}, .world_max = {500.0f, 500.0f}};

// Velocity, kind and charge are fixed at values the gate accepts; the default place is within
// kLimits as well.
GameEvent Fired(std::uint64_t id, client_uid_t owner, float time, V3 at = {10, 20, 30}) {
    GameEvent e;
    MakeEventBulletFired(e, at, {40, 0, 0}, id, owner, 1, kPeer, 1, time, 0.5f);
    return e;
}

// The 64-bit ids are split into 32-bit words, the low half first. The rider in the fifth word is
// what target_client() reads back after the trip.
GameEvent Hit(std::uint64_t bullet, std::uint64_t hit, client_uid_t rider, float time) {
    ns_events::client_words_t words;
    words.words = {static_cast<std::uint32_t>(bullet), static_cast<std::uint32_t>(bullet >> 32),
                   static_cast<std::uint32_t>(hit), static_cast<std::uint32_t>(hit >> 32), rider, 0u};
    GameEvent e;
    FillEvent<BulletHit>(e, time, {11, 21, 31}, std::move(words));
    return e;
}

// One of each kind of event, owned by `owner` (a slap of `owner` names it as the rider slapped).
std::vector<GameEvent> OneOfEach(client_uid_t owner, float time, std::uint64_t base) {
    // The offsets from base tie the events together: base + 1 is the snowball that the slap and
    // the hit name, and base + 5 the swing that the slap of the rider names. Bases 100 apart keep
    // the ids of separate batches from meeting.
    std::vector<GameEvent> out;
    out.push_back(Fired(base + 1, owner, time));
    GameEvent& sent = out.emplace_back();
    MakeEventBulletSentBack(sent, {12, 22, 32}, {0, -30, 0}, base + 1, base + 2, owner, time);
    out.push_back(Hit(base + 1, base + 3, owner, time));
    GameEvent& placed = out.emplace_back();
    MakeEventObstaclePlaced(placed, base + 4, 2, owner, time, {1, 2, 3, 0, 1, 0.5f});
    GameEvent& swing = out.emplace_back();
    MakeEventPoleSwingAnnounced(swing, owner, static_cast<std::uint32_t>(base + 5), 1, time, {5, 5, 5}, {6, 6, 6});
    // The swinger is 3 and the owner is the rider slapped, because such an event travels in the
    // frame of the one who was slapped.
    GameEvent& slapped = out.emplace_back();
    MakeEventPlayerSlapped(slapped, static_cast<std::uint32_t>(base + 5), static_cast<std::uint32_t>(base + 6), 3,
                           owner, time, {7, 7, 7});
    return out;
}

// A history whose events were pushed at the given times.
void Record(EventHistory& h, std::vector<GameEvent> const& events, float time) {
    // The events must be pushed before AdvanceFrame, which makes them the ones ThisFrame()
    // returns; the test of this game's own events relies on that.
    for (GameEvent const& e : events)
        h.PushEventCopy(e);
    h.AdvanceFrame(time);
}

// Without a finder the throws go out as they were recorded, since there is no current position to
// move them towards.
PlayerFrameMessage Collected(EventHistory const& h, client_uid_t uid, float now, find_bullet_fn const& find = {}) {
    PlayerFrameMessage m;
    m.client_uid = uid;
    m.sender_time = now;
    CollectOwnEvents(h, uid, now, find, m);
    return m;
}

std::vector<EEvent> TypesOf(std::vector<GameEvent> const& events) {
    std::vector<EEvent> out;
    for (GameEvent const& e : events)
        out.push_back(e.type);
    return out;
}

TEST(ReplicatedEvents, OwnEventsOfTheLastThreeSecondsTravelAndAreRaisedOnceEachByTheReceiver) {
    // At 4.5 the events of 1.0 are 3.5 s old and left out, while those of 3.0 are 1.5 s old and
    // sent. The batch of 3.5 is recent enough and fails by its owner alone, so each list ends up
    // with one element.
    EventHistory sender;
    Record(sender, OneOfEach(kPeer, 1.0f, 100), 1.0f);   // too old by the time the frame is built
    Record(sender, OneOfEach(kPeer, 3.0f, 200), 3.0f);
    Record(sender, OneOfEach(kLocal, 3.5f, 300), 3.5f);  // another client's: not sent by kPeer
    PlayerFrameMessage const frame = Collected(sender, kPeer, 4.5f);
    ASSERT_EQ(frame.bullets_fired.size(), 1u);
    EXPECT_EQ(frame.bullets_fired[0].bullet_id, 201u);
    EXPECT_EQ(frame.bullets_fired[0].extra, std::optional<std::uint32_t>(kPeer));
    EXPECT_EQ(frame.bullets_hit_player.at(0).hit_id, 203u);
    EXPECT_EQ(frame.players_slapped.at(0).swinger, 3u);
    EXPECT_EQ(frame.players_slapped.at(0).slapped, kPeer);
    for (std::size_t n : {frame.bullets_slapped.size(), frame.bullets_hit_player.size(), frame.obstacles.size(),
                          frame.pole_swings.size(), frame.players_slapped.size()})
        EXPECT_EQ(n, 1u);

    // Across the wire to a receiver that sees the same frame twenty times.
    std::string buffer(kPlayerFrameBuffer, '\0');
    // PackPlayerFrame returns the length it used, so the view to unpack covers the packed bytes
    // and not the rest of the buffer.
    std::optional<PlayerFrameMessage> const received =
        UnpackPlayerFrame({buffer.data(), PackPlayerFrame(frame, buffer)});
    ASSERT_TRUE(received);
    // Both objects must live across frames: the keys remember which events were raised, and the
    // gate holds the owners and budgets. Fresh ones for each frame would raise every repeat again.
    replicated_keys_t keys;
    PeerWeaponGate gate(kLimits);
    // The throw comes first in the result, as the gate must know a snowball before it accepts the
    // slap and the hit that name it. The events take the receiver's time, 50, and not the sender's
    // 3.0, since the two clocks are unrelated.
    replication_t const first = ReplicatePeerEvents(*received, 50.0f, keys, gate);
    EXPECT_EQ(TypesOf(first.events), (std::vector<EEvent>{BulletFired, BulletSentBack, BulletHit, ObstaclePlaced,
                                                          PoleSwingAnnounced, PlayerSlapped}));
    EXPECT_EQ(first.refused, 0u);
    for (GameEvent const& e : first.events)
        EXPECT_EQ(e.time, 50.0f) << static_cast<int>(e.type);
    EXPECT_EQ(first.events[0].PayloadIf<BulletFired>()->owner, kPeer);
    EXPECT_EQ(first.events[0].position, (V3{10, 20, 30}));
    EXPECT_EQ(first.events[2].PayloadIf<BulletHit>()->target_client(), kPeer);
    EXPECT_EQ(first.events[3].PayloadIf<ObstaclePlaced>()->values[5], 0.5f);
    // Of the two points the swing was made with, the second one is the one that arrives.
    EXPECT_EQ(first.events[4].PayloadIf<PoleSwingAnnounced>()->position, (V3{6, 6, 6}));
    EXPECT_EQ(first.events[5].PayloadIf<PlayerSlapped>()->sender, 3u);
    // The repeats come 16 ms apart, up to about 0.29 s later, and add nothing because the first
    // pass left a key for each event.
    for (int i = 0; i < 19; ++i)
        EXPECT_TRUE(ReplicatePeerEvents(*received, 50.0f + 0.016f * i, keys, gate).events.empty());
}

TEST(ReplicatedEvents, ASnowballInFlightIsSentMostOfTheWayToWhereItIsNow) {
    EventHistory h;
    Record(h, {Fired(5, kLocal, 2.0f, {0, 0, 10})}, 2.0f);
    // Answers for snowball 5 alone, so a lookup under another id would send the throw unmoved and
    // fail the checks below.
    auto const find = [](std::uint64_t id) -> std::optional<bullet_now_t> {
        if (id != 5)
            return std::nullopt;
        return bullet_now_t{.position = {100, 0, 10}, .velocity = {0, 40, 0}};
    };
    // The element is taken nine tenths of the way from the throw to now: time 2 + 0.9 * 1 = 2.9, x
    // 0.9 * 100 = 90, and velocity 0.1 * 40 = 4 in x with 0.9 * 40 = 36 in y. Time, place and
    // velocity must move together to describe one flight.
    bullet_fired_t const e = Collected(h, kLocal, 3.0f, find).bullets_fired.at(0);
    EXPECT_NEAR(e.time, 2.9f, 1e-5f);
    EXPECT_NEAR(e.position.x, 90.0f, 1e-4f);
    EXPECT_NEAR(e.velocity.x, 4.0f, 1e-4f);
    EXPECT_NEAR(e.velocity.y, 36.0f, 1e-4f);
    // Once it is gone it is sent as thrown.
    EXPECT_EQ(Collected(h, kLocal, 3.0f, [](std::uint64_t) { return std::optional<bullet_now_t>(); })
                  .bullets_fired.at(0)
                  .position,
              (V3{0, 0, 10}));
}

TEST(ReplicatedEvents, ASlapOfAnUnseenSnowballWaitsForItsThrow) {
    replicated_keys_t keys;
    PeerWeaponGate gate(kLimits);
    PlayerFrameMessage m;
    m.client_uid = kPeer;
    // The slap and the hit arrive without the throw they refer to, so the gate does not know
    // snowball 40 yet.
    m.bullets_slapped.push_back({.bullet_id = 40, .slap_id = 41, .time = 1, .position = {1, 1, 1}, .push = {0, 9, 0}});
    m.bullets_hit_player.push_back({.bullet_id = 40, .hit_id = 42, .time = 1, .position = {1, 1, 1}});
    EXPECT_TRUE(ReplicatePeerEvents(m, 1.0f, keys, gate).events.empty());
    // A key here would mark the slap as done, and the later frame that brings the throw could no
    // longer raise it.
    EXPECT_FALSE(keys.bullets_slapped.contains(41));
    // The throw is added to the same message, after the slap was put in. One call now raises all
    // three, because throws are handled before slaps and hits.
    m.bullets_fired.push_back({.bullet_id = 40, .time = 1, .position = {1, 1, 1}, .velocity = {30, 0, 0}, .kind = 1});
    EXPECT_EQ(TypesOf(ReplicatePeerEvents(m, 1.1f, keys, gate).events),
              (std::vector<EEvent>{BulletFired, BulletSentBack, BulletHit}));
}

TEST(ReplicatedEvents, ElementsThatAreNotTheSendersOrNotSaneAreRefusedAndLeaveNoKey) {
    replicated_keys_t keys;
    PeerWeaponGate gate(kLimits);
    // This game's own snowball, and its own events of this update.
    EventHistory h;
    Record(h, {Fired(70, kLocal, 1.0f)}, 1.0f);
    // Notes the snowball in both places: the key keeps it from being raised a second time, and the
    // gate learns who owns it.
    NoteOwnEvents(FrameEvents(h.ThisFrame()), kLocal, keys, gate);
    EXPECT_TRUE(keys.bullets_fired.contains(70));

    struct case_t {
        std::string what;
        PlayerFrameMessage frame;
    };
    // Builds a new message from kPeer for each row, holding just the element under test, so a
    // refused count of 1 can only come from it.
    auto frame = [](auto change) {
        PlayerFrameMessage m;
        m.client_uid = kPeer;
        change(m);
        return m;
    };
    std::vector<case_t> const cases = {
        {"a slap told by someone else than the rider slapped", frame([](auto& m) {
             // The sender is the swinger here, but the rider slapped is kLocal; only the slapped
             // rider's own frame may tell of it.
             m.players_slapped.push_back({.time = 1, .position = {1, 1, 1}, .swing_id = 1, .slap_id = 2, .swinger = kPeer,
                                          .slapped = kLocal});
         })},
        {"a throw far off the mountain", frame([](auto& m) {
             m.bullets_fired.push_back({.bullet_id = 71, .time = 1, .position = {9000, 0, 0}, .kind = 1});
         })},
        {"a pole swing at NaN", frame([](auto& m) {
             m.pole_swings.push_back({.time = 1, .position = {kNaN, 0, 0}, .swing_id = 3});
         })},
        {"an obstacle of a snowball's kind", frame([](auto& m) {
             // Kind 1 belongs to throws; the obstacle that is accepted in the first test has kind
             // 2.
             m.obstacles.push_back({.obstacle_id = 72, .time = 1, .position = {1, 1, 1}, .second = {0, 1, 0}, .kind = 1});
         })},
    };
    // The rows share one set of keys and one gate, so the checks after the loop cover what all
    // four left behind.
    for (case_t const& c : cases) {
        replication_t const r = ReplicatePeerEvents(c.frame, 2.0f, keys, gate);
        EXPECT_TRUE(r.events.empty()) << c.what;
        EXPECT_EQ(r.refused, 1u) << c.what;
    }
    // Had a refused element left its key, a later valid event with the same id would be dropped as
    // a repeat.
    EXPECT_TRUE(keys.players_slapped.empty());
    EXPECT_TRUE(keys.pole_swings.empty());
    EXPECT_FALSE(keys.bullets_fired.contains(71));
    EXPECT_TRUE(keys.obstacles.empty());
    // This game's own snowball, claimed by the peer with another velocity: already raised here, it
    // is never raised again.
    PlayerFrameMessage const claim = frame([](auto& m) {
        m.bullets_fired.push_back({.bullet_id = 70, .time = 1, .position = {1, 1, 1}, .velocity = {0, 60, 0}, .kind = 1});
    });
    EXPECT_TRUE(ReplicatePeerEvents(claim, 2.0f, keys, gate).events.empty());
}

TEST(ReplicatedEvents, AFloodOfThrowsIsRaisedWithinTheSendersBudgetAndTheRestFromLaterFrames) {
    replicated_keys_t keys;
    PeerWeaponGate gate(kLimits);
    PlayerFrameMessage m;
    m.client_uid = kPeer;
    // The throws differ only in their ids and are valid in themselves, so the budget is the one
    // reason to refuse any.
    for (std::uint64_t id = 1; id <= 20; ++id)
        m.bullets_fired.push_back({.bullet_id = id, .time = 1, .position = {1, 1, 1}, .velocity = {30, 0, 0}, .kind = 1});
    replication_t const now = ReplicatePeerEvents(m, 1.0f, keys, gate);
    EXPECT_EQ(now.events.size(), 6u);
    // 6 raised and 14 refused make up the 20. The refused ones get no key, which is what lets a
    // repeat of the frame bring them in later.
    EXPECT_EQ(now.refused, 14u);
    // The same frame a second later: one more throw's worth of budget.
    EXPECT_EQ(ReplicatePeerEvents(m, 2.0f, keys, gate).events.size(), 1u);
    // One key for each throw raised, 6 + 1 = 7; the other 13 are still open to later frames.
    EXPECT_EQ(keys.bullets_fired.size(), 7u);
}

}  // namespace
