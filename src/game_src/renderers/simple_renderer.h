#pragma once
// A simple renderer: a short-lived effect or text that needs no item renderer and no handler of
// its own (an animated HUD text, a burst of light beams, light streaks rising to the sky). It is
// two functions and a little state. Gameplay code makes one and adds it to the session's timed
// list through the session mutator (AddSimpleRenderer, which stamps the start time); from then on
//
//   1. the game update calls its update function every frame, then counts the update;
//   2. the game update drops it, keeping the order of the rest, once its lifetime has passed
//      (now - start > lifetime) or its id was named to RemoveSimpleRenderer this frame;
//   3. the render-data job calls its create-render-data function every frame.
//
// A renderer added during step 1 is first updated in the next frame. Worker thread: the update and
// the render-data job both run there, so no locks; ids come from the atomic object counter.
//
// Values: the timed list is a vector of them, copied and moved whole.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "math_src/vec.h"

namespace kestel {
struct input_state;
}

namespace game {

struct SessionInfo;
struct SessionMutator;
// The parameters the frame render-data job hands to every producer of render data: the frame's
// batches and 2D layers, the session camera and the frame time (the frame job's header).
struct GameItemRendererParams_CreateRenderData;

// What an animated text shows and how it moves: from `positions.first` to `positions.second` and
// from `sizes.first` to `sizes.second` over its duration, fading in until the fraction `fade.first`
// of it and out from `fade.second`. Drawn into 2D layer 1.
struct SimpleAnimatedTextData {
    std::u32string text;  // an empty text is never drawn and goes at the next update
    std::string font;     // at most kMaxFontName characters are kept
    // 0: the position is the text's top left; 4: the text is centred on the screen and the position
    // is its offset from the centre.
    std::uint8_t anchor = 0;
    std::pair<float, float> fade{0.1f, 0.7f};             // fractions of the duration, in [0, 1]
    std::pair<math::Vec2<float>, math::Vec2<float>> positions;  // fractions of the drawable
    std::pair<float, float> sizes{0.05f, 0.05f};          // text height, fractions of the drawable height
    float start = 0.0f;                                   // game seconds
    float duration = 0.0f;                                // seconds
    math::Vec3<float> colour{1.0f, 1.0f, 1.0f};          // linear RGB
    bool shadow = true;                                   // a one-pixel drop shadow

    static constexpr std::size_t kMaxFontName = 23;
};

// One light beam or streak of the light makers (simple_renderers.h): a quad from `from` to `to`
// (metres), `width_from` wide at its start and `width_to` at its end, in the texture
// "lights_fade_r" with texture rectangle (0.5, 0.5, 1, 1), added to the frame's beam batches or
// its quad batches.
struct light_beam_t {
    enum class EBatch : std::uint8_t { Beams, Quads };
    math::Vec3<float> from;
    math::Vec3<float> to;
    math::Vec4<float> colour;  // rgba in [0, 1]
    float width_from = 2.0f;
    float width_to = 2.0f;
    EBatch batch = EBatch::Beams;
};

struct SimpleRenderer {
    using update_fn =
        std::function<void(SessionInfo const&, SessionMutator&, kestel::input_state const&, SimpleRenderer&)>;
    using create_render_data_fn = std::function<void(GameItemRendererParams_CreateRenderData&, SimpleRenderer const&)>;

    // No lifetime, no functions, id 0: for records filled field by field.
    SimpleRenderer() = default;
    // No lifetime, start 0, update count 0, an id from the object counter.
    SimpleRenderer(update_fn update, create_render_data_fn create_render_data);

    float duration_ = 0.0f;  // the lifetime, seconds; read only when has_duration_
    bool has_duration_ = false;
    float start_time_ = 0.0f;  // game seconds, set when the mutator adds it
    update_fn update_;         // may be empty
    create_render_data_fn create_render_data_;  // may be empty
    std::uint32_t id_ = 0;                      // what RemoveSimpleRenderer names
    std::uint32_t frame_counter_ = 0;           // updates run so far
    // The maker's data: engaged for the animated texts. A typed member rather than an any, so the
    // session state's header stays free of Boost and the drawing needs no cast.
    std::optional<SimpleAnimatedTextData> text_;
    // The light makers' data: the beams the renderer shows at a game time (seconds), which the
    // render-data job adds to the frame's batches with the session camera. Empty for others.
    std::function<std::vector<light_beam_t>(float now)> light_beams_;

    void SetLifetime(float seconds) {
        duration_ = seconds;
        has_duration_ = true;
    }
};

}  // namespace game
