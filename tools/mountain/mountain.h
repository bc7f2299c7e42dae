#pragma once
// The demo mountains: a plain description (content/mountains/<name>.txt) turned into a terrain,
// ground materials and placed items, and from those into every generated part file the game's scene
// loader reads, written with the game's own serialisation code.
//
//   mountain::desc_t d = mountain::ParseDesc(text, "firnhorn.txt");
//   mountain::model_t m = mountain::Build(d);
//   for (auto const& [file, bytes] : mountain::MakeParts(m, game::ESceneBuildQuality::GQ3)) ...
//
// Everything is a pure function of the description: the same text gives the same bytes.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game_src/scene/editor_scene.h"
#include "game_src/scene/game_item.h"
#include "game_src/scene/scene_info.h"
#include "game_src/serialization/blockhandler_file.h"
#include "game_src/serialization/scene_paths.h"
#include "math_src/marray.h"
#include "math_src/vec.h"

namespace mountain {

// ---- The description (see content/mountains/firnhorn.txt for the meaning of each key)

struct section_t {
    float from_y = 0.0f;
    float to_y = 0.0f;
    float slope = 0.0f;  // rise per metre going up the fall line (+y)
};
struct corridor_t {
    float centre_x = 0.0f;
    float swing = 0.0f;
    float wavelength = 1.0f;
    float half_width = 0.0f;
    float wall_height = 0.0f;
    float wall_run = 1.0f;
};
struct peak_t {
    math::Vec2<float> at;
    float height = 0.0f;
    float radius = 1.0f;
};
struct ridge_t {
    math::Vec2<float> top;
    math::Vec2<float> bottom;
    float height = 0.0f;
    float half_width = 1.0f;
};
struct bowl_t {
    math::Vec2<float> at;
    float radius = 1.0f;
    float depth = 0.0f;
};
struct rolls_t {
    float from_y = 0.0f;
    float to_y = 0.0f;
    float amplitude = 0.0f;
    float wavelength = 1.0f;
};
struct jump_t {
    float lip_y = 0.0f;
    float lip_height = 0.0f;
    float ramp_length = 1.0f;
    float width = 1.0f;
};
// A lake is level: its water (or ice) reaches from the centre to this far inside its radius, where
// its shore markers stand at the water level; the bed deepens inwards and the banks outside blend
// back into the mountain over kLakeBankRun metres, cut into it uphill and heaped up downhill.
inline constexpr float kLakeShoreInset = 8.0f;
inline constexpr float kLakeBankRun = 24.0f;
// Metres inside the shore over which an open lake's bed reaches its full depth.
inline constexpr float kLakeBedRun = 12.0f;
struct lake_t {
    math::Vec2<float> at;
    float radius = 1.0f;
    float depth = 0.0f;
    bool frozen = false;  // a level sheet of ice instead of water
};
struct ice_t {
    math::Vec2<float> at;
    math::Vec2<float> radius;
};
struct materials_t {
    unsigned char snow = 100;
    unsigned char powder = 101;
    unsigned char piste = 102;
    unsigned char ice = 204;
    unsigned char water = 200;
    unsigned char grass = 202;
};
struct forest_t {
    std::int32_t count = 0;
    float tree_line = 0.0f;  // y above which no tree grows
    std::vector<std::string> kinds;
};
struct item_desc_t {
    std::string subtype;
    math::Vec2<float> at;
    float rot_z_degrees = 0.0f;
    std::string text;
};

// A straight run of net items (a fence, a fabric net, a wall): one item every `spacing` metres from
// `from` to `to`, both ends included, each scaled by `scale`, each carrying `text`. The net renderer
// joins the items of one sub-type that lie within 20 m of each other into one polyline.
struct net_line_desc_t {
    std::string subtype;  // a sub-type of base type Net
    float scale = 1.0f;
    float spacing = 2.0f;
    math::Vec2<float> from;
    math::Vec2<float> to;
    std::string text;
};

// What the mountain holds for play beyond its terrain and items (the scene info's lists). Names are
// the rest of their line; heights come from the terrain.
struct lift_desc_t {
    std::string subtype;  // a sub-type of base type Lift
    std::int32_t required_skipasses = 0;
    std::string name;
    std::vector<math::Vec2<float>> poles;  // from the bottom station to the top
};
struct gate_desc_t {
    math::Vec2<float> a;  // the two poles
    math::Vec2<float> b;
};
struct challenge_desc_t {
    std::string subtype;     // a sub-type of base type SlalomPole: gives the kind and whether it is a trial
    std::uint8_t param = 0;  // the sub-kind (for timed tricks 3 rail time, 4 air time, ...)
    std::int32_t required_skipasses = 0;
    float time_limit = 0.0f;         // seconds; 0: none
    std::vector<float> thresholds;   // medal thresholds, the easiest first
    std::string name;                // with an optional "(easy)" ... "(expert)"
    std::vector<gate_desc_t> gates;  // from the start gate down to the finish
};
struct skipass_desc_t {
    math::Vec2<float> at;
    std::string name;
};
struct stargroup_desc_t {
    std::string name;
    std::vector<math::Vec2<float>> stars;  // from the highest down
};
struct infotext_desc_t {
    std::string id;
    math::Vec2<float> at;
    float radius = 1.0f;
    std::string text;
};
struct restart_desc_t {
    math::Vec2<float> at;
    float facing_degrees = 0.0f;  // from +x, counter-clockwise
};
// A snow-slide trigger: a circle on the snow that sets off a slide along `heading_degrees` (from +x,
// counter-clockwise) at `kmh`.
struct snowslide_desc_t {
    math::Vec2<float> at;
    float radius = 1.0f;
    float heading_degrees = 0.0f;
    float kmh = 50.0f;
};
// An avalanche: its start line from `from` to `to` and the circles that set it off.
struct avalanche_desc_t {
    math::Vec2<float> from;
    math::Vec2<float> to;
    std::vector<math::Vec3<float>> triggers;  // x, y, radius
};
struct play_lists_t {
    std::vector<lift_desc_t> lifts;
    std::vector<challenge_desc_t> challenges;
    std::vector<skipass_desc_t> skipasses;
    std::vector<stargroup_desc_t> stargroups;
    std::vector<infotext_desc_t> infotexts;
    std::vector<restart_desc_t> restarts;
    std::vector<snowslide_desc_t> snowslides;
    std::vector<avalanche_desc_t> avalanches;
};

struct desc_t {
    std::string name;
    std::uint64_t seed = 1;
    math::Vec2<float> world;
    float cell = 1.0f;
    math::Vec2<float> sun{0.8f, 0.6f};  // horizontal part of the direction towards the sun
    float summit_height = 0.0f;
    std::vector<section_t> sections;
    corridor_t corridor;
    std::vector<peak_t> peaks;
    std::vector<ridge_t> ridges;
    std::vector<bowl_t> bowls;
    std::vector<rolls_t> rolls;
    std::vector<jump_t> jumps;
    std::vector<lake_t> lakes;
    materials_t materials;
    float piste_half_width = 0.0f;
    float powder_from = 0.0f;
    std::vector<ice_t> ice;
    forest_t forest;
    std::vector<item_desc_t> items;
    std::vector<net_line_desc_t> nets;
    play_lists_t play;
};

// Reads one line of the play lists (lift, pole, challenge, thresholds, gate, skipass, stargroup, star,
// infotext, restart): false for any other key. `rest` is the line after its key; throws
// std::runtime_error naming `where` for a bad line.
bool ParsePlayListLine(std::string const& key, std::string const& rest, std::string const& where,
                       play_lists_t& play);

// Throws std::runtime_error naming the file and line for an unknown key, a missing number, an
// unsafe scene name or an unknown sub-type name.
desc_t ParseDesc(std::string const& text, std::string const& file);

// ---- The mountain

struct model_t {
    std::string name;
    math::Vec2<float> world_min;
    math::Vec2<float> world_max;
    math::marray<float> heights;            // metres, one cell every `cell` metres, both ends included
    math::marray<unsigned char> materials;  // same grid
    std::vector<game::GameItem> items;
    math::Vec2<float> sun_direction;  // horizontal part of the direction towards the sun
    unsigned char piste_material = 102;
    // The lake-bed material of open water, drawn in the ground mesh as ice; 0: none.
    unsigned char water_material = 0;
    play_lists_t play;
};

// The terrain, the items of the description, the forest, and last the items of the play lists.
model_t Build(desc_t const& desc);
// Appends the markers that are read, not drawn as objects: the shores of the open lakes, the groomed
// piste line.
void AddSceneryItems(desc_t const& desc, model_t& model);

// The terrain height of the model at a world position: bilinear over the height grid, as the game
// samples it before material offsets.
float HeightAt(model_t const& model, math::Vec2<float> pos);

// The placed items the play lists become (lift poles, slalom poles, ski passes, stars, info texts and
// event spots), added to the model's items by Build. Throws std::runtime_error for a lift of fewer
// than two poles or a challenge of fewer than two gates.
std::vector<game::GameItem> PlayListItems(model_t const& model);

// Throws std::runtime_error when the scene info built from the model's items does not hold what the
// play lists describe (a lift split in two because its poles stand too far apart, a challenge whose
// gates did not pair, a star group that fell apart), naming the list entry and the rule.
void CheckPlayLists(model_t const& model, game::ns_scene::SceneInfo const& info);

// The editor scene the game loads at one build quality: the model's items and materials with the
// heights as the compressed height file of that quality stores them.
game::EditorScene MakeEditorScene(model_t const& model, game::ESceneBuildQuality quality);

// The scene info the game reads at one build quality: the game's builder run on MakeEditorScene,
// checked against the play lists (CheckPlayLists).
game::ns_scene::SceneInfo MakeSceneInfo(model_t const& model, game::ESceneBuildQuality quality);

// The ground meshes: the game's ground mesh builder (game::ns_ground::MakeGroundHandlers) over the
// model's terrain, one handler per drawn ground kind (GroundMeshKind of the material grid's values),
// over every `step`-th grid point.
game::ns_serialization::blockhandlers_t MakeGroundHandlers(model_t const& model, std::int32_t step);

// The ground kind a material's cells are drawn with (game::ns_ground::GroundMeshKind): the model's
// lake bed of open water is drawn as ice.
unsigned char GroundMeshKind(model_t const& model, unsigned char material);

// Every part file of the scene at one build quality, as (file name, bytes); file names as the game
// asks for them ("gen_.firnhorn.scene.gq3.pbin", ...).
std::vector<std::pair<std::string, std::vector<unsigned char>>> MakeParts(model_t const& model,
                                                                          game::ESceneBuildQuality quality);

// The pictures the piste map shows while the mountain is locked: three views of it from the valley
// side (ahead, from the east and from the west), 384 x 216 JPEGs, as (file name, bytes) with the
// file names of ScreenshotFileName. The game finds them under "minimap_screenshots/".
std::vector<std::pair<std::string, std::vector<unsigned char>>> MakeScreenshots(model_t const& model);
// "<scene>_<k>.jpg".
std::string ScreenshotFileName(std::string const& scene, std::size_t k);

}  // namespace mountain
