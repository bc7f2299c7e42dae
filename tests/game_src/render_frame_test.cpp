/*
 * Builds frames from a test session and checks what the render-data job leaves in them: the slots
 * of renderers and handlers, sprite batches, texts, light quads, visible items, cameras, light and
 * post-process settings. The fixtures put fakes, switches, events or simple renderers into the
 * session, step it to a time with Frame, and then call CreateFrameRenderData for the same time.
 * The FrameInfo is the result: a recycled one shows what is kept or cleared between jobs, a new
 * one what is constructed. The plain tests call the helper functions directly, without a session.
 */
#include "game_src/frame/render_frame.h"

#include <gtest/gtest.h>

#include <boost/any.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "game_src/events/event_history.h"
#include "game_src/frame/frame_info.h"
#include "game_src/session/game_data.h"
#include "game_src/events/game_event.h"
#include "game_src/general_handlers/game_texts.h"
#include "game_src/general_handlers/igeneral_handler.h"
#include "game_src/general_handlers/post_process_handler.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/saves/preferences_local.h"
#include "game_src/renderers/igame_item_renderer.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/session/session_state.h"
#include "game_src/renderers/simple_renderers.h"
#include "gfx_src/fonts.h"
#include "kestel_src/input_state.h"
#include "math_src/bounds.h"
#include "misc_src/live_file.h"
#include "session_fixture.h"
#include "support/scripted_handler.h"
#include "support/test_fonts.h"

namespace {

// Owned by the test and held by reference in the fakes. Several fakes may share one record, and
// its numbers are then sums over all of them. `constructed` counts new render-data records,
// `created` counts fills of existing ones.
struct calls_t {
    int constructed = 0;
    int created = 0;
};

// The render data of the fakes: how often this very record was filled.
struct fill_count_t {
    // Starts at 0 with each newly constructed record and lives inside the frame info, not in the
    // fake. After two jobs on one frame info it reads 2 if the record was kept, and 1 if it was
    // replaced in between.
    int fills = 0;
};

// A renderer for one base item type that draws nothing and just counts. The job reaches it through
// the session's item_renderers_ list, which owns it, so the test keeps the counters and not the
// renderer.
class CountingRenderer final : public game::IGameItemRenderer {
public:
    CountingRenderer(game::EGameItemBaseType base, calls_t& calls) : IGameItemRenderer(base), calls_(calls) {}
    // The method is const, but the counter can still go up: the member is a reference, and
    // constness of the object does not extend to what it refers to.
    boost::any doConstructRenderData() const override {
        ++calls_.constructed;
        return fill_count_t{};
    }
    // The cast to a reference works on the record inside the frame's slot rather than on a copy.
    // It throws boost::bad_any_cast if the slot holds another type, so a renderer handed a slot of
    // a different kind of data fails the test.
    void doCreateRenderData(game::GameItemRendererParams_CreateRenderData& p) override {
        ++calls_.created;
        ++boost::any_cast<fill_count_t&>(p.renderdata).fills;
    }
    void doEdited(game::GameItemRendererParams_Edited&) override {}

private:
    calls_t& calls_;
};

// The general-handler counterpart of CountingRenderer, counting the same two steps. The name goes
// to the base class, and the slot arrives as a plain boost::any instead of inside a parameter
// struct.
class CountingHandler : public game::IGeneralHandler {
public:
    CountingHandler(std::string name, calls_t& calls) : IGeneralHandler(std::move(name)), calls_(calls) {}
    boost::any impl_construct_renderdata() const override {
        ++calls_.constructed;
        return fill_count_t{};
    }
    void impl_create_render_data(game::SessionInfo const&, game::FrameInfoMutator&,
                                 boost::any& data) override {
        ++calls_.created;
        ++boost::any_cast<fill_count_t&>(data).fills;
    }

private:
    calls_t& calls_;
};

// Fails in the filling step, not in construction, so its slot already exists in the frame info
// when the exception leaves the job.
class ThrowingHandler final : public game::IGeneralHandler {
public:
    ThrowingHandler() : IGeneralHandler("thrower") {}
    // A plain int is enough as render data, since the filling step below does not look at it.
    boost::any impl_construct_renderdata() const override { return 0; }
    void impl_create_render_data(game::SessionInfo const&, game::FrameInfoMutator&, boost::any&) override {
        if (throwing)
            throw std::runtime_error("handler failed");
    }
    // Set from the start, so the first job fails; the test clears it to let the same handler, with
    // the same slot, succeed in the next job.
    bool throwing = true;
};

// One square sprite. `size` is the length of its side in the units of the sprite rectangle, so the
// area goes with its square.
struct sprite_t {
    float alpha;
    float size;
};

// Draws sprites of the given alphas and sizes into layer 1, red-channel textures named by index.
std::unique_ptr<test::ScriptedHandler> SpriteHandler(std::vector<sprite_t> sprites) {
    auto handler = std::make_unique<test::ScriptedHandler>(nullptr, "sprites");
    // The list is moved into the lambda, because the drawing happens later, inside the job, when
    // this function's parameter is gone. Each sprite gets a texture name of its own (s0_r, s1_r,
    // ...), so it forms its own group and the test can tell from the names which ones survived.
    handler->Draws([sprites = std::move(sprites)](game::SessionInfo const&, game::FrameInfoMutator& m) {
        for (std::size_t i = 0; i < sprites.size(); ++i)
            game::AddTextureSpriteToLayer(m.frame, "s" + std::to_string(i) + "_r",
                                          {0.1f, 0.1f, 0.1f + sprites[i].size, 0.1f + sprites[i].size},
                                          {1, 1, 1, sprites[i].alpha}, 1, 0.0f, {0, 0, 1, 1});
    });
    return handler;
}

// Googletest makes a new fixture object for each test, so the session, its handlers and the input
// start afresh and nothing pushed in one test reaches another.
class FrameRenderData : public ::testing::Test {
protected:
    // The session is stepped first and the frame built second, both with the same time, so that
    // the job sees the state of that moment. The step length handed over stays 1/60 s however far
    // apart the times of two calls are. The caller keeps the frame info and may pass it again to
    // test recycling.
    void Run(game::FrameInfo& frame, float time = 1.0f) {
        s_.Frame(time);
        game::CreateFrameRenderData(s_.context(), frame, time, 1.0f / 60.0f, input_);
    }
    // The order in this list matters: the handlers run in it, and handler_render_data_ has its
    // slots in the same order.
    std::vector<std::unique_ptr<game::IGeneralHandler>>& handlers() { return s_.globals().general_handlers_; }

    test::SessionFixture s_;
    // Without touches unless a test adds some before calling Run.
    kestel::input_state input_;
};

TEST_F(FrameRenderData, EachFrameInfoConstructsTheRenderDataOfEveryRendererAndHandlerOnce) {
    calls_t renderer_calls, handler_calls;
    for (game::EGameItemBaseType base : {game::EGameItemBaseType::Tree, game::EGameItemBaseType::House})
        s_.immortal().item_renderers_.push_back(std::make_unique<CountingRenderer>(base, renderer_calls));
    handlers().push_back(std::make_unique<CountingHandler>("a", handler_calls));
    handlers().push_back(std::make_unique<CountingHandler>("b", handler_calls));

    auto first = std::make_unique<game::FrameInfo>();
    auto second = std::make_unique<game::FrameInfo>();
    Run(*first, 1.0f);
    Run(*first, 2.0f);   // recycled: refilled, not constructed again
    Run(*second, 3.0f);  // a new frame info constructs its own
    // Two fakes share each counter. Two frame infos times two fakes make 4 constructions, and
    // three jobs times two fakes make 6 fills.
    EXPECT_EQ(renderer_calls.constructed, 4);
    EXPECT_EQ(renderer_calls.created, 6);
    EXPECT_EQ(handler_calls.constructed, 4);
    EXPECT_EQ(handler_calls.created, 6);
    // ASSERT rather than EXPECT: the lines below index into these vectors, and a wrong size has to
    // end the test before they do.
    ASSERT_EQ(first->item_render_data_.size(), 2u);
    ASSERT_EQ(first->handler_render_data_.size(), 2u);
    // The first frame info went through two jobs and the second through one, so a 2 here shows
    // that the record survived the recycling.
    EXPECT_EQ(boost::any_cast<fill_count_t const&>(first->item_render_data_[0].data).fills, 2);
    EXPECT_EQ(boost::any_cast<fill_count_t const&>(first->handler_render_data_[1].data).fills, 2);
    EXPECT_EQ(first->handler_render_data_[1].handler_id, handlers()[1]->Id());
}

TEST_F(FrameRenderData, AThrowingHandlerEndsTheJobAndTheHandlersAfterItDoNotRun) {
    calls_t before, after;
    handlers().push_back(std::make_unique<CountingHandler>("before", before));
    handlers().push_back(std::make_unique<ThrowingHandler>());
    handlers().push_back(std::make_unique<CountingHandler>("after", after));
    game::FrameInfo frame;
    // The exception has to come out of CreateFrameRenderData itself; a job that swallowed it and
    // went on would fail here and in the count of `after` below.
    EXPECT_THROW(Run(frame), std::runtime_error);
    EXPECT_EQ(before.created, 1);
    EXPECT_EQ(after.created, 0);

    // The frame info stays usable: once the handler recovers, the next job fills every slot.
    static_cast<ThrowingHandler&>(*handlers()[1]).throwing = false;
    Run(frame, 2.0f);
    EXPECT_EQ(after.created, 1);
    // One slot per handler: the job that broke off has left neither a gap nor a doubled slot
    // behind.
    EXPECT_EQ(frame.handler_render_data_.size(), 3u);
}

// Fixes the capacity from both sides: 46 handlers build a frame and the 47th makes the job throw,
// with the exception type left open. A change of the table's size needs the loop count here
// changed with it.
TEST_F(FrameRenderData, TheHandlerTableHoldsFortySixHandlers) {
    calls_t calls;
    for (int i = 0; i < 46; ++i)
        handlers().push_back(std::make_unique<CountingHandler>("h" + std::to_string(i), calls));
    game::FrameInfo frame;
    EXPECT_NO_THROW(Run(frame));
    handlers().push_back(std::make_unique<CountingHandler>("one too many", calls));
    // A frame info without slots, so that the failure comes from the number of handlers and not
    // from a mismatch with the 46 slots of the earlier job.
    game::FrameInfo fresh;
    EXPECT_ANY_THROW(Run(fresh));
}

// A square under every finger helps to debug input; a player never sees it unless the touch-marker
// switch is on. A lifted finger is marked in its own colour.
TEST_F(FrameRenderData, FingersAreMarkedOnlyWhileTheTouchMarkerSwitchIsOn) {
    kestel::touch_t down;
    down.pos = {0.25f, 0.5f};
    down.phase = kestel::einput_phase::held;
    kestel::touch_t lifted;
    lifted.pos = {0.75f, 0.5f};
    lifted.phase = kestel::einput_phase::ended;
    input_.touches_rel = {down, lifted};
    game::FrameInfo frame;
    Run(frame);
    // Both touches are already in the input here, so the empty list is due to the switch alone.
    EXPECT_TRUE(frame.markers_.empty());

    s_.context().immortal_.Data().render_switches_.touch_markers = 1;
    Run(frame, 2.0f);
    // The lifted finger still counts in the frame in which its phase is `ended`, which makes two
    // markers for two touches, in the order of the touches.
    ASSERT_EQ(frame.markers_.size(), 2u);
    EXPECT_EQ(frame.markers_[0].pos.x, 0.25f);
    // Comparing one component is enough to tell the colours apart, and leaves the exact shades
    // free to change.
    EXPECT_NE(frame.markers_[0].colour.z, frame.markers_[1].colour.z);
}

// The cases sit on either side of two limits. Alpha 0.009 is dropped and 0.01 kept; a side of
// 0.0005 covers 2.5e-7, under 1e-6, and is dropped, while 0.002 covers 4e-6 and is kept.
TEST_F(FrameRenderData, FaintAndEmptySpritesAreDroppedBeforeBatching) {
    struct case_t {
        float alpha;
        float size;
        bool kept;
    } const cases[] = {
        {0.009f, 0.1f, false},   // too faint
        {0.01f, 0.1f, true},     // just visible
        {1.0f, 0.0005f, false},  // area below 1e-6
        {1.0f, 0.002f, true},
    };
    std::vector<sprite_t> sprites;
    for (case_t const& c : cases)
        sprites.push_back({c.alpha, c.size});
    handlers().push_back(SpriteHandler(sprites));
    game::FrameInfo frame;
    Run(frame);
    gfx::SpriteBatch const& batch = frame.layers_[1].batch_red;
    std::vector<std::string> kept;
    for (gfx::SpriteGroup const& group : batch.groups)
        kept.emplace_back(group.texture.view());
    // Derived from the table, so a new case needs just its row: the sprite's index gives the
    // texture name, and the order of the rows is the order expected of the groups.
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < std::size(cases); ++i)
        if (cases[i].kept)
            expected.push_back("s" + std::to_string(i) + "_r");
    EXPECT_EQ(kept, expected);
    EXPECT_TRUE(frame.layers_[1].sprites_red.empty());  // the list went into the batch

    // A recycled frame info starts empty: nothing of the last frame is drawn again.
    handlers().clear();
    Run(frame, 2.0f);
    EXPECT_TRUE(frame.layers_[1].batch_red.groups.empty());
}

TEST_F(FrameRenderData, VisibleEntitiesAreListedOnceNearestFirst) {
    calls_t calls;
    s_.immortal().item_renderers_.push_back(
        std::make_unique<CountingRenderer>(game::EGameItemBaseType::Tree, calls));
    // The camera stands at y = 0 and looks along +y, slightly downwards. Bodies at y = 20 and y =
    // 60 are therefore in front of it and the one at y = -300 is behind.
    s_.immortal().camera_.SetPerspective({1280, 720}, {1, 1000}, {0, 0, 10}, {0, 100, 0}, {0, 0, 1}, 60);
    game::EntityTree& tree = *s_.immortal().entity_tree_;
    auto add = [&](float y) {
        return tree.AddBody(game::EGameItemSub::Tree_Gran_Tall0,
                            math::box_from_centre_size({0, y, 2}, {2, 2, 4}));
    };
    // Added as far, behind, near, so that the order of insertion differs from the order by
    // distance. A list left unsorted would give far before near and fail.
    std::uint32_t const far = add(60);
    std::uint32_t const behind = add(-300);
    std::uint32_t const near = add(20);
    auto frame = std::make_unique<game::FrameInfo>();
    frame->target_sizes_ = game::MakeRenderTargetSizes({1280, 720}, {1280, 720}, 3, {1024, 1024});
    Run(*frame);
    // The item lists of a frame are kept per base type and indexed by it, so the trees are looked
    // up under the Tree index.
    std::size_t const tree_index = game::to_index(game::EGameItemBaseType::Tree);
    // Two in the camera's view and in the sun's: each listed once, nearest first, none as
    // occlusion-only; the one behind the camera in neither.
    EXPECT_EQ(frame->visible_items_[tree_index], (std::vector<std::uint32_t>{near, far}));
    EXPECT_TRUE(frame->occlusion_only_items_[tree_index].empty());
    EXPECT_EQ(std::count(frame->camera_frustum_items_[tree_index].begin(),
                         frame->camera_frustum_items_[tree_index].end(), behind),
              0);
}

// The gamma is one over the light's denominator: 1 / 2.5 = 0.4. Zero and negative denominators
// fall back to 2.2, which avoids a division by zero and a negative exponent. The switch is not a
// plain flag: 1 leaves the gamma out, while 2 in the last case still yields one.
TEST_F(FrameRenderData, TheFrameTakesTheSessionsLightAndItsGamma) {
    struct Case {
        float denominator;
        std::uint8_t gamma_off;
        std::optional<float> gamma;
    } const cases[] = {
        {2.5f, 0, 0.4f},
        {2.5f, 1, std::nullopt},
        {0.0f, 0, 1.0f / 2.2f},  // a light without a usable denominator divides by the default
        {-1.0f, 2, 1.0f / 2.2f},
    };
    for (Case const& c : cases) {
        s_.state().light_ = gfx::LightEnv{.scale_ = 4.0f, .gamma_denominator_ = c.denominator};
        s_.immortal().render_switches_.gamma_off = c.gamma_off;
        // New for each case, so a gamma left from the case before cannot stand in for one that was
        // not set.
        game::FrameInfo frame;
        Run(frame);
        EXPECT_EQ(frame.light_, s_.state().light_);
        ASSERT_EQ(frame.post_process_.settings.gamma.has_value(), c.gamma.has_value()) << c.denominator;
        if (c.gamma) {
            EXPECT_FLOAT_EQ(*frame.post_process_.settings.gamma, *c.gamma) << c.denominator;
        }
    }
}

TEST_F(FrameRenderData, GrainAndColourFringesGrowAsTheMenuOpensExceptOnTheMap) {
    game::FrameInfo frame;
    Run(frame, 1.0f);
    game::post_process_settings_t const play = frame.post_process_.settings;
    EXPECT_FLOAT_EQ(play.film_grain, 1.0f / 32.0f);
    EXPECT_EQ(play.chromatic_aberration, 0.0f);  // no fringes while playing

    // The opening is stamped 1.5 and the next frame is built at 3.0, which gives the effects a
    // second and a half to grow.
    s_.history().PushEmpty(game::EEvent::MenuOpened, 1.5f);
    Run(frame, 3.0f);
    game::post_process_settings_t const menu = frame.post_process_.settings;
    EXPECT_GT(menu.film_grain, play.film_grain);
    // Opening the menu may at most double the grain of play, from 1/32 to 1/16.
    EXPECT_LE(menu.film_grain, 1.0f / 16.0f);
    EXPECT_GT(menu.chromatic_aberration, 0.0f);

    // The menu is still open at this point; switching to page 10, the map, is what brings both
    // values back to those of play.
    game::GameEvent page;
    page.type = game::EEvent::MenuPage;
    page.payload.value.emplace<game::ns_events::menu_page_t>(game::ns_events::menu_page_t{.page = 10});
    s_.history().PushEvent(std::move(page));
    Run(frame, 4.0f);
    EXPECT_FLOAT_EQ(frame.post_process_.settings.film_grain, 1.0f / 32.0f);
    EXPECT_EQ(frame.post_process_.settings.chromatic_aberration, 0.0f);
}

// The loading sequence precompiles the generic post-process programs of its switches' base; every
// program a frame then asks for must be among them, or the frame stalls on a compile. The frames
// cover play, the menu fading in and open (colour fringes and the vignette grow), and the map page.
TEST_F(FrameRenderData, TheLoadingCatalogueHoldsEveryGenericPostProcessProgramAFrameDraws) {
    struct Case {
        std::uint8_t gamma_off;
        std::uint8_t anti_aliasing;
        std::uint8_t vignette;
    } const cases[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
    // Pushes a page change stamped with the given time. The payload struct has to be the one
    // belonging to the event type, here menu_page_t for MenuPage.
    auto page = [&](std::uint8_t number, float time) {
        game::GameEvent e;
        e.type = game::EEvent::MenuPage;
        e.time = time;
        e.payload.value.emplace<game::ns_events::menu_page_t>(game::ns_events::menu_page_t{.page = number});
        s_.history().PushEvent(std::move(e));
    };
    // Runs on through all cases instead of starting again, because they share one event history
    // and a later case must not push events older than those already in it.
    float t = 1.0f;
    for (Case const& c : cases) {
        game::RenderSwitches& switches = s_.immortal().render_switches_;
        switches.gamma_off = c.gamma_off;
        switches.anti_aliasing = c.anti_aliasing;
        switches.vignette = c.vignette;
        std::vector<std::string> const catalogue =
            gfx::BuildShaderCatalogue(3, game::GenericPostProcessBase(switches));
        // Collects the distinct program names of one case; the set drops the repeats of frames
        // that ask for the same program.
        std::set<std::string> drawn;
        game::GenericProgramName name;
        game::FrameInfo frame;
        // Advances the clock before building, so an event pushed at `t` just before is `dt` old in
        // the frame. The menu frame drawn with 0.1 is thus a tenth of a second into the opening.
        auto draw = [&](float dt) {
            t += dt;
            Run(frame, t);
            drawn.insert(name.Get(frame.post_process_.settings, frame.gfx_quality_[0]));
        };
        // Ends the menu that the case before left open, and the five seconds after it let its
        // effects die away before the frame of play.
        s_.history().PushEmpty(game::EEvent::MenuClosed, t);
        draw(5.0f);  // playing
        // The case before ended on page 10, the map, where the fringes stay off. Without the
        // change to another page, the menu would open on the map and the programs with fringes
        // would not be asked for.
        page(9, t);
        s_.history().PushEmpty(game::EEvent::MenuOpened, t);
        draw(0.1f);  // the menu fading in
        draw(2.0f);  // open
        page(10, t);
        draw(0.5f);  // the map page
        for (std::string const& program : drawn)
            EXPECT_NE(std::find(catalogue.begin(), catalogue.end(), program), catalogue.end())
                << program << " with gamma_off " << int(c.gamma_off) << ", anti_aliasing "
                << int(c.anti_aliasing) << ", vignette " << int(c.vignette);
        // Also guards the loop above: with a single program drawn, the frames would not have
        // reached the effects that the test is about.
        EXPECT_GE(drawn.size(), 2u);  // with and without the colour fringes
    }
}

TEST_F(FrameRenderData, ThePerspectivePreferencePicksTheOcclusionCamerasConstruction) {
    // The preferences are written to the test's preference folder: the test leaves them as it found them.
    game::PreferencesLocal& prefs = s_.context().preferences_;
    prefs.SetInt("perspective", 1);
    s_.immortal().camera_.SetPerspective({1280, 720}, {1, 1000}, {0, -30, 20}, {0, 0, 0}, {0, 0, 1}, 60);
    game::FrameInfo frame;
    // The expected chase camera below is computed from the occlusion entry of these sizes, so they
    // are in place before the job runs.
    frame.target_sizes_ = game::MakeRenderTargetSizes({1280, 720}, {1280, 720}, 3, {1024, 1024});
    Run(frame);
    // A copy, because the next job overwrites the camera in the same frame info and the last check
    // compares the two.
    math::Camera const fixed = frame.occlusion_camera_;
    // An orthographic projection maps its height onto the range -1 to 1, so the vertical scale is
    // 2 / height.
    EXPECT_FLOAT_EQ(fixed.projection.m[5], 2.0f / 120.0f);  // the fixed construction: 120 high

    prefs.SetInt("perspective", 0);
    Run(frame, 2.0f);
    prefs.SetInt("perspective", 1);
    EXPECT_EQ(frame.perspective_, 0);
    // Read from the live configuration rather than written out here, so tuning those values does
    // not break the test.
    game::occlusion_lines_t const lines{
        .size_x = misc::live_file::get_vec4("custom_occlusion.size_eq_x_", {}),
        .size_y = misc::live_file::get_vec4("custom_occlusion.size_eq_y_", {}),
        .focus_to_sun = misc::live_file::get_vec4("custom_occlusion.focus_to_sun_dist_eq_", {}),
        .far_plane = misc::live_file::get_vec4("custom_occlusion.far_eq_", {}),
        .up_offset = misc::live_file::get_vec4("custom_occlusion.up_offset_eq_", {}),
    };
    // Repeats the construction with the frame's own camera, sun direction and target size. This
    // checks that the job picks this function and feeds it the right inputs; the geometry has its
    // own test further down.
    math::Camera const chase = game::MakeOcclusionCameraFromLines(frame.camera_, frame.height_query_.sun_dir_,
                                                            frame.target_sizes_.occlusion, lines);
    EXPECT_EQ(frame.occlusion_camera_.projection, chase.projection);
    EXPECT_EQ(frame.occlusion_camera_.eye, chase.eye);
    // Makes sure the preference has an effect: the checks above would also pass if both
    // constructions happened to give the same projection.
    EXPECT_NE(frame.occlusion_camera_.projection, fixed.projection);
}

// A line is {x0, x1, y0, y1}. For {20, 60, 90, 170} the slope is 80 / 40 = 2, so x = 40 gives 90 +
// 20 * 2 = 130. Outside the two points it goes on straight: 210 at x = 80 and 50 at x = 0. With x0
// equal to x1 there is no slope to divide out, and y0 is the result.
TEST(EvalConfigLine, RunsThroughBothPointsWithoutClamping) {
    struct Case {
        math::Vec4<float> line;
        float x;
        float y;
    } const cases[] = {
        {{20, 60, 90, 170}, 20, 90}, {{20, 60, 90, 170}, 40, 130}, {{20, 60, 90, 170}, 80, 210},
        {{20, 60, 90, 170}, 0, 50},  {{5, 5, 7, 9}, 100, 7},  // no run: the first value
    };
    for (Case const& c : cases)
        EXPECT_FLOAT_EQ(game::EvalConfigLine(c.line, c.x), c.y) << c.x;
}

// The vector must not be zero, since its length is divided by.
math::Vec3<float> Unit(math::Vec3<float> v) {
    return v * (1.0f / math::length(v));
}

TEST(MakeOcclusionCameraFromLines, LooksAlongTheSunAtAFocusBeyondTheTarget) {
    math::Camera camera;
    camera.SetPerspective({1280, 720}, {1, 1000}, {10, -40, 30}, {10, 0, 0}, {0, 0, 1}, 60);  // 50 m away
    math::Vec3<float> const sun = Unit(math::Vec3<float>{1, 1, 2});
    // Each line is evaluated at the distance from eye to target, here sqrt(40 * 40 + 30 * 30) =
    // 50. The width goes from 0 to 200 over 100 m, which makes 100 at 50 m, and the height makes
    // 80 likewise. Lines with two equal y values are constants.
    game::occlusion_lines_t const lines{.size_x = {0, 100, 0, 200},  // 100 wide at 50 m
                                        .size_y = {0, 100, 0, 160},  // 80 high
                                        .focus_to_sun = {0, 1, 90, 90},
                                        .far_plane = {0, 1, 180, 180},
                                        .up_offset = {0, 1, 0, 0}};
    math::Camera const occ = game::MakeOcclusionCameraFromLines(camera, sun, {1024, 512}, lines);
    EXPECT_FLOAT_EQ(occ.projection.m[0], 2.0f / 100.0f);
    EXPECT_FLOAT_EQ(occ.projection.m[5], 2.0f / 80.0f);
    EXPECT_EQ(occ.near_far, (math::Vec2<float>{1, 180}));
    // Eye and focus moved by the same texel snap: the eye stays exactly 90 m towards the sun.
    math::Vec3<float> const offset = occ.eye - occ.target;
    EXPECT_NEAR(math::length(offset), 90.0f, 1e-3f);
    // Both vectors have length 1, so a dot product of 1 means the same direction: the sun vector
    // points from the ground to the sun, and the eye sits on that side of the focus.
    EXPECT_NEAR(math::dot(Unit(offset), sun), 1.0f, 1e-5f);
    // The focus: 0.8 of the eye's distance beyond the target, to within one texel (100 / 1024 m).
    math::Vec3<float> const focus{10.0f, 32.0f, -24.0f};
    // From eye to target is (0, 40, -30); 0.8 of it, (0, 32, -24), added to the target (10, 0, 0)
    // gives the expected focus. The tolerance is the diagonal of a cube with sides of 0.1, about
    // 0.17, as the snap may move each coordinate.
    EXPECT_LE(math::length(occ.target - focus), 0.1f * std::sqrt(3.0f));
    // Up is across the sun and points up.
    EXPECT_NEAR(math::dot(occ.up, sun), 0.0f, 1e-5f);
    EXPECT_GT(occ.up.z, 0.0f);

    // A sun straight above still gives a usable camera.
    math::Camera const noon = game::MakeOcclusionCameraFromLines(camera, {0, 0, 1}, {1024, 512}, lines);
    EXPECT_NEAR(math::length(noon.up), 1.0f, 1e-5f);
    // With the sun along the world's z axis, a cross product of the two is zero, and normalising
    // it would spread NaN through the matrix. Looking at every element catches that wherever it
    // lands.
    for (float v : noon.view_projection.m)
        EXPECT_TRUE(std::isfinite(v));
}

TEST(StartFrameSounds, StartsTheListedWavesInOrderAndSkipsTheOthers) {
    std::vector<game::sound_request_frame_t> const requests = {
        {.wave = "wind", .volume = 1, .pan = 0},
        {.wave = "unknown", .volume = 1, .pan = 0},
        {.wave = "bell", .volume = 0, .pan = 1},
    };
    // Names and ids are parallel lists: the wave at index i has the id at index i, so "bell" is
    // 1001 and "wind" is 1002.
    std::vector<std::string> const names = {"bell", "wind"};
    std::vector<std::uint64_t> const ids = {1001, 1002};
    std::vector<std::uint64_t> started;
    std::vector<float> pans;
    std::size_t const n =
        game::StartFrameSounds(requests, names, ids, [&](std::uint64_t id, float, float pan) {
            started.push_back(id);
            pans.push_back(pan);
        });
    // The return value counts the sounds started, not the requests. "unknown" has no entry among
    // the names and is left out, while "bell" is started in spite of its volume of 0.
    EXPECT_EQ(n, 2u);
    // The order follows the requests, wind before bell, and not the list of names, which has them
    // the other way round.
    EXPECT_EQ(started, (std::vector<std::uint64_t>{1002, 1001}));
    EXPECT_EQ(pans, (std::vector<float>{0.0f, 1.0f}));
}

// An empty history holds no scene change to measure a time from, so all nine channels have to be
// exactly 0.
TEST(FrameFadeChannels, AFrameWithoutEventsHasNoSceneChangeFade) {
    game::EventHistory history;
    std::array<float, 9> const c = game::FrameFadeChannels(history, 10.0f);
    for (float v : c)
        EXPECT_EQ(v, 0.0f);
}

// --- What the session's simple renderers and the text helpers leave in a frame.

// A font of the printable ASCII letters, registered under every name the texts use.
class FrameWithFonts : public ::testing::Test {
protected:
    // Static, since it is called to initialise the member fonts_ while the fixture object is still
    // under construction.
    static std::vector<gfx::Font> Fonts() {
        std::vector<gfx::Font> fonts;
        for (char const* name : {"lobster", "staatliches", "contrailone"})
            fonts.push_back(test::MakeFont(name, test::AsciiGlyphs(kBox)));
        return fonts;
    }

    // Every letter an 8 x 14 box advancing 9.
    static constexpr gfx::font_glyph_t kBox{.width = 8, .height = 14, .yoffset = 2, .xadvance = 9};

    // Held as a member so that the fonts stay registered for the whole test body, including each
    // frame built in it.
    test::ScopedFonts fonts_{Fonts()};

    // Takes the session from the test, unlike the fixture above, so that one test can go through
    // several sessions. Each call steps the session to `time` and fills a new frame info, so
    // nothing is carried over from an earlier frame.
    std::unique_ptr<game::FrameInfo> Build(test::SessionFixture& s, float time) {
        s.Frame(time);
        auto frame = std::make_unique<game::FrameInfo>();
        frame->target_sizes_ = game::MakeRenderTargetSizes({1280, 720}, {1280, 720}, 3, {1024, 1024});
        kestel::input_state const input;
        game::CreateFrameRenderData(s.context(), *frame, time, 1.0f / 60.0f, input);
        return frame;
    }
};

TEST_F(FrameWithFonts, AFrameBuiltAfterEachTextHelperShowsItsTextInLayerOne) {
    namespace texts = game::ns_game_texts;
    using add_fn = std::function<void(game::SessionInfo const&, game::SessionMutator&)>;
    // Each case sets one of the two functions: `add` for helpers that leave a text in the session
    // during an update, `draw` for those that write straight into the frame being built. The other
    // stays empty and is skipped. The colour is white unless the case names another.
    struct Case {
        char const* helper;
        add_fn add;                    // in the update at t = 1
        test::ScriptedHandler::draw_fn draw;  // in the render-data job
        math::Vec3<float> colour{1, 1, 1};
    };
    std::vector<Case> const cases = {
        {"AddCenteredText",
         [](auto const& i, auto& m) {
             texts::AddCenteredText(i, m, U"AB", 1000, "contrailone", {}, 0.45f, 0.6f, 0.04f, {1, 0, 0});
         },
         {},
         {1, 0, 0}},
        {"AddWorldText", [](auto const& i, auto& m) { texts::AddWorldText(i, m, U"AB", 1000, 1); }, {}},
        {"AddTrickLineText", [](auto const& i, auto& m) { texts::AddTrickLineText(i, m, U"AB", 2); }, {}},
        {"AddAnimatedText",
         [](auto const& i, auto& m) {
             texts::AddAnimatedText(i, m, U"AB", 1000, 0, 0, {}, {0, 1, 0});
         },
         {},
         {0, 1, 0}},
        {"AddBigMessage", [](auto const& i, auto& m) { texts::AddBigMessage(i, m, U"AB", 1000); }, {}},
        {"AddNewSceneMaxText",
         [](auto const& i, auto& m) { texts::AddNewSceneMaxText(i, m, U"AB"); },
         {},
         {0.8f, 1, 0.8f}},
        {"AddUpperLeftText",
         [](auto const& i, auto& m) { texts::AddUpperLeftText(i, m, U"AB", 1000); },
         {},
         misc::live_file::get_vec3("ingame.upperlefttext_color_negative", {})},
        {"AddUnlockBannerText",
         {},
         [](auto const& i, auto& f) { texts::AddUnlockBannerText(i.game_data_, f, U"AB", 0, 0, 1, 1); },
         {0, 0, 1}},
        {"DrawTapToContinue",
         {},
         [](auto const& i, auto& f) { texts::DrawTapToContinue(i, f, 1.0f); },
         misc::live_file::get_vec3("tutorial_game_long.press_to_continue.text.color", {})},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.helper);
        // A session of its own for each case; a text still showing from the case before would make
        // two in the layer, where exactly one is expected.
        test::SessionFixture s;
        s.globals().game_data_.play_button_rects_.rewind = {0.02f, 0.02f, 0.1f, 0.1f};
        s.globals().game_data_.play_button_rects_.participants = {0.02f, 0.12f, 0.1f, 0.2f};
        if (c.add) {
            // The update is local to this block and gone before Build steps the session again.
            auto update = s.Frame(1.0f);
            c.add(update->info, update->mutator);
        }
        if (c.draw) {
            // Calls the text helper of the render-data job with the frame it is building.
            auto drawing = std::make_unique<test::ScriptedHandler>(nullptr, "drawing");
            drawing->Draws(c.draw);
            s.globals().general_handlers_.push_back(std::move(drawing));
        }
        // Built 0.3 s after the texts were added at t = 1, when they have begun to show and have
        // not yet run out.
        auto const frame = Build(s, 1.3f);
        auto const& layer = frame->layers_[1].texts;
        ASSERT_EQ(layer.size(), 1u);
        // "AB", or "Tap to continue..." without its two spaces.
        EXPECT_EQ(layer[0].screen_rects.size(), std::string_view(c.helper) == "DrawTapToContinue" ? 16u : 2u);
        EXPECT_GT(layer[0].alpha, 0.0f);
        EXPECT_EQ(layer[0].colour, c.colour);
        for (std::size_t other : {0u, 3u, 4u})
            EXPECT_TRUE(frame->layers_[other].texts.empty()) << "layer " << other;
    }
}

TEST_F(FrameWithFonts, AnAnimatedTextShowsOnlyFromItsStartUntilItsEndWithAShadow) {
    test::SessionFixture s;
    {
        auto update = s.Frame(1.0f);
        // Starts half a second later, shows for two seconds.
        game::ns_game_texts::AddAnimatedText(update->info, update->mutator, U"AB", 2000, 0, 500);
    }
    struct Case {
        float time;
        bool shown;
    };
    // Added at t = 1 with a delay of 500 ms and a duration of 2000 ms, the text shows from 1.5 to
    // 3.5. The four times lie 0.1 to 0.3 s on either side of these two ends.
    for (Case const c : {Case{1.2f, false}, Case{1.6f, true}, Case{3.4f, true}, Case{3.6f, false}}) {
        auto const frame = Build(s, c.time);
        EXPECT_EQ(frame->layers_[1].texts.size(), c.shown ? 1u : 0u) << c.time;
        if (c.shown) {
            EXPECT_EQ(frame->layers_[1].texts[0].shadow_offset, (math::Vec2<std::int32_t>{1, 1}));
            EXPECT_EQ(frame->layers_[1].texts[0].shadow_alpha_factor, 1.0f);
        }
    }
}

TEST_F(FrameWithFonts, TheFeatureSpotBurstAndTheSkyStreaksGiveTheirLightQuads) {
    test::SessionFixture s;
    s.immortal().camera_.SetPerspective({1280, 720}, {1, 1000}, {0, 0, 10}, {0, 100, 0}, {0, 0, 1}, 60);
    math::Vec3<float> const spot{0, 40, 5};
    {
        auto update = s.Frame(1.0f);
        // The burst starts at t = 1 and lasts two seconds, so the frame at 1.5 catches it at 0.5 /
        // 2 = a quarter.
        update->mutator.AddSimpleRenderer(game::simple_renderers::make_new_featurespot_anim(1.0f, 2.0f, spot),
                                          1.0f);
        update->mutator.AddSimpleRenderer(game::simple_renderers::make_light_to_sky_simple_renderer(
                                              1.0f, {{{-5, 50, 0}, {5, 50, 0}}}, {1, 0.5f, 0}),
                                          1.0f);
    }
    auto const frame = Build(s, 1.5f);  // a quarter through the burst, half a second into the streaks
    // The two effects land in different lists, the burst in beam_batches_ and the streaks in
    // quad_batches_, so each list holds a single batch.
    ASSERT_EQ(frame->beam_batches_.size(), 1u);
    game::NamedQuadBatch const& beams = frame->beam_batches_[0];
    EXPECT_EQ(beams.texture, "lights_fade_r");
    EXPECT_TRUE(beams.packed);
    ASSERT_EQ(beams.positions.size(), 8u);  // eight beams, all in view
    for (std::size_t i = 0; i < beams.positions.size(); ++i) {
        // The matrix is used as a record of four corners and not as a transform: each group of
        // four floats holds one corner's position in the first three, and the fourth carries one
        // component of the texture rectangle.
        math::Mat4 const& q = beams.positions[i];
        // Every beam starts at the spot: two of its corners lie either side of it.
        math::Vec3<float> const start_mid{(q.m[0] + q.m[4]) / 2, (q.m[1] + q.m[5]) / 2,
                                          (q.m[2] + q.m[6]) / 2};
        EXPECT_NEAR(math::length(start_mid - spot), 0.0f, 1e-3f) << i;
        // Its texture rectangle is the bright quarter.
        EXPECT_EQ((math::Vec4<float>{q.m[3], q.m[7], q.m[11], q.m[15]}),
                  (math::Vec4<float>{0.5f, 0.5f, 1, 1}))
            << i;
        // The fourth colour component scales with the light's amplitude, so the expected value is
        // taken from the frame's own light instead of being a fixed number.
        EXPECT_NEAR(beams.primary_colours[i].w, 0.2f * frame->light_.lightsource_amplitude_, 1e-5f) << i;
    }
    ASSERT_EQ(frame->quad_batches_.size(), 1u);
    EXPECT_EQ(frame->quad_batches_[0].positions.size(), 2u);  // one streak from each end of the line
}

}  // namespace
