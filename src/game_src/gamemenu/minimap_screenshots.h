#pragma once
// The pictures the piste map shows of a mountain that is still locked: JPEG assets under
// "minimap_screenshots/", named "<first name>_<k>.jpg", listed and decoded to RGBA in the
// background, one task at a time, while the player looks.
//
//   ScreenshotStore store;                          // kept by the map page for its life
//   ScheduleScreenshots(store, viewed_header);      // each page update while the mountain is locked
//   ... store.images_->read([](images_map_t const& m) { ... });   // decoded pictures by slot
//
// The first update on a locked mountain lists its files; each later update with the queue idle
// decodes the next slot that does not yet hold this mountain's picture. Slot i holds file i of one
// mountain, so viewing another locked mountain overwrites the slots one by one.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game_src/scene/scene_header.h"
#include "kestel_src/async_que.h"
#include "kestel_src/synchronized_value.h"

namespace misc {
struct rgba8_image_t;
}

namespace game::ns_gamemenu::ns_minimapscreenshots {

// A decoded picture: the mountain it shows and its RGBA pixels. `image` is null when the file did
// not decode (logged once): the slot is then taken, so the file is not tried again.
struct decompressed_image_t {
    SceneHeader sceneheader;
    std::shared_ptr<misc::rgba8_image_t const> image;
};

using file_bytes_t = std::shared_ptr<std::vector<unsigned char> const>;
using files_map_t = std::map<SceneHeader, std::vector<file_bytes_t>>;  // per mountain, in path order
using images_map_t = std::map<std::uint64_t, decompressed_image_t>;    // by slot
using uploaded_map_t = std::map<std::uint64_t, SceneHeader>;           // by texture slot

// Where the pictures come from: the assets, or a test's own files.
struct screenshot_source_t {
    std::function<std::vector<std::string>()> paths;  // every candidate path
    std::function<std::optional<std::vector<unsigned char>>(std::string const&)> load;
};
// The asset list's vpaths under "minimap_screenshots" ending in ".jpg", read with kestel::assets.
screenshot_source_t AssetScreenshotSource();

// Whether `path` is a picture of the mountain whose first name is `firstname`: a file in a
// "minimap_screenshots" folder named "<firstname>.jpg" or "<firstname>_<digits>.jpg". The whole
// first name must match: "see" does not take "kaltsee_0.jpg".
bool IsScreenshotOf(std::string_view path, std::string_view firstname);

struct ScreenshotStore {
    explicit ScreenshotStore(screenshot_source_t source = AssetScreenshotSource());

    screenshot_source_t source_;
    std::shared_ptr<kestel::synchronized_shared_value<files_map_t>> files_;
    std::shared_ptr<kestel::synchronized_shared_value<images_map_t>> images_;
    // Which mountain's picture each of the map's picture textures holds; main thread only.
    std::shared_ptr<uploaded_map_t> uploaded_;
    // Last, so that it is destroyed first: its destruction waits for the task in flight.
    kestel::async_que que_;
};

// Adds at most one task to the store's queue for the viewed (locked) mountain: its listing when it
// has not been listed yet, else the decoding of the first of its files whose slot does not hold its
// picture. Nothing while a task is in flight. Rethrows, before a listing, what an earlier task threw.
// Worker thread (the page update).
void ScheduleScreenshots(ScreenshotStore& store, SceneHeader const& viewed);

}  // namespace game::ns_gamemenu::ns_minimapscreenshots
