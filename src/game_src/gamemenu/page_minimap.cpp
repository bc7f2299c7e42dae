/*
 * Runs the map page of the menu: Update turns touches, cursor and controller input into a viewed
 * mountain, a selection and a camera, and CreateRenderData and Render draw the result. Each update
 * reads the viewed scene without waiting for loads, rebuilds the frame's buttons, lets them take
 * the input first, then handles map selection and gestures, and finally eases the values that are
 * drawn. MinimapState carries all of it between updates, and the shared handled flag stops one tap
 * from acting twice. Trips, menu closing and mountain switches go out through the session mutator,
 * mostly as events.
 */
#include "game_src/gamemenu/page_minimap.h"

#include <cmath>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>

#include "game_src/events/event_history.h"
#include "game_src/frame/frame_info.h"
#include "game_src/frame/frame_layers.h"
#include "game_src/gamemenu/detail/menu_page_impl.h"
#include "game_src/gamemenu/detail/minimap_page_detail.h"
#include "game_src/gamemenu/menu_services.h"
#include "game_src/gamemenu/minimap_leftinfo.h"
#include "game_src/gamemenu/minimap_page_rules.h"
#include "game_src/gamemenu/minimap_render_util.h"
#include "game_src/gamemenu/named_pages.h"
#include "game_src/general_handlers/fog_of_war_handler.h"
#include "game_src/general_handlers/game_texts.h"
#include "game_src/general_handlers/general_handler_load_params.h"
#include "game_src/globals.h"
#include "game_src/player/player_state.h"
#include "game_src/render_passes/minimap_draw.h"
#include "game_src/render_passes/minimap_screenshots_draw.h"
#include "game_src/saves/saved_game_holder.h"
#include "game_src/saves/scene_achievements.h"
#include "game_src/scene/minimap.h"
#include "game_src/scene/scene_info.h"
#include "game_src/general_handlers/igeneral_handler.h"
#include "game_src/general_handlers/tricks/trick_names.h"
#include "game_src/loading/travel_to_world_place.h"
#include "game_src/player/player_state.h"
#include "game_src/saves/preferences_local.h"
#include "game_src/saves/saved_game_holder.h"
#include "game_src/saves/scene_achievement_stats.h"
#include "game_src/saves/scene_unlocker.h"
#include "game_src/scene/minimap.h"
#include "game_src/scene/scene_info.h"
#include "game_src/scene/scene_sampling.h"
#include "game_src/session/game_data.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_mutator.h"
#include "game_src/session/session_state.h"
#include "game_src/update_context.h"
#include "gfx_src/text_layout.h"
#include "kestel_src/input_state.h"
#include "loc_src/languages.h"
#include "math_src/remap.h"
#include "util_src/exception.h"
#include "util_src/log.h"
#include "util_src/string_util.h"

namespace game::ns_gamemenu {

// The member definitions of the base template come from menu_page_impl.h, so they are instantiated
// here once for this page's state and render data types.
template class MenuPage<MapPageState, MinimapRenderData>;

// Both helpers sit behind shared pointers because Update, CreateRenderData and Render are const:
// they can still fill the cache and the screenshot store through the pointers, which themselves
// stay unchanged.
GameMenuRenderer_MinimapModern::GameMenuRenderer_MinimapModern()
    : MenuPage("minimap"),
      gl_cache_(std::make_shared<MinimapGLCache>()),
      screenshots_(std::make_shared<ns_minimapscreenshots::ScreenshotStore>()) {}

namespace {

using namespace detail;

using kestel::einput_phase;
using math::Vec2;
using math::Vec3;
using math::Vec4;

// The two colours, as red, green, blue and alpha, that the lower centre button's label eases
// toward: grey when the chosen case asks for it, accent otherwise.
constexpr Vec4<float> kAccent{1.0f, 0.9f, 0.7f, 1.0f};
constexpr Vec4<float> kGrey{0.5f, 0.5f, 0.5f, 1.0f};
constexpr std::int32_t kLowerCenterId = 1;
// Shared by the next and the previous button, so the id alone does not tell the two apart; their
// labels, areas and actions do.
constexpr std::int32_t kSideButtonId = 2;
constexpr std::int32_t kLockMessageId = 3;

// Condenses the raw input into one snapshot for this update. It also writes the press time into
// the state, which a later release is measured against, so it has to run on the update in which a
// press begins. The tap flag reflects the handled flag as it was at this moment; later steps that
// consume input do not reset it, which is why the users of a tap check handled again.
page_input_t ReadInput(SessionInfo const& info, kestel::input_state const& input, MinimapState& s,
                       inputhandled_t const& handled) {
    page_input_t in;
    in.pointer = input.primary_touch_rel.pos;
    in.pointer_phase = input.primary_phase;
    bool const pressed = in.pointer_phase == einput_phase::began || in.pointer_phase == einput_phase::began_ended;
    // On a new press the previous position does not belong to the same drag, so the movement is
    // reported as zero instead of a jump across the map.
    in.pointer_delta = pressed ? Vec2<float>{} : input.primary_touch_rel.pos - input.primary_touch_rel.prev_pos;
    if (pressed)
        s.last_press_time_ = info.time_;
    in.cursor = info.game_data_.menu_cursor_;
    in.click = info.game_data_.menu_cursor_click_;
    // Two ways lead to a tap: a touch released less than kTapSeconds after it began, or a cursor
    // click in state 4, for which the touch phase and press time play no part. A longer touch ends
    // without a tap, so dragging the map does not select anything.
    in.tap = handled.handled == 0 &&
             ((in.pointer_phase == einput_phase::ended && info.time_ - s.last_press_time_ < kTapSeconds) ||
              in.click == 4);
    in.controller = kestel::is_controller_active(input);
    in.confirm = in.controller && (Released(input, kestel::keys::pad_a) || Released(input, kestel::keys::pad_x));
    return in;
}

// The menu's screen size with fractions cut off, because the camera helpers take whole pixels.
Vec2<int> ScreenPixels(SessionInfo const& info) {
    Vec2<float> const s = MenuScreenSize(info);
    return {static_cast<int>(s.x), static_cast<int>(s.y)};
}

Vec3<float> Mid(std::pair<Vec3<float>, Vec3<float>> const& gate) { return (gate.first + gate.second) * 0.5f; }

// --- Buttons and their actions

void CloseMenu(SessionInfo const& info, SessionMutator& mutator, float time) {
    GameEvent e;
    MakeEventMenuClosed(e, info.event_history_, time);
    mutator.event_history_.PushEvent(std::move(e));
}

// Raises a stored counter by one. A key that is not there yet counts as 0, so the first call
// stores 1.
void CountPreference(SessionMutator& mutator, std::string_view key) {
    mutator.preferences_local_.SetInt(key, static_cast<std::int64_t>(mutator.preferences_local_.GetUInt(key, 0)) + 1);
}

// After a trip: the selection cleared, the saved camera restored and the trip announced.
void EndTrip(SessionInfo const& info, SessionMutator& mutator, MinimapState& s) {
    s.highlight_ = {};
    s.cam_target_ = s.cam_saved_;
    mutator.event_history_.PushEmptyAt(EEvent::TripChosen, kNoEventPosition, info.time_);
}

// Builds the action for the lower centre button as a closure. It copies the scene index and the
// shared scene info, so it does not depend on the view that made it. The selected lift, challenge
// or ski pass is read from the state when the action runs, and value() throws if it is gone; the
// button is therefore rebuilt on each update from the selection that is current then.
leftinfo_button_t::action_fn LowerAction(ELowerAction kind, page_view_t const& v, float now) {
    using S = SessionInfo;
    using M = SessionMutator;
    using H = std::optional<highlight_t>;
    std::uint64_t const scene = v.index;
    std::shared_ptr<ns_scene::SceneInfo const> const si = v.info;
    switch (kind) {
        // None and Nothing differ for HitButtons. An empty function is skipped, so the tap goes on
        // to the map below, while the do-nothing function counts as a hit, plays the click and
        // uses up the tap.
        case ELowerAction::None: return {};
        case ELowerAction::Nothing: return [](S const&, M&, MinimapState&, H&) {};
        case ELowerAction::TravelMountain:
            // All three place arguments stay empty, so the trip names the mountain and no
            // particular challenge, lift or ski pass on it.
            return [scene](S const& info, M& m, MinimapState& s, H&) {
                s.highlight_ = {};
                TravelToWorldPlace(ESceneBuildQuality::GQ3, info, m, scene, std::nullopt, std::nullopt, std::nullopt);
            };
        case ELowerAction::RideLift:
            // The lift index has to be read before EndTrip, which clears the selection it comes
            // from. The challenge and ski pass trips below follow the same order.
            return [scene, si](S const& info, M& m, MinimapState& s, H&) {
                std::size_t const lift = s.highlight_.get_lidx(*si).value();
                TravelToWorldPlace(ESceneBuildQuality::GQ3, info, m, scene, std::nullopt, lift, std::nullopt);
                CountPreference(m, "lift_enters_from_minimap");
                EndTrip(info, m, s);
            };
        case ELowerAction::GoChallenge:
            return [scene, si](S const& info, M& m, MinimapState& s, H&) {
                std::size_t const c = s.highlight_.get_cidx(*si).value();
                TravelToWorldPlace(ESceneBuildQuality::GQ3, info, m, scene, c, std::nullopt, std::nullopt);
                CountPreference(m, "challenge_enters_from_minimap");
                EndTrip(info, m, s);
            };
        case ELowerAction::GoSkipass:
            return [scene, si](S const& info, M& m, MinimapState& s, H&) {
                std::size_t const p = s.highlight_.get_skipass_idx(*si).value();
                TravelToWorldPlace(ESceneBuildQuality::GQ3, info, m, scene, std::nullopt, std::nullopt, p);
                CountPreference(m, "challenge_enters_from_minimap");
                EndTrip(info, m, s);
            };
        case ELowerAction::PinLiftStart:
            // The pin goes to the first point of the lift's curve; at() throws if the curve has
            // none. Closing the menu afterwards takes the player straight back to the game with
            // the pin set.
            return [si, now](S const& info, M& m, MinimapState& s, H&) {
                auto const& lift = si->lifts_.at(s.highlight_.get_lidx(*si).value());
                PlacePin(m, s, lift.linear_curve_.at(0), info.time_);
                CloseMenu(info, m, now);
            };
        case ELowerAction::PinChallengeStart:
        case ELowerAction::PinChallengeStartStay:
            // Both challenge variants pin the middle of the first gate. They differ in the
            // captured close flag alone: the Stay variant leaves the map open.
            return [si, now, close = kind == ELowerAction::PinChallengeStart](S const& info, M& m, MinimapState& s,
                                                                              H&) {
                auto const& c = si->challenges_.at(s.highlight_.get_cidx(*si).value());
                PlacePin(m, s, Mid(c.gates_.at(0)), info.time_);
                if (close)
                    CloseMenu(info, m, now);
            };
        case ELowerAction::BackAfterFinish:
            return [now](S const& info, M& m, MinimapState& s, H&) {
                CloseMenu(info, m, now);
                s.highlight_ = {};
                s.cam_target_ = s.cam_saved_;
            };
        case ELowerAction::BackToGame:
            return [now](S const& info, M& m, MinimapState&, H&) { CloseMenu(info, m, now); };
    }
    // Reached for a value outside the enumerators handled above; the empty function makes the
    // button inert.
    return {};
}

// Reduces the view and the selection to plain facts, so that ChooseLowerCenterCase and
// LowerCenterShown can decide without touching scene data. The lift, challenge and pass parts stay
// unset unless the selection has one.
lower_center_situation_t LowerCenterSituation(page_view_t const& v, highlight_t const& h) {
    ns_scene::SceneInfo const& si = *v.info;
    SceneAchievements const& a = *v.achievements;
    lower_center_situation_t s{.here = v.here, .unlocked = v.unlocked, .passes = v.stats.earned_total_,
                               .player = h.player_};
    // Negative requirements count as zero. Without the clamp, -1 would turn into the largest
    // unsigned value and could not be met by any number of passes.
    auto const req = [](std::int32_t r) { return static_cast<std::uint64_t>(std::max(r, 0)); };
    if (auto const l = h.get_lidx(si)) {
        auto const& lift = si.lifts_[*l];
        // Several lifts may carry the same name, and rides are counted per name, so the
        // requirement of the first lift with that name is passed along as well. The search finds
        // at least the selected lift itself, which makes dereferencing the result valid.
        auto const first = std::find_if(si.lifts_.begin(), si.lifts_.end(),
                                        [&lift](auto const& other) { return other.name_ == lift.name_; });
        s.lift = lower_center_situation_t::lift_t{
            .required = req(lift.required_skipasses_),
            .first_same_required = req(first->required_skipasses_),
            .rides = SceneAchievements::GetUIntOrDefault(a.liftname_to_num_rides_, lift.name_, 0)};
    }
    if (auto const c = h.get_cidx(si)) {
        ChallengeInfo const& ch = si.challenges_[*c];
        s.challenge = lower_center_situation_t::challenge_t{
            .required = req(ch.required_skipasses_),
            .starts = SceneAchievements::GetUIntOrDefault(a.cname_to_num_starts_, ch.name_, 0),
            .trial = ch.is_trial_ != 0,
            .from_finish = h.from_finish_};
    }
    if (auto const p = h.get_skipass_idx(si)) {
        s.pass_ok = SceneAchievements::ContainsName(a.stars_catched_, si.skipasses_[*p].name_);
        s.pass_travels = si.skipasses_[*p].warp_.has_value();
    }
    return s;
}

// Updates the one button that lives on between updates, since its opacity and colour are eased
// from their last values, and puts a copy first in the frame's list. Being first, it wins over any
// later button that overlaps it.
void BuildLowerCenterButton(SessionInfo const& info, page_view_t const& v, MinimapState& s) {
    leftinfo_button_t& b = s.lower_center_button_;
    b.action_ = {};
    b.id_ = kLowerCenterId;
    b.rect_ = {0.25f, 0.78f, 0.75f, 0.98f};
    // The share of the colour gap closed in this update. At a step of 0.02 s it is 0.2; from 0.1 s
    // on it is capped at 1, because a larger share would overshoot the target colour.
    float const rate = std::min(10.0f * info.step_, 1.0f);
    lower_center_situation_t const situation = LowerCenterSituation(v, s.highlight_);
    // The fade moves by 0.1 per update, so it takes about ten updates from hidden to full.
    // HitButtons ignores anything below 0.99, hence a button that is still fading in or already
    // fading out cannot be pressed.
    b.alpha_ = std::clamp(b.alpha_ + (LowerCenterShown(situation) ? 0.1f : -0.1f), 0.0f, 1.0f);
    lower_center_case_t const c = ChooseLowerCenterCase(situation);
    // With keep_label set, the text and colour of the last case stay as they are. Otherwise an
    // empty key clears the text but leaves the colour, and a count goes before a name when the
    // text is formatted.
    if (!c.keep_label) {
        if (c.key.empty())
            b.label_.clear();
        else if (c.count)
            b.label_ = FormatText(ns_game_texts::Translate(c.key), {util::to_u32string_u64(*c.count)});
        else if (c.name)
            b.label_ = FormatText(ns_game_texts::Translate(c.key), {v.header->displayname_u32_});
        else
            b.label_ = ns_game_texts::Translate(c.key);
        if (!c.key.empty()) {
            Vec4<float> const target = c.grey ? kGrey : kAccent;
            b.color_ = b.color_ + (target - b.color_) * rate;
        }
    }
    b.action_ = LowerAction(c.action, v, info.time_);
    s.frame_buttons_.push_back(b);
}

// Leaves the selection behind, asks for the new mountain by an event and moves the slide target
// one step in the given direction. The view read at the start of this update does not change; the
// event takes effect when the viewed scene is read again. The stored time drives the fade-in of
// the pictures in CreateRenderData.
void SwitchMountain(SessionInfo const& info, SessionMutator& mutator, MinimapState& s, std::uint64_t to, float step) {
    s.last_switch_time_ = info.time_;
    s.highlight_ = {};
    change_viewed_scene_func(info, mutator, to);
    s.slide_target_ += step;
}

void BuildSideButtons(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const& input,
                      page_view_t const& v, MinimapState& s, inputhandled_t& handled) {
    // A target equal to the viewed index means there is no other mountain to go to on that side,
    // and the button is left out.
    auto const [next, previous] = SideButtonTargets(s.visible_scenes_, v.index);
    // The buttons make room for a selection: their left edge moves to the screen's right edge
    // while they fade. At a blend of 0.5 it is at 0.9 with opacity 0.5; at 1 the area has no width
    // left. They stop taking taps as soon as the blend passes 0.01.
    float const x0 = math::remap_clamped(s.highlight_blend_, 0.0f, 1.0f, 0.8f, 1.0f);
    float const alpha = std::clamp(1.0f - s.highlight_blend_, 0.0f, 1.0f);
    auto switch_to = [](std::uint64_t to, float step) {
        return [to, step](SessionInfo const& i, SessionMutator& m, MinimapState& st, std::optional<highlight_t>&) {
            SwitchMountain(i, m, st, to, step);
        };
    };
    if (next != v.index)
        s.frame_buttons_.push_back({.id_ = kSideButtonId, .label_ = ns_game_texts::Translate("Next mountain"),
                                    .rect_ = {x0, 0.725f, 1.0f, 0.85f}, .alpha_ = alpha,
                                    .action_ = switch_to(next, 1.0f)});
    if (previous != v.index)
        s.frame_buttons_.push_back({.id_ = kSideButtonId, .label_ = ns_game_texts::Translate("Prev mountain"),
                                    .rect_ = {x0, 0.85f, 1.0f, 0.975f}, .alpha_ = alpha,
                                    .action_ = switch_to(previous, -1.0f)});
    // The shoulder button does the same as a tap on the next button. Marking the input handled
    // here, before HitButtons runs, keeps a tap in the same update from triggering a second
    // action.
    if (handled.handled == 0 && kestel::is_controller_active(input) && next != v.index &&
        Released(input, kestel::keys::pad_right_shoulder)) {
        handled.handled = 1;
        SwitchMountain(info, mutator, s, next, 1.0f);
    }
}

void BuildLockMessage(SessionInfo const& info, page_view_t const& v, MinimapState& s) {
    // An unlock state that is not known yet also arrives here as not unlocked, so the box is
    // pushed for it too, with whatever text the requirements give.
    if (v.here || v.unlocked)
        return;
    // The requirement comes from the scene infos the database already holds: the page never waits
    // for a load on the frame path; while the previous mountain is still loading the text is empty.
    std::u32string text;
    if (auto const req = get_unlock_requirements_original(info, *v.header, info.context_.minimap_database_, false);
        req && req->skipasses_left_ > 0 && !req->previous_displayname_.empty()) {
        text = FormatText(ns_game_texts::Translate("You need {} more ski passes on {} to unlock"),
                          {util::to_u32string_u64(req->skipasses_left_), req->previous_displayname_});
        while (!text.empty() && text.back() == U'\n')
            text.pop_back();
    }
    // Has no action, so HitButtons passes over it and a tap on the message still reaches the map.
    s.frame_buttons_.push_back({.id_ = kLockMessageId, .label_ = std::move(text), .rect_ = {0.25f, 0.0f, 0.75f, 0.25f},
                                .alpha_ = 1.0f});
}

// The label as a log shows it: ASCII kept, anything else as '?'.
std::string LogText(std::u32string_view text) {
    std::string out;
    for (char32_t c : text)
        out.push_back(c < 128 ? static_cast<char>(c) : '?');
    return out;
}

// Lists the parts of a selection for the log, joined by "and": challenge 3 together with lift 1
// gives "challenge 3 and lift 1". Indices are printed as stored, without a look into the scene.
std::string DescribeHighlight(highlight_t const& h) {
    std::string out;
    auto add = [&out](std::string_view what, std::optional<std::size_t> index) {
        out += out.empty() ? "" : " and ";
        out += what;
        if (index)
            out += " " + std::to_string(*index);
    };
    if (h.player_)
        add("the player", std::nullopt);
    if (h.cidx_)
        add("challenge", *h.cidx_);
    if (h.lidx_)
        add("lift", *h.lidx_);
    if (h.fidx_)
        add("top-trick spot", *h.fidx_);
    if (h.skipass_idx_)
        add("ski pass", *h.skipass_idx_);
    return out.empty() ? "nothing" : out;
}

// All four edges count as inside. The two side buttons meet at y = 0.85, where both match; the
// next button is earlier in the list and gets the tap.
bool Inside(math::Rect<float> const& r, Vec2<float> p) {
    return p.x >= r.x0 && p.x <= r.x1 && p.y >= r.y0 && p.y <= r.y1;
}

// The first button hit by a tap (or the cursor's confirm) that has an action runs it.
std::optional<highlight_t> HitButtons(SessionInfo const& info, SessionMutator& mutator, page_input_t const& in,
                                      MinimapState& s, inputhandled_t& handled) {
    std::optional<highlight_t> next;
    // Works on a copy because an action receives the whole state and may change the list, which
    // would invalidate a loop over the original.
    std::vector<leftinfo_button_t> const buttons = s.frame_buttons_;
    for (leftinfo_button_t const& b : buttons) {
        if (handled.handled != 0 || b.alpha_ < 0.99f)
            continue;
        // A cursor click also sets the tap flag, so the phase check is needed to keep the touch
        // position out of that case; the click is tested against the cursor instead.
        bool const hit = (in.tap && in.pointer_phase == einput_phase::ended && Inside(b.rect_, in.pointer)) ||
                         (in.click == 4 && Inside(b.rect_, in.cursor));
        if (!hit || !b.action_)
            continue;
        LOG_I << "Map button:" << LogText(b.label_);
        // An action can hand a new selection back through next, which Update then frames and
        // stores. Actions that change the state's selection directly leave next empty. Once
        // handled is set, the remaining buttons are skipped.
        b.action_(info, mutator, s, next);
        mutator.PlayMenuClick(info.time_);
        handled.handled = 1;
    }
    return next;
}

// --- Selection

highlight_t PickAt(page_view_t const& v, MinimapState const& s, Vec2<float> at, bool multiplayer) {
    // Projects every pickable place to the screen with the camera as currently drawn, not its
    // target, and keeps the nearest one of each kind. The slots are 0 player, 1 challenge, 2 lift,
    // 3 top-trick spot and 4 ski pass; ChooseTapSelection makes the final choice among them. On
    // equal distances the earlier entry stays.
    ns_scene::SceneInfo const& si = *v.info;
    SceneAchievements const& a = *v.achievements;
    math::Camera const camera = ns_minimap::MakeMinimapCamera(v.screen_px, s.cam_current_);
    auto distance = [&](Vec3<float> world) { return math::length(ToScreen(camera, v, world) - at); };
    pick_candidates_t c;
    auto consider = [&](std::size_t kind, std::size_t index, Vec3<float> world) {
        float const d = distance(world);
        if (d < c[kind].distance)
            c[kind] = {d, index};
    };
    if (v.here)
        consider(0, 0, v.player);
    for (std::size_t i = 0; i < si.challenges_.size(); ++i) {
        ChallengeInfo const& ch = si.challenges_[i];
        // A trial can be picked only after its name is among the discovered ones, in multiplayer
        // as well.
        bool pickable = ch.is_trial_ == 0 || SceneAchievements::ContainsName(a.cname_to_discovered_, ch.name_);
        std::uint8_t const mode = ch.multiplayer_mode_;
        if (!multiplayer)
            pickable = pickable && mode != 2;
        else
            pickable = pickable && (mode == 2 || mode == 3 ||
                                    ((mode < 1 || mode > 3) &&
                                     ((ch.is_trial_ != 0 && ch.subtype_ >= 351 && ch.subtype_ <= 354) ||
                                      (ch.is_trial_ == 0 && ch.kind_ == 1))));
        if (pickable && !ch.gates_.empty())
            consider(1, i, Mid(ch.gates_[0]));
    }
    // A lift is picked by the middle point of its curve: with 5 points that is index 2, with 4
    // points also index 2. A lift without points is skipped, since there would be nothing to
    // index.
    for (std::size_t i = 0; i < si.lifts_.size(); ++i)
        if (!si.lifts_[i].linear_curve_.empty())
            consider(2, i, si.lifts_[i].linear_curve_[si.lifts_[i].linear_curve_.size() / 2]);
    if (!multiplayer) {
        SceneAchievements::spots_t const spots = a.TopFiveTricks();
        for (std::size_t i = 0; i < spots.size(); ++i)
            consider(3, i, {spots[i].x, spots[i].y, spots[i].z});
        for (std::size_t i = 0; i < si.skipasses_.size(); ++i)
            if (SceneAchievements::ContainsName(a.stars_catched_, si.skipasses_[i].name_))
                consider(4, i, si.skipasses_[i].pos_);
    }
    return ChooseTapSelection(c);
}

// With something selected, a tap anywhere on the map only drops the selection and sends the camera
// back to where it was saved; picking another place takes a second tap. With nothing selected, a
// tap that finds nothing leaves the input unhandled and makes no sound.
void TapSelection(SessionInfo const& info, SessionMutator& mutator, page_view_t const& v, page_input_t const& in,
                  highlight_t const& previous, highlight_t& next, MinimapState& s, inputhandled_t& handled) {
    if (handled.handled != 0 || !(in.tap || in.confirm))
        return;
    if (previous.has_value()) {
        next = {};
        s.cam_target_ = s.cam_saved_;
        handled.handled = 1;
        mutator.PlayMenuSound(info.time_, "menu_click1", 1.0f);
        return;
    }
    next = PickAt(v, s, in.confirm ? in.cursor : in.pointer, info.session_state_.multiplayer_ != nullptr);
    if (next != previous) {
        handled.handled = 1;
        mutator.PlayMenuSound(info.time_, "menu_click1", 1.0f);
    }
}

// The world points a selection is framed by; empty for no selection.
std::vector<Vec3<float>> FramingPoints(page_view_t const& v, MinimapState const& s, highlight_t const& h) {
    ns_scene::SceneInfo const& si = *v.info;
    std::vector<Vec3<float>> points;
    // The first matching kind decides, in the order challenge, lift, trick spot, player, ski pass.
    // A challenge shown after its finish is framed by the ridden track if there is one; otherwise
    // its beamlight gates are used, or its plain gates when it has none of those.
    if (auto const c = h.get_cidx(si)) {
        ChallengeInfo const& ch = si.challenges_[*c];
        if (h.from_finish_ && !s.track_points_.empty())
            points = s.track_points_;
        else
            for (auto const& gate : ch.beamlight_gates_.empty() ? ch.gates_ : ch.beamlight_gates_)
                points.push_back(Mid(gate));
    } else if (auto const l = h.get_lidx(si)) {
        points = si.lifts_[*l].linear_curve_;
    } else if (auto const f = h.fidx_) {
        SceneAchievements::spots_t const spots = v.achievements->TopFiveTricks();
        // The list of spots is fetched anew here, so the stored index is checked against its
        // present length.
        if (*f < spots.size())
            points.push_back({spots[*f].x, spots[*f].y, spots[*f].z});
    } else if (h.player_) {
        points.push_back(v.player);
    } else if (auto const p = h.get_skipass_idx(si)) {
        points.push_back(si.skipasses_[*p].pos_);
    }
    return points;
}

// Saves the camera as it is drawn now, for the way back, and aims the target at the selection.
// Without points both cameras stay untouched, so the return target that TapSelection sets when
// clearing a selection is not overwritten.
void FrameHighlight(page_view_t const& v, MinimapState& s, highlight_t const& next) {
    std::vector<Vec3<float>> const points = FramingPoints(v, s, next);
    if (points.empty())
        return;
    s.cam_saved_ = s.cam_current_;
    s.cam_target_ = ns_minimap::zoom_to_points_by_fov(v.screen_px, s.cam_current_, MinimapLimits().fov_range, points,
                                                      v.to_map);
}

// --- Track, fog, viewed-mountain events

void RebuildTrack(SessionInfo const& info, MinimapState& s) {
    // The track is rebuilt just on the updates that open the menu, change the page or show the
    // loading screen, and stays fixed between them. It holds the player samples since the latest
    // start event, leaving out the first half second: a start at 12.0 s takes samples from 12.5 s
    // on. The smoothed line is then raised by one unit.
    FrameEvents const& fe = info.frame_events_;
    if (!fe.Contains(EEvent::MenuOpened) && !fe.Contains(EEvent::MenuPage) && !fe.Contains(EEvent::ShowLoadingScreen))
        return;
    s.track_points_.clear();
    GameEvent const* start = info.event_history_.LatestOf(
        {EEvent::ChallengeStarted, EEvent::LiftRideStarted, EEvent::LiftRideEnded, EEvent::NewScene, EEvent::Warp,
         EEvent::Restart, EEvent::ShowLoadingScreen});
    if (start == nullptr)
        return;  // nothing started a ride in this history: no track to show
    for (GameEvent const& e : info.event_history_.OfType(EEvent::PlayerSample))
        if (e.time >= start->time + 0.5f)
            s.track_points_.push_back(e.position);
    SmoothPolyline(s.track_points_);
    for (Vec3<float>& p : s.track_points_)
        p.z += 1.0f;
}

// Takes a snapshot of the fog when there is none yet, when another mountain is viewed or when the
// menu opens; until then the map keeps the older one. Each snapshot is a new shared object, so
// whoever still holds the last one sees it unchanged.
void CopyFog(SessionInfo const& info, page_view_t const& v, MinimapState& s) {
    // One counter serves all calls, so a new number marks a new snapshot. It is raised before use,
    // which gives the first snapshot version 1 rather than 0.
    static std::atomic<std::int32_t> version_counter{0};
    if (s.fog_version_ && s.fog_sceneheader_ == *v.header && !info.frame_events_.Contains(EEvent::MenuOpened))
        return;
    math::marray<unsigned char> const& grid = UsableFogOfWar(v.achievements->fog_of_war_);
    s.fog_data_ = std::make_shared<math::marray<unsigned char> const>(grid);
    s.fog_sceneheader_ = *v.header;
    s.fog_version_ = ++version_counter;
}

// Applies the camera wishes carried by this update's last viewed-mountain event. It runs after
// selection and framing, so it overrides both. A nonzero value, which change_viewed_scene_func
// sends, centres the camera on the player position; the first reserved byte frames that position
// closely, starting from the target just set.
void ApplyViewedSceneFlags(SessionInfo const& info, page_view_t const& v, MinimapState& s) {
    GameEvent const* e = info.frame_events_.FindLast(EEvent::MinimapScene);
    auto const* p = e ? e->PayloadIf<EEvent::MinimapScene>() : nullptr;
    if (p == nullptr)
        return;
    if (p->value != 0) {
        s.cam_target_ = CameraLookingAt({v.player.x, v.player.y}, v.info->bounds_.min.z);
        s.highlight_ = {};
    }
    if (p->reserved[0] != 0) {
        s.highlight_ = {};
        minimap_camera_t cam = s.cam_target_;
        // Start value and both ends of the range are 36, so the zoom has no room to pick another
        // field of view.
        cam.fov_ = 36.0f;
        Vec3<float> const points[] = {v.player};
        s.cam_target_ = ns_minimap::zoom_to_points_by_fov(v.screen_px, cam, {36.0f, 36.0f}, points, v.to_map);
    }
}

// Gathers what the page needs to know about the viewed mountain. While the scene info is not
// loaded, the fields after the screen size keep their defaults, so callers have to test info
// before using the rest.
page_view_t ReadView(SessionInfo const& info, viewed_scene_t const& viewed, MinimapState const& s) {
    page_view_t v;
    v.index = viewed.index;
    v.header = viewed.header;
    v.info = viewed.scene_info;
    v.screen_px = ScreenPixels(info);
    if (!v.info)
        return v;
    v.achievements = &info.context_.saved_game_.GetSceneAchivements(*v.header, *v.info);
    v.stats = ChallengeMedalStats(*v.achievements, *v.info);
    v.here = v.index == info.CurrentSceneIndex();
    // The answer has three states. While it is not known, both unlocked and locked are false:
    // travel is not treated as open, but no pictures are scheduled for a locked mountain either.
    std::optional<bool> const unlocked = IsSceneUnlocked(info, *v.header, info.context_.minimap_database_, false);
    v.unlocked = unlocked.value_or(false);
    v.locked = unlocked.has_value() && !*unlocked;
    // On another mountain there is no player, so the start position stands in, placed at the
    // lowest height of the scene's bounds.
    v.player = v.here ? GetPlayerCenterPosition(info.players_[0])
                      : Vec3<float>{v.info->start_position_.pos_.x, v.info->start_position_.pos_.y,
                                    v.info->bounds_.min.z};
    v.to_map = make_wpos_to_mappos({v.info->bounds_.min.z, v.info->bounds_.max.z}, s.height_scale_);
    return v;
}

}  // namespace

// Reads what is known of the viewed mountain without waiting, so scene info and minimap may be
// empty for some updates. The minimap is asked for only once the scene info has arrived. An index
// beyond the header list gives a result without a header, and one unavailable record is enough to
// mark the mountain unavailable.
viewed_scene_t ReadViewedScene(SessionInfo const& info, MinimapDatabase const& db) {
    viewed_scene_t viewed;
    viewed.index = SessionInfo::CurrentMinimapScene(info.event_history_, info.CurrentSceneIndex());
    auto const& headers = info.GetAllSceneHeaders();
    if (viewed.index >= headers.size())
        return viewed;
    viewed.header = &headers[viewed.index];
    viewed.scene_info = db.get_sceneinfo(*viewed.header, ESceneBuildQuality::GQ3, EReadPolicy::NoWait);
    if (viewed.scene_info)
        viewed.minimap = db.get_minimap(*viewed.header, ESceneBuildQuality::GQ3, EReadPolicy::NoWait);
    viewed.unavailable = db.sceneinfo_state(*viewed.header) == EMapRecordState::Unavailable ||
                         db.minimap_state(*viewed.header) == EMapRecordState::Unavailable;
    return viewed;
}

// Changes the viewed mountain by pushing an event; the index is later read back from the history.
// The value of 1 makes ApplyViewedSceneFlags drop the selection and centre the camera. The index
// must lie within the header list.
void change_viewed_scene_func(SessionInfo const& info, SessionMutator& mutator, std::uint64_t sceneidx) {
    KESTEL_ASSERT(sceneidx < info.GetAllSceneHeaders().size());
    LOG_I << "Map views mountain" << sceneidx << info.GetAllSceneHeaders()[sceneidx].firstname_;
    GameEvent e;
    FillEvent<EEvent::MinimapScene>(e, info.time_, kNoEventPosition,
                                    ns_events::minimap_scene_t{.scene_index = sceneidx, .value = 1});
    mutator.event_history_.PushEvent(std::move(e));
}


// Starts the page afresh and refills the cache in place, so the pointer to it stays valid. The
// cache stores addresses, not copies: the loop data and the texture pool must live as long as it
// is used. The render state keeps its default if the globals are not initialised.
void GameMenuRenderer_MinimapModern::LoadGL(IGeneralHandler_LoadParams& params, MapPageState& state) {
    state = MapPageState{};
    *gl_cache_ = MinimapGLCache{};
    gl_cache_->loop = &params.render_loop_data;
    gl_cache_->textures = &params.texture_pool;
    if (Globals::Instance().IsInitialized())
        gl_cache_->render_state = &Globals::Instance().Impl().render_thread_data_;
}

void GameMenuRenderer_MinimapModern::Update(SessionInfo const& info, SessionMutator& mutator,
                                            kestel::input_state const& input, MapPageState& page,
                                            inputhandled_t& handled) const {
    MinimapState& s = page.map_;
    // Cleared before the page check, so no buttons of an earlier update remain while another page
    // is shown.
    s.frame_buttons_.clear();
    if (SessionInfo::CurrentMenuPage(info.event_history_) != kPageMinimap)
        return;
    s.touches_ = input.touches_rel;
    viewed_scene_t const viewed = ReadViewedScene(info, info.context_.minimap_database_);
    page.mountain_ = viewed.header ? viewed.header->firstname_ : std::string();
    page.ready_ = viewed.scene_info && viewed.minimap;
    page.unavailable_ = viewed.unavailable;
    Vec2<float> const fov_range = MinimapLimits().fov_range;
    // The fixed values are set on both cameras in every update, so a target restored from the
    // saved camera or built elsewhere ends up with the same height, tilt and clipping range.
    for (minimap_camera_t* cam : {&s.cam_current_, &s.cam_target_}) {
        cam->height_ = 1200.0f;
        cam->polar_ = 2.4f;
        cam->near_far_ = MinimapLimits().near_far;
    }
    page_input_t const in = ReadInput(info, input, s, handled);
    page_view_t const v = ReadView(info, viewed, s);
    if (v.info) {
        // The selection at the start of the update is the reference for the rest of it. Steps that
        // choose something write to next, and the state is changed further down if the two differ.
        highlight_t const previous = s.highlight_;
        highlight_t next = previous;
        s.leftinfo_ = get_leftinfo_trds(info, mutator, s.highlight_, s.highlight_blend_, 0.0f, std::move(s.leftinfo_));

        for (auto const& [index, header] : [&info] {
                 std::vector<std::pair<std::uint64_t, std::string>> all;
                 for (std::size_t i = 0; i < info.GetAllSceneHeaders().size(); ++i)
                     all.emplace_back(i, info.GetAllSceneHeaders()[i].firstname_);
                 return all;
             }())
            s.visible_scenes_.try_emplace(index, header);
        // Holds because scene info is present only for an index within the header list, and the
        // loop above has added all of those. Existing entries are not replaced by it.
        KESTEL_ASSERT(s.visible_scenes_.contains(v.index));

        BuildLowerCenterButton(info, v, s);
        BuildSideButtons(info, mutator, input, v, s, handled);
        BuildLockMessage(info, v, s);
        // The panel's buttons come last, so the page's own buttons are tried before them.
        s.frame_buttons_.insert(s.frame_buttons_.end(), s.leftinfo_.buttons_.begin(), s.leftinfo_.buttons_.end());

        if (std::optional<highlight_t> const chosen = HitButtons(info, mutator, in, s, handled))
            next = *chosen;
        // A tap on the panel only keeps the map still under it.
        if (s.highlight_.has_value() && handled.handled == 0 &&
            ((in.tap && in.pointer.x < s.leftinfo_.width_ && in.pointer.y < 0.9f) ||
             (in.click == 4 && in.cursor.x < s.leftinfo_.width_ && in.cursor.y < 0.9f)))
            handled.handled = 1;

        // Has to come before the selection steps, since framing a finished challenge uses the
        // track points.
        RebuildTrack(info, s);
        PinLongPressAndSize(info, mutator, input, v, s, handled);
        if (GameEvent const* e = info.frame_events_.FindLast(EEvent::MinimapScene)) {
            auto const* p = e->PayloadIf<EEvent::MinimapScene>();
            GameEvent const* finished = info.event_history_.Newest(EEvent::ChallengeResult);
            // After a finish the event's flag selects the challenge of the newest result,
            // replacing a choice made by a button in this update. The from-finish mark makes the
            // framing use the ridden track.
            if (p && p->flag != 0 && finished)
                next = highlight_t{.cidx_ = finished->PayloadIf<EEvent::ChallengeResult>()->challenge_index,
                                   .from_finish_ = true};
        }
        TapSelection(info, mutator, v, in, previous, next, s, handled);
        // The comparison also protects button actions that cleared the selection in the state
        // themselves: next still equals previous then, and writing it back would bring the old
        // selection to life again.
        if (next != previous) {
            LOG_I << "Map selects" << DescribeHighlight(next);
            FrameHighlight(v, s, next);
            s.highlight_ = next;
        }
        CopyFog(info, v, s);
        ApplyViewedSceneFlags(info, v, s);
        if (v.locked)
            ns_minimapscreenshots::ScheduleScreenshots(*screenshots_, *v.header);

        PinDragAndPan(info, mutator, input, v, in, s, handled);
        TwoFingerGestures(input, v, s, handled);
        ControllerCamera(info, mutator, input, v, in, s);
        OrbitGestures(info, input, v, s);
        // Closes a share of the remaining distance, four times the step: at 0.025 s that is a
        // tenth. The easing here and of the camera follows the gestures, so changes they make to
        // the targets count in the same update.
        s.slide_ += 4.0f * info.step_ * (s.slide_target_ - s.slide_);
        EaseMinimapCamera(s.cam_target_, s.cam_current_, fov_range);
        // Moves by 0.15 per update and is clamped, so a new selection is fully blended in after
        // seven updates: six give 0.9, the seventh reaches 1.
        s.highlight_blend_ = std::clamp(s.highlight_blend_ + (s.highlight_.has_value() ? 0.15f : -0.15f), 0.0f, 1.0f);
        s.height_scale_ = 0.6f;
        s.wpos_to_mappos_ = make_wpos_to_mappos({v.info->bounds_.min.z, v.info->bounds_.max.z}, s.height_scale_);
        if (viewed.minimap) {
            s.map_vec_a_ = s.map_vec_a_ + (viewed.minimap->first_point_ - s.map_vec_a_) * info.step_;
            s.map_vec_b_ = s.map_vec_b_ + (viewed.minimap->second_point_ - s.map_vec_b_) * info.step_;
        }
    }
    // Stands outside the check for scene info, so the blend is published even while the mountain
    // is still loading.
    mutator.session_state_.map_highlight_blend_ = s.highlight_blend_;
}

// Turns the state into render data without changing it. The map and its pictures are added while
// it is visible; the title and the mountain's name fill in when there is no map to show.
void GameMenuRenderer_MinimapModern::CreateRenderData(SessionInfo const& info, FrameInfoMutator& frame,
                                                      MapPageState const& page, MinimapRenderData& data) const {
    BuildMinimapRenderData(info, frame, page.map_, data);
    if (data.alpha_ > 0.01f) {
        // Pictures fade in over the first second after a switch and out while the panel opens.
        float const since_switch = std::clamp(info.time_ - page.map_.last_switch_time_, 0.0f, 1.0f);
        // The factors multiply: with the map fully visible, a highlight blend of 0.25 and half a
        // second since the switch, the pictures are drawn at 0.375.
        frame.frame.after_layers_ = MakeMinimapScreenshotsRenderFn(
            {.loop = gl_cache_->loop,
             .images = screenshots_->images_,
             .uploaded = screenshots_->uploaded_,
             .viewed = data.viewed_header_,
             .alpha = data.alpha_ * (1.0f - data.highlight_blend_) * since_switch,
             .unlocked = data.viewed_unlocked_ != 0});
    }
    // Once the map shows the mountain it needs neither the title nor the mountain's line; till then,
    // or when the mountain cannot be read, they say where the map is.
    if (page.ready_ && data.alpha_ > 0.0f)
        return;
    DrawPageTitle(info, frame, kPageMinimap, "Map");
    float const a = PageAlpha(info.game_data_.menu_page_fades_, kPageMinimap);
    if (a <= 0.01f || page.mountain_.empty())
        return;
    std::uint32_t const language = ns_loc::language_index_for_tag(info.game_data_.preferred_language_);
    float const dx = GetPageSlideOffset(info, kPageMinimap);
    {
        std::u32string const line = page.unavailable_ ? ns_game_texts::Translate("Mountain not available")
                                                      : ns_game_texts::Translate(page.mountain_);
        // Dimmed while the records are still loading.
        float const alpha = page.ready_ || page.unavailable_ ? a : 0.5f * a;
        AddTextToLayer(frame.frame, line.data(), line.size(), ns_loc::font_for_language(language, "staatliches"), 3,
                       0, static_cast<std::uint8_t>(gfx::ETextCenterMode::Both), 0.5f + dx, 0.56f, 0.05f, 1.0f, 1.0f,
                       1.0f, alpha, {2, 2});
    }
}

// Works from the prepared render data and the cache alone, so LoadGL must have filled the cache
// before the first call.
void GameMenuRenderer_MinimapModern::Render(FrameInfo const& frame, MinimapRenderData const& data) const {
    RenderMinimap(frame, data, *gl_cache_);
}

}  // namespace game::ns_gamemenu
