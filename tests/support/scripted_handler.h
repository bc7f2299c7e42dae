#pragma once
// A general handler whose update runs a function of the test: the reactions a test scripts into the
// game's handler list. Its render data is empty; a drawing function, when given, runs in the
// render-data job.
//
//   game.AddHandler([](game::SessionInfo const& info, game::SessionMutator& m) {
//       m.event_history_.PushEmpty(game::EEvent::Restart, info.time_);
//   });
//   auto drawing = std::make_unique<test::ScriptedHandler>(nullptr, "drawing");
//   drawing->Draws([](game::SessionInfo const& info, game::FrameInfoMutator& frame) { ... });
//
// The update function takes (info, mutator), (info, mutator, input) or (info, mutator, input, handled).

#include <boost/any.hpp>

#include <cstddef>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

#include "game_src/general_handlers/igeneral_handler.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_mutator.h"
#include "kestel_src/input_state.h"

namespace test {

class ScriptedHandler final : public game::IGeneralHandler {
public:
    using update_fn = std::function<void(game::SessionInfo const&, game::SessionMutator&,
                                         kestel::input_state const&, game::inputhandled_t&)>;

    // A null function makes a handler that only has its name.
    template <typename F>
    explicit ScriptedHandler(F fn, std::string name = "scripted")
        : IGeneralHandler(std::move(name)), fn_(Adapt(std::move(fn))) {}

    void impl_update(game::SessionInfo const& info, game::SessionMutator& mutator, kestel::input_state const& input,
                     game::inputhandled_t& handled) override {
        if (fn_)
            fn_(info, mutator, input, handled);
    }
    void impl_create_render_data(game::SessionInfo const& info, game::FrameInfoMutator& frame, boost::any&) override {
        if (draw_)
            draw_(info, frame);
    }
    boost::any impl_construct_renderdata() const override { return {}; }

    using draw_fn = std::function<void(game::SessionInfo const&, game::FrameInfoMutator&)>;
    void Draws(draw_fn draw) { draw_ = std::move(draw); }

private:
    template <typename F>
    static update_fn Adapt(F fn) {
        using info_t = game::SessionInfo const&;
        using mutator_t = game::SessionMutator&;
        using input_t = kestel::input_state const&;
        if constexpr (std::is_same_v<F, std::nullptr_t>) {
            return {};
        } else if constexpr (std::is_invocable_v<F&, info_t, mutator_t, input_t, game::inputhandled_t&>) {
            return fn;
        } else if constexpr (std::is_invocable_v<F&, info_t, mutator_t, input_t>) {
            return [fn = std::move(fn)](info_t info, mutator_t m, input_t input, game::inputhandled_t&) mutable {
                fn(info, m, input);
            };
        } else {
            static_assert(std::is_invocable_v<F&, info_t, mutator_t>, "a scripted update takes (info, mutator, ...)");
            return [fn = std::move(fn)](info_t info, mutator_t m, input_t, game::inputhandled_t&) mutable {
                fn(info, m);
            };
        }
    }

    update_fn fn_;
    draw_fn draw_;
};

}  // namespace test
