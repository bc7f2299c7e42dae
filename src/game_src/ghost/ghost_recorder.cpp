/*
 * Finds a challenge's ghost in the session's two stores and converts recorded runs to and from
 * their stored form. Saving goes from GhostToFloats to GhostFloatsToBytes; loading goes back
 * through GhostBytesToFloats and make_from_floats, which checks the header and the total size
 * before it reads a sample. The conversions share no state, only the layout constants, so a change
 * of layout has to be made in the writer and the reader together.
 */
#include "game_src/ghost/ghost_recorder.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "game_src/session/session_state.h"
#include "util_src/log.h"

namespace game {

namespace {

constexpr std::size_t kMaxFloatsPerFrame = kGhostFloatsPerPart * kMaxCharacterParts;  // 240
constexpr float kDefaultFloatsPerFrame = 180.0f;                                      // 18 parts

// Infinity equals its own floor, so the finite test is needed to refuse it.
bool IsWhole(float v) { return std::isfinite(v) && v == std::floor(v); }

void AppendPart(std::vector<float>& out, CharacterPart const& p) {
    out.insert(out.end(), {p.from.x, p.from.y, p.from.z, p.to.x, p.to.y, p.to.z, p.up.x, p.up.y, p.up.z,
                           static_cast<float>(p.kind)});
}

std::optional<CharacterPart> ReadPart(std::span<float const> f) {
    if (!std::all_of(f.begin(), f.end(), [](float v) { return std::isfinite(v); }) || f[9] < 0.0f ||
        f[9] > 255.0f)
        return std::nullopt;
    CharacterPart p{.from = {f[0], f[1], f[2]},
                    .to = {f[3], f[4], f[5]},
                    .up = {f[6], f[7], f[8]},
                    .kind = static_cast<std::uint8_t>(f[9])};
    if (p.from == p.to)
        p.to.y += 1.0f;
    return p;
}

}  // namespace

// The returned pointer refers to the record inside the store, so it must not be kept once that
// entry is erased.
GhostRecorder const* FindGhost(SessionState const& state, std::uint8_t list, std::uint32_t challenge) {
    if (list == 0)
        return nullptr;
    ghost_store_t const& preferred = list == 1 ? state.ghost_best_ : state.ghost_last_;
    ghost_store_t const& other = list == 1 ? state.ghost_last_ : state.ghost_best_;
    auto found = preferred.find(challenge);
    // The other store is tried only when the entry is missing. An entry whose track is empty, or
    // whose times and parts differ in count, gives null without a second lookup.
    if (found == preferred.end()) {
        found = other.find(challenge);
        if (found == other.end())
            return nullptr;
    }
    character_parts_track_t const& track = found->second.track;
    return track.times.empty() || track.times.size() != track.parts.size() ? nullptr : &found->second;
}

character_parts_track_t const* FindGhostTrack(SessionState const& state, std::uint8_t list, std::uint32_t challenge) {
    GhostRecorder const* ghost = FindGhost(state, list, challenge);
    return ghost != nullptr ? &ghost->track : nullptr;
}

std::vector<float> GhostToFloats(GhostRecorder const& run) {
    character_parts_track_t const& track = run.track;
    // Times and parts are separate lists; the shorter one decides, so no sample is written with
    // only half its data.
    std::size_t const n = std::min(track.times.size(), track.parts.size());
    if (n == 0)
        return {};
    std::size_t const parts = track.parts[0].size();
    std::uint8_t const sport = run.sport && *run.sport >= 1 && *run.sport <= 4 ? *run.sport : 1;
    std::vector<float> out{kGhostFileTag,
                           static_cast<float>(n),
                           run.result.value_or(-1.0f),
                           run.played_time.value_or(0.0f),
                           static_cast<float>(kGhostFloatsPerPart * parts),
                           static_cast<float>(sport),
                           0.0f,
                           0.0f,
                           0.0f,
                           0.0f};
    // Three samples of 18 parts take 10 + 3 + 3 x 180 = 553 floats, the same sum the reader
    // demands.
    out.reserve(kGhostHeaderFloats + n + n * kGhostFloatsPerPart * parts);
    out.insert(out.end(), track.times.begin(), track.times.begin() + static_cast<std::ptrdiff_t>(n));
    // The first sample sets the part count for all. A padded part has two equal points, so
    // ReadPart returns it with its second point raised.
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t k = 0; k < parts; ++k)
            AppendPart(out, k < track.parts[i].size() ? track.parts[i][k] : CharacterPart{.kind = 0});
    return out;
}

std::optional<GhostRecorder> make_from_floats(std::span<float const> f) {
    // The empty list that GhostBytesToFloats returns for a bad byte count also ends here. Past
    // this test every header index is valid.
    if (f.size() < kGhostHeaderFloats) {
        LOG_W << "too few floats" << f.size();
        return std::nullopt;
    }
    if (f[0] != kGhostFileTag)
        return std::nullopt;

    std::uint8_t sport = 1;
    if (f[5] != 0.0f) {
        // The range test is negated so that NaN, for which both comparisons are false, is refused
        // too. The tests of g and n below use the same form.
        if (!(f[5] >= 1.0f && f[5] <= 4.0f) || !IsWhole(f[5])) {
            LOG_W << "invalid sport" << f[5];
            return std::nullopt;
        }
        sport = static_cast<std::uint8_t>(f[5]);
    }

    float const g_value = f[4] == 0.0f ? kDefaultFloatsPerFrame : f[4];
    // A frame must consist of whole parts: 180 gives 18 parts, 185 is refused.
    if (!(g_value >= 1.0f && g_value <= static_cast<float>(kMaxFloatsPerFrame)) || !IsWhole(g_value) ||
        static_cast<std::size_t>(g_value) % kGhostFloatsPerPart != 0) {
        LOG_W << "invalid floats per frame" << f[4];
        return std::nullopt;
    }
    std::size_t const g = static_cast<std::size_t>(g_value);

    // n is bounded by the floats there are before it is converted, so 10 + n + g x n cannot overflow.
    std::size_t const room = f.size() - kGhostHeaderFloats;
    if (!(f[1] >= 0.0f && f[1] <= static_cast<float>(room)) || !IsWhole(f[1])) {
        LOG_W << "invalid sample count" << f[1] << "for floats" << f.size();
        return std::nullopt;
    }
    std::size_t const n = static_cast<std::size_t>(f[1]);
    // The match must be exact, so a truncated file and one with extra floats both fail. A count of
    // 0 passes with a bare header and yields an empty track, which FindGhost treats as no ghost.
    std::size_t const expected = kGhostHeaderFloats + n + g * n;
    if (f.size() != expected) {
        LOG_W << "wrong float count" << f.size() << "expected" << expected;
        return std::nullopt;
    }

    GhostRecorder run;
    std::span<float const> const times = f.subspan(kGhostHeaderFloats, n);
    if (!std::all_of(times.begin(), times.end(), [](float t) { return std::isfinite(t); })) {
        LOG_W << "invalid sample time";
        return std::nullopt;
    }
    run.track.times.assign(times.begin(), times.end());
    run.track.parts.resize(n);
    // The view shrinks by one part per step. The exact size check above guarantees that first and
    // subspan never reach past its end.
    std::span<float const> frames = f.subspan(kGhostHeaderFloats + n);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t k = 0; k < g / kGhostFloatsPerPart; ++k) {
            std::optional<CharacterPart> const part = ReadPart(frames.first(kGhostFloatsPerPart));
            if (!part) {
                LOG_W << "invalid part in sample" << i;
                return std::nullopt;
            }
            run.track.parts[i].push_back(*part);
            frames = frames.subspan(kGhostFloatsPerPart);
        }
    }
    if (f[2] >= 0.0f)
        run.result = f[2];
    if (f[3] > 0.0f)
        run.played_time = f[3];
    run.sport = sport;
    run.valid = true;
    return run;
}

std::vector<unsigned char> GhostFloatsToBytes(std::span<float const> floats) {
    std::vector<unsigned char> bytes(floats.size() * 4);
    for (std::size_t i = 0; i < floats.size(); ++i) {
        // The bits are moved, not the value, and shifts fix the byte order whatever the machine's
        // own is: 1.0 is 0x3F800000 and becomes 00 00 80 3F.
        std::uint32_t const v = std::bit_cast<std::uint32_t>(floats[i]);
        for (std::size_t b = 0; b < 4; ++b)
            bytes[4 * i + b] = static_cast<unsigned char>(v >> (8 * b));
    }
    return bytes;
}

std::vector<float> GhostBytesToFloats(std::span<unsigned char const> bytes) {
    if (bytes.size() % 4 != 0)
        return {};
    std::vector<float> floats(bytes.size() / 4);
    for (std::size_t i = 0; i < floats.size(); ++i) {
        // Each byte is widened to 32 unsigned bits before its shift; as a promoted int, a high
        // byte of 0x80 or more would reach the sign bit.
        std::uint32_t v = 0;
        for (std::size_t b = 0; b < 4; ++b)
            v |= static_cast<std::uint32_t>(bytes[4 * i + b]) << (8 * b);
        floats[i] = std::bit_cast<float>(v);
    }
    return floats;
}

std::string GhostFileName(std::string_view scene, std::string_view challenge, std::string_view kind) {
    // Other characters are dropped, not replaced, so "Blue Run #2" becomes "BlueRun2". Explicit
    // ranges keep the result independent of the locale and drop each byte of a non-ASCII letter.
    auto const kept = [](std::string_view s) {
        std::string out;
        for (char const c : s)
            if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-')
                out += c;
        return out;
    };
    return "gen_ghostrecorder_" + kept(scene) + "_" + kept(challenge) + "_" + kept(kind) + ".bin";
}

}  // namespace game
