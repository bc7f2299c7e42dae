/*
 * Draws the results screen of a shared challenge that has ended, fading it in over the first half
 * second after its popup opens. DrawMultiplayerResults runs the whole path: ShownRecord picks the
 * record from the session, ChallengeResultRows sorts its members into ranked rows, and the rows
 * are then laid out as a table with two buttons below. The sorting and text functions take the
 * challenge and record as arguments and reach names and win counts through callbacks, so they need
 * no session. Nothing is kept between frames except a box scale read once; the animation follows
 * from the popup's opening time.
 */
#include "game_src/general_handlers/hud/multiplayer_results.h"

#include <algorithm>
#include <array>

#include "game_src/events/event_history.h"
#include "game_src/events/popup_kinds.h"
#include "game_src/frame/frame_info.h"
#include "game_src/frame/frame_layers.h"
#include "game_src/gamemenu/menu_services.h"
#include "game_src/general_handlers/challenges/challenge_goals.h"
#include "game_src/general_handlers/game_texts.h"
#include "game_src/general_handlers/hud/hud_draw.h"
#include "game_src/multiplayer/multiplayer_session.h"
#include "game_src/scene/scene_info.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_state.h"
#include "gfx_src/fonts.h"
#include "gfx_src/text_layout.h"
#include "math_src/remap.h"
#include "misc_src/live_file.h"
#include "util_src/string_util.h"

namespace game {
namespace {

using enum EEvent;
using V2 = math::Vec2<float>;
using V3 = math::Vec3<float>;

constexpr float kFadeIn = 0.5f;  // s for the screen to fade and the rows to close up
constexpr float kTableTop = 0.185f;

// Both tests matter: the sort and the result text dereference `result` for members that pass here,
// so state 1 without a value must count as unfinished.
bool Finished(member_t const& m) {
    return m.state == 1 && m.result.has_value();
}

// The plain-number form of a result: three digits before the point for gates, the trials' sub-kinds
// 3 to 5, distances and pushes of skiers or bears, else five; no decimals for points and pushes.
std::pair<int, unsigned> NumberFormat(ChallengeInfo const& c) {
    // Pushes never show decimals, but their width still depends on the parameter: kind 5 with
    // parameter 1 gives {3, 0}, with parameter 3 {5, 0}. Kind 1 gives {3, 2} unless its parameter
    // is 7, which drops the decimals.
    bool const pushes = c.kind_ == 5;
    bool const narrow = c.kind_ == 1 || (c.is_trial_ != 0 && c.param_ >= 3 && c.param_ <= 5) ||
                        c.kind_ == 4 || (pushes && (c.param_ == 1 || c.param_ == 2));
    bool const points = c.param_ == 7 || c.kind_ == 3 || (c.kind_ == 2 && c.param_ == 0);
    return {narrow ? 3 : 5, points || pushes ? 0u : 2u};
}

// Returns a translation key, not display text. Reasons 0, 2 and 4 share "Failed"; 6 and above fall
// outside the table and give "Unknown".
char const* QuitKey(std::uint8_t reason) {
    static constexpr std::array<char const*, 6> kKeys = {"Failed",  "Surrendered", "Failed",
                                                         "Crashed", "Failed",      "Error"};
    return reason < kKeys.size() ? kKeys[reason] : "Unknown";
}

// The results record to show: the newest ended shared challenge, while its results popup is open.
challenge_record_t const* ShownRecord(SessionInfo const& info, float& opened) {
    // `opened` is written only when a record is returned. The pointer refers into the session's
    // own map, so it must not outlive this use of the session.
    MultiplayerSession const* room = info.session_state_.multiplayer_.get();
    EventHistory const& h = info.event_history_;
    if (!room || !h.IsPopupOpen() || h.OpenPopupKind() != ns_popup::kDuelInvitation)
        return nullptr;
    SceneParticipants const& p = room->participants_;
    if (p.finished_challenges_.empty())
        return nullptr;
    // The list of finished challenges holds only ids, so the record itself has to be looked up and
    // may be absent.
    auto const it = p.challenges_.find(p.finished_challenges_.back());
    if (it == p.challenges_.end())
        return nullptr;
    opened = h.Newest(PopupOpened)->time;
    return &it->second;
}

// A button label on its rounded box: `width` pixels wide (the wider label's), its text's height scaled.
void ResultsButton(SessionInfo const& info, FrameInfoMutator& frame, gfx::TextDrawItem item, float width,
                   float a) {
    V2 const screen = HudScreen(info, frame);
    // The bounds are in pixels while the sprite wants fractions of the screen. Bounds from 100 to
    // 300 with a `width` of 260 give a box from 70 to 330, or 0.07 to 0.33 on a screen 1000 pixels
    // wide.
    math::Vec4<float> const r = item.bounds;
    static V2 const box_scale = misc::live_file::get_vec2("countdown.weapons_rect_scale", {0.0f, 0.0f});
    V2 const centre{0.5f * (r.x + r.z), 0.5f * (r.y + r.w)};
    float const hw = 0.5f * width;
    float const hh = 0.5f * box_scale.y * (r.w - r.y);
    math::Rect<float> const box{(centre.x - hw) / screen.x, (centre.y - hh) / screen.y,
                                (centre.x + hw) / screen.x, (centre.y + hh) / screen.y};
    AddTextureSpriteToLayer(
        frame.frame,
        ns_gamemenu::PickClosestAspectTexture(
            ns_gamemenu::kRoundedSolidBackgrounds.data(),
            ns_gamemenu::kRoundedSolidBackgrounds.data() + ns_gamemenu::kRoundedSolidBackgrounds.size(), box,
            screen.x, screen.y),
        box, {1.0f, 1.0f, 1.0f, 0.2f * a}, 2, 0.0f, {0.0f, 0.0f, 1.0f, 1.0f});
    frame.frame.layers_[3].texts.push_back(std::move(item));
}

// "Restart Challenge" and "Back to game" at the bottom; both boxes take the wider one's width.
void DrawButtons(SessionInfo const& info, FrameInfoMutator& frame, float a) {
    // A label's size is known only once it has been laid out, so both texts are added first,
    // measured, taken out again and put back together with their boxes.
    auto& texts = frame.frame.layers_[3].texts;
    std::size_t const before = texts.size();
    AddHudTextInFont(info, frame, ns_game_texts::Translate("Restart Challenge"), "staatliches", 3, 0,
                     kCentred, {0.3f, 0.9f}, 0.05f, {1.0f, 1.0f, 1.0f}, a);
    AddHudTextInFont(info, frame, ns_game_texts::Translate("Back to game"), "staatliches", 3, 0, kCentred,
                     {0.7f, 0.9f}, 0.05f, {1.0f, 1.0f, 1.0f}, a);
    // The code below takes exactly two new items; with any other number the labels stay as they
    // were added, without boxes.
    if (texts.size() != before + 2)
        return;
    static V2 const box_scale = misc::live_file::get_vec2("countdown.weapons_rect_scale", {0.0f, 0.0f});
    // The items are moved out before the resize, which would otherwise destroy them; ResultsButton
    // appends each one again.
    std::array<gfx::TextDrawItem, 2> items = {std::move(texts[before]), std::move(texts[before + 1])};
    texts.resize(before);
    float width = 0.0f;
    for (auto const& item : items)
        width = std::max(width, box_scale.x * (item.bounds.z - item.bounds.x));
    for (auto& item : items)
        ResultsButton(info, frame, std::move(item), width, a);
}

}  // namespace

// A finished member gets the formatted value, one in state 2 the translated reason for quitting,
// with a missing reason read as 0 ("Failed"). Anyone else gets an empty text.
std::u32string ChallengeResultText(ChallengeInfo const& challenge, member_t const& member) {
    if (Finished(member)) {
        auto const [width, decimals] = NumberFormat(challenge);
        return ns_texts::ChallengeValueToText(challenge.kind_, challenge.param_, width, decimals,
                                              *member.result);
    }
    if (member.state == 2)
        return ns_game_texts::Translate(QuitKey(member.reason.value_or(0)));
    return {};
}

std::vector<ChallengeResultRow> ChallengeResultRows(ChallengeInfo const& challenge,
                                                    challenge_record_t const& record,
                                                    result_row_names_t const& names) {
    // Works on a copy, so the session's record keeps its order.
    std::vector<member_t> members = record.members;
    // Finished members must come first: the first sort dereferences results, and the ranking below
    // expects equal results side by side. Stable sorting keeps tied members in the record's order.
    auto const unfinished = std::stable_partition(members.begin(), members.end(), Finished);
    bool const lower_better = IsLowerBetter(challenge);
    std::stable_sort(members.begin(), unfinished, [lower_better](member_t const& a, member_t const& b) {
        return lower_better ? *a.result < *b.result : *a.result > *b.result;
    });
    std::stable_sort(unfinished, members.end(), [](member_t const& a, member_t const& b) {
        return a.running_result.value_or(-1e30f) > b.running_result.value_or(-1e30f);
    });

    std::vector<ChallengeResultRow> rows;
    rows.reserve(members.size());
    int rank = 0;
    std::optional<float> previous;
    for (member_t const& m : members) {
        bool const ranked = Finished(m);
        // Equal results share a rank and the next different one takes the following number: 10,
        // 10, 12 with lower better rank 1, 1, 2. The comparison uses the exact values, so two
        // results that print alike can still rank apart.
        if (ranked && (!previous || *m.result != *previous)) {
            ++rank;
            previous = m.result;
        }
        // Unranked rows carry the last rank given, or 0 if nobody finished, so `ranked` must be
        // checked before `rank` is shown. Either callback may be empty; the name then falls back
        // to an untranslated "Unknown" and the wins to 0.
        rows.push_back(ChallengeResultRow{
            .rank = rank,
            .ranked = ranked,
            .name = m.uid == names.local_uid ? ns_game_texts::Translate("You")
                    : names.name             ? names.name(m.uid)
                                             : std::u32string(U"Unknown"),
            .result_text = ChallengeResultText(challenge, m),
            .wins = names.wins ? names.wins(m.uid) : 0,
        });
    }
    return rows;
}

// Row spacing as a fraction of the screen height, `e` seconds after opening: 0.1 at the start,
// 0.0725 at 0.25 s, and 0.045 from 0.5 s on.
float ResultsRowStep(float e) {
    return math::remap_clamped(e, 0.0f, kFadeIn, 0.1f, 0.045f);
}

void DrawMultiplayerResults(SessionInfo const& info, FrameInfoMutator& frame) {
    float opened = 0.0f;
    challenge_record_t const* record = ShownRecord(info, opened);
    if (!record || !info.scene_info_)
        return;
    // The index came from a peer's report: it must name a challenge of this scene.
    auto const& challenges = info.scene_info_->challenges_;
    if (record->challenge_index >= challenges.size())
        return;
    ChallengeInfo const& c = challenges[record->challenge_index];
    // The session exists here, because ShownRecord returns no record without one.
    MultiplayerSession const& room = *info.session_state_.multiplayer_;
    float const e = info.time_ - opened;
    float const a = math::remap_clamped(e, 0.0f, kFadeIn, 0.0f, 1.0f);
    V3 const white{1.0f, 1.0f, 1.0f};

    // The title slides down as it fades in, from y = -0.06 to 0.04.
    AddHudTextInFont(info, frame, c.name_u32_, "contrailone", 2, 0, kTopLeft,
                     {0.1f, 0.04f - 0.1f * (1.0f - a)}, 0.1f, white, a, {0, 4});
    AddHudTextInFont(info, frame, GetChallengeDescription(c), "staatliches", 2, 0, kTopLeft, {0.105f, 0.135f},
                     0.035f, white, a, {0, 1});
    // The right edge follows the fade, so the line grows from the left side across the full width.
    AddNamedQuadToLayer(frame.frame, "loadingline_rgba", {0.0f, 0.8f, a, 0.88f}, 2, a, 0.0f,
                        {0.0f, 0.0f, 1.0f, 1.0f});

    // The callbacks hold `room` by reference, which is fine because `names` is used only within
    // this call. A member without a placement entry has 0 wins.
    result_row_names_t const names{
        .local_uid = room.participants_.local_id_,
        .name = [&](client_uid_t uid) { return room.participants_.get_name_u32(uid); },
        .wins =
            [&](client_uid_t uid) {
                auto const it = room.placements_.find(uid);
                return it == room.placements_.end() ? 0 : static_cast<int>(it->second.first);
            },
    };
    std::vector<ChallengeResultRow> const rows = ChallengeResultRows(c, *record, names);

    float const h = ResultsRowStep(e);
    constexpr std::array<float, 4> kColumns = {0.1f, 0.15f, 0.5f, 0.7f};
    auto const row = [&](std::array<std::u32string, 4> const& cells, float y, V3 colour) {
        for (std::size_t i = 0; i < cells.size(); ++i)
            AddHudText(info, frame, cells[i], "contrailone", 3, 0, kTopLeft, {kColumns[i], y}, 0.04f, colour,
                       a, {0, 1});
    };
    // The heading and the rows all hang on `h`, so the table closes up as a whole. Once settled,
    // the heading is at 0.1985 and the first row at 0.248.
    float y = kTableTop + 0.3f * h;
    // "#" stays as it is in every language.
    row({U"#", ns_game_texts::Translate("Name"), ns_game_texts::Translate("Result"),
         ns_game_texts::Translate("Total wins")},
        y, white);
    y += 1.1f * h;
    for (ChallengeResultRow const& r : rows) {
        // Reddish for members without a rank, and a slightly brighter tone for everyone sharing
        // first place.
        V3 const colour = !r.ranked     ? V3{1.0f, 0.75f, 0.75f}
                          : r.rank == 1 ? V3{1.0f, 1.0f, 0.95f}
                                        : V3{0.95f, 0.95f, 0.95f};
        row({r.ranked ? util::to_u32string_number(0, 0, '.', static_cast<float>(r.rank))
                      : std::u32string(U"-"),
             r.name, r.result_text, util::to_u32string_number(0, 0, '.', static_cast<float>(r.wins))},
            y, colour);
        y += h;
    }
    // The dark backing goes into layer 2 and the table's text into layer 3, so it need not be
    // added before the rows. The button boxes share layer 2 and are added after it.
    AddTextureSpriteToLayer(frame.frame, "glyph_gradient_square_variant0_r", {0.0f, kTableTop, 1.0f, 1.0f},
                            {0.0f, 0.0f, 0.05f, 0.5f * a}, 2, 0.0f, {0.0f, 0.0f, 1.0f, 1.0f});
    DrawButtons(info, frame, a);
}

}  // namespace game
