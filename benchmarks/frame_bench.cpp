// The worker's two jobs of one frame, each run once per iteration over a busy session: 2,000 trees
// and 100 train cars in the entity index (a quarter in view), four handlers that push events, play
// sounds and keep simple renderers alive, and three fingers on the screen. The subsystems still
// behind stand-ins (player step, entity kinds, renderers, sound mixing) cost nothing here; the
// figures are the spine's own cost: event history, session info and mutator, the view query, the
// entity pass, the handler pass, popups, renderers, haptics and sounds.
//
//   scripts/build.sh bench && build/bench/bin/frame_bench
//
// Each benchmark repeats 9 times; the median of the repetitions is the figure to report.

#include <benchmark/benchmark.h>

#include <boost/any.hpp>

#include <iterator>
#include <memory>

#include "game_src/die_or_ski.h"
#include "game_src/frame/frame_info.h"
#include "game_src/game_update.h"
#include "game_src/general_handlers/igeneral_handler.h"
#include "game_src/globals.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/frame/render_frame.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_mutator.h"
#include "kestel_src/input_state.h"
#include "math_src/bounds.h"

namespace {

constexpr float kStep = 1.0f / 60.0f;

// One high-rate player event per busy handler, as the player step raises them.
constexpr game::EEvent kBusyEvents[] = {game::EEvent::RollNegSpinNeg, game::EEvent::RollPosSpinPos,
                                        game::EEvent::RollNegSpinPos, game::EEvent::RollPosSpinNeg};

// A feature that raises a few events and requests every frame, as the gameplay handlers will.
class BusyHandler final : public game::IGeneralHandler {
public:
    explicit BusyHandler(int index) : IGeneralHandler("busy" + std::to_string(index)), index_(index) {}
    void impl_update(game::SessionInfo const& info, game::SessionMutator& mutator, kestel::input_state const&,
                     game::inputhandled_t&) override {
        mutator.event_history_.PushEmptyAt(kBusyEvents[index_ % std::size(kBusyEvents)], {1, 2, 3},
                                           info.time_);
        if (info.update_count_ % 4 == 0)
            mutator.PlayMenuClick(info.time_);
        if (info.update_count_ % 30 == 0) {
            game::SimpleRenderer renderer;
            renderer.has_duration_ = true;
            renderer.duration_ = 1.0f;
            renderer.id_ = static_cast<std::uint32_t>(info.update_count_);
            renderer.update_ = [](auto const&, auto&, auto const&, auto&) {};
            mutator.AddSimpleRenderer(renderer, info.time_);
        }
        (void)info.event_history_.IsFreeRoaming();
        (void)game::SessionInfo::MenuFade(info.event_history_, info.time_);
    }
    boost::any impl_construct_renderdata() const override { return {}; }

private:
    int index_;
};

struct busy_session_t {
    std::unique_ptr<game::GlobalsImpl> globals = std::make_unique<game::GlobalsImpl>();
    // The frame driver's worker never starts here: the session side is the benchmark's.
    game::UpdateContext& context = globals->die_or_ski_->Context(globals->die_or_ski_->WaitForWorker());
    game::update_scratch_t scratch;
    kestel::input_state input;
    float time = 1.0f;

    busy_session_t() {
        context.immortal_.ResetSessionState();
        auto& tree = *context.immortal_.Data().entity_tree_;
        // The default camera looks along +y from the origin: rows ahead of it are in view.
        for (int i = 0; i < 2000; ++i) {
            float const x = static_cast<float>(i % 50) * 20.0f - 500.0f;
            float const y = static_cast<float>(i / 50) * 20.0f - 400.0f;
            tree.AddBody(game::EGameItemSub::Tree_Gran_Tall0,
                         math::box_from_centre_size({x, y, 0}, {2, 2, 8}));
        }
        for (int i = 0; i < 100; ++i)
            tree.AddBody(
                game::EGameItemSub::Train_Car0,
                math::box_from_centre_size({static_cast<float>(i) * 30.0f - 1500.0f, 300.0f, 0}, {4, 12, 4}));
        for (int i = 0; i < 4; ++i)
            globals->general_handlers_.push_back(std::make_unique<BusyHandler>(i));
        for (int f = 0; f < 3; ++f) {
            kestel::touch_t touch;
            touch.pos = {0.2f + 0.3f * static_cast<float>(f), 0.5f};
            touch.phase = kestel::einput_phase::held;
            input.touches_rel.push_back(touch);
        }
        // Fill every queue of the history to its steady-state size first.
        for (int i = 0; i < 600; ++i)
            Update();
    }
    void Update() {
        game::RunGameUpdate(context, scratch, time, kStep, input);
        time += kStep;
    }
};

void BM_GameUpdate(benchmark::State& state) {
    busy_session_t session;
    for (auto _ : state)
        session.Update();
    state.counters["visible"] = static_cast<double>(session.scratch.updated.size());
}
BENCHMARK(BM_GameUpdate)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

void BM_RenderData(benchmark::State& state) {
    busy_session_t session;
    game::FrameInfo frame;
    for (auto _ : state) {
        game::CreateFrameRenderData(session.context, frame, session.time, kStep, session.input);
        benchmark::DoNotOptimize(frame.markers_.data());
    }
}
BENCHMARK(BM_RenderData)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
