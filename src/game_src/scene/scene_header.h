#pragma once
// A mountain's identity, and the list of mountains present in the assets.
//
//   game::SceneHeader h("Saint Luvette");   // firstname_ "saint_luvette", displayname_ "Saint Luvette"
//   std::vector<game::SceneHeader> list = game::FindAllSceneHeaders();
//
// Headers order and compare by their 64-bit hash alone: every map keyed by scene (achievements,
// minimap caches) is ordered by it. The hash lives only in memory; no file stores it.

#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace game {

struct SceneHeader {
    bool valid_ = false;              // true for every header built from a name
    std::string firstname_;           // file name of the scene: lower case, blanks as '_'
    std::string displayname_;         // words separated by blanks, each word's first letter upper case
    std::u32string displayname_u32_;  // one code unit per byte of displayname_
    std::uint64_t hash_ = 0;          // a pure function of the two names

    SceneHeader() = default;
    // Any written form of a scene name; never fails.
    explicit SceneHeader(std::string_view name);

    friend bool operator==(SceneHeader const& a, SceneHeader const& b) { return a.hash_ == b.hash_; }
    friend std::strong_ordering operator<=>(SceneHeader const& a, SceneHeader const& b) {
        return a.hash_ <=> b.hash_;
    }
};

// A scene name may become part of a file path: it must not leave the scene's folder. False for an
// empty name, a name holding '/' or '\\', and a name holding "..".
bool IsSceneNameSafe(std::string_view name);

// True when neither "Scenes/<name>/<name>.scene.json" nor "Scenes/<name>/gen_.<name>.scene.<infix>.pbin"
// is an asset. `quality_infix` is the build quality as file names write it, e.g. "gq3".
bool IsSceneMissing(std::string_view quality_infix, std::string const& name);

// One of the eleven built-in names (lower case, as first names are written). The mountains the
// names file adds after them are the generated ones.
bool IsBuiltInSceneName(std::string_view firstname);

// The scene list: the eleven built-in names, then the lines of the asset
// "gen_generated_scenenames.txt" in file order; lower-cased, first occurrence kept, unsafe names
// (IsSceneNameSafe) dropped with a warning, and names whose scene is missing at build quality 3
// dropped. The list position is the scene index. A missing names file fails the assertion
// "scene_names_str". Any thread.
std::vector<SceneHeader> FindAllSceneHeaders();

// The same from the names file's text (none when the file is missing) and a presence test.
std::vector<SceneHeader> BuildSceneList(std::optional<std::string> const& scene_names_str,
                                        std::function<bool(std::string const& name)> const& is_missing);

}  // namespace game
