#include "game_src/loading/load_fonts.h"

#include <future>
#include <memory>
#include <mutex>
#include <system_error>
#include <vector>

#include "gfx_src/font.h"
#include "gfx_src/font_atlas.h"
#include "gfx_src/font_table.h"
#include "gfx_src/fonts.h"
#include "gl_src/gl_texture_holder.h"
#include "aawait_src/asyncawait.h"
#include "util_src/handoff.h"
#include "util_src/log.h"

namespace game::ns_loaders {
namespace {

struct parsed_font_t {
    gfx::Font font;
    gfx::FontAtlas atlas;
};

// Shared by the two steps: the tasks' results and the lock that serialises their asset reads (the
// tasks hold the lock alone, so no task keeps this record alive).
struct font_tasks_t {
    std::shared_ptr<std::mutex> asset_read_lock = std::make_shared<std::mutex>();
    std::vector<std::future<parsed_font_t>> tasks;
};

// One task per font on a thread of its own: the glyph table parsed, the atlas decoded with its mips.
void StartFontTasks(font_tasks_t& shared) {
    for (std::string_view const name : gfx::kFontLoadOrder) {
        shared.tasks.push_back(std::async(std::launch::async, [name, lock = shared.asset_read_lock] {
            parsed_font_t parsed{.font = gfx::LoadFontTable(name, *lock), .atlas = {}};
            parsed.atlas = gfx::DecodeFontAtlas(name, *lock);
            return parsed;
        }));
    }
}

// The tasks read assets only, so they can start long before their steps. When no thread can be
// started, the step starts them (and fails there as a step should).
std::shared_ptr<font_tasks_t> TryStartFontTasks() {
    auto const shared = std::make_shared<font_tasks_t>();
    try {
        StartFontTasks(*shared);
    } catch (std::system_error const& e) {
        LOG_W << "The fonts load when their step comes:" << e.what();
        for (auto& task : shared->tasks)
            task.wait();
        shared->tasks.clear();
    }
    return shared;
}

util::handoff<std::shared_ptr<font_tasks_t>>& FontsAhead() {
    static util::handoff<std::shared_ptr<font_tasks_t>> early;
    return early;
}

}  // namespace

void LoadFontsAhead() {
    FontsAhead().put(TryStartFontTasks());
}

void DropFontsAhead() {
    (void)FontsAhead().take();  // the tasks' futures wait for them as they go
}

void LoadFonts(aawait::asyncawait& queue) {
    // The tasks started at process start when there are any, else from now on, while the steps
    // before the fonts run.
    std::shared_ptr<font_tasks_t> const shared = FontsAhead().take_or(TryStartFontTasks);
    queue.add_async("Load font char info", [shared](aawait::queue_adder) {
        if (shared->tasks.empty())
            StartFontTasks(*shared);
        for (auto& task : shared->tasks)
            task.wait();
    });
    queue.add("Load font textures", [shared](aawait::queue_adder) {
        for (auto& task : shared->tasks) {
            parsed_font_t parsed = task.get();
            gl::GLTextureHolder texture = gfx::UploadFontAtlasGL(parsed.atlas);
            gfx::Fonts::Register(std::move(parsed.font), std::move(texture));
        }
        shared->tasks.clear();
    });
}

}  // namespace game::ns_loaders
