/*
 * Loads the pictures of one mountain in two stages, both run as tasks on the store's queue.
 * ListTask puts the undecoded file bytes into files_, and DecodeTask turns one of those files into
 * an entry of images_. ScheduleScreenshots picks the next task from what the two maps hold, so it
 * has to be called repeatedly until every slot is filled. Tasks own shared pointers to the maps
 * and copies of their other inputs rather than a reference to the store.
 */
#include "game_src/gamemenu/minimap_screenshots.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "kestel_src/assets.h"
#include "misc_src/png_io.h"
#include "util_src/exception.h"
#include "util_src/log.h"

namespace game::ns_gamemenu::ns_minimapscreenshots {
namespace {

constexpr std::string_view kFolder = "minimap_screenshots";
constexpr std::string_view kExtension = ".jpg";

// Reads every picture of the mountain into its entry, in path order.
void ListTask(screenshot_source_t const& source, std::shared_ptr<kestel::synchronized_shared_value<files_map_t>> files,
              SceneHeader const& header) {
    std::vector<std::string> paths;
    for (std::string& path : source.paths())
        if (IsScreenshotOf(path, header.firstname_))
            paths.push_back(std::move(path));
    // This order fixes the slot numbers. It compares text, not numbers: "berg_10.jpg" comes before
    // "berg_2.jpg".
    std::sort(paths.begin(), paths.end());
    for (std::string const& path : paths) {
        std::optional<std::vector<unsigned char>> raw = source.load(path);
        KESTEL_ASSERT_MSG(raw.has_value(), path);
        auto bytes = std::make_shared<std::vector<unsigned char> const>(std::move(*raw));
        // Adds one file per write, so the map is not held while files load. The entry gains a
        // shared pointer, not a copy of the bytes.
        files->write([&](files_map_t& m) { m[header].push_back(bytes); });
    }
    LOG_I << "Map pictures of" << header.firstname_ << ":" << paths.size();
}

// Decodes one file into its slot. A file that does not decode takes the slot without a picture.
void DecodeTask(file_bytes_t const& file, std::uint64_t slot, SceneHeader const& header,
                std::shared_ptr<kestel::synchronized_shared_value<images_map_t>> images) {
    std::shared_ptr<misc::rgba8_image_t const> image;
    // Catching here keeps a bad file from ending the task before the slot is written; image then
    // stays null.
    try {
        image = std::make_shared<misc::rgba8_image_t const>(misc::load_png_rgba8_or_throw(*file));
    } catch (std::exception const& e) {
        LOG_E << "Map picture" << slot << "of" << header.firstname_ << "does not decode:" << e.what();
    }
    // Replaces whatever another mountain left in the slot. The header is stored even without a
    // picture; otherwise ScheduleScreenshots would choose this slot again and not get to the later
    // ones.
    images->write([&](images_map_t& m) { m.insert_or_assign(slot, decompressed_image_t{header, std::move(image)}); });
}

}  // namespace

screenshot_source_t AssetScreenshotSource() {
    // A broad query by two strings; ListTask applies the exact folder and name test with
    // IsScreenshotOf.
    return {.paths = [] { return kestel::assets::get_vpaths_containing({std::string(kFolder), std::string(kExtension)}); },
            .load = [](std::string const& path) { return kestel::assets::load_raw(path); }};
}

bool IsScreenshotOf(std::string_view path, std::string_view firstname) {
    std::size_t const slash = path.rfind('/');
    // An empty first name is refused because it would otherwise match a file such as "_3.jpg".
    if (firstname.empty() || slash == std::string_view::npos)
        return false;
    std::string_view const folder = path.substr(0, slash);
    std::string_view file = path.substr(slash + 1);
    // The slash makes the whole folder name count, so "old_minimap_screenshots" is refused.
    if (!(folder == kFolder || folder.ends_with("/" + std::string(kFolder))) || !file.ends_with(kExtension))
        return false;
    file.remove_suffix(kExtension.size());
    if (!file.starts_with(firstname))
        return false;
    file.remove_prefix(firstname.size());
    if (file.empty())
        return true;
    // Needs the underscore and at least one digit. For "berg", the rest "_12" passes, while "_",
    // "_a" and "2" fail.
    return file.size() >= 2 && file.front() == '_' &&
           std::all_of(file.begin() + 1, file.end(), [](char c) { return c >= '0' && c <= '9'; });
}

ScreenshotStore::ScreenshotStore(screenshot_source_t source)
    : source_(std::move(source)),
      files_(std::make_shared<kestel::synchronized_shared_value<files_map_t>>()),
      images_(std::make_shared<kestel::synchronized_shared_value<images_map_t>>()),
      uploaded_(std::make_shared<uploaded_map_t>()) {}

void ScheduleScreenshots(ScreenshotStore& store, SceneHeader const& viewed) {
    // An idle queue also means that no listing is still adding files, so the list read below is
    // not growing.
    if (!store.que_.idle())
        return;
    std::optional<std::vector<file_bytes_t>> const listed =
        store.files_->read([&](files_map_t const& m) -> std::optional<std::vector<file_bytes_t>> {
            auto const it = m.find(viewed);
            if (it == m.end())
                return std::nullopt;
            // Copies the shared pointers under the read, leaving the bytes where they are.
            return it->second;
        });
    if (!listed) {
        // Creating the entry marks the mountain as listed, so one without matching files is not
        // listed again on every update.
        store.files_->write([&](files_map_t& m) { m[viewed].reserve(8); });
        store.que_.rethrow_stored_exception();
        store.que_.add([source = store.source_, files = store.files_, viewed] { ListTask(source, files, viewed); });
        return;
    }
    // Finds the lowest slot that is empty or holds another mountain. If slot 0 shows the viewed
    // mountain and slot 1 another, the result is 1. Slots past the end of this list are left
    // alone, so after a mountain with 5 files one with 3 leaves slots 3 and 4 as they were;
    // readers must compare sceneheader.
    std::optional<std::uint64_t> const missing = store.images_->read([&](images_map_t const& m) {
        for (std::uint64_t i = 0; i < listed->size(); ++i) {
            auto const it = m.find(i);
            if (it == m.end() || !(it->second.sceneheader == viewed))
                return std::optional<std::uint64_t>(i);
        }
        return std::optional<std::uint64_t>();
    });
    if (missing)
        store.que_.add([file = (*listed)[*missing], slot = *missing, viewed, images = store.images_] {
            DecodeTask(file, slot, viewed, images);
        });
}

}  // namespace game::ns_gamemenu::ns_minimapscreenshots
