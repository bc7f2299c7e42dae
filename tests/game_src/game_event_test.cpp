/*
 * Checks how game events are built, stored and read back, and pins the numbers that identify them.
 * A builder fills a GameEvent with a type, a time, a position and a payload alternative; pushed
 * events go into an EventHistory, which is advanced frame by frame and searched for the newest
 * event of a type. Typed payload access has to agree with both the event's type and the
 * alternative it holds. The last tests compare event ids and payload indices with tables of
 * literal numbers, so reordering the enum or the variant shows up here.
 */
#include "game_src/events/game_event.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <variant>

#include "game_src/events/event_history.h"

namespace {

TEST(GameEvent, RaisingAPopupAndReadingItBack) {
    game::EventHistory history;
    history.AdvanceFrame(1.0f);  // the start-up restart request no longer waits
    game::GameEvent e;
    game::MakeEventPopup(e, 1, 3, "Ski pass!", 4.0f);
    history.PushEvent(std::move(e));
    // The popup is read after a further frame has begun at 5.0, yet it must still report its own
    // time of 4.0.
    history.AdvanceFrame(5.0f);

    game::GameEvent const* popup = history.Newest(game::EEvent::PopupOpened);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->time, 4.0f);
    // MakeEventPopup takes no position, so the event must carry the marker for having none.
    EXPECT_EQ(popup->position, game::kNoEventPosition);
    auto const& payload = popup->Payload<game::EEvent::PopupOpened>();
    EXPECT_EQ(payload.flags, 1);
    EXPECT_EQ(payload.kind, 3);
    EXPECT_EQ(payload.text, "Ski pass!");
}

// Whether the event is of type E and holds the payload alternative E carries.
template <game::EEvent E>
bool Holds(game::GameEvent const& e) {
    // PayloadIf gives null when either the type or the alternative differs, so one test covers
    // both. As a template without captures, each instance is a plain function whose address fits
    // the holds column of the table below.
    return e.PayloadIf<E>() != nullptr;
}

// Each builder writes its type, its payload alternative and a position only where it takes one.
TEST(GameEvent, BuildersWriteTypeAlternativeAndPosition) {
    using enum game::EEvent;
    math::Vec3<float> const p{1, 2, 3};
    // Left empty on purpose of the table: the menu closed builder needs a history to search, and
    // the lambdas hold it by reference, so it has to live as long as the cases.
    game::EventHistory const history;
    struct case_t {
        char const* name;
        // The builders take different arguments, so each is wrapped in a lambda with one common
        // signature. std::function is needed because the lambdas capture p and history, which a
        // plain function pointer cannot do.
        std::function<void(game::GameEvent&)> build;
        game::EEvent type;
        bool (*holds)(game::GameEvent const&);
        math::Vec3<float> position;
    };
    // Each row passes 5.0f as the event time, and the loop checks it for all of them. Bullet fired
    // also takes a 6.0f after it, which must not end up as the time.
    case_t const cases[] = {
        {"bullet fired", [&](auto& e) { game::MakeEventBulletFired(e, p, {}, 1, 2, 3, 4, 1, 5.0f, 6.0f); },
         BulletFired, Holds<BulletFired>, p},
        {"bullet sent back", [&](auto& e) { game::MakeEventBulletSentBack(e, p, {}, 1, 2, 3, 5.0f); },
         BulletSentBack, Holds<BulletSentBack>, p},
        {"load scene", [&](auto& e) { game::MakeEventLoadScene(e, 0, 1, std::nullopt, 5.0f); }, LoadScene,
         Holds<LoadScene>, game::kNoEventPosition},
        {"menu closed", [&](auto& e) { game::MakeEventMenuClosed(e, history, 5.0f); }, MenuClosed,
         Holds<MenuClosed>, game::kNoEventPosition},
        {"popup", [&](auto& e) { game::MakeEventPopup(e, 0, 1, "x", 5.0f); }, PopupOpened, Holds<PopupOpened>,
         game::kNoEventPosition},
        {"lift ride", [&](auto& e) { game::MakeEventLiftRide(e, 7, 8, 5.0f, {}); }, LiftRideStarted,
         Holds<LiftRideStarted>, game::kNoEventPosition},
        {"challenge step with value",
         [&](auto& e) { game::MakeEventChallengeGateMissed(e, 1, 2, 5.0f, 0.5f); }, ChallengeStep,
         Holds<ChallengeStep>, game::kNoEventPosition},
        {"challenge step", [&](auto& e) { game::MakeEventChallengeStep(e, 1, 5.0f); }, ChallengeStep,
         Holds<ChallengeStep>, game::kNoEventPosition},
        {"challenge started", [&](auto& e) { game::MakeEventChallengeStarted(e, 1, 2, 3, 4, 5.0f, p, {}); },
         ChallengeStarted, Holds<ChallengeStarted>, p},
        {"challenge ended", [&](auto& e) { game::MakeEventChallengeEnded(e, 1, 2, 3, 4, 5.0f, p); },
         ChallengeEnded, Holds<ChallengeEnded>, p},
        {"replay started", [&](auto& e) { game::MakeEventReplayStarted(e, "sel", 1, 2, 5.0f); },
         ReplayStarted, Holds<ReplayStarted>, game::kNoEventPosition},
        {"warp", [&](auto& e) { game::MakeEventWarp(e, std::nullopt, 0, 5.0f, 1, 2, 0, 1); }, Warp,
         Holds<Warp>, game::kNoEventPosition},
        {"participant", [&](auto& e) { game::MakeEventParticipant(e, 1, 2, 3, 4, 5.0f, p); }, Participant,
         Holds<Participant>, p},
        {"obstacle placed",
         [&](auto& e) {
             // The position is not passed separately here: it is the first three of the six
             // numbers, 1, 2 and 3, which equal p.
             game::MakeEventObstaclePlaced(e, 1, 2, 3, 5.0f, {1, 2, 3, 4, 5, 6});
         },
         ObstaclePlaced, Holds<ObstaclePlaced>, p},
        {"pole swing announced", [&](auto& e) { game::MakeEventPoleSwingAnnounced(e, 1, 2, 3, 5.0f, p, {}); },
         PoleSwingAnnounced, Holds<PoleSwingAnnounced>, p},
        {"player slapped", [&](auto& e) { game::MakeEventPlayerSlapped(e, 1, 2, 3, 4, 5.0f, p); },
         PlayerSlapped, Holds<PlayerSlapped>, p},
    };
    for (auto const& c : cases) {
        game::GameEvent e;
        // A position that no case expects. A builder that left the field untouched would otherwise
        // pass whenever the default happened to equal the expected value.
        e.position = {9, 9, 9};
        c.build(e);
        EXPECT_EQ(e.type, c.type) << c.name;
        // On failure the index of the alternative actually held is printed, which can be looked up
        // in the table of payload indices further down.
        EXPECT_TRUE(c.holds(e)) << c.name << ": payload alternative " << e.payload.index();
        EXPECT_EQ(e.position, c.position) << c.name;
        EXPECT_EQ(e.time, 5.0f) << c.name;
    }
}

TEST(GameEvent, ABuilderReplacesATextPayload) {
    game::GameEvent e;
    // 200 characters are too long for the usual small-string buffer, so the old payload owns heap
    // memory when the next builder replaces it with an alternative of another type.
    game::MakeEventReplayStarted(e, std::string(200, 'x'), 1, 2, 1.0f);
    game::MakeEventLoadScene(e, 3, 1, std::nullopt, 2.0f);
    // An assertion that stops the test, because Payload on the next line throws when the
    // alternative is not the expected one.
    ASSERT_TRUE(Holds<game::EEvent::LoadScene>(e));
    EXPECT_EQ(e.Payload<game::EEvent::LoadScene>().scene_index, 3u);
}

TEST(GameEvent, MenuClosedCarriesTheTimeOfTheNewestMenuOpening) {
    game::EventHistory history;
    history.AdvanceFrame(0.5f);
    game::GameEvent closed;
    game::MakeEventMenuClosed(closed, history, 1.0f);
    // With no menu opening in the history, the builder falls back to 0 as the opening time.
    EXPECT_EQ(closed.Payload<game::EEvent::MenuClosed>().menu_opened_time, 0.0f);

    // The opening is at 2.5, the frame advances to 3.0 and the closing is at 4.0. Three different
    // times show that the payload takes the opening's own time and not the frame's or the
    // closing's. The same event object is built a second time, so the earlier 0 must be
    // overwritten.
    history.PushEmpty(game::EEvent::MenuOpened, 2.5f);
    history.AdvanceFrame(3.0f);
    game::MakeEventMenuClosed(closed, history, 4.0f);
    EXPECT_EQ(closed.Payload<game::EEvent::MenuClosed>().menu_opened_time, 2.5f);
}

TEST(GameEvent, ReadingTheWrongAlternativeThrows) {
    game::GameEvent e;
    game::MakeEventPopup(e, 0, 1, "x", 1.0f);
    // Two ways of access with two ways of failing: Payload throws when the type asked for is not
    // the one held, while GetIf on the payload itself returns null.
    EXPECT_THROW(e.Payload<game::EEvent::LiftRideStarted>(), std::bad_variant_access);
    EXPECT_EQ(e.payload.GetIf<game::ns_events::lift_ride_t>(), nullptr);
    EXPECT_NO_THROW(e.Payload<game::EEvent::PopupOpened>());
    // A payload of the right alternative under another type is not that type's payload.
    e.type = game::EEvent::LiftRideStarted;
    // The popup data is still in place and only the type was changed, so the null result shows
    // that PayloadIf compares the event's type too and does not rely on the alternative alone.
    EXPECT_EQ(e.PayloadIf<game::EEvent::PopupOpened>(), nullptr);
}

// Stored histories and the network messages carry these numbers: an id never changes its number.
TEST(EventIds, KeepTheirNumbers) {
    using enum game::EEvent;
    struct case_t {
        game::EEvent id;
        // Written out as a literal and never derived from the enum, so that inserting, removing or
        // moving an enumerator without an explicit value makes the rows after it fail.
        std::uint16_t number;
    };
    // The numbers have gaps, such as 4 to 6 and 19 to 21. Closing a gap would renumber every later
    // id in the table, so a new event must take a number without shifting the existing ones.
    case_t const cases[] = {
        {UserGroupChosen, 1},
        {WentToBackground, 2},
        {ExitGame, 3},
        {SeasonApplied, 4},
        {NewScene, 6},
        {LoadScene, 7},
        {LoadSceneFinished, 8},
        {MenuOpened, 9},
        {MenuClosed, 10},
        {MenuPage, 11},
        {MinimapScene, 12},
        {PlayerSample, 13},
        {PlayerMoved, 14},
        {Warp, 15},
        {PopupClosed, 16},
        {PopupOpened, 17},
        {PopupStep, 18},
        {AnalyticsValue, 19},
        {TripChosen, 21},
        {ReplayStarted, 23},
        {ReplayEnded, 24},
        {PostPassIntoBoundFramebuffer, 26},
        {SongChosen, 27},
        {Snowfall, 28},
        {ShowLoadingScreen, 30},
        {SignedIn, 31},
        {SignedOut, 32},
        {Haptic, 33},
        {TelescopeOn, 34},
        {TelescopeOff, 35},
        {FeatureSpotClaimed, 36},
        {ResetInPlace, 37},
        {Restart, 38},
        {RestartDone, 39},
        {CrashCleared, 40},
        {CameraZoomChanged, 41},
        {ChallengeStep, 42},
        {ChallengeDistanceTick, 43},
        {Participant, 45},
        {ChallengeStarted, 46},
        {ChallengeResult, 47},
        {ChallengeImproved, 48},
        {ChallengeNotImproved, 49},
        {ChallengeEnded, 50},
        {StarGroupProgress, 51},
        {InventoryItemCollected, 52},
        {SkiPassCollected, 53},
        {SkiPassesAwarded, 54},
        {StarGroupCompleted, 55},
        {SkiPassesLacking, 56},
        {SkiPassesLackingToo, 57},
        {InstructionShown, 58},
        {InstructionCompleted, 59},
        {InstructionWithdrawn, 60},
        {MountainUnlocked, 61},
        {FlowResult, 63},
        {SnowSlideTriggered, 64},
        {SnowSlideEnded, 65},
        {PoleSwingAnnounced, 66},
        {PlayerSlapped, 67},
        {MultiplayerCrash, 68},
        {ObstaclePlaced, 69},
        {BulletFired, 70},
        {BulletSentBack, 71},
        {BulletHit, 72},
        {AvalancheStarted, 73},
        {Collision, 74},
        {NpcHit, 75},
        {SlalomPoleHit, 76},
        {SoundCue, 80},
        {LiftStationPassed, 81},
        {NpcPushed, 83},
        {StandingStillOn, 84},
        {StandingStillOff, 85},
        {MovingOn, 86},
        {MovingOff, 87},
        {PlayerStepSignal, 88},
        {TreeTrunkHit, 89},
        {Bounce, 90},
        {TrickSequenceOpened, 91},
        {TrickSequenceClosed, 92},
        {TrickRegistered, 93},
        {PressInAirOn, 94},
        {PressInAirOff, 95},
        {PressOn, 96},
        {PressOff, 97},
        {PoleDown, 98},
        {TakeOff, 99},
        {RollNegSpinNeg, 100},
        {RollPosSpinPos, 101},
        {RollNegSpinPos, 102},
        {RollPosSpinNeg, 103},
        {SpinPos, 104},
        {SpinNeg, 105},
        {FlipPos, 106},
        {FlipNeg, 107},
        {RollNeg, 108},
        {RollPos, 109},
        {GrabOn, 110},
        {GrabOff, 111},
        {SpinPressOn, 112},
        {SpinPressOff, 113},
        {Landed, 114},
        {SkatePushOn, 115},
        {SkatePushOff, 116},
        {BrakeOn, 117},
        {BrakeOff, 118},
        {SteerOn, 119},
        {SteerOff, 120},
        {SteerLeftOn, 121},
        {SteerLeftOff, 122},
        {SharpTurnOn, 123},
        {SharpTurnOff, 124},
        {SlideTurnOn, 125},
        {SlideTurnOff, 126},
        {Jump, 127},
        {PoleSwing, 128},
        {StandingIdle, 129},
        {Crash, 130},
        {CrashOver, 131},
        {RailOn, 132},
        {RailOff, 133},
        {LiftRideStarted, 134},
        {LiftRideEnded, 135},
        {LiftRideCancelled, 136},
        {TurnBackFromSwitch, 137},
        {HardLanding, 138},
        {Impulse, 139},
        {RestartCandidate, 140},
        {TrickLevel, 141},
    };
    for (auto const& c : cases)
        EXPECT_EQ(game::EventIndex(c.id), c.number);
}

// The index in the payload variant of the alternative E carries.
template <game::EEvent E>
std::size_t Alternative() {
    // The index is asked of a real variant that holds a default-constructed payload of E. This
    // compiles only if the payload type occurs exactly once in the variant and can be
    // default-constructed.
    return game::ns_events::payload_variant_t(std::in_place_type<game::event_payload_t<E>>).index();
}

// The alternative each type carries keeps its index in the payload variant.
TEST(EventIds, PayloadsKeepTheirAlternative) {
    using enum game::EEvent;
    struct case_t {
        // Computed from the event type through event_payload_t, so a row fails when the type is
        // given another payload struct as well as when the variant's alternatives are reordered.
        std::size_t alternative;
        std::size_t expected;
    };
    // Rows are listed by event type, and types may share an alternative: LiftRideStarted and
    // LiftRideEnded both expect 23. An alternative added to the variant must therefore go after
    // the existing ones to leave these indices unchanged.
    case_t const cases[] = {
        {Alternative<UserGroupChosen>(), 43},
        {Alternative<NewScene>(), 5},
        {Alternative<LoadScene>(), 4},
        {Alternative<MenuClosed>(), 3},
        {Alternative<MenuPage>(), 24},
        {Alternative<MinimapScene>(), 25},
        {Alternative<PlayerSample>(), 27},
        {Alternative<Warp>(), 6},
        {Alternative<PopupOpened>(), 14},
        {Alternative<AnalyticsValue>(), 2},
        {Alternative<ReplayStarted>(), 44},
        {Alternative<Haptic>(), 41},
        {Alternative<TelescopeOn>(), 50},
        {Alternative<Restart>(), 31},
        {Alternative<ChallengeStep>(), 17},
        {Alternative<ChallengeDistanceTick>(), 18},
        {Alternative<Participant>(), 10},
        {Alternative<ChallengeStarted>(), 11},
        {Alternative<ChallengeResult>(), 13},
        {Alternative<ChallengeEnded>(), 12},
        {Alternative<StarGroupProgress>(), 38},
        {Alternative<InventoryItemCollected>(), 49},
        {Alternative<SkiPassCollected>(), 20},
        {Alternative<StarGroupCompleted>(), 22},
        {Alternative<FlowResult>(), 48},
        {Alternative<SnowSlideTriggered>(), 16},
        {Alternative<PoleSwingAnnounced>(), 56},
        {Alternative<PlayerSlapped>(), 57},
        {Alternative<ObstaclePlaced>(), 55},
        {Alternative<BulletFired>(), 52},
        {Alternative<BulletSentBack>(), 53},
        {Alternative<BulletHit>(), 54},
        {Alternative<Collision>(), 28},
        {Alternative<NpcHit>(), 7},
        {Alternative<LiftStationPassed>(), 9},
        {Alternative<NpcPushed>(), 42},
        {Alternative<TrickSequenceClosed>(), 45},
        {Alternative<PressOn>(), 34},
        {Alternative<TakeOff>(), 32},
        {Alternative<Landed>(), 19},
        {Alternative<SkatePushOn>(), 36},
        {Alternative<PoleSwing>(), 37},
        {Alternative<StandingIdle>(), 35},
        {Alternative<Crash>(), 29},
        {Alternative<RailOn>(), 33},
        {Alternative<LiftRideStarted>(), 23},
        {Alternative<LiftRideEnded>(), 23},
        {Alternative<Impulse>(), 30},
        {Alternative<RestartCandidate>(), 26},
        {Alternative<TrickLevel>(), 46},
    };
    // The rows keep only numbers and no names, so a failure is identified by its position in the
    // table, counted from 0: row 0 is UserGroupChosen and row 1 is NewScene.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].alternative, cases[i].expected) << "row " << i;
    EXPECT_EQ(Alternative<MenuOpened>(), 0u);  // a type raised without data carries the empty one
}

}  // namespace
