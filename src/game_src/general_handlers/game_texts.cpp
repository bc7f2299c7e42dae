#include "game_src/general_handlers/game_texts.h"

#include <utility>

#include "game_src/event_history.h"
#include "game_src/game_data.h"
#include "game_src/player/player_state.h"
#include "game_src/session_info.h"
#include "game_src/session_mutator.h"
#include "game_src/simple_renderer.h"
#include "game_src/update_context.h"
#include "loc_src/languages.h"

namespace game::ns_game_texts {
namespace {

std::string LanguageFont(SessionInfo const& info, std::string_view font) {
    std::uint32_t const language = ns_loc::language_index_for_tag(info.game_data_.preferred_language_);
    return std::string(util::font_for_language(language, font));
}

float Seconds(int ms) {
    return static_cast<float>(ms) / 1000.0f;
}

// Adds the text at the session time and returns its id.
std::uint32_t Add(SessionInfo const& info, SessionMutator& mutator, SimpleAnimatedTextData data,
                  text_alive_fn alive) {
    SimpleRenderer r = MakeSimpleAnimatedText(std::move(data), std::move(alive));
    mutator.AddSimpleRenderer(r, info.time_);
    return r.id_;
}

math::Vec2<float> PlayerOnScreen(SessionInfo const& info) {
    return ScreenFractionOf(info, GetPlayerCenterPosition(info.players_[0]));
}

}  // namespace

std::u32string Translate(std::string_view key) {
    std::u32string text;
    text.reserve(key.size());
    for (char const c : key)
        text.push_back(static_cast<char32_t>(static_cast<unsigned char>(c)));
    return text;
}

math::Vec2<float> ScreenFractionOf(SessionInfo const& info, math::Vec3<float> world) {
    auto const& m = info.camera_.view_projection.m;
    float const x = m[0] * world.x + m[1] * world.y + m[2] * world.z + m[3];
    float const y = m[4] * world.x + m[5] * world.y + m[6] * world.z + m[7];
    float const w = m[12] * world.x + m[13] * world.y + m[14] * world.z + m[15];
    if (w == 0.0f)
        return {0.0f, 0.0f};
    return {0.5f * x / w + 0.5f, 1.0f - (0.5f * y / w + 0.5f)};
}

void AddCenteredText(SessionInfo const& info, SessionMutator& mutator, std::u32string text, int duration_ms,
                     std::string_view font, text_alive_fn alive, float x, float y, float size,
                     math::Vec3<float> colour) {
    Add(info, mutator,
        {.text = std::move(text),
         .font = LanguageFont(info, font),
         .anchor = 0,
         .fade = {0.1f, 0.7f},
         .positions = {{x, y}, {x, y}},
         .sizes = {size, size},
         .start = info.time_,
         .duration = Seconds(duration_ms),
         .colour = colour},
        std::move(alive));
}

void AddWorldText(SessionInfo const& info, SessionMutator& mutator, std::u32string text, int duration_ms,
                  int line, text_alive_fn alive, math::Vec3<float> colour, float scale, math::Vec2<float> offset,
                  math::Vec2<float> end_offset) {
    math::Vec2<float> const s = PlayerOnScreen(info);
    float const h = 0.08f * scale;
    float const c = static_cast<float>(line);
    Add(info, mutator,
        {.text = std::move(text),
         .font = LanguageFont(info, "staatliches"),
         .anchor = 0,
         .fade = {0.1f, 0.7f},
         .positions = {{s.x + 0.05f + offset.x, s.y + h * c + offset.y},
                       {s.x + 0.2f + offset.x + end_offset.x, s.y + h * (c - 1.0f) + offset.y + end_offset.y}},
         .sizes = {h, h},
         .start = info.time_,
         .duration = Seconds(duration_ms),
         .colour = colour},
        std::move(alive));
}

void AddTrickLineText(SessionInfo const& info, SessionMutator& mutator, std::u32string text, int line,
                      text_alive_fn alive) {
    math::Vec2<float> const s = PlayerOnScreen(info);
    float const c = static_cast<float>(line);
    Add(info, mutator,
        {.text = std::move(text),
         .font = LanguageFont(info, "staatliches"),
         .anchor = 0,
         .fade = {0.1f, 0.7f},
         .positions = {{s.x - 0.1f, s.y + 0.08f * c + 0.2f}, {s.x - 0.1f, s.y + 0.08f * c + 0.3f}},
         .sizes = {0.06f, 0.06f},
         .start = info.time_,
         .duration = 3.0f},
        std::move(alive));
}

void AddAnimatedText(SessionInfo const& info, SessionMutator& mutator, std::u32string text, int duration_ms,
                     int line, int delay_ms, text_alive_fn alive, math::Vec3<float> colour, float size_step,
                     std::optional<std::string_view> font) {
    float const c = static_cast<float>(line);
    float const size = 0.07f * size_step;
    Add(info, mutator,
        {.text = std::move(text),
         .font = std::string(font.value_or("lobster")),
         .anchor = 4,
         .fade = {0.1f, 0.9f},
         .positions = {{0.0f, 0.07f * c - 0.07f}, {0.0f, 0.07f * c - 0.077f}},
         .sizes = {size, size},
         .start = info.time_ + Seconds(delay_ms),
         .duration = Seconds(duration_ms),
         .colour = colour},
        std::move(alive));
}

void AddBigMessage(SessionInfo const& info, SessionMutator& mutator, std::u32string text, int duration_ms,
                   text_alive_fn alive, float size_step) {
    std::uint32_t& current = mutator.context_.game_data_.big_message_id_;
    if (current != 0)
        mutator.RemoveSimpleRenderer(current);
    float const s = 0.045f * size_step;
    current = Add(info, mutator,
                  {.text = std::move(text),
                   .font = LanguageFont(info, "lobster"),
                   .anchor = 0,
                   .fade = {0.1f, 0.9f},
                   .positions = {{0.0f, 1.0f - 1.1f * s}, {0.0f, 1.0f - 1.1f * s}},
                   .sizes = {s, s},
                   .start = info.time_,
                   .duration = Seconds(duration_ms)},
                  std::move(alive));
}

void AddNewSceneMaxText(SessionInfo const& info, SessionMutator& mutator, std::u32string text) {
    Add(info, mutator,
        {.text = std::move(text),
         .font = LanguageFont(info, "staatliches"),
         .anchor = 0,
         .fade = {0.1f, 0.7f},
         .positions = {{0.5f, 0.8f}, {0.5f, 0.9f}},
         .sizes = {0.06f, 0.066f},
         .start = info.time_,
         .duration = 3.0f,
         .colour = {0.8f, 1.0f, 0.8f}},
        [](SessionInfo const& i, SimpleRenderer const&) {
            return i.event_history_.IsFreeRoaming() ? EDeadOrAliveText::Alive : EDeadOrAliveText::Dead;
        });
}

}  // namespace game::ns_game_texts
