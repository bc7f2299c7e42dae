/*
 * Carries out the taps that act on a shared room: it proposes a challenge, warps the local rider
 * behind another one, or turns the telescope to the next participant. Each action reads the room,
 * hands plain values to a rule that returns indices, an id or a place, and goes on only if there
 * is a result. A proposal or a warp leaves as a GameEvent pushed to the event history; following
 * just overwrites the followed id. Proposals and warps advance the same stored random cursor, so
 * their order affects later draws.
 */
#include "game_src/general_handlers/playbuttons/play_buttons_multiplayer.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "game_src/events/event_history.h"
#include "game_src/events/game_event.h"
#include "game_src/general_handlers/challenges/challenge_goals.h"
#include "game_src/general_handlers/game_texts.h"
#include "game_src/general_handlers/tricks/trick_names.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/multiplayer/multiplayer_session.h"
#include "game_src/player/player_state.h"
#include "game_src/session/random_sequences.h"
#include "game_src/scene/scene_data.h"
#include "game_src/scene/scene_info.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_mutator.h"
#include "game_src/session/session_state.h"
#include "math_src/marray.h"

namespace game {
namespace {

constexpr int kWarpCandidates = 50;
constexpr float kStillSq = 4.76837158e-7f;  // 2^-21: slower than this (about 0.7 mm/s) has no heading

// The cursor itself keeps growing; only the index wraps at the sequence's size. An empty sequence
// gives 0 and leaves the cursor alone, which also avoids a modulo by zero.
float NextRandom(std::span<float const> random, std::uint64_t& cursor) {
    if (random.empty())
        return 0.0f;
    return random[cursor++ % random.size()];
}

// The cell's bit index as the blocked grid counts them, or none for an empty grid.
bool CellBlocked(math::marray_bool const& grid, math::Vec2<float> p, math::Vec2<float> lo, math::Vec2<float> hi) {
    math::marray_size_t const size = grid.voxels();
    if (size.width <= 0 || size.height <= 0)
        return false;
    auto const cell = [](float v, float min, float max, std::int32_t n) {
        float const extent = max - min;
        // The first of the n cells sits on min and the last on max. With min 0, max 100 and n 101,
        // a value of 42.6 rounds to cell 43. A world without extent gives cell 0, and a place
        // outside the world reads the nearest edge cell.
        float const g = extent > 0.0f ? (v - min) * static_cast<float>(n - 1) / extent : 0.0f;
        return static_cast<std::int32_t>(std::round(std::clamp(g, 0.0f, static_cast<float>(n - 1))));
    };
    return grid.get(cell(p.x, lo.x, hi.x, size.width), cell(p.y, lo.y, hi.y, size.height));
}

}  // namespace

bool IsRandomRoomChallenge(ChallengeInfo const& c) {
    if (c.multiplayer_mode_ == 2 || c.multiplayer_mode_ == 3)
        return true;
    if (c.multiplayer_mode_ == 1)
        return false;
    return IsTopToBottomChallenge(c) || (c.kind_ == 1 && c.is_trial_ == 0);
}

std::vector<std::uint32_t> RandomChallengeCandidates(std::span<ChallengeInfo const> challenges,
                                                     SceneParticipants const& room) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> counts;  // (challenge index, participants on it)
    for (std::size_t i = 0; i < challenges.size(); ++i)
        if (IsRandomRoomChallenge(challenges[i]))
            counts.emplace_back(static_cast<std::uint32_t>(i), 0u);
    // Participants without a challenge, or on one that is not eligible, raise no count. Eligible
    // challenges that nobody runs stay in the list with 0 and so come first.
    for (client_uid_t const id : room.clients_) {
        std::optional<std::uint32_t> const index = room.client_challenge_index(id);
        if (!index)
            continue;
        for (auto& entry : counts)
            if (entry.first == *index)
                ++entry.second;
    }
    // Stability matters: ties keep the scene order that the result promises.
    std::stable_sort(counts.begin(), counts.end(), [](auto const& a, auto const& b) { return a.second < b.second; });
    // Removing the entry after counting lets the next lowest count become the limit. With counts
    // 3:1, 5:2 and 8:2 and the newest participant on 3, the rest starts at 2, so 5 and 8 are both
    // offered.
    if (!room.room_order_.empty()) {
        if (std::optional<std::uint32_t> const newest = room.client_challenge_index(room.room_order_.back()))
            std::erase_if(counts, [&](auto const& e) { return e.first == *newest; });
    }
    std::vector<std::uint32_t> out;
    // When the newest participant's challenge was the only one, nothing is offered.
    for (auto const& [index, count] : counts)
        if (count <= counts.front().second)
            out.push_back(index);
    return out;
}

// An id that has left the list restarts at the front, not at the next higher id: for 2, 5, 9 a
// last id of 5 gives 9, while 9 and 7 both give 2.
std::optional<std::uint32_t> NextWarpTarget(std::span<std::uint32_t const> ids, std::uint32_t last) {
    if (ids.empty())
        return std::nullopt;
    auto const at = std::find(ids.begin(), ids.end(), last);
    if (at == ids.end() || std::next(at) == ids.end())
        return ids.front();
    return *std::next(at);
}

math::Vec2<float> WarpPlace(math::Vec2<float> position, math::Vec2<float> velocity, math::marray_bool const& blocked,
                            math::Vec2<float> world_min, math::Vec2<float> world_max, std::span<float const> random,
                            std::uint64_t& cursor) {
    float const speed_sq = velocity.x * velocity.x + velocity.y * velocity.y;
    // A target at rest counts as heading along +y, which also avoids dividing by a speed of zero.
    math::Vec2<float> const d = speed_sq <= kStillSq ? math::Vec2<float>{0.0f, 1.0f} : velocity / std::sqrt(speed_sq);
    float const pi = std::numbers::pi_v<float>;
    // The sum may exceed pi but needs no wrapping, as it only goes into cos and sin. For velocity
    // (3, 0), u = 0.5 and v = 0 the angle is pi and the radius 2, so the candidate lies 2 m
    // towards -x.
    float const behind = std::atan2(d.y, d.x) + pi;
    for (int i = 0; i < kWarpCandidates; ++i) {
        float const u = NextRandom(random, cursor);
        float const v = NextRandom(random, cursor);
        float const angle = behind + (u * 2.0f * pi / 3.0f - pi / 3.0f);
        float const radius = 2.0f + 1.5f * v;
        math::Vec2<float> const candidate = position + math::Vec2<float>{std::cos(angle), std::sin(angle)} * radius;
        if (!CellBlocked(blocked, candidate, world_min, world_max))
            return candidate;
    }
    return position + d;
}

// Wraps like NextWarpTarget, but drops the local id first so that the telescope can't land on its
// own player. For 1, 4, 7 with local 4, current 1 gives 7 and current 7 gives 1.
std::optional<std::uint32_t> NextFollowedParticipant(std::span<std::uint32_t const> ids, std::uint32_t local,
                                                     std::uint32_t current) {
    std::vector<std::uint32_t> others;
    for (std::uint32_t id : ids)
        if (id != local)
            others.push_back(id);
    if (others.empty())
        return std::nullopt;
    auto const at = std::find(others.begin(), others.end(), current);
    if (at == others.end() || std::next(at) == others.end())
        return others.front();
    return *std::next(at);
}

void ProposeRandomChallenge(SessionInfo const& info, SessionMutator& mutator) {
    MultiplayerSession const* room = info.session_state_.multiplayer_.get();
    if (!room || !info.scene_info_)
        return;
    auto const& challenges = info.scene_info_->challenges_;
    std::vector<std::uint32_t> const candidates =
        RandomChallengeCandidates({challenges.data(), challenges.size()}, room->participants_);
    if (candidates.empty())
        return;
    // The pick and the run id come from the game's random sequence rather than the C library's
    // rand(), so that a replayed script proposes the same challenge.
    std::uint64_t& cursor = mutator.immortal_.Data().random_cursor_;
    // Stepping through the reference stores the advance for later draws. Only the low 16 bits
    // select the number, and the early returns above leave the cursor as it was.
    ++cursor;
    auto const pick = static_cast<std::size_t>(RandomDoubleAt(cursor & 0xFFFFu) * static_cast<double>(candidates.size()));
    ++cursor;
    // Scaling by 2^32 - 1 rather than 2^32 keeps even a draw of 1.0 within 32 bits.
    auto const run_id = static_cast<std::uint32_t>(RandomDoubleAt(cursor & 0xFFFFu) * 4294967295.0);
    GameEvent e;
    // The min guards the index should the draw reach 1.0: with 3 candidates 0.5 gives index 1, but
    // 1.0 would give 3, one past the end.
    MakeEventParticipant(e, candidates[std::min(pick, candidates.size() - 1)], 1,
                         room->participants_.local_id_, run_id, info.time_,
                         GetPlayerCenterPosition(info.players_[0]));
    mutator.event_history_.PushEvent(std::move(e));
}

void WarpToNextParticipant(SessionInfo const& info, SessionMutator& mutator) {
    MultiplayerSession* room = mutator.session_state_.multiplayer_.get();
    if (!room)
        return;
    SceneParticipants const& participants = room->participants_;
    // Only riders that are shown can be warped to: the other clients with a frame.
    std::vector<std::uint32_t> shown;
    for (auto const& [id, f] : room->ListOtherClients(participants.local_id_))
        shown.push_back(id);
    std::optional<std::uint32_t> const target_id = NextWarpTarget(shown, room->warp_state_.participant_id);
    ParticipantFrame const* target = target_id ? room->FindFrame(*target_id) : nullptr;
    if (target == nullptr)
        return;
    static math::marray_bool const no_grid;
    math::marray_bool const& blocked = info.scene_data_ ? info.scene_data_->avoid_data_ : no_grid;
    math::Vec2<float> const position{target->shown_position.x, target->shown_position.y};
    math::Vec2<float> const velocity{target->velocity.x, target->velocity.y};
    math::Vec2<float> const place =
        WarpPlace(position, velocity, blocked, info.scene_proxy_.world_min_, info.scene_proxy_.world_max_,
                  RandomFloatSequence(), mutator.immortal_.Data().random_cursor_);
    // Worked out as in WarpPlace, so the direction sent with the warp is the one the place was
    // chosen by.
    float const speed_sq = velocity.x * velocity.x + velocity.y * velocity.y;
    math::Vec2<float> const d = speed_sq <= kStillSq ? math::Vec2<float>{0.0f, 1.0f} : velocity / std::sqrt(speed_sq);
    // Stored only once a frame was found, so a failed tap skips nobody; the next tap goes on from
    // this id.
    room->warp_state_.participant_id = target->uid;
    GameEvent e;
    MakeEventWarp(e, target->velocity * 0.5f, 1, info.time_, place.x, place.y, d.x, d.y);
    mutator.event_history_.PushEvent(std::move(e));

    math::Vec3<float> const c = ParticipantColor(target->uid);
    // Averages each channel with white: 0.2 becomes 0.6, and 1 stays as it is.
    math::Vec3<float> const colour{0.5f * (c.x + 1.0f), 0.5f * (c.y + 1.0f), 0.5f * (c.z + 1.0f)};
    text_alive_fn alive = [](SessionInfo const& i, SimpleRenderer const& r) {
        // Without this check the Warp event pushed above could end its own message. From a count
        // of 3 on, a further warp ends it.
        if (r.frame_counter_ < 3)
            return EDeadOrAliveText::Alive;
        return i.frame_events_.Contains(EEvent::Warp) ? EDeadOrAliveText::Dead : EDeadOrAliveText::Alive;
    };
    ns_game_texts::AddAnimatedText(
        info, mutator,
        FormatText(ns_game_texts::Translate("Warped to {}"), {participants.get_name_u32(target->uid)}),
        1000, 3, 0, std::move(alive), colour, 0.7f, "contrailone");
}

void FollowNextParticipant(SessionInfo const&, SessionMutator& mutator) {
    MultiplayerSession* room = mutator.session_state_.multiplayer_.get();
    if (!room)
        return;
    SceneParticipants const& p = room->participants_;
    std::vector<std::uint32_t> const ids(p.clients_.begin(), p.clients_.end());
    if (auto const next = NextFollowedParticipant(ids, p.local_id_,
                                                  room->participants_.telescope_followed_id_))
        room->participants_.telescope_followed_id_ = *next;
}

math::Rect<float> ParticipantsRect(math::Rect<float> rewind, bool multiplayer, bool telescope_active) {
    if (!multiplayer)
        return rewind;
    // For a rewind button from 0.1 to 0.2 the badge spans 0.225 to 0.325, a quarter of a width
    // clear of it, or 0.125 to 0.225 with the telescope active.
    float const w = rewind.x1 - rewind.x0;
    float const shift = telescope_active ? 0.25f * w : 1.25f * w;
    return {rewind.x0 + shift, rewind.y0, rewind.x1 + shift, rewind.y1};
}

}  // namespace game
