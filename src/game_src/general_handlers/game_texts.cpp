#include "game_src/general_handlers/game_texts.h"

#include <utility>

#include "game_src/event_history.h"
#include "game_src/game_data.h"
#include "game_src/session_info.h"
#include "game_src/session_mutator.h"
#include "game_src/simple_renderer.h"
#include "game_src/update_context.h"
#include "util_src/object_id.h"

namespace game::ns_game_texts {
namespace {

SimpleRenderer MakeText(std::u32string text, animated_text_t::EPlace place, int duration_ms) {
    SimpleRenderer r;
    r.duration_ = static_cast<float>(duration_ms) / 1000.0f;
    r.has_duration_ = true;
    r.id_ = static_cast<std::uint32_t>(util::next_object_id());
    r.text_.emplace();
    r.text_->text = std::move(text);
    r.text_->place = place;
    return r;
}

}  // namespace

std::u32string Translate(std::string_view key) {
    std::u32string text;
    text.reserve(key.size());
    for (char const c : key)
        text.push_back(static_cast<char32_t>(static_cast<unsigned char>(c)));
    return text;
}

void AddAnimatedText(SessionInfo const& info, SessionMutator& mutator, std::u32string text, int duration_ms,
                     int line, int delay_ms, math::Vec3<float> colour, float size_step) {
    SimpleRenderer r = MakeText(std::move(text), animated_text_t::EPlace::Centre, duration_ms);
    r.text_->line = line;
    r.text_->colour = colour;
    r.text_->size_step = size_step;
    mutator.AddSimpleRenderer(r, info.time_ + static_cast<float>(delay_ms) / 1000.0f);
}

void AddBigMessage(SessionInfo const& info, SessionMutator& mutator, std::u32string text, int duration_ms,
                   float size_step) {
    std::uint32_t& current = mutator.context_.game_data_.big_message_id_;
    if (current != 0)
        mutator.RemoveSimpleRenderer(current);
    SimpleRenderer r = MakeText(std::move(text), animated_text_t::EPlace::BigMessage, duration_ms);
    r.text_->size_step = size_step;
    current = r.id_;
    mutator.AddSimpleRenderer(r, info.time_);
}

void AddWorldText(SessionInfo const& info, SessionMutator& mutator, std::u32string text, int duration_ms,
                  math::Vec3<float> position) {
    SimpleRenderer r = MakeText(std::move(text), animated_text_t::EPlace::World, duration_ms);
    r.text_->font = "staatliches";
    r.text_->world_position = position;
    mutator.AddSimpleRenderer(r, info.time_);
}

void AddNewSceneMaxText(SessionInfo const& info, SessionMutator& mutator, std::u32string text) {
    SimpleRenderer r = MakeText(std::move(text), animated_text_t::EPlace::SceneMax, 3000);
    r.text_->font = "staatliches";
    r.text_->colour = {0.8f, 1.0f, 0.8f};
    r.update_ = [](SessionInfo const& i, SessionMutator& m, kestel::input_state const&, SimpleRenderer& self) {
        if (!i.event_history_.IsFreeRoaming())
            m.RemoveSimpleRenderer(self.id_);
    };
    mutator.AddSimpleRenderer(r, info.time_);
}

}  // namespace game::ns_game_texts
