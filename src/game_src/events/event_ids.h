#pragma once
// The game event type ids. The numbers are part of the game's data: event histories index their
// per-type queues by them, and stored histories and network messages carry them, so an id never
// changes its number. Every other file names an event through this enum; the payload each type
// carries is given by `game::event_payload` (game_src/game_event.h).
//
// Pairs of "...On"/"...Off" events begin and end a state: the state is active while the newest
// begin event is newer than the newest end event. Included widely: standard headers only.

#include <cstdint>

namespace game {

enum class EEvent : std::uint16_t {
    // --- Session, menu and loading
    UserGroupChosen = 1,    // the splash or minimap page recorded the user-group choice
    WentToBackground = 2,   // the game was sent to the background; ends a challenge and the telescope
    ExitGame = 3,           // the frame driver quits ("General_ExitGame")
    SeasonApplied = 4,      // the environment handler is about to apply a new season
    NewScene = 6,           // a loaded scene was installed; ends every in-scene state
    LoadScene = 7,          // a scene load is requested
    LoadSceneFinished = 8,  // the loading sequence finished
    MenuOpened = 9,         // the menu is open while the newest MenuOpened is newer than every MenuClosed
    MenuClosed = 10,        // carries the time of the newest MenuOpened
    MenuPage = 11,          // a menu page id (9 the title page, 10 the minimap page)
    MinimapScene = 12,      // the scene the minimap page shows
    PlayerSample = 13,      // the player's velocity, a high-rate event with a longer history
    PlayerMoved = 14,       // placed by a lift end, a warp or a restart; the items are refreshed
    Warp = 15,              // place the player at a target on the ground
    PopupClosed = 16,
    PopupOpened = 17,     // modal when bit 0 of its flags is set
    PopupStep = 18,       // a tap stepped the open popup
    AnalyticsValue = 19,  // an integer and a flag for the analytics names; gates the background pause
    TripChosen = 21,      // the player chose where to go (the map panel or a lift ride by tap)
    ReplayStarted = 23,   // a recorded run or challenge chosen in the map panel is played back
    ReplayEnded = 24,     // ends ReplayStarted
    PostPassIntoBoundFramebuffer = 26,  // this frame's post-process pass draws into the bound framebuffer
    SongChosen = 27,                    // the jukebox's song, its name as text
    Snowfall = 28,                      // a snowfall covered the mountain
    ShowLoadingScreen = 30,             // the full loading screen is drawn while one exists
    SignedIn = 31,
    SignedOut = 32,
    Haptic = 33,  // a haptic tap of a given strength
    TelescopeOn = 34,
    TelescopeOff = 35,
    FeatureSpotClaimed = 36,
    ResetInPlace = 37,  // reset the player in place at 0.15 of its velocity
    Restart = 38,       // put the player back at a stored restart point (the rewind)
    RestartDone = 39,   // a restart was performed; a new one is refused for 0.2 s
    CrashCleared = 40,  // ends a Crash window (multiplayer)
    CameraZoomChanged = 41,

    // --- Challenges, collectables and progress
    ChallengeStep = 42,          // a gate passed or missed; kind 1 resets the player in place
    ChallengeDistanceTick = 43,  // a distance sample of a running distance challenge
    Participant = 45,            // names a multiplayer participant
    ChallengeStarted = 46,
    ChallengeResult = 47,    // ends a challenge; the menu opens on the minimap page 1.5 s later
    ChallengeImproved = 48,  // the challenge result beat the stored one
    ChallengeNotImproved = 49,
    ChallengeEnded = 50,  // ended or given up
    StarGroupProgress = 51,
    InventoryItemCollected = 52,  // the text is the item id
    SkiPassCollected = 53,        // the text is the ski pass's label
    SkiPassesAwarded = 54,        // a name and a number of ski passes won in a challenge
    StarGroupCompleted = 55,      // the text is the group's name
    SkiPassesLacking = 56,        // "Need more ski passes to unlock!"
    SkiPassesLackingToo = 57,     // the same warning, raised by another producer
    InstructionShown = 58,        // an in-game instruction step is shown; the control id
    InstructionCompleted = 59,    // the control id
    InstructionWithdrawn = 60,
    MountainUnlocked = 61,
    FlowResult = 63,
    SnowSlideTriggered = 64,
    SnowSlideEnded = 65,

    // --- Multiplayer and weapons
    PoleSwingAnnounced = 66,  // a client's pole swing, sent to the others
    PlayerSlapped = 67,       // a client slapped by another's pole swing
    MultiplayerCrash = 68,    // a crash in a multiplayer challenge
    ObstaclePlaced = 69,      // a weapon obstacle
    BulletFired = 70,
    BulletSentBack = 71,  // a bullet deflected by a pole swing
    BulletHit = 72,       // resets the named client in place at half velocity

    // --- World
    AvalancheStarted = 73,
    Collision = 74,  // the player hit an entity; its sub-type
    NpcHit = 75,     // a non-player character was slapped or hit
    SlalomPoleHit = 76,
    SoundCue = 80,           // read by the frame's sound mixing
    LiftStationPassed = 81,  // a lift cabin passed its station; the lift's sub-type
    NpcPushed = 83,          // counted per id by the experience and metric texts

    // --- Player step: states and tricks
    StandingStillOn = 84,  // grounded below 1 m/s
    StandingStillOff = 85,
    MovingOn = 86,
    MovingOff = 87,
    PlayerStepSignal = 88,  // raised and read inside the player step only
    TreeTrunkHit = 89,      // at most once per second
    Bounce = 90,
    TrickSequenceOpened = 91,  // a take-off that opens a trick sequence
    TrickSequenceClosed = 92,  // its score, or dropped
    TrickRegistered = 93,
    PressInAirOn = 94,
    PressInAirOff = 95,
    PressOn = 96,  // a trick component: a nose or tail press
    PressOff = 97,
    PoleDown = 98,
    TakeOff = 99,  // airborne until Landed
    // Rotation steps of 45 degrees in the air; "Pos"/"Neg" is the sign of the pending amount.
    RollNegSpinNeg = 100,
    RollPosSpinPos = 101,
    RollNegSpinPos = 102,
    RollPosSpinNeg = 103,
    SpinPos = 104,
    SpinNeg = 105,
    FlipPos = 106,
    FlipNeg = 107,
    RollNeg = 108,
    RollPos = 109,
    GrabOn = 110,
    GrabOff = 111,
    SpinPressOn = 112,
    SpinPressOff = 113,
    Landed = 114,  // ends TakeOff; an impact strength 0..1
    SkatePushOn = 115,
    SkatePushOff = 116,
    BrakeOn = 117,
    BrakeOff = 118,
    SteerOn = 119,
    SteerOff = 120,
    SteerLeftOn = 121,
    SteerLeftOff = 122,
    SharpTurnOn = 123,
    SharpTurnOff = 124,
    SlideTurnOn = 125,
    SlideTurnOff = 126,
    Jump = 127,          // the jump impulse, applied by the next step
    PoleSwing = 128,     // the player's slap; recent for 0.2 s
    StandingIdle = 129,  // picks a standing animation
    Crash = 130,         // the player tumbles; a window ended by Restart, LiftRideStarted, ...
    CrashOver = 131,
    RailOn = 132,  // a trick component: grounded on a rail
    RailOff = 133,
    LiftRideStarted = 134,
    LiftRideEnded = 135,      // places the player at the exit
    LiftRideCancelled = 136,  // ends a lift ride
    TurnBackFromSwitch = 137,
    HardLanding = 138,       // the landing slowed the player
    Impulse = 139,           // a velocity change as a horizontal vector
    RestartCandidate = 140,  // a restart-point candidate
    TrickLevel = 141,        // a scored trick sequence's level
};

// The index of an event type's queue in the history.
constexpr std::uint16_t EventIndex(EEvent type) {
    return static_cast<std::uint16_t>(type);
}

}  // namespace game
