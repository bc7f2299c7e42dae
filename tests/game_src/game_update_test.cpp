/*
 * Runs whole game updates on a small session and checks what they leave behind: which entities
 * moved, which events, renderers and sounds remain, and which haptic jobs were posted. A test
 * prepares entities, handlers and events through UpdateHarness, calls Update with a time it picks,
 * then reads the scratch lists or the session state. Events have to be pushed before the Update
 * meant to see them, and the times passed to one harness rise from call to call. PopupHarness
 * builds on this with popups and taps, and Haptics adds the process-wide environment. The
 * GameUpdateRules tests call the helper functions directly, without a session.
 */
#include "game_src/game_update.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "game_src/camera/camera_update.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/saves/preferences_local.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/scene/scene_header.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_mutator.h"
#include "kestel_src/env.h"
#include "kestel_src/input_state.h"
#include "math_src/bounds.h"
#include "math_src/frustum.h"
#include "session_fixture.h"
#include "support/scripted_handler.h"
#include "support/test_support.h"
#include "game_src/world/view_volume.h"

namespace {

using game::EEvent;
using update_fn = test::ScriptedHandler::update_fn;

// Standalone globals and the lists of one sequence of updates.
struct UpdateHarness {
    game::GlobalsImpl& globals() { return session_.globals(); }
    game::immortal_data_t& immortal() { return session_.immortal(); }
    game::EventHistory& history() { return session_.history(); }

    void AddHandler(std::string name, update_fn fn) {
        // Handlers run in the order they were added, and the list owns them. One added halfway
        // through a test takes part from the next Update on.
        globals().general_handlers_.push_back(std::make_unique<test::ScriptedHandler>(std::move(fn), std::move(name)));
    }
    // The step stays at 1/60 s however far apart two values of t are, so a test can jump over
    // seconds in one call. scratch_ and input_ carry over between calls: input set by a test stays
    // in force until it is changed.
    void Update(float t) { game::RunGameUpdate(session_.context(), scratch_, t, 1.0f / 60.0f, input_); }

    // An entity of `sub` in a 2 m box around `centre`.
    std::uint32_t AddEntity(game::EGameItemSub sub, math::Vec3<float> centre) {
        // The box reaches 1 m from its centre on each axis, which matters for entities placed
        // close to the edge of the view.
        return immortal().entity_tree_->AddBody(sub, math::box_from_centre_size(centre, {2, 2, 2}));
    }

    test::SessionFixture session_;
    game::update_scratch_t scratch_;
    kestel::input_state input_;
};

class GameUpdate : public ::testing::Test, public UpdateHarness {};

TEST_F(GameUpdate, RunsTheHandlersInListOrderOverThisUpdatesEvents) {
    std::vector<std::string> calls;
    // name is captured by value because the loop variable changes, and it points at a literal that
    // outlives the handlers. calls is shared by reference so that both write into one sequence.
    for (char const* name : {"first", "second"})
        AddHandler(name, [&calls, name](auto const& info, auto&, auto const&, auto&) {
            calls.push_back(std::string(name) +
                            (info.frame_events_.Contains(EEvent::MenuOpened) ? "+menu" : ""));
        });
    history().PushEmpty(EEvent::MenuOpened, 0.5f);
    Update(1.0f);
    Update(2.0f);
    // The event pushed before the first update shows up for both handlers there and for neither in
    // the second, so frame events last for one update.
    EXPECT_EQ(calls, (std::vector<std::string>{"first+menu", "second+menu", "first", "second"}));
    EXPECT_EQ(globals().game_data_.update_count_, 2u);
    EXPECT_GT(history().Time(), 1.0f);
}

// The default camera stands at the origin looking along +y.
TEST_F(GameUpdate, WorldEntitiesStandStillWhileTheMenuIsOpenButHandlersRun) {
    std::uint32_t const tree = AddEntity(game::EGameItemSub::Tree_Gran_Tall0, {0, 50, 0});
    std::uint32_t const behind = AddEntity(game::EGameItemSub::Tree_Gran_Tall0, {0, -500, 0});
    int handler_runs = 0;
    AddHandler("counter", [&](auto const&, auto&, auto const&, auto&) { ++handler_runs; });

    Update(1.0f);
    EXPECT_EQ(scratch_.updated, (std::vector<std::uint32_t>{tree}));
    (void)behind;

    // The event is pushed once, yet the world has to stay frozen at 3.0 as well, where no menu
    // event arrives. The freeze therefore follows the open state kept by the history and not the
    // events of the frame.
    history().PushEmpty(EEvent::MenuOpened, 1.5f);
    Update(2.0f);
    // A new scratch starts with empty lists, so an id found in it can only come from this update
    // and not from the one at 1.0.
    game::update_scratch_t fresh;
    game::RunGameUpdate(session_.context(), fresh, 3.0f, 1.0f / 60.0f, input_);
    EXPECT_TRUE(fresh.updated.empty());
    EXPECT_EQ(handler_runs, 3);

    history().PushEmpty(EEvent::MenuClosed, 3.5f);
    game::update_scratch_t after;
    game::RunGameUpdate(session_.context(), after, 4.0f, 1.0f / 60.0f, input_);
    EXPECT_EQ(after.updated, (std::vector<std::uint32_t>{tree}));
}

TEST(GameUpdateOrder, AModalPopupFreezesTheWorldAndAPlainOneDoesNot) {
    for (std::uint8_t const flags : {std::uint8_t{1}, std::uint8_t{0}}) {
        // A new harness for each flag value: the modal popup of the first round would otherwise
        // still be open and freeze the second.
        UpdateHarness h;
        h.AddEntity(game::EGameItemSub::Tree_Gran_Tall0, {0, 50, 0});
        game::GameEvent popup;
        game::MakeEventPopup(popup, flags, 3, "", 1.0f);
        h.history().PushEvent(std::move(popup));
        h.Update(1.0f);
        // The popup is pushed before the very first update, so it has to freeze the world in the
        // update that takes it in. The cast makes a failure print a number, since a std::uint8_t
        // streams as a character.
        EXPECT_EQ(h.scratch_.updated.empty(), flags == 1) << int(flags);
    }
}

TEST_F(GameUpdate, AnEveryFrameEntityIsUpdatedOnceInViewAndOutOfIt) {
    std::uint32_t const in_view = AddEntity(game::EGameItemSub::Train_CarBuss2, {0, 50, 0});
    std::uint32_t const far_away = AddEntity(game::EGameItemSub::Train_CarBuss2, {0, -800, 0});
    Update(1.0f);
    // updated holds what the pass over the view found. The entity in view also belongs to an
    // every-frame sub-type, and must not be listed again for that pass; the one 800 m behind is
    // reached by that pass alone.
    EXPECT_EQ(scratch_.updated, (std::vector<std::uint32_t>{in_view}));
    // Train_CarBuss2 is the last every-frame sub-type: its pass is what the scratch list holds.
    EXPECT_EQ(scratch_.to_update, (std::vector<std::uint32_t>{far_away}));
    // Guards the check above: with another sub-type at the end of the list, to_update would hold
    // the ids of that later pass.
    EXPECT_EQ(game::EveryFrameSubTypes().back(), game::EGameItemSub::Train_CarBuss2);
}

TEST(GameUpdateRules, NotYetUpdatedIsASortedSetDifference) {
    std::vector<std::uint32_t> const updated = {2, 5, 9};
    std::vector<std::uint32_t> scratch;
    std::vector<std::uint32_t> out = {100};
    // The ids are out of order on purpose. Of 9, 1, 5 and 7, the values 5 and 9 are already in
    // updated, which leaves 1 and 7, appended in ascending order behind the 100 that out held
    // before. The 2 in updated matches no id and has no effect.
    std::vector<std::uint32_t> const ids = {9, 1, 5, 7};
    game::AppendNotYetUpdated(ids, updated, scratch, out);
    EXPECT_EQ(out, (std::vector<std::uint32_t>{100, 1, 7}));
}

TEST(GameUpdateRules, ViewCornersMoveTwentyMetresAwayFromTheEye) {
    std::array<math::Vec3<float>, 8> corners{};
    corners[0] = {0, 10, 0};
    // This corner is 5 m from the eye in direction (0.6, 0.8, 0). Twenty metres more add (12, 16,
    // 0), which gives (15, 20, 0).
    corners[1] = {3, 4, 0};
    corners[2] = {0, 0, 0};  // at the eye: no direction, pushed along +y
    auto const widened = game::WidenFrustumCorners(corners, {0, 0, 0}, 20.0f);
    EXPECT_FLOAT_EQ(widened[0].y, 30.0f);
    EXPECT_FLOAT_EQ(widened[1].x, 15.0f);
    EXPECT_FLOAT_EQ(widened[1].y, 20.0f);
    EXPECT_EQ(widened[2], (math::Vec3<float>{0, 20, 0}));
}

// Every plane of the view moves 20 m outwards: beside the view, right in front of the camera and just
// behind it are near the view too.
TEST(GameUpdateRules, TheViewVolumeWidensTwentyMetresOnEverySide) {
    std::array<math::Vec3<float>, 8> const corners = game::CameraFrustumCorners(game::MakeDefaultCamera());
    math::Frustum const widened = game::WidenViewVolume(corners, {0, 0, 0}, 20.0f);
    struct case_t {
        math::Vec3<float> point;
        bool inside;
    };
    // The side planes lean at 45 degrees: at y = 50 the left one is at x = -50. A shift of d
    // metres at right angles to such a plane moves its crossing by d times the root of 2 along x
    // or z, so 20 m become about 28.3 m. The cases sit 0.1 m to either side of that limit. Along y
    // no factor is needed: the near limit falls at about -19 and the far one at about 1020.
    float const r2 = std::sqrt(2.0f);
    case_t const cases[] = {
        {{0, 2, 0}, true},                    // just beyond the near plane
        {{0, -18.9f, 0}, true},               // behind the camera, within 20 m of the near plane
        {{0, -19.1f, 0}, false},
        {{-50 - 19.9f * r2, 50, 0}, true},    // beside the left plane
        {{-50 - 20.1f * r2, 50, 0}, false},
        {{0, 50, 50 + 19.9f * r2}, true},     // above the top plane
        {{0, 50, 50 + 20.1f * r2}, false},
        {{0, 1019.9f, 0}, true},              // beyond the far plane
        {{0, 1020.1f, 0}, false},
    };
    for (case_t const& c : cases)
        EXPECT_EQ(game::InsideViewVolume(widened, c.point, 0.0f), c.inside)
            << c.point.x << " " << c.point.y << " " << c.point.z;

    // A camera whose matrix has no inverse puts every corner at the eye: the corners move 20 m
    // along +y instead.
    std::array<math::Vec3<float>, 8> at_eye{};
    at_eye.fill({1, 2, 3});
    math::Frustum const flat = game::WidenViewVolume(at_eye, {1, 2, 3}, 20.0f);
    for (math::Vec3<float> const& corner : flat.corners_)
        EXPECT_EQ(corner, (math::Vec3<float>{1, 22, 3}));
}

TEST_F(GameUpdate, EntitiesBesideAndRightBeforeTheViewAreUpdated) {
    std::uint32_t const ahead = AddEntity(game::EGameItemSub::Tree_Gran_Tall0, {0, 50, 0});
    std::uint32_t const before_camera = AddEntity(game::EGameItemSub::Tree_Gran_Tall0, {0, 4, 0});
    // Its centre is 10 m left of the view's edge along x, about 7 m at right angles to the plane,
    // well within the 20 m margin. The entity behind the camera at y = -10 is likewise inside the
    // limit near -19, while the one at -40 is not.
    std::uint32_t const beside = AddEntity(game::EGameItemSub::Tree_Gran_Tall0, {-60, 50, 0});
    std::uint32_t const behind = AddEntity(game::EGameItemSub::Tree_Gran_Tall0, {0, -10, 0});
    AddEntity(game::EGameItemSub::Tree_Gran_Tall0, {-90, 50, 0});  // 27 m beside the view
    AddEntity(game::EGameItemSub::Tree_Gran_Tall0, {0, -40, 0});
    AddEntity(game::EGameItemSub::Train_CarSnowGroomer0, {0, -800, 0});  // groomers move only in view
    Update(1.0f);
    // Comparing vectors checks the order too: the ids come out in the order the entities were
    // added.
    EXPECT_EQ(scratch_.updated, (std::vector<std::uint32_t>{ahead, before_camera, beside, behind}));
}

TEST_F(GameUpdate, EntitiesQueuedByAHandlerAreRemovedByTheNextUpdate) {
    std::uint32_t const id = AddEntity(game::EGameItemSub::Tree_Gran_Tall0, {0, 50, 0});
    // The handler runs again in the second update, after the flush. Without this flag it would
    // queue the id once more, and the final check for an empty removal list would fail.
    bool queued = false;
    AddHandler("remover", [&](auto const&, game::SessionMutator& m, auto const&, auto&) {
        if (!queued)
            m.QueueEntityRemoval(id);
        queued = true;
    });
    // A reference, so that the checks below see the live list change and not a copy taken here.
    auto const& trees = immortal().entity_tree_->subtype_list(game::EGameItemSub::Tree_Gran_Tall0);
    Update(1.0f);
    EXPECT_EQ(trees.size(), 1u);  // queued after this update's flush
    Update(2.0f);
    EXPECT_TRUE(trees.empty());
    EXPECT_TRUE(session_.state().entity_ids_to_remove_.empty());
}

// --- The open popup.

struct PopupHarness : UpdateHarness {
    // The update at t takes the popup in, so it is open before the test sends a tap, and the
    // popup's age counts from t. Flag 1 makes it modal.
    void OpenPopup(std::uint8_t kind, float t) {
        game::GameEvent popup;
        game::MakeEventPopup(popup, 1, kind, "", t);
        history().PushEvent(std::move(popup));
        Update(t);
    }
    // A tap is a single update with the primary touch in its ended phase. The phase is reset
    // afterwards, or the next plain Update would count as another tap.
    void Tap(float t) {
        input_.primary_phase = kestel::einput_phase::ended;
        Update(t);
        input_.primary_phase = kestel::einput_phase::none;
    }
    // What the popup step pushed: its step and close events. The event processing after the player
    // pushes its own in the same update (track samples, the rewind when a crash popup closes).
    std::vector<EEvent> Pushed() {
        // Incoming still holds what the last update pushed, and the following update starts it
        // anew. The result therefore describes the latest Update only and has to be read before
        // the next one.
        std::vector<EEvent> types;
        for (auto const& e : history().Incoming())
            if (e.type == EEvent::PopupStep || e.type == EEvent::PopupClosed)
                types.push_back(e.type);
        return types;
    }
    // Makes the current scene the second of two.
    void EnterSecondScene() {
        immortal().scene_headers_.emplace({game::SceneHeader("first"), game::SceneHeader("second")});
        session_.context().immortal_.SetCurrentScene("second");
    }
};

class PopupTaps : public ::testing::Test, public PopupHarness {};

TEST_F(PopupTaps, AnEarlyTapStepsTheNextOneCloses) {
    EnterSecondScene();
    history().PushEmpty(EEvent::Crash, 0.5f);  // a crash window makes the popup closable after 0.25 s
    Update(0.5f);
    OpenPopup(3, 1.0f);

    Tap(1.1f);
    EXPECT_EQ(Pushed(), (std::vector<EEvent>{EEvent::PopupStep}));
    // At an age of 0.2 s the popup is still younger than 0.25 s. It closes because the tap before
    // has already stepped it, not because of its age.
    Tap(1.2f);
    EXPECT_EQ(Pushed(), (std::vector<EEvent>{EEvent::PopupClosed}));
    Update(1.3f);
    EXPECT_FALSE(history().IsPopupOpen());
}

TEST_F(PopupTaps, TheMinimumAgeDependsOnTheCrashWindowAndTheFirstVisits) {
    struct case_t {
        char const* name;
        bool crash;
        bool second_scene;
        float tap_after;
        EEvent pushed;
    };
    // tap_after is the popup's age in seconds at the tap. Without a crash the minimum lies between
    // 1.0 and 1.6 s, and with one between 0.2 and 0.3 s. The last case repeats the 0.3 s tap on
    // the first scene, where the crash does not shorten the wait and the tap only steps.
    case_t const cases[] = {
        {"young, no crash", false, true, 1.0f, EEvent::PopupStep},
        {"old enough, no crash", false, true, 1.6f, EEvent::PopupClosed},
        {"young, crash", true, true, 0.2f, EEvent::PopupStep},
        {"old enough, crash", true, true, 0.3f, EEvent::PopupClosed},
        {"crash on the first scene", true, false, 0.3f, EEvent::PopupStep},
    };
    for (auto const& c : cases) {
        // Each case gets its own session, because a crash, a popup or a scene change left in the
        // history would alter the outcome of the next.
        PopupHarness fixture;
        if (c.second_scene)
            fixture.EnterSecondScene();
        if (c.crash)
            fixture.history().PushEmpty(EEvent::Crash, 0.5f);
        fixture.Update(0.5f);
        fixture.OpenPopup(3, 1.0f);
        fixture.Tap(1.0f + c.tap_after);
        EXPECT_EQ(fixture.Pushed(), (std::vector<EEvent>{c.pushed})) << c.name;
    }
}

TEST_F(PopupTaps, KindsZeroAndElevenIgnoreTapsAndAHandledTapIsNotAPopupTap) {
    for (std::uint8_t const kind : {std::uint8_t{0}, std::uint8_t{11}}) {
        PopupHarness fixture;
        // No sport chosen yet: the sport popup (kind 11) stays open until one is.
        auto& prefs = fixture.session_.context().preferences_;
        prefs.SetString("is_sport_selected", "0");
        prefs.SetString("num_session_starts", "0");
        fixture.OpenPopup(kind, 1.0f);
        // The popup is 2 s old here, beyond the age at which a tap closes kind 3, so an empty
        // result is due to the kind and not to an early tap.
        fixture.Tap(3.0f);
        EXPECT_TRUE(fixture.Pushed().empty()) << int(kind);
    }
    OpenPopup(3, 1.0f);
    // Handlers run before the popup step, so a tap marked as handled there never reaches the
    // popup. Kind 3 at this age would otherwise close.
    AddHandler("taker", [](auto const&, auto&, auto const&, game::inputhandled_t& h) { h.handled = 1; });
    Tap(3.0f);
    EXPECT_TRUE(Pushed().empty());
}

TEST_F(PopupTaps, ClosingTheMenuClosesThePopup) {
    OpenPopup(3, 1.0f);
    // No tap is sent in this test: the menu's closing alone makes the popup step push the close
    // event.
    history().PushEmpty(EEvent::MenuClosed, 1.5f);
    Update(2.0f);
    EXPECT_EQ(Pushed(), (std::vector<EEvent>{EEvent::PopupClosed}));
}

// --- Simple renderers.

TEST_F(GameUpdate, ASimpleRendererLivesForItsDuration) {
    int updates = 0;
    game::SimpleRenderer renderer;
    renderer.has_duration_ = true;
    renderer.duration_ = 2.0f;
    renderer.id_ = 7;
    renderer.update_ = [&updates](auto const&, auto&, auto const&, game::SimpleRenderer& self) {
        ++updates;
        EXPECT_EQ(self.id_, 7u);
    };
    Update(9.0f);
    // Frame lends a mutator outside an update. The second argument is the start time, so the
    // renderer lasts from 10.0 to 12.0 although it is added in a frame at 9.5.
    session_.Frame(9.5f)->mutator.AddSimpleRenderer(renderer, 10.0f);

    // 12.0 is exactly start plus duration, and the renderer is still kept. The update at 12.01
    // calls it one last time and then drops it, which is why the callback is counted twice.
    Update(12.0f);
    ASSERT_EQ(session_.state().simple_renderers_.size(), 1u);
    EXPECT_EQ(session_.state().simple_renderers_[0].frame_counter_, 1u);
    Update(12.01f);
    EXPECT_TRUE(session_.state().simple_renderers_.empty());
    EXPECT_EQ(updates, 2);
}

TEST_F(GameUpdate, ARendererAddedAndRemovedInOneUpdateIsDropped) {
    bool added = false;
    AddHandler("adder", [&](game::SessionInfo const& info, game::SessionMutator& m, auto const&, auto&) {
        if (added)
            return;
        added = true;
        game::SimpleRenderer keep;
        keep.id_ = 1;
        game::SimpleRenderer drop;
        drop.id_ = 2;
        m.AddSimpleRenderer(keep, info.time_);
        m.AddSimpleRenderer(drop, info.time_);
        // Both renderers are added in this same handler call, so the removal has to be applied
        // after the additions. If it ran first, id 2 would not be found and would stay.
        m.RemoveSimpleRenderer(2);
    });
    Update(1.0f);
    auto const& renderers = session_.state().simple_renderers_;
    ASSERT_EQ(renderers.size(), 1u);
    EXPECT_EQ(renderers[0].id_, 1u);
    EXPECT_EQ(renderers[0].start_time_, 1.0f);
    EXPECT_TRUE(session_.state().simple_renderers_to_remove_.empty());
}

TEST_F(GameUpdate, ARendererMayAddRenderersFromItsOwnUpdate) {
    game::SimpleRenderer spawner;
    spawner.id_ = 1;
    spawner.update_ = [](game::SessionInfo const& info, game::SessionMutator& m, auto const&,
                         game::SimpleRenderer& self) {
        // Forty additions force a list that held one renderer to grow while that renderer's
        // callback is running. If self pointed into storage that growth had moved, the id written
        // below would be lost; the check for 99 at index 0 catches that.
        for (int i = 0; i < 40; ++i)
            m.AddSimpleRenderer(game::SimpleRenderer{}, info.time_);
        self.id_ = 99;  // still the renderer it was given
    };
    session_.Frame(0.5f)->mutator.AddSimpleRenderer(spawner, 0.5f);
    Update(1.0f);
    auto const& renderers = session_.state().simple_renderers_;
    ASSERT_EQ(renderers.size(), 41u);
    EXPECT_EQ(renderers[0].id_, 99u);
}

// --- The player's input.

// Whether a simple renderer of the session shows a text beginning with `prefix` (ASCII).
bool ShowsTextStartingWith(game::SessionState const& state, std::string_view prefix) {
    for (game::SimpleRenderer const& r : state.simple_renderers_) {
        if (!r.text_)
            continue;
        std::string text;
        // The cast keeps only the low byte, so a character such as U+0141 would read as an A. That
        // is why the prefix and the start of the texts sought have to be plain ASCII.
        for (char32_t const c : r.text_->text)
            text.push_back(static_cast<char>(c));
        if (text.starts_with(prefix))
            return true;
    }
    return false;
}

// The controller messages come from the input the update is handed, not from any copy of the
// input kept elsewhere in the process.
TEST_F(GameUpdate, TheControllerMessagesFollowTheInputTheUpdateIsHanded) {
    // Any handle counts as a selected controller; the update never looks behind it.
    static char pad = 0;
    input_.gamecontroller = reinterpret_cast<SDL_GameController*>(&pad);
    Update(1.0f);
    EXPECT_TRUE(ShowsTextStartingWith(session_.state(), "Game controller connected"));
    EXPECT_FALSE(ShowsTextStartingWith(session_.state(), "Game controller connection lost"));

    // The message comes from the change between two updates: a handle in the first and null in the
    // second. The connected text may still be on show, so only the new one is checked.
    input_.gamecontroller = nullptr;
    Update(1.5f);
    EXPECT_TRUE(ShowsTextStartingWith(session_.state(), "Game controller connection lost"));
}

// --- Haptics and sounds.

game::GameEvent Event(EEvent type) {
    game::GameEvent e;
    e.type = type;
    return e;
}

// The strongest event decides: landing gives 2 and a crash 50, so both together give 50, not 52.
// Events aimed at a client count only when they name this one, 77 here.
TEST(GameUpdateRules, HapticLevelOfAFramesEvents) {
    std::uint32_t const me = 77;
    // set receives the payload of an event that already has its type. The setters take it as auto,
    // so the call to emplace inside them needs the template keyword.
    auto with_payload = [](EEvent type, auto set) {
        game::GameEvent e = Event(type);
        set(e.payload);
        return e;
    };
    struct case_t {
        char const* name;
        std::vector<game::GameEvent> events;
        int level;
    };
    std::vector<case_t> const cases = {
        {"nothing", {}, 0},
        {"landing", {Event(EEvent::Landed)}, 2},
        {"crash beats landing", {Event(EEvent::Landed), Event(EEvent::Crash)}, 50},
        {"tree trunk", {Event(EEvent::TreeTrunkHit), Event(EEvent::PoleSwing)}, 5},
        {"slapped me",
         {with_payload(EEvent::PlayerSlapped,
                       [](auto& p) {
                           p.value.template emplace<game::ns_events::player_slapped_t>(
                               game::ns_events::player_slapped_t{.target_client = 77});
                       })},
         2},
        {"slapped someone else",
         {with_payload(EEvent::PlayerSlapped,
                       [](auto& p) {
                           p.value.template emplace<game::ns_events::player_slapped_t>(
                               game::ns_events::player_slapped_t{.target_client = 5});
                       })},
         0},
        {"hit me",
         {with_payload(EEvent::BulletHit,
                       [](auto& p) {
                           game::ns_events::client_words_t words;
                           // For a bullet hit the client compared with ours is the fifth word, at
                           // index 4.
                           words.words[4] = 77;
                           p.value.template emplace<game::ns_events::client_words_t>(words);
                       })},
         50},
        {"intensities",
         {with_payload(EEvent::Haptic,
                       [](auto& p) {
                           p.value.template emplace<game::ns_events::haptic_t>(
                               game::ns_events::haptic_t{.intensity_ms = 12});
                       }),
          with_payload(EEvent::Haptic,
                       [](auto& p) {
                           p.value.template emplace<game::ns_events::haptic_t>(
                               game::ns_events::haptic_t{.intensity_ms = 30});
                       })},
         30},
        {"an intensity without its payload is skipped",
         {Event(EEvent::Haptic), with_payload(EEvent::Haptic,
                                              [](auto& p) {
                                                  // The event without a payload comes first, so the 9
                                                  // is found only if the search carries on past it.
                                                  p.value.template emplace<game::ns_events::haptic_t>(
                                                      game::ns_events::haptic_t{.intensity_ms = 9});
                                              })},
         9},
    };
    for (auto const& c : cases) {
        game::FrameEvents const frame(c.events);
        EXPECT_EQ(game::FrameHapticLevel(frame, me), c.level) << c.name;
    }
}

class Haptics : public GameUpdate {
protected:
    // The environment is shared by the process, so it is created for each test and destroyed after
    // it. The session is a member of the fixture and therefore exists before the environment and
    // outlives it.
    void SetUp() override { env_ = &kestel::env::create_if_missing(); }
    void TearDown() override { kestel::env::destroy(); }
    // Counting takes the jobs out of the queue and discards them without running them, so a second
    // call reports only jobs posted since the first.
    std::size_t JobsPosted() { return env_->take_main_thread_jobs().size(); }
    kestel::env* env_ = nullptr;
};

TEST_F(Haptics, ACrashTapsUnlessVibrationIsOff) {
    Update(0.5f);
    // Throws away whatever the first update posted, so that the count below belongs to the crash
    // alone.
    JobsPosted();
    history().PushEmpty(EEvent::Crash, 1.0f);
    Update(1.0f);
    EXPECT_EQ(JobsPosted(), 1u);

    session_.context().preferences_.SetString("vibrate_enabled", "0");
    history().PushEmpty(EEvent::Crash, 2.0f);
    Update(2.0f);
    EXPECT_EQ(JobsPosted(), 0u);
}

TEST_F(Haptics, AHapticEventWithTheWrongPayloadIsLoggedAndSkipped) {
    test::LogCapture log;
    game::GameEvent wrong;
    game::MakeEventPopup(wrong, 0, 1, "not an intensity", 1.0f);
    // The type is changed after the popup payload has been filled in, which leaves a haptic event
    // carrying the wrong kind of payload.
    wrong.type = EEvent::Haptic;
    history().PushEvent(std::move(wrong));
    EXPECT_NO_THROW(Update(1.0f));
    EXPECT_EQ(JobsPosted(), 0u);
    EXPECT_EQ(log.lines_with("Haptic event without its intensity skipped").size(), 1u);
}

TEST_F(GameUpdate, SoundRequestsAreConsumedWithOrWithoutTheSoundEffectHandler) {
    std::vector<std::string> seen;
    AddHandler("clicker", [](game::SessionInfo const& info, game::SessionMutator& m, auto const&, auto&) {
        m.PlayMenuClick(info.time_);
        m.PlayMenuClick(info.time_ + 0.001f);
    });
    Update(0.5f);
    EXPECT_TRUE(session_.state().sound_requests_.empty());  // no "audio_sfx": dropped, not kept

    game::SimpleRenderer observer;  // runs after the handlers and before the sound step
    observer.update_ = [&seen](game::SessionInfo const& info, auto&, auto const&, auto&) {
        for (auto const& r : info.GetSessionState().sound_requests_)
            seen.push_back(std::string(r.Name()) + (r.one_shot ? " once" : " held") + " group " +
                           std::to_string(r.mix_group) + " t " + std::to_string(r.time));
    };
    // Added after the first update, so the observer records only the second. Two entries in seen
    // then also show that the clicks requested at 0.5 were not carried over.
    session_.Frame(0.75f)->mutator.AddSimpleRenderer(observer, 0.75f);
    // The handler is recognised by its name; it needs no function of its own for the requests to
    // be taken.
    AddHandler("audio_sfx", nullptr);
    Update(1.0f);
    EXPECT_EQ(seen, (std::vector<std::string>{"menu_click0 once group 2 t 1.000000",
                                              "menu_click0 once group 2 t 1.001000"}));
    EXPECT_TRUE(session_.state().sound_requests_.empty());
}

}  // namespace
