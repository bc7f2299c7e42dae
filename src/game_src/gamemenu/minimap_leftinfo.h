#pragma once
// The map page's left information panel: a column of laid-out texts at the left edge of the screen,
// the tappable rows among them, the mountain's flag and the sport icons beside results. With nothing
// selected it gives the viewed mountain's overview (name, country and flag, progress, its Mountain
// Score); with a selection, the details of the selected challenge, lift, top-trick spot, the player
// or the hidden ski passes. The map page rebuilds it in every update and keeps it in its state; the
// render data draws it; the update hit-tests its rows.
//
//   s.leftinfo_ = get_leftinfo_trds(info, mutator, s.highlight_, s.highlight_blend_, 0.0f,
//                                   std::move(s.leftinfo_));
//
// The panel slides in from the left while it fades in: its start x and alpha follow the highlight
// blend. Everything is in screen fractions (x right, y down); text sizes are fractions of the screen
// height. Worker thread (the map page's update); the row styles and other configuration values are
// read once per process.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game_src/gamemenu/minimap_challenge_panel.h"
#include "game_src/gamemenu/minimap_state.h"
#include "game_src/session/challenge_result_state.h"
#include "math_src/vec.h"

namespace game {
class MultiplayerSession;
struct ChallengeInfo;
struct SceneAchievements;
struct SceneHeader;
struct SceneProgressStats;
}  // namespace game

namespace game::ns_gamemenu {

// Where the panel's texts go and how they are sized and faded.
struct panel_layout_t {
    std::vector<gfx::TextDrawItem>* texts = nullptr;
    math::Vec2<float> screen{1.0f, 1.0f};  // pixels, each side at least 1
    float alpha = 1.0f;                     // the panel's alpha, multiplies every text's
    std::uint32_t language = 0;             // picks the font of the language where a row asks for it
};

// Lays `text` out with its top left at `cursor` (screen fractions), `size` of the screen height, in
// `font` (replaced by the language's font unless `keep_font`), at the panel alpha times `alpha`. An
// empty text or a size of 0 adds nothing and returns the cursor's x; else the text's right edge.
float AddPanelText(panel_layout_t const& layout, std::u32string_view text, math::Vec2<float> cursor,
                   std::string_view font, math::Vec3<float> colour, bool keep_font, float size, float alpha);
// Each character as a text of its own, centred in a cell size / 3 of the screen height wide, so
// columns of digits line up; a blank leaves its cell empty. Returns (cursor x + count x cell width,
// count).
std::pair<float, std::size_t> AddMonospacedText(panel_layout_t const& layout, std::u32string_view text,
                                                math::Vec2<float> cursor, std::string_view font,
                                                math::Vec4<float> colour, float size, float alpha);

// One challenge as the Mountain Score counts it: its goal (lower is better, sub-kind, whether a
// result only counts as reached), its kept thresholds and the personal best.
struct score_challenge_t {
    bool lower_is_better = false;
    std::uint8_t sub_kind = 0;      // 4: the term counts twice
    bool reached_only = false;      // with lower is better: any best counts as the last threshold
    std::span<float const> thresholds;
    std::optional<float> best;
};
// The challenge's share, before it is weighted by its threshold count: 0 without a best above 0;
// else log10(ratio) x factor + 1, at least 0, where ratio compares the best with the last threshold
// (threshold / best when lower is better, best / threshold otherwise) and factor is 2 when lower is
// better or the sub-kind is 4. A last threshold of 0 or less has no ratio: reached (higher is better)
// gives 1, never reached (lower is better) gives 0.
float MountainScoreTerm(score_challenge_t const& challenge);
// (sum of term x threshold count + ski passes caught + star groups caught) x 1000 / the mountain's
// total, rounded half away from zero, at least 0; 0 when the total is 0.
std::uint64_t MountainScore(std::span<score_challenge_t const> challenges, std::uint64_t skipasses_caught,
                            std::uint64_t stargroups_caught, std::uint64_t total);

// A row of the overview's table of the room's players.
struct multiplayer_row_t {
    std::string name;        // the display name cut or padded with blanks to exactly 10 bytes
    std::uint32_t wins = 0;  // first places in the finished shared challenges
    bool local = false;      // the local player's row
};
// Every participant of the room ("Unknown" for one never named), most wins first; equal counts keep
// the order of the uids.
std::vector<multiplayer_row_t> MultiplayerTableRows(MultiplayerSession const& session);

// Everything the panel is built from, gathered from the session by get_leftinfo_trds.
struct leftinfo_input_t {
    SceneHeader const* viewed = nullptr;                        // null: the panel stays empty
    std::shared_ptr<ns_scene::SceneInfo const> scene_info;      // null while loading: the panel stays empty
    SceneAchievements const* achievements = nullptr;
    bool viewing_loaded = false;        // the viewed mountain is the loaded one
    bool unlocked = false;              // the viewed mountain is open (an unknown answer counts as locked)
    bool multiplayer = false;           // a multiplayer room is active: its table replaces the progress rows
    std::vector<multiplayer_row_t> players;  // the room's table
    bool has_notch = false;
    math::Vec3<float> player_position{};
    float time = 0.0f;                  // session seconds
    math::Vec2<float> screen{1.0f, 1.0f};  // pixels, each side at least 1
    std::uint32_t language = 0;
    std::u32string player_label;        // the local player's name; empty: "You"
    // The highlighted challenge's global leaderboard: none until its rows are in (or without one).
    std::optional<std::vector<global_result_t>> global_results;
    bool global_loading = false;  // signed in, the challenge has a leaderboard, its rows are not in yet
    // The run of the highlighted challenge just finished, when the map opened on it (the top of the
    // session's state stack): the panel shows its result, rewards and "Restart challenge".
    std::optional<challenge_result_state_t> fresh_result;
    // The replay rows: the saved game holds the replay camera, a challenge is running, and the end
    // times of the highlighted challenge's best and last recorded runs (none: no run to replay).
    bool has_replay_cam = false;
    bool challenge_active = false;
    std::optional<float> best_replay_end;
    std::optional<float> last_replay_end;
};

// The panel of this update from `in`; `previous`'s storage is reused.
leftinfo_t BuildLeftInfo(leftinfo_input_t const& in, highlight_t const& highlight, float highlight_blend,
                         leftinfo_t&& previous);
// The same from the session: the viewed mountain (MinimapScene), its scene info from the minimap
// database without waiting, its achievements and the rest of leftinfo_input_t. The second float is
// not used.
leftinfo_t get_leftinfo_trds(SessionInfo const& info, SessionMutator& mutator, highlight_t const& highlight,
                             float highlight_blend, float, leftinfo_t&& previous);

// "  1250 p": the value with no decimals in six columns, a blank and the translated unit.
std::u32string PointsColumnText(float value);
// The value in its unit, six columns wide: "m" halves it (one decimal), "p" none, "s" one decimal,
// "kmh" x 3.6 x 0.5 (one decimal); each followed by a blank and the translated unit. Any other unit:
// empty.
std::u32string ValueWithUnitText(float value, std::string_view unit);
// "T-Bar lift", "Cable car", "Gondola lift", "Platter lift", "Chairlift" by the first of "ankar",
// "cablecar", "egg", "knapp", "sitt" in the sub-type's name (any case), translated; else
// "UnknownLiftType".
std::u32string LiftTypeText(std::string_view subtype_name);

}  // namespace game::ns_gamemenu
