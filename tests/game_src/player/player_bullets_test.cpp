// Bullets meeting the rider (a hit, or sent back by a pole swing) and the pole swing announced to a
// multiplayer room.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "game_src/events/event_history.h"
#include "game_src/events/game_event.h"
#include "game_src/multiplayer/multiplayer_session.h"
#include "game_src/player/player_motion.h"
#include "game_src/player/player_step.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/world/weapon_data.h"
#include "math_src/bounds.h"
#include "player_fixture.h"

namespace {

using namespace test;
using enum game::EEvent;
constexpr std::uint32_t kLocal = 7;
constexpr std::uint32_t kOther = 9;
constexpr float kNow = 5.0f;
// Wider than 32 bits on purpose, so an event that drops or swaps the halves of the id is noticed.
constexpr std::uint64_t kBulletId = 0x1234'5678'9ABCull;  // the room's id, unlike the entity's

// A rider at (200, 200) riding north at 10 m/s, a bullet flying south at 40 m/s just ahead of it,
// and the history the step writes into.
struct Range {
    explicit Range(bool swung_recently, std::uint32_t shooter = kOther, bool ignored = false) {
        // Pushed before the history advances to kNow, so the swing belongs to an earlier moment,
        // 0.1 s before the step, and is not something the step itself did.
        if (swung_recently)
            history.PushEmpty(PoleSwing, kNow - 0.1f);
        history.AdvanceFrame(kNow);
        m.position_ = {200, 200, 0.6f};
        m.surface_ = game::TerrainContact(0.0f, {0, 0, 1}, 100);
        m.speed_ = 10.0f;
        // The box and the contact capsule below share the middle {200.2, 200.4, 0.6}, while the
        // trail ends at y = 200.45. The small gap lets the tests tell which of the two an event's
        // position was taken from.
        id = tree.AddBody(game::EGameItemSub::Weapon_Proxy_WeaponBullet0,
                          math::box_from_min_max({200.1f, 200.3f, 0.5f}, {200.3f, 200.5f, 0.7f}));
        auto data = std::make_unique<game::ns_entitydata::WeaponBullet>();
        data->id = kBulletId;
        // This touch names the shooter, and the cases change it to make the bullet ours or
        // another's.
        data->touches.push_back({.participant = shooter});
        data->trail = {{0.0f, {200.2f, 205.0f, 0.6f}}, {0.0f, {200.2f, 200.45f, 0.6f}}};
        // A bullet that already hit something is ignored.
        using Bullet = game::ns_entitydata::WeaponBullet;
        data->state = ignored ? Bullet::HitObstacle : Bullet::Flying;
        // The entity owns the data from here on and the local pointer is empty, so fields have to
        // be set before this line.
        tree.entity(id).data_ = std::move(data);
        // The contact is filled in by hand, so the tests start from a known touch and need no
        // collision search. Its velocity, 40 m/s south, is the speed the sent-back bullet must
        // keep.
        game::ContactEntry e;
        e.entity = id;
        e.codes = {game::kCodeDeflect, game::kCodeReportTouch};
        e.sub_type = static_cast<std::int32_t>(game::EGameItemSub::Weapon_Proxy_WeaponBullet0);
        e.capsule = math::Capsule{{200.2f, 200.3f, 0.6f}, {200.2f, 200.5f, 0.6f}, 0.1f};
        e.entity_velocity = {0.0f, -40.0f, 0.0f};
        contacts.push_back(e);
    }
    // The context points into this Range, which must outlive it. The room pointer is read at the
    // moment of the call, so a test that wants a room has to create it first. History and sink are
    // the same object, which is why Pushed can find what the step emits.
    game::PlayerStepContext Context() {
        return {.terrain = flat.Terrain(), .history = history, .frame = frame, .sink = history, .time = kNow,
                .entities = &tree, .tuning = &ShippedTuning(), .participant_id = kLocal,
                .multiplayer = room.get()};
    }
    // The pointers lead into the history's own list, so use them before anything else is pushed or
    // the history advances.
    std::vector<game::GameEvent const*> Pushed(game::EEvent type) const {
        std::vector<game::GameEvent const*> out;
        for (game::GameEvent const& e : history.Incoming())
            if (e.type == type)
                out.push_back(&e);
        return out;
    }

    Slope flat{0.0f};
    game::EventHistory history;
    game::FrameEvents frame;
    game::EntityTree tree{0.0f, 0.0f, 400.0f, 400.0f};
    // Null stands for a rider playing alone.
    std::unique_ptr<game::MultiplayerSession> room;
    game::PlayerMotion m;
    game::player_step_block_t block;
    std::vector<game::ContactEntry> contacts;
    std::uint32_t id = 0;
};

TEST(Bullets, ABulletHitsUnlessItIsOursOrIgnoredAndAFreshSwingSendsItBack) {
    struct case_t {
        char const* name;
        bool swung;
        std::uint32_t shooter;
        bool ignored;
        std::size_t hits, sent_back;
    };
    // A recent swing replaces the hit with a return. Our own bullet and one that already hit
    // something give neither event, the latter even after a swing.
    case_t const cases[] = {
        {"another's bullet", false, kOther, false, 1, 0},
        {"another's bullet after a swing", true, kOther, false, 0, 1},
        {"our own bullet", false, kLocal, false, 0, 0},
        {"an ignored bullet", true, kOther, true, 0, 0},
    };
    for (case_t const& c : cases) {
        // A new Range for each case, because a touch changes the rider's speed and leaves events
        // in the history.
        Range r(c.swung, c.shooter, c.ignored);
        game::PlayerStepContext ctx = r.Context();
        game::AddObjectCollisions(r.m, ctx, r.contacts, &r.block);
        auto const hits = r.Pushed(BulletHit);
        auto const sent = r.Pushed(BulletSentBack);
        // The counts are asserted, not just expected, so the events read further down are the ones
        // the case calls for.
        ASSERT_EQ(hits.size(), c.hits) << c.name;
        ASSERT_EQ(sent.size(), c.sent_back) << c.name;
        // The limit of 7 is 10 * 0.7, so the deflection alone would not get below it; the bullet's
        // own push has to show as well. Untouched, the speed must be exactly 10.
        bool const touched = c.hits + c.sent_back > 0;
        // A bullet deflects at 0.7 of the speed, and its own flight (40 m/s south) pushes 5 m/s more
        // against the rider.
        if (touched)
            EXPECT_LT(r.m.speed_, 7.0f) << c.name;
        else
            EXPECT_EQ(r.m.speed_, 10.0f) << c.name;
        if (!hits.empty()) {
            auto const& words = hits[0]->Payload<BulletHit>();
            EXPECT_EQ(words.target_client(), kLocal) << "the hit names us, so the game resets us";
            // The 64-bit id travels as two 32-bit words, low half first: 0x123456789ABC becomes
            // 0x56789ABC and 0x1234.
            EXPECT_EQ(words.words[0], 0x5678'9ABCu) << "the bullet named by the room's id";
            EXPECT_EQ(words.words[1], 0x1234u);
            EXPECT_NEAR(hits[0]->position.y, 200.4f, 1e-5f) << "at the bullet's middle";
        }
        if (!sent.empty()) {
            auto const& back = sent[0]->Payload<BulletSentBack>();
            EXPECT_EQ(back.bullet_id, kBulletId);
            EXPECT_EQ(back.owner, kLocal);
            EXPECT_NEAR(sent[0]->position.y, 200.45f, 1e-5f) << "from the trail's last point";
            EXPECT_NEAR(math::length(back.vector), 40.0f, 1e-3f) << "at the bullet's speed";
        }
    }
}

TEST(Bullets, ASentBackBulletFliesAtItsShooterInARoomAndAnywhereOtherwise) {
    // In a room the shooter's last known position decides.
    Range room(true);
    room.room = std::make_unique<game::MultiplayerSession>();
    room.room->participants_.insert_client(kLocal);
    room.room->participants_.insert_client(kOther);
    // Same x and z as the bullet's middle and 30 m further north, so the way to the shooter is
    // exactly +y and the 40 m/s land in y alone.
    room.room->FindOrAddFrame(kOther).shown_position = {200.2f, 230.4f, 0.6f};
    game::PlayerStepContext ctx = room.Context();
    V3 const v = game::BulletDeflectVelocity(room.m, ctx, room.contacts[0], room.block);
    EXPECT_NEAR(v.x, 0.0f, 1e-3f);
    EXPECT_NEAR(v.y, 40.0f, 1e-3f) << "back north at the shooter";

    // Alone, the bullet turns about the vertical by a quarter turn plus a random share of a half turn,
    // keeping its speed and its climb.
    for (int draw = 0; draw < 8; ++draw) {
        Range alone(true);
        // The draw counter is the one thing that differs between the eight runs, so the checks
        // below must hold whatever share of the half turn comes out.
        alone.block.random_draws_ = static_cast<std::uint64_t>(draw) * 1000u;
        game::PlayerStepContext solo = alone.Context();
        V3 const w = game::BulletDeflectVelocity(alone.m, solo, alone.contacts[0], alone.block);
        EXPECT_NEAR(math::length(w), 40.0f, 1e-3f) << draw;
        EXPECT_NEAR(w.z, 0.0f, 1e-3f) << draw;
        // South is yaw -90 degrees: the result's yaw lies within [0, 180] degrees, never further south.
        EXPECT_GE(w.y, -1e-3f) << draw;
    }
}

TEST(PoleSwing, ASwingSendsBackNearbyBulletsOfOthersAndIsAnnouncedToARoom) {
    struct case_t {
        char const* name;
        std::uint32_t shooter;
        bool in_room;
        bool others_present;
        std::size_t sent_back, announced;
    };
    case_t const cases[] = {
        {"alone, another's bullet", kOther, false, false, 1, 0},
        {"alone, our own bullet", kLocal, false, false, 0, 0},
        {"in a room with another rider", kOther, true, true, 1, 1},
        {"in a room by ourselves", kOther, true, false, 1, 0},
    };
    for (case_t const& c : cases) {
        // No earlier swing is in the history, so a bullet sent back here is the work of the swing
        // that this call starts.
        Range r(false, c.shooter);
        // The room has to exist before Context() copies its pointer. A room that holds just
        // ourselves still lets the bullet be sent back, but nobody is there to be told, so no
        // announcement is expected.
        if (c.in_room) {
            r.room = std::make_unique<game::MultiplayerSession>();
            r.room->participants_.insert_client(kLocal);
            if (c.others_present)
                r.room->participants_.insert_client(kOther);
        }
        game::PlayerStepContext ctx = r.Context();
        game::control_record_t swing;
        // Activated at the step's own time, which makes it a press of this very frame.
        swing[game::EControl::PoleSwingLeft] = {.value = 1.0f, .activation_time = kNow};
        game::ApplyPoleSwing(r.m, r.m, ctx, swing, {}, r.contacts, r.block);
        ASSERT_EQ(r.Pushed(PoleSwing).size(), 1u) << c.name;
        EXPECT_EQ(r.Pushed(BulletSentBack).size(), c.sent_back) << c.name;
        auto const announced = r.Pushed(PoleSwingAnnounced);
        ASSERT_EQ(announced.size(), c.announced) << c.name;
        if (announced.empty())
            continue;
        auto const& own = r.Pushed(PoleSwing)[0]->Payload<PoleSwing>();
        auto const& told = announced[0]->Payload<PoleSwingAnnounced>();
        std::uint32_t swing_id = 0;
        V3 target;
        // The swing's payload is raw bytes: the id in bytes 0 to 3, the target's three floats in 4
        // to 15 and the value in byte 16. Copying the bytes out avoids reading them through a
        // pointer of another type. A change to that layout must be followed here.
        std::memcpy(&swing_id, own.bytes.data(), sizeof swing_id);
        std::memcpy(&target, own.bytes.data() + 4, sizeof target);
        EXPECT_EQ(told.sender, kLocal) << c.name;
        EXPECT_EQ(told.swing_id, swing_id) << c.name << ": the same swing";
        EXPECT_EQ(told.position, target) << c.name;
        EXPECT_EQ(told.value, own.bytes[16]) << c.name;
    }
}

}  // namespace
