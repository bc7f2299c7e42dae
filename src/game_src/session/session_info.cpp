/*
 * Gathers one frame's view of the game and answers common questions about it. BuildSessionInfo
 * makes sure a session state exists, then fills the view with references to the long-lived data
 * and with values fixed for the frame. The menu, minimap and song questions are static and are
 * worked out from the newest matching events of a history, with a fallback when there is none. The
 * other questions go through the stored context to the preferences, the saved game, the immortal
 * data or the mesh table, so they see the values of the moment they are asked.
 */
#include "game_src/session/session_info.h"

#include <algorithm>
#include <variant>

#include "game_src/camera/camera_update.h"
#include "game_src/events/event_history.h"
#include "game_src/events/menu_page_ids.h"
#include "game_src/session/game_data.h"
#include "game_src/renderers/mesh_table.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/player/player_state.h"
#include "game_src/saves/preferences_local.h"
#include "game_src/saves/saved_game_holder.h"
#include "game_src/update_context.h"
#include "game_src/scene/editor_scene.h"
#include "game_src/scene/entity_subtypes.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/scene/scene_header.h"
#include "loc_src/localizator.h"
#include "util_src/string_util.h"

namespace game {
namespace {

// The position in this table is the control's id, so entries must not be reordered: id 3 is
// "Ctrl_Tutorial_Stake_2". The listing order below leaves out ids 0, 2 and 14, which therefore
// never become pending.
constexpr std::array<std::string_view, 17> kTutorialControlNames = {
    "Ctrl_Tutorial_None",         "Ctrl_Tutorial_Rewind_2",       "Ctrl_Tutorial_Map_2",
    "Ctrl_Tutorial_Stake_2",      "Ctrl_Tutorial_Brake_2",        "Ctrl_Tutorial_Quick_Turn_2",
    "Ctrl_Tutorial_Drift_Turn_2", "Ctrl_Tutorial_Jump_2",         "Ctrl_Tutorial_Flip_2",
    "Ctrl_Tutorial_Spin_2",       "Ctrl_Tutorial_Slap_2",         "Ctrl_Tutorial_Roll_2",
    "Ctrl_Tutorial_Rodeo_2",      "Ctrl_Tutorial_Switch_2",       "Ctrl_Tutorial_Stake_Reminder_2",
    "Ctrl_Tutorial_Zoom_2",       "Ctrl_Tutorial_Reverse_Turn_2",
};

// The order in which the session lists the instructions not yet done.
constexpr std::array<std::uint8_t, 14> kTutorialControlOrder = {3, 4,  1,  16, 7, 15, 8,
                                                                9, 10, 11, 12, 5, 6,  13};

// CurrentSongName accepts only names found here and returns views of these entries, so a new song
// has to be added before an event can select it.
constexpr std::array<std::string_view, 21> kSongNames = {
    "song_csong_dist",
    "song_csong_gate",
    "song_csong_trial",
    "song_csong_trick",
    "song_csong_inv",
    "song_csong_toptobottom",
    "song_world_g",
    "song_world_old_maintheme",
    "song_world_marvo",
    "song_world_flute",
    "song_world_eerie",
    "song_world_trailer",
    "song_world_trailervariant",
    "song_menu",
    "song_mountain_top",
    "song_death",
    "song_lift",
    "song_star_catched0",
    "song_star_catched1",
    "song_infotext",
    "song_meanwhile",
};

// Empty when the event carries no MenuPage payload; callers choose their own fallback.
std::optional<std::uint8_t> PageOf(GameEvent const& e) {
    auto const* page = e.PayloadIf<EEvent::MenuPage>();
    return page ? std::optional<std::uint8_t>(page->page) : std::nullopt;
}

math::Frustum ViewVolume(math::Camera const& camera) {
    math::Frustum view;
    view.corners_ = CameraFrustumCorners(camera);
    view.make_planes();
    return view;
}

// A key that was never stored reads as 0 and so counts as not done. The ids keep the table's
// order, and its 14 entries fit the fixed capacity of 16; a longer table would need a larger one.
tutorial_controls_t PendingTutorialControls(PreferencesLocal const& prefs) {
    tutorial_controls_t pending;
    for (auto const& [id, key] : TutorialControlTable())
        if (prefs.GetUInt(key, 0) == 0)
            pending.push_back(id);
    return pending;
}

}  // namespace

std::string_view TutorialControlName(std::uint8_t id) {
    return id < kTutorialControlNames.size() ? kTutorialControlNames[id] : std::string_view();
}

std::span<std::pair<std::uint8_t, std::string> const> TutorialControlTable() {
    static std::vector<std::pair<std::uint8_t, std::string>> const table = [] {
        std::vector<std::pair<std::uint8_t, std::string>> t;
        // The preference key is the control's name in lower case, so the first entry is id 3 with
        // "ctrl_tutorial_stake_2". Renaming a control also changes the key under which its
        // progress is looked up.
        for (std::uint8_t const id : kTutorialControlOrder)
            t.emplace_back(id, util::to_lower_inplace(std::string(TutorialControlName(id))));
        return t;
    }();
    return table;
}

std::span<std::string_view const> KnownSongNames() {
    return kSongNames;
}

SessionInfo BuildSessionInfo(UpdateContext const& context, float time, float step,
                             FrameEvents const& frame_events, std::optional<std::uint8_t> head_byte,
                             std::uint64_t update_count) {
    MiscImmortalData& immortal = context.immortal_;
    immortal_data_t& d = immortal.Data();
    // The info keeps a reference to the session state, so the state has to exist before the info
    // is built.
    SessionState& state = immortal.EnsureSessionState();
    // Bit 8 tells a head byte of 0 from a missing one: 5 gives 0x105, 0 gives 0x100 and no byte
    // gives 0.
    auto const head = static_cast<std::uint16_t>(head_byte ? 0x100u | *head_byte : 0u);
    SceneProxy const proxy = d.editor_scene_ ? MakeSceneProxy(*d.editor_scene_, d.scene_info_.get()) : SceneProxy{};
    // Designated initialisers must follow the declaration order of SessionInfo, so a new field
    // goes to the same place in both. The entity index is dereferenced without a test: the
    // record's constructor makes one, SetScene only replaces it and ClearScene only empties it.
    return SessionInfo{
        .event_history_ = d.event_history_,
        .frame_events_ = frame_events,
        .scene_data_ = d.scene_data_.get(),
        .scene_info_ = d.scene_info_.get(),
        .session_state_ = state,
        .editor_scene_ = d.editor_scene_.get(),
        .skimarks_handler_ = d.skimarks_handler_,
        .entity_tree_ = *d.entity_tree_,
        .players_ = d.players_,
        .head_flags_ = d.head_flags_,
        .camera_ = d.camera_,
        .scene_proxy_ = proxy,
        .view_volume_ = ViewVolume(d.camera_),
        .time_ = time,
        .step_ = step,
        .head_byte_ = head,
        .update_count_ = update_count,
        .control_ = d.control_,
        .event_history_b_ = d.event_history_,
        .scene_info_b_ = d.scene_info_.get(),
        .session_state_b_ = state,
        .minimap_scene_default_ = d.minimap_scene_default_.value_or(0),
        .scene_headers_ = d.scene_headers_ ? &*d.scene_headers_ : nullptr,
        .game_data_ = context.game_data_,
        .pending_tutorial_controls_ = PendingTutorialControls(context.preferences_),
        .env_fog_params_ = d.env_fog_params_,
        .context_ = context,
        .built_at_ = std::chrono::steady_clock::now(),
        .valid_ = true,
    };
}

std::vector<SceneHeader> const& SessionInfo::GetAllSceneHeaders() const {
    // One shared empty list gives callers a valid reference even before the headers are loaded.
    static std::vector<SceneHeader> const none;
    return scene_headers_ ? *scene_headers_ : none;
}

bool SessionInfo::IsMenuOpen(EventHistory const& history) {
    GameEvent const* newest = history.LatestOf({EEvent::MenuOpened, EEvent::MenuClosed});
    // With neither event in the history the menu counts as closed, although MenuFade returns 1 in
    // that case.
    return newest && newest->type == EEvent::MenuOpened;
}

float SessionInfo::MenuFade(EventHistory const& history, float time) {
    GameEvent const* newest = history.LatestOf({EEvent::MenuOpened, EEvent::MenuClosed});
    if (!newest)
        return 1.0f;
    // For an event at 10.0 s and a time of 10.05 s this is 0.25, so an opening menu returns 0.25
    // and a closing one 0.75. The clamp holds the end value after 0.2 s and the start value for
    // times before the event.
    float const opened = std::clamp((time - newest->time) / 0.2f, 0.0f, 1.0f);
    return newest->type == EEvent::MenuOpened ? opened : 1.0f - opened;
}

std::uint8_t SessionInfo::CurrentMenuPage(EventHistory const& history) {
    GameEvent const* newest = history.Newest(EEvent::MenuPage);
    if (!newest)
        return ns_gamemenu::kPageSplash;
    return PageOf(*newest).value_or(ns_gamemenu::kPageSplash);
}

std::uint8_t SessionInfo::PreviousMenuPage(EventHistory const& history) {
    std::uint8_t const current = CurrentMenuPage(history);
    auto const& pages = history.OfType(EEvent::MenuPage);
    // Walks from the newest event back, skipping repeats of the current page and events without a
    // page. For pages 2, 3, 5, 5 the current page is 5 and the result is 3.
    for (auto it = pages.rbegin(); it != pages.rend(); ++it) {
        auto const page = PageOf(*it);
        if (page && *page != current)
            return *page;
    }
    return current;
}

std::uint64_t SessionInfo::CurrentMinimapScene(EventHistory const& history, std::uint64_t default_value) {
    auto const* payload = history.NewestPayload<EEvent::MinimapScene>();
    return payload ? payload->scene_index : default_value;
}

bool SessionInfo::MinimapSceneAfterChallenge(EventHistory const& history) {
    auto const* payload = history.NewestPayload<EEvent::MinimapScene>();
    return payload && payload->flag != 0;
}

std::string_view SessionInfo::CurrentSongName(EventHistory const& history) {
    GameEvent const* newest = history.Newest(EEvent::SongChosen);
    if (newest) {
        if (auto const text = newest->payload.Text()) {
            // The result is the table's entry and not the event's text, so the view stays valid
            // after the event is gone. An unknown name falls through to the menu song; older
            // events are not searched.
            auto const known = std::find(kSongNames.begin(), kSongNames.end(), *text);
            if (known != kSongNames.end())
                return *known;
        }
    }
    return "song_menu";
}

bool SessionInfo::IsSportSelected() const {
    PreferencesLocal const& prefs = context_.preferences_;
    // Any one of the three signs is enough. The start counter has to reach 2, since a first start
    // does not count.
    return prefs.GetBool("is_sport_selected", false) ||
           context_.saved_game_.HasInventoryItem("backpack") ||
           prefs.GetUInt("num_session_starts", 0) > 1;
}

std::uint8_t SessionInfo::GetPlayerSport() const {
    auto const low =
        static_cast<std::uint8_t>(context_.preferences_.GetUInt("player_sport", 1) & 0xffu);
    // Subtracting 1 in eight bits wraps 0 to 255, so one comparison rejects both ends: 4 becomes 3
    // and passes, 5 becomes 4 and reads as 1. Only the low byte is tested, so a stored 258 reads
    // as 2.
    return static_cast<std::uint8_t>(low - 1u) < 4u ? low : 1;
}

std::uint64_t SessionInfo::CurrentSceneIndex() const {
    // 0 is also the position of the first scene, so callers cannot tell that scene from one
    // missing in the list.
    return context_.immortal_.Data().current_scene_index_.value_or(0);
}

SceneAchievements const& SessionInfo::CurrentSceneAchievementsEntry() const {
    static SceneAchievements const none;
    immortal_data_t const& d = context_.immortal_.Data();
    // Both parts are needed for the lookup. After ClearScene the header remains but the scene info
    // is gone, so the default record is returned.
    if (!d.current_scene_ || !d.scene_info_)
        return none;
    return context_.saved_game_.GetSceneAchivements(*d.current_scene_, *d.scene_info_);
}

std::pair<math::Vec3<float>, math::Vec3<float>> SessionInfo::PickNearerTarget(PlayerState const& first,
                                                                              PlayerState const& second) {
    math::Vec3<float> const a = GetPlayerCenterPosition(first);
    math::Vec3<float> const b = GetPlayerCenterPosition(second);
    // Compares squared lengths, 16 being 4 m squared, which avoids a root. At exactly 4 m the
    // first centre is returned twice.
    return {math::length_sq(b - a) < 16.0f ? b : a, a};
}

mesh_part_t const* SessionInfo::FindSubTypeMesh(std::uint32_t sub_type) const {
    auto const& names = GetEntityTypeNames();
    // The sub-type is an index into the entity type names, so one past the end has no name to
    // search for.
    if (sub_type >= names.size())
        return nullptr;
    return FindMeshPart(0, names[sub_type]);
}

mesh_part_t const* SessionInfo::FindMeshPart(std::size_t first_record, std::string_view name) const {
    auto const& records = context_.mesh_table_.records_;
    // The earliest record wins, and within it the earliest part. A first_record past the end finds
    // nothing. The pointer refers into the mesh table and holds only while its records stay
    // unchanged.
    for (std::size_t r = first_record; r < records.size(); ++r)
        for (mesh_part_t const& part : records[r].parts_)
            if (part.name_ == name)
                return &part;
    return nullptr;
}

std::u32string CameraDistanceName(ns_loc::Localizator& localizer, std::uint8_t setting) {
    static constexpr std::array<std::string_view, 4> kNames = {"Near", "Normal", "Far", "Very far"};
    // Tested before the names are indexed; the English names double as the translation keys.
    if (setting >= kNames.size())
        return {};
    return localizer.translate(localizer.language_id_, kNames[setting]);
}

}  // namespace game
