#include "game_src/general_handlers/ghost_handler.h"

#include <functional>
#include <string>
#include <vector>

#include "game_src/character/character_models.h"
#include "game_src/events/event_history.h"
#include "game_src/events/game_event.h"
#include "game_src/general_handlers/challenges/challenge_goals.h"
#include "game_src/general_handlers/detail/general_handler_impl.h"
#include "game_src/ghost/ghost_recorder.h"
#include "game_src/player/player_state.h"
#include "game_src/saves/preferences_local.h"
#include "game_src/scene/scene_header.h"
#include "game_src/scene/scene_info.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/session/random_sequences.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_mutator.h"
#include "game_src/session/session_state.h"
#include "game_src/skimarks/ski_contact.h"
#include "game_src/skimarks/skimarks_stamps.h"
#include "game_src/update_context.h"
#include "kestel_src/async_que.h"
#include "kestel_src/storage.h"
#include "util_src/log.h"

namespace game {

template class GeneralHandler<ghost_handler_renderdata_t>;

namespace {

using EEvent::ChallengeEnded;
using EEvent::ChallengeImproved;
using EEvent::ChallengeNotImproved;
using EEvent::ChallengeResult;
using EEvent::ChallengeStarted;
using EEvent::Crash;
using EEvent::LoadScene;
using EEvent::MenuOpened;
using EEvent::NewScene;
using EEvent::Restart;

constexpr float kSampleInterval = 0.07f;  // seconds of play between two samples, at least
constexpr float kSaveAfterEnd = 5.0f;     // seconds after the run's end the recording is saved

using pending_load_t = std::function<void(SessionState&)>;

std::string CurrentSceneName(SessionInfo const& info) {
    immortal_data_t const& d = info.context_.immortal_.Data();
    return d.current_scene_ ? d.current_scene_->firstname_ : std::string();
}

ChallengeInfo const* Challenge(SessionInfo const& info, std::uint32_t index) {
    if (info.scene_info_ == nullptr || index >= info.scene_info_->challenges_.size())
        return nullptr;
    return &info.scene_info_->challenges_[index];
}

// Reads one ghost file into the store of its kind. A "best" run must carry its result: the save rule
// compares results, so a best without one is refused here rather than met later.
pending_load_t MakeRead(std::string file, std::uint32_t challenge, bool best) {
    return [file = std::move(file), challenge, best](SessionState& state) {
        std::optional<std::vector<unsigned char>> const bytes = kestel::storage::read(file);
        if (!bytes)
            return;
        std::optional<GhostRecorder> run = make_from_floats(GhostBytesToFloats(*bytes));
        if (!run || run->track.times.empty())
            return;
        if (best && !run->result) {
            LOG_W << "best ghost without a result refused:" << file;
            return;
        }
        LOG_I << "Ghost read:" << file << "samples" << run->track.times.size();
        (best ? state.ghost_best_ : state.ghost_last_)[challenge] = std::move(*run);
    };
}

}  // namespace

struct GhostHandler::ImplGhostHandler {
    // The writes of ghost files. The queue runs its task bodies one at a time in the order they were
    // added, so two writes of one file never overlap and the newest is the one left on disc.
    kestel::async_que writer;
    std::vector<pending_load_t> pending_loads;  // reads still to run, the last one first

    std::uint64_t scene_index = 0;  // the mountain the recording belongs to
    std::uint32_t challenge_index = 0;
    std::string scene_name;  // its file name, taken at the start
    std::optional<float> end_time;  // game seconds of the run's end, set at each end event
    GhostRecorder recorder;
    bool recording = false;

    void QueueWrite(std::string file, std::vector<float> const& floats) {
        writer.add([file = std::move(file), bytes = GhostFloatsToBytes(floats)] {
            // storage::write replaces the file through a temporary one: a failed write leaves the
            // previous file whole.
            if (kestel::storage::write(file, bytes))
                LOG_I << "Ghost written:" << file;
            else
                LOG_W << "could not write ghost file" << file;
        });
    }
};

bool GhostReplacesBest(std::optional<float> stored, float result, bool lower_is_better) {
    if (!stored)
        return true;
    return lower_is_better ? *stored >= result : *stored <= result;
}

GhostHandler::GhostHandler() : GeneralHandler("ghosthandler"), impl_(std::make_unique<ImplGhostHandler>()) {}

GhostHandler::~GhostHandler() { WaitForWrites(); }

void GhostHandler::WaitForWrites() { impl_->writer.wait(); }

bool GhostHandler::IsRecording() const { return impl_->recording; }

GhostRecorder const& GhostHandler::Recording() const { return impl_->recorder; }

namespace {

bool SceneChanged(SessionInfo const& info) {
    return info.frame_events_.Contains(LoadScene) || info.frame_events_.Contains(NewScene);
}

// Step 1: the reads of the new scene's ghost files, "best" before "last" for each challenge in list
// order; they run from the back, so the last challenge's "last" file is read first.
void QueueReads(SessionInfo const& info, GhostHandler::ImplGhostHandler& g) {
    g.pending_loads.clear();
    if (!info.frame_events_.Contains(NewScene) || info.scene_info_ == nullptr)
        return;
    std::string const scene = CurrentSceneName(info);
    std::vector<ChallengeInfo> const& challenges = info.scene_info_->challenges_;
    for (std::uint32_t i = 0; i < challenges.size(); ++i) {
        g.pending_loads.push_back(MakeRead(GhostFileName(scene, challenges[i].name_, "best"), i, true));
        g.pending_loads.push_back(MakeRead(GhostFileName(scene, challenges[i].name_, "last"), i, false));
    }
}

// Step 4.
void SaveRecording(SessionInfo const& info, SessionMutator& mutator, GhostHandler::ImplGhostHandler& g) {
    GhostRecorder const& run = g.recorder;
    std::vector<float> const floats = GhostToFloats(run);
    ChallengeInfo const* challenge = Challenge(info, g.challenge_index);
    std::string const name = challenge != nullptr ? challenge->name_ : std::to_string(g.challenge_index);
    SessionState& state = mutator.session_state_;
    state.ghost_last_[g.challenge_index] = run;
    g.QueueWrite(GhostFileName(g.scene_name, name, "last"), floats);
    if (run.result) {
        auto const stored = state.ghost_best_.find(g.challenge_index);
        bool const lower = challenge != nullptr && IsLowerBetter(*challenge);
        if (stored == state.ghost_best_.end() || GhostReplacesBest(stored->second.result, *run.result, lower)) {
            state.ghost_best_[g.challenge_index] = run;
            g.QueueWrite(GhostFileName(g.scene_name, name, "best"), floats);
        }
    }
    g.recording = false;
}

// Step 5.
void NoteRunEnd(SessionInfo const& info, GhostHandler::ImplGhostHandler& g) {
    FrameEvents const& events = info.frame_events_;
    if (auto const* finished = events.FindLast<ChallengeResult>()) {
        if (std::optional<float> const result = FromResultPayload(*finished).result)
            g.recorder.result = result;
    }
    if (!events.Contains(ChallengeEnded) && !events.Contains(ChallengeResult) &&
        !events.Contains(ChallengeNotImproved) && !events.Contains(ChallengeImproved))
        return;
    g.end_time = info.time_;
    if (std::optional<float> const start = info.event_history_.LastTime(ChallengeStarted))
        g.recorder.played_time = info.event_history_.PlayTimeBetween(*start, info.time_);
}

// Step 6.
void StartRecording(SessionInfo const& info, GhostHandler::ImplGhostHandler& g) {
    auto const* start = info.frame_events_.FindLast<ChallengeStarted>();
    if (start == nullptr || info.session_state_.multiplayer_ != nullptr)
        return;
    g.scene_index = info.CurrentSceneIndex();
    g.scene_name = CurrentSceneName(info);
    g.challenge_index = start->challenge;
    g.end_time.reset();
    g.recorder = GhostRecorder{};
    g.recording = true;
}

// Step 7.
void Sample(SessionInfo const& info, GhostHandler::ImplGhostHandler& g) {
    EventHistory const& history = info.event_history_;
    std::optional<float> const start = history.LastTime(ChallengeStarted);
    if (!start || g.scene_index != info.CurrentSceneIndex())
        return;
    std::uint8_t const sport = info.GetPlayerSport();
    if (g.recorder.sport && *g.recorder.sport != sport)
        return;
    g.recorder.sport = sport;
    float t = history.PlayTimeBetween(*start, info.time_);
    // Play time stops while the menu opens over the result; the time since the end keeps the samples
    // moving on.
    if (history.ActiveChallengePayload() == nullptr) {
        if (GameEvent const* end = history.LatestOf({ChallengeResult, Crash, ChallengeEnded}))
            t += info.time_ - end->time;
    }
    character_parts_track_t& track = g.recorder.track;
    float const last = track.times.empty() ? 0.0f : track.times.back();
    if (t - last <= kSampleInterval)
        return;
    CharacterParts parts;
    MakeCharacterParts(parts, info.players_[0]);
    track.times.push_back(t);
    track.parts.push_back(parts);
    g.recorder.valid = true;
}

// Step 8: the ghost's skis or board from one frame step ago to now.
void LayGhostTracks(SessionInfo const& info, SessionMutator& mutator) {
    EventHistory const& history = info.event_history_;
    auto const* running = history.ActiveChallengePayload();
    if (running == nullptr || info.session_state_.multiplayer_ != nullptr)
        return;
    std::uint32_t const mode = std::min(info.context_.preferences_.GetUInt("ghost_mode", 2), 2u);
    GhostRecorder const* ghost = FindGhost(info.session_state_, static_cast<std::uint8_t>(mode), running->challenge);
    std::optional<float> const start = history.LastTime(ChallengeStarted);
    if (ghost == nullptr || !ghost->valid || !start)
        return;
    std::uint8_t const sport = ghost->sport && *ghost->sport >= 1 && *ghost->sport <= 4 ? *ghost->sport : 1;
    float const t = history.PlayTimeBetween(*start, info.time_);
    auto const contact = [&](float at) {
        CharacterParts const parts = SampleCharacterPartsTrack(ghost->track, at);
        std::vector<posed_part_t> const posed = ToPosedParts(parts);
        return MakeSkiContactFromParts(posed, sport);
    };
    ns_skimarkshandler::random_floats_t const random{.table = RandomFloatSequence(),
                                                     .cursor = &mutator.immortal_.Data().random_cursor_};
    ns_skimarkshandler::AddSkiTrackMarks(mutator.skimarks_handler_, info.session_state_.ski_mark_offset_, sport,
                                         contact(t - info.step_), contact(t), info.scene_proxy_, random, false);
}

}  // namespace

void GhostHandler::impl_update(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const&,
                               inputhandled_t&) {
    ImplGhostHandler& g = *impl_;
    FrameEvents const& events = info.frame_events_;
    bool const scene_changed = SceneChanged(info);
    if (scene_changed) {
        QueueReads(info, g);
    } else if (!g.pending_loads.empty()) {
        pending_load_t const read = std::move(g.pending_loads.back());
        g.pending_loads.pop_back();
        read(mutator.session_state_);
        return;
    }
    if (g.recording && scene_changed)
        g.recording = false;
    bool const ended_long_ago = g.end_time && info.time_ - *g.end_time > kSaveAfterEnd;
    if (g.recording && (events.Contains(ChallengeStarted) || events.Contains(Restart) ||
                        events.Contains(LoadScene) || events.Contains(MenuOpened) || ended_long_ago))
        SaveRecording(info, mutator, g);
    if (g.recording)
        NoteRunEnd(info, g);
    StartRecording(info, g);
    if (g.recording)
        Sample(info, g);
    LayGhostTracks(info, mutator);
}

}  // namespace game
