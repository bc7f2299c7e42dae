#pragma once
// A session on a small mountain for the event processing after the player: a scene info the test
// fills, a 1000 m square world, the current scene "Test Alp", the sport chosen (so no sport popup),
// and one pass run per call.
//
//   test::PostPlayerFixture s;
//   s.SetPlayer({10, 10, 0});
//   auto pushed = s.Pass(2.0f);   // the event types the pass pushed, in order

#include <memory>
#include <vector>

#include "game_src/events/event_handler.h"
#include "game_src/scene/editor_scene.h"
#include "game_src/scene/scene_header.h"
#include "game_src/scene/scene_info.h"
#include "game_src/renderers/simple_renderer.h"
#include "kestel_src/input_state.h"
#include "session_fixture.h"

namespace test {

class PostPlayerFixture {
public:
    PostPlayerFixture();

    SessionFixture& session() { return session_; }
    game::EventHistory& history() { return session_.history(); }
    game::SessionState& state() { return session_.state(); }
    game::ns_scene::SceneInfo& scene() { return *session_.immortal().scene_info_; }
    game::SceneAchievements& achievements();

    void SetPlayer(math::Vec3<float> centre, math::Vec3<float> velocity = {});
    // The input the passes are handed (none by default).
    kestel::input_state& input() { return input_; }
    // Advances the history to `time`, runs the pass and answers the types it pushed, in order.
    std::vector<game::EEvent> Pass(float time);
    // The newest pushed event of the type, from the last pass; null without one.
    game::GameEvent const* PushedLast(game::EEvent type) const;
    // The texts of the session's simple renderers, UTF-8 (ASCII) for comparing.
    std::vector<std::string> Texts();
    // The names of the sounds requested so far.
    std::vector<std::string> Sounds();

private:
    SessionFixture session_;
    kestel::input_state input_;
    std::vector<game::GameEvent> pushed_;
};

}  // namespace test
