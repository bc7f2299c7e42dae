#pragma once
// The simple renderers the game makes (simple_renderer.h): animated texts, the light burst of a
// claimed feature spot and light streaks rising to the sky; with the pure geometry each shows, so
// that what a frame shows can be checked without a frame. Each maker's create-render-data function
// draws what it holds: a text (`text_`) into 2D layer 1 of the frame, beams (`light_beams_`) into
// the frame's beam or quad batches, where the material pass's light-line group draws them.
//
//   mutator.AddSimpleRenderer(simple_renderers::make_light_to_sky_simple_renderer(now, {a, b}, colour), now);
//
// Worker thread (the update and the render-data job), like every simple renderer.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "game_src/renderers/simple_renderer.h"
#include "math_src/vec.h"

namespace game {

// What a keep-alive test answers.
enum class EDeadOrAliveText : std::uint8_t { Dead = 0, Alive = 1 };
using text_alive_fn = std::function<EDeadOrAliveText(SessionInfo const&, SimpleRenderer const&)>;

// A renderer holding the text: its update asks for its own removal when the text is empty, when
// now is at or after start + duration, or when `alive` (may be empty) answers dead. It has no
// lifetime of its own, so a text that starts later stays in the list until its end. A font name
// longer than SimpleAnimatedTextData::kMaxFontName is cut there.
SimpleRenderer MakeSimpleAnimatedText(SimpleAnimatedTextData data, text_alive_fn alive);

// An animated text as one frame shows it, in pixels of the drawable.
struct animated_text_frame_t {
    math::Vec2<float> position;  // pixels, y down
    float height = 0.0f;         // pixels
    float alpha = 0.0f;          // in [0, 1]
};
// None before the start, from start + duration on, or for an empty text. Pure.
std::optional<animated_text_frame_t> AnimatedTextFrame(SimpleAnimatedTextData const& text, float now,
                                                       math::Vec2<float> drawable_size);

// The text as it shows at the parameters' session time, laid out over the drawable and added to 2D
// layer 1 of `params.layers` with a one-pixel shadow when `text.shadow`; nothing outside its time
// or before a font is loaded. The create-render-data function of MakeSimpleAnimatedText.
void DrawAnimatedText(GameItemRendererParams_CreateRenderData& params, SimpleAnimatedTextData const& text);

// Each beam as a quad facing the session camera, texture "lights_fade_r", appended to the frame's
// beam batches or its quad batches as the beam says.
void AddLightBeams(GameItemRendererParams_CreateRenderData& params, std::span<light_beam_t const> beams);

namespace simple_renderers {

// The eight beams of a feature spot's burst at progress a = (now - start) / duration: at angles
// k x 45 degrees, starting horizontal and of length 1, turning upwards and growing to 21 as a runs
// to 1; alpha rises to 0.2 by a = 0.05 and falls from just below a = 0.4. Pure.
std::array<light_beam_t, 8> FeatureSpotBeams(float a, math::Vec3<float> position);
// The two streaks rising from the ends of `line` t seconds after the start, 12 m long and 22 m/s
// fast, in `colour` with alpha fading in over 0.25 s and out from 3.75 s to 4 s (at most 0.3).
std::array<light_beam_t, 2> LightToSkyStreaks(float t, std::array<math::Vec3<float>, 2> const& line,
                                              math::Vec3<float> colour);

// A burst of light beams where a feature spot was claimed: it removes itself once `duration` has
// passed, with a lifetime of 10 x duration behind that.
SimpleRenderer make_new_featurespot_anim(float start, float duration, math::Vec3<float> position);
// Two light streaks rising from the ends of a line; a lifetime of 5 s.
SimpleRenderer make_light_to_sky_simple_renderer(float start, std::array<math::Vec3<float>, 2> const& line,
                                                 math::Vec3<float> colour);

}  // namespace simple_renderers
}  // namespace game
