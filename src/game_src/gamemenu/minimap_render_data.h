#pragma once
// What the piste map page hands from the worker to the main thread each frame: the map camera, the
// viewed mountain's map data and fog, and the vector overlay (lines and filled shapes in map space),
// plus the markers and labels it adds to the frame's 2D layers while building it.
//
//   MinimapRenderData& data = ...;                      // one per frame slot, refilled every frame
//   BuildMinimapRenderData(info, frame, state, data);   // worker thread
//   RenderMinimap(frame, data, cache, loop);            // main thread (minimap_gl.h)
//
// The overlay itself is built by BuildMapOverlay from plain inputs (no session), so that its rules
// (what is drawn, in which colour and alpha, in which order) can be checked without a game. Every
// point is in world space until BuildMinimapRenderData projects the whole overlay into map space.
//
// Worker thread; the record is then read by const& on the main thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/container/small_vector.hpp>

#include "game_src/gamemenu/minimap_highlight.h"
#include "game_src/gamemenu/minimap_state.h"
#include "game_src/scene/scene_header.h"
#include "gfx_src/sprite_batch.h"
#include "math_src/camera.h"
#include "math_src/marray.h"
#include "math_src/vec.h"

namespace game {
class MultiplayerSession;
struct ChallengeInfo;
struct ChallengeResultsSummary;
struct FrameInfo;
struct FrameInfoMutator;
struct MiniMap;
struct SceneAchievements;
struct SessionInfo;
namespace ns_scene {
struct SceneInfo;
}
}  // namespace game

namespace game::ns_gamemenu {

using map_points_t = boost::container::small_vector<math::Vec3<float>, 20>;

// A polyline drawn on the terrain: colour (RGBA), width in pixels, points.
struct MapLine {
    math::Vec4<float> colour_;
    float width_ = 1.0f;
    map_points_t points_;
};

// Filled triangles on the terrain, read three vertices at a time.
struct MapFill {
    math::Vec4<float> colour_;
    map_points_t vertices_;
};

// The fog of war to draw and the version it was copied at (a new version is uploaded again).
struct fog_holder_t {
    std::optional<std::int32_t> version_;
    std::shared_ptr<math::marray<unsigned char> const> fowptr_;
};

// The falling snowflakes of the map page.
struct minimap_snow_t {
    std::vector<gfx::SpriteItem> sprites_;  // this frame's flakes; their storage is reused
    gfx::SpriteBatch batch_;
};

struct MinimapRenderData {
    std::uint8_t viewed_is_current_ = 0;  // the viewed mountain is the loaded one
    std::uint8_t viewed_visited_ = 0;     // the saved game has loaded the viewed mountain before
    std::uint8_t viewed_unlocked_ = 0;
    std::vector<MapLine> lines_;  // in draw order
    std::vector<MapFill> fills_;  // in draw order
    math::Camera camera_;
    SceneHeader viewed_header_;
    math::Vec3<float> min_corner_{0.0f, 0.0f, 0.0f};  // terrain bounds of the viewed mountain
    math::Vec3<float> max_corner_{-1.0f, 0.0f, 0.0f};
    float alpha_ = 0.0f;  // the page's fade; 0 draws nothing
    float height_scale_ = 1.0f;
    float highlight_blend_ = 0.0f;
    std::shared_ptr<MiniMap const> minimap_;  // null while it loads
    fog_holder_t fowholder_;
    math::Vec3<float> map_vec_a_{0.0f, 0.0f, 1.0f};  // the terrain's two light directions
    math::Vec3<float> map_vec_b_{0.0f, 0.0f, 1.0f};
    float panel_right_ = 0.0f;  // right edge of the left panel, screen fractions
    math::Rect<float> skimarks_rect_{0.0f, 0.0f, -1.0f, 0.0f};  // world rectangle of the ski-marks texture
    minimap_snow_t snow_;
    float bkg_x_offset_ = 0.0f;
};

// The colours the overlay reads from the configuration.
struct overlay_colours_t {
    math::Vec4<float> featurespot_edge;
    math::Vec4<float> featurespot_fill;
    math::Vec4<float> piste_groomed;
    math::Vec4<float> piste_ungroomed;
};
// "minimap.featurespot_edge_color", "minimap.featurespot_fill_color", "minimap.pistlines_groomed.color",
// "minimap.pistlines_nongroomed.color", read once.
overlay_colours_t const& ConfiguredOverlayColours();

// The player's arrow: centre position and 2D ski direction (its length sets the arrow's size).
struct map_player_t {
    math::Vec3<float> position;
    math::Vec2<float> direction;
};

// Everything the vector overlay is made from.
struct overlay_inputs_t {
    ns_scene::SceneInfo const& info;
    SceneAchievements const& progress;     // of the viewed mountain
    std::span<math::Vec4<float> const> top_tricks;  // its top five trick spots (x, y, z, score)
    highlight_t highlight;
    float highlight_blend = 0.0f;
    bool unlocked = false;                   // records are drawn only then
    bool multiplayer = false;                // no feature spots in a multiplayer session
    std::optional<map_player_t> player;      // set when the viewed mountain is the loaded one
    std::span<math::Vec3<float> const> track;  // the player's track, drawn with the arrow
    float time = 0.0f;                       // session seconds (the arrow pulses)
    overlay_colours_t colours;
};

// The alpha of an item of a kind: the highlighted one gets `blend`, every other clamp(1 - blend, 0, 1).
float HighlightAlpha(bool highlighted, float blend);

// The record colours, already moved 40 % toward white: best flow, max drop, max air height, max air
// distance.
std::array<math::Vec4<float>, 4> const& RecordColours();

// One record path to draw: its points lifted, its value, colour and the point its label stands at.
struct record_path_t {
    std::vector<math::Vec3<float>> points;
    float value = 0.0f;
    math::Vec4<float> colour;
    std::size_t label_index = 0;  // into points
};
// The four records of the progress in draw order (best flow, max drop, max air height, max air
// distance), only those whose path has points and whose value is above 0.
std::vector<record_path_t> RecordPaths(SceneAchievements const& progress);

// Appends the overlay in draw order (highlighted course, lifts, feature spots, records, groomed and
// ungroomed pistes, player arrow and track, houses), in world space.
void BuildMapOverlay(overlay_inputs_t const& in, std::vector<MapLine>& lines, std::vector<MapFill>& fills);

// --- Shared with the page's update and its left panel.

// The star icon of a challenge for its goal's level count and the level its best result reached.
std::string_view ChallengeStarIconName(ChallengeResultsSummary const& summary);
// The challenge's required ski passes minus `collected`, 0 when enough are collected or when no
// challenge of the list has the name.
std::uint32_t MissingSkiPassesForChallenge(std::uint64_t collected, std::span<ChallengeInfo const> challenges,
                                           std::string_view name);

// What the markers of the viewed mountain are placed from.
struct map_marker_inputs_t {
    ns_scene::SceneInfo const& info;
    SceneAchievements const& progress;
    std::span<math::Vec4<float> const> top_tricks;
    highlight_t const& highlight;
    float blend = 0.0f;
    bool unlocked = false;     // challenges, lifts, ski passes, star groups and trials only then
    bool multiplayer = false;  // no trick spots, ski passes, star groups or trials; some challenges hidden
    bool all_levels = false;   // the four-level star icons
    std::uint64_t collected = 0;  // ski passes collected on the mountain
    float time = 0.0f;            // session seconds
};
// Adds the markers in their order (trick spots, challenges with their stars or locks, lifts with
// their end dots and locks, ski passes, star groups, hidden trials) to the frame's layers: icons on
// layer 1 with their shadows, stars, locks and labels on layer 2. `marker_size` is the base size s.
void AddMapMarkers(FrameInfo& frame, math::Camera const& camera, wpos_to_mappos_fn const& to_map,
                   math::Vec2<int> screen_px, float marker_size, std::uint32_t language,
                   map_marker_inputs_t const& in);

// One other player of the room where the map shows it: its client uid and its shown position (world).
struct map_participant_t {
    std::uint32_t uid = 0;
    math::Vec3<float> position;
};
// The room's players other than `local_uid` that are shown in the world (their first update made a
// pose), in uid order.
std::vector<map_participant_t> MapParticipants(MultiplayerSession const& session, std::uint32_t local_uid);
// Adds each player's marker on layer 3: "multiplayer_participant_r" 0.03 of the screen width square
// (whatever the zoom) centred on its screen point, in its participant colour moved halfway to white,
// at the page's alpha, without a shadow.
void AddParticipantMarkers(FrameInfo& frame, math::Camera const& camera, wpos_to_mappos_fn const& to_map,
                           math::Vec2<int> screen_px, float alpha, std::span<map_participant_t const> players);

// --- The page's render data.

// An empty record: nothing to draw.
MinimapRenderData MakeEmptyMinimapRenderData();
// Refills `data` for this frame from the session and the page state and adds the page's markers,
// labels and overlays to the frame's 2D layers. Draws nothing (alpha 0, no lines) while the menu is
// closed or on another page, or while the viewed mountain's scene info or unlock state is not in.
void BuildMinimapRenderData(SessionInfo const& info, FrameInfoMutator& frame, MinimapState const& state,
                            MinimapRenderData& data);

}  // namespace game::ns_gamemenu

namespace game {
// The number of lifts and of challenges whose required ski passes c lie in (min(a, b), max(a, b)]:
// what a change of the collected count from a to b unlocks (or locks). (0, 0) when a equals b.
std::pair<std::uint64_t, std::uint64_t> CountItemsBetween(ns_scene::SceneInfo const& info, std::uint64_t a,
                                                          std::uint64_t b);
}  // namespace game
