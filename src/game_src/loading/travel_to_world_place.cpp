/*
 * Carries out a travel chosen in the menu: it finds the place to appear at, then warps within the
 * current mountain, refuses a locked one, or queues the load of another. Immediate effects go
 * through the mutator as events, while the slow work becomes tasks on the session's loading queue.
 * Those tasks run after the call has returned, so they own copies of what they need and look the
 * globals up again. A reload of the ski marks alone shares the same closing tasks.
 */
#include "game_src/loading/travel_to_world_place.h"

#include <array>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "aawait_src/asyncawait.h"
#include "game_src/die_or_ski.h"
#include "game_src/events/event_history.h"
#include "game_src/events/game_event.h"
#include "game_src/gamemenu/minimap_database.h"
#include "game_src/general_handlers/game_texts.h"
#include "game_src/globals.h"
#include "game_src/loading/platform_load_progress.h"
#include "game_src/loading/start_scene_steps.h"
#include "game_src/saves/saved_game_holder.h"
#include "game_src/saves/scene_unlocker.h"
#include "game_src/scene/scene_header.h"
#include "game_src/scene/scene_info.h"
#include "game_src/serialization/scene_loader.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_mutator.h"
#include "game_src/skimarks/skimarks_handler.h"
#include "game_src/update_context.h"
#include "util_src/exception.h"
#include "util_src/log.h"

namespace game {
namespace {

using aawait::queue_adder;

constexpr int kLockedNoticeMs = 5000;

// Ids 34 to 141 are 108 values, and leaving out 85, 125 and 126 gives the 105 of the array size.
// Range, exceptions and size must change together: too many ids fail at compile time, too few
// leave zero-valued entries at the end that would be cleared as well.
constexpr std::array<EEvent, 105> MakeClearedEvents() {
    std::array<EEvent, 105> types{};
    std::size_t n = 0;
    for (int id = 34; id <= 141; ++id)
        if (id != 85 && id != 125 && id != 126)
            types[n++] = static_cast<EEvent>(id);
    return types;
}
constexpr std::array<EEvent, 105> kTravelClearedEvents = MakeClearedEvents();

// Fills one placeholder per call, so repeated calls fill a text from left to right. Text without a
// placeholder comes back unchanged.
std::u32string ReplaceFirst(std::u32string text, std::u32string const& with) {
    if (auto const at = text.find(U"{}"); at != std::u32string::npos)
        text.replace(at, 2, with);
    return text;
}

// Each char becomes one char32_t with no UTF-8 decoding, so only ASCII such as digits keeps its
// meaning.
std::u32string Widen(std::string const& s) {
    return {s.begin(), s.end()};
}

// "<name> locked", a blank line, "You need +<n> ski passes on <previous> to unlock".
std::u32string LockedText(SceneHeader const& destination, unlock_requirements_t const& req) {
    std::u32string const previous =
        req.previous_displayname_.empty() ? Widen(req.previous_firstname_) : req.previous_displayname_;
    std::u32string need = ns_game_texts::Translate("You need +{} ski passes on {} to unlock");
    // The count must go in before the mountain, as each call takes the first placeholder left.
    // With 3 passes missing, the text reads "You need +3 ski passes on {} to unlock" after this
    // line.
    need = ReplaceFirst(std::move(need), Widen(std::to_string(req.skipasses_left_)));
    need = ReplaceFirst(std::move(need), previous);
    return ReplaceFirst(ns_game_texts::Translate("{} locked"), destination.displayname_u32_) + U"\n\n" + need;
}

// Packs position x, y and direction x, y, in that order, as four raw floats in the machine's own
// byte order. A reader of the load event has to unpack them the same way.
std::array<std::uint8_t, 16> PlacementBytes(RestartPosition const& place) {
    std::array<float, 4> const f = {place.pos_.x, place.pos_.y, place.dir_.x, place.dir_.y};
    std::array<std::uint8_t, 16> bytes{};
    std::memcpy(bytes.data(), f.data(), sizeof f);
    return bytes;
}

// Called inside the queued tasks when they run, which spares them from capturing references to the
// caller's session objects.
GlobalsImpl& LiveGlobals() {
    return Globals::Instance().Impl();
}

// Runs as a queued task with no SessionInfo at hand, so the event's time comes from the frame
// clock. The worker must be idle before the history is touched.
void PushMenuClosed(GlobalsImpl& g) {
    EventHistory& history = g.Events(g.die_or_ski_->WaitForWorker());
    GameEvent closed;
    MakeEventMenuClosed(closed, history, g.frame_clock_.game_time_f_);
    history.PushEvent(std::move(closed));
}

aawait::asyncawait& LoadingQueue(SessionInfo const& info) {
    KESTEL_ASSERT_MSG(info.context_.loading_ != nullptr, "loading queue");
    return *info.context_.loading_;
}

// Both kinds of load end with this pair. The flush is queued first so that the GL data is handed
// over before the menu-closed event goes out.
void AddFlushAndExit(aawait::asyncawait& queue) {
    queue.add("Flush GL", [](queue_adder) { FlushSceneGLStep(LiveGlobals()); });
    queue.add("Exit Menu", [](queue_adder) { PushMenuClosed(LiveGlobals()); });
}

}  // namespace

std::span<EEvent const> TravelClearedEvents() {
    return kTravelClearedEvents;
}

// The first argument that is set decides alone, in the order challenge, lift, spot. A challenge
// index of 7 in a list of 5 gives nullopt even when a lift is also given. With none set there is
// no place either.
std::optional<RestartPosition> WorldPlacePosition(ns_scene::SceneInfo const& info, std::optional<std::size_t> challenge,
                                                  std::optional<std::size_t> lift, std::optional<std::size_t> spot) {
    if (challenge)
        return *challenge < info.challenges_.size() ? ns_scene::ChallengeStartPose(info.challenges_[*challenge])
                                                    : std::nullopt;
    if (lift)
        return ns_scene::FindNearestListedPoint(info, *lift);
    if (spot)
        return *spot < info.skipasses_.size() ? info.skipasses_[*spot].warp_ : std::nullopt;
    return std::nullopt;
}

void TravelToWorldPlace(ESceneBuildQuality quality, SessionInfo const& info, SessionMutator& mutator,
                        std::size_t header_index, std::optional<std::size_t> challenge,
                        std::optional<std::size_t> lift, std::optional<std::size_t> spot) {
    SceneHeader const& destination = info.GetAllSceneHeaders().at(header_index);
    MinimapDatabase::scene_info_ptr const dst_sceneinfo_ptr =
        mutator.minimap_database_.get_sceneinfo(destination, quality, EReadPolicy::Wait);
    KESTEL_ASSERT(dst_sceneinfo_ptr);
    // Resolved before the branches below, because both the warp and the load use it.
    std::optional<RestartPosition> const place = WorldPlacePosition(*dst_sceneinfo_ptr, challenge, lift, spot);

    SceneHeader const* current = info.context_.immortal_.Data().current_scene_.get();
    // Already on this mountain, so nothing is loaded: a warp and then a menu-closed event are
    // enough. Without a place neither is pushed, and the call has no effect on the event history.
    if (current && current->hash_ == destination.hash_) {
        if (!place)
            return;
        GameEvent warp;
        MakeEventWarp(warp, std::nullopt, 0, info.time_, place->pos_.x, place->pos_.y, place->dir_.x, place->dir_.y);
        mutator.event_history_.PushEvent(std::move(warp));
        GameEvent closed;
        MakeEventMenuClosed(closed, info.event_history_, info.time_);
        mutator.event_history_.PushEvent(std::move(closed));
        return;
    }

    std::optional<unlock_requirements_t> const optional_req =
        get_unlock_requirements_original(info, destination, mutator.minimap_database_, true);
    KESTEL_ASSERT_MSG(optional_req.has_value(), header_index);
    // Any missing pass stops the travel here. The player sees the notice for 5000 ms, and no event
    // is pushed by this function and no task queued.
    if (optional_req->skipasses_left_ != 0) {
        LOG_I << "Travel refused:" << destination.firstname_ << "needs" << optional_req->skipasses_left_
              << "ski passes";
        ns_game_texts::AddAnimatedText(info, mutator, LockedText(destination, *optional_req), kLockedNoticeMs, 0, 0, {},
                                       {1.0f, 0.68f, 0.6f});
        return;
    }
    execute_loadscene_process(quality, info, mutator, header_index, place);
}

// Records the travel at once, in the saved game and the event history, then queues the work: clear
// old events, load the scene, flush, close the menu. It makes no lock check, so that is left to
// the caller.
void execute_loadscene_process(ESceneBuildQuality quality, SessionInfo const& info, SessionMutator& mutator,
                               std::size_t header_index, std::optional<RestartPosition> const& place) {
    std::vector<SceneHeader> const& headers = info.GetAllSceneHeaders();
    KESTEL_ASSERT_MSG(header_index < headers.size(), header_index << " of " << headers.size());
    // A copy, since the "Load Scene" task captures it and runs after this call, when the session's
    // header list may have been replaced.
    SceneHeader const destination = headers[header_index];
    mutator.saved_game_.AddLoadedSceneHeader(destination);

    GameEvent load;
    // The place travels only in this event; the load task below is not given it.
    MakeEventLoadScene(load, header_index, 1,
                       place ? std::optional(PlacementBytes(*place)) : std::nullopt, info.time_);
    mutator.event_history_.PushEvent(std::move(load));
    LOG_I << "Travel to" << destination.firstname_;

    aawait::asyncawait& queue = LoadingQueue(info);
    // Queued ahead of the load, so the old mountain's events of these types are gone before the
    // new one is read.
    queue.add("Remove events", [](queue_adder) {
        GlobalsImpl& g = LiveGlobals();
        EventHistory& history = g.Events(g.die_or_ski_->WaitForWorker());
        for (EEvent type : kTravelClearedEvents)
            history.ClearType(type);
    });
    queue.add_async("Load Scene", [destination, quality](queue_adder adder) {
        LoadSceneStep(LiveGlobals(), destination, quality, adder);
    });
    AddFlushAndExit(queue);
}

// Reads only the ski marks and leaves the rest of the scene as it is. The header list is captured
// by value, and its checks run inside the task, so an empty list or a bad index fails the loading
// step and not this call.
void reload_skimarks(ESceneBuildQuality quality, SessionInfo const& info, std::size_t header_index) {
    std::vector<SceneHeader> const& headers = info.GetAllSceneHeaders();
    aawait::asyncawait& queue = LoadingQueue(info);
    queue.add_async("Load skimarks", [headers, header_index, quality](queue_adder adder) {
        KESTEL_ASSERT(!headers.empty());
        KESTEL_ASSERT_MSG(header_index < headers.size(), "ReloadSkiMarks " << header_index << " of " << headers.size());
        // Held by a shared pointer so that the result lives on until the install task has run.
        auto loaded = std::make_shared<ns_serialization::loaded_scene_t>(ns_serialization::LoadSceneFromAssets(
            quality, headers[header_index].firstname_, {.ski_marks_ = true}, PlatformLoadProgress()));
        // Installed on the main thread, where the session is while loading frames run.
        adder.add("Installing skimarks", [loaded](queue_adder) {
            GlobalsImpl& g = LiveGlobals();
            auto& marks = g.Session(g.die_or_ski_->WaitForWorker()).Data().skimarks_handler_;
            // When the read brought no marks, the present ones stay and only their dirty
            // rectangles are dropped.
            marks.dirty_rects_.clear();
            if (loaded->ski_marks_)
                marks = ns_skimarkshandler::SkimarksHandler(*loaded->ski_marks_);
        });
    });
    AddFlushAndExit(queue);
}

}  // namespace game
