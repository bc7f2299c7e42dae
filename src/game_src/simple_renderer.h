#pragma once
// A light-weight renderer of effects and texts that lives in the session state: the update job runs
// its update function every frame and drops it when its duration has passed or it was removed by
// id. Only the fields the update job reads are here so far; the drawing side joins it with the
// render loop.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "math_src/vec.h"

namespace kestel {
struct input_state;
}

namespace game {

struct SessionInfo;
struct SessionMutator;

// What an animated text shows: its text (UTF-32, as shown) and where. Drawn by the render side.
struct animated_text_t {
    enum class EPlace : std::uint8_t { Centre, BigMessage, World, SceneMax };
    std::u32string text;
    EPlace place = EPlace::Centre;
    std::string font = "lobster";
    math::Vec3<float> colour{1.0f, 1.0f, 1.0f};
    math::Vec3<float> world_position;  // metres, for EPlace::World
    float size_step = 1.0f;
    int line = 0;
};

struct SimpleRenderer {
    using update_fn =
        std::function<void(SessionInfo const&, SessionMutator&, kestel::input_state const&, SimpleRenderer&)>;

    float duration_ = 0.0f;  // seconds, read only when has_duration_
    bool has_duration_ = false;
    float start_time_ = 0.0f;          // game seconds, set when the mutator adds it
    update_fn update_;                 // may be empty
    std::uint32_t id_ = 0;             // what RemoveSimpleRenderer names
    std::uint32_t frame_counter_ = 0;  // updates run so far
    std::optional<animated_text_t> text_;  // engaged for the game's animated texts
};

}  // namespace game
