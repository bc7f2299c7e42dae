/*
 * Collects timings and counts during a run in one shared record and turns them into text at the
 * end. EnableFrameStats clears the record and switches it on; until then the recording functions
 * store nothing. Samples are kept in growing lists instead of running figures, because a median or
 * percentile needs the whole set. FrameStatsReport hands the lists to the Format functions, which
 * work only on their arguments and so can be called without the record.
 */
#include "game_src/render_passes/frame_stats.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <utility>

namespace game {
namespace {

// The lists grow independently: intervals_ms has one element fewer than the frames begun, and the
// per-update lists follow game updates, not drawn frames.
struct frame_stats_t {
    bool enabled = false;
    frame_stats_options_t options;
    std::uint64_t frames = 0;
    // Empty until the first frame, which therefore yields no interval.
    std::optional<std::chrono::steady_clock::time_point> last_frame;
    std::vector<double> intervals_ms;
    // Indexed by the value of ERenderPass.
    std::array<std::vector<double>, kRenderPassCount> passes_ms;
    std::vector<std::uint32_t> text_items;  // per drawn frame
    std::vector<std::uint32_t> ski_mark_cells;  // per drawn frame
    std::vector<std::uint32_t> world_entities;  // per game update in which the world moved
    std::vector<std::uint32_t> characters;      // the same updates
    std::vector<std::uint32_t> birds;           // the same updates
    std::vector<std::uint32_t> pebbles;         // the same updates
    std::vector<float> train_metres;            // the same updates
    std::size_t entities_at_quit = 0;
};

// The median (nearest rank) and the smallest of a list of counts; 0 and 0 for none.
std::pair<double, std::uint32_t> MedianAndFewest(std::span<std::uint32_t const> counts) {
    // Without this the smallest element of an empty list would be read through the end iterator.
    if (counts.empty())
        return {0.0, 0};
    std::vector<double> const values(counts.begin(), counts.end());
    return {Percentile(values, 0.5), *std::min_element(counts.begin(), counts.end())};
}

// Main thread only, like the render passes that write it.
frame_stats_t& stats() {
    static frame_stats_t s;
    return s;
}

}  // namespace

std::string_view RenderPassName(ERenderPass pass) {
    // There is no default case, so compilers that check enum switches can point out a new pass
    // without a name. Count and values outside the enum end up at "?".
    switch (pass) {
        case ERenderPass::Targets:
            return "targets";
        case ERenderPass::Occlusion:
            return "occlusion";
        case ERenderPass::Scene:
            return "scene";
        case ERenderPass::Handlers:
            return "handlers";
        case ERenderPass::Layer0:
            return "layer 0";
        case ERenderPass::PostProcess:
            return "post-process";
        case ERenderPass::Layers:
            return "layers 1-4";
        case ERenderPass::Overlay:
            return "overlay";
        case ERenderPass::Count:
            break;
    }
    return "?";
}

// Takes the samples by value because sorting reorders them; callers keep their lists in recording
// order.
double Percentile(std::vector<double> samples, double fraction) {
    if (samples.empty())
        return 0.0;
    std::sort(samples.begin(), samples.end());
    // The rank counts from 1. For the median of 5 samples, 2.5 rounds up to rank 3, index 2. For 4
    // samples the rank is 2, index 1: the lower of the middle two, with no averaging. The 99th
    // percentile of 50 samples has rank 50, the largest.
    double const rank = std::ceil(std::clamp(fraction, 0.0, 1.0) * static_cast<double>(samples.size()));
    // A fraction of 0 gives rank 0, where subtracting 1 would wrap the unsigned index; it yields
    // the smallest sample instead.
    std::size_t const index = rank < 1.0 ? 0 : static_cast<std::size_t>(rank) - 1;
    return samples[std::min(index, samples.size() - 1)];
}

frame_stats_summary_t SummariseFrameStats(
    std::uint64_t frames, std::span<double const> intervals_ms,
    std::array<std::vector<double>, kRenderPassCount> const& passes_ms) {
    frame_stats_summary_t s;
    s.frames = frames;
    std::vector<double> const intervals(intervals_ms.begin(), intervals_ms.end());
    s.median_ms = Percentile(intervals, 0.5);
    s.p99_ms = Percentile(intervals, 0.99);
    // A pass with no recorded times gets 0 from Percentile.
    for (std::size_t i = 0; i < kRenderPassCount; ++i)
        s.pass_median_ms[i] = Percentile(passes_ms[i], 0.5);
    return s;
}

std::string FormatFrameStats(frame_stats_summary_t const& s, bool passes_timed) {
    std::string out;
    char line[160];
    std::snprintf(line, sizeof line, "frame stats: frames %llu\n", static_cast<unsigned long long>(s.frames));
    out += line;
    // The rate comes from the median interval, not from frames over total time, so a few long
    // stalls hardly move it: 20 ms gives 50.0 fps. With fewer than two frames the median is 0, and
    // the test avoids dividing by it.
    double const fps = s.median_ms > 0.0 ? 1000.0 / s.median_ms : 0.0;
    std::snprintf(line, sizeof line, "frame stats: median %.2f ms (%.1f fps), 99th percentile %.2f ms\n",
                  s.median_ms, fps, s.p99_ms);
    out += line;
    if (!passes_timed)
        return out;
    for (std::size_t i = 0; i < kRenderPassCount; ++i) {
        // The width of 12 fits "post-process", the longest name, and keeps the columns aligned.
        // The temporary string supplies the terminator that a string_view does not promise, and it
        // lives until snprintf returns.
        std::snprintf(line, sizeof line, "frame stats: pass %-12s median %.2f ms\n",
                      std::string(RenderPassName(static_cast<ERenderPass>(i))).c_str(), s.pass_median_ms[i]);
        out += line;
    }
    return out;
}

void EnableFrameStats(frame_stats_options_t options) {
    // Replaces the whole record, so enabling again starts a new run. It has to come first, since
    // it also resets `enabled` and `options`.
    stats() = frame_stats_t{};
    stats().enabled = true;
    stats().options = options;
}

bool FrameStatsEnabled() {
    return stats().enabled;
}

bool FrameStatsTimePasses() {
    return stats().enabled && stats().options.time_passes;
}

void FrameStatsBeginFrame() {
    frame_stats_t& s = stats();
    if (!s.enabled)
        return;
    // A steady clock is not moved by changes to the system time, so no interval can be negative.
    auto const now = std::chrono::steady_clock::now();
    // Intervals run from one frame's start to the next, so work between frames counts as well.
    // Starts at 0, 16 and 50 ms record 16 and 34.
    if (s.last_frame)
        s.intervals_ms.push_back(std::chrono::duration<double, std::milli>(now - *s.last_frame).count());
    s.last_frame = now;
    ++s.frames;
}

void FrameStatsRecordPass(ERenderPass pass, double milliseconds) {
    frame_stats_t& s = stats();
    // Count or a larger value would index past the end of passes_ms.
    if (!s.enabled || pass >= ERenderPass::Count)
        return;
    s.passes_ms[static_cast<std::size_t>(pass)].push_back(milliseconds);
}

void FrameStatsRecordTextItems(std::uint32_t count) {
    frame_stats_t& s = stats();
    if (s.enabled)
        s.text_items.push_back(count);
}

std::string FormatTextItemStats(std::span<std::uint32_t const> per_frame) {
    std::vector<double> const counts(per_frame.begin(), per_frame.end());
    std::uint32_t const largest =
        per_frame.empty() ? 0 : *std::max_element(per_frame.begin(), per_frame.end());
    char line[120];
    // The nearest-rank median is one of the recorded counts, so printing it without decimals loses
    // nothing.
    std::snprintf(line, sizeof line, "frame stats: text items per frame median %.0f, maximum %u\n",
                  Percentile(counts, 0.5), largest);
    return line;
}

void FrameStatsRecordSkiMarkCells(std::uint32_t count) {
    frame_stats_t& s = stats();
    if (s.enabled)
        s.ski_mark_cells.push_back(count);
}

// Frames recorded with 0 cells count towards the median. For 0, 0, 12, 30 the line gives median 0,
// maximum 30, in 2 frames, 42 in all.
std::string FormatSkiMarkStats(std::span<std::uint32_t const> per_frame) {
    std::vector<double> const counts(per_frame.begin(), per_frame.end());
    std::uint32_t const largest = per_frame.empty() ? 0 : *std::max_element(per_frame.begin(), per_frame.end());
    std::size_t const frames_with_any =
        static_cast<std::size_t>(std::count_if(per_frame.begin(), per_frame.end(), [](std::uint32_t n) { return n > 0; }));
    // Summed in 64 bits, because the total over a long run may exceed what a 32-bit count holds.
    std::uint64_t total = 0;
    for (std::uint32_t const n : per_frame)
        total += n;
    char line[200];
    std::snprintf(line, sizeof line,
                  "frame stats: ski-mark cells uploaded per frame median %.0f, maximum %u, in %zu frames, %llu in all\n",
                  Percentile(counts, 0.5), largest, frames_with_any, static_cast<unsigned long long>(total));
    return line;
}

void FrameStatsRecordWorldUpdate(std::uint32_t entities, std::uint32_t characters) {
    frame_stats_t& s = stats();
    if (!s.enabled)
        return;
    // Both lists are appended together and stay equally long, so the update count printed from the
    // entities holds for the characters too.
    s.world_entities.push_back(entities);
    s.characters.push_back(characters);
}

void FrameStatsRecordBirds(std::uint32_t birds) {
    frame_stats_t& s = stats();
    if (s.enabled)
        s.birds.push_back(birds);
}

std::string FormatBirdStats(std::span<std::uint32_t const> birds_per_update) {
    // Only the median is used here; the helper's second value is the fewest, so the most is found
    // separately. Updates with 3, 9 and 5 birds give median 5, most 9.
    double const median = MedianAndFewest(birds_per_update).first;
    std::uint32_t const most =
        birds_per_update.empty() ? 0 : *std::max_element(birds_per_update.begin(), birds_per_update.end());
    char line[120];
    std::snprintf(line, sizeof line, "frame stats: birds updated per game update median %.0f, most %u\n", median,
                  most);
    return line;
}

void FrameStatsRecordPebbles(std::uint32_t pebbles) {
    frame_stats_t& s = stats();
    if (s.enabled)
        s.pebbles.push_back(pebbles);
}

std::string FormatPebbleStats(std::span<std::uint32_t const> pebbles_per_update) {
    double const median = MedianAndFewest(pebbles_per_update).first;
    std::uint32_t const most =
        pebbles_per_update.empty() ? 0 : *std::max_element(pebbles_per_update.begin(), pebbles_per_update.end());
    char line[120];
    std::snprintf(line, sizeof line, "frame stats: snow pebbles per game update median %.0f, most %u\n", median,
                  most);
    return line;
}

void FrameStatsRecordTrains(float metres) {
    frame_stats_t& s = stats();
    if (s.enabled)
        s.train_metres.push_back(metres);
}

std::string FormatTrainStats(std::span<float const> metres_per_update) {
    // The values are taken by position, not by size: 2, 40, 95 prints 2 and 95, and a single
    // update prints the same figure twice. Reading the front or back of an empty span is
    // undefined, hence the 0.
    float const first = metres_per_update.empty() ? 0.0f : metres_per_update.front();
    float const last = metres_per_update.empty() ? 0.0f : metres_per_update.back();
    char line[160];
    std::snprintf(line, sizeof line, "frame stats: trains ran %.0f m by the first game update, %.0f m by the last\n",
                  first, last);
    return line;
}

void FrameStatsRecordEntitiesAtQuit(std::size_t count) {
    frame_stats_t& s = stats();
    // Overwrites instead of appending, so the last call before the report counts.
    if (s.enabled)
        s.entities_at_quit = count;
}

std::string FormatWorldStats(std::size_t entities_at_quit, std::span<std::uint32_t const> entities_per_update,
                             std::span<std::uint32_t const> characters_per_update) {
    std::string out;
    char line[160];
    std::snprintf(line, sizeof line, "frame stats: entities at quit %zu\n", entities_at_quit);
    out += line;
    // With no recorded update this yields 0 and 0, and the line then says "over 0 updates".
    auto const [entities_median, entities_fewest] = MedianAndFewest(entities_per_update);
    std::snprintf(line, sizeof line,
                  "frame stats: world entities updated per game update median %.0f, fewest %u, over %zu updates\n",
                  entities_median, entities_fewest, entities_per_update.size());
    out += line;
    auto const [characters_median, characters_fewest] = MedianAndFewest(characters_per_update);
    std::snprintf(line, sizeof line, "frame stats: characters updated per game update median %.0f, fewest %u\n",
                  characters_median, characters_fewest);
    out += line;
    return out;
}

std::uint64_t FrameStatsFrames() {
    return stats().frames;
}

std::string FrameStatsReport() {
    frame_stats_t const& s = stats();
    if (!s.enabled)
        return {};
    // Reporting leaves the record as it was, so recording can go on afterwards. The pass lines
    // depend on the timing option; the other lines are printed even when their lists are empty,
    // with zeros.
    return FormatFrameStats(SummariseFrameStats(s.frames, s.intervals_ms, s.passes_ms),
                            s.options.time_passes) +
           FormatTextItemStats(s.text_items) + FormatSkiMarkStats(s.ski_mark_cells) +
           FormatWorldStats(s.entities_at_quit, s.world_entities, s.characters) + FormatBirdStats(s.birds) +
           FormatPebbleStats(s.pebbles) + FormatTrainStats(s.train_metres);
}

}  // namespace game
