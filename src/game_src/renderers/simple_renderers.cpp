/*
 * Builds short-lived renderers out of closures and turns what they hold into 2D text items or
 * camera-facing quads. A maker stores its data in the renderer (`text_` or `light_beams_`), and
 * the draw function reads it back from the `self` it is given. The look at a given time comes from
 * functions of time alone (AnimatedTextFrame, FeatureSpotBeams, LightToSkyStreaks), so no
 * animation state is carried between frames. Renderers end through a removal request by id from
 * their update, through their lifetime, or both.
 */
#include "game_src/renderers/simple_renderers.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "game_src/session/game_data.h"
#include "game_src/session/random_sequences.h"
#include "game_src/renderers/igame_item_renderer.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_mutator.h"
#include "gfx_src/fonts.h"
#include "gfx_src/text_layout.h"
#include "util_src/object_id.h"

namespace game {
namespace {

// Animated texts go to this 2D layer, over the post-processed picture.
constexpr std::size_t kAnimatedTextLayer = 1;
// Every light beam samples the soft bright half of this texture.
constexpr std::string_view kBeamTexture = "lights_fade_r";
constexpr math::Vec4<float> kBeamTextureRect{0.5f, 0.5f, 1.0f, 1.0f};

// The create-render-data function of the light makers: the beams at the frame's time.
void DrawLightBeams(GameItemRendererParams_CreateRenderData& params, SimpleRenderer const& self) {
    if (self.light_beams_) {
        std::vector<light_beam_t> const beams = self.light_beams_(params.sessioninfo.time_);
        AddLightBeams(params, beams);
    }
}

// Needed because the random tint of the burst can leave the range: a component of -1 gives 1 -
// 0.05 x -1 = 1.05, which becomes 1.
math::Vec4<float> Clamp01(math::Vec4<float> v) {
    return {std::clamp(v.x, 0.0f, 1.0f), std::clamp(v.y, 0.0f, 1.0f), std::clamp(v.z, 0.0f, 1.0f),
            std::clamp(v.w, 0.0f, 1.0f)};
}

}  // namespace

// The counter's value is narrowed to 32 bits; the update closures hand this id to
// RemoveSimpleRenderer.
SimpleRenderer::SimpleRenderer(update_fn update, create_render_data_fn create_render_data)
    : update_(std::move(update)),
      create_render_data_(std::move(create_render_data)),
      id_(static_cast<std::uint32_t>(util::next_object_id())) {}

SimpleRenderer MakeSimpleAnimatedText(SimpleAnimatedTextData data, text_alive_fn alive) {
    if (data.font.size() > SimpleAnimatedTextData::kMaxFontName)
        data.font.resize(SimpleAnimatedTextData::kMaxFontName);
    // The closures read the text through `self` and capture no pointer to it, so they keep working
    // when the renderer is copied or moved within the timed list.
    SimpleRenderer r(
        [alive = std::move(alive)](SessionInfo const& info, SessionMutator& mutator,
                                   kestel::input_state const&, SimpleRenderer& self) {
            // Dereferenced without a test: `text_` has to stay engaged for as long as this update
            // function is installed. The maker fills it before returning.
            SimpleAnimatedTextData const& text = *self.text_;
            // The same end test as in AnimatedTextFrame, so removal is asked for just when nothing
            // is shown any more. With start 10 and duration 2 that is from 12 on; before 10 the
            // text waits unseen.
            bool const over = text.text.empty() || info.time_ >= text.start + text.duration;
            if (over || (alive && alive(info, self) == EDeadOrAliveText::Dead))
                mutator.RemoveSimpleRenderer(self.id_);
        },
        [](GameItemRendererParams_CreateRenderData& params, SimpleRenderer const& self) {
            if (self.text_)
                DrawAnimatedText(params, *self.text_);
        });
    r.text_ = std::move(data);
    return r;
}

void DrawAnimatedText(GameItemRendererParams_CreateRenderData& params, SimpleAnimatedTextData const& text) {
    // The layout needs a font; none is loaded while the first loading steps run.
    if (gfx::Fonts::loaded_count() == 0)
        return;
    math::Vec2<float> const drawable = params.sessioninfo.game_data_.drawable_size_;
    std::optional<animated_text_frame_t> const shown =
        AnimatedTextFrame(text, params.sessioninfo.time_, drawable);
    // Leaves before the layout work when the text is outside its time.
    if (!shown)
        return;
    gfx::TextDrawItem item;
    gfx::LayoutText(item, text.text.data(), text.text.size(), text.font, shown->position,
                    static_cast<std::int32_t>(drawable.x), static_cast<std::int32_t>(drawable.y), text.colour,
                    shown->height, shown->alpha, text.anchor);
    if (text.shadow) {
        item.shadow_offset = {1, 1};
        item.shadow_alpha_factor = 1.0f;
    }
    params.layers[kAnimatedTextLayer].texts.push_back(std::move(item));
}

void AddLightBeams(GameItemRendererParams_CreateRenderData& params, std::span<light_beam_t const> beams) {
    math::Camera const& camera = params.sessioninfo.camera_;
    for (light_beam_t const& beam : beams) {
        LightQuad const quad = MakeBeamQuad({beam.from, beam.to}, camera, beam.colour, kBeamTextureRect,
                                            std::nullopt, {beam.width_from, beam.width_to});
        if (beam.batch == light_beam_t::EBatch::Beams)
            AddBeamToNamedBatch(params.beam_batches, kBeamTexture, quad);
        else
            AddQuadToNamedBatch(params.quad_batches, kBeamTexture, quad);
    }
}

std::optional<animated_text_frame_t> AnimatedTextFrame(SimpleAnimatedTextData const& text, float now,
                                                       math::Vec2<float> drawable_size) {
    // The interval is half open, so a duration of 0 shows nothing at all.
    if (text.text.empty() || now < text.start || now >= text.start + text.duration)
        return std::nullopt;
    float const t = text.duration > 0.0f ? std::clamp((now - text.start) / text.duration, 0.0f, 1.0f) : 1.0f;
    auto const [fade_in, fade_out] = text.fade;
    float alpha = 1.0f;
    // With the default fade (0.1, 0.7), t = 0.05 gives 0.5 and t = 0.85 gives 1 - 0.15 / 0.3 =
    // 0.5. A fade-in of 0 or a fade-out of 1 divides by nothing, because t stays within [0, 1] and
    // neither branch is then taken.
    if (t < fade_in)
        alpha = t / fade_in;
    else if (t > fade_out)
        alpha = 1.0f - (t - fade_out) / (1.0f - fade_out);
    math::Vec2<float> const at = math::lerp(text.positions.first, text.positions.second, t);
    float const size = text.sizes.first + (text.sizes.second - text.sizes.first) * t;
    // Height scales with the drawable's height alone: size 0.05 on 1080 pixels gives 54, whatever
    // the width.
    return animated_text_frame_t{
        .position = {at.x * drawable_size.x, at.y * drawable_size.y},
        .height = size * drawable_size.y,
        .alpha = std::clamp(alpha, 0.0f, 1.0f),
    };
}

namespace simple_renderers {

std::array<light_beam_t, 8> FeatureSpotBeams(float a, math::Vec3<float> position) {
    // Just below 0.4, as the burst was tuned with.
    constexpr float kFadeOutFrom = 0.39999998f;
    // Rises to 1 at a = 0.05, holds, then loses 2 per unit of a: at a = 0.65 it is about 0.5
    // (alpha 0.1), and from about 0.9 the clamp keeps it at 0.
    float envelope = 1.0f;
    if (a < 0.05f)
        envelope = a / 0.05f;
    else if (a > kFadeOutFrom)
        envelope = 1.0f - (a - kFadeOutFrom) * 2.0f;
    float const alpha = std::clamp(envelope, 0.0f, 1.0f) * 0.2f;

    std::array<light_beam_t, 8> beams;
    for (std::uint32_t k = 0; k < beams.size(); ++k) {
        float const angle = static_cast<float>(k) * std::numbers::pi_v<float> / 4.0f;
        math::Vec2<float> const h{std::cos(angle) * (1.0f - a), std::sin(angle) * (1.0f - a)};
        float const length = 1.0f + 20.0f * a;
        // The horizontal part shrinks as the vertical grows, so the eight beams fan out flat at a
        // = 0 and all point straight up at a = 1. The squared length (1 - a)^2 + a^2 is at least
        // 0.5, so the division below cannot meet zero.
        math::Vec3<float> w{h.x, h.y, a};
        w = w / math::length(w);
        // The index depends on k alone, so a beam keeps its tint from frame to frame instead of
        // flickering.
        math::Vec3<float> const u = RandomUnitVectorFromTable(45 * k);
        beams[k] = {
            .from = position,
            .to = position + w * length,
            .colour = Clamp01({1.0f - 0.05f * u.x, 1.0f - 0.05f * u.y, 0.5f - 0.05f * u.z, alpha}),
            .width_from = 2.0f,
            .width_to = 2.0f + 3.0f * a,
            .batch = light_beam_t::EBatch::Beams,
        };
    }
    return beams;
}

std::array<light_beam_t, 2> LightToSkyStreaks(float t, std::array<math::Vec3<float>, 2> const& line,
                                              math::Vec3<float> colour) {
    // At t = 0.125 the fade is 0.5 and alpha 0.15; from t = 4 on the clamp holds alpha at 0.
    float fade = 1.0f;
    if (t < 0.25f)
        fade = 4.0f * t;
    else if (t > 3.75f)
        fade = 1.0f - (t - 3.75f) * 4.0f;
    float const alpha = std::clamp(fade, 0.0f, 1.0f) * 0.3f;
    std::array<light_beam_t, 2> streaks;
    // Only z changes with t, so both streaks are vertical: at t = 0 they span from 2 m below the
    // line's end to 10 m above it, at t = 1 from 20 m to 32 m above.
    for (std::size_t i = 0; i < streaks.size(); ++i) {
        math::Vec3<float> const q = line[i];
        streaks[i] = {
            .from = {q.x, q.y, q.z + 22.0f * t - 2.0f},
            .to = {q.x, q.y, q.z + 22.0f * t + 10.0f},
            .colour = {colour.x, colour.y, colour.z, alpha},
            .width_from = 2.0f,
            .width_to = 2.0f,
            .batch = light_beam_t::EBatch::Quads,
        };
    }
    return streaks;
}

SimpleRenderer make_new_featurespot_anim(float start, float duration, math::Vec3<float> position) {
    SimpleRenderer r(
        [start, duration](SessionInfo const& info, SessionMutator& mutator, kestel::input_state const&,
                          SimpleRenderer& self) {
            // Measured from the captured `start`, while the lifetime counts from the time stamped
            // when the renderer is added. The beams have already faded out at about 0.9 of the
            // duration, so the removal is not visible.
            if (info.time_ - start > duration)
                mutator.RemoveSimpleRenderer(self.id_);
        },
        DrawLightBeams);
    r.SetLifetime(10.0f * duration);
    // Captures by value, as the closure outlives this call.
    r.light_beams_ = [start, duration, position](float now) {
        // A duration of 0 counts as finished, which gives alpha 0 rather than a division by zero.
        float const a = duration > 0.0f ? (now - start) / duration : 1.0f;
        auto const beams = FeatureSpotBeams(a, position);
        return std::vector<light_beam_t>(beams.begin(), beams.end());
    };
    return r;
}

SimpleRenderer make_light_to_sky_simple_renderer(float start, std::array<math::Vec3<float>, 2> const& line,
                                                 math::Vec3<float> colour) {
    // There is no update function, so the lifetime alone ends it; 5 s leaves room after the
    // streaks fade out at 4 s.
    SimpleRenderer r({}, DrawLightBeams);
    r.SetLifetime(5.0f);
    r.light_beams_ = [start, line, colour](float now) {
        auto const streaks = LightToSkyStreaks(now - start, line, colour);
        return std::vector<light_beam_t>(streaks.begin(), streaks.end());
    };
    return r;
}

}  // namespace simple_renderers
}  // namespace game
