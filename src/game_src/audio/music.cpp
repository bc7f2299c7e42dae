/*
 * Picks the song for each update from the player's situation, mixes its stems and turns the result
 * into channel volumes. MusicPlayer::Update drives it: a jukebox choice first resets its song,
 * ChooseSong names the winner, the winner's rule writes the stem weights, the levels glide, and
 * Play starts, adjusts or stops channels. Rules and Play meet in SongState, which lasts between
 * updates, so a rule can step a weight from its last value. Two fades multiply: the weight of a
 * stem and the level of its whole song. MusicContext tells both the choice and the challenge rule
 * how the player stands to a challenge.
 */
#include "game_src/audio/music.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <variant>

#include "game_src/audio/wave_pool.h"
#include "game_src/events/event_history.h"
#include "game_src/events/game_event.h"
#include "game_src/events/popup_kinds.h"
#include "game_src/gamemenu/active_tool_state.h"
#include "game_src/general_handlers/challenges/challenge_goals.h"
#include "game_src/multiplayer/multiplayer_session.h"
#include "game_src/player/player_state.h"
#include "game_src/saves/preferences_local.h"
#include "game_src/saves/scene_achievement_stats.h"
#include "game_src/saves/scene_achievements.h"
#include "game_src/scene/scene_header.h"
#include "game_src/scene/scene_info.h"
#include "game_src/session/game_data.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_state.h"
#include "game_src/update_context.h"
#include "math_src/fade_times.h"
#include "math_src/remap.h"
#include "misc_src/live_file.h"

namespace game::ns_audio {

namespace {

// The order has to match EMusicStem: MusicStemName indexes this table with the enum value and
// MusicStemFromText casts the index back, so a new stem must take the same place in both.
constexpr std::array<std::string_view, kMusicStemCount> kStemNames = {
    "lead_0",   "lead_1",   "lead_2",   "lead_3",   "hit_0",    "hit_1",    "hit_2",    "hit_3",    "base_0",
    "base_1",   "base_2",   "base_3",   "drums_0",  "drums_1",  "drums_2",  "drums_3",  "melody_0", "melody_1",
    "melody_2", "melody_3", "pad_0",    "pad_1",    "pad_2",    "pad_3",    "full_mix", "mix_low",  "mix_high",
};

// Frames per second of every stem as the mixer plays it.
constexpr float kStemRate = 48000.0f;

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// A stem without an entry counts as 0, and the lookup adds none. The clamp matters because rules
// step weights by a delta and may leave them a little outside 0..1.
float ClampedWeight(SongState const& state, EMusicStem stem) {
    auto const it = state.weights.find(stem);
    return it == state.weights.end() ? 0.0f : Clamp01(it->second);
}

std::string Lower(std::string_view text) {
    std::string out(text);
    // The cast to unsigned char is needed because std::tolower is undefined for negative values
    // other than EOF, which a plain char above 127 can be.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The mix of the gate-course songs and the world rotation: wrapping 64-bit arithmetic.
std::uint64_t SpreadHash(std::uint64_t x) { return (x * 0x3FFE0003ull) ^ (x * 0x7FFFull) ^ x; }

bool IsZen() { return ActiveToolState::Get() == ActiveToolState::kZenMode; }

// Empty without a current scene; WorldRotationSong then falls through to its general table. The
// view points into the scene's own name, so it must not outlive the scene.
std::string_view MountainName(SessionInfo const& info) {
    auto const& scene = info.context_.immortal_.Data().current_scene_;
    return scene ? std::string_view(scene->firstname_) : std::string_view();
}

// Null covers three cases: no index, no scene info, or an index past the list. Callers can
// therefore test the pointer alone.
ChallengeInfo const* ChallengeAt(SessionInfo const& info, std::optional<std::uint32_t> index) {
    if (!index || info.scene_info_ == nullptr || *index >= info.scene_info_->challenges_.size()) return nullptr;
    return &info.scene_info_->challenges_[*index];
}

math::Vec3<float> Midpoint(gate_segment_t const& gate) {
    return {(gate.first.x + gate.second.x) * 0.5f, (gate.first.y + gate.second.y) * 0.5f,
            (gate.first.z + gate.second.z) * 0.5f};
}

// Squared horizontal distance from `p` to the segment a..b.
float HorizontalSegmentDistance2(math::Vec3<float> p, math::Vec3<float> a, math::Vec3<float> b) {
    float const dx = b.x - a.x;
    float const dy = b.y - a.y;
    float const len2 = dx * dx + dy * dy;
    // A segment of zero length would divide by zero, so t stays 0 and the distance is taken to a.
    // Beyond the ends the clamp measures to the nearer end: for a = (0, 0), b = (10, 0) and p =
    // (15, 3), t goes from 1.5 to 1 and the result is 25 + 9 = 34.
    float t = len2 > 0.0f ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    float const ex = a.x + t * dx - p.x;
    float const ey = a.y + t * dy - p.y;
    return ex * ex + ey * ey;
}

// Rises over 0.01 s, holds 1 until `hold_end`, then falls by `slope` per second; clamped.
float Pulse(float age, float hold_end, float slope) {
    float v = 0.0f;
    if (age < 0.01f)
        v = age / 0.01f;
    else if (age <= hold_end)
        v = 1.0f;
    else
        v = 1.0f - (age - hold_end) * slope;
    // The clamp ends the fall at 0 and also turns a negative age into 0. With hold_end 0.45 and
    // slope 4, an age of 0.55 gives 1 - 0.1 x 4 = 0.6, and the pulse is over at 0.7.
    return Clamp01(v);
}

bool JukeboxChoiceInMenu(EventHistory const& history) {
    return history.IsMenuOpen() && history.Newest(EEvent::SongChosen) != nullptr;
}

// --- Weight rules

void SetAllStems(Song const& song, SongState& state, float weight) {
    for (EMusicStem stem : song.stems) state.weights[stem] = weight;
}

void SongRule_Default(SessionInfo const&, Song const& song, std::string_view, SongState& state) {
    state.one_shot = 0;
    SetAllStems(song, state, 1.0f);
}

void SongRule_OneShot(SessionInfo const&, Song const& song, std::string_view, SongState& state) {
    state.one_shot = 1;
    SetAllStems(song, state, 1.0f);
}

void SongRule_Lift(SessionInfo const&, Song const& song, std::string_view, SongState& state) {
    state.one_shot = 0;
    SetAllStems(song, state, 0.75f);
}

// Silent for one length, in over half a length, two lengths full, out over half a length, silent
// until six lengths have passed.
void SongRule_MountainTop(SessionInfo const& info, Song const& song, std::string_view, SongState& state) {
    std::uint64_t frames = 0;
    // The longest stem sets the length of the song; without frame counts the length is 0 and the
    // rule returns below with the weights untouched, before fmod could get a zero divisor.
    for (auto const& [stem, count] : song.frames) frames = std::max(frames, count);
    float const length = static_cast<float>(frames) / kStemRate;
    if (length <= 0.0f) return;
    // The phase comes from game time, not from the start of the song. For a song of 60 s the cycle
    // is 360 s: silent to 60, full from 90 to 210, silent again from 240. At 75 s the weight is 15
    // / 30 = 0.5; before 60 s the formula is negative and the final clamp makes it 0.
    float const t = std::fmod(info.time_, 6.0f * length);
    float w = 0.0f;
    if (t < 1.5f * length)
        w = (t - length) / (0.5f * length);
    else if (t <= 3.5f * length)
        w = 1.0f;
    else
        w = 1.0f - (t - 3.5f * length) / (0.5f * length);
    SetAllStems(song, state, Clamp01(w));
}

void SongRule_Menu(SessionInfo const& info, Song const& song, std::string_view, SongState& state) {
    event_window_t const window =
        info.event_history_.WindowAfterLatest({EEvent::MenuOpened}, {EEvent::MenuClosed}, 0.0f);
    float const w = window.start ? math::fade_envelope({window.start, window.end, info.time_}, 2.0f, 2.0f) : 0.0f;
    SetAllStems(song, state, w);
}

// Steps full_mix from its last value: up over 15 s, and down at the same pace once the song has
// run for 120 s. A jukebox choice with the menu open rises over 2 s instead and skips the 120 s
// limit. The resume flag makes Play continue the song where it last stopped.
void SongRule_World(SessionInfo const& info, Song const&, std::string_view, SongState& state) {
    state.one_shot = 0;
    state.resume = 1;
    float const dt = info.step_;
    float const r = dt / 15.000001f;
    float const w = ClampedWeight(state, EMusicStem::full_mix);
    if (JukeboxChoiceInMenu(info.event_history_))
        state.weights[EMusicStem::full_mix] = w + 0.5f * dt;
    else if (state.started && info.time_ - state.start_time > 120.0f)
        state.weights[EMusicStem::full_mix] = w - r;
    else
        state.weights[EMusicStem::full_mix] = w + r;
}

// The accent of a running challenge: gates, landings, the end of the time limit, the goal near.
float ChallengeAccent(SessionInfo const& info, ChallengeInfo const& c, std::string_view song) {
    EventHistory const& history = info.event_history_;
    float const now = info.time_;
    std::uint8_t const kind = c.kind_;
    float b = 0.0f;
    if (kind == 1 || kind == 3) {
        GameEvent const* step = history.Newest(EEvent::ChallengeStep);
        // Only a step payload of kind 0 makes a pulse; the newest step of another kind leaves the
        // accent at 0 here rather than looking further back.
        if (auto const* p = step ? step->PayloadIf<EEvent::ChallengeStep>() : nullptr; p && p->kind == 0) {
            bool const short_pulse = song == "song_csong_dist" || c.is_trial_ != 0;
            b = GatePulse(now - step->time, short_pulse, p->gate == 0);
        }
    }
    if (kind == 2) {
        if (GameEvent const* landed = history.Newest(EEvent::Landed)) b = Pulse(now - landed->time, 0.45f, 4.0f);
    }
    if (kind >= 2 && kind <= 6) {
        bool const all_levels = info.CurrentSceneAchievementsEntry().BestOfChallenges(info.scene_info_->challenges_) > 2;
        float const limit = ChallengeGoalView::Make(c, all_levels).time_limit.value_or(0.0f);
        float const m = limit - history.TimeSinceChallengeStart(now).value_or(0.0f);
        // The accent grows over the last 8 s of the limit: with 4 s left it is 0.5. Taking the
        // maximum keeps a stronger landing pulse from being lowered.
        if (m < 8.0f) b = std::max(b, math::remap_clamped(m, 8.0f, 0.0f, 0.0f, 1.0f));
    }
    if ((kind == 1 || kind == 3) && c.gates_.size() >= 1) {
        gate_segment_t const& last = c.gates_.back();
        // Height is left out, so a player far above the last gate still counts as near. The limit
        // 2500 is 50 m squared, which avoids the square root farther away; at 25 m the accent is
        // 0.5.
        float const d2 = HorizontalSegmentDistance2(info.players_[0].center_, last.first, last.second);
        if (d2 < 2500.0f) b = std::max(b, math::remap_clamped(std::sqrt(d2), 50.0f, 0.0f, 0.0f, 1.0f));
    }
    return b;
}

// Handles four situations in order, the first match returning: a jukebox choice in the menu, a
// start nearby, a finished challenge, a running one. Most weights are stepped by the frame time,
// so they glide when the situation changes, while hit_0 is set outright in a finished or running
// challenge.
void SongRule_Challenge(SessionInfo const& info, Song const& song, std::string_view name, SongState& state) {
    EventHistory const& history = info.event_history_;
    float const c = info.step_;
    // Each step starts from the clamped value, so an overshoot of an earlier frame does not pile
    // up and delay the way back.
    auto add = [&state](EMusicStem stem, float delta) { state.weights[stem] = ClampedWeight(state, stem) + delta; };
    if (JukeboxChoiceInMenu(history)) {
        bool const held = info.time_ - info.game_data_.jukebox_hold_time_ < 0.1f;
        // While the jukebox hold time is fresh, within 0.1 s, hit_0 rises over 0.15 s; after that
        // it falls over 0.5 s.
        add(EMusicStem::hit_0, held ? c / 0.15f : -2.0f * c);
        add(EMusicStem::mix_low, 0.5f * c);
        add(EMusicStem::mix_high, 0.5f * c);
        return;
    }
    MusicContext const context = GetMusicContextFromPlayer(info);
    // The song can also play without a challenge at hand, for example when the menu asks for it.
    // The weights then keep their last values.
    if (!context.challenge) return;
    if (context.distance2) {
        for (EMusicStem stem : song.stems) add(stem, -2.0f * c);
        // Has to follow the loop, which also lowers mix_high if the song has that stem: this line
        // replaces the stepped value by one that depends on distance alone. At 15 m it is 0.4, and
        // from 10 m inward 0.8.
        state.weights[EMusicStem::mix_high] =
            math::remap_clamped(std::sqrt(*context.distance2), 20.0f, 10.0f, 0.0f, 0.8f);
        return;
    }
    if (context.since_end) {
        state.weights[EMusicStem::hit_0] = math::remap_clamped(*context.since_end, 0.0f, 8.0f, 1.0f, 0.0f);
        add(EMusicStem::mix_low, c);
        add(EMusicStem::mix_high, c);
        return;
    }
    ChallengeInfo const* challenge = ChallengeAt(info, context.challenge);
    if (challenge == nullptr) return;
    state.weights[EMusicStem::hit_0] = ChallengeAccent(info, *challenge, name);
    bool const in_air = history.IsAirborne() || history.IsOnRail();
    // In the air or on a rail mix_low fades over 1.5 s; on the ground it returns within 0.1 s, so
    // the fuller mix comes back at once with the landing.
    add(EMusicStem::mix_low, in_air ? -c / 1.5000001f : c / 0.1f);
    add(EMusicStem::mix_high, c / 0.1f);
}

// The song a notice of a duel participant asks for; none leaves the earlier choice.
std::optional<std::string_view> ParticipantNoticeSong(SessionInfo const& info) {
    MultiplayerSession const* multiplayer = info.session_state_.multiplayer_.get();
    if (multiplayer == nullptr) return std::nullopt;
    SceneParticipants const& record = multiplayer->participants_;
    // An id of 0 means that nobody is followed; the last entry of the room order is used instead.
    // An empty room or an id without a client gives the same fallback song.
    client_uid_t id = record.telescope_followed_id_;
    if (id == 0) {
        if (record.room_order_.empty()) return "song_star_catched0";
        id = record.room_order_.back();
    }
    if (!record.clients_.contains(id)) return "song_star_catched0";
    // Participants carry no results of their runs: the ranking is empty.
    return "song_meanwhile";
}

}  // namespace

std::string_view MusicStemName(EMusicStem stem) {
    auto const index = static_cast<std::size_t>(stem);
    return index < kStemNames.size() ? kStemNames[index] : kStemNames[0];
}

// Exact spelling is tried over the whole table before case is ignored. Text that matches nothing
// gives lead_0, so a caller cannot tell an unknown name from a real "lead_0".
EMusicStem MusicStemFromText(std::string_view text) {
    for (std::size_t i = 0; i < kStemNames.size(); ++i)
        if (kStemNames[i] == text) return static_cast<EMusicStem>(i);
    std::string const lower = Lower(text);
    for (std::size_t i = 0; i < kStemNames.size(); ++i)
        if (Lower(kStemNames[i]) == lower) return static_cast<EMusicStem>(i);
    return EMusicStem::lead_0;
}

std::span<std::string_view const> MusicSongNames() { return KnownSongNames(); }

float MusicVolumeOfIndex(std::uint32_t index) {
    switch (index) {
    case 0: return 0.0f;
    case 1: return 0.33f;
    case 2: return 0.66f;
    default: return 1.0f;
    }
}

// --- The platform output

std::uint64_t PlatformMusicOutput::Register(std::string_view name, kestel::audio::wave_holder&& wave) {
    return pool_.Insert(audio_, name, std::move(wave));
}
kestel::audio::play_result_t PlatformMusicOutput::Play(std::uint64_t wave, bool one_shot, float volume, float pan,
                                                       float start_fraction) {
    return audio_.play(wave, one_shot, volume, pan, start_fraction);
}
bool PlatformMusicOutput::IsCurrent(kestel::audio::play_result_t const& handle) const {
    return audio_.is_current(handle);
}
void PlatformMusicOutput::Stop(kestel::audio::play_result_t const& handle) { audio_.stop_channel(handle); }
void PlatformMusicOutput::SetVolumePan(kestel::audio::play_result_t const& handle, float volume, float pan) {
    audio_.set_channel_volume_pan(handle, volume, pan);
}
void PlatformMusicOutput::SetOneShot(kestel::audio::play_result_t const& handle, bool one_shot) {
    audio_.set_channel_one_shot(handle, one_shot);
}
std::uint64_t PlatformMusicOutput::Position(kestel::audio::play_result_t const& handle) const {
    return audio_.get_channel_position(handle);
}

// --- Choice

MusicContext GetMusicContextFromPlayer(SessionInfo const& info) {
    // The order of the checks is the priority: a running challenge, then one that ended up to 3 s
    // ago or a menu whose flag is set, then a start nearby. since_end is filled only in the second
    // case and distance2 only in the third, which is how SongRule_Challenge tells them apart.
    MusicContext context;
    if (IsZen()) return context;
    EventHistory const& history = info.event_history_;
    float const now = info.time_;
    if (auto const* active = history.ActiveChallengePayload()) {
        context.challenge = active->challenge;
        return context;
    }
    GameEvent const* end = history.Newest(EEvent::ChallengeResult);
    bool const recent_end = end != nullptr && now - end->time <= 3.0f;
    bool menu_after_challenge = false;
    if (history.IsMenuOpen())
        if (auto const* state = history.NewestPayload<EEvent::MinimapScene>()) menu_after_challenge = state->flag != 0;
    if (recent_end || menu_after_challenge) {
        // With the menu's flag set but no challenge result at all there is no challenge to name.
        if (auto const* result = end ? end->PayloadIf<EEvent::ChallengeResult>() : nullptr) {
            context.challenge = result->challenge_index;
            // With the menu's flag set this can grow past 3 s, which lets the 8 s fade of hit_0 in
            // SongRule_Challenge run to its end.
            context.since_end = now - end->time;
        }
        return context;
    }
    if (info.scene_info_ == nullptr) return context;
    auto const& challenges = info.scene_info_->challenges_;
    math::Vec3<float> const centre = info.players_[0].center_;
    // Only a start within 20 m can give a context, so the progress count is needed only for those.
    std::optional<std::uint64_t> earned;
    float best = 100000.0f;
    std::optional<std::uint32_t> best_index;
    for (std::size_t i = 0; i < challenges.size(); ++i) {
        ChallengeInfo const& c = challenges[i];
        if (c.gates_.empty()) continue;
        math::Vec3<float> const start = Midpoint(c.gates_.front());
        float const dx = centre.x - start.x;
        float const dy = centre.y - start.y;
        float const dz = centre.z - start.z;
        float const d2 = dx * dx + dy * dy + dz * dz;
        // Skips starts more than 20 m away (400 is the square) and those no nearer than the best
        // so far, so of two equal distances the earlier challenge wins. The negated test also
        // drops a NaN distance.
        if (!(d2 < best) || d2 > 400.0f) continue;
        if (c.required_skipasses_ > 0) {
            if (!earned)
                earned = info.CurrentSceneAchievementsEntry().ChallengeMedalStats(*info.scene_info_).earned_total_;
            if (static_cast<std::uint64_t>(c.required_skipasses_) > *earned) continue;
        }
        // Set only after the ski pass check, so a locked start does not hide an unlocked one that
        // is farther away but still in range.
        best = d2;
        best_index = static_cast<std::uint32_t>(i);
    }
    if (best_index) {
        context.challenge = best_index;
        context.distance2 = best;
    }
    return context;
}

// The trial flag outranks the kind. Only kind 1 without that flag reaches the hash, which depends
// on the first gate and the salt alone, so a challenge keeps its song from one run to the next.
std::string_view GetChallengeSongName(ChallengeInfo const& challenge, std::uint32_t salt) {
    if (challenge.is_trial_ == 1)
        return IsTopToBottomChallenge(challenge) ? "song_csong_toptobottom" : "song_csong_trial";
    if (challenge.kind_ == 4) return "song_csong_dist";
    if (challenge.kind_ != 1) return "song_csong_trick";
    float const first = challenge.gates_.empty() ? 0.0f : challenge.gates_.front().first.x;
    // Zero is handled apart because 0.0 and -0.0 compare equal but have different bits, which
    // would give different songs.
    std::uint64_t const bits = first == 0.0f ? 0u : std::bit_cast<std::uint32_t>(first);
    static constexpr std::array<std::string_view, 3> kGateSongs = {"song_csong_gate", "song_csong_dist",
                                                                   "song_csong_inv"};
    // ChooseSong passes the challenge index as salt. With no gates and index 1 the hash is
    // 0x3FFE7FFD, whose remainder by 3 is 1: song_csong_dist.
    return kGateSongs[SpreadHash(bits + salt) % kGateSongs.size()];
}

std::string_view WorldRotationSong(float now, std::string_view mountain, bool zen) {
    // Written as a negated test so that NaN is caught too; converting NaN or a negative number to
    // the unsigned slot below would be undefined.
    if (!(now >= 0.0f)) return {};
    auto const p = static_cast<std::uint64_t>(std::floor(now / 120.0f));
    // Time is cut into slots of 120 s, and the even ones stay without a world song. At 130 s the
    // slot is 1 and the hash 0x3FFE7FFD: remainder 1 in the general table of six gives
    // song_world_old_maintheme, remainder 2 in the zen table song_world_marvo. At 250 s there is
    // none.
    if (p % 2 == 0) return {};
    std::uint64_t const h = SpreadHash(p);
    auto pick = [h](std::span<std::string_view const> table) { return table[h % table.size()]; };
    if (zen) {
        static constexpr std::array<std::string_view, 5> kZen = {
            "song_world_g", "song_world_old_maintheme", "song_world_marvo", "song_world_trailer",
            "song_world_trailervariant"};
        return pick(kZen);
    }
    if (mountain == "saint_luvette" || mountain == "passo_grolla") {
        static constexpr std::array<std::string_view, 3> kClassic = {"song_world_old_maintheme", "song_world_marvo",
                                                                     "song_world_g"};
        return pick(kClassic);
    }
    if (mountain == "dalarna") {
        static constexpr std::array<std::string_view, 3> kDalarna = {"song_world_flute", "song_world_old_maintheme",
                                                                     "song_world_marvo"};
        return pick(kDalarna);
    }
    if (mountain == "waldtal") return "song_world_trailervariant";
    static constexpr std::array<std::string_view, 6> kOther = {"song_world_g",     "song_world_old_maintheme",
                                                               "song_world_flute", "song_world_eerie",
                                                               "song_world_trailer", "song_world_trailervariant"};
    return pick(kOther);
}

float GatePulse(float age, bool short_pulse, bool first_gate) {
    // The short pulse holds to 0.2 s and is gone at 0.3 s. The others fall over 0.25 s, so the
    // first gate ends at 0.6 s and later gates at 0.7 s.
    if (short_pulse) return Pulse(age, 0.20000002f, 1.0f / 0.099999994f);
    return first_gate ? Pulse(age, 0.35000002f, 4.0f) : Pulse(age, 0.45f, 4.0f);
}

// Later rules overwrite earlier ones, so the order is the priority from low to high: challenge or
// world song, lift, popup, menu, crash. The lift is the exception and fills in only when nothing
// was chosen. An empty result means no song, and Update then fades all of them.
std::string_view ChooseSong(SessionInfo const& info) {
    EventHistory const& history = info.event_history_;
    float const now = info.time_;
    bool const zen = IsZen();
    std::string_view song;

    MusicContext const context = GetMusicContextFromPlayer(info);
    if (ChallengeInfo const* challenge = ChallengeAt(info, context.challenge)) {
        song = GetChallengeSongName(*challenge, *context.challenge);
    } else {
        // No scene of this game records a summit height, so the summit song is never chosen here.
        std::optional<float> const since_closed = history.TimeSinceLast(EEvent::MenuClosed, now);
        // Without a MenuClosed event in the history there is no world song at all, and after one
        // it waits 10 s.
        if (since_closed && *since_closed >= 10.0f) song = WorldRotationSong(now, MountainName(info), zen);
    }
    if (song.empty() && !zen && history.ActiveLiftRidePayload() != nullptr) song = "song_lift";

    if (history.IsPopupOpen()) {
        switch (history.PopupKind().value_or(0xff)) {
        case ns_popup::kInformation:
        case ns_popup::kOneSkiPassLeft: song = "song_infotext"; break;
        case ns_popup::kSkiPasses: song = "song_star_catched0"; break;
        case ns_popup::kMountainUnlocked:
        case ns_popup::kAllMedals:
        case ns_popup::kAllTopLevels: song = "song_star_catched1"; break;
        case ns_popup::kDuelInvitation:
            if (auto const notice = ParticipantNoticeSong(info)) song = *notice;
            break;
        default: break;
        }
    }
    if (history.IsMenuOpen()) {
        // A nonzero flag keeps the song chosen so far, such as that of the challenge just ended;
        // otherwise the menu's current song replaces it, even over a popup.
        auto const* state = history.NewestPayload<EEvent::MinimapScene>();
        if (state == nullptr || state->flag == 0) song = SessionInfo::CurrentSongName(history);
    }
    if (!zen && history.CrashTimeIfActive()) song = "song_death";
    return song;
}

// --- The player

MusicPlayer::MusicPlayer()
    : MusicPlayer([](std::string_view song) {
          return misc::live_file::get_float("music.max_volume." + std::string(song), 1.0f);
      }) {}

// Fills states_, rules_, levels_ and max_volumes_ for every known name, which the at() lookups in
// Update depend on. max_volume is asked once per song here, so later changes of its source have no
// effect on this player.
MusicPlayer::MusicPlayer(std::function<float(std::string_view song)> const& max_volume) {
    static constexpr std::array<std::string_view, 3> kOneShot = {"song_death", "song_star_catched0",
                                                                 "song_star_catched1"};
    static constexpr std::array<std::string_view, 5> kChallenge = {
        "song_csong_gate", "song_csong_dist", "song_csong_trick", "song_csong_trial", "song_csong_inv"};
    auto const names = MusicSongNames();
    for (std::string_view name : names) states_.try_emplace(name);
    states_["song_menu"].resume = 1;
    for (std::string_view name : kOneShot) rules_[name] = SongRule_OneShot;
    rules_["song_lift"] = SongRule_Lift;
    rules_["song_mountain_top"] = SongRule_MountainTop;
    rules_["song_menu"] = SongRule_Menu;
    // The world songs are found by position, entries 6 to 12 of the known names. Reordering that
    // table, or adding a name before them, gives the rule to the wrong songs.
    for (std::size_t i = 6; i <= 12; ++i) rules_[names[i]] = SongRule_World;
    for (std::string_view name : kChallenge) rules_[name] = SongRule_Challenge;
    for (std::string_view name : names) {
        // try_emplace leaves the rules set above alone, so the default goes only to the names
        // still without one. It has to come after them.
        rules_.try_emplace(name, SongRule_Default);
        levels_[name] = 0.0f;
        max_volumes_[name] = max_volume(name);
    }
}

void MusicPlayer::AddSong(std::string_view name, Song song) {
    auto const names = MusicSongNames();
    auto const known = std::find(names.begin(), names.end(), name);
    if (known == names.end()) return;
    // The key is the table's own view, not the caller's, so it does not depend on the caller's
    // text staying alive. Replace a song only while it has no channels: Play looks up a channel
    // for every stem of the current Song.
    songs_.insert_or_assign(*known, std::move(song));
}

bool MusicPlayer::HasSong(std::string_view name) const { return songs_.contains(name); }

SongState const* MusicPlayer::State(std::string_view song) const {
    auto const it = states_.find(song);
    return it == states_.end() ? nullptr : &it->second;
}

float MusicPlayer::Level(std::string_view song) const {
    auto const it = levels_.find(song);
    return it == levels_.end() ? 0.0f : it->second;
}

// Runs before the song choice so that Play, later in the same update, finds no channels and starts
// the song from the beginning: clearing resume_valid drops the stored position. The new start time
// also restarts the 120 s of SongRule_World.
void MusicPlayer::RestartFromJukebox(SessionInfo const& info, MusicOutput& output) {
    GameEvent const* chosen = info.frame_events_.FindLast(EEvent::SongChosen);
    if (chosen == nullptr) return;
    std::optional<std::string_view> const name = chosen->payload.Text();
    if (!name) return;
    auto const it = states_.find(*name);
    if (it == states_.end()) return;
    SongState& state = it->second;
    state.started = true;
    state.start_time = info.time_;
    state.resume_valid = false;
    state.silent = false;
    for (auto const& [stem, handle] : state.channels)
        if (output.IsCurrent(handle)) output.Stop(handle);
    state.channels.clear();
}

void MusicPlayer::Update(SessionInfo const& info, MusicOutput& output) {
    float const now = info.time_;
    float const dt = info.step_;
    RestartFromJukebox(info, output);

    chosen_ = ChooseSong(info);
    if (!chosen_.empty()) {
        auto const song = songs_.find(chosen_);
        auto const state = states_.find(chosen_);
        // Only the chosen song's rule runs. A song on its way out keeps its last weights and fades
        // through its level alone.
        if (song != songs_.end() && state != states_.end()) rules_.at(chosen_)(info, song->second, chosen_, state->second);
    }

    // The chosen song rises at 10 per second up to its maximum volume, the others fall at 0.5 per
    // second, so a change of songs overlaps for up to 2 s. The lower bound makes a fading level
    // land on exactly 0, which Play tests for.
    for (auto& [name, level] : levels_) {
        if (name == chosen_)
            level = std::max(0.0f, std::min(max_volumes_.at(name), level + dt / 0.1f));
        else
            level = std::max(0.0f, std::min(1.0f, level - 0.5f * dt));
    }
    // Nothing of this game ducks the music yet: the master stays at full.
    master_ = std::clamp(master_ + dt, 0.5f, 1.0f);

    float const volume = MusicVolumeOfIndex(info.context_.preferences_.GetUInt("volume_idx_music", 2));
    for (auto& [name, state] : states_) {
        // With volume index 2 and level and master at 1 this is 0.66 x 0.9 x 0.85, about 0.505.
        float const gain = volume * 0.9f * 0.85f * levels_.at(name) * master_;
        Play(output, name, state, gain, now);
    }
}

void MusicPlayer::Play(MusicOutput& output, std::string_view name, SongState& state, float gain, float now) {
    // The usual case for songs that are not playing. Past this point a gain of 0 means that
    // channels are still open.
    if (gain == 0.0f && state.channels.empty()) return;
    if (gain == 0.0f && !state.silent) {
        state.silent = true;
        state.silent_since = now;
    }
    if (gain > 0.0f) state.silent = false;
    for (auto& [stem, weight] : state.weights) weight = Clamp01(weight);

    auto const loaded = songs_.find(name);
    // A song without stems (its files missing) plays as silence.
    if (loaded == songs_.end()) return;
    Song const& song = loaded->second;

    if (gain > 0.0f && state.channels.empty()) {
        state.started = true;
        state.start_time = now;
        float start = 0.0f;
        // Only songs with the resume flag go back to their stored place: frame 240000 of 480000
        // gives a start fraction of 0.5. The others start at 0.
        if (state.resume != 0 && state.resume_valid && state.resume_frames > 0)
            start = Clamp01(static_cast<float>(static_cast<double>(state.resume_frame) /
                                               static_cast<double>(state.resume_frames)));
        // All stems start in the same call at the same fraction, which keeps them in step; a stem
        // of weight 0 is started too, so a later fade-in finds it at the right place.
        for (EMusicStem stem : song.stems)
            state.channels[stem] =
                output.Play(song.waves.at(stem), state.one_shot != 0, ClampedWeight(state, stem) * gain, 0.0f, start);
        return;
    }
    if (state.channels.empty()) return;
    // A silent song stays open for 0.25 s at volume 0, so a short gap in the gain does not restart
    // it.
    if (!(state.silent && now - state.silent_since > 0.25f)) {
        for (EMusicStem stem : song.stems) {
            kestel::audio::play_result_t const& handle = state.channels.at(stem);
            // A channel that is no longer current keeps its entry in the map. A one-shot that has
            // ended is therefore not started again while it stays chosen; it first has to be
            // silent long enough to be cleared below.
            if (!output.IsCurrent(handle)) continue;
            output.SetVolumePan(handle, ClampedWeight(state, stem) * gain, 0.0f);
            output.SetOneShot(handle, state.one_shot != 0);
        }
        return;
    }
    state.resume_frame = 0;
    state.resume_frames = 0;
    state.resume_valid = false;
    // The first stem with a current channel and a known length gives the position for the whole
    // song, since the stems run together. If none qualifies, resume_valid stays false and the next
    // start is from 0.
    for (auto const& [stem, handle] : state.channels) {
        if (!output.IsCurrent(handle)) continue;
        auto const frames = song.frames.find(stem);
        if (frames == song.frames.end() || frames->second == 0) continue;
        std::uint64_t const position = output.Position(handle);
        // A position at or past the end would start the song with nothing left to play, so it goes
        // back to 0.
        state.resume_frame = position < frames->second ? position : 0;
        state.resume_frames = frames->second;
        state.resume_valid = true;
        break;
    }
    for (auto const& [stem, handle] : state.channels)
        if (output.IsCurrent(handle)) output.Stop(handle);
    // Must come after the position was read and the channels stopped: the handles are lost here,
    // and the empty map is what lets the next gain above 0 start the song again.
    state.channels.clear();
    // Rules that step their weights then fade in from 0 at the next start instead of from the old
    // mix.
    for (auto& [stem, weight] : state.weights) weight = 0.0f;
}

}  // namespace game::ns_audio
