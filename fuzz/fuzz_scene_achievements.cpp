// A mountain's achievements rebuilt from the saved game's strings, as the saved-game holder builds
// them: the input is the saved game's preference text ("key:value" lines), read against a scene
// info with challenges of both orders, lifts, ski passes, star groups and info texts. What the
// rebuilt record writes back must build the same record again: its strings are a fixed point.

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "game_src/saves/preferences_local.h"
#include "game_src/saves/scene_achievements.h"
#include "game_src/scene/scene_header.h"
#include "game_src/scene/scene_info.h"

namespace {

game::ns_scene::SceneInfo const& Info() {
    static game::ns_scene::SceneInfo const info = [] {
        game::ns_scene::SceneInfo i;
        for (auto const& [kind, name] : std::vector<std::pair<std::uint8_t, std::string>>{
                 {1, "Gate Race"}, {3, "Big Air"}, {4, "Far"}}) {
            game::ChallengeInfo c;
            c.kind_ = kind;
            c.name_ = name;
            i.challenges_.push_back(c);
        }
        i.lifts_.resize(2);
        i.lifts_[0].name_ = "Gondola";
        i.lifts_[1].name_ = "T Bar";
        i.skipasses_ = {{.name_ = "Summit Pass"}, {.name_ = "Lake Pass"}};
        i.stargroups_ = {{.name_ = "Wall Stars"}};
        i.infotexts_ = {{.id_ = "info_a"}};
        return i;
    }();
    return info;
}

using strings_t = game::preference_map_t;

game::SceneAchievements Build(game::SceneHeader const& scene, strings_t const& strings) {
    return game::MakeSceneAchievements(Info(), scene, strings);
}

strings_t Write(game::SceneHeader const& scene, game::SceneAchievements const& record) {
    strings_t out;
    game::SceneAchievementsToPrefStrings(
        scene, record, [&out](std::string k, std::string v) { out[std::move(k)] = std::move(v); }, {.all_ = 1});
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    static game::SceneHeader const scene("alpine_bowl");
    auto const keep = [](std::string_view, std::string value) { return value; };
    strings_t const input = game::raw_string_to_map(zuv_fuzz::as_text(data, size), keep);
    // Numbers settle after one pass through their written forms; from then on the strings must
    // stay the same.
    strings_t const once = Write(scene, Build(scene, input));
    strings_t const twice = Write(scene, Build(scene, once));
    strings_t const thrice = Write(scene, Build(scene, twice));
    if (thrice != twice)
        std::abort();
    return 0;
}
