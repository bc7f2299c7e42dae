/*
 * Compares the saved progress on the current mountain with what was last seen there, and turns a
 * change into a pending notice that a later update raises as a popup. The first update able to
 * compute the unlocked list only sets the baseline. After that each update works out the banner's
 * fade and stops early when something else has the player's attention; otherwise it either raises
 * the pending notice or searches for new ones. The update leaves the fade and the mountain to name
 * in the shared impl state, and the render step only reads them.
 */
#include "game_src/general_handlers/scene_unlock_handler.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "game_src/general_handlers/detail/general_handler_impl.h"
#include "game_src/events/event_history.h"
#include "game_src/events/popup_kinds.h"
#include "game_src/session/game_data.h"
#include "game_src/events/game_event.h"
#include "game_src/gamemenu/active_tool_state.h"
#include "game_src/general_handlers/game_texts.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/saves/saved_game_holder.h"
#include "game_src/scene/scene_header.h"
#include "game_src/saves/scene_achievement_stats.h"
#include "game_src/saves/scene_unlocker.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_mutator.h"
#include "game_src/session/session_state.h"
#include "game_src/update_context.h"
#include "math_src/fade_times.h"
#include "math_src/remap.h"
#include "misc_src/live_file.h"

namespace game {
namespace {

// Mountains that open without a popup of their own.
constexpr std::string_view kSilentUnlocks[] = {"ben_ailig", "mount_fairview", "pinecone_peaks"};

// The banner names only the first mountains after the start.
constexpr std::uint64_t kLastBannerIndex = 2;

// A mountain's progress as last seen. Caught is compared too: catching a ski pass changes neither
// medal count, and the unlock it may bring must still be noticed.
struct snapshot_t {
    // The sort key of the snapshots vector; the three counts below are compared and replaced
    // together.
    SceneHeader scene;
    std::uint64_t medal_sum = 0;
    std::uint64_t beyond_top = 0;
    std::uint64_t caught = 0;
};

// Only the unlock popup carries text; the milestone popups pass an empty string.
void PushPopup(SessionMutator& mutator, std::uint8_t kind, std::string text, float time) {
    GameEvent e;
    MakeEventPopup(e, ns_popup::kModal, kind, std::move(text), time);
    mutator.event_history_.PushEvent(std::move(e));
}

}  // namespace

struct SceneUnlockHandler::ImplSceneUnlockHandler {
    // Stays false until the unlocked list could be computed, so Initialise is tried again on each
    // update until then.
    bool initialised = false;
    // List indices that need no banner: the first mountain and those known to have a loaded save.
    // It only grows after Initialise, which spares asking the saves again.
    std::vector<std::uint64_t> seen;
    // The baseline a freshly computed list is compared with; indices refer to GetAllSceneHeaders.
    unlocked_scenes_t unlocked;
    // Meaningful only while new_mountain_present is true; 0 otherwise.
    std::uint64_t new_mountain = 0;
    bool new_mountain_present = false;
    float banner_fade = 0.0f;
    // Must stay sorted by scene, because UpdateSnapshots finds its entry with a binary search.
    std::vector<snapshot_t> snapshots;  // by scene header (hash order)
    // At most one of the four pending notices is set at a time: UpdateSnapshots sets one per call
    // and runs only when all are empty. The three scene headers below serve as flags, since their
    // popups do not name the mountain.
    std::optional<std::uint64_t> pending_unlock;
    std::optional<SceneHeader> pending_all_medals;
    std::optional<SceneHeader> pending_all_top;
    std::optional<SceneHeader> pending_one_left;

    void Initialise(SessionInfo const& info, SessionMutator& mutator);
    void RaisePending(SessionInfo const& info, SessionMutator& mutator);
    void FindNewMountain(SessionInfo const& info, SessionMutator& mutator);
    void UpdateSnapshots(SessionInfo const& info, SessionMutator& mutator);
};

void SceneUnlockHandler::ImplSceneUnlockHandler::Initialise(SessionInfo const& info,
                                                            SessionMutator& mutator) {
    // Without a list nothing is changed here, so the next update can start over.
    auto list = ComputeUnlockedScenes(info, mutator.minimap_database_, true);
    if (!list)
        return;
    initialised = true;
    unlocked = std::move(*list);
    auto const& headers = info.GetAllSceneHeaders();
    seen.clear();
    for (std::size_t i = 0; i < headers.size(); ++i)
        if (mutator.saved_game_.HasLoadedScene(headers[i]))
            seen.push_back(i);
    // The loop above adds indices in ascending order, so index 0 can only be at the front. For
    // example {2, 5} becomes {0, 2, 5}, and the first mountain is never announced.
    if (seen.empty() || seen.front() != 0)
        seen.insert(seen.begin(), 0);
}

void SceneUnlockHandler::ImplSceneUnlockHandler::RaisePending(SessionInfo const& info,
                                                              SessionMutator& mutator) {
    float const now = info.time_;
    if (pending_unlock) {
        // The exchange empties the notice while handing over its index, so it is raised once.
        // Index 4 gives the text "4".
        PushPopup(mutator, ns_popup::kMountainUnlocked,
                  std::to_string(*std::exchange(pending_unlock, std::nullopt)), now);
    } else if (pending_all_top) {
        pending_all_top.reset();
        PushPopup(mutator, ns_popup::kAllTopLevels, {}, now);
    } else if (pending_all_medals) {
        pending_all_medals.reset();
        PushPopup(mutator, ns_popup::kAllMedals, {}, now);
    } else if (pending_one_left) {
        pending_one_left.reset();
        PushPopup(mutator, ns_popup::kOneSkiPassLeft, {}, now);
    } else {
        // The search runs before the comparison, so a mountain that UpdateSnapshots adds to the
        // baseline can reach the banner in a later update at the earliest.
        FindNewMountain(info, mutator);
        UpdateSnapshots(info, mutator);
    }
}

void SceneUnlockHandler::ImplSceneUnlockHandler::FindNewMountain(SessionInfo const& info,
                                                                 SessionMutator& mutator) {
    auto const& headers = info.GetAllSceneHeaders();
    std::uint64_t const current = info.CurrentSceneIndex();
    new_mountain_present = false;
    new_mountain = 0;
    for (std::uint64_t m : unlocked) {
        // The current mountain is skipped but not put into seen, so it is looked at again once the
        // player is elsewhere.
        if (m == 0 || m == current || std::find(seen.begin(), seen.end(), m) != seen.end())
            continue;
        // at() throws for an index past the end, so unlocked must hold indices of this header
        // list.
        if (mutator.saved_game_.HasLoadedScene(headers.at(m))) {
            seen.push_back(m);
            continue;
        }
        new_mountain = m;
        new_mountain_present = true;
        return;
    }
}

void SceneUnlockHandler::ImplSceneUnlockHandler::UpdateSnapshots(SessionInfo const& info,
                                                                 SessionMutator& mutator) {
    SceneHeader const* current = info.context_.immortal_.Data().current_scene_.get();
    if (!current || !info.scene_info_)
        return;
    SceneProgressStats const s = ChallengeMedalStats(info.CurrentSceneAchievementsEntry(), *info.scene_info_);
    auto it = std::lower_bound(snapshots.begin(), snapshots.end(), *current,
                               [](snapshot_t const& a, SceneHeader const& h) { return a.scene < h; });
    // The first sight of a mountain only records its counts. Medals earned before that are
    // therefore not reported as a fresh milestone.
    if (it == snapshots.end() || it->scene != *current) {
        snapshots.insert(it, {.scene = *current,
                              .medal_sum = s.medals_,
                              .beyond_top = s.level4_reached_,
                              .caught = s.earned_total_});
        return;
    }
    // Unchanged counts end the update here, which keeps the unlocked list from being recomputed
    // every time.
    if (it->medal_sum == s.medals_ && it->beyond_top == s.level4_reached_ && it->caught == s.earned_total_)
        return;
    // The old counts are needed twice: to see whether a threshold was crossed, and to put the
    // entry back if the unlocked list is not available yet.
    snapshot_t const old = *it;
    it->medal_sum = s.medals_;
    it->beyond_top = s.level4_reached_;
    it->caught = s.earned_total_;
    // Tests a crossing, not a state: with 12 available, 11 to 12 raises the notice, while a later
    // change at 12 does not. With none available, 0 < 0 fails and nothing is raised.
    if (s.level4_reached_ >= s.level4_available_ && old.beyond_top < s.level4_available_) {
        pending_all_top = *current;
    } else if (s.medals_ >= s.medals_possible_ && old.medal_sum < s.medals_possible_) {
        pending_all_medals = *current;
    } else if (s.earned_total_ + 1 == s.possible_total_) {
        // With 10 possible this holds at exactly 9. Adding on the left avoids subtracting from an
        // unsigned total that may be 0.
        pending_one_left = *current;
    } else {
        auto fresh = ComputeUnlockedScenes(info, mutator.minimap_database_, false);
        if (!fresh) {
            // A scene info is still loading: not known yet. The old snapshot stays, so a later
            // update sees the same change and asks again.
            *it = old;
            return;
        }
        // Lists of equal length count as unchanged; their contents are not compared.
        if (unlocked.empty() || fresh->size() == unlocked.size())
            return;
        // Takes the first index absent from the baseline: {0, 1, 2} against {0, 1, 2, 4} gives 4.
        auto const b = std::find_if(fresh->begin(), fresh->end(), [&](std::uint64_t i) {
            return std::find(unlocked.begin(), unlocked.end(), i) == unlocked.end();
        });
        if (b == fresh->end())
            return;
        std::uint64_t const index = *b;
        // The baseline is replaced before the silent check, so a silent mountain is not found
        // again at the next change. It stays open to the banner, which reads this list and does
        // not consult kSilentUnlocks.
        unlocked = std::move(*fresh);
        auto const& headers = info.GetAllSceneHeaders();
        if (index >= headers.size() || std::find(std::begin(kSilentUnlocks), std::end(kSilentUnlocks),
                                                 headers[index].firstname_) != std::end(kSilentUnlocks))
            return;
        // The popup waits for a later RaisePending, while the event below goes into the history at
        // once.
        pending_unlock = index;
        mutator.event_history_.PushEmpty(EEvent::MountainUnlocked, info.time_);
    }
}

template class GeneralHandler<sceneunlockhandler_renderdata_t>;

SceneUnlockHandler::SceneUnlockHandler()
    : GeneralHandler("sceneunlocker"), impl_(std::make_unique<ImplSceneUnlockHandler>()) {}

// Defined here because the unique_ptr can only delete the impl where its type is complete.
SceneUnlockHandler::~SceneUnlockHandler() = default;

void SceneUnlockHandler::impl_update(SessionInfo const& info, SessionMutator& mutator,
                                     kestel::input_state const&, inputhandled_t&) {
    ImplSceneUnlockHandler& s = *impl_;
    if (!s.initialised) {
        s.Initialise(info, mutator);
        return;
    }
    EventHistory const& history = info.event_history_;
    event_window_t const window = history.WindowAfterLatest({EEvent::MenuClosed}, {EEvent::MenuOpened}, 0.0f);
    // The fade also gates the notices: while it is below 0.001 the update ends before
    // RaisePending.
    s.banner_fade = math::fade_envelope(
        math::FadeTimes{.start = window.start, .end = window.end, .now = info.time_}, 1.0f, 1.0f);
    if (s.banner_fade < 0.001f)
        return;
    // The fade-out second after the menu opened lets the banner fade; nothing is raised over the menu.
    if (history.IsMenuOpen())
        return;
    if (history.IsPopupOpen() || history.ActiveChallengePayload() != nullptr) {
        // A popup or challenge hides the banner at once, whereas an opening menu lets it fade.
        s.banner_fade = 0.0f;
        return;
    }
    s.RaisePending(info, mutator);
}

void SceneUnlockHandler::CreateRenderData(SessionInfo const& info, FrameInfoMutator& frame,
                                          sceneunlockhandler_renderdata_t& data) {
    // Cleared first, so that each early return below leaves no banner from an earlier frame.
    data.banner.reset();
    ImplSceneUnlockHandler const& s = *impl_;
    bool const multiplayer = info.session_state_.multiplayer_ != nullptr;
    if (s.banner_fade < 0.01f || !s.new_mountain_present || s.new_mountain > kLastBannerIndex ||
        !info.event_history_.IsFreeRoaming() || ActiveToolState::Get() == ActiveToolState::kZenMode ||
        multiplayer)
        return;
    // Read once, when a banner first gets this far; the value then stays for the rest of the run.
    static math::Vec4<float> const colour =
        misc::live_file::get_vec4("ingame.new_mountain_unlocked_text.color", {0.0f, 0.0f, 0.0f, 0.0f});
    // The sine repeats every 2π (about 6.28) units of time. Its negative half falls under the 0.01
    // limit below, so the banner is visible for a little less than half of each cycle. At full
    // fade a sine of 0.5 gives half the configured alpha.
    float const blink = std::sin(info.time_) * s.banner_fade;
    auto const& headers = info.GetAllSceneHeaders();
    if (blink < 0.01f || s.new_mountain >= headers.size())
        return;
    data.banner = unlock_banner_t{.text = BannerText(headers[s.new_mountain].displayname_u32_),
                                  .colour = {colour.x, colour.y, colour.z, colour.w * blink}};
    math::Vec4<float> const& c = data.banner->colour;
    ns_game_texts::AddUnlockBannerText(info.game_data_, frame, data.banner->text, c.x, c.y, c.z, c.w);
}

std::u32string SceneUnlockHandler::BannerText(std::u32string const& display_name) {
    // The template is translated with its braces still in place, so the lookup does not depend on
    // the mountain's name. A translation without braces is returned as it is, without the name.
    std::u32string text = ns_game_texts::Translate("New mountain unlocked: {}");
    if (auto const at = text.find(U"{}"); at != std::u32string::npos)
        text.replace(at, 2, display_name);
    return text;
}

}  // namespace game
