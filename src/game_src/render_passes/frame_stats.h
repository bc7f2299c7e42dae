#pragma once
// Frame-time statistics of a run, printed when the game quits (the host's "--frame-stats" option):
// the number of frames drawn, the median and 99th-percentile time between two drawn frames, the
// median time of each render pass, how many 2D text items a frame drew, how many ski-mark cells a
// frame uploaded, and how much of the world
// lived: the entities in the entity index at quit, how many world entities (and non-player
// characters and birds among them) each game update moved and how many snow pebbles were about.
//
//   game::EnableFrameStats({.time_passes = true});
//   ...                                  // RenderFrame records every frame it draws
//   std::cout << game::FrameStatsReport();
//
// A pass is timed from its start to the end of its GPU work: with pass timing on, every pass ends
// with a glFinish, which serialises the driver's threads with the game's, so the frame times of such
// a run are longer than those of a run without it. Main thread only.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace game {

// The render passes in drawing order, as the statistics name them.
enum class ERenderPass : std::uint8_t {
    Targets = 0,  // staging upload, base state, render targets
    Occlusion,    // the occlusion depth pass
    Scene,        // the 3D material pass and the background sphere
    Handlers,     // the handlers' passes by name
    Layer0,       // 2D layer 0
    PostProcess,  // the post-process handler (or the plain copy of the scene to the window)
    Layers,       // 2D layers 1 to 4, the after-layers callback
    Overlay,      // the debug overlay and the GL task list
    Count
};
inline constexpr std::size_t kRenderPassCount = static_cast<std::size_t>(ERenderPass::Count);

std::string_view RenderPassName(ERenderPass pass);

struct frame_stats_options_t {
    bool time_passes = false;  // glFinish after every pass, so its time includes its GPU work
};

struct frame_stats_summary_t {
    std::uint64_t frames = 0;  // frames drawn
    double median_ms = 0.0;    // of the times between two drawn frames
    double p99_ms = 0.0;
    std::array<double, kRenderPassCount> pass_median_ms{};  // 0 when passes are not timed
};

// The value below which `fraction` of the samples lie (nearest rank: the smallest sample with at
// least that share at or below it); 0 for no samples. Pure.
double Percentile(std::vector<double> samples, double fraction);

// Pure: the summary of a list of frame intervals and per-pass times, milliseconds.
frame_stats_summary_t SummariseFrameStats(std::uint64_t frames, std::span<double const> intervals_ms,
                                          std::array<std::vector<double>, kRenderPassCount> const& passes_ms);

// The summary as printed: one line per figure, milliseconds with two decimals.
std::string FormatFrameStats(frame_stats_summary_t const& summary, bool passes_timed);

void EnableFrameStats(frame_stats_options_t options);
bool FrameStatsEnabled();
bool FrameStatsTimePasses();
// RenderFrame: a frame begins to be drawn; the interval since the previous one is recorded.
void FrameStatsBeginFrame();
// RenderFrame: the pass took this long (it has ended, with its glFinish).
void FrameStatsRecordPass(ERenderPass pass, double milliseconds);
// Frames drawn since EnableFrameStats.
std::uint64_t FrameStatsFrames();
// RenderFrame: the number of 2D text items the frame's layers drew.
void FrameStatsRecordTextItems(std::uint32_t count);
// The line on the texts drawn per frame: the median and the largest number of 2D text items over
// the frames recorded (0 and 0 for none). Pure.
std::string FormatTextItemStats(std::span<std::uint32_t const> per_frame);

// RenderFrame: the number of ski-mark cells (full-size level) the frame wrote into the texture.
void FrameStatsRecordSkiMarkCells(std::uint32_t count);
// The line on the ski marks: over the frames recorded, the median and the largest number of cells
// uploaded per frame, how many frames uploaded any and the cells in all (all 0 for none). Pure.
std::string FormatSkiMarkStats(std::span<std::uint32_t const> per_frame);

// The frame driver, after its wait for the worker: the world entities and the characters among them
// that one game update moved. Updates in which the world stood still (menu or modal popup) are not
// recorded.
void FrameStatsRecordWorldUpdate(std::uint32_t entities, std::uint32_t characters);
// The same moment: the birds (a swarm counting once) among the entities that update moved.
void FrameStatsRecordBirds(std::uint32_t birds);
// The line on the birds: the median and the most birds updated per recorded game update. Pure.
std::string FormatBirdStats(std::span<std::uint32_t const> birds_per_update);
// The same moment: the snow pebbles the rider's spray has in the world after that update.
void FrameStatsRecordPebbles(std::uint32_t pebbles);
// The line on the snow pebbles: the median and the most pebbles per recorded game update. Pure.
std::string FormatPebbleStats(std::span<std::uint32_t const> pebbles_per_update);
// The same moment: the farthest any train of the scene has run since its railway was laid.
void FrameStatsRecordTrains(float metres);
// The line on the trains: the metres run at the first and at the last recorded game update. Pure.
std::string FormatTrainStats(std::span<float const> metres_per_update);
// The quit path, before the scene goes: the number of entities in the entity index.
void FrameStatsRecordEntitiesAtQuit(std::size_t count);
// The lines on the world: the entities at quit; the median and the fewest world entities updated per
// recorded game update, with the number of those updates; the same for the characters. Counts over
// no update are 0. Pure.
std::string FormatWorldStats(std::size_t entities_at_quit, std::span<std::uint32_t const> entities_per_update,
                             std::span<std::uint32_t const> characters_per_update);

// The report of everything recorded since EnableFrameStats; empty when not enabled.
std::string FrameStatsReport();

}  // namespace game
