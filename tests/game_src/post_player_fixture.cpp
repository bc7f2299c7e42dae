/*
 * Sets up a session with just enough data for the post-player event pass, lets a test place the
 * player and run the pass, then reads back what it did. Pass replaces the stored list of pushed
 * events, and PushedLast searches that list, so a pointer from it goes stale at the next Pass.
 * Texts and Sounds read the session state instead of that list.
 */
#include "post_player_fixture.h"

#include "game_src/session/misc_immortal_data.h"
#include "game_src/saves/preferences_local.h"
#include "game_src/saves/records_and_discoveries.h"
#include "game_src/session/session_state.h"

namespace test {

PostPlayerFixture::PostPlayerFixture() {
    game::immortal_data_t& d = session_.immortal();
    d.scene_info_ = std::make_unique<game::ns_scene::SceneInfo>();
    d.editor_scene_ = std::make_unique<game::EditorScene>();
    d.editor_scene_->world_min_ = {0.0f, 0.0f};
    d.editor_scene_->world_max_ = {1000.0f, 1000.0f};
    d.current_scene_ = std::make_unique<game::SceneHeader>("Test Alp");
    session_.context().preferences_.SetString("is_sport_selected", "1");
    // Every instruction done, so none holds back an announcement.
    for (auto const& [id, key] : game::TutorialControlTable())
        session_.context().preferences_.SetString(key, "1");
}

game::SceneAchievements& PostPlayerFixture::achievements() {
    // The mutator ends with this call while tests keep the reference, so it has to refer to data
    // that lives longer than the mutator.
    game::SessionMutator mutator = game::BuildSessionMutator(session_.context());
    return *game::MutableCurrentSceneAchievements(mutator);
}

void PostPlayerFixture::SetPlayer(math::Vec3<float> centre, math::Vec3<float> velocity) {
    session_.immortal().players_[0].center_ = centre;
    session_.immortal().players_[0].velocity_ = velocity;
}

std::vector<game::EEvent> PostPlayerFixture::Pass(float time) {
    auto frame = session_.Frame(time);
    // The frame for `time` is built first, so that the lambda holds nothing but the event
    // processing.
    pushed_ = session_.Raised([&] {
        game::EventHandler::ProcessEvents_PostPlayer(frame->info, session_.context().immortal_, input_, frame->mutator);
    });
    std::vector<game::EEvent> types;
    for (auto const& e : pushed_)
        types.push_back(e.type);
    return types;
}

game::GameEvent const* PostPlayerFixture::PushedLast(game::EEvent type) const {
    // Searched from the back because one pass can push a type twice, as StarGroupProgress when a
    // group is completed.
    for (auto it = pushed_.rbegin(); it != pushed_.rend(); ++it)
        if (it->type == type)
            return &*it;
    return nullptr;
}

std::vector<std::string> PostPlayerFixture::Texts() {
    std::vector<std::string> texts;
    for (auto const& r : session_.immortal().sessionstate_->simple_renderers_) {
        // Renderers without text are skipped, so an index into the result is not a renderer index.
        if (!r.text_)
            continue;
        std::string text;
        for (char32_t const c : r.text_->text)
            text.push_back(static_cast<char>(c));
        texts.push_back(text);
    }
    return texts;
}

std::vector<std::string> PostPlayerFixture::Sounds() {
    std::vector<std::string> names;
    for (auto const& s : session_.immortal().sessionstate_->sound_requests_)
        names.emplace_back(s.Name());
    return names;
}

}  // namespace test
