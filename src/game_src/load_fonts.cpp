/*
 * Queues font loading as two steps. The first starts one thread per font name to read its table
 * and decode its atlas, then waits for them all; the second uploads each atlas as a GL texture and
 * registers it with its font, in load order.
 */
#include "game_src/load_fonts.h"

#include <future>
#include <memory>
#include <mutex>
#include <vector>

#include "gfx_src/font.h"
#include "gfx_src/font_atlas.h"
#include "gfx_src/font_table.h"
#include "gfx_src/fonts.h"
#include "gl_src/gl_texture_holder.h"
#include "util_src/aawait/asyncawait.h"

namespace game::ns_loaders {
namespace {

struct parsed_font_t {
    gfx::Font font;
    gfx::FontAtlas atlas;
};

// Shared by the two steps: the tasks' results and the lock that serialises their asset reads.
struct font_tasks_t {
    std::mutex asset_read_lock;
    std::vector<std::future<parsed_font_t>> tasks;
};

}  // namespace

void LoadFonts(util::aawait::asyncawait& queue) {
    // Both steps and each task hold a reference, so the lock and the futures outlive this call.
    auto const shared = std::make_shared<font_tasks_t>();
    queue.add_async("Load font char info", [shared](util::aawait::queue_adder) {
        for (std::string_view const name : gfx::kFontLoadOrder) {
            shared->tasks.push_back(std::async(std::launch::async, [name, shared] {
                parsed_font_t parsed{.font = gfx::LoadFontTable(name, shared->asset_read_lock), .atlas = {}};
                parsed.atlas = gfx::DecodeFontAtlas(name, shared->asset_read_lock);
                return parsed;
            }));
        }
        // Waiting does not rethrow: a task's exception stays in its future until get() in the
        // second step.
        for (auto& task : shared->tasks)
            task.wait();
    });
    queue.add("Load font textures", [shared](util::aawait::queue_adder) {
        for (auto& task : shared->tasks) {
            parsed_font_t parsed = task.get();
            gl::GLTextureHolder texture = gfx::UploadFontAtlasGL(parsed.atlas);
            gfx::Fonts::Register(std::move(parsed.font), std::move(texture));
        }
        // Each get() has already emptied its future.
        shared->tasks.clear();
    });
}

}  // namespace game::ns_loaders
