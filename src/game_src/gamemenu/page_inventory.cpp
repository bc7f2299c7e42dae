/*
 * Builds, runs and draws the inventory page, three columns of rows for equipment, items and modes.
 * Update rebuilds the rows from the saved game, the preferences and the page's state, wraps each
 * row's action in a button and lets HandleButtonPresses run the pressed one. An action pushes
 * events, writes preferences or changes the game mode, and may leave a message. CreateRenderData
 * changes none of this: it draws the rows, colours and message that the last Update left in
 * InventoryState, so Update has to run first for any row to appear. Both do nothing while the page
 * is faded out.
 */
#include "game_src/gamemenu/page_inventory.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "game_src/events/event_history.h"
#include "game_src/events/game_event.h"
#include "game_src/frame/frame_info.h"
#include "game_src/frame/frame_layers.h"
#include "game_src/gamemenu/detail/menu_page_impl.h"
#include "game_src/gamemenu/menu_services.h"
#include "game_src/general_handlers/game_texts.h"
#include "game_src/general_handlers/igeneral_handler.h"
#include "game_src/loading/travel_to_world_place.h"
#include "game_src/saves/preferences_local.h"
#include "game_src/saves/saved_game_holder.h"
#include "game_src/serialization/scene_paths.h"
#include "game_src/session/game_data.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_mutator.h"
#include "game_src/texts/text_dictionary.h"
#include "game_src/update_context.h"
#include "gfx_src/text_layout.h"
#include "kestel_src/input_state.h"
#include "loc_src/languages.h"
#include "misc_src/live_file.h"

namespace game::ns_gamemenu {

// The explicit instantiation puts the template's members into this translation unit, which is why
// menu_page_impl.h is included above.
template class MenuPage<InventoryState, dummy_t>;

namespace {

// In the unit of info.time_. Update drops the message after this age and CreateRenderData fades it
// out over the last 0.2, so both must use the same value.
constexpr float kMessageLife = 4.0f;

// Layout and colours as read from the live file. Sizes and positions are shares of the screen, and
// colours carry their alpha in w, which is multiplied by the page's alpha when drawn.
struct inventory_config_t {
    math::Vec2<float> button_sz;
    // A multiple of the row height, not a screen distance: 1.25 leaves a gap of a quarter row
    // between two rows.
    float step;
    // Top left corner of each column's header; the rows are placed downwards from it.
    std::array<math::Vec2<float>, 3> column;
    math::Vec4<float> toggled_enabled;
    math::Vec4<float> toggled_disabled;
    math::Vec4<float> clickable;
    math::Vec4<float> text_dont_have;
    math::Vec4<float> bkgrect_dont_have;
    math::Vec4<float> header;
    math::Vec4<float> bkgrect;
    math::Vec4<float> backpack;
};

// The values are read once, on the first call, and kept in a static, so a later change to the live
// file has no effect until the program restarts.
inventory_config_t const& Config() {
    using namespace misc::live_file;
    static inventory_config_t const c = [] {
        inventory_config_t r{
            .button_sz = get_vec2("gamemenu.inventory.button_sz", {}),
            .step = get_vec2("gamemenu.inventory.cursor_step", {}).y,
            .column = {get_vec2("gamemenu.inventory.cursor_start_col0", {}),
                       get_vec2("gamemenu.inventory.cursor_start_col1", {}),
                       get_vec2("gamemenu.inventory.cursor_start_col2", {})},
            .toggled_enabled = get_vec4("gamemenu.inventory.color_toggled_enabled", {}),
            .toggled_disabled = get_vec4("gamemenu.inventory.color_toggled_disabled", {}),
            .clickable = get_vec4("gamemenu.inventory.color_clickable", {}),
            .text_dont_have = get_vec4("gamemenu.inventory.color_text_dont_have", {}),
            .bkgrect_dont_have = get_vec4("gamemenu.inventory.color_bkgrect_dont_have", {}),
            .header = get_vec4("gamemenu.inventory.color_header", {}),
            .bkgrect = get_vec4("gamemenu.inventory.color_bkgrect", {}),
            .backpack = get_vec4("gamemenu.inventory.color_backpack", {}),
        };
        // Rows of no size would collapse the page into points no finger can press: a missing or
        // zero size or step reads as the shipped layout.
        if (!(r.button_sz.x > 0.0f) || !(r.button_sz.y > 0.0f))
            r.button_sz = {0.28f, 0.075f};
        // Written as "not greater than" so that a NaN is replaced too; a test for "<= 0" would let
        // it through.
        if (!(r.step > 0.0f))
            r.step = 1.25f;
        return r;
    }();
    return c;
}

std::u32string T(std::string_view key) {
    return ns_game_texts::Translate(key);
}

// The translated key with its "{}" filled with `arg`.
std::u32string Fill(std::string_view key, std::u32string const& arg) {
    // A translation without "{}" is returned unchanged and `arg` is dropped; with several, the
    // first is filled. "{} equipped" with "Carving skis" gives "Carving skis equipped".
    std::u32string text = T(key);
    if (auto const at = text.find(U"{}"); at != std::u32string::npos)
        text.replace(at, 2, arg);
    return text;
}

bool Owned(SessionInfo const& info, std::string_view item) {
    return info.context_.saved_game_.HasInventoryItem(item);
}

// The selected sport, guaranteed to be 1 to 4: carving skis, twin-tip skis, carving board,
// twin-tip board. A missing or out-of-range preference counts as 1, so exactly one equipment row
// is on.
std::uint32_t Sport(PreferencesLocal const& prefs) {
    std::uint32_t const s = prefs.GetUInt("player_sport", 1);
    return s >= 1 && s <= 4 ? s : 1;
}

// Closing the menu is requested through an event; the page's own state is not touched.
void PushMenuClosed(SessionInfo const& info, SessionMutator& mutator) {
    GameEvent e;
    MakeEventMenuClosed(e, info.event_history_, info.time_);
    mutator.event_history_.PushEvent(std::move(e));
}

// True while the page has a fade record, whatever its alpha, so callers test PageAlpha as well.
bool HasEntry(SessionInfo const& info, std::uint8_t page) {
    auto const& fades = info.game_data_.menu_page_fades_;
    return std::any_of(fades.begin(), fades.end(), [page](PageFade const& f) { return f.page_id == page; });
}

// Reads the state from where each row's action stores it: the sport and the flowometer in the
// preferences, the game mode in the page's state, passed as `mode`. Ids that are no toggles give
// false.
bool IsToggleOn(std::string_view item, PreferencesLocal const& prefs, EGameMode mode) {
    std::uint32_t const sport = Sport(prefs);
    if (item == "skis_dir")
        return sport == 1;
    if (item == "skis_twintip")
        return sport == 2;
    if (item == "snowboard_dir")
        return sport == 3;
    if (item == "snowboard_twintip")
        return sport == 4;
    if (item == "multiplayer")
        return mode == EGameMode::Multiplayer;
    if (item == "zen")
        return mode == EGameMode::Zen;
    if (item == "flowometer")
        return prefs.GetBool("flowometer_visible", false);
    return false;
}

// Has to list the same ids as IsToggleOn. An id known here alone would be drawn as permanently
// off, and one known there alone would be drawn as a plain clickable row.
bool IsToggleRow(std::string_view item) {
    return item == "skis_dir" || item == "skis_twintip" || item == "snowboard_dir" ||
           item == "snowboard_twintip" || item == "multiplayer" || item == "zen" || item == "flowometer";
}

bool IsEquipmentRow(std::string_view item) {
    return item == "skis_dir" || item == "skis_twintip" || item == "snowboard_dir" ||
           item == "snowboard_twintip";
}

// 1 on a landscape screen; on one narrower than it is high, the share of the height that the menu's
// texts take there (MenuTextHeight), by which the rows' heights and letters shrink so that they keep
// their proportions to the columns' widths.
float NarrowScale(math::Vec2<float> screen) {
    return MenuTextHeight(screen) / screen.y;
}

// Replaces all entries with fresh ones, so that labels such as the zoom or "Deactivate Zen Mode"
// follow the current state. A row's position comes from the order of the row() calls within its
// column.
void BuildEntries(SessionInfo const& info, InventoryState& s) {
    inventory_config_t const& c = Config();
    PreferencesLocal const& prefs = info.context_.preferences_;
    float const w = c.button_sz.x;
    // With a height of 0.075, a step of 1.25 and a landscape screen, `step` is 0.09375: the first
    // row starts 0.103125 below the column's top, the second 0.196875, and 0.01875 stays free
    // between them.
    float const h = c.button_sz.y * NarrowScale(MenuScreenSize(info));
    float const step = h * c.step;
    s.entries_.clear();
    // Rows placed so far in each column; headers are not counted.
    std::array<int, 3> rows{};
    auto header = [&](int col, std::string_view key) {
        math::Vec2<float> const p = c.column[static_cast<std::size_t>(col)];
        // The empty item id marks a header for CreateRenderData, and the empty action keeps Update
        // from making a button of it.
        s.entries_.push_back({{p.x, p.y, p.x + w, p.y + h}, T(key), {}, {}, {}});
    };
    // Takes the item before the icon, while the entry stores the icon first. Both are strings, so
    // swapping them would compile and show up only as a wrong icon and a failed ownership test.
    auto row = [&](int col, std::u32string text, std::string item, std::string icon,
                   inventory_action_fn action) {
        math::Vec2<float> const p = c.column[static_cast<std::size_t>(col)];
        float const y = p.y + 1.1f * step + step * static_cast<float>(rows[static_cast<std::size_t>(col)]++);
        s.entries_.push_back(
            {{p.x, y, p.x + w, y + h}, std::move(text), std::move(icon), std::move(item), std::move(action)});
    };

    // Makes the action of an equipment row. `item` is copied, but `name` is kept as a view and
    // must be a literal or something else that outlives the action.
    auto equip = [](std::string item, std::string_view name, std::uint32_t sport) -> inventory_action_fn {
        return [item, name, sport](SessionInfo const& i, SessionMutator& m, std::u32string& msg) {
            // The sport already selected is accepted without owning its item, so a player with no
            // equipment and the default sport 1 can still press the carving skis.
            if (Owned(i, item) || Sport(i.context_.preferences_) == sport) {
                msg = Fill("{} equipped", T(name));
                m.preferences_local_.SetInt("player_sport", sport);
                m.preferences_local_.SetInt("is_sport_selected", 1);
                m.PlayMenuSound(i.time_, "change_skis", 1.0f);
            } else {
                msg = Fill("You don't have: {}", T(name));
            }
        };
    };
    header(0, "Equipment");
    row(0, T("Carving skis"), "skis_dir", "icon_skis_one_tip_r", equip("skis_dir", "Carving skis", 1));
    // The column shows the sports in the order 1, 3, 2, 4. The number passed here must match the
    // one IsToggleOn expects for the id, not the row's place.
    row(0, T("Carving board"), "snowboard_dir", "icon_snowboard_one_tip_r",
        equip("snowboard_dir", "Carving board", 3));
    row(0, T("Twin-tip skis"), "skis_twintip", "icon_skis_two_tip_r",
        equip("skis_twintip", "Twin-tip skis", 2));
    row(0, T("Twin-tip board"), "snowboard_twintip", "icon_snowboard_two_tip_r",
        equip("snowboard_twintip", "Twin-tip board", 4));
    // Opens the skins page through an event and leaves no message. The id is no inventory item;
    // CreateRenderData treats it as owned.
    row(0, T("Skins") + U"...", "go_to_skins", "icon_skins_r",
        [](SessionInfo const& i, SessionMutator& m, std::u32string&) {
            GameEvent e;
            e.type = EEvent::MenuPage;
            e.time = i.time_;
            e.position = kNoEventPosition;
            e.payload.value.emplace<ns_events::menu_page_t>(ns_events::menu_page_t{.page = kPageSkins});
            m.event_history_.PushEvent(std::move(e));
        });

    header(1, "Items");
    row(1, T("Telescope"), "telescope", "icon_telescope_r",
        [](SessionInfo const& i, SessionMutator& m, std::u32string& msg) {
            // Ownership is tested when the row is pressed, not when it is built, so rows for
            // missing items still take presses and answer with a message.
            if (!Owned(i, "telescope")) {
                msg = Fill("You don't have: {}", T("Telescope"));
                return;
            }
            PushMenuClosed(i, m);
            m.event_history_.PushEmpty(EEvent::TelescopeOn, i.time_);
        });
    // Changes nothing in the game: the row merely tells where replays are watched, or that the
    // camera is missing.
    row(1, T("Replay camera"), "replay_cam", "icon_replay_cam_r",
        [](SessionInfo const& i, SessionMutator&, std::u32string& msg) {
            msg = Owned(i, "replay_cam") ? T("Watch replays from the minimap")
                                         : Fill("You don't have: {}", T("Replay camera"));
        });
    row(1, T("Flowometer"), "flowometer", "icon_flowometer_r",
        [](SessionInfo const& i, SessionMutator& m, std::u32string& msg) {
            if (!Owned(i, "flowometer")) {
                msg = Fill("You don't have: {}", T("Flowometer"));
                return;
            }
            // The old value is kept because both the new setting and the message depend on it.
            bool const was = i.context_.preferences_.GetBool("flowometer_visible", false);
            m.preferences_local_.SetInt("flowometer_visible", was ? 0 : 1);
            msg = was ? T("Flowometer disabled") : T("The flowometer is active when you are freeskiing");
        });
    row(1, T("Snowglobe"), "snowglobe", "icon_snowglobe_r",
        [](SessionInfo const& i, SessionMutator& m, std::u32string& msg) {
            if (!Owned(i, "snowglobe")) {
                msg = Fill("You don't have: {}", T("Snowglobe"));
                return;
            }
            m.event_history_.PushEmpty(EEvent::Snowfall, i.time_);
            // Shown twice: as an animated text outside the page's own drawing and as the page's
            // message.
            std::u32string const text = T("A snowfall covered the mountain");
            ns_game_texts::AddAnimatedText(i, m, text, 2500, 0, 1000, {}, {1.0f, 1.0f, 1.0f}, 0.5f);
            msg = text;
            // The fresh snow covers the old tracks: the mountain's ski marks come back from its files.
            if (i.context_.loading_ != nullptr)
                reload_skimarks(ESceneBuildQuality::GQ3, i, static_cast<std::size_t>(i.CurrentSceneIndex()));
        });

    header(2, "Modes");
    std::uint8_t const zoom = static_cast<std::uint8_t>(info.game_data_.camera_distance_);
    row(2,
        T("Zoom:") + U" " +
            ns_game_texts::Translate(zoom == 0   ? "Near"
                                     : zoom == 2 ? "Far"
                                     : zoom == 3 ? "Very far"
                                                 : "Normal"),
        "camera_distance", "icon_camera_distance_r",
        [](SessionInfo const& i, SessionMutator& m, std::u32string& msg) {
            // Reads the distance at the press; `zoom` above serves the label alone.
            std::uint8_t const next =
                NextZoomSetting(static_cast<std::uint8_t>(i.game_data_.camera_distance_));
            m.context_.game_data_.camera_distance_ = static_cast<ECameraDistance>(next);
            // "Very far" needs no case here, since NextZoomSetting returns 0, 1 or 2.
            msg = T("Zoom:") + U" " + T(next == 0 ? "Near" : next == 2 ? "Far" : "Normal");
        });
    EGameMode const mode = s.game_mode_;
    // The actions change the mode through this pointer into the page's state, so the state must
    // stay in place until they have run. Update rebuilds the entries just before handling presses,
    // which keeps the pointer current.
    EGameMode* mode_slot = &s.game_mode_;
    row(2, mode == EGameMode::Zen ? T("Deactivate Zen Mode") : T("Zen Mode"), "zen", "icon_zen_r",
        [mode_slot](SessionInfo const& i, SessionMutator& m, std::u32string& msg) {
            if (!Owned(i, "zen")) {
                msg = Fill("You don't have: {}", T("Zen"));
                return;
            }
            // Zen mode does not replace a running multiplayer game; the player has to end that
            // first. The other way round, activating multiplayer does replace Zen mode.
            if (*mode_slot == EGameMode::Multiplayer) {
                msg = T("Zen mode disabled in multiplayer");
                return;
            }
            if (*mode_slot == EGameMode::Zen) {
                *mode_slot = EGameMode::Normal;
                msg = T("Zen mode deactivated");
                return;
            }
            *mode_slot = EGameMode::Zen;
            msg = T("Zen mode activated");
            m.PlayMenuSound(i.time_, "zen_mode_activated", 1.0f);
            // Activating closes the menu so that play goes on in the new mode; deactivating
            // returns earlier and leaves the page open.
            PushMenuClosed(i, m);
            ns_game_texts::AddAnimatedText(i, m, T("Zen mode active"), 3000, 0, 1000, {}, {1.0f, 0.9f, 0.7f},
                                           0.8f);
        });
    row(2, mode == EGameMode::Multiplayer ? T("Deactivate Multiplayer") : T("Local Multiplayer"),
        "multiplayer", "icon_multiplayer_r",
        [mode_slot](SessionInfo const& i, SessionMutator& m, std::u32string& msg) {
            if (!Owned(i, "multiplayer")) {
                msg = Fill("You don't have: {}", T("Multiplayer"));
                return;
            }
            // Taken before the slot is overwritten, as the message, the new mode and the closing
            // of the menu all depend on the old mode.
            bool const ran = *mode_slot == EGameMode::Multiplayer;
            msg = ran ? T("Multiplayer deactivated") : T("Multiplayer activated");
            *mode_slot = ran ? EGameMode::Normal : EGameMode::Multiplayer;
            if (!ran)
                PushMenuClosed(i, m);
        });
    // Any value but 0 counts as behind, and the action below uses the same rule: 0 becomes 1, and
    // everything else becomes 0.
    bool const behind = prefs.GetUInt("perspective", 1) != 0;
    // The camera row has no item of its own: it goes with the camera distance, which every player has.
    row(2, T("Camera") + U": " + T(behind ? "Behind" : "Front"), "camera_distance",
        behind ? "perspective_forward_r" : "perspective_original_r",
        [](SessionInfo const& i, SessionMutator& m, std::u32string& msg) {
            m.preferences_local_.SetInt("perspective",
                                        i.context_.preferences_.GetUInt("perspective", 1) == 0 ? 1 : 0);
            // No message for this row: Update ignores an empty text, and the change shows in the
            // label once the rows are rebuilt.
            msg.clear();
        });
}

// Moves each component, alpha included, the share `k` of its way to 1: 0.5 with k = 0.14 gives
// 0.57.
math::Vec4<float> Towards1(math::Vec4<float> c, float k) {
    return {c.x + (1 - c.x) * k, c.y + (1 - c.y) * k, c.z + (1 - c.z) * k, c.w + (1 - c.w) * k};
}

}  // namespace

// Cycles normal (1), near (0), far (2) and back to normal. Very far (3) and unknown values go to
// normal, so pressing the row never leads to 3.
std::uint8_t NextZoomSetting(std::uint8_t setting) {
    switch (setting) {
        case 1:
            return 0;
        case 0:
            return 2;
        case 2:
            return 1;
        default:
            return 1;
    }
}

// Starting from a fresh state drops the rows, the message and the game mode of an earlier load.
void GameMenuRenderer_Inventory::LoadGL(IGeneralHandler_LoadParams&, InventoryState& state) {
    state = InventoryState{};
}

void GameMenuRenderer_Inventory::Update(SessionInfo const& info, SessionMutator& mutator,
                                        kestel::input_state const& input, InventoryState& s,
                                        inputhandled_t& handled) const {
    // A page that is nearly invisible must not take presses. Its message is not aged out here
    // either; that resumes when the page is visible again.
    if (!HasEntry(info, kPageInventory) ||
        PageAlpha(info.game_data_.menu_page_fades_, kPageInventory) <= 0.01f)
        return;
    // Comes before the presses, so the actions work on current data; a label changed by a press
    // follows at the next Update.
    BuildEntries(info, s);
    // The pressed action writes its text here through the reference captured by its button.
    std::u32string message;
    s.buttons_.clear();
    for (inventory_entry_t const& e : s.entries_) {
        if (!e.action)
            continue;
        inventory_action_fn const action = e.action;
        s.buttons_.push_back(MakeButtonRecord(
            e.rect, e.icon, {1, 1, 1, 1},
            [action, &message](SessionInfo const& i, SessionMutator& m) { action(i, m, message); }));
    }
    bool pressed = false;
    // When something else has already handled the input, no button is tried and no action can run.
    // After a press the flag is set here for the handlers that follow.
    if (handled.handled == 0) {
        // The first finger alone operates the page; null stands for no touch.
        kestel::touch_t const* touch = input.touches_rel.empty() ? nullptr : &input.touches_rel.front();
        game_data_t const& data = info.game_data_;
        pressed = HandleButtonPresses(
            info, mutator, touch, data.menu_cursor_, data.menu_cursor_click_, s.buttons_, info.time_,
            {.fire_time = s.last_press_time_, .fired = s.pressed_, .held = s.hovered_});
        if (pressed) {
            handled.handled = 1;
            mutator.PlayMenuClick(info.time_);
        }
    }
    // The actions ran with the buttons' reference to `message`; none may run once it is gone.
    for (MenuButton& b : s.buttons_)
        b.action = {};
    // A repeated text does not restart the timer: pressing the same row again after 2 seconds
    // leaves the message to end at 4.
    if (!message.empty() && message != s.message_) {
        s.message_ = message;
        s.message_time_ = info.time_;
        // Finds the pressed row by its rectangle, because the button records are not given the
        // item id. The id later decides the message's colour.
        if (pressed && s.pressed_)
            for (inventory_entry_t const& e : s.entries_)
                if (e.rect == *s.pressed_)
                    s.message_item_id_ = e.item_id;
    }
    // Clearing the text also lets the same message be shown anew, since it then differs from the
    // stored one.
    if (info.time_ - s.message_time_ > kMessageLife)
        s.message_.clear();
}

void GameMenuRenderer_Inventory::CreateRenderData(SessionInfo const& info, FrameInfoMutator& frame,
                                                  InventoryState const& s, dummy_t&) const {
    float const m = PageAlpha(info.game_data_.menu_page_fades_, kPageInventory);
    if (!HasEntry(info, kPageInventory) || m <= 0.01f)
        return;
    inventory_config_t const& c = Config();
    // The slide is added to the drawing alone; the rectangles tested for presses stay at their
    // resting place.
    float const dx = GetPageSlideOffset(info, kPageInventory);
    math::Vec2<float> const screen = MenuScreenSize(info);
    float const hw = screen.y / screen.x;  // one screen height in screen widths
    float const narrow = NarrowScale(screen);
    std::uint32_t const language = BoundDisplayLanguage().value_or(0);
    PreferencesLocal const& prefs = info.context_.preferences_;

    // The large icon grows with the fade, to 0.45 of the height at half alpha. Its width is
    // multiplied by `hw` to stay square: on a 1600 by 900 screen, 0.9 gives 810 pixels both ways.
    float const side = 0.9f * m * narrow;
    AddTextureSpriteToLayer(
        frame.frame, "icon_inventory_r",
        {0.5f + dx - 0.5f * side * hw, 0.5f - 0.5f * side, 0.5f + dx + 0.5f * side * hw, 0.5f + 0.5f * side},
        {c.backpack.x, c.backpack.y, c.backpack.z, c.backpack.w * m}, 1, 0.0f, {0, 0, 1, 1});

    for (inventory_entry_t const& e : s.entries_) {
        math::Rect<float> const r{e.rect.x0 + dx, e.rect.y0, e.rect.x1 + dx, e.rect.y1};
        if (e.item_id.empty()) {
            std::string_view const font = ns_loc::font_for_language(language, "lobster");
            AddTextToLayer(frame.frame, e.text.data(), e.text.size(), font, 3, 0, 0, r.x0, r.y0,
                           TextSizeWithin(e.text, font, 0.09f * narrow, r.x1 - r.x0, screen), c.header.x,
                           c.header.y, c.header.z, c.header.w * m, {0, 2});
            continue;
        }
        // Neither id is an inventory item, so asking the saved game would grey out rows that every
        // player may use. "camera_distance" covers both the zoom and the camera row.
        bool const owned =
            e.item_id == "go_to_skins" || e.item_id == "camera_distance" || Owned(info, e.item_id);
        bool const toggle = IsToggleRow(e.item_id);
        bool const on = IsToggleOn(e.item_id, prefs, s.game_mode_);
        bool const hovered = (s.hovered_ && *s.hovered_ == e.rect) || (s.pressed_ && *s.pressed_ == e.rect);
        // A toggle that is off gets the other set of backgrounds; toggles that are on and plain
        // rows share the solid ones.
        auto const& bkgs = toggle && !on ? kRoundedBackgrounds : kRoundedSolidBackgrounds;
        std::string_view const backing =
            PickClosestAspectTexture(bkgs.data(), bkgs.data() + bkgs.size(), r, screen.x, screen.y);
        math::Vec4<float> const bc = owned ? c.bkgrect : c.bkgrect_dont_have;
        AddTextureSpriteToLayer(frame.frame, backing, r, {bc.x, bc.y, bc.z, bc.w * m}, 2, 0.0f, {0, 0, 1, 1});

        // Ownership comes first: a row whose item is missing keeps the "don't have" colour even if
        // its toggle is on.
        math::Vec4<float> ink = !owned   ? c.text_dont_have
                                : toggle ? (on ? c.toggled_enabled : c.toggled_disabled)
                                         : c.clickable;
        if (s.hovered_ && *s.hovered_ == e.rect)
            ink = Towards1(ink, 0.14f);
        float const h = r.y1 - r.y0;
        // The row's height in screen widths, the side of a square at the row's left end that holds
        // the icon.
        float const iw = h * hw;
        // Relative to the row's height: 0.8 for equipment and 0.76 for other rows, or 1.2 and 1.14
        // when highlighted, so a highlighted icon reaches beyond its row.
        float k = 0.8f * (IsEquipmentRow(e.item_id) ? 1.0f : 0.95f) * (hovered ? 1.5f : 1.0f);
        // The icon is scaled about this centre, so highlighting it does not shift the text.
        math::Vec2<float> const ic{r.x0 + 0.5f * iw, 0.5f * (r.y0 + r.y1)};
        AddTextureSpriteToLayer(
            frame.frame, e.icon,
            {ic.x - 0.5f * iw * k, ic.y - 0.5f * h * k, ic.x + 0.5f * iw * k, ic.y + 0.5f * h * k},
            {ink.x, ink.y, ink.z, ink.w * m}, 3, 0.0f, {0, 0, 1, 1});
        // The text runs from just right of the icon to short of the row's rounded end.
        std::string_view const font = ns_loc::font_for_language(language, "contrailone");
        // The text starts 1.1 icon squares in and 0.3 stay free at the end, hence 1.4. For a row
        // 0.28 wide and 0.075 high at 1600 by 900, about 0.221 is left.
        float const size = TextSizeWithin(e.text, font, 0.048f * narrow, r.x1 - r.x0 - 1.4f * iw, screen);
        AddTextToLayer(frame.frame, e.text.data(), e.text.size(), font, 3, 0,
                       static_cast<std::uint8_t>(gfx::ETextCenterMode::Vertical), r.x0 + 1.1f * iw, ic.y, size,
                       ink.x, ink.y, ink.z, ink.w * m, {0, 0});
    }

    float const age = info.time_ - s.message_time_;
    if (!s.message_.empty() && age < kMessageLife) {
        // Fades in over 0.05 and out over 0.2: the ramp is 0.5 at age 0.025 and again at 3.9.
        float const ramp = std::clamp(std::min(age / 0.05f, (kMessageLife - age) / 0.2f), 0.0f, 1.0f);
        // With no item recorded the message counts as not owned and is drawn dark red instead of
        // white.
        bool const owned = !s.message_item_id_.empty() && Owned(info, s.message_item_id_);
        math::Vec3<float> const ink =
            owned ? math::Vec3<float>{1, 1, 1} : math::Vec3<float>{0.5f, 0.05f, 0.0f};
        // Above the bottom bar, raised by three times the text's height on a landscape screen.
        float const y = 1.0f - 3.0f * 0.07f;
        std::string_view const font = ns_loc::font_for_language(language, "contrailone");
        float const size = TextSizeWithin(s.message_, font, 0.07f * narrow, 0.9f, screen);
        gfx::TextDrawItem const& text =
            AddTextToLayer(frame.frame, s.message_.data(), s.message_.size(), font, 3, 0,
                           static_cast<std::uint8_t>(gfx::ETextCenterMode::Both), 0.5f + dx, y, size, ink.x,
                           ink.y, ink.z, m * ramp, {0, 0});
        // The bounds come in pixels, as left, top, right and bottom, and are turned into shares of
        // the screen.
        math::Rect<float> box{text.bounds.x / screen.x, text.bounds.y / screen.y, text.bounds.z / screen.x,
                              text.bounds.w / screen.y};
        float const cx = 0.5f * (box.x0 + box.x1), cy = 0.5f * (box.y0 + box.y1);
        // Half extents: 0.65 makes the box 1.3 times the text's size, so a text 0.4 wide gets a
        // box of 0.52.
        float const bw = 0.65f * (box.x1 - box.x0), bh = 0.65f * (box.y1 - box.y0);
        box = {cx - bw, cy - bh, cx + bw, cy + bh};
        std::string_view const backing = PickClosestAspectTexture(
            kRoundedSolidBackgrounds.data(),
            kRoundedSolidBackgrounds.data() + kRoundedSolidBackgrounds.size(), box, screen.x, screen.y);
        // The box can only be added after the text, whose bounds it needs; layer 2 still keeps it
        // behind the text in layer 3.
        AddTextureSpriteToLayer(frame.frame, backing, box, {0, 0, 0, 0.4f * m * ramp}, 2, 0.0f, {0, 0, 1, 1});
    }
}

}  // namespace game::ns_gamemenu
