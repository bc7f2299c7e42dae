// The player step and its sub-step phases over a synthetic slope.

#include "game_src/player/player_step.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

#include "game_src/events/game_event.h"
#include "game_src/player/posture_state.h"
#include "game_src/scene/entity_tree.h"
#include "math_src/bounds.h"
#include "player_fixture.h"

namespace {

using namespace test;
using enum game::EEvent;
constexpr float kPi = std::numbers::pi_v<float>;

// A motion standing on flat terrain of the material at height 0, moving along +y.
game::PlayerMotion OnFlat(float speed, std::uint8_t material = 100) {
    game::PlayerMotion m;
    // By the 0.9 m that the surface tests below take between position_ and the feet, the feet are
    // 0.3 m under the ground here, which makes the rider count as riding rather than flying.
    m.position_ = {200, 200, 0.6f};
    m.surface_ = game::TerrainContact(0.0f, {0, 0, 1}, material);
    m.speed_ = speed;
    return m;
}

// One sub-step of `m` over the slope with the controls.
struct SubStep {
    // The slope and the tuning are kept as references, so both must outlive the SubStep.
    explicit SubStep(Slope const& s, game::RideTuning const& t = ShippedTuning()) : slope(s), tuning(t) {
        // The history's frame starts at 1.0 s, the same value as time below. A test that advances
        // one must also set the other, or the ages of events come out wrong.
        history.AdvanceFrame(1.0f);
    }
    game::PlayerMotion Run(game::PlayerMotion const& m, game::control_record_t const& c = {},
                           std::vector<game::ContactEntry> const& contacts = {}) {
        game::FrameEvents const frame(history.ThisFrame());
        game::PlayerStepContext ctx{.terrain = slope.Terrain(), .history = history, .frame = frame,
                                    .sink = history, .time = time, .tuning = &tuning, .slide = slide};
        // The step gets two motions: m as it was before, and next, which starts as a copy of m.
        // Just the surface of next is looked up again, so a test can give m another surface and
        // have the two differ, as the landing test does.
        game::PlayerMotion next = m;
        next.surface_ = game::SelectSurface(m, slope.Terrain(), contacts);
        // The posture is set upright again from m on every run, so a body left twisted by an
        // earlier run cannot affect this one. It also means that a test needing another pose
        // cannot use this helper.
        game::PoseUpright(player.posture_, m);
        game::RidePlayerSubStep(next, player, m, ctx, c, previous, contacts, block);
        return next;
    }
    Slope const& slope;
    game::RideTuning const& tuning;
    // This is both the history the step reads and the sink it writes to, so a test finds the
    // events of a run here. Runs on the same SubStep share it.
    game::EventHistory history;
    game::PlayerState player;
    game::player_step_block_t block;
    // Run never writes to this record, so in each run the controls of the step before are the
    // default ones, whatever was held in an earlier run.
    game::control_record_t previous;
    game::snow_slide_push_t slide;
    float time = 1.0f;
};

// With the default since, the slots were pressed at 0.5 s. At the SubStep's time of 1.0 s they
// have thus been held for half a second and do not look freshly tapped.
game::control_record_t Pressing(std::initializer_list<std::pair<game::EControl, float>> slots,
                                float since = 0.5f) {
    game::control_record_t c;
    for (auto const& [slot, value] : slots)
        c[slot] = {.value = value, .activation_time = since, .release_time = std::nullopt};
    return c;
}

TEST(PlayerStep, TheAccumulatorRunsWholeRidingSubStepsAndKeepsTheRest) {
    Slope const flat(0.0f);
    struct case_t {
        std::vector<float> frames;
        float left;
    };
    // With sub-steps of 0.003 s, 0.0025 is too short and stays whole, two such frames make 0.005
    // and leave 0.002, and 0.1 holds 33 sub-steps (0.099) and leaves 0.001.
    case_t const cases[] = {{{0.0025f}, 0.0025f}, {{0.0025f, 0.0025f}, 0.002f}, {{0.1f}, 0.001f}};
    for (case_t const& c : cases) {
        Rider r(flat, {200, 200}, {0, 0, 0});
        for (float dt : c.frames)
            r.Frame({}, dt);
        // The tolerance takes up the float rounding of the long frame, yet is far below the 0.001
        // s that the smallest remainder has.
        EXPECT_NEAR(r.player.time_accumulator_, c.left, 1e-5f) << c.frames.size();
    }
}

TEST(PlayerStep, HoldingJumpOnTheGroundJumpsOnceAndNotRightAfterARewind) {
    Slope const flat(0.0f);
    Rider r(flat, {200, 200}, {0, 8, 0}, {0, 1});
    r.Frames(20);
    // Jump stays held through take-off, flight and landing. The counts of one below therefore also
    // show that landing with the control still down starts no second jump.
    r.Frames(120, {{game::EControl::Jump, 1.0f}});
    EXPECT_EQ(r.Count(Jump), 1u);
    EXPECT_EQ(r.Count(TakeOff), 1u);
    EXPECT_EQ(r.Count(Landed), 1u);

    Rider late(flat, {200, 200}, {0, 8, 0}, {0, 1});
    late.Frames(20);
    // The Restart event carries the rider's current time, so the frames that follow fall into the
    // 0.2 s in which a jump is held back. A second rider is used because the first already has a
    // Jump in its history.
    late.history.PushEmpty(Restart, late.t);
    late.Frames(6, {{game::EControl::Jump, 1.0f}});
    EXPECT_EQ(late.Count(Jump), 0u) << "within 0.2 s of a rewind";
}

// A scored trick boosts: its level raises the speed and the top speed's bonus, its limit boost the
// rotation limits' bonuses, each within its maximum bonus.
TEST(PlayerStep, ATrickBoostRaisesSpeedAndLimitsWithinTheirBonuses) {
    Slope const flat(0.0f);
    Rider r(flat, {200, 200}, {0, 10, 0}, {0, 1});
    r.Frames(10);
    // The speed is read just before the boost, so that what the first ten frames did to it drops
    // out of the comparison.
    float const speed = r.m().speed_;
    game::GameEvent boost;
    // The two amounts differ on purpose: a level of 3 is expected to arrive in full in the speed
    // and the top speed's bonus, while a limit boost of 5 is more than the spin limit can take.
    game::FillEvent<TrickLevel>(boost, r.t, r.m().position_,
                                game::ns_events::trick_level_t{.level = 3.0f, .limit_boost = 5.0f});
    r.history.PushIncoming(std::move(boost));
    r.Frame();
    // The wide tolerance leaves room for what one ordinary frame of riding does to the speed, and
    // is still small against the boost of 3 m/s.
    EXPECT_NEAR(r.m().speed_, speed + 3.0f, 0.2f);
    EXPECT_NEAR(r.m().top_speed_.bonus, 3.0f, 0.05f);
    EXPECT_NEAR(r.m().spin_limit_.bonus, 2.0f, 0.05f) << "clamped to the spin limit's maximum bonus of 2";
    EXPECT_NEAR(game::EffectiveLimit(r.m().flip_limit_), 6.0f, 0.05f);
}

// Spin and grab held into a jump start a spin trick: one TrickLevel of kind 1, which in the next
// frame sets the spin rate to the full spin limit.
TEST(PlayerStep, SpinAndGrabIntoAJumpStartASpinTrickAtItsLimit) {
    Slope const flat(0.0f);
    Rider r(flat, {200, 200}, {0, 10, 0}, {0, 1});
    r.Frames(10);
    using enum game::EControl;
    // Jump is the control slot here: the using enum in this scope hides the event of the same name
    // that the rest of the file uses. TrickLevel below still means the event.
    r.Frames(3, {{Jump, 1.0f}, {SpinRight, 1.0f}, {SpinGrab, 1.0f}});
    // Jump is let go while spin and grab stay held, so the trick has to carry on without it. The
    // count of one below shows that holding them starts no further trick.
    r.Frames(20, {{SpinRight, 1.0f}, {SpinGrab, 1.0f}});
    auto const starts = r.history.OfType(TrickLevel);
    // This has to be an ASSERT, because front() on an empty list is undefined. The same goes for
    // the null check before the payload is read.
    ASSERT_EQ(starts.size(), 1u);
    auto const* payload = starts.front().PayloadIf<TrickLevel>();
    ASSERT_NE(payload, nullptr);
    EXPECT_EQ(payload->kind, 1);
    // A start has level 0, unlike the boost in the test before, which gave 3 m/s through the same
    // kind of event.
    EXPECT_EQ(payload->level, 0.0f);
    // Built up at 10 rad/s per second, a rate of 4.5 would take 0.45 s of spinning.
    EXPECT_GT(r.m().spin_rate_, 4.5f) << "started at the limit of 5 rad/s, not built up at 10 rad/s per second";
}

TEST(PlayerStep, RisingTerrainJustAheadIsAWall) {
    struct case_t {
        char const* name;
        float rise_per_m;
        bool wall;
    };
    // Both the 0.5 and the 3.0 case rise, and just the second may give a contact. So a slope that
    // can be ridden must not turn into an obstacle.
    for (case_t const& c : {case_t{"flat", 0.0f, false}, case_t{"gentle", 0.5f, false}, case_t{"steep", 3.0f, true}}) {
        Slope s(0.0f);
        s.Ramp(200.0f, 400.0f, c.rise_per_m);
        game::PlayerMotion m = OnFlat(5.0f);
        // The rider is 0.1 m before the ramp's start at 200 and moves towards it, so the ground
        // under it is still flat and the contact has to come from looking ahead.
        m.position_.y = 199.9f;
        game::EventHistory h;
        // A default frame holds no events, and the context gets no tuning either: the contacts are
        // built from the motion and the terrain.
        game::FrameEvents const frame;
        game::PlayerStepContext ctx{.terrain = s.Terrain(), .history = h, .frame = frame, .sink = h};
        std::vector<game::ContactEntry> contacts;
        game::BuildContacts(m, ctx, contacts);
        EXPECT_EQ(!contacts.empty(), c.wall) << c.name;
        if (!contacts.empty()) {
            EXPECT_TRUE(contacts[0].Has(game::kCodeBounce)) << c.name;
        }
    }
}

TEST(PlayerStep, AFrozenPlayerStaysAndStandsFacingItsHeading) {
    Slope const slope(20.0f);
    Rider r(slope, {200, 200}, {0, -10, 0});
    r.Frames(5);
    // The position is taken after five frames of riding down the slope, so the rider has real
    // speed when it is frozen.
    V3 const before = r.m().position_;
    game::FrameEvents const frame;
    game::PlayerStepContext ctx{.terrain = slope.Terrain(), .history = r.history, .frame = frame, .sink = r.history,
                                .time = r.t, .tuning = r.tuning};
    // The true is the frozen flag. The call goes to StepPlayer directly with the rider's own state
    // and block, since the frames above run unfrozen.
    game::StepPlayer(r.player, ctx, {}, true, r.block, kFrame);
    // The comparison is exact: a frozen player may not creep by even a rounding error.
    EXPECT_EQ(r.m().position_, before);
    EXPECT_EQ(r.m().speed_, 0.0f);
    EXPECT_NEAR(math::dot(r.m().velocity_dir_, r.m().heading_), 1.0f, 1e-5f);
}

TEST(RidingSubStep, WithoutTuningSteeringNeitherTurnsNorCarves) {
    Slope const flat(0.0f, 103);
    // Material 103 has no friction, so with a zero tuning nothing else is left to blur the result
    // of steering.
    SubStep step(flat, ZeroTuning());
    game::PlayerMotion m = OnFlat(10.0f, 103);
    game::PlayerMotion const next = step.Run(m, Pressing({{game::EControl::SteerRight, 1.0f}}));
    EXPECT_EQ(next.turn_rate_, 0.0f);
    EXPECT_NEAR(next.heading_.x, 0.0f, 1e-6f);
    // Skis 40 degrees off the travel: no carving pulls the velocity; the skid limit drags the skis.
    float const a = 40.0f * kPi / 180.0f;
    // The heading turns 40 degrees from +y towards +x while velocity_dir_ stays along +y, so the
    // skis point off the travel without any steering.
    m.heading_ = {std::sin(a), std::cos(a), 0.0f};
    game::PlayerMotion const dragged = step.Run(m);
    EXPECT_NEAR(dragged.velocity_dir_.x, 0.0f, 1e-6f);
    // The angle must shrink by the heading moving, since the line above has shown that the
    // velocity did not turn.
    EXPECT_LT(game::AngleBetween(dragged.heading_, dragged.velocity_dir_), a);
}

// A snow slide carries a rider on the terrain along its heading over the ground (across a slope
// level, down it partly downward), and leaves a rider in the air alone.
TEST(RidingSubStep, ASnowSlideCarriesARiderOnTheGroundAlongItsHeading) {
    Slope const slope(20.0f);
    float const a = 20.0f * kPi / 180.0f;
    // This comes to 0.03 m, some 300 times the tolerance used below.
    float const w = 10.0f * 0.003f;  // 10 m/s over one sub-step
    struct case_t {
        float heading;
        float height_above_ground;
        V3 push;
    };
    // Heading 0 is +x, across the slope, so the whole 0.03 m is level. Heading -pi/2 is -y, down
    // the slope, where 20 degrees split it into 0.028 m forward and 0.010 m down. At 3 m above the
    // ground the push is zero.
    for (case_t const& c : {case_t{0.0f, 0.6f, {w, 0.0f, 0.0f}},
                            case_t{-kPi / 2.0f, 0.6f, {0.0f, -w * std::cos(a), -w * std::sin(a)}},
                            case_t{0.0f, 3.0f, {0.0f, 0.0f, 0.0f}}}) {
        float const ground = slope.Height(200.0f);
        game::PlayerMotion m;
        m.position_ = {200, 200, ground + c.height_above_ground};
        // The rider in the air gets the terrain as its surface too. Its height above it, not the
        // kind of surface, tells it from the others.
        m.surface_ = game::TerrainContact(ground, slope.Terrain().Normal({200, 200}), 102);
        game::SetVelocity(m, DownTheSlope(5.0f, 20.0f));
        SubStep without(slope);
        SubStep with(slope);
        with.slide = {.speed = 10.0f, .heading = c.heading};
        // Both runs start from the same motion and differ in the slide alone, so the subtraction
        // removes gravity and the rider's own travel and leaves the push.
        V3 const moved = with.Run(m).position_ - without.Run(m).position_;
        EXPECT_NEAR(moved.x, c.push.x, 1e-4f) << c.heading << " " << c.height_above_ground;
        EXPECT_NEAR(moved.y, c.push.y, 1e-4f) << c.heading << " " << c.height_above_ground;
        EXPECT_NEAR(moved.z, c.push.z, 1e-4f) << c.heading << " " << c.height_above_ground;
    }
}

TEST(RidingSubStep, BrakingHoldsASlowRiderAndSlowsAFastOne) {
    Slope const flat(0.0f, 103);  // no friction
    SubStep step(flat);
    game::control_record_t const brake = Pressing({{game::EControl::Brake, 1.0f}});
    game::PlayerMotion const slow = step.Run(OnFlat(2.0f, 103), brake);
    // Holding means a speed of exactly zero and, on the next line, no travel within the sub-step,
    // not just a slower ride.
    EXPECT_EQ(slow.speed_, 0.0f);
    EXPECT_EQ(slow.position_.y, 200.0f);
    game::PlayerMotion const fast = step.Run(OnFlat(10.0f, 103), brake);
    // A loss of 0.075 m/s in 0.003 s is a braking of 25 m/s per second. The tolerance is smaller
    // than the loss, so a brake without effect would fail.
    EXPECT_NEAR(fast.speed_, 10.0f - 0.075f, 0.02f);
}

TEST(RidingSubStep, FrictionFollowsTheGroundMaterial) {
    struct case_t {
        std::uint8_t material;
        float loss;  // per sub-step at 10 m/s
    };
    // The losses come to 0, 0.0006 and 0.03 m/s. The tolerance of 0.0002 is a third of the smaller
    // loss, which is needed to tell 100 from a ground without friction.
    for (case_t const& c : {case_t{103, 0.0f}, case_t{100, 0.2f * 10 * 0.003f * 0.1f}, case_t{202, 10 * 10 * 0.003f * 0.1f}}) {
        Slope const flat(0.0f, c.material);
        SubStep step(flat);
        // The material is given to the slope and to the motion alike, so the ground before and
        // after the sub-step agrees.
        game::PlayerMotion const next = step.Run(OnFlat(10.0f, c.material));
        EXPECT_NEAR(10.0f - next.speed_, c.loss, 2e-4f) << int(c.material);
    }
}

TEST(RidingSubStep, TwinTipsRidingBackwardsBecomeSwitchUnlessTheyJustBounced) {
    Slope const flat(0.0f);
    struct case_t {
        char const* name;
        std::uint8_t sport;
        bool bounced;
        std::uint8_t switch_after;
    };
    case_t const cases[] = {{"twin tips", 2, false, 1}, {"after a bounce", 2, true, 0}, {"plain skis", 1, false, 0}};
    for (case_t const& c : cases) {
        SubStep step(flat);
        if (c.bounced) {
            step.history.PushEmpty(Bounce, 1.0f);
            // Moving the history and the time to 1.1 s makes the bounce 0.1 s old and puts it into
            // the frame's events.
            step.history.AdvanceFrame(1.1f);
            step.time = 1.1f;
        }
        game::PlayerMotion m = OnFlat(8.0f);
        m.sport_ = c.sport;
        // The heading is turned against the travel along +y, which is what riding backwards means
        // here.
        m.heading_ = {0, -1, 0};
        EXPECT_EQ(step.Run(m).riding_switch_, c.switch_after) << c.name;
    }
}

game::ContactEntry WaterTriangle(float height) {
    game::ContactEntry e;
    e.codes = {game::kCodeWaterSurface};
    // The triangle covers the rider at (200, 200): its long side runs where x + y is 405, and the
    // rider's sum is 400.
    e.triangle = std::array<V3, 3>{V3{190, 190, height}, V3{215, 190, height}, V3{190, 215, height}};
    return e;
}

TEST(SurfaceContact, ARailWinsOverWaterAndTerrainButAStandingPoleIsNoRail) {
    Slope const flat(0.0f);
    game::PlayerMotion m = OnFlat(5.0f);
    m.position_.z = 0.9f + 0.3f;  // feet at 0.3 m
    game::ContactEntry const rail = Capsule({game::kCodeRailable}, {200, 190, 0.2f}, {200, 210, 0.2f}, 0.05f);
    // The pole has the same railable code as the rail but moves 5 cm sideways over 3 m of height,
    // so its direction is what must rule it out.
    game::ContactEntry const pole = Capsule({game::kCodeRailable}, {200, 200, 0.0f}, {200.05f, 200, 3.0f}, 0.05f);
    game::ContactEntry const top = Capsule({game::kCodeWalkableTop}, {195, 200, 0.1f}, {205, 200, 0.1f}, 0.1f);
    struct case_t {
        char const* name;
        std::vector<game::ContactEntry> contacts;
        std::int32_t kind;
    };
    // The first case lists the water before the rail, so the rail cannot win by coming first. The
    // two water heights lie on either side of the feet at 0.3 m.
    case_t const cases[] = {
        {"rail over water", {WaterTriangle(0.5f), rail}, game::kSurfaceRail},
        {"standing pole", {pole}, game::kSurfaceTerrain},
        {"object top", {top}, game::kSurfaceObjectTop},
        {"water", {WaterTriangle(0.5f)}, game::kSurfaceWater},
        {"water below the feet", {WaterTriangle(0.1f)}, game::kSurfaceTerrain},
        {"nothing", {}, game::kSurfaceTerrain},
    };
    for (case_t const& c : cases)
        EXPECT_EQ(game::SelectSurface(m, flat.Terrain(), c.contacts).kind, c.kind) << c.name;
    game::SurfaceContact const s = game::SelectSurface(m, flat.Terrain(), {rail});
    // The height is the top of the capsule: its axis at 0.2 m plus the radius of 0.05 m.
    EXPECT_NEAR(s.height, 0.25f, 1e-5f);
    EXPECT_EQ(std::get<2>(s.source), (V3{0, 1, 0}));
    EXPECT_EQ(game::GroundMaterial(s), 255);
}

TEST(SurfaceContact, WaterOverHighTerrainIsNoWater) {
    Slope raised(0.0f);
    raised.Ramp(-1.0f, 400.0f, 0.0f);
    for (int j = 0; j < 201; ++j)
        for (int i = 0; i < 201; ++i)
            raised.heights(i, j) = 0.45f;
    game::PlayerMotion m = OnFlat(5.0f);
    m.position_.z = 0.9f + 0.3f;
    // With the ground at 0.45 m the water at 0.5 m is 5 cm deep and still counts.
    EXPECT_EQ(game::SelectSurface(m, raised.Terrain(), {WaterTriangle(0.5f)}).kind, game::kSurfaceWater);
    for (int j = 0; j < 201; ++j)
        for (int i = 0; i < 201; ++i)
            raised.heights(i, j) = 0.65f;
    // The feet are now at 0.4 m, still under the water's 0.5 m. So it is the ground at 0.65 m,
    // above the water, that rules the water out, not the height of the rider.
    m.position_.z = 0.9f + 0.4f;
    EXPECT_EQ(game::SelectSurface(m, raised.Terrain(), {WaterTriangle(0.5f)}).kind, game::kSurfaceTerrain);
}

// A water entity's surface triangles reach the contacts and float the rider; a capsule of the same
// entity stays an obstacle.
TEST(SurfaceContact, AWaterEntitysTrianglesAreItsSurface) {
    Slope const flat(0.0f);
    game::EntityTree tree(0.0f, 0.0f, 400.0f, 400.0f);
    std::uint32_t const id =
        tree.AddBody(game::EGameItemSub::Water_Water0, math::box_from_min_max({190, 190, 0}, {215, 215, 0.5f}));
    game::Entity& water = tree.entity(id);
    // The entity's shapes are emptied first, so that the one triangle added below is the one
    // source of a contact and the count of 1 holds.
    water.shapes_.clear();
    game::collision_shape_t surface;
    surface.geometry = std::array<V3, 3>{V3{190, 190, 0.5f}, V3{215, 190, 0.5f}, V3{190, 215, 0.5f}};
    water.shapes_.push_back(surface);
    game::PlayerMotion m = OnFlat(5.0f);
    m.position_.z = 0.9f + 0.3f;  // feet at 0.3 m, under the water's 0.5 m
    game::EventHistory h;
    game::FrameEvents const frame;
    game::PlayerStepContext ctx{.terrain = flat.Terrain(), .history = h, .frame = frame, .sink = h, .entities = &tree};
    std::vector<game::ContactEntry> contacts;
    game::BuildContacts(m, ctx, contacts);
    ASSERT_EQ(contacts.size(), 1u);
    EXPECT_TRUE(contacts[0].triangle.has_value());
    EXPECT_FALSE(contacts[0].capsule.has_value());
    // One code means that the surface is water and nothing else: it carries no bounce code that
    // would make the rider hit it like a wall.
    EXPECT_EQ(contacts[0].codes.size(), 1u);
    EXPECT_TRUE(contacts[0].Has(game::kCodeWaterSurface));
    EXPECT_EQ(contacts[0].entity, id);
    game::SurfaceContact const s = game::SelectSurface(m, flat.Terrain(), contacts);
    EXPECT_EQ(s.kind, game::kSurfaceWater);
    EXPECT_NEAR(s.height, 0.5f, 1e-5f);
}

TEST(Landing, TheImpactSlowsThenFells) {
    Slope const flat(0.0f, 103);
    struct case_t {
        float impact;
        float kept;  // share of the speed
        bool falls;
    };
    for (case_t const& c : {case_t{21.05f, 0.7f, false}, case_t{23.5f, 0.35f, false}, case_t{26.5f, 0.0f, true}}) {
        SubStep step(flat);
        game::PlayerMotion previous = OnFlat(0.0f, 103);
        // The surface is 10 m down in the motion before, while Run finds the real ground at 0 for
        // the new one. That change from air to ground is what makes this a landing.
        previous.surface_.height = -10.0f;  // airborne before this sub-step
        // Lands within this sub-step: the downward speed is the impact, less this sub-step's gravity.
        game::SetVelocity(previous, {0.0f, 10.0f, -(c.impact - 0.03f) });
        // The extra height is what the rider falls in one sub-step. For an impact of 21.05 that is
        // 21.02 * 0.003 = 0.063 m, so it starts at 0.613 m and comes down to about 0.55 m.
        previous.position_.z = 0.55f + (c.impact - 0.03f) * 0.003f;
        game::PlayerMotion const next = step.Run(previous);
        EXPECT_EQ(next.tumbling_ != 0, c.falls) << c.impact;
        if (c.falls) {
            EXPECT_EQ(next.fall_reason_, game::kFallHardLanding);
            // A fall skips the check of the speed, so the 0.0 in its row is not compared with
            // anything.
            continue;
        }
        // The share is taken of the 10 m/s along the ground; the downward speed is not part of it.
        // An impact of 21.05 leaves about 7 m/s and one of 23.5 about 3.5 m/s.
        EXPECT_NEAR(next.speed_ / 10.0f, c.kept, 0.02f) << c.impact;
        EXPECT_EQ(step.history.Incoming().back().type, Impulse);
    }
}

TEST(Landing, OnlyABodyLyingOffTheNormalLandsAsAFall) {
    Slope const flat(0.0f);
    struct case_t {
        char const* name;
        int pose;  // 0 never posed, 1 upright, 2 lying
        bool falls;
    };
    for (case_t const& c : {case_t{"never posed", 0, false}, case_t{"upright", 1, false}, case_t{"lying", 2, true}}) {
        // The context is built by hand because SubStep would pose the body upright before the step
        // and so undo the lying case.
        game::EventHistory h;
        h.AdvanceFrame(1.0f);
        game::FrameEvents const frame(h.ThisFrame());
        game::PlayerStepContext ctx{.terrain = flat.Terrain(), .history = h, .frame = frame, .sink = h,
                                    .time = 1.0f, .tuning = &ShippedTuning()};
        game::PlayerState p;
        game::PlayerMotion previous = OnFlat(5.0f);
        // At 0.8 m the rider is 1.3 m above the old surface and 0.8 m above the new one.
        previous.position_.z = 0.8f;  // airborne over a surface 0.5 m lower; grounded on the terrain at 0
        previous.surface_.height = -0.5f;
        if (c.pose >= 1)
            game::PoseUpright(p.posture_, previous);
        if (c.pose == 2)
            for (game::PostureSegment& s : p.posture_.segments_) {
                // The height of every point is moved into y: a point at y 0 and z 0.9 ends at y
                // 0.9 and z 0. An upright body keeps its length this way and lies at right angles
                // to the ground's normal.
                s.start_ = {s.start_.x, s.start_.y + s.start_.z, 0.0};  // laid flat along +y
                s.end_ = {s.end_.x, s.end_.y + s.end_.z, 0.0};
            }
        game::PlayerMotion next = previous;
        next.surface_ = game::TerrainContact(0.0f, {0, 0, 1}, 100);
        game::player_step_block_t block;
        game::RidePlayerSubStep(next, p, previous, ctx, {}, {}, {}, block);
        // The fall's reason is compared, not just that there was one, so a fall for another cause
        // would not pass as a bad landing.
        EXPECT_EQ(next.fall_reason_ == game::kFallBadLanding, c.falls) << c.name;
    }
}

}  // namespace
