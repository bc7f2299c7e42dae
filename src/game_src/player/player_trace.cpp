/*
 * Turns the rider's state after a step into tab-separated text and appends it to one process-wide
 * file. StartPlayerTrace opens the file, writes the header and restarts the frame count; until
 * that has succeeded, WritePlayerTrace writes nothing. Both hold the same mutex while they touch
 * the stream and the counter. PlayerTraceLine only formats, so its columns and those of
 * PlayerTraceHeader must be changed together.
 */
#include "game_src/player/player_trace.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <numbers>
#include <stdexcept>

#include "game_src/player/player_state.h"
#include "game_src/player/player_step.h"
#include "kestel_src/audio_handler.h"
#include "kestel_src/env.h"

namespace game {
namespace {

struct trace_t {
    std::mutex mutex;
    std::ofstream out;
    long frame = 0;
};

// The one trace of the process, opened by the host before the game runs.
trace_t& Trace() {
    static trace_t trace;
    return trace;
}

// The first match wins: a tumbling rider counts as tumbling even off the ground, and rail and
// water are told apart only once the rider is known to be grounded.
char const* StateName(PlayerMotion const& m) {
    if (m.tumbling_)
        return "tumbling";
    if (!IsGrounded(m))
        return "air";
    if (m.surface_.kind == kSurfaceRail)
        return "grinding";
    if (m.surface_.kind == kSurfaceWater)
        return "water";
    return "riding";
}

}  // namespace

std::string PlayerTraceHeader() {
    return "frame\ttime\tx\ty\tz\tvx\tvy\tvz\tspeed\theading\tstate\tmaterial\tground\tevents\taudio\tsport";
}

std::string PlayerTraceLine(long frame, float time, PlayerState const& player, PlayerStepContext const& ctx,
                            std::uint64_t audio_frames, ETraceState state) {
    PlayerMotion const& m = player.motion_;
    math::Vec3<float> const v = Velocity(m);
    math::Vec3<float> const f = FacingDirection(m);
    double const heading = std::atan2(f.y, f.x) * 180.0 / std::numbers::pi;
    // The terrain height under the reference point, so a reader of the trace alone can tell that the
    // rider never went below the ground (0 without terrain).
    float const ground = ctx.terrain.Height({m.position_.x, m.position_.y});
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, "%ld\t%.4f\t%.3f\t%.3f\t%.3f\t%.3f\t%.3f\t%.3f\t%.3f\t%.1f\t%s\t%d\t%.3f\t",
                  frame, time, m.position_.x, m.position_.y, m.position_.z, v.x, v.y, v.z, m.speed_, heading,
                  state == ETraceState::Lift ? "lift" : StateName(m),
                  m.surface_.kind == kSurfaceTerrain ? static_cast<int>(std::get<4>(m.surface_.source)) : 255, ground);
    std::string line = buffer;
    // An empty list still leaves its column, because the tabs on both sides are written
    // regardless; the types 3 and 7 give "3,7".
    for (std::size_t i = 0; i < ctx.types.size(); ++i) {
        if (i)
            line += ',';
        line += std::to_string(static_cast<int>(ctx.types[i]));
    }
    line += '\t';
    line += std::to_string(audio_frames);
    line += '\t';
    line += std::to_string(static_cast<int>(m.sport_));
    return line;
}

void StartPlayerTrace(std::string const& path) {
    trace_t& t = Trace();
    std::lock_guard const lock(t.mutex);
    // Replacing the stream closes a file from an earlier call, so a second start begins a fresh
    // trace.
    t.out = std::ofstream(path, std::ios::trunc);
    if (!t.out)
        throw std::runtime_error("cannot write the trace file " + path);
    t.frame = 0;
    t.out << PlayerTraceHeader() << '\n';
}

void WritePlayerTrace(float time, PlayerState const& player, PlayerStepContext const& ctx, ETraceState state) {
    trace_t& t = Trace();
    std::lock_guard const lock(t.mutex);
    if (!t.out.is_open())
        return;
    std::uint64_t const audio = kestel::env::exists() ? kestel::env::the().audio().mixed_frames() : 0;
    t.out << PlayerTraceLine(t.frame++, time, player, ctx, audio, state) << '\n';
    // Flushed per frame so the lines survive an abrupt end of the process and can be read while
    // the game runs.
    t.out.flush();
}

}  // namespace game
