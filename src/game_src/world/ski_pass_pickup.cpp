/*
 * Lets the player collect a ski pass by coming close to it. The pass's collect_time divides its
 * life in two: while it is empty, UpdateSkiPassPickup tests the distance, and once it is set, each
 * update only draws the pass towards the player. A pass not yet owned goes through
 * AnnounceAndRecord, which pushes events and saves its name; one already owned gets at most a
 * short text.
 */
#include "game_src/events/event_history.h"
#include "game_src/events/game_event.h"
#include "game_src/events/popup_kinds.h"
#include "game_src/general_handlers/game_texts.h"
#include "game_src/player/player_state.h"
#include "game_src/saves/records_and_discoveries.h"
#include "game_src/saves/saved_game_holder.h"
#include "game_src/saves/scene_achievements.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_mutator.h"
#include "game_src/world/various_data.h"
#include "game_src/world/world_families.h"
#include "math_src/bounds.h"
#include "util_src/log.h"

namespace game {
namespace {

using V3 = math::Vec3<float>;

constexpr float kPickUpReach = 6.0f;       // metres from the player's centre to the pass's box centre
constexpr float kWarpQuietSeconds = 2.0f;  // after a warp an owned pass is taken silently
constexpr int kAlreadyCollectedMs = 3000;

// A lift ride or an active crash holds everything up, including the flight of a pass already
// taken.
bool Waits(EventHistory const& history) {
    return history.ActiveLiftRidePayload() != nullptr || history.CrashTimeIfActive().has_value();
}

// A taken pass closes in on the player by the step's fraction of the gap on each axis, its box a 2 m
// cube around it.
void FlyToPlayer(Entity const& entity, ns_entitydata::Various_Star0_Data& pass, V3 player, float step,
                 EntityTree& tree) {
    // With a step of 0.02 s a gap of 5 m shrinks by 0.1 m. The approach slows as the gap closes,
    // and nothing here ends it.
    pass.position = pass.position + (player - pass.position) * step;
    tree.SetBodyBox(entity.id_, math::box_from_min_max(pass.position - V3{1.0f, 1.0f, 1.0f},
                                                       pass.position + V3{1.0f, 1.0f, 1.0f}));
}

void ShowAlreadyCollected(SessionInfo const& info, SessionMutator& mutator) {
    // Without a recorded warp the result is empty and the text is shown.
    auto const since_warp = info.event_history_.TimeSinceLast(EEvent::Warp, info.time_);
    if (since_warp && *since_warp < kWarpQuietSeconds)
        return;
    ns_game_texts::AddAnimatedText(info, mutator, ns_game_texts::Translate("Ski Pass Already Collected"),
                                   kAlreadyCollectedMs, 0, 0, {}, {1.0f, 1.0f, 1.0f}, 2.0f);
}

void AnnounceAndRecord(SessionInfo const& info, SessionMutator& mutator,
                       ns_entitydata::Various_Star0_Data const& pass, V3 player) {
    float const now = info.time_;
    GameEvent collected;
    FillEvent<EEvent::SkiPassCollected>(collected, now, player, ns_events::text_t<20>{.text = pass.label});
    mutator.event_history_.PushEvent(std::move(collected));
    GameEvent popup;
    MakeEventPopup(popup, ns_popup::kModal, ns_popup::kSkiPasses, "", now);
    mutator.event_history_.PushEvent(std::move(popup));
    LOG_I << "Ski pass" << pass.name << "collected at" << pass.position.x << pass.position.y;
    immortal_data_t const& d = mutator.immortal_.Data();
    // The save needs both the scene and its info; the events above are pushed either way. The name
    // is the key for saving, as it is for the ownership test, while the event carries the label.
    if (d.current_scene_ && d.scene_info_)
        mutator.saved_game_.InsertCollectedEntity(*d.current_scene_, *d.scene_info_, pass.name);
}

}  // namespace

void UpdateSkiPassPickup(Entity& entity, SessionInfo const& info, SessionMutator& mutator) {
    auto* pass = dynamic_cast<ns_entitydata::Various_Star0_Data*>(entity.data_.get());
    EventHistory const& history = info.event_history_;
    if (pass == nullptr || Waits(history))
        return;
    V3 const player = GetPlayerCenterPosition(info.players_[0]);
    // Checked ahead of the challenge and multiplayer conditions, so a pass already taken keeps
    // flying in when a challenge starts.
    if (pass->collect_time) {
        FlyToPlayer(entity, *pass, player, info.step_, mutator.entity_tree_);
        return;
    }
    if (history.ActiveChallengePayload() != nullptr || InMultiplayerRoom(info))
        return;
    // Written as a negation so that a NaN distance does not collect the pass.
    if (!(math::length(player - entity.box_.centre) < kPickUpReach))
        return;
    // Set for both outcomes, so the announcement or the text comes only once.
    pass->collect_time = info.time_;
    // Has to be read before AnnounceAndRecord saves the pass under this name.
    bool const owned =
        SceneAchievements::ContainsName(info.CurrentSceneAchievementsEntry().stars_catched_, pass->name);
    if (owned)
        ShowAlreadyCollected(info, mutator);
    else
        AnnounceAndRecord(info, mutator, *pass, player);
}

}  // namespace game
