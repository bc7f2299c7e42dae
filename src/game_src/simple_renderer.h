#pragma once
// A light-weight renderer of effects and texts that lives in the session state: the update job runs
// its update function every frame and drops it when its duration has passed or it was removed by
// id. Only the fields the update job reads are here so far; the drawing side joins it with the
// render loop.

#include <cstdint>
#include <functional>

namespace kestel {
struct input_state;
}

namespace game {

struct SessionInfo;
struct SessionMutator;

struct SimpleRenderer {
    using update_fn =
        std::function<void(SessionInfo const&, SessionMutator&, kestel::input_state const&, SimpleRenderer&)>;

    float duration_ = 0.0f;  // seconds, read only when has_duration_
    bool has_duration_ = false;
    float start_time_ = 0.0f;          // game seconds, set when the mutator adds it
    update_fn update_;                 // may be empty
    std::uint32_t id_ = 0;             // what RemoveSimpleRenderer names
    std::uint32_t frame_counter_ = 0;  // updates run so far
};

}  // namespace game
